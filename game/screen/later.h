// The screens that come with later work: the staff roll (code 7), the
// mission all-over screen (14) and the ADX logo (18). Until then each ends on
// its first frame through Scene_next, so that no step of the list stalls,
// and logs its name once.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

int32_t Scene_staff_roll();
int32_t Scene_all_over();
int32_t Scene_adx_logo();
// The ADX logo's leave step: nothing to leave yet.
void Adx_logo_leave();

void Later_state_reset();

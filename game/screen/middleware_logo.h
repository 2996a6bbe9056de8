// The sound middleware's logo (scene code 18): in the attract loop of list
// variants 1 and 2, shown for a fixed time with no skip.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

extern MENU_SPRITE Sound_logo_list[kMenuHideCap + 1];

int32_t Scene_adx_logo();
// The leave step (Scene_reset_all): state and list through Scene_next.
void Adx_logo_leave();

void Sound_logo_state_reset();

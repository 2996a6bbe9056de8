// The hit reactions a player survives: the knock-back (from a vehicle exit)
// and the form-0 survival of an absorbed hit, each with its wiggle-out, and
// the recoveries that end in the stand.
#pragma once
#include "game/core/task.h"

namespace player {

void Player_knockback(TASK* task);
void Player_hit_survive(TASK* task);
void Player_recover_fast(TASK* task);
void Player_recover_slow(TASK* task);

}  // namespace player

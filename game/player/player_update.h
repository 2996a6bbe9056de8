// The pieces of Player_update, the common tail of every lower-body state,
// that stand on the player's own records: the gauge, the protection while
// invulnerable, locked or driven, the weapon that runs dry, the weapon
// switch, and the end of the frame (doom, vanish, the timers, the pad read).
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// advanced: the camera advanced the stage this frame.
void Player_gauge_step(TASK* task, bool advanced);
void Player_protect_step(TASK* task);
void Player_ammo_out_step(TASK* task);
void Player_switch_step(TASK* task);
// Player_update_end but the pit line and the melee probe.
void Player_update_tail(TASK* task);

// The name of the state whose step ran this frame, for the trace ("-" when
// none did): each step notes itself.
void Player_step_note(TASK* task, const char* name);
const char* Player_step_ran(int n);
void Player_steps_forget();

// The common frame work every lower-body state calls last.
void Player_update(TASK* task);
void Player_update_end(TASK* task);
// The condition change and the flash.
void Player_condition_step(TASK* task);
void Player_flash_step(TASK* task);

// The death (player_death.h) and the fall below the pit line, which dies
// thrown back or in the water below; a vanish ends the task.
void Player_death(TASK* task);
void Player_pit_fall(TASK* task);
void Player_vanish(TASK* task);

}  // namespace player

// The start of a player's life: the reset and placing of Player_start, and
// the entry routines of the route-point kinds (the default entry and kinds
// 2-6 are built; every other kind runs the default entry until its routine
// lands, and kind 0 hides the player).
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Resets the player, places it at the route point and enters by its kind.
void Player_start(TASK* task);
// Steps 1-3 of the start: bank, fields, condition and palettes.
void Player_start_reset(TASK* task);
// Steps 4-5 with the route point's kind: hide, or protect and enter.
void Player_start_enter(TASK* task, uint16_t kind);
void Player_hide(TASK* task);
void Player_idle_step(TASK* task);
// The entry routine of a route-point kind.
TaskFn Player_entry_routine(uint16_t kind);

// Common entry steps.
void Player_entry_ready(TASK* task);
void Player_entry_ground_ready(TASK* task);
void Player_entry_held_ready(TASK* task);
void Player_entry_ground_held_ready(TASK* task);

// Pad overrides of the entries.
uint16_t Pad_hold_until_start(TASK* player);
void Player_hold_until_start(TASK* task);

}  // namespace player

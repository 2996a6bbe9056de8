// The start of a player's life: the reset and placing of Player_start, the
// plain entry routines (the default entry, kinds 3-6 and 11; kind 0 hides the
// player) and the common entry steps; the other kinds are in
// player_entry_kinds.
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

// The row that pops a player out at its entry.
constexpr uint32_t kRowEntryPop = 0;

// Common entry steps.
// Wait-for-start: true (the pad blanked, the wading held) while the stage has
// not started; then the position recomputed, false.
bool Player_entry_waiting(TASK* task);
// One frame of the entry row, moving along the ground; true at its end.
uint8_t Player_entry_row_step(TASK* task);
// Kind 3 once the stage runs but without its row: the fly-in in a sky
// stretch, else kind 4.
void Player_entry_no_row(TASK* task);
void Player_entry_ready(TASK* task);
void Player_entry_ground_ready(TASK* task);
void Player_entry_held_ready(TASK* task);
void Player_entry_ground_held_ready(TASK* task);

// Pad overrides of the entries.
uint16_t Pad_hold_until_start(TASK* player);
void Player_hold_until_start(TASK* task);

}  // namespace player

// The entry routines of the route-point kinds that walk, drop, fly or seat a
// player in (the plain ones are in player_start), the walk-in overrides, the
// set pieces' entry points, and Player_entry, which brings back the vehicle
// a player kept from the previous stage.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// What the entries ask of the seat and seizure states and of the seat and
// grab records, filled by their owners. Empty: a seat or seizure takes the
// entry's fall-back, and there is nothing to leave.
struct EntryLinks {
  TaskFn Player_ride = nullptr;
  TaskFn Player_seized = nullptr;
  TaskFn Player_hop_high = nullptr;
  void (*Pchr_ride_unlink_one)(int n) = nullptr;
};
extern EntryLinks gEntryLinks;

// The entry routine of a kind built here, null for the others.
TaskFn Player_entry_kind(uint16_t kind);

// ---- vehicles ----
// Player_entry's two tables: the task function of a vehicle kind's ridden
// start form (first table: kinds 1, 4, 21, 24, 25; second: 4, 24), filled by
// the vehicles. A kind outside its table is refused (false).
constexpr uint8_t kEntryFirst = 0, kEntryAlt = 1;
bool Player_entry_register(uint8_t table, uint8_t kind, TaskFn fn);
void Player_entry_unregister_all();
// Makes the kept vehicle for the player: 255 made (or left to player 1's
// vehicle), 0 nothing.
uint8_t Player_entry(TASK* task, uint8_t kind, uint8_t table);
uint8_t Player_entry_vehicle(TASK* task, uint8_t kind);
uint8_t Player_entry_alt(TASK* task, uint8_t kind);
// Kinds 37-39: back on the kept vehicle, or seized.
void Player_entry_saved(TASK* task);

// ---- the set pieces' entry points (16.16 map position; 0, 0 unset) ----
void Player_entry_point_set(int n, int32_t x, int32_t y);
// Only x; the point's y kept.
void Player_entry_point_x_set(int n, int32_t x);
void Player_entry_point_get(int n, int32_t* x, int32_t* y);
void Player_entry_points_clear();

// ---- walk-ins ----
void Player_walk_in_x(TASK* task);
void Player_walk_in_y(TASK* task);
void Player_jump_in_right(TASK* task);
void Player_drop_in_hold(TASK* task);
uint16_t Pad_walk_in_x(TASK* player);
uint16_t Pad_walk_in_y(TASK* player);
uint16_t Pad_jump_in_right(TASK* player);
uint16_t Pad_hold_until_landed(TASK* player);

// The seat: the player waits for its vehicle's seat from the next frame.
void Player_entry_seat(TASK* task);

}  // namespace player

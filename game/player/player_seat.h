// The states in which a player is out of its own control: seated in a
// vehicle or seized by a holder, and the ways out of them (by the vehicle's
// exit pose or the holder's hold kind): the ejection with its parachute, the
// hops, the small drop and the delayed vanishing.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// What these states hand over to the descents and flight. Empty: the
// ejection ends in a plain fall and form 3 in the high hop's plain air step.
struct SeatLinks {
  TaskFn Player_eject_descent = nullptr;
  TaskFn Player_fly_reenter = nullptr;
};
extern SeatLinks gSeatLinks;

// Exit poses a vehicle leaves in the seat record.
enum ExitPose : uint8_t {
  kExitDie = 0,
  kExitHopHigh = 1,
  kExitDrop = 2,
  kExitStand = 3,
  kExitEject = 4,
  kExitHopLow = 5,
  kExitVanish = 6,
  kExitKnockback = 7,
};
// The damage type of a death with the vehicle when it gave none.
constexpr uint8_t kExitDefaultDamage = 6;

// Entered by Player_update on an accepted seat (and by the seating entries).
void Player_ride(TASK* task);
// Entered by Player_update on a hold (and by the entries of kept vehicles).
void Player_seized(TASK* task);
// Player_update's ways out: the seat gone, the hold ended. The hold's
// answers true when the frame's work is done (death, the task restarted).
void Player_ride_exit(TASK* task);
bool Player_hold_release(TASK* task);
// The way out by an exit pose and its parameter.
void Player_exit_pose(TASK* task, uint8_t pose, uint8_t param);

void Player_eject(TASK* task);
void Player_hop_high(TASK* task);
void Player_hop_low(TASK* task);
void Player_drop_small(TASK* task);
// 60 frames of nothing, then the task ends.
void Player_vanish(TASK* task);

// Each frame of the hops, the ejection and the descents: neither the seat
// nor the grab holds the player.
void Player_release_seat_grab(TASK* task);

}  // namespace player

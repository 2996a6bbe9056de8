// The upper body of a player on foot or in flight: the routine held in the
// work area, run once per frame by Player_update after the legs' step. Each
// routine either steps the upper-body animation or installs another and runs
// it at once; most first look the legs' class up in a small table, which is
// how the upper body follows standing, walking, jumping and flying.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// Upper-body rows of the motion-row table.
enum UpperRow : uint32_t {
  kRowSpecial = 36,
  kRowStandAim = 47,
  kRowUpperFidget = 48,
  kRowWalkAim = 49,
  kRowKnife2 = 50,
  kRowKnife1 = 51,
  kRowThrow = 52,
  kRowAimUp = 53,
  kRowHoldUp = 54,
  kRowWalkHoldUp = 55,
  kRowUpToLevel = 56,
  kRowAirHoldUp = 57,
  kRowUpToDown = 58,
  kRowAimDown = 59,
  kRowHoldDown = 60,
  kRowDownToLevel = 61,
  kRowAirAimUp = 63,
  kRowAirAimFwd = 64,
};
// Direct motions.
constexpr uint16_t kMotionSwitchPose = 36, kMotionArmRest = 37, kMotionHeavyRest = 38;
constexpr uint16_t kMotionFlightSwitchPose = 225;

// body_class of flight and of the special move.
constexpr uint8_t kClassFlyForward = 5, kClassFlyBackward = 6, kClassSpecial = 7;

// The fire row of a weapon for an aim (positive up, 0 level, negative down).
uint32_t Upper_fire_row(uint8_t weapon, int8_t aim);
// Shots of one weapon the character makes in condition 0 before it rests the
// arm: 6 for characters 2 and 3, else 11.
uint8_t Upper_shot_limit(uint8_t character);

// The routine of the work area, run once.
void Player_upper_run(TASK* task);
// Marks the upper body idle, installs the dispatcher and runs it.
void Player_substate(TASK* task);
// The dispatcher: follows the legs' class; nothing for class 0.
void Player_upper_default(TASK* task);
// After a change of condition: the switch pose of the ground or of flight.
void Player_switch_pose(TASK* task);
void Player_fire(TASK* task);
void Player_throw(TASK* task);
// The legs' class 3 or 4 becomes 1, then Player_substate.
void Player_action_end(TASK* task);

}  // namespace player

// The laser satellites (bank 100): glide in above a player, brake and fire a
// vertical beam once, then fly off (0x88; 0x8a homes 32 px beside him), or
// descend to a height and patrol in zig-zag legs, firing after each patrol
// (0x89); their beam.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kSatelliteBank = 100;

struct TK341_WORK {
  int16_t item_kind;    // word 0: 0 none
  int16_t item_param;   // word 1
  uint16_t heading;     // word 2: the flight angle (low byte)
  uint16_t laser_kind;  // word 3: 0 or 1
  int16_t goal_y;       // word 4 (variant 1): the patrol height, screen y
  uint16_t variant;
  int16_t wait;
  uint16_t base_speed;  // 1/256 px per frame
  uint16_t speed;
  int16_t leg;  // variants 0 and 2: the goal screen x; 1: the leg's length
  int16_t leg_goal_y, leg_goal_x;
  int16_t offset_x;
  uint8_t beam_on;  // the beam's animation variable 0
  uint8_t zig;
};
static_assert(offsetof(TK341_WORK, variant) == 10 && offsetof(TK341_WORK, leg) == 18);
static_assert(offsetof(TK341_WORK, beam_on) == 26 && offsetof(TK341_WORK, zig) == 27);

void Tk341a_Task(TASK* task);
void Tk341b_Task(TASK* task);
void Tk341z_Task(TASK* task);
void Tk341_Laser_Task(TASK* task);

// The homing clamp on one axis: speed against the whole pixels left x 64 in
// 16 bits; true (the speed lowered to it) when it does not exceed it.
bool Tk341_speed_clamp(uint16_t& speed, int16_t goal, int16_t position);

}  // namespace later_enemy

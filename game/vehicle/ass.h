// The riding donkey (enemy id 0x07, vehicle kind 23, bank 74): parked, it
// takes a rider who falls into it; ridden, it crouches, stands, drives,
// jumps and throws the rider's grenades, hitches the cannon cart behind it
// and then fires the cart's cannon with its own bombs; abandoned, it charges
// off, turning at every wall, until it leaves the stage. It never loses hit
// points: a hit throws its rider off.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/vehicle/ride_kit.h"

namespace vehicle {

constexpr uint16_t kAssBank = 74;
constexpr uint8_t kAssRideKind = 23;
constexpr uint16_t kRoverId = 0x08;

// Flags: bit 0 the donkey's pose changed (its rider view), bit 1 the cart's
// (its cannon), bit 2 a cannon shot asked for, bit 3 hitched.
constexpr uint8_t kPoseChanged = 0x01, kRoverPoseChanged = 0x02, kShotPending = 0x04, kHitched = 0x08;

struct ASS_WORK {
  ride::RIDER_HEAD head;
  uint8_t request;
  uint8_t cooldown;
  uint8_t pose;
  uint8_t low;
  uint8_t flags;
  uint8_t spare0;
  TaskRef rover;
  uint8_t rideKind;
  int8_t vars[8];
  uint8_t spare1[3];
};
static_assert(offsetof(ASS_WORK, request) == 18 && offsetof(ASS_WORK, flags) == 22);
static_assert(offsetof(ASS_WORK, rover) == 24 && offsetof(ASS_WORK, vars) == 29);

// The pose table's nine rows: the donkey's, the cart's, the cannon's and the
// riders' animations.
struct ASS_POSE {
  uint16_t ass, rover, cannon, rider;
};
extern const ASS_POSE Ass_Pose_Table[9];

ASS_WORK* Ass_work(TASK* ass);

void Ass_Task(TASK* task);
void PASS_PLAYER_VIEW_TASK(TASK* task);
void ROVER_JOINT_EFFECT_TASK(TASK* task);

// The log-once reports forgotten (tests).
void Ass_reset_reports();

}  // namespace vehicle

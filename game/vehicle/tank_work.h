// The ground following of a tracked vehicle body: the body rests on two
// contact points 24 pixels ahead of and behind its centre along its own
// angle, moves them over the terrain every frame, carries the body after
// them and tilts it with the ground under them (at most 45 degrees either
// way). Its state lives in TANK_WORK_TASK, a companion child of the vehicle
// that ends in the frame after the vehicle does.
//
// Angles are 8.8 with the high byte in 256ths of a turn (0 level, positive
// the +x side up); positions 16.16.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace vehicle {

// The probe marks of a contact point's flags beside the move's own MapFlag
// bits: the probe from the centre out, and the one back, touched a surface.
constexpr uint16_t kTankProbeOut = 0x4000;
constexpr uint16_t kTankProbeBack = 0x8000;
// The angular velocity that turns nothing: 0.5 rounds the whole part.
constexpr uint16_t kTankAtRest = 0x0080;
constexpr int kTankTiltMax = 32;
constexpr uint16_t kTankGraceMax = 4;

struct TANK_WORK {
  uint16_t angle;   // the body's; other owners may damp it
  uint16_t angVel;  // its whole part is added each step
  uint16_t flagsM;  // the -x point's last move
  uint16_t flagsP;  // the +x point's
  uint16_t flagsB;  // the body's
  uint16_t landM;   // landing angle under the -x point, minus 0x4000
  uint16_t landP;
  uint16_t landB;
  int32_t px, py;  // the +x point, map frame
  int32_t mx, my;  // the -x point
  uint16_t grace;  // frames held on the ground without finding it
  uint8_t savedA;  // the marker options of the previous step
  uint8_t savedB;
  int8_t lead;      // -1 the -x point leads, 1 the +x point, 0 neither
  uint8_t valid;    // 255 once the points hold a previous step's places
  uint8_t between;  // 255 when the body went half-way between its points
};
static_assert(offsetof(TANK_WORK, angle) == 0 && offsetof(TANK_WORK, landB) == 14);
static_assert(offsetof(TANK_WORK, px) == 16 && offsetof(TANK_WORK, mx) == 24 && offsetof(TANK_WORK, grace) == 32);
static_assert(offsetof(TANK_WORK, lead) == 36 && offsetof(TANK_WORK, between) == 38);

void TANK_WORK_TASK(TASK* task);

// Makes the vehicle's companion (no reserve) with both points at the
// vehicle's place; the shared dummy when the pool is short.
TASK* Tank_work_start(TASK* vehicle);
// No turn.
void Tank_work_rest(TASK* work);
TANK_WORK* Tank_work_of(TASK* work);

// One step each; the new body angle. The player's or the default collision
// options; the ride table landed on (ride) or only its pushes; with the tilt
// flag (on the ground) the ground speed drives the body along the slope.
uint16_t Tank_work_step_pl(TASK* vehicle, TASK* work);
uint16_t Tank_work_step_def_ride(TASK* vehicle, TASK* work);
uint16_t Tank_work_step(TASK* vehicle, TASK* work);
uint16_t Tank_work_step_pl_tilt(TASK* vehicle, TASK* work);
uint16_t Tank_work_step_def_ride_tilt(TASK* vehicle, TASK* work);
uint16_t Tank_work_step_tilt(TASK* vehicle, TASK* work);

}  // namespace vehicle

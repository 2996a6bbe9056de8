// The dying soldier body behind the death entry points: its record over the
// work area, the set-up every death starts with, the death routines that
// other death code enters directly, and the steps a body runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/soldier/tk01_work.h"

namespace soldier {

// Script variables 0-5 carry these fields while the body animates.
struct HEI_DEATH_WORK {
  uint8_t sprayDone;  // 0: the bleeding death may still spray
  uint8_t pick;       // animation call 66's choice
  uint8_t grounded;   // 255 on the ground
  uint8_t linger;     // frames to blink (while blinking: to vanish)
  uint8_t drop;       // non-zero: falls through pass-through floors
  uint8_t hittable;   // 255: may still register hits
  uint8_t spare[2];
  int32_t targetSpeed;  // 16.16, what the horizontal speed eases to
};
static_assert(offsetof(HEI_DEATH_WORK, hittable) == 5 && offsetof(HEI_DEATH_WORK, targetSpeed) == 8);

inline HEI_DEATH_WORK* Hei_work(TASK* task) { return Task_work<HEI_DEATH_WORK>(task); }

// (kSoldierEnemyId, kSoldierBank and kOnGround are the common soldier's.)

// Task flag bits the death code reads and writes.
constexpr uint8_t kFlipX = 0x01;
constexpr uint8_t kPassThrough = 0x10;
constexpr uint8_t kBlink = 0x08;
constexpr uint8_t kProtectedBody = 0x40;

void Hei_die_setup(TASK* task);
void Hei_die_fling(TASK* task);

// The steps a body runs (tests tell the deaths apart by them).
void Hei_body_step(TASK* task);
void Hei_collapse_step(TASK* task);
void Hei_launch_step(TASK* task);
void Hei_fling_step(TASK* task);
void Hei_bleed_step(TASK* task);

}  // namespace soldier

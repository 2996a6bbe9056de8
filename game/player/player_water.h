// Water: the surface above an object, the one-shot splash on it, the splash
// thrown up out of it, and the ring of waves that follows an object wading in
// it. A stretch of the stage has water when its second water palette is set.
// Truth values are 255 and 0.
#pragma once
#include <cstdint>

#include "game/core/task.h"

namespace player {

// The stretch's two water palettes (rising splashes and rings; the surface
// splash and the deep-water entry): 255, or 0 with 528 and 524 without water.
uint8_t Water_level_get(uint16_t* first, uint16_t* second);

// The surface scan from (x, y) in frame (null: the world) with n tests: true
// with the surface point in world coordinates (16.16).
bool Water_surface_scan(TASK_POS* frame, int32_t x, int32_t y, int tests, int32_t* sx, int32_t* sy);

// 255 with the surface point (world, 16.16) above the task's position, 0
// without water there (the outputs then untouched).
uint8_t Water_surface_below(TASK* task, int32_t* x, int32_t* y);

// A surface splash of kind 0-3 above the task when it is in water: 255.
uint8_t Water_blast(TASK* task, uint16_t kind);
uint8_t Water_blast_0(TASK* task);
uint8_t Water_blast_1(TASK* task);
uint8_t Water_blast_2(TASK* task);

// The wading ring of size 0-3 as the task's child (no water test), and the
// same only in a stretch with water.
TASK* Water_wade(TASK* task, uint16_t size);
void Water_wade_0(TASK* task);
void Water_wade_1(TASK* task);
void Water_wade_2(TASK* task);
void Water_wade_3(TASK* task);
// The next ring to animate skips a frame; answers -1.
int Water_wade_hold();
// Rings stop following and drop out of the water.
void Water_wade_detach();
// Both flags clear (a new stage, tests).
void Water_flags_reset();

struct WATER_WORK {
  uint16_t kind;  // the size of a ring, the kind of a splash
  uint8_t atSurface;
};

void EXP_WATER_TASK(TASK* task);
void OUT_WATER_TASK(TASK* task);
void DOG_WATER_TASK(TASK* task);

}  // namespace player

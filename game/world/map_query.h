// Terrain queries: the ground straight below a point (to drop an object, to
// place it at the screen edge, for the ground shadows) and the class of the
// cell under a point. They use the collision registers (their options must
// have been set) and visit the frames a move would.
#pragma once
#include <cstdint>

#include "game/core/position.h"

struct TASK;

// Ground below (x, y) in frame within -depth (depth a negative 16.16
// displacement): 1 found, 0 not. The registers then hold the point in the
// ground's frame, the distance, the ground's class and angle word.
uint8_t Map_ground_search(TASK* task, TASK_POS* frame, int32_t x, int32_t y, int32_t depth);
// The same from a screen position (pixels, y down from the top), 256 pixels
// deep in the world; the distance comes back 3 pixels short. The sprite
// renderer's ground shadows call it with the task's options set.
uint8_t Map_shadow_ground(TASK* task, int16_t sx, int16_t sy);
// 255 when the cell at the point, in either collision layer, has the class.
uint8_t Map_point_class(TASK_POS* frame, int32_t x, int32_t y, uint16_t cls);

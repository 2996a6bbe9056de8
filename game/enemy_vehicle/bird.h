// The birds (bank 127, ids 0xb8-0xbb): scenery that crosses the screen
// bobbing up and down, or perches, pecks and hops until a player comes near,
// the stage has advanced far enough or (one kind) it is hit, and then takes
// off and flies on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kBirdBank = 127;

struct BIRD_WORK {
  int16_t word0;    // bit 0 the facing (a hop keeps its new facing here); 0xbb: drawn behind
  int16_t word1;    // 0xb8 its speed (1/256 px a frame); 0xb9 the stage progress it waits for, 0 a player
  int16_t counter;  // frames left in the climb, glide or take-off
  int32_t mark;     // the stage progress 0xb9 takes off at
  int16_t speed;    // the take-off's, 1/256 px a frame
  int16_t accelX, accelY;
  int8_t angle;  // first the player's side (-1 at larger x), then the take-off angle
};
static_assert(offsetof(BIRD_WORK, counter) == 4 && offsetof(BIRD_WORK, mark) == 8);
static_assert(offsetof(BIRD_WORK, speed) == 12 && offsetof(BIRD_WORK, angle) == 18);

// The flying bird, the perched ones (take off near a player or at a mark;
// near a player, without hopping; when hit).
void Bird_A_Task(TASK* task);
void Bird_B_Task(TASK* task);
void Bird_C_Task(TASK* task);
void Bird_D_Task(TASK* task);

// Ids 0xb8-0xbb, debug rows 66-68.
void Bird_install();

}  // namespace enemy_vehicle

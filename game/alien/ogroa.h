// The Ogroa (bank 108): a small alien that walks the floor or crawls upside
// down along the ceiling, turns to its target, hops over drops and may leap
// across to the opposite surface; it blows bubbles at a player in front on
// the floor and drops an eye on one below from the ceiling (ids 0x7a, and
// 0x7b for the gold one, which runs, jumps between the surfaces, never
// attacks, drops an item each time it is hit and pays a score when killed).
// And the two routines the other alien kinds share: the facing test
// Ogro_Near_Front, and Ogroa_Ceiling_Attach, which hangs a task from the
// ceiling above it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace alien {

constexpr uint16_t kOgroaBank = 108;
constexpr uint32_t kEyeCall = 209;
constexpr uint32_t kBubbleCall = 210;

struct OGROA_WORK {
  int16_t word0;        // not used
  int16_t firstAttack;  // word 1: frames before the first attack
  int16_t attackGap;    // word 2: frames between attacks
  int16_t surface;      // word 3: 0 floor, 1 ceiling
  int16_t movement;     // word 4: 0 walks, 1 may leap across, 2 stays
  TaskRef target;
  int16_t retarget;      // the gold one's run timer
  int32_t bubbleStartY;  // a bubble's own
  int16_t attackTimer;
  int16_t bubblesPerBurst;
  int16_t blink;        // animation variable 0
  int16_t lookTimer;    // a bubble's life
  uint8_t bubblesLeft;  // animation variable 1
  uint8_t heading;      // a bubble's own
  uint8_t flags;        // bit 0 seen, bit 1 gold
  uint8_t unused;
  int16_t crawlSpeed;  // 8.8 pixels a frame
  uint8_t surfaceAngle;
  uint8_t turnedOver;
};
static_assert(offsetof(OGROA_WORK, target) == 12 && offsetof(OGROA_WORK, bubbleStartY) == 20);
static_assert(offsetof(OGROA_WORK, blink) == 28 && offsetof(OGROA_WORK, bubblesLeft) == 32);
static_assert(offsetof(OGROA_WORK, flags) == 34 && offsetof(OGROA_WORK, crawlSpeed) == 36);
static_assert(offsetof(OGROA_WORK, surfaceAngle) == 38 && sizeof(OGROA_WORK) == 40);

void Ogroa_Task(TASK* task);
void Ogroa_Gold_Task(TASK* task);
void Ogroa_Bubble_Task(TASK* task);
void Ogroa_Eye_Task(TASK* task);

// 255 when `other` lies less than n pixels ahead of self by its facing, or
// anywhere behind it (the difference of their whole-pixel x wraps at 16
// bits); else 0.
uint8_t Ogro_Near_Front(const TASK* self, const TASK* other, int16_t n);
// Hangs the task from a ceiling straight above it within the view: 1 and
// the ceiling's angle in *surfaceAngle (when given), or 0 and nothing moved.
uint8_t Ogroa_Ceiling_Attach(TASK* task, uint8_t* surfaceAngle);

// The rows of the alien folder's calls this file serves (209, 210).
void Ogroa_calls_register();

}  // namespace alien

// Breakable stage objects that hold things for the players: the crate, a
// ledge until it is shot to pieces and gives its item, and the invisible
// release object that scatters items or freed prisoners once destroyed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace soldier {

struct IBOX_WORK {
  int16_t item[6];  // the released item's words 0-4 and its word 6
  int16_t kind;     // 0 the first crate, 1 the second
};

struct RELEASE_WORK {
  int16_t size;  // box size (set A: low 3 bits; set B: low 2 bits plus 4)
  int16_t count;
  int16_t hitPoints;
  int16_t kind;  // item kind, or the prisoner's reward
  int16_t parameter;
  int16_t walkMode;
  int16_t speed;   // 1/256 pixel per frame
  int16_t angle;   // low byte
  int16_t spread;  // low byte
  int16_t runSide;
  int16_t eighth;
  int16_t spare11;
  int16_t firstItem[2];  // the first item's sixth word, then -1 for the rest
  int16_t box[4];        // the release box: x, y, width, height
  int16_t point[2];      // this release's point in the box
  int8_t splash;
  uint8_t prisoners;  // 255: it frees prisoners, not items
};
static_assert(offsetof(RELEASE_WORK, box) == 28 && offsetof(RELEASE_WORK, splash) == 40);

constexpr int16_t kReleaseKind = 230;

void Ibox_Task(TASK* task);
void Ibox2_Task(TASK* task);
// Items, box set A (0xc2) and B (0xc3).
void Item_Release_Task(TASK* task);
void Item_Release_B_Task(TASK* task);
// Freed prisoners, box set A (0xc4, 0xc6) and B (0xc5, 0xc7).
void Horyo_Release_Task(TASK* task);
void Horyo_Release_B_Task(TASK* task);

// The splash under each seventh release (the players' water blast, kind 2).
extern uint8_t (*gReleaseSplash)(TASK* task);

// The ids into the enemy table.
void Item_boxes_register();
// Animation-call row 93.
void Item_boxes_calls_register();

}  // namespace soldier

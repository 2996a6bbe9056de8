// Blast pieces and effect bursts. A destroyed vehicle throws a spray of
// steel fragments (Blast_burst: pieces of a Blast_Row_Table row that fly up,
// bounce once with half their speed and flicker out); a destroyed building
// or a dying boss shows a burst (Efect_rush_start: one Efect_Rush_Task that
// makes effect tasks at random points of a box, all at once or one every few
// frames, from the Rush_Row its caller owns).
#pragma once
#include <cstdint>

#include "game/core/task.h"

// ---- blast pieces ----
struct Blast_Row {
  uint16_t routine;  // 0 Blast_launch_up, 2 Blast_launch_side
  int16_t yOffset;
  int16_t range;  // 1/256 px per frame; 0: no random part
  uint16_t base;  // 1/256 px per frame
  uint16_t priority;
  uint32_t animation1;
  uint16_t palette1;
  uint32_t animation2;
  uint16_t palette2;
};
constexpr int kBlastRowCount = 13;
// The rows the game uses; a row it does not give has routine 0xFFFF.
extern const Blast_Row Blast_Row_Table[kBlastRowCount];

// count pieces (BLAST_SOMETHING_TASK) under the parent; a row the table does
// not give makes nothing (logged once).
void Blast_burst(TASK* parent, uint16_t row, uint16_t count);
void Blast_burst0(TASK* parent);
void Blast_burst1(TASK* parent);
void Blast_burst2(TASK* parent);
void Blast_burst3(TASK* parent);
void Blast_burst4(TASK* parent);
void Blast_burst5(TASK* parent);
void Blast_burst9(TASK* parent);
void Blast_burst12(TASK* parent);
void BLAST_SOMETHING_TASK(TASK* task);
// A task that has its look and its speed value (the ground speed's integer
// part, 1/256 px per frame) flies as a blast piece.
void Efect_fragment_start(TASK* task);
void Blast_launch_up(TASK* task);
void Blast_launch_side(TASK* task);

struct BLAST_WORK {
  uint32_t row;
  uint8_t angle;
  int8_t bounces;
  int8_t initialBounces;
  uint8_t fling;
  int32_t bounceSpeed;
  int32_t gravity;
};

// ---- effect bursts ----
struct Rush_Row {
  uint8_t attach;    // non-zero: the burst follows its parent
  uint8_t interval;  // frames between pieces; 255: all at once
  uint16_t count;    // pieces (interval 255) or the lifetime in frames
  int16_t x, width, y, height;
  uint8_t spare;
  uint8_t pick;  // 0: one task function; else a table of 16
  union {
    TaskFn one;
    const TaskFn* table;
  } function;
};

// A burst names its row by a 32-bit handle: a registered static row (bit 31
// and its index), or the row at the start of a live task's work area (that
// task's reference).
uint32_t Rush_row_register(const Rush_Row* row);
uint32_t Rush_row_of_task(const TASK* task);
const Rush_Row* Rush_row_get(uint32_t handle);

TASK* Efect_rush_start(TASK* parent, uint32_t row);
void Efect_Rush_Task(TASK* task);

struct RUSH_WORK {
  uint32_t row;
  uint8_t counter;
  uint8_t spare;
  uint16_t remaining;
};

// TASK_POS, the position record of every task: 16.16 fixed point relative
// to an optional parent position, the absolute position derived from it and
// the absolute position of the previous frame.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"

struct TASK;

struct TASK_POS {
  int32_t x;  // relative to the parent (absolute without one); y grows upward
  int32_t y;
  int32_t vx;  // per frame, added by Pos_move
  int32_t vy;
  PosRef parent;  // none, a task's position or a registered static record
  int32_t absX;
  int32_t absY;
  int32_t prevX;  // abs x at the end of the previous frame
  int32_t prevY;
  uint8_t stamp;  // frame stamp of the last update; 0 never updated since set
  uint8_t carry;  // bit 0 x, bit 1 y: fractions overflowed adding the parent's
  uint8_t spare[2];
};
static_assert(sizeof(TASK_POS) == 40);
static_assert(offsetof(TASK_POS, parent) == 16 && offsetof(TASK_POS, absX) == 20);
static_assert(offsetof(TASK_POS, prevX) == 28 && offsetof(TASK_POS, stamp) == 36);

// ---- references ----
// The record's reference: a task's own position record, or a static record
// registered before; null is kNoPos. Any other record is a fatal error.
PosRef Pos_ref(const TASK_POS* pos);
// The record a reference names; null for none, a task that has gone or an
// unknown registration.
TASK_POS* Pos_from(PosRef ref);
// Registers a static position record (the map frame, ...) once; returns its
// reference. Fatal when the table is full.
PosRef Pos_register_static(TASK_POS* pos);
constexpr int kPosStaticRecords = 64;

// ---- positions ----
void Pos_clear(TASK_POS* pos);
// x and y in whole units (signed 16-bit).
void Pos_init(TASK_POS* pos, const TASK_POS* parent, int16_t x, int16_t y);
void Obj_pos_init(TASK* task, const TASK_POS* parent, int16_t x, int16_t y);
// x and y already 16.16.
void Pos_init_fixed(TASK_POS* pos, const TASK_POS* parent, int32_t x, int32_t y);
void Pos_calc(TASK_POS* pos);
void Pos_update(TASK* task);
void Pos_move(TASK* task);
void Pos_move_pos(TASK_POS* pos);
// Converts a start point and a displacement given in from's frame into to's
// (either may be null: the map frame).
void Pos_relative(const TASK_POS* from, const TASK_POS* to, int32_t* x, int32_t* y, int32_t* dx, int32_t* dy);
// The frame stamp alternates 1, 2 once per frame.
void Pos_stamp_toggle();

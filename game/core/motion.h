// Motion scripts: fixed paths of straight runs, arcs and waits that a task
// plays at a constant speed, from the program data's script area
// (game/data/motion_data.h), and the game's sine table.
//
// A task keeps its motion state in the last 12 bytes of its 256-byte work
// area, sets the script, clears the progress, sets a speed and calls
// Motion_exec once per frame: exactly the frame's distance is travelled,
// leftover distance carried into the following records in the same frame.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

// 256 x sin(2 pi i / 256) to the nearest integer: 256 steps per turn, 1.0 =
// 256, the cosine of angle a is entry a + 64.
extern const std::array<int16_t, 320> Sine_Table;

struct MOTION_WORK {
  uint8_t taskOwn[244];
  uint32_t position;  // word offset of the record to run next
  int16_t progress;   // whole part of the current segment, or a wait's count
  uint8_t fraction;   // 1/256 of the current segment
  uint8_t unused;
  int16_t speed;       // 1/256 pixel per frame
  uint16_t direction;  // 8.8, the high byte the angle
};
static_assert(sizeof(MOTION_WORK) == kTaskWorkSize);
static_assert(offsetof(MOTION_WORK, position) == 244 && offsetof(MOTION_WORK, progress) == 248);
static_assert(offsetof(MOTION_WORK, speed) == 252 && offsetof(MOTION_WORK, direction) == 254);

// Starts the script at word offset `script` (Motion_script gives a script's
// offset) with the speed; the direction is kept.
void Motion_start(TASK* task, uint32_t script, int16_t speed);
// Pos_update, then Motion_run.
uint8_t Motion_exec(TASK* task);
// One frame of the script: 255 when its end record ran in this call, else 0.
uint8_t Motion_run(TASK* task);
// Moves the task's local position by distance (1/256 pixel) along the angle
// and makes that move its velocity.
void Motion_move(TASK* task, int32_t distance, uint8_t angle);

// Opcode 8's routines, filled by the enemies that use them; an empty entry
// logs once and does nothing.
using MotionRoutine = void (*)(TASK* task);
void Motion_routine_register(uint32_t n, MotionRoutine routine);
// Empties the table and forgets which entries were reported (tests).
void Motion_routines_reset();

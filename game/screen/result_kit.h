// The result screens' frame count and child wait on the game's own records
// (game/common/result_frames.h).
#pragma once
#include <cstdint>

#include "game/common/result_frames.h"
#include "game/core/frame.h"
#include "game/core/shared.h"
#include "game/core/task.h"

// Whether the result timers count this frame.
inline bool Result_frame() { return Result_frame_counted(Scene_kind, Frame_counter); }

// Makes a child that reports in *message (`reported` when it could not be
// made, as if it had reported at once).
inline TASK* Child_make_waited(TASK* parent, TaskFn step, uint16_t reserve, const char* name, uint8_t* message,
                               uint8_t reported = 255) {
  TASK* child = Task_make(parent, step, reserve, name);
  Child_wait_start(child, &DummyTask, message, reported);
  return child;
}

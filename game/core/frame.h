// The root task Head, whose step is the frame, and the game's vertical-blank
// routine.
#pragma once
#include <cstdint>

struct TASK;

// +1 per frame; Head's work area counts the same frames.
extern uint16_t Frame_counter;

void Frame_task_init(TASK* task);
void Frame_task(TASK* task);
// Frame counter and Head's work-area counter back to 0 (stage start).
void Frame_count_reset();

// Head's work area.
struct HEAD_WORK {
  uint16_t frameCounter;
};

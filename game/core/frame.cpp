#include "game/core/frame.h"

#include "game/core/position.h"
#include "game/core/task.h"

uint16_t Frame_counter = 0;

void Frame_task_init(TASK* task) {
  task->name = "Head";
  Frame_counter = 0;
  Task_work<HEAD_WORK>(task)->frameCounter = 0;
  task->step = Frame_task;
  Frame_task(task);
}

void Frame_task(TASK* task) {
  ++Frame_counter;
  ++Task_work<HEAD_WORK>(task)->frameCounter;
  Pos_stamp_toggle();
}

void Frame_count_reset() {
  Frame_counter = 0;
  Task_work<HEAD_WORK>(&Head)->frameCounter = 0;
}

// What every task's steps ask of their own record. The task record sits in the
// core above this folder, so these take it as a template parameter: any record
// with the core's `drawFlags` and `step` serves.
#pragma once
#include <cstdint>
#include <type_traits>

// Bit 7 of a task's drawFlags: the last move found ground under it.
constexpr uint8_t kDrawOnGround = 0x80;

template <class Task>
bool Task_on_ground(const Task* task) {
  return (task->drawFlags & kDrawOnGround) != 0;
}

// Makes step the task's step and runs it at once: the state entered acts in
// the frame that enters it.
template <class Task>
void Task_enter(Task* task, std::type_identity_t<void (*)(Task*)> step) {
  task->step = step;
  step(task);
}

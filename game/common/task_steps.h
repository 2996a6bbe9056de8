// What every task's steps ask of their own record. The task record sits in the
// core above this folder, so these take it as a template parameter: any record
// with the core's `drawFlags` serves.
#pragma once
#include <cstdint>

// Bit 7 of a task's drawFlags: the last move found ground under it.
constexpr uint8_t kDrawOnGround = 0x80;

template <class Task>
bool Task_on_ground(const Task* task) {
  return (task->drawFlags & kDrawOnGround) != 0;
}

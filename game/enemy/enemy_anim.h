// The animation exchange of the enemy families: the work bytes a family's
// scripts read and write, bound to Game_Work's animation variables around
// Anime_exec, so that tasks sharing a bank never see each other's values;
// and the drawing of a task's sprites at a priority of their own.
#pragma once
#include <cstdint>

struct TASK;

namespace enemy {

// Work byte `offset` is variable `var` during the call (zero-extended in, or
// sign-extended for a signed byte; the low byte back out).
struct AnimVar {
  uint8_t var;
  uint8_t offset;
  bool signedByte = false;
};
struct AnimBinding {
  AnimVar vars[4];
  uint8_t count;
  // A variable preset to 1 whose 0 after the call drops the damage box; -1
  // for none.
  int8_t damageVar;
};

// Anime_exec with the family's bytes in their variables: 255 once the
// animation has ended.
uint8_t Enemy_anime_exec(TASK* task, const AnimBinding& binding);
// The task's sprites as a group of their own at its own priority (the
// sprites emitted before are flushed first), drawn within it at `priority`;
// the task's priority is put back. Answers as Enemy_anime_exec.
uint8_t Enemy_draw_grouped(TASK* task, uint16_t priority, const AnimBinding& binding);

}  // namespace enemy

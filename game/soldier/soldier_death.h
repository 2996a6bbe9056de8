// The common death of every soldier-like enemy: a killed task hands itself to
// one of these and becomes a dying body in place (its step function changes;
// the caller returns from its own step right after the call).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

// Each does nothing while the task's damage kind is 0.
void Hei_death_check(TASK* task);
// The body never registers a further hit.
void Hei_death_force(TASK* task);
// One death per damage kind, whatever the ground and the gore setting.
void Hei_death_plain(TASK* task);
// A flung soldier from the task's next step on; also a task function.
void Hei_chg_hongkong(TASK* task);
// The soldier palette by the gore setting.
void Hei_pal_set(TASK* task);

// The blood sprays: children of a dying body (in front of it, facing it) or,
// through P_Chisibuki_make, of a player (behind it, facing its way).
void CHISIBUKI_Task(TASK* task);
void CHISIBUKI_BIG_Task(TASK* task);
void P_CHISIBUKI_Task(TASK* task);
void P_Chisibuki_make(TASK* player);

// The body a player throws: its maker (the thrower) makes it as a child with
// the seized task in `seized`, and lets go by setting its own child message.
struct THROWN_WORK {
  TaskRef seized;  // stale or none: the body ends at once
  int16_t countdown;
  uint16_t row;  // of the thrown-body animation table, the kind class - 1
};
static_assert(offsetof(THROWN_WORK, countdown) == 4 && offsetof(THROWN_WORK, row) == 6);
void Thrown_enemy_task(TASK* task);

// The soldiers' rows of the animation-call table (58-68; 78 runs 60's).
void Hei_anim_calls_register();

}  // namespace soldier

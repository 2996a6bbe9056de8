// What every enemy of the vehicle, alien and later families shares about its
// states: the step it runs next, the state's name for the trace, the family
// it belongs to (what its trace lines carry after the soldiers' fields), a
// few per-task marks the helpers keep (seen in the view, item dropped), and
// the registration of a family folder's ids, debug rows and call rows.
//
// A state is an entry function: it does the state's entry steps, then stores
// the state's per-frame step and runs it. Enemy_next stores an entry for the
// next frame (the last stored in a frame wins); Enemy_enter runs it now (a
// change marked "then" or "at once", and every first call).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/core/task.h"

#define Enemy_next(task, fn) ::enemy::Enemy_state_store((task), (fn), #fn)
#define Enemy_enter(task, fn) ::enemy::Enemy_state_enter((task), (fn), #fn)

namespace enemy {

void Enemy_state_store(TASK* task, TaskFn fn, const char* name);
void Enemy_state_enter(TASK* task, TaskFn fn, const char* name);
// An entry's end: its per-frame step, stored and run now.
void Enemy_then(TASK* task, TaskFn step);
// Notes a state by name without storing a step (a task another family's
// code runs, such as an effect made for a state).
void Enemy_state_note(TASK* task, const char* name);
// The name of the state the task last entered (as written where it was
// stored), or null.
const char* Enemy_state_of(const TASK* task);

// What a family's trace lines carry: " hp N" when its tasks hold a damage
// box of their own, then the family's fields (each starting with a blank).
struct EnemyFamily {
  bool ownHitDef;
  void (*fields)(TASK* task, std::string& out);
};
void Enemy_family_set(TASK* task, const EnemyFamily* family);
// The task's family, or null.
const EnemyFamily* Enemy_family_of(const TASK* task);

// Per-task marks of the helpers; a new record starts with none.
enum EnemyMark : uint8_t {
  kMarkSeen = 0x01,     // has once been inside the view
  kMarkDropped = 0x02,  // has dropped its item
};
bool Enemy_mark(const TASK* task, EnemyMark mark);
void Enemy_mark_set(TASK* task, EnemyMark mark);

// A spawn word outside [lo, hi]: the kept value, and the layer's one line for
// it, once per program run for each flag ("enemy 0x%x: word %d = %d out of
// range").
int16_t Enemy_word_in_range(TASK* task, int word, int16_t value, int16_t lo, int16_t hi, int16_t kept, bool* noted);

// A family folder's registrations: its ids, its rows of the debug list (-1
// none) and its call rows (null: none), which Anim_call_table_init asks for
// again every time, after the rows of the subsystems installed before. Runs
// after Enemy_hooks_install; installing a folder twice changes nothing.
struct EnemyKind {
  uint16_t id;
  int debugRow;
  TaskFn task;
};
void Enemy_folder_install(const EnemyKind* kinds, size_t count, void (*calls)());

// The layer's own slots: the families' fields on the soldiers' trace lines,
// and the folders' call rows chained behind the call rows registered before.
// Runs after soldier::Soldier_hooks_install.
void Enemy_hooks_install();
// Every note and mark forgotten (tests).
void Enemy_state_reset();

}  // namespace enemy

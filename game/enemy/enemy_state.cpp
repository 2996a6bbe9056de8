// The enemy families' states, their trace fields and the installs of their ids and rows.
#include "game/enemy/enemy_state.h"

#include <cstdio>

#include "game/common/fatal.h"
#include "game/common/task_steps.h"
#include "game/core/hooks.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/debug_spawn.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace enemy {

namespace {

// Keeps a side table of notes, indexed by task slot, holding the family, the last state name and
// the mark bits of a task. A note carries the TaskRef it was made for, so a reused slot reads as
// empty until something writes to it again. The state setters put the step into the task and the
// name into its note, and the trace hook reads the family back. Folder call rows collect in a list
// that runs behind the hook found at install.
struct Note {
  TaskRef ref;
  const EnemyFamily* family;
  const char* state;
  uint8_t marks;
};
Note gNotes[kTaskPoolSize + kStaticTasks];

// The note of the task's record while it is the same record; null else.
Note* noteOf(const TASK* task, bool make) {
  const TaskRef ref = Task_ref(task);
  if (Task_ref_is_none(ref)) return nullptr;
  const uint32_t slot = Task_ref_slot(ref);
  if (slot >= sizeof gNotes / sizeof gNotes[0]) return nullptr;
  Note& n = gNotes[slot];
  // A differing ref means the slot now holds another record. Readers then get null, while writers
  // wipe the old family, name and marks first, so the new task inherits nothing.
  if (n.ref != ref) {
    if (!make) return nullptr;
    n = Note{ref, nullptr, nullptr, 0};
  }
  return &n;
}

void traceFields(TASK* task, std::string& out) {
  const EnemyFamily* f = Enemy_family_of(task);
  if (!f) return;
  if (f->ownHitDef) out += " hp " + std::to_string(task->hitPoints);
  if (f->fields) f->fields(task, out);
}

constexpr int kMostFolders = 32;
void (*gFolderCalls[kMostFolders])() = {};
int gFolders = 0;
void (*gEarlierCalls)() = nullptr;

void registerCalls() {
  if (gEarlierCalls) gEarlierCalls();
  for (int i = 0; i < gFolders; ++i) gFolderCalls[i]();
}

}  // namespace

void Enemy_state_note(TASK* task, const char* name) {
  soldier::Soldier_state_note(task, name);
  if (Note* n = noteOf(task, true)) n->state = name;
}

void Enemy_state_store(TASK* task, TaskFn fn, const char* name) {
  task->step = fn;
  Enemy_state_note(task, name);
}

void Enemy_then(TASK* task, TaskFn step) { Task_enter(task, step); }

const char* Enemy_state_of(const TASK* task) {
  const Note* n = noteOf(task, false);
  return n ? n->state : nullptr;
}

void Enemy_state_enter(TASK* task, TaskFn fn, const char* name) {
  // Stored before the call, because fn may store its per-frame step or a further state, and that
  // later store has to win.
  Enemy_state_store(task, fn, name);
  fn(task);
}

void Enemy_family_set(TASK* task, const EnemyFamily* family) {
  if (Note* n = noteOf(task, true)) n->family = family;
}

const EnemyFamily* Enemy_family_of(const TASK* task) {
  const Note* n = noteOf(task, false);
  return n ? n->family : nullptr;
}

bool Enemy_mark(const TASK* task, EnemyMark mark) {
  const Note* n = noteOf(task, false);
  return n && (n->marks & mark);
}

void Enemy_mark_set(TASK* task, EnemyMark mark) {
  if (Note* n = noteOf(task, true)) n->marks |= mark;
}

int16_t Enemy_word_in_range(TASK* task, int word, int16_t value, int16_t lo, int16_t hi, int16_t kept, bool* noted) {
  if (value >= lo && value <= hi) return value;
  if (!*noted) {
    *noted = true;
    logPrintf("enemy 0x%x: word %d = %d out of range\n", static_cast<unsigned>(static_cast<uint16_t>(task->objectId)),
              word, value);
  }
  return kept;
}

void Enemy_folder_install(const EnemyKind* kinds, size_t count, void (*calls)()) {
  for (size_t i = 0; i < count; ++i) {
    Enemy_task_register(kinds[i].id, kinds[i].task);
    if (kinds[i].debugRow >= 0) Debug_enemy_register(kinds[i].debugRow, kinds[i].task);
  }
  // A repeated install registers ids and debug rows again; the call list alone needs the search
  // below, since a second entry would run the same calls twice in one pass.
  if (!calls) return;
  for (int i = 0; i < gFolders; ++i)
    if (gFolderCalls[i] == calls) return;
  if (gFolders == kMostFolders) Game_fatal("Enemy_folder_install - more than %d folders with call rows", kMostFolders);
  gFolderCalls[gFolders++] = calls;
}

void Enemy_hooks_install() {
  soldier::Soldier_trace_fields(traceFields);
  // On a second install the slot already holds registerCalls. Saving that as the earlier hook
  // would make it call itself without end.
  if (gCoreHooks.Anim_calls_register != registerCalls) gEarlierCalls = gCoreHooks.Anim_calls_register;
  gCoreHooks.Anim_calls_register = registerCalls;
}

void Enemy_state_reset() {
  for (Note& n : gNotes) n = Note{};
}

}  // namespace enemy

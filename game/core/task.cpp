// The task system: the ring of tasks, their making, stepping and killing.
#include "game/core/task.h"

#include <cstddef>
#include <cstring>

#include "game/common/fatal.h"
#include "game/core/frame.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sprite.h"

// Each Task_dispatch call steps the record at gCurrent and moves one place along the ring.
// Task_init has to run first: it links the static records, gives each record its work area and
// fills the free list. Task_make then moves records from that list into the ring behind their
// parent, and Task_kill moves them back. A subtree's end is found by comparing depths alone, so
// ring order and depth must stay in step. Generation counters advance as records are freed, which
// lets a TaskRef outlive its task and resolve to null.
TASK Head, System_Task, Entry_Tasks[2], Stage_Task, Object_Parent, Player_Tasks[2];
TASK DummyTask;
uint16_t Task_free_count = 0;
uint16_t Task_idle_count = 0;

namespace {

// Slots of the references: the static ring in table order, the pool, the dummy.
constexpr uint32_t kPoolSlot0 = kStaticTasks;
// With 8 static records and a pool of 512, slots 0-7 are static, 8-519 pooled and 520 the dummy;
// 521 (kSlots) means no record.
constexpr uint32_t kDummySlot = kStaticTasks + kTaskPoolSize;
constexpr uint32_t kSlots = kDummySlot + 1;

TASK gPool[kTaskPoolSize];
alignas(16) uint8_t gStaticWork[kStaticTasks][kTaskWorkSize];
alignas(16) uint8_t gPoolWork[kTaskPoolSize][kTaskWorkSize];
alignas(16) uint8_t gDummyWork[kTaskWorkSize];
// A static slot's counter moves only in Task_init, so references to a static record still resolve
// after Task_kill or Task_restart.
uint32_t gGeneration[kSlots];
bool gFree[kTaskPoolSize];
TASK* gFreeList = nullptr;
TASK* gCurrent = &Head;
int gDispatchDepth = 0;

// Thrown by Task_exit and caught only by Task_dispatch.
struct TaskExit {};

struct StaticRow {
  TASK* record;
  TaskFn function;
  uint16_t workSize;
};
// Row order is both the ring order and the slot number. The row with the null function ends
// Task_init's loop.
const StaticRow Static_Task_Table[] = {
    {&Head, Frame_task_init, kTaskWorkSize},
    {&System_Task, hook::System_task, kTaskWorkSize},
    {&Entry_Tasks[0], Task_idle, kTaskWorkSize},
    {&Entry_Tasks[1], Task_idle, kTaskWorkSize},
    {&Stage_Task, Task_idle, kTaskWorkSize},
    {&Object_Parent, Task_idle, kTaskWorkSize},
    {&Player_Tasks[0], Task_idle, kPlayerWorkSize},
    {&Player_Tasks[1], Task_idle, kPlayerWorkSize},
    {nullptr, nullptr, 0},
};
static_assert(sizeof(Static_Task_Table) / sizeof(StaticRow) == kStaticTasks + 1);

// The record's slot, or kSlots for an address that is no task record.
uint32_t slotOf(const TASK* task) {
  // Compared as integers because the pointer may lie outside the pool, where ordering raw pointers
  // is not defined.
  const uintptr_t at = reinterpret_cast<uintptr_t>(task);
  const uintptr_t pool = reinterpret_cast<uintptr_t>(gPool);
  if (at >= pool && at < pool + sizeof gPool) {
    // An address inside a pooled record, but not at its start, is no record.
    if ((at - pool) % sizeof(TASK) != 0) return kSlots;
    return kPoolSlot0 + static_cast<uint32_t>((at - pool) / sizeof(TASK));
  }
  for (uint32_t i = 0; i < kStaticTasks; ++i)
    if (Static_Task_Table[i].record == task) return i;
  return task == &DummyTask ? kDummySlot : kSlots;
}

TASK* recordAt(uint32_t slot) {
  if (slot < kStaticTasks) return Static_Task_Table[slot].record;
  if (slot < kDummySlot) return &gPool[slot - kPoolSlot0];
  return &DummyTask;
}

bool isPooled(const TASK* task) { return task >= gPool && task < gPool + kTaskPoolSize; }
bool isFree(const TASK* task) { return isPooled(task) && gFree[task - gPool]; }

const char* nameOf(const TASK* task) { return task && task->name ? task->name : "(null)"; }

void requireStatic(const TASK* task, const char* call) {
  const uint32_t slot = slotOf(task);
  if (slot >= kStaticTasks) Game_fatal("%s - %s is not a static ring record", call, nameOf(task));
}

// Sets the pointers Task_clear leaves alone. It must come before Task_clear, which zeroes the work
// area through them.
void linkOwn(TASK* task, uint8_t* work, uint16_t workSize) {
  task->work = work;
  task->workSize = workSize;
  task->animeLink = &task->anime;
  task->posLink = &task->pos;
}

void bumpGeneration(uint32_t slot) { gGeneration[slot] = (gGeneration[slot] + 1) & kTaskRefGenerationMask; }

// Task_clear's creation hooks: the object, hit, spawn and moving-solid fields.
void creationHooks(TASK* task) {
  task->groundAngle = 64;
  task->groundSpeed = 0;
  task->groundAttr = 0;
  Hit_init_obj(task);
  Spawn_group_clear(task);
  task->geoSlot = 255;
}

// Counting in a destructor brings the depth back down even when TaskExit unwinds the step.
struct DispatchDepth {
  DispatchDepth() { ++gDispatchDepth; }
  ~DispatchDepth() { --gDispatchDepth; }
};

}  // namespace

void Hit_init_obj(TASK* task) {
  task->rideSlot = 0xFFFF;
  task->damageCut = 0;
  task->hitPoints = 0;
  task->hitDef = nullptr;
  task->hitStrength = 0;
  task->hitPage[0] = task->hitPage[1] = 255;
  task->attackFlags = 0;
  task->flashCount = -1;
}

void Spawn_group_clear(TASK* task) {
  task->spawnGroup = 255;
  task->levelColumn = 0;
}

// Leaves step, prev, next, parent, depth and objectId untouched, so Task_kill can clear a static
// record in place and can still unlink a pooled one afterwards.
void Task_clear(TASK* task) {
  task->slotsHeld = 0;
  Pos_clear(&task->pos);
  creationHooks(task);
  task->zoomByteX = task->zoomByteY = 255;
  task->drawFlags = task->drawFlags2 = 0;
  task->message[0] = task->message[1] = 0;
  task->spare = 0;
  task->zoomX = task->zoomY = 256;
  task->drawPriority = -1;
  task->animTable = nullptr;
  task->spriteData = nullptr;
  task->anime.rotation = 0;
  task->anime.position = kNoScript;
  task->anime.number = 0;
  task->anime.loopCount = 0;
  task->name = "----";
  task->drawLayer = 1;
  task->bankNumber = 0xFFFF;
  task->hitBoxTable = nullptr;
  task->kindClass = 0;
  if (task->work) std::memset(task->work, 0, task->workSize);
}

// Rebuilds the whole world. Called from within a step, it leaves gCurrent at Head, so the
// dispatcher goes on with the record behind Head.
void Task_init() {
  TASK* previous = nullptr;
  for (int i = 0; Static_Task_Table[i].function; ++i) {
    const StaticRow& row = Static_Task_Table[i];
    TASK* r = row.record;
    linkOwn(r, gStaticWork[i], row.workSize);
    Task_clear(r);
    r->step = row.function;
    r->parent = nullptr;
    r->depth = 0;
    if (!previous) {
      // The first record closes the ring on itself; each later one goes in behind the previous, so
      // the last row's next is Head.
      r->prev = r->next = r;
    } else {
      r->prev = previous;
      r->next = previous->next;
      previous->next->prev = r;
      previous->next = r;
    }
    previous = r;
  }

  Task_free_count = 0;
  for (int i = 0; i < kTaskPoolSize; ++i) {
    TASK* r = &gPool[i];
    linkOwn(r, gPoolWork[i], kTaskWorkSize);
    Task_clear(r);
    r->next = i + 1 < kTaskPoolSize ? &gPool[i + 1] : nullptr;
    r->prev = r->parent = nullptr;
    r->depth = 0;
    r->step = Task_idle;
    gFree[i] = true;
    ++Task_free_count;
  }
  gFreeList = &gPool[0];

  linkOwn(&DummyTask, gDummyWork, kTaskWorkSize);
  Task_idle_count = 0;
  Task_clear(&DummyTask);
  DummyTask.step = Task_idle;
  // Linked to itself at depth 0, the dummy has no children and a walk from it never enters the
  // ring.
  DummyTask.prev = DummyTask.next = DummyTask.parent = &DummyTask;
  DummyTask.depth = 0;

  // Every reference into the old world goes stale.
  for (uint32_t slot = 0; slot < kSlots; ++slot) bumpGeneration(slot);
  gCurrent = &Head;
}

// The new task becomes the newest child, ahead of its older siblings. Made under the task now
// running, it is stepped later in the same pass. With 3 records free, reserve 2 succeeds and
// reserve 3 gives DummyTask.
TASK* Task_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name) {
  if (!parent) Game_fatal("Task_make - %s without a parent", name ? name : "(null)");
  // A free record's next belongs to the free list, so linking a child there would mix the list
  // into the ring.
  if (isFree(parent)) Game_fatal("Task_make - %s under the free record %s", name ? name : "(null)", nameOf(parent));
  // A record linked behind the dummy would be lost to the ring until the next
  // world: nothing is made there.
  if (reserve >= Task_free_count || !function || parent == &DummyTask) return &DummyTask;
  // The list cannot be empty here: with no free records, even reserve 0 was refused above.
  TASK* task = gFreeList;
  gFreeList = task->next;
  --Task_free_count;
  gFree[task - gPool] = false;

  task->prev = parent;
  task->next = parent->next;
  task->step = function;
  task->name = name;
  task->parent = parent;
  task->depth = static_cast<uint16_t>(parent->depth + 1);
  task->objectId = parent->objectId;
  task->levelColumn = parent->levelColumn;
  // The old neighbour must be relinked before parent->next is overwritten, as it is reached
  // through that field.
  parent->next->prev = task;
  parent->next = task;
  return task;
}

// For a real task the column write repeats Task_make's copy; for a refused one it lands harmlessly
// in DummyTask.
TASK* Task_make_child(TASK* parent, TaskFn function, uint16_t reserve, const char* name) {
  TASK* task = Task_make(parent, function, reserve, name);
  task->levelColumn = parent->levelColumn;
  return task;
}

TASK* Task_make_at(TASK* defaultParent, TASK* parent, TaskFn function, uint16_t reserve, const char* name) {
  return parent ? Task_make_child(parent, function, reserve, name) : Task_make(defaultParent, function, reserve, name);
}

// Kills this task but not its children. A childless pooled record is freed, and the loop then
// climbs to free idle records before it that have no children left. Example: idle A holds only B;
// killing B frees B, then A, and returns the record before A. If A still has another child, A is
// returned.
TASK* Task_kill(TASK* task) {
  if (!task) Game_fatal("Task_kill - no task");
  if (isFree(task)) Game_fatal("Task_kill - %s (pool record %d) is already free", nameOf(task), int(task - gPool));
  Pal_release(task);
  hook::GeoObj_release(task);
  task->step = Task_idle;
  // Static records never leave the ring; they are cleared and stay idle, with their children still
  // running.
  if (task->depth == 0) {
    Task_clear(task);
    return task;
  }
  TASK* p = task;
  for (;;) {
    // A record with children stays as an idle placeholder holding its subtree.
    if (Task_has_child(p)) return p;
    // Has to precede Task_clear, which resets bankNumber to 0xFFFF.
    if (p->bankNumber != 0xFFFF) Obj_release(p);
    Task_clear(p);
    TASK* q = p->prev;
    q->next = p->next;
    p->next->prev = q;
    p->next = gFreeList;
    p->prev = p->parent = nullptr;
    gFreeList = p;
    gFree[p - gPool] = true;
    ++Task_free_count;
    bumpGeneration(slotOf(p));
    // The record being dispatched, killed during its own step (through an
    // ancestor's Task_kill_children): the dispatcher goes on behind it, not
    // down the free list.
    if (p == gCurrent) gCurrent = q;
    // A live or static record ends the climb; the caller continues at its next.
    if (q->step != Task_idle || q->depth == 0) return q;
    p = q;
  }
}

// The exception must reach Task_dispatch: a catch-all inside a step would let it run on with a
// killed record.
void Task_exit(TASK* task) {
  if (gDispatchDepth == 0) Game_fatal("Task_exit - %s outside the dispatcher", nameOf(task));
  gCurrent = Task_kill(task);
  throw TaskExit{};
}

// Returns the task itself when it is live or static. Example: T holds B (with child B1) and A.
// Killing B leaves a placeholder, killing B1 frees both, then A goes; the next record is no deeper
// than T, so the walk ends.
TASK* Task_kill_children(TASK* task) {
  TASK* p = task->next;
  if (p->depth <= task->depth) return task;
  TASK* r = nullptr;
  do {
    r = Task_kill(p);
    p = r->next;
  } while (p->depth > r->depth);
  return p->prev;
}

// Children go first, otherwise the task would stay behind as a placeholder.
void Task_exit_tree(TASK* task) { Task_exit(Task_kill_children(task)); }

// The step is set after the kill because Task_kill makes it Task_idle. Children survive the
// restart.
void Task_restart(TASK* task, TaskFn function) {
  requireStatic(task, "Task_restart");
  Task_kill(task);
  task->step = function;
}

void Task_static_kill(TASK* task) {
  requireStatic(task, "Task_static_kill");
  Task_kill(task);
}

void Task_static_kill_tree(TASK* task) {
  requireStatic(task, "Task_static_kill_tree");
  Task_kill(Task_kill_children(task));
}

// A placeholder kept for its children counts as dead, though it is still in the ring.
uint8_t Task_alive(const TASK* task) { return task && task->step != Task_idle ? 255 : 0; }
uint8_t Task_alive2(const TASK* task) { return Task_alive(task); }

// A task without a parent, such as a static record, answers 255.
uint8_t Task_parent_alive(const TASK* task) {
  if (!task) return 0;
  return task->parent ? Task_alive(task->parent) : 255;
}

// The newest child sits directly behind its parent, so one comparison is enough: depth 1 followed
// by 2 is a child, followed by 1 a sibling.
uint8_t Task_has_child(const TASK* task) { return task && task->next->depth > task->depth ? 255 : 0; }

TASK* Task_prev(const TASK* task) { return task->prev; }

TASK* Player_task_get(int n) { return (n & 1) ? &Player_Tasks[1] : &Player_Tasks[0]; }

// Static records are left out, so the count covers idle pooled records only.
void Task_idle(TASK* task) {
  if (task->depth != 0) ++Task_idle_count;
}

// Runs one step, not a whole pass round the ring.
void Task_dispatch() {
  TASK* task = gCurrent;
  {
    DispatchDepth inside;
    try {
      Shadow_on();
      Layer_depth_on();
      Shadow_source_clear();
      task->step(task);
    } catch (const TaskExit&) {
      // Task_exit made the record it returned current.
    }
  }
  // Read from gCurrent rather than the local task, which the step may have freed and put on the
  // free list.
  gCurrent = gCurrent->next;
}

TASK* Task_current() { return gCurrent; }

TaskRef Task_ref(const TASK* task) {
  if (!task) return kNoTask;
  const uint32_t slot = slotOf(task);
  if (slot >= kSlots) Game_fatal("Task_ref - %p is no task record", static_cast<const void*>(task));
  return Task_ref_make(slot, gGeneration[slot]);
}

TASK* Task_from(TaskRef ref) {
  if (Task_ref_is_none(ref)) return nullptr;
  const uint32_t slot = Task_ref_slot(ref);
  if (slot >= kSlots || gGeneration[slot] != Task_ref_generation(ref)) return nullptr;
  TASK* task = recordAt(slot);
  // A reference taken from a record already free matches its generation, so the free flag is
  // checked as well.
  return isFree(task) ? nullptr : task;
}

TASK* Task_of_pos(const TASK_POS* pos) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(pos);
  const uintptr_t pool = reinterpret_cast<uintptr_t>(gPool);
  if (at >= pool && at < pool + sizeof gPool) {
    // Only the record's own pos matches: the offset within the record must be exactly that of the
    // field.
    if ((at - pool) % sizeof(TASK) != offsetof(TASK, pos)) return nullptr;
    return &gPool[(at - pool) / sizeof(TASK)];
  }
  for (uint32_t slot = 0; slot < kStaticTasks; ++slot)
    if (&Static_Task_Table[slot].record->pos == pos) return Static_Task_Table[slot].record;
  return pos == &DummyTask.pos ? &DummyTask : nullptr;
}

void Task_work_too_small(const TASK* task, unsigned size) {
  Game_fatal("Task_work - %s has %u bytes of work area, %u asked", nameOf(task), task->workSize, size);
}

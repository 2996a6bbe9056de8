// The task system: every object of the game is a TASK with a step function
// that runs once per frame. Live records form one circular ring ordered as a
// tree (a record made under a parent goes right behind it, so a subtree is
// one contiguous run); eight static records lead it, the others come from a
// pool of 512. One pass of the dispatcher round the ring is one frame.
#pragma once
#include <cstdint>
#include <type_traits>

#include "game/common/handles.h"
#include "game/core/anime.h"
#include "game/core/position.h"

struct TASK;
struct HIT_DEF;
using TaskFn = void (*)(TASK* task);

constexpr int kTaskPoolSize = 512;
constexpr int kStaticTasks = 8;
constexpr uint16_t kTaskWorkSize = 256;
constexpr uint16_t kPlayerWorkSize = 240;

struct TASK {
  const char* name;
  int16_t objectId;  // copied from the parent by Task_make
  uint8_t kindClass;
  TaskFn step;
  TASK* prev;
  TASK* next;  // while free: the next free record
  TASK* parent;
  uint16_t depth;     // 0 static, parent's + 1 otherwise
  uint8_t zoomByteX;  // 255 not used, else zoom = byte + 1
  uint8_t zoomByteY;
  int16_t zoomX;  // 256 = 1.0
  int16_t zoomY;
  uint8_t drawFlags;   // bit 0/1 mirror x/y, 2 hidden, 3 dig, 4 layers 0-1, 5 touched, 6 renderer, 7 grounded
  uint8_t drawFlags2;  // bit 0 wall, 1 ceiling, 3 even frames only, 4/5 markers, 6 no damage, 7 killed
  uint8_t palSlot;
  uint8_t flashSlot;
  int8_t flashCount;  // -1 off
  uint8_t slotsHeld;
  uint8_t drawLayer;  // 0 while hidden
  uint8_t spare;
  uint8_t slotList[4];
  uint16_t basePriority;
  int16_t drawPriority;
  const void* animTable;
  const void* spriteData;
  const void* hitBoxTable;
  uint16_t bankNumber;  // 0xFFFF none
  TASK_ANIME anime;
  TASK_ANIME* animeLink;  // the state Anime_exec runs
  TASK_POS pos;
  TASK_POS* posLink;  // the position all movement and drawing use
  int16_t hitPoints;
  const HIT_DEF* hitDef;
  uint8_t hitPage[2];  // 255 not registered
  uint16_t lastHitPoint;
  uint8_t hitStrength;
  uint8_t hitDirection;
  uint8_t attackFlags;  // bits 0/1 owners, 2/3 hit by, 7 no score
  uint8_t damageCut;
  uint8_t message[2];  // parent and child signal each other here
  int32_t groundSpeed;
  uint8_t levelColumn;  // copied from the parent by Task_make
  uint8_t spawnGroup;   // 255 none
  uint8_t geoSlot;      // 255 none
  uint16_t rideSlot;    // 0xFFFF none
  uint8_t groundAttr;
  uint8_t groundAngle;  // 64 level
  uint16_t workSize;
  uint8_t* work;
};
static_assert(std::is_standard_layout_v<TASK>);

// ---- the static ring and the dummy ----
extern TASK Head;            // root task: the frame
extern TASK System_Task;     // system task
extern TASK Entry_Tasks[2];  // the players' entry tasks
extern TASK Stage_Task;
extern TASK Object_Parent;  // the free-object parent (the spawn controller)
extern TASK Player_Tasks[2];
// Outside the ring: what Task_make returns when it cannot make a task, so
// that a caller may always write to the result.
extern TASK DummyTask;

// ---- making ----
// The first child of parent, or DummyTask when no more than reserve records
// are free or function is null.
TASK* Task_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name);
TASK* Task_make_child(TASK* parent, TaskFn function, uint16_t reserve, const char* name);
TASK* Task_make_at(TASK* defaultParent, TASK* parent, TaskFn function, uint16_t reserve, const char* name);

// ---- killing and ending ----
// Returns the record at which a walk of the ring may continue.
TASK* Task_kill(TASK* task);
// Ends the task and leaves its step function at once, from any call depth
// (destructors run); the dispatcher goes on behind it. Only within a step.
[[noreturn]] void Task_exit(TASK* task);
TASK* Task_kill_children(TASK* task);
[[noreturn]] void Task_exit_tree(TASK* task);
// Static records only (a pooled record is fatal).
void Task_restart(TASK* task, TaskFn function);
void Task_static_kill(TASK* task);
void Task_static_kill_tree(TASK* task);

// ---- queries: 255 true, 0 false; null (a stale reference) answers 0 ----
uint8_t Task_alive(const TASK* task);
uint8_t Task_alive2(const TASK* task);
uint8_t Task_parent_alive(const TASK* task);
uint8_t Task_has_child(const TASK* task);
// The record just before the task in the ring: for a child, its next newer
// sibling, or its parent when it is the newest.
TASK* Task_prev(const TASK* task);
TASK* Player_task_get(int n);

// ---- running ----
void Task_init();
void Task_dispatch();
void Task_idle(TASK* task);
void Task_clear(TASK* task);
// Task_clear's hooks of the hit system (ride slot none, no damage cut, hit
// points and definition, both page slots 255, flash off) and of the spawn
// script (no spawn group, level column 0).
void Hit_init_obj(TASK* task);
void Spawn_group_clear(TASK* task);
TASK* Task_current();

extern uint16_t Task_free_count;
extern uint16_t Task_idle_count;

// ---- references ----
// The record's reference (0 for null); it resolves while the record lives.
TaskRef Task_ref(const TASK* task);
// The record, or null when the reference is none or its record was freed or
// rebuilt since.
TASK* Task_from(TaskRef ref);
// The task whose embedded position record this is, or null.
TASK* Task_of_pos(const TASK_POS* pos);

// A typed view of a task's work area; fatal when W does not fit it.
void Task_work_too_small(const TASK* task, unsigned size);
template <class W>
W* Task_work(TASK* task) {
  static_assert(std::is_trivially_copyable_v<W> && sizeof(W) <= kTaskWorkSize && alignof(W) <= 16);
  if (sizeof(W) > task->workSize) Task_work_too_small(task, sizeof(W));
  return reinterpret_cast<W*>(task->work);
}

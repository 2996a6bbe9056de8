// The spawn controller and the reinforcement tasks: the event table run in
// place, its sub-events, its expressions.
#include "game/common/fatal.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/world/spawn_work.h"
#include "game/world/world_links.h"

// Interprets a stage's event table in place, a frame's share at a time. Spawn_script_set installs
// the table and picks the start offset; Spawn_ctrl_step then refreshes the variables, follows the
// camera and runs events until one has to wait. Sub-events can create reinforcement tasks, which
// run a block of the same table with a SPAWN_WORK of their own. Positions are kept as offsets from
// Spawn_table, and Spawn_table_number tells a task whether its offsets still belong to the current
// table.
const uint8_t* Spawn_table = nullptr;
uint32_t Spawn_table_number = 0;

namespace {

constexpr int kExprStack = 63;
constexpr int kPickMost = 16;

enum Op : uint8_t {
  kWaitProgress = 0,
  kLock = 1,
  kStop = 2,
  kAutoFloor = 3,
  kBackStop = 4,
  kWhen = 5,
  kWaitFrames = 6,
  kCountClear = 7,
  kSpawn = 8,
  kHoju = 9,
  kIf = 10,
  kGroup = 11,
  kPick = 12,
  kCountUp = 13,
  kCenter = 14,
  kMargins = 15,
};
constexpr uint8_t kFirstSub = kSpawn, kLastSub = kMargins;

uint32_t offsetOf(const uint8_t* p) { return static_cast<uint32_t>(p - Spawn_table); }

// The sub-event at p stepped over without running it.
const uint8_t* skip(const uint8_t* p) {
  switch (p[0]) {
    // For these blocks the length byte covers just the head; the 16-bit word at byte 2 gives the
    // size with the contents.
    case kHoju:
    case kGroup:
    case kPick: return p + Spawn_u16(p + 2);
    // Steps over the condition and the one sub-event it guards: a head of 5 bytes before a spawn
    // of 14 moves 19 bytes on.
    case kIf: return skip(p + p[1]);
    default: return p + p[1];
  }
}

// Opcode 9: a reinforcement task under the maker, running the block's
// sub-script while its condition holds.
const uint8_t* hojuEvent(TASK* maker, SPAWN_WORK* w, const uint8_t* p) {
  Spawn_counter_up(w);
  TASK* task = Task_make(maker, Hoju_Task, 0, "Hoju_Task");
  SPAWN_WORK* h = Spawn_work(task);
  // Offsets rather than pointers, meaningful only together with the table number stored below.
  h->script = offsetOf(p + p[1]);
  h->condition = offsetOf(p + 6);
  h->table = Spawn_table_number;
  Spawn_group_join(task, Spawn_u16(p + 4));
  Pos_init_fixed(task->posLink, &Map_frame, Camera_x, Camera_y);
  return p + Spawn_u16(p + 2);
}

// Runs one sub-event (opcodes 8-15) for the task; the byte after it.
const uint8_t* subEvent(TASK* task, SPAWN_WORK* w, const uint8_t* p) {
  switch (p[0]) {
    // Spawn_by_eid raises the spawn counter itself, so it is not raised here as it is for opcodes
    // 9 and 13.
    case kSpawn: Spawn_by_eid(task, p); return p + p[1];
    case kHoju: return hojuEvent(task, w, p);
    case kIf: {
      const uint8_t* then = p + p[1];
      return Spawn_expr(w, p + 2) ? subEvent(task, w, then) : skip(then);
    }
    case kGroup: {
      const uint8_t* end = p + Spawn_u16(p + 2);
      for (const uint8_t* q = p + p[1]; q < end;) q = subEvent(task, w, q);
      return end;
    }
    // Collects the start of up to 16 choices with skip, which runs nothing, then runs one at
    // random. An empty block draws no random number.
    case kPick: {
      const uint8_t* end = p + Spawn_u16(p + 2);
      const uint8_t* choices[kPickMost];
      uint16_t count = 0;
      for (const uint8_t* q = p + p[1]; q < end && count < kPickMost; q = skip(q)) choices[count++] = q;
      if (count) subEvent(task, w, choices[Rand_range(count)]);
      return end;
    }
    case kCountUp: Spawn_counter_up(w); return p + p[1];
    case kCenter: Scroll_center_set_ex(Spawn_s16(p + 2), Spawn_s16(p + 4), p[6], p[7]); return p + p[1];
    case kMargins: Spawn_margins_set(Spawn_u16(p + 2), Spawn_u16(p + 4)); return p + p[1];
    default: return p + p[1];
  }
}

void stop(SPAWN_WORK* w) { w->stop = 1; }
void next(SPAWN_WORK* w, const uint8_t* p) { w->current += p[1]; }

// The events that both the controller and the sub-scripts run: 5, 6 and 7.
void sharedEvent(SPAWN_WORK* w, const uint8_t* p) {
  switch (p[0]) {
    case kWhen:
      // When the condition fails, the script moves by a signed distance from this event's own
      // start and ends the frame's run. At offset 100 with a distance of -20, the next frame
      // resumes at 80.
      if (Spawn_expr(w, p + 4)) return next(w, p);
      w->current = static_cast<uint32_t>(w->current + Spawn_s16(p + 2));
      return stop(w);
    case kWaitFrames:
      // Zero means the wait has not begun. An operand of 3 is loaded on the first run, counts down
      // on the next three and lets the script pass on the last of them.
      if (w->frames == 0) {
        w->frames = Spawn_u16(p + 2);
        return stop(w);
      }
      if (--w->frames != 0) return stop(w);
      return next(w, p);
    case kCountClear: w->counter = 0; return next(w, p);
    default: return next(w, p);
  }
}

void controllerEvent(SPAWN_WORK* w, const uint8_t* p) {
  switch (p[0]) {
    case kWaitProgress:
    case kLock: {
      if (Stage_progress() < Spawn_u16(p + 2)) return stop(w);
      // Opcode 1 waits like opcode 0, then clears the spawn counter, so later conditions count
      // from the lock. For a position of 1000 and an operand of 200, the stop is set to 800 and
      // 1000.
      if (p[0] == kLock) {
        const int16_t at = Spawn_s16(p + 2);
        w->counter = 0;
        Scroll_min_set(0);
        Scroll_stop_set(static_cast<int16_t>(at - Spawn_u16(p + 4)), at);
      }
      return next(w, p);
    }
    case kStop: Scroll_stop_set(Spawn_s16(p + 2), Spawn_s16(p + 2)); return next(w, p);
    case kAutoFloor: Scroll_min_set(255); return next(w, p);
    case kBackStop: Scroll_stop_set(Spawn_s16(p + 2), static_cast<int16_t>(0xFFFF)); return next(w, p);
    default: return sharedEvent(w, p);
  }
}

// Runs sub-events back to back from the current event.
void subEvents(TASK* task, SPAWN_WORK* w) {
  const uint8_t* p = Spawn_table + w->current;
  while (p[0] >= kFirstSub && p[0] <= kLastSub) p = subEvent(task, w, p);
  w->current = offsetOf(p);
}

// Events that do not wait follow one another within the same frame; the run ends at a stop or at
// an opcode above 15. The latter sends the next frame back to offset 2, just past the table's
// length word.
void spawnRun(TASK* task, SPAWN_WORK* w) {
  w->current = w->resume;
  for (;;) {
    const uint8_t op = Spawn_table[w->current];
    if (op > kLastSub) {
      w->resume = 2;
      return;
    }
    if (op >= kFirstSub) {
      subEvents(task, w);
      w->resume = w->current;
      continue;
    }
    controllerEvent(w, Spawn_table + w->current);
    if (w->stop) {
      w->stop = 0;
      w->resume = w->current;
      return;
    }
  }
}

// A reinforcement task's sub-script: events 5, 6 and 7 and sub-events, until
// a byte of 0x80 or more tells the maker and ends the task.
void hojuRun(TASK* task, SPAWN_WORK* w) {
  w->current = w->resume;
  for (;;) {
    const uint8_t op = Spawn_table[w->current];
    if (op >= kFirstSub && op <= kLastSub) {
      subEvents(task, w);
      w->resume = w->current;
      continue;
    }
    // Only the end byte may follow in a checked table.
    if (op < kWhen || op > kCountClear) {
      // Marks the maker's first message byte before this task ends.
      task->parent->message[0] |= 0x80;
      Task_exit(task);
    }
    sharedEvent(w, Spawn_table + w->current);
    if (w->stop) {
      w->stop = 0;
      w->resume = w->current;
      return;
    }
  }
}

// Must come before the script runs, because Spawn_by_eid takes camera-relative placement from the
// spawner's position.
void followCamera(TASK* task) {
  task->posLink->x = Camera_x;
  task->posLink->y = Camera_y;
  Pos_update(task);
}

void hojuStep(TASK* task) {
  SPAWN_WORK* w = Spawn_work(task);
  followCamera(task);
  // The table number is compared before any offset is used, since offsets from an earlier table
  // would point into unrelated bytes of this one.
  if (!Task_parent_alive(task) || (task->parent->drawFlags2 & 0x80) || w->table != Spawn_table_number) Task_exit(task);
  const uint8_t* condition = Spawn_table + w->condition;
  const uint8_t* second = nullptr;
  // The order matters: evaluating the first expression sets second to the start of the other one.
  // The task goes on while progress is below the limit and both are nonzero.
  if (Stage_progress() >= Spawn_u16(condition) || !Spawn_expr(w, condition + 2, &second) || !Spawn_expr(w, second))
    Task_exit(task);
  hojuRun(task, w);
}

}  // namespace

SPAWN_WORK* Spawn_work(TASK* task) { return Task_work<SPAWN_WORK>(task); }

void Spawn_counter_up(SPAWN_WORK* w) {
  if (w->counter < 255) ++w->counter;
}

// Evaluates postfix code on a byte stack, with 255 for true and 0 for false. The bytes 0x80 0x03
// 0x9A 0xA0 push variable 0, push 3, compare, and end with 255 if the variable is below 3.
uint8_t Spawn_expr(const SPAWN_WORK* w, const uint8_t* p, const uint8_t** end) {
  uint8_t stack[kExprStack];
  int depth = 0;
  for (;;) {
    const uint8_t code = *p++;
    uint8_t value = 0;
    if (code <= 0x98) {
      if (code <= 0x7F)
        value = code;
      else if (code <= 0x95)
        value = Spawn_var(code - 0x80);
      else if (code == 0x96)
        value = 255;
      else if (code == 0x98)
        value = w->counter;
      // A checked table never runs past the stack.
      if (depth < kExprStack) stack[depth++] = value;
      continue;
    }
    // An operator with fewer than two values, or a code above 0xA1, ends the evaluation with 0, as
    // does 0xA0 on an empty stack.
    if (code == 0xA0 || depth < 2 || code > 0xA1) {
      if (end) *end = p;
      return code == 0xA0 && depth > 0 ? stack[depth - 1] : 0;
    }
    // The right operand comes off the stack and the result overwrites the left one. Addition wraps
    // at 256, so 200 + 100 gives 44.
    const uint8_t a = stack[--depth];
    uint8_t& top = stack[depth - 1];
    switch (code) {
      case 0x99: top = top == a ? 255 : 0; break;
      case 0x9A: top = top < a ? 255 : 0; break;
      case 0x9B: top = top <= a ? 255 : 0; break;
      case 0x9C: top = top > a ? 255 : 0; break;
      case 0x9D: top = top >= a ? 255 : 0; break;
      case 0x9E: top = a != 0 ? top : 0; break;
      case 0x9F: top = a != 0 ? 255 : top; break;
      default: top = static_cast<uint8_t>(top + a); break;
    }
  }
}

void Spawn_script_set(const uint8_t* table, uint16_t position) {
  Spawn_table = table;
  // A new number even for a null table, so reinforcement tasks of the previous one end at their
  // next step.
  ++Spawn_table_number;
  Task_restart(&Object_Parent, Spawn_ctrl_start);
  SPAWN_WORK* w = Spawn_work(&Object_Parent);
  w->resume = kNoResume;
  if (!table) return;
  if (position == 0) {
    w->resume = 2;
    return;
  }
  // The seek chain from the first event after the opening ones.
  uint32_t at = 2u + Spawn_u16(table);
  while (table[at] != 0xFF && Spawn_u16(table + at + 2) < position) at += Spawn_u16(table + at + 4);
  // With entries at 100, 300 and 500, a position of 250 starts at the 300 entry.
  w->resume = at;
}

// Leaves resume alone, because Spawn_script_set has already chosen the start; the first step
// follows at once.
void Spawn_ctrl_start(TASK* task) {
  Pos_init_fixed(task->posLink, &Map_frame, Camera_x, Camera_y);
  SPAWN_WORK* w = Spawn_work(task);
  w->stop = 0;
  w->counter = 0;
  w->frames = 0;
  Spawn_margins_set(160, 128);
  task->step = Spawn_ctrl_step;
  Spawn_ctrl_step(task);
}

void Spawn_ctrl_step(TASK* task) {
  // Recounting first lets this frame's expressions see groups without the tasks that have since
  // gone.
  Spawn_recount(task);
  followCamera(task);
  SPAWN_WORK* w = Spawn_work(task);
  if (w->resume != kNoResume && Spawn_table) spawnRun(task, w);
}

void Hoju_Task(TASK* task) {
  SPAWN_WORK* w = Spawn_work(task);
  w->stop = 0;
  w->counter = 0;
  w->frames = 0;
  // hojuEvent fills in script after making the task, so the offset is read here, when the task
  // first runs.
  w->resume = w->script;
  task->step = hojuStep;
  hojuStep(task);
}

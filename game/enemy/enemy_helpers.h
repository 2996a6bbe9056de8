// The enemy families' small helpers: screen positions and the view's edges,
// the facing, the end of a task that has left the view, the item drop, named effects,
// flight rows, probes that leave the task as it was, palette cycling and
// blinking, and the layer's sound, award and attack calls (which a test can
// record).
#pragma once
#include <cstdint>
#include <vector>

#include "game/common/handles.h"
#include "game/core/position.h"
#include "game/core/task.h"
#include "game/world/hit_types.h"

struct ATTACK_DEF;

namespace enemy {

// The whole-pixel absolute position minus the whole-pixel camera position.
int16_t Screen_x(const TASK* task);
int16_t Screen_y(const TASK* task);
// The view's edges in screen pixels (0, 320, 0, 240 unless zoomed).
int32_t View_left();
int32_t View_right();
int32_t View_bottom();
int32_t View_top();
int32_t View_centre_x();

// Whether the task faces +x: its drawing is mirrored (drawFlags bit 0), the
// art facing -x.
inline bool Enemy_faces_right(const TASK* task) { return (task->drawFlags & 0x01) != 0; }

// Both draw priorities.
void Enemy_priority(TASK* task, uint16_t priority);
// A made part behind a link: null when the link is empty, the shared dummy,
// or the record has gone or been killed.
TASK* Enemy_linked(TaskRef ref);

// Ends the task (Task_exit) when the box has left the view: in the direction
// of motion (Screen_out_dir) until the task's position has once been inside
// the view, beyond any edge (Screen_out) afterwards.
void Enemy_off_screen_end(TASK* task, const int16_t box[4]);

// The task's item: an Item_Task under the free-object parent (reserve 64)
// with the seven creation words, placed at the task + (dx, dy); at most once
// per task, none for kind 0 (words[0]). The item, or DummyTask.
TASK* Enemy_drop_item(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy);
// The same item made on every call (a task that drops one per arming).
TASK* Enemy_item_make(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy);
// The same with kind 0 made too (Item_Task ends it at once), for a family
// whose design makes it.
TASK* Enemy_item_make_any(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy);

// A task that outlives its maker, made under the free-object parent with the
// maker's enemy id and level column (Task_make would give the parent's), or
// DummyTask.
TASK* Enemy_make_free(TASK* maker, TaskFn function, uint16_t reserve, const char* name);

// The effect's task function; a name the effect table does not hold is fatal.
TaskFn Enemy_effect(const char* name);

// A flight row: up in c frames to height h pixels and back, covering d
// pixels: vy = (h << 18) / c, gravity -2 vy / c, vx = d x 0x20000 / c.
struct FlightRow {
  int16_t c, h, d;
};
struct Flight {
  int32_t vx, vy, gravity;
};
Flight Enemy_flight(const FlightRow& row);

// Everything a map move or probe writes on the task, kept by the scope and
// put back at its end: the position record, draw and state flags, ground
// class and angle, both priorities, the hit strength.
class Probe_scope {
 public:
  explicit Probe_scope(TASK* task);
  ~Probe_scope();
  Probe_scope(const Probe_scope&) = delete;
  Probe_scope& operator=(const Probe_scope&) = delete;

 private:
  TASK* task_;
  TASK_POS pos_;
  uint8_t drawFlags_, drawFlags2_, groundAttr_, groundAngle_, hitStrength_;
  uint16_t basePriority_;
  int16_t drawPriority_;
};

// Every `period` frames of the frame counter, the next of the task's held
// palette slots becomes its current one.
void Enemy_pal_cycle(TASK* task, uint16_t period);
// Drawn on even frames only while on.
void Enemy_blink(TASK* task, bool on);

// ---- calls a test may record ----
uint8_t Enemy_se(int16_t number);
// Se_stop, recorded as a sound stopped.
uint8_t Enemy_se_stop(int16_t number);
// Score_award_popup, its pop-up placed at the source + (dx, dy); the pop-up
// or DummyTask.
TASK* Enemy_award_popup(uint8_t mask, int award, TASK* source, int16_t dx, int16_t dy);
uint16_t Enemy_attack(TASK* task, const ATTACK_DEF* def);

struct EnemyEvent {
  enum Kind : uint8_t { kSound, kAward, kItem, kAttack, kSoundStop } kind;
  uint32_t frame;
  TaskRef task;
  int32_t a, b;       // sound (started or stopped); award mask and number; attack top key
  int16_t x, y;       // the task's whole-pixel position
  HIT_BOX box;        // the attack's box, mirrored as placed (offsets from x, y)
  uint16_t words[7];  // the item's creation words
};
// Recording is off unless a test starts it; starting forgets what was kept.
void Enemy_record_start();
void Enemy_record_stop();
const std::vector<EnemyEvent>& Enemy_recorded();

}  // namespace enemy

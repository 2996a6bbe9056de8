// The enemy families' small helpers: screen and view, drops, effects, flight rows, probes, palettes.
#include "game/enemy/enemy_helpers.h"

#include "game/common/fatal.h"
#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/enemy/enemy_state.h"
#include "game/player/player_popup.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/obj_service.h"

namespace enemy {

namespace {

// Wraps task, map, item and sound calls for the enemy families. While gRecording is on, the item,
// sound, award and attack helpers also append an EnemyEvent, which does not alter what they do or
// answer. Item creation is a chain: Enemy_drop_item adds the once-per-task mark, Enemy_item_make
// turns away kind 0, and Enemy_item_make_any makes, places and records the item.
bool gRecording = false;
std::vector<EnemyEvent> gRecorded;

// The event starts zeroed, so fields the caller does not fill read as 0. With no task the position
// stays 0, 0 and the reference is kNoTask.
EnemyEvent event(EnemyEvent::Kind kind, TASK* task) {
  EnemyEvent e{};
  e.kind = kind;
  e.frame = Frame_counter;
  e.task = task ? Task_ref(task) : kNoTask;
  if (task) {
    e.x = Int16of(task->posLink->absX);
    e.y = Int16of(task->posLink->absY);
  }
  return e;
}

}  // namespace

int16_t Screen_x(const TASK* task) { return static_cast<int16_t>(Int16of(task->posLink->absX) - Camera_ix()); }
int16_t Screen_y(const TASK* task) { return static_cast<int16_t>(Int16of(task->posLink->absY) - Camera_iy()); }
int32_t View_left() { return View.visibleLeft; }
int32_t View_right() { return View.visibleRight; }
int32_t View_bottom() { return View.visibleBottom; }
int32_t View_top() { return View.visibleTop; }
int32_t View_centre_x() { return (View_left() + View_right()) / 2; }

void Enemy_priority(TASK* task, uint16_t priority) {
  task->basePriority = priority;
  task->drawPriority = static_cast<int16_t>(priority);
}

TASK* Enemy_linked(TaskRef ref) {
  TASK* t = Task_from(ref);
  return t && t != &DummyTask && t->step != Task_idle ? t : nullptr;
}

void Enemy_off_screen_end(TASK* task, const int16_t box[4]) {
  // Read before the mark can be set below, so the frame in which the task first comes into view is
  // still judged by its direction of motion.
  const bool seen = Enemy_mark(task, kMarkSeen);
  if (seen ? Screen_out(task, box) : Screen_out_dir(task, box)) Task_exit(task);
  if (!seen && Obj_point_in_view(task, 0, 0)) Enemy_mark_set(task, kMarkSeen);
}

TASK* Enemy_drop_item(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy) {
  if (words[0] == 0 || Enemy_mark(task, kMarkDropped)) return &DummyTask;
  // Marked before the item is made, so an attempt that yields DummyTask still uses up the task's
  // one drop.
  Enemy_mark_set(task, kMarkDropped);
  return Enemy_item_make(task, words, dx, dy);
}

TASK* Enemy_item_make(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy) {
  if (words[0] == 0) return &DummyTask;
  return Enemy_item_make_any(task, words, dx, dy);
}

TASK* Enemy_item_make_any(TASK* task, const uint16_t words[7], int16_t dx, int16_t dy) {
  TASK* item = Task_make(&Object_Parent, Item_Task, 64, "Item_Task");
  if (item == &DummyTask) return item;
  // The words fill the first 14 bytes of the item's work, in order.
  for (int i = 0; i < 7; ++i) reinterpret_cast<uint16_t*>(item->work)[i] = words[i];
  Obj_copy_pos(task, item, dx, dy);
  if (gRecording) {
    EnemyEvent e = event(EnemyEvent::kItem, task);
    for (int i = 0; i < 7; ++i) e.words[i] = words[i];
    gRecorded.push_back(e);
  }
  return item;
}

TaskFn Enemy_effect(const char* name) {
  const Effect_Name_Row* row = Effect_by_name(name);
  if (!row || !row->function) Game_fatal("Enemy_effect - no effect named %s", name);
  return row->function;
}

Flight Enemy_flight(const FlightRow& row) {
  // A frame count below 1 is taken as 1 to keep the divisions defined. With c 32 and h 64, vy is
  // 0x80000 (8 pixels a frame) and gravity -0x8000 (half a pixel), so the rise ends after 16
  // frames, about 64 pixels up. The 64-bit products matter: a height of 8192 shifted by 18 no
  // longer fits 32 bits.
  const int32_t c = row.c > 0 ? row.c : 1;
  Flight f{};
  f.vy = static_cast<int32_t>((int64_t{row.h} << 18) / c);
  f.gravity = static_cast<int32_t>(-2 * int64_t{f.vy} / c);
  f.vx = static_cast<int32_t>(int64_t{row.d} * 0x20000 / c);
  return f;
}

Probe_scope::Probe_scope(TASK* task)
    : task_(task),
      pos_(*task->posLink),
      drawFlags_(task->drawFlags),
      drawFlags2_(task->drawFlags2),
      groundAttr_(task->groundAttr),
      groundAngle_(task->groundAngle),
      hitStrength_(task->hitStrength),
      basePriority_(task->basePriority),
      drawPriority_(task->drawPriority) {}

// The task must still exist when the scope closes. The whole position record goes back, so speeds
// changed inside the scope are lost too.
Probe_scope::~Probe_scope() {
  *task_->posLink = pos_;
  task_->drawFlags = drawFlags_;
  task_->drawFlags2 = drawFlags2_;
  task_->groundAttr = groundAttr_;
  task_->groundAngle = groundAngle_;
  task_->hitStrength = hitStrength_;
  task_->basePriority = basePriority_;
  task_->drawPriority = drawPriority_;
}

void Enemy_pal_cycle(TASK* task, uint16_t period) {
  if (period == 0 || task->slotsHeld == 0 || Frame_counter % period) return;
  const uint8_t held = task->slotsHeld < 4 ? task->slotsHeld : 4;
  uint8_t at = 0;
  while (at < held && task->slotList[at] != task->palSlot) ++at;
  // Steps round the held slots, four at most: with three held, index 2 goes on to 0. If the
  // current slot is not in the list, the search ends at 3 and (3 + 1) % 3 picks index 1.
  task->palSlot = task->slotList[(at + 1) % held];
}

void Enemy_blink(TASK* task, bool on) {
  if (on)
    task->drawFlags2 |= 0x08;
  else
    task->drawFlags2 &= static_cast<uint8_t>(~0x08);
}

uint8_t Enemy_se(int16_t number) {
  // Recorded ahead of the request, so the event shows that a sound was asked for, whatever Se_req
  // answers.
  if (gRecording) {
    EnemyEvent e = event(EnemyEvent::kSound, nullptr);
    e.a = number;
    gRecorded.push_back(e);
  }
  return Se_req(number, 0);
}

TASK* Enemy_award_popup(uint8_t mask, int award, TASK* source, int16_t dx, int16_t dy) {
  // The award is recorded even when no pop-up can be made.
  if (gRecording) {
    EnemyEvent e = event(EnemyEvent::kAward, source);
    e.a = mask;
    e.b = award;
    gRecorded.push_back(e);
  }
  TASK* popup = player::Score_award_popup(mask, award);
  if (popup != &DummyTask) Obj_copy_pos(source, popup, dx, dy);
  return popup;
}

uint16_t Enemy_attack(TASK* task, const ATTACK_DEF* def) {
  const uint16_t key = Hit_attack(task, def);
  // Every call is recorded, including those whose key is 0.
  if (gRecording) {
    EnemyEvent e = event(EnemyEvent::kAttack, task);
    e.a = key;
    e.box = def->box;
    // Mirroring swaps the box's edges: x 10 with width 20 becomes -30, covering -30 to -10.
    if (task->drawFlags & 1) e.box.x = static_cast<int16_t>(-e.box.x - e.box.w);
    if (task->drawFlags & 2) e.box.y = static_cast<int16_t>(-e.box.y - e.box.h);
    gRecorded.push_back(e);
  }
  return key;
}

void Enemy_record_start() {
  gRecorded.clear();
  gRecording = true;
}
void Enemy_record_stop() { gRecording = false; }
// This is the live list, not a copy: it stays readable after a stop, and the next start empties
// it.
const std::vector<EnemyEvent>& Enemy_recorded() { return gRecorded; }

}  // namespace enemy

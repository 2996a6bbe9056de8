// What the five bosses share: state entries, message bytes, part making and awaiting, explosions.
#include "game/boss/boss_kit.h"

#include "game/core/frame.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/enemy/enemy_helpers.h"
#include "game/world/obj_service.h"

namespace boss {

namespace {

bool gRecording = false;
std::vector<BossEvent> gRecorded;

void record(BossEvent::Kind kind, int32_t a) {
  // Nothing is kept while recording is off, so the list does not grow in normal play; the real
  // call still runs either way.
  if (gRecording) gRecorded.push_back(BossEvent{kind, Frame_counter, a});
}

// Null until Boss_kit_install fills it; the debris rows point here rather than holding a copy.
TaskFn gDebris[16] = {};

}  // namespace

bool Boss_entered(uint16_t state, uint16_t& seen) {
  // Writing the same state again does not rerun its entry, so `seen` must start at a value other
  // than the first state.
  if (state == seen) return false;
  seen = state;
  return true;
}

void Boss_msg_set(TASK* task, BossMessage which, uint8_t bits) { task->message[which] |= bits; }
void Boss_msg_clear(TASK* task, BossMessage which, uint8_t bits) {
  task->message[which] = static_cast<uint8_t>(task->message[which] & ~bits);
}
bool Boss_msg_test(const TASK* task, BossMessage which, uint8_t bits) { return (task->message[which] & bits) != 0; }
// One set bit is enough for true, yet all the asked bits are cleared: byte 0x01 taken with 0x03
// gives true and leaves 0.
bool Boss_msg_take(TASK* task, BossMessage which, uint8_t bits) {
  const bool set = Boss_msg_test(task, which, bits);
  Boss_msg_clear(task, which, bits);
  return set;
}
// The count fills the whole byte, so flags kept in the same byte would be changed by it.
uint8_t Boss_msg_count(TASK* task, BossMessage which) { return ++task->message[which]; }

BossPart Boss_make(TASK* parent, TaskFn function, uint16_t reserve, const char* name) {
  TASK* t = Task_make(parent, function, reserve, name);
  if (t == &DummyTask) return BossPart{t, kNoTask, false};
  return BossPart{t, Task_ref(t), true};
}

bool Boss_await(const TASK* owner, BossMessage which, uint8_t bits, TaskRef part) {
  // The bits are left set, so later calls still pass. A part that was made keeps a nonzero ref
  // even after it dies, so only its report ends the wait.
  return Boss_msg_test(owner, which, bits) || Task_ref_is_none(part);
}

void Boss_palettes(TASK* task, uint16_t flash, std::initializer_list<uint16_t> held) {
  const uint8_t before = task->slotsHeld;
  for (uint16_t p : held) Pal_set(task, p, 0);
  // With 2 slots held before, the first one taken here is slotList[2]. If none was added, palSlot
  // stays as it was.
  if (task->slotsHeld > before) task->palSlot = task->slotList[before];
  if (flash) Pal_flash(task, flash);
}

TASK* Boss_effect(TASK* parent, const char* name, int16_t dx, int16_t dy, uint16_t reserve, uint16_t priority) {
  TASK* e = Task_make(parent, enemy::Enemy_effect(name), reserve, name);
  if (e == &DummyTask) return e;
  Obj_set_child(parent, e, dx, dy);
  // Set after Obj_set_child, which gives the child its parent's priority and would overwrite this
  // one.
  enemy::Enemy_priority(e, priority);
  return e;
}

TASK* Boss_explosion(TASK* parent, int16_t dx, int16_t dy, uint16_t reserve, uint16_t priority, bool sound) {
  struct Blast {
    const char* name;
    int16_t sound;
  };
  static constexpr Blast kBlasts[3] = {{"EFECT_BOMB2X3", 62}, {"EFECT_BOMB3X4", 61}, {"EFECT_BOMB5X7", 64}};
  const uint16_t kind = Rand_get() & 3;
  // A draw of 3 would index past the three blasts, so it shares the last one.
  const Blast& b = kBlasts[kind == 3 ? 2 : kind];
  TASK* e = Boss_effect(parent, b.name, dx, dy, reserve, priority);
  // Plays even when the pool refused the effect.
  if (sound) enemy::Enemy_se(b.sound);
  return e;
}

const TaskFn* Boss_debris_table() { return gDebris; }

// For example, 8 pieces every 3 frames give a count of 24, while every 0 stores 255 and a count of
// 8. The product must fit 16 bits.
uint32_t Boss_debris_row(Rush_Row& row, uint16_t pieces, uint8_t every, int16_t x, int16_t width, int16_t y,
                         int16_t height) {
  // A burst of one piece every k frames lasts n x k frames: the row's count
  // is its lifetime then.
  row = Rush_Row{0,
                 static_cast<uint8_t>(every ? every : 255),
                 static_cast<uint16_t>(every ? pieces * every : pieces),
                 x,
                 width,
                 y,
                 height,
                 0,
                 1,
                 {nullptr}};
  row.function.table = gDebris;
  return Rush_row_register(&row);
}

void Boss_se_stop(int16_t number) {
  record(BossEvent::kSeStop, number);
  Se_stop(number);
}

void Boss_stage_clear(TASK* task) {
  record(BossEvent::kStageClear, 0);
  Stage_clear_set(task);
}

void Boss_stage_end() {
  record(BossEvent::kStageEnd, 0);
  Stage_end_set();
}

void Boss_record_start() {
  gRecorded.clear();
  gRecording = true;
}
// What was recorded stays readable until the next start clears it.
void Boss_record_stop() { gRecording = false; }
const std::vector<BossEvent>& Boss_recorded() { return gRecorded; }

void Boss_kit_install() {
  static constexpr const char* kPieces[4] = {"EFECT_TEKKOTU1", "EFECT_TEPPAN1", "EFECT_TEPPAN2", "EFECT_IWA4"};
  // i / 4 gives each name four neighbouring entries: 0-3 the first, 12-15 the last.
  for (int i = 0; i < 16; ++i) gDebris[i] = enemy::Enemy_effect(kPieces[i / 4]);
}

}  // namespace boss

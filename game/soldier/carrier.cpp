// The item carrier's tasks (0xc0, 0xc1): her walk, drops, rescue and run-off.
#include "game/soldier/carrier.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/anim_calls.h"
#include "game/data/hit_def.h"
#include "game/data/level_ids.h"
#include "game/soldier/horyo.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

constexpr uint16_t kCarrierBank = 69;
constexpr uint8_t kBlink = 0x08;  // drawn on even frames only
constexpr int16_t kCarrierPriority = static_cast<int16_t>(0x8820);
const HIT_DEF kCarrierBody{4, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
constexpr HIT_BOX kTouchBox = {-16, -8, 32, 40};
constexpr int16_t kLimits[4] = {-32, -16, 64, 48};

enum Anim : uint32_t { kWalk = 43, kHit = 44, kSurprise = 60, kSurprised = 61, kHandOver = 62, kRun = 63 };

constexpr int kRows = 6;
// The column is a random number from 0 to 7, so repeating a kind raises its chance: row 3 gives 65
// in three cases of eight, 68 in two and 58 in three.
constexpr uint16_t kItemRows[kRows][8] = {
    {24, 24, 24, 24, 24, 24, 24, 24}, {0, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 2, 2, 2, 2},
    {65, 65, 65, 68, 68, 58, 58, 58}, {8, 8, 8, 8, 8, 8, 8, 8}, {1, 1, 1, 1, 1, 1, 1, 1},
};

// Shared by all carriers: after one bad row is logged, later ones stay silent until
// Carrier_reset_reports.
bool gRowReported = false;

CARRIER_WORK* work(TASK* t) { return Task_work<CARRIER_WORK>(t); }
bool facingPlus(const TASK* t) { return t->drawFlags & kMirrored; }
void face(TASK* t, bool plus) {
  t->drawFlags = static_cast<uint8_t>(plus ? t->drawFlags | kMirrored : t->drawFlags & ~kMirrored);
}

uint16_t itemKind(TASK* t) {
  const int16_t row = work(t)->itemRow;
  if (row < 0 || row >= kRows) {
    if (!gRowReported) {
      gRowReported = true;
      logPrintf("Ic_Pell_Task: item row %d gives no item\n", row);
    }
    return 0;
  }
  return kItemRows[row][Rand_get() & 7];
}

// The animation step with her stride and speed in variables 4 and 5.
uint8_t animStep(TASK* t) {
  CARRIER_WORK* w = work(t);
  int32_t* v = Game_Work.animeVars;
  v[4] = w->stride;
  v[5] = t->groundSpeed;
  const uint8_t end = Anime_exec(t);
  w->stride = static_cast<uint8_t>(v[4]);
  t->groundSpeed = v[5];
  return end;
}

void move(TASK* t) {
  if (t->drawFlags & kOnGround) {
    Obj_move_ground(t);
  } else {
    Obj_move_gravity(t);
    // The fall's speed is dropped on landing; from then on the ground movement carries her.
    if (t->drawFlags & kOnGround) t->posLink->vx = t->posLink->vy = 0;
  }
}

// Ends her once her box has passed the stage limits.
void commonEnd(TASK* t) {
  if (Stage_out_dir(t, kLimits)) Task_exit(t);
}

// A wall counts as a touch but not as a rescue. Obj_box_out gives 0 when the boxes meet, and the
// loop stops at the first such player, so one touch credits one player.
bool touched(TASK* t) {
  if (t->drawFlags2 & kWallHit) return true;
  for (int n = 0; n < 2; ++n) {
    TASK* p = nullptr;
    if (Player_in_play(n, &p) && Obj_box_out(t, p, &kTouchBox) == 0) {
      Horyo_count_kind(n);
      return true;
    }
  }
  return false;
}

// Puts the item 12 pixels ahead of her at a small size and at rest. If none could be made,
// DummyTask comes back untouched, and a caller that sets a speed must test for it.
TASK* makeItem(TASK* t, uint16_t probe) {
  CARRIER_WORK* w = work(t);
  w->probeHeight = probe;
  ITEM_CREATE c{};
  c.kind = itemKind(t);
  c.lifetime = w->itemParameter;
  c.creator = -1;
  TASK* item = Item_make(c);
  if (item == &DummyTask) return item;
  Obj_copy_pos(t, item, 0, 0);
  Map_probe_move(t, item, 0, static_cast<int16_t>(facingPlus(t) ? 12 : -12), static_cast<int16_t>(probe));
  item->zoomByteX = item->zoomByteY = 24;
  item->posLink->vx = item->posLink->vy = 0;
  return item;
}

// False when she had nothing left.
bool dropOne(TASK* t) {
  CARRIER_WORK* w = work(t);
  w->probeHeight = 8;
  if (w->items <= 0) return false;
  makeItem(t, 8);
  // The count goes down even if the item could not be made, so her supply always runs out.
  --w->items;
  return true;
}

void walkStep(TASK* t);
void hitStep(TASK* t);
void surpriseStep(TASK* t);
void turnAwayStep(TASK* t);
void leaveStep(TASK* t);

// Entering a state: noted for the trace under the entry's name.
void enter(TASK* t, uint32_t anim, TaskFn step, const char* state = __builtin_FUNCTION()) {
  Soldier_state_note(t, state);
  Anime_set(t, anim, 256);
  t->step = step;
  step(t);
}

void surprise(TASK* t) {
  t->groundSpeed = 0;
  enter(t, kSurprise, surpriseStep);
}

// A touch's surprise (a wall's too), told apart from the empty one's in the trace.
void surpriseFaced(TASK* t) {
  face(t, Int16of(t->posLink->absX) <= 160);
  surprise(t);
  Soldier_state_note(t, __func__);
}

// Sets no animation: turnAwayStep waits for the end of the one in progress, so callers must start
// kSurprised or kHandOver first.
void turnAway(TASK* t) {
  // A non-zero high byte runs off without turning from the player first.
  if (!(work(t)->leave >> 8)) {
    TASK* p = nullptr;
    if (Player_target(t, &p) == 0) face(t, !(p->posLink->absX > t->posLink->absX));
  }
  t->groundSpeed = 0;
  t->posLink->vx = 0;
  Soldier_state_note(t, __func__);
  t->step = turnAwayStep;
  turnAwayStep(t);
}

// Reached when the walking distance is used up. One item is thrown however many she still carries,
// at 4.5 and half a pixel a step in 16.16 (0x48000 and 0x8000).
void walkOver(TASK* t) {
  CARRIER_WORK* w = work(t);
  if (w->items != 0) {
    TASK* item = makeItem(t, 32);
    if (item != &DummyTask) {
      item->posLink->vy = 0x48000;
      item->posLink->vx = facingPlus(t) ? 0x8000 : -0x8000;
    }
    w->items = 1;
  }
  Anime_set(t, kHandOver, 256);
  turnAway(t);
}

void hit(TASK* t) {
  work(t)->dropCountdown = static_cast<int16_t>(Level_value(t, kCarrierDropLevel));
  enter(t, kHit, hitStep);
}

void leave(TASK* t) {
  CARRIER_WORK* w = work(t);
  // The low byte is signed: 0xFF is -1 and faces her to +x, 1 faces her to -x, and 0 keeps her
  // facing.
  const int8_t side = static_cast<int8_t>(w->leave & 0xFF);
  if (side) face(t, side < 0);
  // Brings the level value to 16.16: 512 * 256 = 0x20000, two pixels a step.
  const int32_t speed = Level_value(t, kCarrierRunLevel) * 256;
  t->groundSpeed = facingPlus(t) ? speed : -speed;
  // The drop counter is free by now and serves as the length of the blinking in leaveStep.
  w->dropCountdown = 30;
  enter(t, kRun, leaveStep);
}

// The tests run from weakest to strongest and the last match wins: a finished walk beats a touch,
// and a touch beats a hit. touched() runs in any case, so a rescue is credited even on the frame
// the walk ends.
void walkStep(TASK* t) {
  move(t);
  animStep(t);
  TaskFn next = nullptr;
  if (Hit_regist(t) == 1) next = hit;
  if (touched(t)) next = surpriseFaced;
  if (work(t)->remaining == 0) next = walkOver;
  if (next) {
    next(t);
    return;
  }
  commonEnd(t);
}

void hitStep(TASK* t) {
  CARRIER_WORK* w = work(t);
  move(t);
  animStep(t);
  TaskFn next = nullptr;
  // While she is hit, an item falls each time the countdown ends. Once nothing is left she turns
  // to the player and is surprised, which leads to the run-off.
  if (--w->dropCountdown <= 0) {
    w->dropCountdown = static_cast<int16_t>(Level_value(t, kCarrierDropLevel));
    if (!dropOne(t)) {
      TASK* p = nullptr;
      if (Player_target(t, &p) == 0) face(t, p->posLink->absX > t->posLink->absX);
      next = surprise;
    }
  }
  if (touched(t)) next = surpriseFaced;
  if (w->remaining == 0) next = walkOver;
  if (next) {
    next(t);
    return;
  }
  commonEnd(t);
}

void surpriseStep(TASK* t) {
  move(t);
  if (animStep(t)) {
    if (t->anime.number == kSurprise) {
      Anime_set(t, kSurprised, 256);
      turnAway(t);
      return;
    }
  }
  commonEnd(t);
}

void turnAwayStep(TASK* t) {
  move(t);
  if (animStep(t)) {
    leave(t);
    return;
  }
  commonEnd(t);
}

void leaveStep(TASK* t) {
  CARRIER_WORK* w = work(t);
  move(t);
  animStep(t);
  // The blink bit also remembers the wall: the countdown from 30 goes on after the contact itself
  // has gone.
  if (t->drawFlags2 & kWallHit) t->drawFlags2 |= kBlink;
  if ((t->drawFlags2 & kBlink) && --w->dropCountdown <= 0) Task_exit(t);
  commonEnd(t);
}

void start(TASK* t, uint16_t palette) {
  CARRIER_WORK* w = work(t);
  Obj_set(t, kCarrierBank);
  Pal_set(t, palette, 0);
  face(t, w->facing != 0);
  // Pixels to 16.16: 100 becomes 0x640000. A distance of 0 makes walkStep, run at once by enter,
  // go straight to walkOver.
  w->remaining = static_cast<int32_t>(uint32_t{w->distance} << 16);
  Obj_drop_ground(t);
  t->hitDef = &kCarrierBody;
  t->basePriority = t->drawPriority = kCarrierPriority;
  w->itemParameter = static_cast<uint16_t>(Level_value(t, kCarrierItemLevel));
  t->groundSpeed = 0;
  enter(t, kWalk, walkStep, "walk");
}

// Row 52: the stride's speed from variable 5, by her facing.
void strideSpeed(TASK* t, AnimOperands&) {
  int32_t* v = Game_Work.animeVars;
  t->groundSpeed = facingPlus(t) ? Neg32(v[5]) : v[5];
  v[5] = t->groundSpeed;
}

// Row 53: one stride along the ground, taken off her walk.
void stride(TASK* t, AnimOperands& operands) {
  if (!(t->drawFlags & kOnGround)) return;
  strideSpeed(t, operands);
  Obj_move_ground(t);
  CARRIER_WORK* w = work(t);
  const int32_t step = Abs32(t->groundSpeed);
  // Stops at exactly 0, since the steps compare remaining with 0 to end the walk.
  w->remaining = w->remaining > step ? w->remaining - step : 0;
  // The stride has already been moved here. Speed and variable 5 are both cleared, or move() would
  // carry her on in the next frame.
  t->groundSpeed = 0;
  t->posLink->vx = t->posLink->vy = 0;
  Game_Work.animeVars[5] = 0;
}

}  // namespace

void Ic_Pell_Task(TASK* task) { start(task, 155); }
void Ic_Pell_Task_B(TASK* task) { start(task, 2608); }

void Carrier_register() {
  Enemy_task_register(0xc0, Ic_Pell_Task);
  Enemy_task_register(0xc1, Ic_Pell_Task_B);
}

void Carrier_calls_register() {
  Anim_call_register(52, kOwnerSoldiers, "Ic_Pell_speed", 0, strideSpeed);
  Anim_call_register(53, kOwnerSoldiers, "Ic_Pell_stride", 0, stride);
}

void Carrier_reset_reports() { gRowReported = false; }

}  // namespace soldier

// Player_death and the death sequences: the choice by damage and water, the corpse and the end.
#include "game/player/player_death.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/player/player_anim.h"
#include "game/player/player_body.h"
#include "game/player/player_effects.h"
#include "game/player/player_seat.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

// Turns a killed player into one of seven death sequences and carries it to the task's end.
// Player_death takes away seat, weapon and condition, then deathKind picks a starter from
// hitStrength, consulting water only for the pit fall. A starter prepares the body and calls
// begin, which installs a step without running it. The steps lead to corpse or offScreenStart,
// which count down once more before Task_exit. These stages share state_timer with differing
// meanings, so a stage that uses it must load it first.
PlayerDeathLinks gPlayerDeathLinks;

namespace {

// By character 0-5.
constexpr int16_t kDeathVoice[6] = {87, 88, 89, 90, 159, 160};
constexpr uint16_t kDeathPalA[6] = {886, 887, 4, 5, 4141, 4147};
constexpr uint16_t kDeathPalB[6] = {83, 84, 80, 82, 4143, 4149};
constexpr uint16_t kGorePal[6] = {86, 86, 85, 86, 4142, 4148};
constexpr uint16_t kSinkPal[6] = {310, 311, 312, 313, 310, 311};
constexpr uint16_t kGoldPal[6] = {2408, 2408, 2408, 2408, 2408, 2408};
constexpr uint16_t kTintPal = 81;

// Motion rows.
constexpr uint32_t kRowThrownGround = 91, kRowThrownAir = 92, kRowBleedGround = 93, kRowGore = 94, kRowTint = 95,
                   kRowSink = 96, kRowWater = 97, kRowDeepWater = 98;
// A motion number for Player_anim_set, not a row for Player_anim_by_cond, so sharing 95 with
// kRowTint means nothing.
constexpr uint16_t kGoldMotion = 95;

constexpr uint16_t kDeathPriority = 0xE0EC;
// 16.16 with up positive: 10 + 0x9800/0x10000, about 10.59 pixels a frame.
constexpr int32_t kDeathJump = 0xA9800;
constexpr uint8_t kDamageBleed = 2, kDamageGore = 7, kDamageTint = 8, kDamageGold = 23;
constexpr uint16_t kFlagSinking = 0x2, kFlagPiranhas = 0x10, kFlagGoreInWater = 0x800;
constexpr uint8_t kBlinkEven = 0x08;
constexpr uint8_t kConditionEventDeath = 6;
// Tested with >, so 39 whole pixels of water above the body are too few and 40 are enough.
constexpr int kDeepWater = 39;
constexpr int32_t kCorpseGravity = 0x5000;
constexpr int kOffScreenBelow = 192;

enum Sequence : uint8_t { kThrown, kGore, kBleed, kTint, kGold, kSink, kWater, kSequences };
// The trace's names: the sequence, its corpse, its end off the screen.
constexpr const char* kNames[kSequences][3] = {
    {"Player_death_thrown", "Player_death_thrown_corpse", "Player_death_thrown_offscreen"},
    {"Player_death_gore", "Player_death_gore_corpse", "Player_death_gore_offscreen"},
    {"Player_death_bleed", "Player_death_bleed_corpse", "Player_death_bleed_offscreen"},
    {"Player_death_tint", "Player_death_tint_corpse", "Player_death_tint_offscreen"},
    {"Player_death_gold", "Player_death_gold_corpse", "Player_death_gold_offscreen"},
    {"Player_death_sink", "Player_death_sink_corpse", "Player_death_sink_offscreen"},
    {"Player_death_water", "Player_death_water_corpse", "Player_death_water_offscreen"},
};
enum Phase { kPlaying, kCorpse, kOffScreen };
// One entry per port, read back by note for the trace name; begin sets it together with the step
// so that the two cannot disagree.
Sequence gSequence[2] = {kThrown, kThrown};

PLAYER_WORK* work(TASK* task) { return Player_work(task); }
TASK_POS& pos(TASK* task) { return *task->posLink; }
// The modulo keeps the index inside the six-entry tables whatever the work area holds.
uint8_t character(TASK* task) { return work(task)->character % 6; }
void note(TASK* task, Phase phase) { Player_step_note(task, kNames[gSequence[work(task)->port & 1]][phase]); }
void begin(TASK* task, Sequence s, TaskFn step) {
  gSequence[work(task)->port & 1] = s;
  task->step = step;
}

// Moves the animation speed by 1/2^shift of the gap: from 256 towards 32 with shift 4, the change
// is -224/16 = -14, giving 242.
void animSpeedTowards(TASK* task, int32_t target, int shift) {
  TASK_ANIME& a = *task->animeLink;
  a.speed = static_cast<int16_t>(Ease_floor(a.speed, target, shift));
}

void upperDefault(TASK* task) { work(task)->upper_routine = UpperRoutine::Player_upper_default; }

// The seat and the grab record let go of a dying player.
void releaseSeatAndGrab(TASK* task) { Player_release_seat_grab(task); }

// The test is for below zero, so a timer of 30 lasts through 30 runs and the task exits on the
// 31st.
void offScreenStep(TASK* task) {
  note(task, kOffScreen);
  releaseSeatAndGrab(task);
  if (--work(task)->state_timer < 0) Task_exit(task);
}

void offScreenStart(TASK* task) {
  work(task)->state_timer = 30;
  task->step = offScreenStep;
}

// Works in whole pixels relative to the camera, with y growing upwards, and allows 192 extra
// pixels below the view. Steps call it last, so when a body leaves the view in the frame its
// animation ends, the off-screen end replaces the corpse step just installed.
void offScreenCheck(TASK* task) {
  releaseSeatAndGrab(task);
  const int32_t sx = Int16of(pos(task).absX) - Int16of(Camera_x);
  const int32_t sy = Int16of(pos(task).absY) - Int16of(Camera_y);
  const VIEW_STATE& v = View;
  if (sx > v.visibleRight || sx < v.visibleLeft || sy > v.visibleTop || sy < v.visibleBottom - kOffScreenBelow)
    offScreenStart(task);
}

void corpseStep(TASK* task) {
  note(task, kCorpse);
  PLAYER_WORK* w = work(task);
  if (--w->state_timer < 0) Task_exit(task);
  pos(task).vx = 0;
  // 0x5000 is 0.3125 pixels a frame, taken off every frame, so a corpse left in the air keeps
  // gaining speed downwards.
  pos(task).vy = Sub32(pos(task).vy, kCorpseGravity);
  // The stage-7 collision switch of the moves does not exist yet.
  Obj_move_ride(task);
  Player_anim_step(task);
  offScreenCheck(task);
}

// Reloads state_timer because fallingBodyStep leaves an animation speed in it, which would
// otherwise be taken for the corpse's countdown.
void corpse(TASK* task) {
  PLAYER_WORK* w = work(task);
  w->state_b2 = 0;
  w->state_timer = 30;
  task->drawFlags2 |= kBlinkEven;
  task->step = corpseStep;
}

// Bit 0x80 of hitDirection throws the body left at 2 pixels a frame; without it the body goes
// right.
void deathJump(TASK* task) {
  pos(task).vy = kDeathJump;
  pos(task).vx = (task->hitDirection & 0x80) ? Px(-2) : Px(2);
}

// Shared by the thrown, gore and bleeding deaths. Here state_timer is no countdown but the
// animation speed to approach by 1/16 a frame: 32, 128 or 256 from the starter, and 256 once the
// body is on the ground. The corpse begins when the animation reports its end.
void fallingBodyStep(TASK* task) {
  note(task, kPlaying);
  PLAYER_WORK* w = work(task);
  TASK_POS& p = pos(task);
  if (Task_on_ground(task)) {
    w->state_timer = 256;
    task->groundSpeed = 0;
    Obj_move_ground_ride(task);
  } else {
    p.vy = Ease_floor_min1(p.vy, Px(-22), 5);
    p.vx = Ease_floor_min1(p.vx, 0, 5);
    Obj_move_ride(task);
  }
  animSpeedTowards(task, w->state_timer, 4);
  if (Player_anim_step(task)) corpse(task);
  offScreenCheck(task);
}

void thrownBack(TASK* task) {
  PLAYER_WORK* w = work(task);
  deathJump(task);
  Pal_release(task);
  Pal_set(task, kDeathPalA[character(task)], 1);
  // The row depends on whether the player stood on the ground when hit, so it is chosen before
  // kGrounded is cleared below.
  Player_anim_by_cond(task, Task_on_ground(task) ? kRowThrownGround : kRowThrownAir);
  w->state_timer = 32;
  upperDefault(task);
  w->turn_mode = 1;
  w->body_class = 0;
  w->upper_dx = w->upper_dy = 0;
  task->drawFlags &= static_cast<uint8_t>(~kGrounded);
  begin(task, kThrown, fallingBodyStep);
}

void goreDeath(TASK* task) {
  // The fallback records kThrown through its own begin, so the trace names the sequence really
  // shown.
  if (Gore_hidden()) return thrownBack(task);
  Pal_release(task);
  Pal_set(task, kGorePal[character(task)], 0);
  Player_anim_by_cond(task, kRowGore);
  deathJump(task);
  work(task)->state_timer = 128;
  begin(task, kGore, fallingBodyStep);
}

void bleedDeath(TASK* task) {
  Pal_release(task);
  Pal_set(task, kDeathPalA[character(task)], 1);
  if (gPlayerDeathLinks.P_Chisibuki_make) gPlayerDeathLinks.P_Chisibuki_make(task);
  // Unlike the thrown death there is no jump: a standing player stops where he is, while one in
  // the air keeps his speed and borrows the thrown row.
  if (Task_on_ground(task)) {
    pos(task).vx = pos(task).vy = 0;
    Player_anim_by_cond(task, kRowBleedGround);
  } else {
    Player_anim_by_cond(task, kRowThrownAir);
  }
  work(task)->state_timer = 256;
  begin(task, kBleed, fallingBodyStep);
}

void tintStep(TASK* task) {
  note(task, kPlaying);
  TASK_POS& p = pos(task);
  // Slows by a quarter of the gap on the ground but only 1/64 in the air. The animation speed is
  // left alone, so this sequence needs no state_timer until corpse loads it.
  if (Task_on_ground(task)) {
    p.vx = Ease_floor(p.vx, 0, 2);
    p.vy = Ease_floor(p.vy, 0, 2);
  } else {
    p.vy = Ease_floor(p.vy, Px(-22), 6);
    p.vx = Ease_floor(p.vx, 0, 6);
  }
  Obj_move_ride(task);
  if (Player_anim_step(task)) corpse(task);
  offScreenCheck(task);
}

void tintDeath(TASK* task) {
  Pal_release(task);
  Pal_set(task, kDeathPalA[character(task)], 1);
  Pal_set(task, kDeathPalB[character(task)], 1);
  Pal_set(task, kTintPal, 0);
  Player_anim_by_cond(task, kRowTint);
  deathJump(task);
  task->drawFlags &= static_cast<uint8_t>(~kGrounded);
  begin(task, kTint, tintStep);
}

void goldStep(TASK* task) {
  note(task, kPlaying);
  Obj_move_pl(task);
  Player_anim_step(task);
  // Loaded with 4, the timer drops below zero on the fifth run. There is no corpse: the sequence
  // goes straight to the off-screen end, even in full view.
  if (--work(task)->state_timer < 0) {
    // The coin task copies position and facing from its parent when it first runs, so the player
    // must outlast this frame; the off-screen countdown provides that.
    Task_make(task, gPlayerDeathLinks.P_GOLD_DEATH_COIN_TASK, 0, "P_GOLD_DEATH_COIN_TASK");
    return offScreenStart(task);
  }
  offScreenCheck(task);
}

void goldDeath(TASK* task) {
  Player_anim_set(task, kGoldMotion);
  Player_pal_load(task, kGoldPal);
  work(task)->state_timer = 4;
  pos(task).vx = pos(task).vy = 0;
  upperDefault(task);
  begin(task, kGold, goldStep);
}

// The surface above the player, 16.16; false when there is no water there.
bool surface(TASK* task, int32_t* y) {
  // Water_surface_below wants somewhere to put x, but only the height is used here.
  int32_t x = 0;
  return hook::Water_surface_below(task, &x, y) != 0;
}

// Towards a speed below the surface by 1/8, the x speed decaying alike.
void sinkTowards(TASK* task, int32_t vy) {
  pos(task).vy = Ease_floor(pos(task).vy, vy, 3);
  pos(task).vx = Ease_floor(pos(task).vx, 0, 3);
}

// Held at the surface while there is one.
void floatBody(TASK* task) {
  int32_t sy = 0;
  if (surface(task, &sy)) {
    pos(task).vx = Ease_floor(pos(task).vx, 0, 3);
    // Closes 1/16 of the gap each frame: a surface 32 pixels up gives 2 pixels a frame, slowing as
    // the body nears it.
    pos(task).vy = Sub32(sy, pos(task).absY) >> 4;
  } else {
    sinkTowards(task, Px(-4));
  }
}

void sinkStep(TASK* task) {
  note(task, kPlaying);
  PLAYER_WORK* w = work(task);
  // Floats for 30 frames, then sinks towards 4 pixels a frame. No corpse follows; offScreenCheck
  // alone ends this sequence.
  if (w->state_timer > 0) {
    --w->state_timer;
    floatBody(task);
  } else {
    sinkTowards(task, Px(-4));
  }
  Pos_move(task);
  Player_anim_step(task);
  offScreenCheck(task);
}

void sinking(TASK* task) {
  Obj_to_map(task);
  Pal_release(task);
  Pal_set(task, kSinkPal[character(task)], 0);
  Player_anim_by_cond(task, kRowSink);
  pos(task).vy = 0;
  work(task)->state_timer = 30;
  upperDefault(task);
  begin(task, kSink, sinkStep);
}

// The water death's phases (state_b3): floating, sinking, and the deep
// water's wait, float and sink.
enum WaterPhase : uint8_t { kWaterFloat, kWaterSink, kDeepWait, kDeepFloat, kDeepSink };

// Floats for 15 frames, then sinks at up to 3 pixels a frame. Outside a piranha stretch, or in
// shallower water, it stays in kWaterSink until it leaves the view. In deep piranha water it can
// instead hold still for 20 frames, change motion, float for 10 and sink towards 8 pixels a frame.
void waterStep(TASK* task) {
  note(task, kPlaying);
  PLAYER_WORK* w = work(task);
  switch (w->state_b3) {
    case kWaterFloat:
      animSpeedTowards(task, 64, 3);
      floatBody(task);
      if (--w->state_timer <= 0) w->state_b3 = kWaterSink;
      break;
    case kWaterSink: {
      task->animeLink->speed = 256;
      sinkTowards(task, Px(-3));
      int32_t sy = 0;
      if ((Scroll_flags() & kFlagPiranhas) && surface(task, &sy) && Int16of(Sub32(sy, pos(task).absY)) > kDeepWater) {
        // One chance in four to vanish at once. Both outcomes leave kWaterSink, so the roll
        // happens once per death and not every frame.
        if ((Rand_get() & 3) == 0) return offScreenStart(task);
        w->state_b3 = kDeepWait;
        w->state_timer = 20;
      }
      break;
    }
    case kDeepWait:
      pos(task).vx = pos(task).vy = 0;
      if (--w->state_timer <= 0) {
        Player_anim_by_cond(task, kRowDeepWater);
        w->state_b3 = kDeepFloat;
        w->state_timer = 10;
      }
      break;
    case kDeepFloat:
      floatBody(task);
      if (--w->state_timer <= 0) w->state_b3 = kDeepSink;
      break;
    default: sinkTowards(task, Px(-8)); break;
  }
  Pos_move(task);
  Player_anim_step(task);
  offScreenCheck(task);
}

void waterDeath(TASK* task) {
  // The generator is made with the player as parent because it follows the player's x while the
  // fish leap.
  if (Scroll_flags() & kFlagPiranhas) Task_make(task, gPlayerDeathLinks.P_PIRANHA_GEN_TASK, 48, "P_PIRANHA_GEN_TASK");
  Obj_to_map(task);
  Player_anim_by_cond(task, kRowWater);
  pos(task).vy = 0;
  work(task)->state_timer = 15;
  work(task)->state_b3 = kWaterFloat;
  begin(task, kWater, waterStep);
}

void deathKind(TASK* task) {
  PLAYER_WORK* w = work(task);
  if (w->form != 0) {
    // The gun drop looks up next_condition against condition, so the death event has to be posted
    // before it.
    Player_condition_next(task, kConditionEventDeath);
    Player_gun_drop(task);
    w->form = w->base_form;
    Player_pal_set(task);
  }
  int32_t sy = 0;
  switch (task->hitStrength) {
    case kPitFallDamage:
      // Without water the fall becomes an ordinary thrown death. With water the stage flags are
      // tried in order, so a stage with both the sinking and the gore flag gives the sinking
      // death.
      if (!surface(task, &sy)) return thrownBack(task);
      if (Scroll_flags() & kFlagSinking) return sinking(task);
      if (Scroll_flags() & kFlagGoreInWater) return goreDeath(task);
      return waterDeath(task);
    case kDamageBleed: return bleedDeath(task);
    case kDamageGore: return goreDeath(task);
    case kDamageTint: return tintDeath(task);
    case kDamageGold: return goldDeath(task);
    default: return thrownBack(task);
  }
}

}  // namespace

void Player_death(TASK* task) {
  PLAYER_WORK* w = work(task);
  Player_step_note(task, "Player_death");
  // Struck from its right it dies facing right, thrown left.
  if (task->hitDirection & 0x80)
    task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  else
    task->drawFlags |= kMirrored;
  task->drawFlags2 |= kKilled;
  w->flags_a &= static_cast<uint8_t>(~(kSeated | kSeized));
  Player_give_weapon(w->port, 0);
  // Comes after the facing is set and before the condition is committed: the thrown gun copies the
  // mirror bit, and its table needs the old and the next condition. With bit 0x80 set the body
  // flies left while the gun is pushed right.
  Player_gun_drop(task);
  Player_condition_commit(task);
  Player_pal_set(task);
  Player_sound(kDeathVoice[character(task)]);
  task->basePriority = kDeathPriority;
  task->drawPriority = static_cast<int16_t>(kDeathPriority);
  task->hitDef = nullptr;
  deathKind(task);
}

// No attack filled in the hit here, so the fields are written by hand: Player_death takes facing
// from hitDirection, and deathKind picks the sequence from hitStrength.
void Player_pit_fall(TASK* task) {
  task->hitPoints = 0;
  // The raw 16.16 x against 160: nearly every pit death faces right.
  task->hitDirection = pos(task).absX >= 160 ? 255 : 0;
  pos(task).vy = kDeathJump;
  task->hitStrength = kPitFallDamage;
  Player_death(task);
}

}  // namespace player

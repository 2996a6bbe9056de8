// The prisoners and the rescue counters.
#include "game/soldier/horyo.h"

#include <algorithm>

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/sprite.h"
#include "game/core/stage.h"
#include "game/player/player_entry.h"
#include "game/player/player_water.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_work.h"
#include "game/world/item.h"
#include "game/world/ladder.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

// Runs a prisoner as one task whose step pointer is its state. An entry function sets up a state
// through Horyo_enter, which also runs the first step; a step changes state by storing another
// entry function in t->step, to run the next time the task does. Control goes from a bound state
// through freed, which picks walking or falling, to rescue once a player touches the body, and
// then to running off or to the ally. The states share HORYO_WORK, so the spawn words must be in
// it before a kind's task starts. Ropes and stake are child tasks that read the prisoner.
constexpr uint16_t kBoundPalette = 898, kFreedPalette = 897, kSecondPalette = 1018;
constexpr uint16_t kSpecialBound = 2755, kSpecialBoundFade = 2756;
constexpr uint16_t kSpecialFreed = 2753, kSpecialFreedFade = 2754;
constexpr uint16_t kPriority = 0x881f;
constexpr int16_t kBlastPriority = 0x1001;
// The level counts in 256ths: with the step of 64 set in setup, 0 to 8192 takes 128 calls, and the
// palette code is handed 0 to 32.
constexpr int16_t kFadeMost = 8192;
constexpr uint8_t kCeiling = 0x02;
constexpr uint8_t kBlink = 0x08;
constexpr uint8_t kLayerBit = 0x08;
constexpr int16_t kStageBox[4] = {-40, -96, 80, 128};
constexpr int16_t kRopeStageBox[4] = {-40, -160, 80, 192};
constexpr HIT_BOX kTouchBox{-16, -16, 32, 56};
// Equals the growth of kRopeDefs from one entry to the next, so the damage box keeps covering the
// added rope.
constexpr int16_t kRopeSpacing = 48;
// Speeds are 16.16 fixed point: 0x15500 is about 1.33 units a frame, and kWalkSpeed is 1.5.
constexpr int32_t kClimbSpeed = 0x15500;
constexpr int32_t kWalkSpeed = 0x18000;

// The hanging prisoner's damage box by its rope count: shooting any rope
// frees it.
constexpr HIT_DEF kRopeDefs[4] = {
    {7, 2, nullptr, 0, 0, {-8, 0, 20, 48}, nullptr},
    {7, 2, nullptr, 0, 0, {-8, 0, 20, 96}, nullptr},
    {7, 2, nullptr, 0, 0, {-8, 0, 20, 144}, nullptr},
    {7, 2, nullptr, 0, 0, {-8, 0, 20, 192}, nullptr},
};

// Index 0 is the rope at the prisoner itself, and it gets a different animation when the ropes
// fall.
struct ROPE_WORK {
  uint16_t index;
};

HORYO_WORK* work(TASK* t) { return Horyo_work(t); }
bool special(TASK* t) { return work(t)->flags & kHoryoSpecial; }
uint16_t boundPalette(TASK* t) { return special(t) ? kSpecialBound : kBoundPalette; }

// The script sees variables 0 and 1, the vertical speed (2) and the
// countdown (6), and may change them.
uint8_t animStep(TASK* t) {
  HORYO_WORK* w = work(t);
  // The variable array is shared by all tasks, so the values are loaded just before the script
  // runs and copied back right after. A speed or countdown set before this call can therefore be
  // changed by the script; callers that need their own value set it afterwards.
  int32_t* v = Game_Work.animeVars;
  v[0] = w->animVar0;
  v[1] = w->animVar1;
  v[2] = t->posLink->vy;
  v[6] = w->countdown;
  const uint8_t end = Anime_exec(t);
  w->animVar0 = static_cast<uint16_t>(v[0]);
  w->animVar1 = static_cast<uint16_t>(v[1]);
  t->posLink->vy = v[2];
  w->countdown = v[6];
  return end;
}

// The ground is tested twice because the gravity move can land the body. Clearing the speeds on
// that frame keeps the fall from carrying on into the ground states.
void move(TASK* t) {
  if (Task_on_ground(t)) {
    Obj_move_ground(t);
    return;
  }
  Obj_move_gravity(t);
  Obj_set_priority(t);
  if (Task_on_ground(t)) t->posLink->vx = t->posLink->vy = 0;
}

// Used as a step, so the task ends on its next run and the current step can still finish its work.
void endNow(TASK* t) { Task_exit(t); }

// Comes last in the steps that use it, so leaving the stage box overrides whatever state the step
// has just chosen.
void commonEnd(TASK* t) {
  HORYO_WORK* w = work(t);
  if (w->flags & kHoryoFading) {
    w->fadeLevel = static_cast<int16_t>(std::min<int>(w->fadeLevel + w->fadeStep, kFadeMost));
    if (w->fadeStep == 0 && w->fadeLevel < 0) w->fadeLevel = 0;
    // A level below 0 is passed on as 0, so the look stays unfaded until the level has climbed
    // past it.
    if (t->slotsHeld)
      Pal_slot_fade(t->slotList[0], w->fadeTarget, static_cast<uint16_t>(std::max<int>(w->fadeLevel, 0) / 256));
  }
  if (Stage_out_dir(t, kStageBox)) t->step = endNow;
}

// The palettes of a bound or a freed prisoner; the special look fades.
void palettes(TASK* t, bool freed) {
  // The old slots are given back before new ones are taken. The look's own palette must be set
  // first, because slotList[0] is what commonEnd fades and what palSlot draws with. The fade level
  // is not reset here, so a freed prisoner goes on from the level the bound look had reached.
  HORYO_WORK* w = work(t);
  Pal_release(t);
  if (special(t)) {
    // The freed look fades as the bound one does, so it is not shared either.
    Pal_set(t, freed ? kSpecialFreed : kSpecialBound, 1);
    w->fadeTarget = freed ? kSpecialFreedFade : kSpecialBoundFade;
    w->flags |= kHoryoFading;
  } else {
    Pal_set(t, freed ? kFreedPalette : kBoundPalette, 0);
  }
  Pal_set(t, kSecondPalette, 0);
  if (t->slotsHeld) t->palSlot = t->slotList[0];
}

// Bound prisoners are deaf to hits for their first frames.
uint8_t hitTest(TASK* t) {
  HORYO_WORK* w = work(t);
  // With the delay of 2 from setup, the first two calls return 0 without registering anything and
  // the third is the first that can free the prisoner.
  if (w->hitDelay > 0) {
    --w->hitDelay;
    return 0;
  }
  return Hit_regist(t);
}

void facePoint(TASK* t, const TASK* other) {
  // A set kMirrored means facing +x; equal positions count as +x.
  if (Int16of(other->posLink->absX) < Int16of(t->posLink->absX))
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  else
    t->drawFlags |= kMirrored;
}

// Null when the rescuer has left play, which callers have to test for.
TASK* rescuerInPlay(TASK* t) {
  TASK* p = nullptr;
  return Player_in_play(work(t)->rescuer & 1, &p) ? p : nullptr;
}

void setup(TASK* t) {
  HORYO_WORK* w = work(t);
  Obj_set(t, kHoryoBank);
  w->look = 0;
  if (w->facing == 0) t->drawFlags |= kMirrored;
  // The random choice is settled once here, so later code meets modes 0 to 2 alone.
  if (w->walkMode == 3) w->walkMode = static_cast<int16_t>(Rand_range(3));
  if (w->layer == 1) t->drawFlags |= kLayerBit;
  w->hitDelay = 2;
  Obj_map_check(t);
  w->fadeStep = 64;
  Horyo_priority(t, static_cast<int16_t>(kPriority));
  player::Water_wade_1(t);
  palettes(t, false);
}

// ---- freed ----
void walk(TASK* t);
void stand(TASK* t);
void fall(TASK* t);
void climbUp(TASK* t);
void climbDown(TASK* t);
void rescue(TASK* t);

// Also re-entered after ladders and hops, so it must stand being run repeatedly: it takes the
// palettes anew and restarts the countdown. Clearing hitStrength and kKilled removes what the
// freeing hit left behind.
void freed(TASK* t) {
  HORYO_WORK* w = work(t);
  palettes(t, true);
  t->hitStrength = 0;
  t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
  w->countdown = 15;
  // Modes 1 and 2 fix the direction. Their large countdown is not what keeps them walking, since
  // walkStep counts down in mode 0 alone.
  if (w->walkMode == 1) {
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
    w->countdown = 0x7fff;
  } else if (w->walkMode == 2) {
    t->drawFlags |= kMirrored;
    w->countdown = 0x7fff;
  }
  Obj_map_check(t);
  if (Task_on_ground(t))
    walk(t);
  else
    fall(t);
}

// Every free state ends so: a player's touch rescues.
void freeEnd(TASK* t) {
  uint8_t index = 0, code = 0;
  // Tested after the state's own choice, so a touch wins over a wall, a ladder or a landing. The
  // index is kept because the later states look the rescuer up again.
  if (Player_touch_which(t, &kTouchBox, &index, &code)) {
    work(t)->rescuer = index;
    t->step = rescue;
  }
  commonEnd(t);
}

// Later tests override earlier ones: a ladder beats a wall, the end of the countdown and a fall,
// and where both ladder bits are set, climbing down wins.
void walkStep(TASK* t) {
  HORYO_WORK* w = work(t);
  move(t);
  if (Task_on_ground(t)) {
    if (t->drawFlags2 & kWallHit) t->step = stand;
    // Stops when the count passes below 0, so 15 gives 16 steps, unless the script changes
    // variable 6.
    if (w->walkMode == 0 && --w->countdown < 0) t->step = stand;
  } else {
    // Walking off an edge drops the body straight down, as no sideways speed is kept.
    t->posLink->vx = t->posLink->vy = 0;
    t->step = fall;
  }
  uint8_t half = 0;
  const int16_t ladder = Ladder_cross_test(t, &half);
  if (ladder >= 0) {
    w->ladder = static_cast<uint8_t>(ladder);
    if (half & 1) t->step = climbUp;
    if (half & 2) t->step = climbDown;
  }
  animStep(t);
  freeEnd(t);
}
void walk(TASK* t) {
  t->groundSpeed = Tk01_ahead(t, kWalkSpeed);
  Horyo_enter(t, 18, walkStep);
}

void standStep(TASK* t) {
  move(t);
  if (animStep(t)) {
    // Later wandering legs are longer than the first, which freed starts at 15. It is set after
    // animStep, which would otherwise overwrite it.
    work(t)->countdown = 30;
    t->step = walk;
  }
  freeEnd(t);
}
void stand(TASK* t) {
  t->groundSpeed = 0;
  Horyo_enter(t, 20, standStep);
}

void fallStep(TASK* t) {
  move(t);
  // Landing goes to walk and not to freed, so the countdown and palettes stay as they are.
  if (Task_on_ground(t)) t->step = walk;
  animStep(t);
  freeEnd(t);
}
void fall(TASK* t) { Horyo_enter(t, 8, fallStep); }

int16_t attach(TASK* t) { return static_cast<int16_t>(Ladder_attach(t, work(t)->ladder)); }

void ladderTop(TASK* t);
// The loop of the climb: each time the animation ends it is restarted and the speed set again,
// since the script can alter vy through variable 2.
void climbOnStep(TASK* t) {
  const int16_t left = attach(t);
  if (animStep(t)) {
    Anime_set(t, 23, 256);
    t->posLink->vy = kClimbSpeed;
  }
  // A negative result from the ladder sends the body back to freed, which finds out whether it
  // stands or falls. Below 36, the distance animRise also moves by, it starts getting off at the
  // top.
  if (left < 0)
    t->step = freed;
  else if (left < 36)
    t->step = ladderTop;
  freeEnd(t);
}
// Plays the getting-on animation first; the climbing speed is given when that has ended.
void climbUpStep(TASK* t) {
  attach(t);
  if (animStep(t)) {
    t->posLink->vy = kClimbSpeed;
    Anime_set(t, 23, 256);
    t->step = climbOnStep;
  }
  freeEnd(t);
}
void climbUp(TASK* t) {
  Obj_stop(t);
  Horyo_enter(t, 22, climbUpStep);
}

void hopStep(TASK* t) {
  HORYO_WORK* w = work(t);
  TASK_POS* p = t->posLink;
  // The sideways speed decays for 11 calls and is set to 0 on the twelfth, after which the counter
  // rests at 0 and this block is skipped.
  if (w->hopCountdown) {
    p->vx = --w->hopCountdown ? Decay_floor(p->vx, 4) : 0;
  }
  // Starting at 4.8 and losing 0.96 before each move, the hop rises 3.84, 2.88, 1.92 and 0.96,
  // about 9.6 units, and then comes down, if the script leaves vy alone.
  p->vy = Add32(p->vy, w->hopGravity);
  Obj_move(t);
  if (Task_on_ground(t)) t->step = freed;
  animStep(t);
  freeEnd(t);
}
void topStep(TASK* t) {
  HORYO_WORK* w = work(t);
  Obj_move(t);
  if (animStep(t)) {
    w->hopCountdown = 12;
    w->hopGravity = -0xF5C2;    // -0.96
    t->posLink->vy = 0x4CCCC;   // 4.8
    // The hop goes towards -x whatever way the body faces.
    t->posLink->vx = -0x19999;  // -1.6
    Anime_set(t, 25, 256);
    t->step = hopStep;
  }
  freeEnd(t);
}
void ladderTop(TASK* t) {
  Obj_stop(t);
  Horyo_enter(t, 24, topStep);
}

void bottomStep(TASK* t) {
  move(t);
  if (animStep(t)) t->step = freed;
  freeEnd(t);
}
void climbDownOnStep(TASK* t) {
  attach(t);
  if (animStep(t)) {
    Anime_set(t, 27, 256);
    t->posLink->vy = -kClimbSpeed;
  }
  // Tested after the animation restart above, so that touching the ground cancels the downward
  // speed and replaces the climbing animation.
  if (Task_on_ground(t)) {
    Obj_stop(t);
    Anime_set(t, 28, 256);
    t->step = bottomStep;
  }
  freeEnd(t);
}
void climbDownStep(TASK* t) {
  attach(t);
  if (animStep(t)) {
    Anime_set(t, 27, 256);
    t->posLink->vy = -kClimbSpeed;
    t->step = climbDownOnStep;
  }
  freeEnd(t);
}
void climbDown(TASK* t) {
  Obj_stop(t);
  Horyo_enter(t, 26, climbDownStep);
}

// ---- rescued ----
void salute(TASK* t);
void runOff(TASK* t);
void handOver(TASK* t);

// The rescued states end in commonEnd and not freeEnd, so a second touch cannot count the same
// prisoner again.
void jumpAsideStep(TASK* t) {
  HORYO_WORK* w = work(t);
  move(t);
  animStep(t);
  // Set to 4 by rescue, which runs this step at once: four moves of 7, about 28 units on level
  // ground. The body then turns round. An ally (-1) has nothing to hand over and goes straight to
  // the salute.
  if (--w->hopCountdown == 0) {
    t->drawFlags ^= kMirrored;
    t->step = w->reward > 0 ? handOver : salute;
  }
  commonEnd(t);
}

void rescue(TASK* t) {
  HORYO_WORK* w = work(t);
  Se_req(51, 0);
  Spawn_group_leave(t);
  Horyo_count_rescue(t, w->rescuer);
  t->hitDef = nullptr;
  // Speed and facing are opposed on purpose of the hop: left of 193 the body moves towards +x
  // while facing -x, so it jumps backwards until jumpAsideStep turns it.
  if (Tk01_screen_x(t) < 193) {
    t->groundSpeed = Px(7);
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  } else {
    t->groundSpeed = Px(-7);
    t->drawFlags |= kMirrored;
  }
  w->hopCountdown = 4;
  Horyo_enter(t, 18, jumpAsideStep);
}

void handOverStep(TASK* t) {
  move(t);
  if (animStep(t)) t->step = salute;
  commonEnd(t);
}
// The item itself is made by animReward, called from an animation script, not here.
void handOver(TASK* t) {
  facePoint(t, &Player_Tasks[work(t)->rescuer & 1]);
  Obj_stop(t);
  Horyo_enter(t, 21, handOverStep);
}

void saluteStep(TASK* t) {
  HORYO_WORK* w = work(t);
  move(t);
  if (animStep(t)) {
    TASK* p = rescuerInPlay(t);
    // The ally is decided at the end of the salute, and needs a rescuer still in play; otherwise
    // the prisoner runs off. Clearing the reward first means a later salute, after the ally has
    // left its player, ends in runOff.
    if (w->reward == -1 && p) {
      w->reward = 0;
      Horyo_ally_start(t, p);
    } else {
      t->step = runOff;
    }
  }
  commonEnd(t);
}
void salute(TASK* t) {
  if (TASK* p = rescuerInPlay(t)) facePoint(t, p);
  t->groundSpeed = 0;
  Horyo_enter(t, 32, saluteStep);
}

void blinkOut(TASK* t) {
  HORYO_WORK* w = work(t);
  move(t);
  animStep(t);
  if (--w->countdown < 0) Task_exit(t);
  commonEnd(t);
}
void runOffStep(TASK* t) {
  HORYO_WORK* w = work(t);
  move(t);
  animStep(t);
  if (t->drawFlags2 & kWallHit) {
    t->drawFlags2 |= kBlink;
    w->countdown = 30;
    // Stored as a step without Horyo_enter, so the running animation simply goes on while the body
    // blinks.
    t->step = blinkOut;
  }
  commonEnd(t);
}

void dropStep(TASK* t) {
  HORYO_WORK* w = work(t);
  TASK_POS* p = t->posLink;
  // Negative vy is downwards: the speed eases towards 2 units a frame instead of falling freely.
  p->vy = Ease_floor(p->vy, Px(-2), 3);
  Obj_move(t);
  Obj_set_priority(t);
  animStep(t);
  if (t->drawFlags2 & kCeiling) {
    w->countdown = 30;
    t->drawFlags2 |= kBlink;
  }
  if ((t->drawFlags2 & kBlink) && --w->countdown < 0) Task_exit(t);
  commonEnd(t);
}

void runOff(TASK* t) {
  HORYO_WORK* w = work(t);
  if (special(t)) {
    // dropStep takes kBlink as the sign that its countdown is running, so a bit left over from
    // before would end the body too early.
    t->drawFlags2 &= static_cast<uint8_t>(~kBlink);
    Horyo_enter(t, 10, dropStep);
    return;
  }
  if (w->runOffSide == 1)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  t->groundSpeed = Tk01_ahead(t, Px(4));
  Horyo_enter(t, 30, runOffStep);
}

// ---- bound ----
void kneelFreeStep(TASK* t) {
  move(t);
  if (animStep(t)) {
    Obj_stop(t);
    t->step = freed;
  }
  commonEnd(t);
}
// A hit changes the animation and waits for it to end; the prisoner cannot be touched for a rescue
// until freed has run.
void kneelStep(TASK* t) {
  move(t);
  animStep(t);
  if (hitTest(t)) {
    Anime_set(t, 4, 256);
    t->step = kneelFreeStep;
  }
  commonEnd(t);
}

void dropFreeStep(TASK* t) {
  move(t);
  animStep(t);
  // The end of this state is the landing, not the end of the animation, so it lasts as long as the
  // fall from the ropes.
  if (Task_on_ground(t)) {
    Obj_stop(t);
    Blast_mark(t);
    t->step = freed;
  }
  commonEnd(t);
}
// Updates the position without gravity, which is what keeps the body in the air until it is hit.
void hangStep(TASK* t) {
  Pos_update(t);
  animStep(t);
  if (hitTest(t)) {
    Obj_stop(t);
    Anime_set(t, 6, 256);
    t->step = dropFreeStep;
  }
  commonEnd(t);
}

void stakeFreeStep(TASK* t) {
  Obj_move(t);
  if (animStep(t)) {
    // The loose stake is a task of its own, so it can play out its animation while the prisoner
    // walks away.
    Obj_set_child(t, Task_make(t, EX99_Bou_Lost_Task, 32, "EX99_Bou_Lost_Task"), 0, 0);
    t->step = freed;
  }
  commonEnd(t);
}
void stakeStep(TASK* t) {
  move(t);
  animStep(t);
  if (hitTest(t)) {
    Obj_stop(t);
    Anime_set(t, 15, 256);
    t->step = stakeFreeStep;
  }
  commonEnd(t);
}

// ---- ropes and stake ----
void ropeFallStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}
void ropeStep(TASK* t) {
  TASK* prisoner = t->parent;
  if (!Task_parent_alive(t) || Stage_out_dir(t, kRopeStageBox)) Task_exit(t);
  Pos_update(t);
  // The ropes learn of the hit through the prisoner's hitStrength. freed clears it, so they depend
  // on the fall in dropFreeStep lying between hit and freed.
  if (prisoner->hitStrength) {
    Horyo_priority(t, kBlastPriority);
    Anime_set(t, Task_work<ROPE_WORK>(t)->index == 0 ? 11 : 12, 256);
    t->step = ropeFallStep;
    ropeFallStep(t);
    return;
  }
  Shadow_off();
  // The hanging script writes variable 6, which animStep keeps in countdown; the ropes take their
  // picture from it, counted from 1, and so move in time with the body.
  Sprite_put(t, static_cast<uint16_t>(work(prisoner)->countdown - 1), 0, 0);
  Shadow_on();
}

void stakeStep2(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Up is +y. The position is updated at once so that the rest of the frame already sees the new
// height.
void animRise(TASK* t, AnimOperands&) {
  t->posLink->y = Add32(t->posLink->y, Px(36));
  Pos_update(t);
}
void animSink(TASK* t, AnimOperands&) {
  t->posLink->y = Sub32(t->posLink->y, Px(36));
  Pos_update(t);
}
void animReward(TASK* t, AnimOperands&) {
  HORYO_WORK* w = work(t);
  ITEM_CREATE c{};
  c.kind = static_cast<uint16_t>(w->reward);
  c.lifetime = w->rewardParameter;
  c.creator = -1;
  TASK* item = Item_make(c);
  // Cleared even if no item could be made, so a reward is handed out at most once.
  w->reward = 0;
  if (item == &DummyTask) return;
  Obj_copy_pos(t, item, 0, 0);
  // The item starts at the prisoner's position and is then moved 16 units ahead, on the side the
  // body faces.
  Map_probe_move(t, item, 0, static_cast<int16_t>(t->drawFlags & kMirrored ? 16 : -16), 8);
}
void animNothing(TASK*, AnimOperands&) {}

}  // namespace

// ---- the kinds ----
void Horyo_A_Task(TASK* task) {
  setup(task);
  Horyo_enter(task, 2, kneelStep);
}

void Horyo_B_Task(TASK* task) {
  HORYO_WORK* w = work(task);
  setup(task);
  // The value is the count less one and indexes the four entries of kRopeDefs. A value of 2 makes
  // three ropes, at 96, 48 and 0, with a damage box 144 high.
  w->ropes = std::min<uint16_t>(w->ropes, 3);
  task->hitDef = &kRopeDefs[w->ropes];
  for (int i = w->ropes; i >= 0; --i) {
    TASK* rope = Task_make(task, EX99_Nawa_Task, 32, "EX99_Nawa_Task");
    // A rope that could not be made is left out; the damage box does not depend on it.
    if (rope == &DummyTask) continue;
    Task_work<ROPE_WORK>(rope)->index = static_cast<uint16_t>(i);
    Obj_at_parent(rope, 0, static_cast<int16_t>(kRopeSpacing * i));
  }
  Horyo_enter(task, 5, hangStep);
}

void Horyo_C_Task(TASK* task) {
  setup(task);
  Horyo_enter(task, 13, stakeStep);
}

// setup takes the bound palettes, which freed replaces in the same call.
void Horyo_D_Task(TASK* task) {
  setup(task);
  freed(task);
}

void EX99_Nawa_Task(TASK* task) {
  TASK* prisoner = task->parent;
  Obj_set(task, kHoryoBank);
  Pal_set(task, boundPalette(prisoner), 0);
  // One below the prisoner's own priority.
  Horyo_priority(task, static_cast<int16_t>(kPriority - 1));
  task->zoomByteX = prisoner->zoomByteX;
  task->zoomByteY = prisoner->zoomByteY;
  task->zoomX = prisoner->zoomX;
  task->zoomY = prisoner->zoomY;
  task->step = ropeStep;
  ropeStep(task);
}

void EX99_Bou_Lost_Task(TASK* task) {
  TASK* prisoner = task->parent;
  Obj_set(task, kHoryoBank);
  Horyo_priority(task, kBlastPriority);
  Pal_set(task, boundPalette(prisoner), 0);
  Anime_set(task, 16, 256);
  task->step = stakeStep2;
  stakeStep2(task);
}

uint8_t Player_touch_which(TASK* task, const HIT_BOX* box, uint8_t* index, uint8_t* code) {
  if (Stage_end()) return 0;
  bool touches[2] = {};
  TASK* players[2] = {};
  for (int n = 0; n < 2; ++n)
    touches[n] = Player_in_play(n, &players[n]) && !(players[n]->drawFlags2 & kKilled) &&
                 Obj_box_out(task, players[n], box) == 0;
  int n = -1;
  // With both players touching, the larger x wins and a tie goes to player 0. The outputs are
  // written only when 1 is returned.
  if (touches[0] && touches[1])
    n = players[0]->posLink->absX < players[1]->posLink->absX ? 1 : 0;
  else if (touches[0] || touches[1])
    n = touches[0] ? 0 : 1;
  if (n < 0) return 0;
  *index = static_cast<uint8_t>(n);
  *code = static_cast<uint8_t>(n + 1);
  return 1;
}

void Horyo_count_rescue(TASK*, int n) {
  if (Stage_end()) return;
  Horyo_count_kind(n);
}

// Unlike Horyo_count_rescue, this counts after the stage has ended too. The displayed number stops
// at 99, while the player's own count is kept separately.
void Horyo_count_kind(int n) {
  TASK* p = nullptr;
  if (!Player_in_play(n & 1, &p)) return;
  player::Prisoner_count_add(n & 1);
  HORYO_COUNT& c = Horyo_count[n & 1];
  c.shown = static_cast<int16_t>(std::min<int>(c.shown + 1, kHoryoShownMost));
  uint16_t continues = 0, rescued = 0;
  player::Prisoner_count_get(n & 1, &continues, &rescued);
  logPrintf("Horyo_count : player %d shows %d, rescued %u\n", (n & 1) + 1, c.shown, unsigned{rescued});
}

void Horyo_count_clear_all() { Horyo_count[0] = Horyo_count[1] = HORYO_COUNT{}; }
void Horyo_count_clear(int n) { Horyo_count[n ? 1 : 0] = HORYO_COUNT{}; }

void Horyo_enter(TASK* task, uint32_t animation, TaskFn step, const char* state) {
  Soldier_state_note(task, state);
  Anime_set(task, animation, 256);
  // Stored before the step is run, so a state change made by that first run is not overwritten.
  task->step = step;
  step(task);
}

void Horyo_priority(TASK* task, int16_t priority) {
  task->basePriority = static_cast<uint16_t>(priority);
  task->drawPriority = priority;
}

// With the reward at 0, the salute leads to runOff and not back to the ally.
void Horyo_leave(TASK* task) {
  HORYO_WORK* w = work(task);
  w->look = 0;
  w->reward = 0;
  salute(task);
}

void Horyo_anim_calls_register() {
  Anim_call_register(48, kOwnerSoldiers, "Horyo_rise_36", 0, animRise);
  Anim_call_register(49, kOwnerSoldiers, "Horyo_sink_36", 0, animSink);
  Anim_call_register(50, kOwnerSoldiers, "Horyo_reward", 0, animReward);
  Anim_call_register(51, kOwnerSoldiers, "Horyo_nop", 0, animNothing);
}

}  // namespace soldier

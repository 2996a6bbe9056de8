// The drilling machine's parts: drill and arms, blade and missile cars, cannon, shooter, rocks, icicles.
#include <algorithm>
#include <cstdlib>

#include "game/boss/boss01.h"
#include "game/boss/boss_kit.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/soldier/soldier_death.h"
#include "game/world/effects.h"
#include "game/world/geo_maps.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace boss {

using namespace enemy;

namespace {

// This has the same value as kOnGround but is tested in drawFlags2, while kOnGround and kMirrored
// are tested in drawFlags, so the two must not be swapped.
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kOnGround = 0x80;
constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kCarItem = 0x02;
// One pixel in 16.16, the scale of positions, distances and speeds here.
constexpr int32_t kOne = 0x10000;
constexpr uint16_t kEffectPriority = 0xE0ED;  // -7955
constexpr uint16_t kShotPriority = 0xE0EF;    // -7953
constexpr uint16_t kBlastPriority = 0xFFF1;   // -15
constexpr uint16_t kSplashPriority = 2058;
constexpr int16_t kSeArmOut = 173;
constexpr int16_t kSeDrill = 174;
constexpr int16_t kSeBlast = 62;
constexpr int16_t kSeBigBlast = 64;
constexpr uint16_t kRockShape = 0;  // the rock's row of Geo_Map_Table

const ATTACK_DEF kArmAttack{{-112, 8, 42, 24}, 6, 28, 3, 300, nullptr};
// rockFlying tries both entries on every frame of the flight, the second whatever the first
// returned.
const ATTACK_DEF kRockAttacks[2] = {{{-12, 4, 24, 24}, 6, 28, 3, 300, nullptr},
                                    {{-8, 4, 16, 16}, 6, 28, 1, 16, nullptr}};
// Indexed, like kIcicleBodies, by the icicle's kind from 0 to 3, which also picks animation 88 +
// kind. The order of both tables therefore has to follow animations 88 to 91.
const ATTACK_DEF kIcicleAttacks[4] = {{{-8, 0, 16, 48}, 6, 28, 1, 100, nullptr},
                                      {{-8, 0, 16, 32}, 6, 28, 1, 100, nullptr},
                                      {{-8, 0, 16, 40}, 6, 28, 1, 100, nullptr},
                                      {{-8, 0, 16, 48}, 6, 28, 1, 100, nullptr}};
const HIT_DEF kIcicleBodies[4] = {{4, 2, nullptr, 0, 0, {-8, -8, 16, 56}, nullptr},
                                  {4, 2, nullptr, 0, 0, {-8, -8, 16, 40}, nullptr},
                                  {4, 2, nullptr, 0, 0, {-8, -8, 16, 48}, nullptr},
                                  {4, 2, nullptr, 0, 0, {-8, -8, 16, 56}, nullptr}};
const ATTACK_DEF kCarAttack{{-8, -4, 16, 16}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kShellAttack{{-4, -4, 8, 8}, 6, 28, 1, 16, nullptr};
const int16_t kShotBox[4] = {-16, 0, 40, 40};
const int16_t kRockBox[4] = {-80, 0, 160, 40};
const int16_t kIcicleBox[4] = {-256, -64, 512, 128};
const int16_t kBlastBox[4] = {-32, -8, 64, 48};
const int16_t kSplashBox[4] = {-32, 0, 64, 80};
const int16_t kPieceBox[4] = {-16, -16, 32, 32};
constexpr uint16_t kItemWords[7] = {1, 0, 0, 0, 0, 0, 0xFFFF};
// Indexed by the throws of the trail still left after the current one. shellStep counts 4, 3, 2,
// 1, 0, so the piece left first gets animation 37 and the last one 125.
constexpr uint16_t kTrailAnims[5] = {125, 124, 123, 122, 37};

BOSS01_WORK* work(TASK* t) { return Boss01_work(t); }
int16_t level(const TASK* t, uint32_t table) { return static_cast<int16_t>(Level_value(t, table)); }
bool flipped(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
// Offsets and speeds in this code are written for the unflipped machine, whose forward is negative
// x. So -70 stays -70 unflipped and becomes 70 when flipped.
int16_t mirrored(const TASK* t, int16_t dx) { return flipped(t) ? static_cast<int16_t>(-dx) : dx; }
int32_t mirrored32(const TASK* t, int32_t v) { return flipped(t) ? Neg32(v) : v; }
bool grounded(const TASK* t) { return (t->drawFlags & kOnGround) != 0; }
// Whole pixels relative to the map frame; the subtraction is done in 16.16 before the fraction is
// dropped.
int16_t mapX(const TASK* t) { return Int16of(Sub32(t->posLink->absX, Map_frame.absX)); }

bool dying(const TASK* body) { return Boss_msg_test(body, kMsgFirst, kDying); }
bool armOut(const TASK* holder) { return Boss_msg_test(holder, kMsgFirst, kArmOut); }
bool changeRunning(const TASK* body) { return Boss_msg_test(body, kMsgFirst, kChangeRunning); }

// A part ends when its parent is gone, and when the body is dying while no
// arm of the holder (the drill for its own parts, else the body) is out.
void partEnds(TASK* t, const TASK* body, const TASK* holder) {
  if (!Task_parent_alive(t) || (dying(body) && !armOut(holder))) Task_exit(t);
}

// Bank 114 at (dx, dy) on the parent with its flip.
void onParent(TASK* t, int16_t dx, int16_t dy, uint16_t priority) {
  Obj_set(t, kBoss01Bank);
  // The flip has to be taken before the offset is worked out, because mirrored reads this task's
  // own flag, not the parent's.
  Obj_flip_parent(t);
  Obj_at_parent(t, mirrored(t, dx), dy);
  Enemy_priority(t, priority);
}

// Plays the animation a frame; it starts again at its end. True then.
bool replay(TASK* t) {
  if (!Anime_exec(t)) return false;
  Anime_set(t, t->anime.number, 256);
  return true;
}

// While the item is not armed a countdown runs; past 0 it reloads and arms.
void itemArming(TASK* t) {
  // The reload is 0 to 127 and the test lets 0 through, so a count of 5 arms on the sixth call.
  // The count stands still while an item is armed, and the next wait begins once something has
  // cleared the bit.
  BOSS01_WORK* w = work(t);
  if (Boss_msg_test(t, kMsgSecond, kItemArmed)) return;
  if (--w->item_count >= 0) return;
  w->item_count = static_cast<int16_t>(Rand_get() & 127);
  Boss_msg_set(t, kMsgSecond, kItemArmed);
}

// An arm's report in the drill's second byte: any bit but the item's,
// which the drill's own countdown sets, would advance the sequence before
// its arm has moved (and leave an arm's mark out for good).
bool armReported(TASK* drill) {
  // The mask is 0xFD. An arm reports by writing 255 to the whole byte, so seven bits remain to be
  // seen here, while an item armed by the countdown alone does not count.
  return Boss_await(drill, kMsgSecond, static_cast<uint8_t>(~kItemArmed), work(drill)->awaited);
}

void mediumBlast(TASK* t) {
  Boss_effect(t, "EFECT_BOMB3X4", 0, 0, 48, kBlastPriority);
  Enemy_se(kSeBlast);
}
void smallBlast(TASK* t) {
  Boss_effect(t, "EFECT_BOMB2X3", 0, 0, 48, kBlastPriority);
  Enemy_se(kSeBlast);
}

// The common start of the small effects of banks 23 and 24.
void smallEffect(TASK* t, uint16_t bank, uint32_t anim, uint16_t palette) {
  // The position is left to the caller or to whoever made the task; this sets only bank, flip,
  // palette and animation.
  Obj_set(t, bank);
  t->drawFlags &= static_cast<uint8_t>(~0x02);
  Efect_rand_flip(t);
  Pal_set(t, palette, 0);
  Anime_set(t, anim, 256);
}

// ---- the drill and its arm sequences ----

void Boss01_drill_step(TASK* t);
void Boss01_drill_arm_c(TASK* t);
void Boss01_drill_arm_h(TASK* t);

// Shared entry of the three arm states. It plays an opening animation (68 ceiling, 63 upper, 49
// lower) and loads the number of wind-up passes that step 0 of the sequence then counts down.
void startSequence(TASK* t) {
  BOSS01_WORK* w = work(t);
  w->choice = 0;
  w->loops = level(t, kBoss01WindUpLevel);
  if (w->state == kCeilingArm) {
    Anime_set(t, 68, 256);
    Enemy_enter(t, Boss01_drill_arm_c);
  } else {
    Anime_set(t, w->state == kUpperArm ? 63 : 49, 256);
    Enemy_enter(t, Boss01_drill_arm_h);
  }
}

// The drill outside its arm sequences. It reacts to a new value in its copy of the body's state,
// either by starting the matching animation or by handing over to a sequence, which comes back
// here through sequenceDone.
void Boss01_drill_step(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* body = t->parent;
  // A dying body ends the drill here without asking for an extended arm, unlike sequenceFrame,
  // which lets the arm come back first.
  if (!Task_parent_alive(t) || dying(body)) Task_exit(t);
  Pos_update(t);
  itemArming(t);
  Pal_flash_step(t);
  if (Boss_entered(w->state, w->state_seen)) {
    const int anim = Boss01_drill_anim(w->state, w->phase);
    if (anim < 0) return startSequence(t);
    Anime_set(t, static_cast<uint32_t>(anim), 256);
  }
  if (!Anime_exec(t)) return;
  // The closing animation is not started again at its end; instead the body learns that the drill
  // is shut. Every other animation repeats until the state changes.
  if (w->state == kClosing)
    Boss_msg_set(body, kMsgFirst, kDrillClosed);
  else
    Anime_set(t, t->anime.number, 256);
}

// A frame of an arm sequence; true at the animation's end.
bool sequenceFrame(TASK* t) {
  TASK* body = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  // The body's mark follows the drill's before the drill may end on it.
  if (armOut(t))
    Boss_msg_set(body, kMsgFirst, kArmOut);
  else
    Boss_msg_clear(body, kMsgFirst, kArmOut);
  // While the arm is out the drill outlives the start of the defeat, because the arm and its cover
  // are its children and end with it. Once the arm clears its mark, this ends the drill.
  if (dying(body) && !armOut(t)) Task_exit(t);
  Pos_update(t);
  itemArming(t);
  Pal_flash_step(t);
  Game_Work.animeVars[1] = 0;
  Game_Work.animeVars[2] = 0;
  return Anime_exec(t) != 0;
}

// The next step of a sequence: its animation, the report byte cleared.
void sequenceTo(TASK* t, uint16_t choice, uint32_t anim) {
  // Clearing the byte is what separates one report from the next: left at 255, the following step
  // would see its arm's report as already given. The clear covers the item bit too, so an item
  // armed at that moment is dropped and the countdown runs again.
  work(t)->choice = choice;
  t->message[kMsgSecond] = 0;
  Anime_set(t, anim, 256);
}

// Tells the body that the attack is over. The state still holds the arm's value, but its entry has
// already run, so Boss01_drill_step does not start the sequence again by itself.
void sequenceDone(TASK* t) {
  t->parent->message[kMsgSecond] = 255;
  Anime_set(t, 41, 256);
  Enemy_next(t, Boss01_drill_step);
}

// The ceiling sequence in step with its arm. Step 0 winds up and makes the arm, 1 waits for it to
// reach the ceiling, 2 for the press and hold to end, 3 for it to be back in, and 4 plays the last
// animation. Since sequenceFrame is true just at an animation's end, a report may wait in the byte
// for some frames before it is acted on.
void Boss01_drill_arm_c(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (!sequenceFrame(t)) return;
  switch (w->choice) {
    case 0:
      // With a level value of 2 the drill plays 68, then 70 twice, and makes the arm at the end of
      // the second pass. With 0 or less the arm comes right after 68.
      if (w->loops > 0) {
        --w->loops;
        Anime_set(t, 70, 256);
        break;
      }
      Enemy_se(kSeArmOut);
      w->awaited = Boss_make(t, Boss01_Arm_C_Attack_task, 16, "Boss01_Arm_C_Attack_task").ref;
      Boss_make(t, Boss01_Arm_C_Cover_task, 16, "Boss01_Arm_C_Cover_task");
      sequenceTo(t, 1, 71);
      break;
    case 1:
      // Without a report the waiting animation runs again, so the step lasts a whole number of
      // passes.
      if (armReported(t))
        sequenceTo(t, 2, 73);
      else
        Anime_set(t, 71, 256);
      break;
    case 2:
      if (!armReported(t)) {
        Anime_set(t, 73, 256);
        break;
      }
      Boss_se_stop(kSeDrill);
      sequenceTo(t, 3, 71);
      break;
    case 3:
      if (armReported(t)) {
        // The ceiling arm and its cover watch for this value: both exit on the first run that
        // finds it.
        w->choice = 4;
        Anime_set(t, 74, 256);
      } else {
        Anime_set(t, 71, 256);
      }
      break;
    default: sequenceDone(t); break;
  }
}

// The upper and lower arms share this shorter sequence, which differs by arm just in its
// animations, arm and cover. There is a single report, given when the arm is fully back in;
// extending and holding both happen inside step 1.
void Boss01_drill_arm_h(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (!sequenceFrame(t)) return;
  const bool upper = w->state == kUpperArm;
  switch (w->choice) {
    case 0:
      if (w->loops > 0) {
        --w->loops;
        Anime_set(t, upper ? 64 : 51, 256);
        break;
      }
      Enemy_se(kSeArmOut);
      if (upper) {
        w->awaited = Boss_make(t, Boss01_Arm_U_Attack_task, 16, "Boss01_Arm_U_Attack_task").ref;
        Boss_make(t, Boss01_Arm_U_Cover_task, 16, "Boss01_Arm_U_Cover_task");
      } else {
        w->awaited = Boss_make(t, Boss01_Arm_L_Attack_task, 16, "Boss01_Arm_L_Attack_task").ref;
        Boss_make(t, Boss01_Arm_L_Cover_task, 16, "Boss01_Arm_L_Cover_task");
      }
      // The horizontal arms and their covers exit whenever the choice is not 1. It has to become 1
      // in the same call that makes them, or they would end on their first run.
      sequenceTo(t, 1, upper ? 65 : 52);
      break;
    case 1:
      if (armReported(t))
        sequenceTo(t, 2, upper ? 66 : 54);
      else
        Anime_set(t, upper ? 65 : 52, 256);
      break;
    default: sequenceDone(t); break;
  }
}

// ---- the arms ----

void Boss01_arm_c_extend(TASK* t);
void Boss01_arm_c_press(TASK* t);
void Boss01_arm_c_hold(TASK* t);
void Boss01_arm_c_retract(TASK* t);
void Boss01_arm_c_rest(TASK* t);
void Boss01_arm_h_extend(TASK* t);
void Boss01_arm_h_hold(TASK* t);
void Boss01_arm_h_retract(TASK* t);
void Boss01_arm_h_rest(TASK* t);

// Adds an eighth each frame: from one pixel the speed goes to 1.125, then 1.265625, up to the cap.
// The level value is in 1/256 pixel a frame, so 1024 gives a cap of 4 pixels.
void speedUp(TASK* t) {
  BOSS01_WORK* w = work(t);
  const int32_t top = static_cast<int32_t>(Level_value(t, kBoss01ArmSpeedLevel)) << 8;
  w->speed = std::min(Add32(w->speed, w->speed >> 3), top);
}

// The ceiling arm's x (unflipped, 16.16) along its line; its place set.
int32_t ceilingPlace(TASK* t) {
  // `distance` is measured along a slanted line and grows outward, while the returned x becomes
  // more negative. The products are taken in 64 bits, as a 16.16 distance times a table value
  // could overflow 32; dividing by 256 removes the table's scale.
  BOSS01_WORK* w = work(t);
  const int32_t ux = static_cast<int32_t>((int64_t{Sine_Table[227]} * w->distance) / 256);
  TASK_POS& p = *t->posLink;
  p.x = mirrored32(t, ux);
  p.y = static_cast<int32_t>((int64_t{Sine_Table[35]} * w->distance) / 256);
  Pos_update(t);
  return ux;
}

// What every frame of an arm does first: the end tests and the flash.
void armChecks(TASK* t, bool ceiling) {
  // The drill's choice decides how long an arm lives: the ceiling arm stays until 4, a horizontal
  // one while it is 1. The parent is tested first because the lines after it read the drill's work
  // and the body through it.
  TASK* drill = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  const uint16_t choice = work(drill)->choice;
  if (ceiling ? choice == 4 : choice != 1) Task_exit(t);
  partEnds(t, drill->parent, drill);
  Pal_flash_step(t);
}

// A horizontal arm's x (unflipped, 16.16, in `distance`); its place set.
int32_t horizontalPlace(TASK* t) {
  // Here `distance` is the x itself, so it runs negative as the arm goes out, the opposite sign to
  // the ceiling arm's.
  TASK_POS& p = *t->posLink;
  p.x = mirrored32(t, work(t)->distance);
  Pos_update(t);
  return work(t)->distance;
}

// The animation by reach, at each end.
void armAnimate(TASK* t, int16_t x, int bias, uint32_t first, uint32_t last) {
  // The animation changes just at the end of the current one, one step for each 24 pixels of
  // reach. At x = -32 with bias 20, 52 / 24 gives 2 and so 79. A horizontal arm at -120 with bias
  // 0 gives 5, and 62 is cut to the last, 61. The bias shifts where the steps fall, and the max
  // with 0 keeps a retracted arm on the first.
  if (!Anime_exec(t)) return;
  const int32_t more = std::max(0, (-x + bias) / 24);
  Anime_set(t, std::min<uint32_t>(first + static_cast<uint32_t>(more), last), 256);
}

// Speeds outward until x reaches -32, then gives the first of three reports, starts the impact
// effect and turns to the slow press. The drill's report byte and the arm's own choice are
// separate: the choice here is read by the impact effect.
void Boss01_arm_c_extend(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* drill = t->parent;
  armChecks(t, true);
  speedUp(t);
  w->distance = Add32(w->distance, w->speed);
  const int16_t x = Int16of(ceilingPlace(t));
  // From 16 pixels out the drill counts as having an arm out, which keeps the drill, arm and cover
  // alive if the defeat begins now. The retraction clears the mark at the same place.
  if (x <= -16) Boss_msg_set(drill, kMsgFirst, kArmOut);
  if (x <= -32) {
    drill->message[kMsgSecond] = 255;
    Boss_make(t, Boss01_Arm_C_Attack_Effect_task, 16, "Boss01_Arm_C_Attack_Effect_task");
    w->speed = kOne;
    w->choice = 1;
    Enemy_next(t, Boss01_arm_c_press);
  }
  armAnimate(t, x, 20, 77, 79);
}

void Boss01_arm_c_press(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* drill = t->parent;
  armChecks(t, true);
  Quake_small();
  // The press runs at a steady pixel a frame along the line, without speedUp, until x has gone
  // from -32 to -48.
  w->distance = Add32(w->distance, kOne);
  const int16_t x = Int16of(ceilingPlace(t));
  // One item for every arming the press clears: the drill may arm again
  // while the arm still presses.
  if (Boss_msg_take(drill, kMsgSecond, kItemArmed)) Enemy_item_make(t, kItemWords, mirrored(t, -70), 300);
  if (x <= -48) {
    // The hold counts this down before testing it, so it lasts 60 frames.
    w->timer = 60;
    w->choice = 2;
    Enemy_next(t, Boss01_arm_c_hold);
  }
  armAnimate(t, x, 20, 77, 79);
}

// Keeps the arm at full reach with the screen still shaking. At the end it gives the second
// report, which takes the drill out of step 2, and resets the speed so that the retraction builds
// up from one pixel again.
void Boss01_arm_c_hold(TASK* t) {
  BOSS01_WORK* w = work(t);
  armChecks(t, true);
  Quake_small();
  const int16_t x = Int16of(ceilingPlace(t));
  if (--w->timer <= 0) {
    t->parent->message[kMsgSecond] = 255;
    w->speed = kOne;
    w->choice = 3;
    Enemy_next(t, Boss01_arm_c_retract);
  }
  armAnimate(t, x, 20, 77, 79);
}

// The way back in, speeding up as the extension did. It takes the arm-out mark off at -16 and
// gives the third report once x is no longer negative; the last step may carry it slightly past 0.
void Boss01_arm_c_retract(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* drill = t->parent;
  armChecks(t, true);
  speedUp(t);
  w->distance = Sub32(w->distance, w->speed);
  const int32_t ux = ceilingPlace(t);
  const int16_t x = Int16of(ux);
  if (x >= -16) Boss_msg_clear(drill, kMsgFirst, kArmOut);
  if (ux >= 0) {
    drill->message[kMsgSecond] = 255;
    w->choice = 4;
    Enemy_next(t, Boss01_arm_c_rest);
  }
  armAnimate(t, x, 10, 77, 79);
}

// Stays in place, animating, until the drill's choice reaches 4 and armChecks ends the task.
void Boss01_arm_c_rest(TASK* t) {
  armChecks(t, true);
  armAnimate(t, Int16of(ceilingPlace(t)), 20, 77, 79);
}

// Goes out to x = -120, with the arm-out mark set from -60. Unlike the ceiling arm it gives no
// report here, since the drill's step 1 covers the whole trip, and it tests its attack on every
// frame of its life.
void Boss01_arm_h_extend(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* drill = t->parent;
  armChecks(t, false);
  speedUp(t);
  w->distance = Sub32(w->distance, w->speed);
  const int16_t x = Int16of(horizontalPlace(t));
  if (x <= -60) Boss_msg_set(drill, kMsgFirst, kArmOut);
  if (x <= -120) {
    w->timer = 60;
    w->choice = 1;
    Enemy_next(t, Boss01_arm_h_hold);
  }
  Enemy_attack(t, &kArmAttack);
  armAnimate(t, x, 0, 57, 61);
}

// Full reach for 60 frames, still attacking; the speed goes back to one pixel for the return.
void Boss01_arm_h_hold(TASK* t) {
  BOSS01_WORK* w = work(t);
  armChecks(t, false);
  const int16_t x = Int16of(horizontalPlace(t));
  if (--w->timer <= 0) {
    w->speed = kOne;
    w->choice = 2;
    Enemy_next(t, Boss01_arm_h_retract);
  }
  Enemy_attack(t, &kArmAttack);
  armAnimate(t, x, 0, 57, 61);
}

void Boss01_arm_h_retract(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK* drill = t->parent;
  armChecks(t, false);
  speedUp(t);
  w->distance = Add32(w->distance, w->speed);
  const int32_t ux = horizontalPlace(t);
  const int16_t x = Int16of(ux);
  // The mark goes at half reach. If the body is already dying, the drill and its parts may end
  // from here on without the arm coming fully home.
  if (x >= -60) Boss_msg_clear(drill, kMsgFirst, kArmOut);
  if (ux >= 0) {
    // The sole report of a horizontal arm. The drill acts on it at the end of its current
    // animation pass, and until then the arm waits in the rest step.
    drill->message[kMsgSecond] = 255;
    w->choice = 3;
    Enemy_next(t, Boss01_arm_h_rest);
  }
  Enemy_attack(t, &kArmAttack);
  armAnimate(t, x, -12, 57, 61);
}

void Boss01_arm_h_rest(TASK* t) {
  armChecks(t, false);
  const int16_t x = Int16of(horizontalPlace(t));
  Enemy_attack(t, &kArmAttack);
  armAnimate(t, x, 0, 57, 61);
}

// Both horizontal arms are the same task at a different height: dy is 19 for the upper and 0 for
// the lower.
void horizontalArm(TASK* t, int16_t dy) {
  BOSS01_WORK* w = work(t);
  onParent(t, 0, dy, 2051);
  Boss_palettes(t, 4611, {4609, 4609, 4623});
  w->anim = 57;
  w->speed = kOne;
  w->distance = 0;
  Anime_set(t, 57, 256);
  w->choice = 0;
  Enemy_enter(t, Boss01_arm_h_extend);
}

// ---- covers ----

void coverStep(TASK* t) {
  TASK* drill = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  const uint16_t choice = work(drill)->choice;
  // The kept animation number tells which arm this covers: 72 belongs to the ceiling arm and lives
  // until choice 4, the others while it is 1. These are the same limits as in armChecks, so cover
  // and arm go together.
  if (work(t)->anim == 72 ? choice == 4 : choice != 1) Task_exit(t);
  partEnds(t, drill->parent, drill);
  Pos_update(t);
  Pal_flash_step(t);
  replay(t);
}

// The number is kept in the work as well as started, because coverStep uses it to tell the kinds
// apart.
void cover(TASK* t, int16_t dy, uint16_t anim, uint16_t priority) {
  onParent(t, 0, dy, priority);
  Boss_palettes(t, 4611, {4609});
  work(t)->anim = anim;
  Anime_set(t, anim, 256);
  t->step = coverStep;
  coverStep(t);
}

// ---- effects on the parts ----

void impactStep(TASK* t) {
  // The impact plays 84 once, repeats 85 while the arm presses and holds, then plays 86 and ends.
  // Its own choice follows this as 0, 1 and 2.
  BOSS01_WORK* w = work(t);
  TASK* arm = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  // An arm's choice of 3 means it has begun to retract. The test on the effect's own choice makes
  // the switch happen once; otherwise 86 would start again each frame and not finish.
  if (w->choice < 2 && work(arm)->choice >= 3) {
    w->choice = 2;
    Anime_set(t, 86, 256);
    Obj_to_map(t);
  }
  t->animeLink->rotation = 32;
  if (!Anime_exec(t)) return;
  if (w->choice == 2) Task_exit(t);
  w->choice = 1;
  Anime_set(t, 85, 256);
}

void sparkStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void spark(TASK* t, int16_t dy, uint32_t anim) {
  onParent(t, 0, dy, kEffectPriority);
  Boss_palettes(t, 0, {4615});
  Anime_set(t, anim, 256);
  t->step = sparkStep;
  sparkStep(t);
}

// ---- the blade ----

void Boss01_blade_step(TASK* t);
void Boss01_blade_launch(TASK* t);
void Boss01_blade_death(TASK* t);

// What the blade does first every frame; false when it has turned to its
// destruction.
bool bladeFrame(TASK* t) {
  // A caller has to return at once on false, as the step has already been changed. The state is
  // set to 0 because the destruction uses that field as its own first-run mark, no longer as a
  // copy of the body's state.
  if (!Task_parent_alive(t)) Task_exit(t);
  if (t->drawFlags2 & kKilled) {
    work(t)->state = 0;
    Enemy_enter(t, Boss01_blade_death);
    return false;
  }
  Pos_update(t);
  itemArming(t);
  Pal_flash_step(t);
  return true;
}

// Follows the body's state by animation. The blade attack has its own step, since it must wait for
// the missile car maker before it may close.
void Boss01_blade_step(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (!bladeFrame(t)) return;
  if (Boss_entered(w->state, w->state_seen)) {
    Anime_set(t, static_cast<uint32_t>(Boss01_blade_anim(w->state)), 256);
    if (w->state == kBladeAttack) return Enemy_enter(t, Boss01_blade_launch);
  }
  // The state's animation starts again on the next frame.
  if (Anime_exec(t)) w->state_seen = 99;
}

// The animation number serves as the step: 24 opens, 25 repeats while the maker works, and 26
// closes and reports to the body.
void Boss01_blade_launch(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (!bladeFrame(t)) return;
  const bool ended = Anime_exec(t) != 0;
  switch (t->anime.number) {
    case 24:
      if (!ended) break;
      // Cleared first, so that during the phase change, when no maker is made, animation 25 moves
      // on to 26 instead of waiting for one.
      w->awaited = kNoTask;
      if (!changeRunning(t->parent))
        w->awaited = Boss_make(t, Boss01_MissileCar_Make_task, 16, "Boss01_MissileCar_Make_task").ref;
      // Bit 1 means a maker is at work, and makerStep clears it. It is set and cleared as a single
      // bit because the same byte holds the armed item.
      Boss_msg_set(t, kMsgSecond, 1);
      Anime_set(t, 25, 256);
      break;
    case 25:
      // A maker never made never clears the bit.
      if (!Boss_msg_test(t, kMsgSecond, 1) || Task_ref_is_none(w->awaited))
        Anime_set(t, 26, 256);
      else if (ended)
        Anime_set(t, 25, 256);
      break;
    default:
      if (!ended) break;
      Boss_msg_set(t->parent, kMsgSecond, 1);
      Enemy_next(t, Boss01_blade_step);
      break;
  }
}

// Runs for 46 frames, with the timer going from 45 down to 0, and throws a pair of blasts whenever
// it is a multiple of 8: at 40, 32, 24, 16, 8 and 0, six pairs in all. The last frame adds the
// closing blasts and tells the body before the task ends.
void Boss01_blade_death(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  if (w->state == 0) {
    Boss_make(t, Boss01_Blade_Death_Hei_task, 32, "Boss01_Blade_Death_Hei_task");
    Anime_set(t, 118, 256);
    w->timer = 45;
    w->state = 1;
  }
  Anime_exec(t);
  if ((w->timer & 7) == 0) {
    // The random part is 0 to 127, so x runs from -70 to 57, mostly spread about the blade's
    // origin. The first blast's y is 0 to 63 and the second's -35 to 28.
    const int16_t x1 = static_cast<int16_t>((Rand_get() & 127) - 70);
    const int16_t y1 = static_cast<int16_t>(Rand_get() & 63);
    Boss_effect(t, "EFECT_BOMB5X7", x1, y1, 48, t->basePriority);
    const int16_t x2 = static_cast<int16_t>((Rand_get() & 127) - 70);
    const int16_t y2 = static_cast<int16_t>((Rand_get() & 63) - 35);
    Boss_effect(t, "EFECT_BOMB2X3", x2, y2, 48, t->basePriority);
    Enemy_se(kSeBigBlast);
  }
  if (--w->timer >= 0) return;
  Boss_effect(t, "EFECT_BOMB3X4", -40, 50, 48, t->basePriority);
  Boss_effect(t, "EFECT_BOMB5X7", -30, 10, 48, t->basePriority);
  Boss_effect(t, "EFECT_BOMB5X7", -70, -10, 48, t->basePriority);
  Efect_rush_start(t, Boss01_first_burst_row());
  Enemy_se(kSeBlast);
  Boss_msg_set(t->parent, kMsgFirst, kBladeGone);
  Task_exit(t);
}

void deathHeiWatch(TASK* t) {
  TASK* blade = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  // The soldier is a task of his own and may be gone before he falls, so he is looked up afresh
  // each frame. The line after next reads through the pointer and relies on Task_exit not coming
  // back.
  TASK* s = Enemy_linked(work(t)->awaited);
  if (!s) Task_exit(t);
  // When he starts to move down, his draw priority changes from one below the blade's to two above
  // it. That is all this task waits for, so it then ends.
  if (s->posLink->vy < 0) {
    s->drawPriority = static_cast<int16_t>(blade->drawPriority + 2);
    Task_exit(t);
  }
}

// ---- the missile cars ----

void makerStep(TASK* t) {
  // The maker lives for one play of its animation. Clearing the blade's bit at the end lets the
  // blade leave animation 25.
  TASK* blade = t->parent;
  TASK* body = blade->parent;
  partEnds(t, body, body);
  if (Obj_erase_get()) Task_exit(t);
  Pos_update(t);
  if (!Anime_exec(t)) return;
  Boss_msg_clear(blade, kMsgSecond, 1);
  Task_exit(t);
}

void carStep(TASK* t) {
  BOSS01_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  const int32_t top = static_cast<int32_t>(Level_value(t, kBoss01CarSpeedLevel)) << 8;
  // Gains a quarter pixel a frame while the speed is not yet past the limit. The test comes before
  // the addition, so with a limit of 4 a car starting at 2 settles at 4.25.
  if (!flipped(t) && p.vx >= -top) p.vx = Sub32(p.vx, 0x4000);
  if (flipped(t) && p.vx <= top) p.vx = Add32(p.vx, 0x4000);
  if (grounded(t))
    Obj_move(t);
  else
    Obj_move_gravity(t);
  // Stopped by a wall: off again.
  if (p.vx == 0) p.vx = mirrored32(t, -2 * kOne);
  Anime_exec(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled) {
    mediumBlast(t);
    // An item falls just from a car destroyed by hits; one that rams something, runs out of time
    // or leaves the screen takes its item with it.
    if (w->flags & kCarItem) Enemy_drop_item(t, kItemWords, 0, 0);
    Task_exit(t);
  }
  // The time runs out 200 frames after launch at the latest. All three of these endings blow the
  // car up, while leaving the screen below ends it without a blast.
  if (Enemy_attack(t, &kCarAttack) || --w->timer <= 0 || Obj_erase_get()) {
    mediumBlast(t);
    Task_exit(t);
  }
  if (Screen_out_dir(t, kShotBox)) Task_exit(t);
}

// ---- the cannon and its shells ----

void Boss01_cannon_open(TASK* t);
void Boss01_cannon_pause(TASK* t);
void Boss01_cannon_shots(TASK* t);
void Boss01_cannon_close(TASK* t);

// Common start of the cannon's four steps: open, pause, shots and close. The phase change ends the
// cannon outright, without the report that Boss01_cannon_close gives.
void cannonFrame(TASK* t) {
  TASK* body = t->parent;
  partEnds(t, body, body);
  if (changeRunning(body) || Obj_erase_get()) Task_exit(t);
  Pos_update(t);
}

void Boss01_cannon_open(TASK* t) {
  cannonFrame(t);
  if (!Anime_exec(t)) return;
  Anime_set(t, 32, 256);
  work(t)->timer = 15;
  Enemy_next(t, Boss01_cannon_pause);
}

void Boss01_cannon_pause(TASK* t) {
  BOSS01_WORK* w = work(t);
  cannonFrame(t);
  replay(t);
  if (--w->timer > 0) return;
  // The timer changes its meaning here, from the pause's countdown to the number of shells fired.
  // cannonFire aims when it reads 0, so a leftover value would make the attack run on an old
  // range.
  w->timer = 0;
  w->loops = level(t, kBoss01CannonShotsLevel);
  Anime_set(t, 33, 256);
  Enemy_next(t, Boss01_cannon_shots);
}

void Boss01_cannon_shots(TASK* t) {
  BOSS01_WORK* w = work(t);
  cannonFrame(t);
  if (!Anime_exec(t)) return;
  // The pause has already started the first pass of 33, so a count of 3 means three passes: that
  // one and two restarts. A count of 1 or less still gives one.
  if (--w->loops > 0) {
    Anime_set(t, 33, 256);
    return;
  }
  Anime_set(t, 34, 256);
  Enemy_next(t, Boss01_cannon_close);
}

void Boss01_cannon_close(TASK* t) {
  cannonFrame(t);
  if (!Anime_exec(t)) return;
  // Any of the bits can serve the body as the sign that the attack is done.
  t->parent->message[kMsgSecond] = 255;
  Task_exit(t);
}

// A trail piece moves by itself under the same gravity step as the shell, and goes when the shell
// does, being its child.
void trailStep(TASK* t) {
  if (!Task_parent_alive(t) || Obj_erase_get()) Task_exit(t);
  Obj_move_gravity(t);
  if (grounded(t) || Screen_out_dir(t, kShotBox)) Task_exit(t);
  replay(t);
}

// In its first five frames the shell leaves a piece at its own starting point with its own
// starting velocity. Each piece thus follows the same arc, one frame further behind than the one
// before.
void shellStep(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (w->loops > 0) {
    // Counted before the piece is made, so one the pool refuses is left out and the rest keep
    // their animation and delay.
    --w->loops;
    TASK* e = Task_make(t, Boss01_CannonBulletEff_task, 16, "Boss01_CannonBulletEff_task");
    if (e != &DummyTask) {
      Obj_set_pos(e, Int16of(w->offset_x), Int16of(w->offset_y));
      TASK_POS& p = *e->posLink;
      p.x = w->offset_x;
      p.y = w->offset_y;
      p.vx = w->distance;
      p.vy = w->speed;
      Pos_update(e);
      Obj_set_flip(t, e);
      work(e)->anim = kTrailAnims[w->loops];
      // The first piece has 4 left and gets one below the shell's draw priority; the last has 0
      // left and gets five below.
      Enemy_priority(e, static_cast<uint16_t>(t->drawPriority - (5 - w->loops)));
    }
  }
  Obj_move_gravity(t);
  if (grounded(t)) {
    smallBlast(t);
    Task_exit(t);
  }
  replay(t);
  if (Enemy_attack(t, &kShellAttack)) {
    smallBlast(t);
    Task_exit(t);
  }
  if (Screen_out_dir(t, kShotBox)) Task_exit(t);
  if (Obj_erase_get()) {
    smallBlast(t);
    Task_exit(t);
  }
}

// ---- the shooter and its rocks ----

void Boss01_shooter_step(TASK* t);
void Boss01_shooter_volley(TASK* t);

void shooterFrame(TASK* t) {
  TASK* body = t->parent;
  partEnds(t, body, body);
  Pos_update(t);
  Pal_flash_step(t);
}

// Between volleys the shooter follows the body's state, and the phase change overrides that with
// idle so that no new volley begins.
void Boss01_shooter_step(TASK* t) {
  BOSS01_WORK* w = work(t);
  shooterFrame(t);
  if (changeRunning(t->parent)) w->state = kIdle;
  if (Boss_entered(w->state, w->state_seen)) {
    if (w->state == kShooterAttack || w->state == kShooterAttack2) {
      Anime_set(t, 94, 256);
      w->timer = 30;
      // The number of rocks in the volley; rockThrow also reads what is left of it to choose each
      // rock's speed.
      w->loops = level(t, w->state == kShooterAttack ? kBoss01RocksLevel : kBoss01Rocks2Level);
      return Enemy_enter(t, Boss01_shooter_volley);
    }
    Anime_set(t, 93, 256);
  }
  // It holds its pose in the states it does not take part in.
  const bool runs = w->state == kIdle || (w->state >= kBladeAttack && w->state <= kShooterAttack2);
  t->animeLink->speed = runs ? 256 : 0;
  replay(t);
}

// Used both by a finished volley and by one cut short by the phase change, so the body gets its
// report either way.
void volleyDone(TASK* t) {
  Anime_set(t, 93, 256);
  Boss_msg_set(t->parent, kMsgSecond, 1);
  Enemy_next(t, Boss01_shooter_step);
}

void Boss01_shooter_volley(TASK* t) {
  BOSS01_WORK* w = work(t);
  shooterFrame(t);
  if (changeRunning(t->parent)) {
    w->state = kIdle;
    return volleyDone(t);
  }
  const bool ended = Anime_exec(t) != 0;
  // Each rock takes two parts: 94 repeats for 30 frames, cut off wherever it stands, then 95 plays
  // once to its end.
  if (t->anime.number == 94) {
    if (--w->timer <= 0)
      Anime_set(t, 95, 256);
    else if (ended)
      Anime_set(t, 94, 256);
    return;
  }
  if (!ended) return;
  // Counted after the throwing animation, so a throw during it still sees the old number: a volley
  // of three reads 3, 2 and 1.
  if (--w->loops > 0) {
    Anime_set(t, 94, 256);
    w->timer = 30;
    return;
  }
  volleyDone(t);
}

void rockBreakAndEnd(TASK* t) {
  Boss01_rock_break(t);
  Task_exit(t);
}

// Twenty frames after it is thrown the rock gives up the draw priority taken from the shooter for
// 0. The first test makes this happen once, whether the rock is still flying or has landed.
void rockCountdown(TASK* t) {
  BOSS01_WORK* w = work(t);
  if (w->loops > 0 && --w->loops == 0) Enemy_priority(t, 0);
}

// Leaving the screen is silent, while a general erase breaks the rock visibly.
void rockEnds(TASK* t) {
  if (Screen_out_dir(t, kRockBox)) Task_exit(t);
  if (Obj_erase_get()) rockBreakAndEnd(t);
}

// The landed rock offers its shape as ground again each frame, until it is shot to pieces or goes
// off screen. If the ground under it goes, it falls again.
void rockLanded(TASK* t) {
  rockCountdown(t);
  if (grounded(t))
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
  if (Anime_exec(t) && t->anime.number == 100) Anime_set(t, 101, 256);
  Hit_regist(t);
  if (GEO_MAP* shape = Geo_map_get(kRockShape)) GeoObj_set(t, shape);
  if (t->drawFlags2 & kKilled) rockBreakAndEnd(t);
  rockEnds(t);
}

// Falls with both attack boxes active, then turns into the platform on touching ground. The
// attacks stop there, as rockLanded makes none.
void rockFlying(TASK* t) {
  rockCountdown(t);
  Obj_move_gravity(t);
  // A hit does not stop it.
  Enemy_attack(t, &kRockAttacks[0]);
  Enemy_attack(t, &kRockAttacks[1]);
  if (grounded(t)) {
    Boss_make(t, Boss01_Rock_EFECT_MIZUBASIRA4X10, 48, "Boss01_Rock_EFECT_MIZUBASIRA4X10");
    Anime_set(t, 100, 256);
    t->step = rockLanded;
  }
  Anime_exec(t);
  rockEnds(t);
}

// ---- the icicles ----

void icicleBreak(TASK* t) {
  Boss01_rock_break(t);
  Task_exit(t);
}

void icicleStep(TASK* t) {
  BOSS01_WORK* w = work(t);
  // The mask keeps the index inside the two tables of four.
  const int kind = w->loops & 3;
  if (w->choice == 0) {
    TASK_POS& p = *t->posLink;
    // A sixteenth of a pixel a frame, so the icicle slides down a little under 4 pixels in the 60
    // frames before it drops.
    p.y = Sub32(p.y, 0x1000);
    Pos_update(t);
    if (--w->timer <= 0) {
      // The timer is past its last multiple of 16 by now, so pebbles fall at 48, 32 and 16, three
      // in all; at 0 this branch comes first and the drop begins.
      w->choice = 1;
    } else if ((w->timer & 15) == 0) {
      // Made under Object_Parent, not the icicle, so a pebble goes on falling if the icicle breaks
      // first.
      TASK* pebble = Task_make_child(&Object_Parent, Boss01_Rock_Effect_task, 48, "Boss01_Rock_Effect_task");
      if (pebble != &DummyTask) {
        Obj_set_pos(pebble, mapX(t), 216);
        Enemy_priority(pebble, kEffectPriority);
      }
      Enemy_se(kSeBlast);
    }
  } else {
    // The body that can be hit is given when the fall starts; the task sets none while the icicle
    // still shakes.
    t->hitDef = &kIcicleBodies[kind];
    Obj_move_gravity(t);
    if (grounded(t)) icicleBreak(t);
  }
  Anime_exec(t);
  if (Screen_out_dir(t, kIcicleBox)) Task_exit(t);
  if (Obj_erase_get()) icicleBreak(t);
  // Any hit breaks it, whatever its hit points.
  if (Hit_regist(t)) icicleBreak(t);
  if (Enemy_attack(t, &kIcicleAttacks[kind])) icicleBreak(t);
}

// ---- the small effects ----

void blastStep(TASK* t) {
  if (Anime_exec(t) || Screen_out(t, kBlastBox)) Task_exit(t);
}
void splashStep(TASK* t) {
  if (Anime_exec(t) || Screen_out(t, kSplashBox)) Task_exit(t);
}
// Ends on ground or off screen; the end of its animation does not matter.
void pieceStep(TASK* t) {
  Obj_move_gravity(t);
  if (grounded(t) || Screen_out(t, kPieceBox)) Task_exit(t);
  Anime_exec(t);
}

void oneShotStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- the call rows ----

// 94: one missile car from the maker, unless the phase change runs.
void missileCarLaunch(TASK* maker, AnimOperands&) {
  TASK* blade = maker->parent;
  if (changeRunning(blade->parent)) return;
  TASK* car = Task_make(maker, Boss01_MissileCar_task, 16, "Boss01_MissileCar_task");
  // Leaving here before the item is taken keeps it armed for the next car.
  if (car == &DummyTask) return;
  Obj_set_flip(maker, car);
  Obj_at_parent(car, 0, 0);
  Pos_update(car);
  // Taking the item clears the bit, so one arming gives one car its item. The flag is what carStep
  // reads when the car is destroyed.
  if (Boss_msg_take(blade, kMsgSecond, kItemArmed)) work(car)->flags |= kCarItem;
}

// 95: one shell; the attack's first aims.
void cannonFire(TASK* cannon, AnimOperands&) {
  BOSS01_WORK* w = work(cannon);
  // The muzzle lies 80 pixels ahead, and the aim is measured from there, not from the cannon's
  // origin.
  const int16_t dx = mirrored(cannon, -80);
  TASK* shell = Task_make_child(&Object_Parent, Boss01_CannonBullet_task, 16, "Boss01_CannonBullet_task");
  if (shell != &DummyTask) Obj_set_child(cannon, shell, -80, 70);
  // Just the first shell of an attack looks at the player; the following ones step down from that
  // range. Aim, count and step go on even when the pool refuses a shell, so the pattern keeps its
  // shape.
  if (w->timer == 0) {
    TASK* p = nullptr;
    // With nobody in play the answer is player 1's record, aimed at all the
    // same.
    Player_target(cannon, &p);
    w->range = Boss01_cannon_aim(mapX(p) - (mapX(cannon) + dx), flipped(cannon));
  }
  ++w->timer;
  if (shell != &DummyTask) work(shell)->range = w->range;
  w->range = Boss01_cannon_next(w->range, flipped(cannon));
}

// 96 and 97: the drill's sparks.
void drillHEffect(TASK* drill, AnimOperands&) {
  Boss_make(drill, Boss01_Drill_H_Effect_task, 16, "Boss01_Drill_H_Effect_task");
}
void drillCEffect(TASK* drill, AnimOperands&) {
  Boss_make(drill, Boss01_Drill_C_Effect_task, 16, "Boss01_Drill_C_Effect_task");
}

// 98: the shooter's muzzle effect.
void shooterEffect(TASK* shooter, AnimOperands&) {
  Boss_make(shooter, Boss01_Shooter_Effect_task, 16, "Boss01_Shooter_Effect_task");
}

// 99: one rock, its speed by the throws left (before this one is counted).
void rockThrow(TASK* shooter, AnimOperands&) {
  // The speed is set from outside after the task is made, since Boss01_RockBullet_task sets none
  // of its own.
  TASK* rock = Task_make(shooter, Boss01_RockBullet_task, 16, "Boss01_RockBullet_task");
  if (rock == &DummyTask) return;
  Obj_set_child(shooter, rock, -48, 152);
  int16_t vx = 0, vy = 0;
  Boss01_rock_velocity(work(shooter)->loops, &vx, &vy);
  rock->posLink->vx = Px(mirrored(shooter, vx));
  rock->posLink->vy = Px(vy);
}

}  // namespace

// ---- the rules ----

int Boss01_drill_anim(uint16_t state, int16_t phase) {
  // The closing ram (18 to 20) shares the charge's animations (1 to 3): 10 to 12 in the first
  // phase and 42 to 44 in the second. What the tests above leave adds 9 or 41, so idle is 9 or 41
  // and the retreat, 5, is 14 or 46.
  if (state >= kCeilingArm && state <= kLowerArm) return -1;
  if (state >= kBladeAttack && state <= kShooterAttack) return 9;
  if (state == kShooterAttack2) return 41;
  if (state == kClosing) return 39;
  if (state == kReopening) return 40;
  if (state >= kCloseStart && state <= kCloseEnd) return (phase ? 42 : 10) + state - kCloseStart;
  return state + (phase ? 41 : 9);
}

int Boss01_blade_anim(uint16_t state) {
  // In the ram states the number is the state itself, 18 to 20, which is also what the charge
  // states 1 to 3 give with 17 added. In the cannon and shooter attacks the blade keeps its idle
  // animation, 17.
  if (state == kBladeAttack) return 24;
  if (state == kCannonAttack || state == kShooterAttack) return 17;
  if (state >= kCloseStart && state <= kCloseEnd) return state;
  return state + 17;
}

int16_t Boss01_cannon_aim(int32_t d, bool flipped) {
  // Just the size of the distance counts; the side comes from the flip, so a player behind the
  // cannon is still answered with a shot forward. Unflipped, -200 gives -170 and 10 gives -60.
  const int16_t limited = static_cast<int16_t>(std::clamp<int32_t>(std::abs(d), 60, 170));
  return flipped ? limited : static_cast<int16_t>(-limited);
}

int16_t Boss01_cannon_next(int16_t range, bool flipped) {
  // Each shell falls 30 pixels shorter until the range is 40 or less: 170, 140, 110, 80, 50, 20,
  // and then 20 again. A first range of 60 goes to 30 and stays.
  if (flipped && range > 40) return static_cast<int16_t>(range - 30);
  if (!flipped && range < -40) return static_cast<int16_t>(range + 30);
  return range;
}

void Boss01_rock_velocity(int16_t n, int16_t* vx, int16_t* vy) {
  // With three or more throws left the speed is 4, then 3 and 2 for the last two, so the rocks of
  // a volley land closer and closer. Both parts have the same size, a throw at 45 degrees.
  const int16_t v = n <= 3 ? static_cast<int16_t>(n + 1) : 4;
  *vx = static_cast<int16_t>(-v);
  *vy = v;
}

// ---- the drill ----

void Boss01_Drill_task(TASK* t) {
  onParent(t, 0, 0, 2051);
  Boss_palettes(t, 4611, {4609});
  Anime_set(t, 9, 256);
  Enemy_enter(t, Boss01_drill_step);
}

void Boss01_Arm_C_Attack_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  onParent(t, 0, 0, 2052);
  Boss_palettes(t, 4611, {4609, 4609, 4623});
  w->anim = 77;
  w->distance = 0;
  w->speed = kOne;
  Anime_set(t, 77, 256);
  w->choice = 0;
  Enemy_enter(t, Boss01_arm_c_extend);
}

void Boss01_Arm_C_Cover_task(TASK* t) { cover(t, 0, 72, 2054); }

void Boss01_Arm_C_Attack_Effect_task(TASK* t) {
  onParent(t, -80, 144, kEffectPriority);
  Boss_palettes(t, 0, {4615});
  work(t)->choice = 0;
  Anime_set(t, 84, 256);
  t->step = impactStep;
  impactStep(t);
}

void Boss01_Arm_U_Attack_task(TASK* t) { horizontalArm(t, 19); }
void Boss01_Arm_U_Cover_task(TASK* t) { cover(t, 19, 53, 2053); }
void Boss01_Arm_L_Attack_task(TASK* t) { horizontalArm(t, 0); }
void Boss01_Arm_L_Cover_task(TASK* t) { cover(t, 0, 53, 2053); }

void Boss01_Drill_C_Effect_task(TASK* t) { spark(t, 0, 82); }
// The spark is raised by the same 19 pixels as the upper arm; the state is read from the drill
// that made it.
void Boss01_Drill_H_Effect_task(TASK* t) { spark(t, work(t->parent)->state == kUpperArm ? 19 : 0, 81); }

// ---- the blade ----

void Boss01_Blade_task(TASK* t) {
  onParent(t, 0, 0, 2053);
  Boss_palettes(t, 4611, {4609});
  Anime_set(t, 17, 256);
  Enemy_enter(t, Boss01_blade_step);
}

void Boss01_Blade_Death_Hei_task(TASK* t) {
  TASK* blade = t->parent;
  Obj_flip_parent(t);
  Obj_at_parent(t, 0, 0);
  Pos_update(t);
  Enemy_priority(t, blade->basePriority);
  work(t)->awaited = kNoTask;
  TASK* s = Task_make_child(&Object_Parent, soldier::Hei_chg_hongkong, 16, "Hei_chg_hongkong");
  if (s != &DummyTask) {
    Obj_set_child(t, s, -60, 20);
    // Starts one below the blade's draw priority; deathHeiWatch raises him when he begins to fall.
    s->drawPriority = static_cast<int16_t>(blade->drawPriority - 1);
    Enemy_state_note(s, "Hei_chg_hongkong");
    work(t)->awaited = Task_ref(s);
  }
  t->step = deathHeiWatch;
}

void Boss01_MissileCar_Make_task(TASK* t) {
  onParent(t, 0, 0, 2048);
  Boss_palettes(t, 0, {4614});
  Anime_set(t, 28, 256);
  t->step = makerStep;
  makerStep(t);
}

void Boss01_MissileCar_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  Obj_set(t, kBoss01Bank);
  Pal_release(t);
  Boss_palettes(t, 4621, {4614});
  Enemy_priority(t, kShotPriority);
  t->hitPoints = level(t, kBoss01CarHpLevel);
  Hit_no_score(t);
  Anime_set(t, 29, 256);
  Obj_to_map(t);
  TASK_POS& p = *t->posLink;
  // Moves the car 64 pixels forward of the maker's place, to the left when unflipped and to the
  // right when flipped.
  p.x = Sub32(p.x, Px(mirrored(t, 64)));
  p.vx = mirrored32(t, -2 * kOne);
  p.vy = 0;
  Pos_update(t);
  w->timer = 200;
  t->step = carStep;
  carStep(t);
}

// ---- the cannon ----

void Boss01_Cannon_task(TASK* t) {
  onParent(t, 0, 0, 2048);
  Boss_palettes(t, 0, {4612, 4613});
  work(t)->timer = 0;
  Anime_set(t, 31, 256);
  Enemy_enter(t, Boss01_cannon_open);
}

// Reads the range that cannonFire wrote into the work after making the task, so the maker has to
// fill it before this first runs.
void Boss01_CannonBullet_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  Obj_set(t, kBoss01Bank);
  Enemy_priority(t, kShotPriority);
  Boss_palettes(t, 0, {4613});
  Anime_set(t, 36, 256);
  int32_t vx = w->range, vy = 16;
  // vx and vy go in as the target's offset and come back as the velocity. The last argument is
  // half the range, at most 35: a range of -170 gives 35, and -50 gives 25. The third wraps to a
  // negative 16-bit number.
  Ballistic_vel(&vx, &vy, static_cast<int16_t>(44128), static_cast<int16_t>(std::min(std::abs(w->range) / 2, 35)));
  TASK_POS& p = *t->posLink;
  p.vx = vx;
  p.vy = vy;
  // Start and velocity are kept apart from the position record, which gravity changes from the
  // first frame on, because the five trail pieces are built from them.
  w->offset_x = p.x;
  w->offset_y = p.y;
  w->distance = vx;
  w->speed = vy;
  w->loops = 5;
  t->step = shellStep;
  shellStep(t);
}

void Boss01_CannonBulletEff_task(TASK* t) {
  Obj_set(t, kBoss01Bank);
  Boss_palettes(t, 0, {4613});
  // The animation is chosen by shellStep, which writes it after making the task.
  Anime_set(t, work(t)->anim, 256);
  t->step = trailStep;
  trailStep(t);
}

// ---- the shooter ----

void Boss01_Shooter_task(TASK* t) {
  onParent(t, 0, 0, 2047);
  Boss_palettes(t, 4611, {4609, 4609});
  Anime_set(t, 93, 256);
  Enemy_enter(t, Boss01_shooter_step);
}

void Boss01_Shooter_Effect_task(TASK* t) {
  onParent(t, 0, 0, static_cast<uint16_t>(t->parent->basePriority));
  // One above the shooter's draw priority; the base priority is the same as the shooter's.
  t->drawPriority = static_cast<int16_t>(t->parent->drawPriority + 1);
  Boss_palettes(t, 0, {4618});
  Anime_set(t, 97, 256);
  t->step = oneShotStep;
  oneShotStep(t);
}

void Boss01_RockBullet_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  Obj_set(t, kBoss01Bank);
  t->hitPoints = level(t, kBoss01RockHpLevel);
  Hit_no_score(t);
  t->hitDef = nullptr;
  Boss_palettes(t, 4617, {4616});
  t->drawPriority = t->parent->drawPriority;
  Anime_set(t, 99, 256);
  // Frames until rockCountdown changes the draw priority.
  w->loops = 20;
  t->step = rockFlying;
  rockFlying(t);
}

void Boss01_Rock_EFECT_MIZUBASIRA4X10(TASK* t) {
  smallEffect(t, 24, 135, 4620);
  Obj_copy_pos(t->parent, t, 0, 48);
  Enemy_priority(t, kSplashPriority);
  Enemy_se(74);
  t->step = splashStep;
  splashStep(t);
}

void Boss01_Rock_BOMB3X4(TASK* t) {
  smallEffect(t, 23, 20, 4619);
  Enemy_priority(t, kSplashPriority);
  t->step = blastStep;
  blastStep(t);
}

void Boss01_Rock_Effect_task(TASK* t) {
  smallEffect(t, 24, (Rand_get() & 1) ? 109 : 108, 2610);
  t->step = pieceStep;
  pieceStep(t);
}

// Used by rocks and icicles alike. It makes one blast and two pieces thrown to opposite sides, and
// leaves ending the task to the caller.
void Boss01_rock_break(TASK* t) {
  TASK* b = Task_make(t, Boss01_Rock_BOMB3X4, 48, "Boss01_Rock_BOMB3X4");
  if (b != &DummyTask) Obj_set_child(t, b, 0, 0);
  for (int side : {-1, 1}) {
    TASK* piece = Task_make(t, Boss01_Rock_Effect_task, 48, "Boss01_Rock_Effect_task");
    // Both random numbers are drawn before the test for a refused piece, so the random sequence
    // advances equally either way. The piece gets 2 to 5 pixels a frame sideways and 3 to 6
    // upward.
    const int16_t vx = static_cast<int16_t>(side * (2 + (Rand_get() & 3)));
    const int16_t vy = static_cast<int16_t>(3 + (Rand_get() & 3));
    if (piece == &DummyTask) continue;
    Obj_set_child(t, piece, 0, 0);
    piece->posLink->vx = Px(vx);
    piece->posLink->vy = Px(vy);
  }
  Enemy_se(kSeBlast);
}

void Boss01_Icicl_task(TASK* t) {
  BOSS01_WORK* w = work(t);
  Obj_set(t, kBoss01Bank);
  // The kind, 0 to 3, stays in this field for life: it picks the animation here and the attack and
  // body boxes in icicleStep.
  w->loops = static_cast<int16_t>(Rand_get() & 3);
  Anime_set(t, 88 + static_cast<uint32_t>(w->loops), 256);
  w->timer = 60;
  w->choice = 0;
  t->hitPoints = level(t, kBoss01IcicleHpLevel);
  Hit_no_score(t);
  t->hitDef = nullptr;
  Enemy_priority(t, kShotPriority);
  Boss_palettes(t, 0, {4616, 4616, 4622});
  t->step = icicleStep;
  icicleStep(t);
}

// Ties the numbers that animations call to the functions above. The first parameter of each is the
// task whose animation makes the call: the maker for 94, the cannon for 95, the drill for 96 and
// 97, and the shooter for 98 and 99.
void Boss01_calls_register() {
  Anim_call_register(94, kOwnerBosses, "Boss01_missilecar_launch", 0, missileCarLaunch);
  Anim_call_register(95, kOwnerBosses, "Boss01_cannon_fire", 0, cannonFire);
  Anim_call_register(96, kOwnerBosses, "Boss01_drill_h_effect", 0, drillHEffect);
  Anim_call_register(97, kOwnerBosses, "Boss01_drill_c_effect", 0, drillCEffect);
  Anim_call_register(98, kOwnerBosses, "Boss01_shooter_effect", 0, shooterEffect);
  Anim_call_register(99, kOwnerBosses, "Boss01_rock_throw", 0, rockThrow);
}

}  // namespace boss

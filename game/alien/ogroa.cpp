// The Ogroa and its gold variant, their bubbles and eyes, and the shared facing and ceiling routines.
#include "game/alien/ogroa.h"

#include <cstdio>
#include <cstdlib>

#include "game/alien/alien_common.h"
#include "game/common/ease.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"

namespace alien {

using namespace enemy;

namespace {

// Drives the body as a chain of states: an entry function sets the animation and speeds and
// installs a step, which runs once a frame to move, animate and test the map and target. Most body
// steps finish in endOfFrame, which settles hits, death and leaving the screen. When several tests
// in a step request a state, the later request replaces the earlier, so their order is their
// priority. Floor and ceiling share most states through the surface field, which after set-up only
// landAcross changes. Bubbles and eyes are tasks made by animation calls and reuse the same work
// structure. Positive y is up throughout.
constexpr uint16_t kBodyPriority = 0x8820;
constexpr uint16_t kShotPriority = 0xE0EF;
constexpr uint8_t kSeen = 0x01, kGold = 0x02;

const ATTACK_DEF kFloorDetect{{-128, -32, 128, 96}, 6, 0, 1, 0, nullptr};
// A narrow column from the body down to 256 px below it, because the eye falls straight down. The
// floor box instead reaches 128 px to one side.
const ATTACK_DEF kCeilingDetect{{-20, -256, 32, 256}, 6, 0, 1, 0, nullptr};
const ATTACK_DEF kBubbleAttack{{-4, -4, 8, 8}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kEyeAttack{{-6, -6, 12, 12}, 6, 28, 1, 16, nullptr};
const HIT_DEF kBubbleBody{6, 2, nullptr, 0, 0, {-8, -8, 16, 16}, nullptr};
const HIT_DEF kEyeBody{6, 2, nullptr, 0, 0, {-10, -10, 20, 20}, nullptr};

const int16_t kExitBox[4] = {-16, -32, 40, 72};
const int16_t kAttackBox[4] = {32, 16, -64, 32};
const int16_t kShotExitBox[4] = {-16, -16, 32, 32};

constexpr int32_t kHopSpeed = 0x28000;  // 2.5
constexpr int32_t kHopRise = 0x8A000;   // 8.625
constexpr int32_t kDrift = 0x100000;    // 16.0
constexpr int32_t kTurnOverAt = 0x20000;

OGROA_WORK* work(TASK* t) { return Task_work<OGROA_WORK>(t); }
TASK* target(TASK* t) { return Alien_linked(work(t)->target); }
bool onCeiling(TASK* t) { return work(t)->surface == 1; }
bool gold(TASK* t) { return (work(t)->flags & kGold) != 0; }

void fields(TASK* t, std::string& out) {
  const OGROA_WORK* w = work(t);
  char text[48];
  std::snprintf(text, sizeof text, " sf %d tv %u", w->surface, w->turnedOver);
  out += text;
}
const EnemyFamily kOgroaFamily{true, fields};
const EnemyFamily kShotFamily{false, nullptr};

// Variable 0 is the blink count (16 bits), variable 1 the bubbles left; a
// body on the ceiling casts no shadow.
uint8_t animate(TASK* t) {
  OGROA_WORK* w = work(t);
  int32_t* vars = Game_Work.animeVars;
  if (onCeiling(t)) Shadow_off();
  // The animation variables are one global set, so this task's counts are loaded just before the
  // script runs and read back straight after. A script call that changes a count must write it to
  // animeVars too, or the read-back undoes the change.
  vars[0] = w->blink;
  vars[1] = w->bubblesLeft;
  const uint8_t ended = Anime_exec(t);
  w->blink = static_cast<int16_t>(vars[0]);
  w->bubblesLeft = static_cast<uint8_t>(vars[1]);
  return ended;
}

void setTarget(TASK* t, TASK* p) { work(t)->target = Alien_ref(p); }

// The refresh: true while a player target stays; false when the target was
// picked afresh (or none is in play).
bool refresh(TASK* t) {
  OGROA_WORK* w = work(t);
  TASK* now = target(t);
  uint8_t index = 0;
  TASK* p = nullptr;
  if (now && Player_index_of(now, &index)) {
    // With the timer at 80, eighty calls pass and the 81st picks again. The count is of calls, not
    // frames: floorWalkStep and ceilingCrawlStep call this directly and again through
    // targetBehind, so there a new pick comes after about 40 frames.
    if (w->retarget-- != 0) return true;
    w->retarget = 80;
    if (Player_target(t, &p) != 0) {
      w->target = kNoTask;
      return false;
    }
    setTarget(t, p);
    return true;
  }
  Player_target(t, &p);
  setTarget(t, p);
  w->retarget = 80;
  return false;
}

// The -16 leaves a dead band so that the Ogroa does not turn back and forth over a player at its
// own x. Facing right at x 100, a target at 84 gives 16 - 16 = 0 and is not behind; one at 83
// gives 1 and is.
bool targetBehind(TASK* t) { return refresh(t) && Ogro_Near_Front(t, target(t), -16); }

bool leapTest(TASK* t) {
  // Only movement 1 may leap, so for the other kinds this is false without a probe. The probe
  // looks 240 px towards the opposite surface and reads Map_result, which holds the answer to the
  // latest map query only.
  if (work(t)->movement != 1) return false;
  if (onCeiling(t)) {
    Map_try_move(t, 0, -240);
    return (Map_result() & kMapGround) != 0;
  }
  Map_try_move(t, 0, 240);
  return (Map_result() & kMapCeiling) != 0;
}

int16_t speedPixels(TASK* t) { return whole(t->groundSpeed); }
// Looks as far ahead as one frame's travel, so groundSpeed must be set before asking. That is why
// Ogroa_decide sets the speed first and stops the body again if the answer is a wall.
bool wallAhead(TASK* t) {
  Map_can_walk(t, speedPixels(t));
  return (Map_result() & kMapWall) != 0;
}
bool groundEndsAhead(TASK* t) { return Map_can_walk(t, speedPixels(t)) == 0; }

// Fall, hop and leap: both speeds a thirty-second of the way to their pull.
void drift(TASK* t) {
  TASK_POS& p = *t->posLink;
  const int32_t pull = onCeiling(t) ? kDrift : -kDrift;
  // Each speed closes a thirty-second of its gap to the pull, so vy approaches 16 px a frame
  // without passing it. A hop starting at 8.625 loses (16 + 8.625) / 32, about 0.77, in its first
  // frame and less in each later one. The x speed is drawn back to groundSpeed the same way.
  p.vy = Add32(p.vy, Sub32(pull, p.vy) >> 5);
  p.vx = Add32(p.vx, Sub32(t->groundSpeed, p.vx) >> 5);
  Obj_move(t);
}

// ---- the states ----

void Ogroa_look(TASK* t);
void Ogroa_decide(TASK* t);
void Ogroa_floor_walk(TASK* t);
void Ogroa_ceiling_crawl(TASK* t);
void Ogroa_bubbles(TASK* t);
void Ogroa_eye_drop(TASK* t);
void Ogroa_turn(TASK* t);
void Ogroa_fall(TASK* t);
void Ogroa_hop(TASK* t);
void Ogroa_landing(TASK* t);
void Ogroa_leap_across(TASK* t);
void Ogroa_turn_over(TASK* t);
void Ogroa_turned_over(TASK* t);
void Ogroa_death(TASK* t);
void Ogroa_gold_decide(TASK* t);
void Ogroa_gold_run(TASK* t);
void Ogroa_high_hop(TASK* t);
void Ogroa_gold_crawl(TASK* t);
void floorWalkStep(TASK* t);
void ceilingCrawlStep(TASK* t);
void lookStep(TASK* t);

void endOfFrame(TASK* t) {
  OGROA_WORK* w = work(t);
  if (Hit_regist(t) && gold(t)) {
    static const uint16_t kItem[7] = {27, 0, 0, 0, 0, 0, 0xFFFF};
    Enemy_item_make(t, kItem, 0, 10);
  }
  t->hitStrength = 0;
  if (killed(t)) {
    if (gold(t)) Enemy_award_popup(static_cast<uint8_t>((t->attackFlags >> 2) & 3), 5, t, 0, 0);
    // Requested after the step's own tests, so a kill outranks whatever state the step had chosen
    // in the same frame.
    Enemy_next(t, Ogroa_death);
  }
  Alien_off_screen_end(t, w->flags, kSeen, kPointBox, kExitBox, kExitBox);
}

// The walking and crawling steps stand still for an Ogroa that only watches.
void toWalkStep(TASK* t) {
  // Sets the step directly and leaves the watching animation running. The caller has zeroed the
  // speeds, so the walking step serves only for its attack, target and turn tests.
  t->step = onCeiling(t) ? ceilingCrawlStep : floorWalkStep;
  Enemy_state_note(t, onCeiling(t) ? "Ogroa_ceiling_crawl" : "Ogroa_floor_walk");
}

void lookStep(TASK* t) {
  OGROA_WORK* w = work(t);
  Obj_map_check(t);
  Obj_set_priority(t);
  animate(t);
  if (w->lookTimer > 0) --w->lookTimer;
  // The look ends only when its timer has run out and the target is an established one; a freshly
  // picked target makes refresh return false and costs at least one more frame. A watcher gets
  // attackTimer 0 here, so it may attack at its first walking step.
  if (w->lookTimer == 0 && refresh(t)) {
    if (w->movement == 2) {
      t->groundSpeed = 0;
      w->attackTimer = 0;
      w->crawlSpeed = 0;
      toWalkStep(t);
    } else {
      Enemy_next(t, Ogroa_decide);
    }
  }
  if (targetBehind(t)) Enemy_next(t, Ogroa_turn);
  if (!onCeiling(t) && !Task_on_ground(t)) Enemy_next(t, Ogroa_fall);
  endOfFrame(t);
}
void Ogroa_look(TASK* t) {
  OGROA_WORK* w = work(t);
  Anime_set(t, onCeiling(t) ? 11 : 1, 256);
  Obj_stop(t);
  // For a watcher the pause is the attack timer itself, so the gap stored after an attack, or the
  // first delay from set-up, is spent here rather than in the walk.
  w->lookTimer = w->movement == 2 ? w->attackTimer : 16;
  Enemy_then(t, lookStep);
}

void Ogroa_decide(TASK* t) {
  OGROA_WORK* w = work(t);
  if (onCeiling(t)) {
    if ((Rand_get() & 7) == 0 && leapTest(t)) {
      Enemy_next(t, Ogroa_leap_across);
    } else {
      Anime_set(t, 12, 256);
      w->crawlSpeed = static_cast<int16_t>(facesRight(t) ? 512 : -512);
      Enemy_next(t, Ogroa_ceiling_crawl);
    }
  } else if ((Rand_get() & 7) == 0) {
    // One roll in eight hops. Only if that fails is a second number drawn, so a leap is tried in 7
    // of 64 cases, and leapTest must still find a ceiling.
    Enemy_next(t, Ogroa_hop);
  } else if ((Rand_get() & 7) == 0 && leapTest(t)) {
    Enemy_next(t, Ogroa_leap_across);
  } else {
    t->groundSpeed = fwd32(t, 0x20000);
    if (!wallAhead(t)) {
      Anime_set(t, 2, 256);
      Enemy_next(t, Ogroa_floor_walk);
    } else {
      Obj_stop(t);
      // Goes back to the look step without its entry, so lookTimer stays at 0 and the decision is
      // tried again as soon as the target holds. Each try rolls afresh, and so a hop can get it
      // away from the wall.
      t->step = lookStep;
    }
  }
  endOfFrame(t);
}

void attackTimerDown(OGROA_WORK* w) {
  if (w->attackTimer > 0) --w->attackTimer;
}

void floorWalkStep(TASK* t) {
  OGROA_WORK* w = work(t);
  Obj_move_ground(t);
  Obj_set_priority(t);
  animate(t);
  attackTimerDown(w);
  // The tests run from the least to the most pressing: an attack gives way to a wall or a lost
  // target, those to a turn, that to a hop at the end of the ground, and having no ground
  // underfoot outranks them all.
  if (w->attackTimer == 0 && !Screen_out(t, kAttackBox) && Enemy_attack(t, &kFloorDetect)) Enemy_next(t, Ogroa_bubbles);
  if (wallAhead(t)) Enemy_next(t, Ogroa_look);
  if (!refresh(t)) Enemy_next(t, Ogroa_look);
  if (targetBehind(t)) Enemy_next(t, Ogroa_turn);
  if (groundEndsAhead(t)) Enemy_next(t, Ogroa_hop);
  if (!Task_on_ground(t)) Enemy_next(t, Ogroa_fall);
  endOfFrame(t);
}
void Ogroa_floor_walk(TASK* t) { Enemy_then(t, floorWalkStep); }

// One frame along the ceiling: true while the Ogroa still clings.
bool crawl(TASK* t) {
  OGROA_WORK* w = work(t);
  if (w->movement == 2) return true;
  TASK_POS& p = *t->posLink;
  const int32_t x = p.x, y = p.y;
  const PosRef parent = p.parent;
  // crawlSpeed has 8 fraction bits and positions have 16, hence the shift: 512 becomes 0x20000, or
  // 2 px a frame. The polar vector is then given a quarter turn, (x, y) to (-y, x), so that the
  // body moves along the surface and not into it.
  const int32_t v = Shl32(w->crawlSpeed, 8);
  Vel along = Alien_polar(v, w->surfaceAngle);
  p.vx = Neg32(along.y);
  p.vy = along.x;
  Obj_move(t);
  if (!(t->drawFlags2 & kCeiling)) {
    // The move along may leave a ceiling that curves away, so the body is pressed the same
    // distance towards the surface to find it again. The absolute speed keeps this push in the
    // same direction whichever way it crawls.
    const Vel into = Alien_polar(Abs32(v), w->surfaceAngle);
    p.vx = Neg32(into.x);
    p.vy = Neg32(into.y);
    Obj_move(t);
  }
  if (t->drawFlags2 & kCeiling) {
    w->surfaceAngle = static_cast<uint8_t>(Map_wall_angle() >> 8);
    return true;
  }
  // No ceiling within reach: the position is put back with its parent, since x and y are relative
  // to that parent, and the map state is refreshed for the restored place. The ceiling flag is
  // cleared and the caller decides what follows.
  p.x = x;
  p.y = y;
  p.parent = parent;
  Obj_map_check(t);
  t->drawFlags2 &= static_cast<uint8_t>(~kCeiling);
  return false;
}

void ceilingCrawlStep(TASK* t) {
  OGROA_WORK* w = work(t);
  // The step returns here because Ogroa_look already runs its own first step with its own end of
  // frame; carrying on would process the frame twice.
  if (!crawl(t)) return Enemy_enter(t, Ogroa_look);
  Obj_map_check(t);
  Obj_set_priority(t);
  animate(t);
  attackTimerDown(w);
  if (w->attackTimer == 0 && !Screen_out(t, kAttackBox) && Enemy_attack(t, &kCeilingDetect))
    Enemy_next(t, Ogroa_eye_drop);
  if (!refresh(t)) Enemy_next(t, Ogroa_look);
  if (targetBehind(t)) Enemy_next(t, Ogroa_turn);
  endOfFrame(t);
}
void Ogroa_ceiling_crawl(TASK* t) { Enemy_then(t, ceilingCrawlStep); }

void attackStep(TASK* t) {
  OGROA_WORK* w = work(t);
  Obj_map_check(t);
  Obj_set_priority(t);
  if (animate(t)) {
    w->attackTimer = w->attackGap;
    Enemy_next(t, Ogroa_look);
  }
  endOfFrame(t);
}
void Ogroa_bubbles(TASK* t) {
  OGROA_WORK* w = work(t);
  // The script sees this count as variable 1 and each bubbleCall takes one off, so it has to be
  // set before the animation first runs.
  w->bubblesLeft = static_cast<uint8_t>(w->bubblesPerBurst);
  Anime_set(t, w->bubblesPerBurst > 1 ? 21 : 20, 256);
  Enemy_then(t, attackStep);
}
void Ogroa_eye_drop(TASK* t) {
  Anime_set(t, 16, 256);
  Enemy_then(t, attackStep);
}

void turnStep(TASK* t) {
  Obj_set_priority(t);
  if (animate(t)) Enemy_next(t, Ogroa_look);
  endOfFrame(t);
}
void Ogroa_turn(TASK* t) {
  Anime_set(t, onCeiling(t) ? 14 : 5, 256);
  Obj_stop(t);
  Enemy_then(t, turnStep);
}

void fallStep(TASK* t) {
  drift(t);
  Obj_set_priority(t);
  animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Ogroa_landing);
  endOfFrame(t);
}
void Ogroa_fall(TASK* t) {
  Anime_set(t, 1, 256);
  Obj_stop(t);
  t->posLink->vy = 0;
  Enemy_then(t, fallStep);
}
void hopStart(TASK* t, int32_t rise) {
  Anime_set(t, 3, 256);
  t->groundSpeed = fwd32(t, kHopSpeed);
  t->posLink->vy = rise;
  // Starting vx at groundSpeed leaves drift nothing to correct in x, so the hop has its full
  // forward speed from the first frame.
  t->posLink->vx = t->groundSpeed;
}
void Ogroa_hop(TASK* t) {
  hopStart(t, kHopRise);
  Enemy_then(t, fallStep);
}

void landingStep(TASK* t) {
  Obj_set_priority(t);
  if (animate(t)) {
    if (!gold(t))
      Enemy_next(t, Ogroa_look);
    else if (onCeiling(t))
      Enemy_next(t, Ogroa_gold_crawl);
    else
      Enemy_next(t, Ogroa_gold_decide);
  }
  endOfFrame(t);
}
void Ogroa_landing(TASK* t) {
  Anime_set(t, onCeiling(t) ? 13 : 4, 256);
  Enemy_then(t, landingStep);
}

// Lands on the opposite surface: true when it has.
bool landAcross(TASK* t) {
  OGROA_WORK* w = work(t);
  // The surface field still names the side the body left, so contact counts only with the opposite
  // one. The ceiling's angle is read at that moment because crawl steers by it from its first
  // frame.
  if (!onCeiling(t) && (t->drawFlags2 & kCeiling)) {
    w->surface = 1;
    w->surfaceAngle = static_cast<uint8_t>(Map_wall_angle() >> 8);
    return true;
  }
  if (onCeiling(t) && Task_on_ground(t)) {
    w->surface = 0;
    return true;
  }
  return false;
}

void leapStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  const bool up = !onCeiling(t);
  p.vy = Add32(p.vy, Sub32(up ? -kDrift : kDrift, p.vy) >> 5);
  // The leap slows under the pull of the surface it left, and turns over if it is back at 2 px a
  // frame that way without having landed. From the floor, 8.625 upwards becomes 2 downwards after
  // about 18 frames. A landing in the same frame replaces the turn because landAcross is tested
  // later.
  if (up ? p.vy < -kTurnOverAt : p.vy > kTurnOverAt) {
    p.vy = up ? -kTurnOverAt : kTurnOverAt;
    Enemy_next(t, Ogroa_turn_over);
  }
  Obj_move(t);
  Obj_set_priority(t);
  animate(t);
  if (landAcross(t)) Enemy_next(t, Ogroa_landing);
  endOfFrame(t);
}
void Ogroa_leap_across(TASK* t) {
  Anime_set(t, onCeiling(t) ? 34 : 7, 256);
  t->posLink->vy = onCeiling(t) ? -kHopRise : kHopRise;
  t->posLink->vx = 0;
  Enemy_then(t, leapStep);
}

// Upside down towards the surface it leapt for.
void overPull(TASK* t) {
  TASK_POS& p = *t->posLink;
  // The pull is now reversed towards the far surface. After a leap from the floor vy starts at -2
  // and gains 18 / 32 in the first frame, giving -1.4375, and is upward from the fourth frame on.
  p.vy = Add32(p.vy, Sub32(onCeiling(t) ? -kDrift : kDrift, p.vy) >> 5);
  Obj_move(t);
  Obj_set_priority(t);
}
void turnOverStep(TASK* t) {
  overPull(t);
  if (animate(t)) Enemy_next(t, Ogroa_turned_over);
  endOfFrame(t);
}
void Ogroa_turn_over(TASK* t) {
  const bool fromFloor = !onCeiling(t);
  Alien_move_by(t, 0, Px(fromFloor ? 64 : -64));
  t->posLink->vy = fromFloor ? -kTurnOverAt : kTurnOverAt;
  Anime_set(t, fromFloor ? 8 : 33, 512);
  Enemy_then(t, turnOverStep);
}
void turnedOverStep(TASK* t) {
  overPull(t);
  animate(t);
  if (landAcross(t)) {
    work(t)->turnedOver = 0;
    Enemy_next(t, Ogroa_landing);
  }
  endOfFrame(t);
}
void Ogroa_turned_over(TASK* t) {
  Anime_set(t, onCeiling(t) ? 35 : 9, 256);
  work(t)->turnedOver = 1;
  Enemy_then(t, turnedOverStep);
}

// On the ceiling it is upside down unless it has turned over on its way to the floor; from the
// floor it is upside down only once it has turned over. Death uses this to choose the side the
// body falls to.
bool upsideDown(TASK* t) { return onCeiling(t) != (work(t)->turnedOver != 0); }

void deathStep(TASK* t) {
  OGROA_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (!upsideDown(t)) {
    if (Task_on_ground(t))
      Obj_move(t);
    else
      Obj_move_gravity(t);
  } else {
    // An upside-down body falls upwards, with gravity added instead of taken away, until it
    // touches the ceiling.
    if (!(t->drawFlags2 & kCeiling)) p.vy = Add32(p.vy, kGravity);
    Obj_move(t);
  }
  p.vx = Decay_floor(p.vx, 4);
  Obj_map_check(t);
  Obj_set_priority(t);
  if (animate(t) || (t->drawFlags2 & kWall)) p.vx = 0;
  if (t->drawFlags2 & kBlink) {
    // The count comes from the animation script through variable 0. The first frame with a nonzero
    // count only sets the flag; later frames with the flag set count down. A count of 3 thus goes
    // 2, 1, 0, and the task ends at 0.
    --w->blink;
    if (w->blink <= 0) Task_exit(t);
  }
  if (w->blink != 0) t->drawFlags2 |= kBlink;
  Alien_off_screen_end(t, w->flags, kSeen, kPointBox, kExitBox, kExitBox);
}
void Ogroa_death(TASK* t) {
  TASK_POS& p = *t->posLink;
  Enemy_se(62);
  Spawn_group_leave(t);
  if (upsideDown(t)) {
    Anime_set(t, 30, 256);
    // Removes only the speed that leads away from the surface it will fall to; speed already
    // towards that surface is kept. The upright case below mirrors this.
    if (p.vy < 0) p.vy = 0;
  } else {
    Anime_set(t, 28, 256);
    if (p.vy > 0) p.vy = 0;
  }
  const bool fromRight = (t->hitDirection & 0x80) != 0;
  p.vx = fromRight ? -0x30000 : 0x30000;
  faceRight(t, fromRight);
  Enemy_then(t, deathStep);
}

// ---- the gold one ----

void goldRunStep(TASK* t) {
  OGROA_WORK* w = work(t);
  Obj_move_ground(t);
  Obj_set_priority(t);
  animate(t);
  // The gold one uses retarget as a run timer. From 60 it falls by 6 a frame and is first negative
  // in the 11th, after which each frame has one chance in eight to leap, if leapTest allows it.
  w->retarget = static_cast<int16_t>(w->retarget - 6);
  if (wallAhead(t)) {
    if (leapTest(t)) return Enemy_enter(t, Ogroa_leap_across);
    Enemy_next(t, Ogroa_high_hop);
  }
  if (w->retarget < 0 && (Rand_get() & 7) == 0 && leapTest(t)) Enemy_next(t, Ogroa_leap_across);
  if (groundEndsAhead(t)) Enemy_next(t, Ogroa_high_hop);
  if (!Task_on_ground(t)) Enemy_next(t, Ogroa_fall);
  endOfFrame(t);
}
void Ogroa_gold_run(TASK* t) { Enemy_then(t, goldRunStep); }

void Ogroa_gold_decide(TASK* t) {
  OGROA_WORK* w = work(t);
  if ((Rand_get() & 7) == 0) {
    Enemy_next(t, Ogroa_high_hop);
  } else {
    t->groundSpeed = fwd32(t, 0x60000);
    if (wallAhead(t)) {
      Obj_stop(t);
      if (leapTest(t)) return Enemy_enter(t, Ogroa_leap_across);
    }
    w->retarget = 60;
    Anime_set(t, 2, 256);
    Enemy_next(t, Ogroa_gold_run);
  }
  endOfFrame(t);
}

void Ogroa_high_hop(TASK* t) {
  hopStart(t, 0xD0000);
  Enemy_then(t, fallStep);
}

void goldCrawlStep(TASK* t) {
  OGROA_WORK* w = work(t);
  // Losing the ceiling is answered with a leap when there is a floor in reach. Otherwise it stays
  // where crawl put it back and tries again next frame.
  if (!crawl(t) && leapTest(t)) return Enemy_enter(t, Ogroa_leap_across);
  Obj_map_check(t);
  Obj_set_priority(t);
  w->retarget = static_cast<int16_t>(w->retarget - 6);
  if (w->retarget < 0 && (Rand_get() & 7) == 0 && leapTest(t)) Enemy_next(t, Ogroa_leap_across);
  animate(t);
  endOfFrame(t);
}
void Ogroa_gold_crawl(TASK* t) {
  OGROA_WORK* w = work(t);
  Anime_set(t, 12, 256);
  w->crawlSpeed = static_cast<int16_t>(facesRight(t) ? 1536 : -1536);
  w->retarget = 60;
  Enemy_then(t, goldCrawlStep);
}

// Both kinds: facing, surface, target.
void placeOnSurface(TASK* t) {
  OGROA_WORK* w = work(t);
  if (Screen_x(t) < View_left() + 160) faceRight(t, true);
  // A ceiling start needs a ceiling above it within the view. If none is found the Ogroa becomes a
  // floor one, and so the drop to the ground must come after this test.
  if (w->surface == 1 && !Ogroa_Ceiling_Attach(t, &w->surfaceAngle)) w->surface = 0;
  if (w->surface != 1) Obj_drop_ground(t);
  TASK* p = nullptr;
  Player_target(t, &p);
  setTarget(t, p);
}

// ---- the shots ----

void popStep(TASK* t) {
  if (Anime_exec(t)) Alien_exit_next(t);
  if (Screen_out(t, kShotExitBox)) Alien_exit_next(t);
}
void Ogroa_bubble_pop(TASK* t) {
  Anime_set(t, 26, 256);
  Obj_map_check(t);
  Enemy_then(t, popStep);
}

void bubbleVelocity(TASK* t) {
  const Vel v = Alien_polar(0x16000, work(t)->heading);
  t->posLink->vx = facesRight(t) ? v.x : Neg32(v.x);
  t->posLink->vy = v.y;
}

// Hit_regist, and whether the shot was killed.
bool shotHit(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
  return killed(t);
}

void bubbleStep(TASK* t) {
  OGROA_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Obj_move(t);
  Obj_set_priority(t);
  Anime_exec(t);
  // Only the vertical speed fades, by a thirty-second a frame. Under a sixteenth of a pixel a new
  // heading is drawn; 250 is -6 in eight bits, so bubbles at or above their start height and those
  // below it get headings on opposite sides of zero.
  p.vy = Sub32(p.vy, p.vy >> 5);
  if (Abs32(p.vy) < 0x1000) {
    w->heading = static_cast<uint8_t>(Rand_range(6) + (p.absY >= w->bubbleStartY ? 250 : 1));
    bubbleVelocity(t);
  }
  if (t->zoomByteX != 255) {
    // Grows from 128 by 8 a frame; the 15th step reaches 248 and snaps to 255, which also ends the
    // growth.
    const int z = t->zoomByteX + 8;
    t->zoomByteX = t->zoomByteY = static_cast<uint8_t>(z > 247 ? 255 : z);
    if (z > 247) t->zoomX = t->zoomY = 256;
  }
  bool pop = (t->drawFlags & kBlocked) != 0;
  // The causes are joined with |= and not ||, so the attack, the hit test and the life count run
  // every frame even when the bubble is already going to pop.
  pop |= Enemy_attack(t, &kBubbleAttack) != 0;
  pop |= shotHit(t);
  pop |= w->lookTimer-- == 0;
  if (pop) Enemy_next(t, Ogroa_bubble_pop);
  if (Screen_out(t, kShotExitBox)) Alien_exit_next(t);
}

void eyeSplashStep(TASK* t) {
  if (Anime_exec(t)) Alien_exit_next(t);
  if (Screen_out(t, kShotExitBox)) Alien_exit_next(t);
}
void Ogroa_eye_splash(TASK* t) {
  Anime_set(t, 18, 256);
  Enemy_then(t, eyeSplashStep);
}

void eyeStep(TASK* t) {
  t->posLink->vx = 0;
  Obj_move_gravity(t);
  Obj_set_priority(t);
  Anime_exec(t);
  bool splash = (t->drawFlags & kBlocked) != 0;
  splash |= Enemy_attack(t, &kEyeAttack) != 0;
  splash |= shotHit(t);
  if (splash) Enemy_next(t, Ogroa_eye_splash);
  if (Screen_out(t, kShotExitBox)) Alien_exit_next(t);
}

void shotSetUp(TASK* t, uint32_t animation, const HIT_DEF* body) {
  Obj_set(t, kOgroaBank);
  Enemy_priority(t, kShotPriority);
  t->drawFlags |= kDig;
  Pal_set(t, 4202, 0);
  Anime_set(t, animation, 256);
  t->hitDef = body;
  // With one hit point, any hit that takes a point pops the bubble or splashes the eye through
  // killed in shotHit.
  t->hitPoints = 1;
  Hit_no_score(t);
  Enemy_family_set(t, &kShotFamily);
}

// ---- the calls ----

void eyeCall(TASK* t, AnimOperands&) {
  TASK* e = Task_make(t, Ogroa_Eye_Task, 16, "Ogroa_Eye_Task");
  Obj_set_child(t, e, 0, -40);
}
void bubbleCall(TASK* t, AnimOperands&) {
  TASK* b = Task_make(t, Ogroa_Bubble_Task, 16, "Ogroa_Bubble_Task");
  Obj_set_child(t, b, 0, 32);
  OGROA_WORK* w = work(t);
  if (w->bubblesLeft != 0) --w->bubblesLeft;
  // This call runs inside the script that animate started, and animate copies variable 1 back into
  // bubblesLeft afterwards. Without this line the old count would return and the script would not
  // see the burst getting shorter.
  Game_Work.animeVars[1] = w->bubblesLeft;
}

void setUp(TASK* t) {
  OGROA_WORK* w = work(t);
  Obj_set(t, kOgroaBank);
  Enemy_priority(t, kBodyPriority);
  w->turnedOver = 0;
  w->blink = 0;
  Enemy_family_set(t, &kOgroaFamily);
}

}  // namespace

uint8_t Ogro_Near_Front(const TASK* self, const TASK* other, int16_t n) {
  const int16_t d = static_cast<int16_t>(xOf(self) - xOf(other));
  if (!facesRight(self)) return d < n ? 255 : 0;
  return int32_t{d} + n > 0 ? 255 : 0;
}

uint8_t Ogroa_Ceiling_Attach(TASK* t, uint8_t* surfaceAngle) {
  Map_try_line(t, 0, 0, 0, static_cast<int16_t>(View_top() - Screen_y(t)));
  if (!(Map_result() & kMapCeiling)) return 0;
  TASK_POS& p = *t->posLink;
  int32_t x = Map_regs.x, y = Map_regs.y, dx = 0, dy = 0;
  // The hit point is given in the frame of whatever was hit, so it is converted to the task's own
  // parent before the two are subtracted.
  Pos_relative(Map_regs.frame, Pos_from(p.parent), &x, &y, &dx, &dy);
  p.vx = 0;
  // The whole distance, plus 8 px beyond the hit point, is made in a single move so that the map
  // code handles the contact. The angle can be read only after that move.
  p.vy = Add32(Sub32(y, p.y), Px(8));
  Obj_move(t);
  if (surfaceAngle) *surfaceAngle = static_cast<uint8_t>(Map_wall_angle() >> 8);
  return 1;
}

void Ogroa_Task(TASK* t) {
  OGROA_WORK* w = work(t);
  setUp(t);
  Pal_set(t, 4201, 0);
  Pal_set(t, 4202, 0);
  // Two palettes are loaded but the body draws with the first; the second, 4202, is the one its
  // bubbles and eyes set for themselves.
  t->palSlot = t->slotList[0];
  Pal_flash(t, 4203);
  w->bubblesPerBurst = static_cast<int16_t>(Level_value(t, kOgroaBubblesLevel));
  t->hitPoints = static_cast<int16_t>(Level_value(t, kOgroaHitPointsLevel));
  w->attackTimer = w->firstAttack;
  w->retarget = 80;
  placeOnSurface(t);
  Enemy_next(t, Ogroa_look);
}

void Ogroa_Gold_Task(TASK* t) {
  OGROA_WORK* w = work(t);
  setUp(t);
  Pal_set(t, 4204, 0);
  Pal_flash(t, 4203);
  t->hitPoints = static_cast<int16_t>(Level_value(t, kOgroaGoldHitPointsLevel));
  w->retarget = 60;
  // Movement 1 is what lets leapTest succeed, and the gold states depend on it for changing
  // surface. It replaces whatever value the task was placed with.
  w->movement = 1;
  w->surface = static_cast<int16_t>(Rand_get() & 1);
  w->flags |= kGold;
  placeOnSurface(t);
  if (onCeiling(t))
    Enemy_enter(t, Ogroa_gold_crawl);
  else
    Enemy_enter(t, Ogroa_gold_decide);
}

void Ogroa_Bubble_Task(TASK* t) {
  OGROA_WORK* w = work(t);
  shotSetUp(t, 25, &kBubbleBody);
  w->bubbleStartY = t->posLink->absY;
  w->heading = static_cast<uint8_t>(Rand_range(6));
  bubbleVelocity(t);
  // Gives a life count from 128 to 159; bubbleStep tests it before taking one off, so the bubble
  // pops at the latest in its 129th to 160th step.
  w->lookTimer = static_cast<int16_t>((Rand_get() & 0x1F) | 0x80);
  t->zoomByteX = t->zoomByteY = 128;
  // It starts to drift and grow in its second frame.
  Enemy_state_note(t, "Ogroa_bubble");
  t->step = bubbleStep;
}

void Ogroa_Eye_Task(TASK* t) {
  shotSetUp(t, 17, &kEyeBody);
  t->posLink->vy = -0x20000;
  Enemy_state_note(t, "Ogroa_eye");
  Enemy_then(t, eyeStep);
}

void Ogroa_calls_register() {
  Anim_call_register(kEyeCall, kOwnerAliens, "Ogroa_eye_make", 0, eyeCall);
  Anim_call_register(kBubbleCall, kOwnerAliens, "Ogroa_bubble_make", 0, bubbleCall);
}

}  // namespace alien

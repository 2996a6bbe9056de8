// The Ogro's set-up, targeting, decisions, ground states and common end of frame.
#include "game/alien/ogro.h"

#include <cstdio>

#include "game/alien/ogro_states.h"
#include "game/alien/ogroa.h"
#include "game/alien/ogrob.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/player/player_water.h"
#include "game/vehicle/ride.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace alien {

using namespace enemy;

// Runs the Ogro as a state machine. setUp reads the spawn words, picks a target and requests the
// first state; each state's entry function sets animation and speed, then hands over to a step
// function run once a frame. A typical step moves or checks the map, animates, refreshes the
// target, tests for the next state, and finishes in Ogro_end, which takes hits and handles leaving
// the screen. The tests do not return after requesting a state, so their order matters. Map_result
// and the Hit_victim pointers are shared results, to be read straight after the call that fills
// them.
const ATTACK_DEF kThumpAttack{{-14, 0, 24, 16}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kSpinAttack{{-12, -8, 24, 16}, 6, 28, 1, 16, nullptr};
const int16_t kOgroExitBox[4] = {-56, -48, 80, 96};
const int16_t kOgroFarExitBox[4] = {-128, -64, 256, 128};
const int16_t kOgroInsideBox[4] = {32, 32, -64, -64};

namespace {

const ATTACK_DEF kClaw1{{-64, 8, 32, 32}, 6, 28, 1, 16, nullptr};
const ATTACK_DEF kClaw2{{-96, 8, 40, 32}, 6, 28, 1, 16, nullptr};
// The detection boxes go through Enemy_attack like the claws, but with zeros in the second and
// fourth numbers after the box; they serve to fill the Hit_victim pointers.
const ATTACK_DEF kSpitDetect{{-150, -32, 86, 112}, 6, 0, 1, 0, nullptr};
const ATTACK_DEF kPounceDetect1{{-160, -16, 160, 80}, 6, 0, 1, 0, nullptr};
const ATTACK_DEF kPounceDetect0{{-128, -64, 96, 160}, 6, 0, 1, 0, nullptr};
const ATTACK_DEF kClawDetect{{-64, -16, 48, 80}, 6, 0, 1, 0, nullptr};
const ATTACK_DEF kHuntDetect{{-176, 0, 384, 144}, 1, 0, 1, 0, nullptr};
const int16_t kAttackPoint[4] = {8, 0, -16, 0};
constexpr uint16_t kPaletteOffsets[6] = {0, 5, 6, 7, 8, 9};

// Animation variables 0 and 1 are written into var0 and var1 of the work area, which is how
// clawStep learns which strike the animation has reached.
const AnimBinding kVars{{{0, offsetof(OGRO_WORK, var0)}, {1, offsetof(OGRO_WORK, var1)}}, 2, -1};

OGRO_WORK* work(TASK* t) { return ogroWork(t); }
TASK* target(TASK* t) { return ogroTarget(t); }
int16_t mode(TASK* t) { return work(t)->mode; }

void fields(TASK* t, std::string& out) {
  const OGRO_WORK* w = work(t);
  char text[64];
  std::snprintf(text, sizeof text, " md %d dk %u bn %d", w->mode, w->deathKind, w->bounces);
  out += text;
}
const EnemyFamily kOgroFamily{true, fields};

// A rider's target may be the vehicle's body rather than the player's own task, so both count as a
// player here.
bool playerOrVehicle(const TASK* v) {
  for (int n = 0; n < 2; ++n) {
    HIT_BOX box{};
    if (v == &Player_Tasks[n] || v == vehicle::Pchr_ride_body_get(n, &box)) return true;
  }
  return false;
}

// The player test of a detection box: the target not behind, and the box
// reaching a player (a hunter: its target).
bool playerTest(TASK* t, const ATTACK_DEF& box) {
  TASK* p = target(t);
  if (!p) return false;
  // A target at exactly the same x counts as not behind, whichever way the Ogro faces.
  if (facesRight(t) ? xOf(p) < xOf(t) : xOf(p) > xOf(t)) return false;
  if (!Enemy_attack(t, &box)) return false;
  for (TASK* v : {Hit_victim_top_key, Hit_victim_max_hp, Hit_victim_min_hp}) {
    if (!v) continue;
    // A hunter accepts only the target it has already picked; otherwise either player or a ridden
    // vehicle will do, even if it is not the current target.
    if ((work(t)->flags & kHunter) ? v == p : playerOrVehicle(v)) return true;
  }
  return false;
}

// The distance at which the Ogro stops closing in, in pixels. In mode 3 a range of 2 gives 128.
int16_t walkRange(TASK* t) {
  const OGRO_WORK* w = work(t);
  switch (w->mode) {
    case 1: return w->variant == 0 ? 128 : w->variant == 1 ? 160 : 150;
    case 3: return static_cast<int16_t>(w->range * 64);
    case 4: return w->range4;
    default: return 150;
  }
}
bool insideView(TASK* t) { return !Screen_out(t, kOgroInsideBox); }
bool notStrong(TASK* t) { return mode(t) != 3 && mode(t) != 4; }

bool shouldWalk(TASK* t) {
  // Modes other than 3 and 4 walk on until well inside the view, even with no target.
  if (notStrong(t) && !insideView(t)) return true;
  TASK* p = target(t);
  if (!p || Ogro_Near_Front(t, p, walkRange(t))) return false;
  if (Map_can_walk(t, fwd(t, 1))) return !(Map_result() & kMapWall);
  // Drops of up to 64 px are walked down.
  Map_try_line(t, fwd(t, 1), 0, fwd(t, 1), -64);
  return (Map_result() & kMapGround) != 0;
}

// The distances are walkRange plus 56, for example 128 + 56 = 184 for mode 1's variant 0, so a
// leap is for a target too far to reach by a short walk. The random bit refuses about half of the
// tries.
bool leap(TASK* t) {
  const OGRO_WORK* w = work(t);
  TASK* p = target(t);
  if (!p || (Rand_get() & 1)) return false;
  int16_t r = 206;
  if (w->mode == 1) r = w->variant == 0 ? 184 : w->variant == 1 ? 216 : 56;
  if (w->mode == 3) r = static_cast<int16_t>(w->range * 64 + 56);
  if (w->mode == 4) r = static_cast<int16_t>(w->range4 + 56);
  if (Ogro_Near_Front(t, p, r)) return false;
  // The landing place is probed along a slanted line, from 24 px above the feet at 32 px ahead to
  // 128 px below them at 64 px ahead. Without ground on it there is no leap.
  Map_try_line(t, fwd(t, 32), 24, fwd(t, 64), -128);
  return (Map_result() & kMapGround) != 0;
}

// Finds an obstacle low enough to clear: either the slanted line ahead touches something, or there
// is a wall one pixel ahead whose top lies between 8 and 48 px above the feet.
bool vault(TASK* t) {
  if (!target(t)) return false;
  Map_try_line(t, fwd(t, 24), 48, fwd(t, 48), 32);
  if (Map_result() & kMapTouched) return true;
  // Called for the Map_result it leaves; the return value is not needed.
  Map_can_walk(t, fwd(t, 1));
  if (!(Map_result() & kMapWall)) return false;
  Map_try_line(t, fwd(t, 1), 48, fwd(t, 1), 8);
  return (Map_result() & kMapTouched) != 0;
}

bool turnTest(TASK* t) {
  TASK* p = target(t);
  return p && Ogro_Near_Front(t, p, -8);
}

// True when the target is close in front, the ground `probe` pixels behind can be walked without a
// wall, and more than 50 px of view remain on the side being backed into.
bool roomBehind(TASK* t, int16_t far, int probe) {
  TASK* p = target(t);
  if (!p || !Ogro_In_Front_Window(t, p, far, -8)) return false;
  if (!Map_can_walk(t, fwd(t, -probe)) || (Map_result() & kMapWall)) return false;
  const int16_t sx = Screen_x(t);
  return facesRight(t) ? sx > View_left() + 50 : sx < View_right() - 50;
}
bool backStep(TASK* t) { return mode(t) != 0 && roomBehind(t, 32, 1); }
bool hopBack(TASK* t) { return mode(t) == 0 && roomBehind(t, 64, 2); }

// Only modes 0 and 2 spit. True also means that there is a target, which the callers rely on when
// they read its absX without a check.
bool spit(TASK* t) {
  if (mode(t) != 0 && mode(t) != 2) return false;
  const int16_t sx = Screen_x(t);
  return sx >= View_left() - 4 && sx <= View_right() && target(t) && playerTest(t, kSpitDetect);
}

// Modes 3 and 4 go by distance alone, while mode 1 needs its variant's detection box to reach a
// player. Modes 0 and 2 never pounce.
bool pounce(TASK* t) {
  const OGRO_WORK* w = work(t);
  TASK* p = target(t);
  if (!p) return false;
  switch (w->mode) {
    case 3: return Ogro_In_Front_Window(t, p, static_cast<int16_t>(w->range * 64), 0) != 0;
    case 4: return Ogro_In_Front_Window(t, p, w->range4, 0) != 0;
    case 1:
      if (w->variant == 0) return playerTest(t, kPounceDetect0);
      if (w->variant == 1) return playerTest(t, kPounceDetect1);
      return false;
    default: return false;
  }
}

bool claw(TASK* t) { return mode(t) == 2 && target(t) && playerTest(t, kClawDetect); }
// Looks one frame's travel ahead in the direction of groundSpeed, so during a back step it tests
// the ground behind the Ogro.
bool cannotWalkOn(TASK* t) { return !Map_can_walk(t, whole(t->groundSpeed)); }
bool beyondAhead(TASK* t) {
  const int16_t sx = Screen_x(t);
  return facesRight(t) ? sx > View_right() : sx < View_left();
}
bool wallHit(TASK* t) { return (t->drawFlags2 & kWall) != 0; }

// Leaves groundSpeed alone. standStep depends on this when it resumes a wander without setting the
// walking speed again.
void velocityZero(TASK* t) { t->posLink->vx = t->posLink->vy = 0; }
void idleAnimation(TASK* t) {
  static const uint32_t kIdle[3] = {1, 52, 53};
  Anime_set(t, kIdle[Rand_range(3)], 256);
}
void walkForward(TASK* t, int32_t speed) { t->groundSpeed = fwd32(t, speed); }
// Off the ground from a walk: a quarter of the walk's speed into the fall.
void walkedOff(TASK* t) {
  if (Task_on_ground(t)) return;
  t->posLink->vx = t->groundSpeed / 4;
  Enemy_next(t, Ogro_fall);
}
// The mark is a screen x, so the camera is added to make it a world x. With mark 100, camera 500
// and the Ogro at 560 the distance is +40 px; a mark to the left gives a negative one.
void distanceToMark(TASK* t) { work(t)->distance = Px(work(t)->mark + Camera_ix() - xOf(t)); }

// ---- the states ----

void Ogro_idle(TASK* t);
void Ogro_walk(TASK* t);
void Ogro_back_step(TASK* t);
void Ogro_wander(TASK* t);
void Ogro_stand(TASK* t);
void Ogro_turn(TASK* t);
void Ogro_walk_to_mark(TASK* t);
void Ogro_hop_back(TASK* t);
void Ogro_leap(TASK* t);
void Ogro_vault(TASK* t);
void Ogro_spit(TASK* t);
void Ogro_claw(TASK* t);
void Ogro_walk_off(TASK* t);

// Evasive moves and turning are tested every frame, but walking and attacking wait until the timer
// has run out. That makes the 64 frames left by spitStep a pause between attacks.
void idleStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_map_check(t);
  if (Ogro_animate(t)) idleAnimation(t);
  Ogro_refresh(t);
  if (vault(t)) Enemy_next(t, Ogro_vault);
  if (hopBack(t)) Enemy_next(t, Ogro_hop_back);
  if (turnTest(t)) Enemy_next(t, Ogro_turn);
  if (backStep(t)) Enemy_next(t, Ogro_back_step);
  if (w->timer != 0) {
    --w->timer;
  } else {
    if (shouldWalk(t)) Enemy_next(t, Ogro_walk);
    if (leap(t)) Enemy_next(t, Ogro_leap);
    if (spit(t)) {
      // The target's x is stored when the spit is decided, before the state changes.
      w->targetX = target(t)->posLink->absX;
      Enemy_next(t, Ogro_spit);
    }
    if (pounce(t)) Enemy_next(t, Ogro_pounce);
    if (!target(t) && (w->flags & kHunter)) Enemy_next(t, Ogro_walk_off);
  }
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
// The timer is deliberately not touched here, so a pause set by the previous state still holds;
// idleAtOnce clears it first.
void Ogro_idle(TASK* t) {
  idleAnimation(t);
  Obj_stop(t);
  Enemy_then(t, idleStep);
}

void idleAtOnce(TASK* t) {
  work(t)->timer = 0;
  Enemy_next(t, Ogro_idle);
}

void walkStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_move_ground(t);
  Ogro_animate(t);
  Ogro_refresh(t);
  // Ogro_walk sets 8, so the walk lasts at least eight frames before shouldWalk may end it, which
  // keeps the Ogro from flickering between walk and idle at the edge of its range.
  if (w->timer > 0)
    --w->timer;
  else if (!shouldWalk(t))
    Enemy_next(t, Ogro_idle);
  if (hopBack(t)) idleAtOnce(t);
  if (turnTest(t)) idleAtOnce(t);
  if (wallHit(t)) {
    if (vault(t))
      Enemy_next(t, Ogro_vault);
    else
      idleAtOnce(t);
  }
  if (spit(t)) {
    w->targetX = target(t)->posLink->absX;
    Enemy_next(t, Ogro_spit);
  }
  if (pounce(t)) Enemy_next(t, Ogro_pounce);
  walkedOff(t);
  Ogro_end(t);
}
void Ogro_walk(TASK* t) {
  Anime_set(t, 3, 256);
  walkForward(t, 0x20000);
  work(t)->timer = 8;
  Enemy_then(t, walkStep);
}

void backStepStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_move_ground(t);
  Ogro_animate(t);
  Ogro_refresh(t);
  if (w->timer > 0)
    --w->timer;
  else if (!backStep(t))
    Enemy_next(t, Ogro_idle);
  if (spit(t)) {
    w->targetX = target(t)->posLink->absX;
    Enemy_next(t, Ogro_spit);
  }
  if (pounce(t)) Enemy_next(t, Ogro_pounce);
  if (cannotWalkOn(t) || beyondAhead(t)) Enemy_next(t, Ogro_turn);
  if (!Task_on_ground(t)) {
    // Unlike walkedOff, a back step over an edge drops straight down, with no x speed carried
    // along.
    t->posLink->vx = 0;
    Enemy_next(t, Ogro_fall);
  }
  Ogro_end(t);
}
void Ogro_back_step(TASK* t) {
  Anime_set(t, 5, 256);
  walkForward(t, -0x10000);
  work(t)->timer = 8;
  Enemy_then(t, backStepStep);
}

void wanderStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_move_ground(t);
  Ogro_animate(t);
  Ogro_refresh(t);
  if (w->timer > 0) --w->timer;
  if (w->timer == 0) {
    // The first check comes within the random start value set by Ogro_wander; after that a coin is
    // tossed every 255 frames to decide on a stand.
    w->timer = 255;
    if (Rand_get() & 1) Enemy_next(t, Ogro_stand);
  }
  if (!target(t)) Enemy_next(t, Ogro_stand);
  if (wallHit(t) || cannotWalkOn(t) || beyondAhead(t)) Enemy_next(t, Ogro_turn);
  // fwd32 turns the x speed into forward travel, so the distance counts down whichever way the
  // Ogro faces.
  const int32_t travel = fwd32(t, t->posLink->vx);
  w->distance = Sub32(w->distance, travel);
  if (w->distance < 0) Enemy_next(t, Ogro_turn);
  // From 32 this holds attacks back for 32 frames. The next frame reaches -1, which is set back to
  // 0, so from then on the attacks are tested every frame.
  if (--w->attackCheck < 0) {
    w->attackCheck = 0;
    if (!Screen_out_dir(t, kAttackPoint)) {
      if (pounce(t)) Enemy_next(t, Ogro_pounce);
      if (spit(t)) {
        w->targetX = target(t)->posLink->absX;
        Enemy_next(t, Ogro_spit);
      }
      if (claw(t)) Enemy_next(t, Ogro_claw);
    }
  }
  walkedOff(t);
  Ogro_end(t);
}
void Ogro_wander(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 3, 256);
  walkForward(t, 0x20000);
  // Adds to what is left instead of replacing it: a leg cut short by a wall with 10 px to go makes
  // the next one 34 to 41 px long.
  w->distance = Add32(w->distance, Px(24 + Rand_range(8)));
  w->timer = static_cast<int16_t>(Rand_range(16));
  Enemy_then(t, wanderStep);
}

void standStep(TASK* t) {
  Obj_map_check(t);
  if (Ogro_animate(t)) {
    Ogro_refresh(t);
    // Seven times in eight, and only with a target, the wander goes on; otherwise another idle
    // animation is played.
    if ((Rand_get() & 7) && target(t)) {
      // Back to the wander, its distance and timers as they were.
      Anime_set(t, 3, 256);
      t->step = wanderStep;
      Enemy_state_note(t, "Ogro_wander");
    } else {
      idleAnimation(t);
      if (!target(t) && (work(t)->flags & kHunter)) Enemy_next(t, Ogro_walk_off);
    }
  }
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_stand(TASK* t) {
  idleAnimation(t);
  velocityZero(t);
  Enemy_then(t, standStep);
}

void turnStep(TASK* t) {
  Obj_map_check(t);
  // The chooser tests kWalkingOff first, so a turn made during a walk-off leads back to the
  // walk-off.
  if (Ogro_animate(t)) Ogro_chooser(t);
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_turn(TASK* t) {
  Anime_set(t, 6, 256);
  velocityZero(t);
  Enemy_then(t, turnStep);
}

// Clears the distance so that a wander chosen next starts with a fresh 24 to 31 px.
void markDone(TASK* t) {
  work(t)->distance = 0;
  Ogro_chooser(t);
}
void walkToMarkStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_move_ground(t);
  Ogro_animate(t);
  if (wallHit(t) || cannotWalkOn(t) || beyondAhead(t)) markDone(t);
  w->distance = Sub32(w->distance, t->posLink->vx);
  // The distance is signed in world x, so it counts down to zero when walking right and up to zero
  // when walking left.
  if (facesRight(t) ? w->distance <= 0 : w->distance >= 0) markDone(t);
  walkedOff(t);
  Ogro_end_variant(t);
}
void Ogro_walk_to_mark(TASK* t) {
  Anime_set(t, 3, 256);
  walkForward(t, 0x20000);
  distanceToMark(t);
  Enemy_then(t, walkToMarkStep);
}

void fallStep(TASK* t) {
  Obj_move(t);
  // Positive y speed is upwards and gravity is negative. It is added after the move, so each frame
  // moves with the speed left by the one before.
  t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  Ogro_animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Ogro_landing);
  Ogro_end(t);
}

void landingStep(TASK* t) {
  Obj_map_check(t);
  if (Ogro_animate(t)) markDone(t);
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}

// The hop back, the leap and the vault: a crouch (none for the leap), a
// flight whose x speed holds while rising, the landing.
struct Jump {
  // Animation numbers that also serve as the jump's phases: jumpStep tells where it is from the
  // number being shown. A crouch of -1 means the jump starts in the air.
  int crouch, air, airEnd, land;
  int32_t vy, gravity, vx;  // vx forward
  int32_t lift;
  bool toChooser;
};
// Speeds are 16.16. The hop rises at 4 px a frame and loses half a pixel each frame, so it climbs
// for 8 frames, 4 + 3.5 + ... + 0.5 = 18 px, while moving back 3 px a frame.
constexpr Jump kHopBack{59, 60, 55, 56, 0x40000, -0x8000, -0x30000, 0, false};
constexpr Jump kLeap{-1, 40, 41, 42, 0x4CCCC, -0x7AE1, 0x33333, 0, false};
constexpr Jump kVault{7, 58, 8, 9, 0x99999, -0xF5C2, 0x26666, 25, true};

void jumpOff(TASK* t, const Jump& j) {
  TASK_POS& p = *t->posLink;
  Anime_set(t, static_cast<uint32_t>(j.air), 256);
  if (j.lift) Ogro_lift(t, j.lift, false);
  p.vy = j.vy;
  work(t)->gravity = j.gravity;
  p.vx = fwd32(t, j.vx);
}

void jumpStep(TASK* t, const Jump& j) {
  TASK_POS& p = *t->posLink;
  // Read before animating, because the tests below need the phase in which this frame began.
  const int shown = static_cast<int>(t->animeLink->number);
  if (shown == j.crouch) {
    Obj_map_check(t);
    if (Ogro_animate(t)) jumpOff(t, j);
  } else if (shown == j.land) {
    Obj_map_check(t);
    if (Ogro_animate(t)) {
      if (j.toChooser)
        markDone(t);
      else
        Enemy_next(t, Ogro_idle);
    }
    if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  } else {
    // Set again every frame while rising, so the jump keeps its forward speed whatever the last
    // move did to it; once falling, it is left as it is.
    if (p.vy > 0) p.vx = fwd32(t, j.vx);
    Obj_move(t);
    p.vy = Add32(p.vy, work(t)->gravity);
    if (Ogro_animate(t) && shown == j.air) Anime_set(t, static_cast<uint32_t>(j.airEnd), 256);
    if (Task_on_ground(t)) {
      velocityZero(t);
      Anime_set(t, static_cast<uint32_t>(j.land), 256);
    }
  }
  Ogro_end(t);
}
void hopBackStep(TASK* t) { jumpStep(t, kHopBack); }
void leapStep(TASK* t) { jumpStep(t, kLeap); }
void vaultStep(TASK* t) { jumpStep(t, kVault); }
void jumpStart(TASK* t, const Jump& j, TaskFn step) {
  if (j.crouch >= 0) {
    Anime_set(t, static_cast<uint32_t>(j.crouch), 256);
    velocityZero(t);
  } else {
    jumpOff(t, j);
  }
  Enemy_then(t, step);
}
void Ogro_hop_back(TASK* t) { jumpStart(t, kHopBack, hopBackStep); }
void Ogro_leap(TASK* t) { jumpStart(t, kLeap, leapStep); }
void Ogro_vault(TASK* t) { jumpStart(t, kVault, vaultStep); }

void spitStep(TASK* t) {
  Obj_map_check(t);
  // Tells the spit from the idle animation that follows it. The state ends only after that idle
  // animation has also played out.
  const bool spitting = t->animeLink->number == 30;
  if (Ogro_animate(t)) {
    if (spitting) {
      idleAnimation(t);
    } else if (mode(t) == 2) {
      Enemy_next(t, Ogro_stand);
    } else {
      work(t)->timer = 64;
      Enemy_next(t, Ogro_idle);
    }
  }
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_spit(TASK* t) {
  Anime_set(t, 30, 256);
  work(t)->attackCheck = 32;
  velocityZero(t);
  Enemy_then(t, spitStep);
}

void clawStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_map_check(t);
  // The end is kept aside so that a claw box still strikes on the animation's last frame.
  const uint8_t ended = Ogro_animate(t);
  if (w->var0 == 1) Enemy_attack(t, &kClaw1);
  if (w->var0 == 2) Enemy_attack(t, &kClaw2);
  if (ended) Enemy_next(t, Ogro_stand);
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_claw(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 44, 256);
  // Cleared so that a value left by an earlier animation cannot strike before this one sets its
  // own.
  w->var0 = 0;
  w->attackCheck = 32;
  velocityZero(t);
  Enemy_then(t, clawStep);
}

void walkOffStep(TASK* t) {
  Obj_move_ground(t);
  Ogro_animate(t);
  if (wallHit(t) || cannotWalkOn(t)) {
    work(t)->distance = 0;
    Enemy_next(t, Ogro_turn);
  }
  walkedOff(t);
  Ogro_end(t);
}
void Ogro_walk_off(TASK* t) {
  work(t)->flags |= kWalkingOff;
  // The position is brought up to date before Screen_x is used to choose a side.
  Pos_update(t);
  // Towards the nearer side of the view.
  const bool rightHalf = Screen_x(t) >= View_right() / 2;
  // Facing the farther side, it turns first; the flag set above makes the chooser come back here
  // afterwards.
  if (rightHalf != facesRight(t)) return Enemy_enter(t, Ogro_turn);
  Anime_set(t, 3, 256);
  walkForward(t, 0x20000);
  distanceToMark(t);
  Enemy_then(t, walkOffStep);
}

// Each path ends with a state requested. The flags are not cleared, because Ogro_Ouen_Task sets
// kHunter before this runs and Ogro_pick needs it.
void setUp(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_set(t, kOgroBank);
  Enemy_priority(t, kOgroPriority);
  // A palette variant above 5 (or, read unsigned, below 0) is 0.
  uint16_t v = static_cast<uint16_t>(w->palette);
  if (v > 5 || notStrong(t)) v = 0;
  w->palette = static_cast<int16_t>(v);
  Pal_set(t, static_cast<uint16_t>(4224 + kPaletteOffsets[v]), 0);
  Pal_set(t, 4226, 0);
  t->palSlot = t->slotList[0];
  Pal_flash(t, 4228);
  player::Water_wade_1(t);
  uint32_t hp = kOgroHitPointsLevel;
  if (w->mode == 3) {
    // A range of 0 would make the walking and pouncing distances 0, so the least is 1, which is 64
    // px.
    if (w->range == 0) w->range = 1;
    if (v != 0) hp = kOgroMode3HitPointsLevel;
  }
  if (w->mode == 4 && v != 0) hp = kOgroMode4HitPointsLevel;
  t->hitPoints = static_cast<int16_t>(Level_value(t, hp));
  if (w->entry == 4 || w->entry == 5) Hit_no_score(t);
  w->timer = 0;
  w->centre = 0;
  w->deathKind = 0;
  w->retarget = 80;
  w->attackCheck = 32;
  if (w->facing == 0) faceRight(t, true);
  Obj_stop(t);
  Obj_move(t);
  Ogro_pick(t);
  Enemy_family_set(t, &kOgroFamily);
  switch (w->entry) {
    case 1:
      Obj_drop_ground(t);
      walkForward(t, 0x50000);
      w->animSpeed = 256;
      Enemy_next(t, Ogro_roll);
      break;
    case 2:
      Obj_drop_ground(t);
      Enemy_next(t, Ogro_walk_to_mark);
      break;
    case 3:
      Obj_drop_ground(t);
      Enemy_next(t, Ogro_ballistic);
      break;
    case 4:
    case 5:
      w->animSpeed = 256;
      t->drawLayer = 5;
      Enemy_next(t, Ogro_thrown_in);
      break;
    default:
      if (Task_on_ground(t))
        Ogro_chooser(t);
      else
        Enemy_next(t, Ogro_fall);
  }
}

}  // namespace

uint8_t Ogro_animate(TASK* t) { return Enemy_anime_exec(t, kVars); }

// 256 is normal speed and is put back afterwards, so the change lasts for this one call.
uint8_t Ogro_animate_at(TASK* t, int16_t speed) {
  t->animeLink->speed = speed;
  const uint8_t ended = Enemy_anime_exec(t, kVars);
  t->animeLink->speed = 256;
  return ended;
}

uint8_t Ogro_animate_ramp(TASK* t) {
  OGRO_WORK* w = work(t);
  const uint8_t ended = Ogro_animate_at(t, w->animSpeed);
  // Gains 20 a frame up to normal speed: from 0 it takes 13 frames, 240 after the twelfth and 256
  // after the next.
  w->animSpeed = static_cast<int16_t>(w->animSpeed + 20 > 256 ? 256 : w->animSpeed + 20);
  return ended;
}

// The old target is dropped first, so a failed search leaves none. A hunter takes the first victim
// in its box that is neither a player nor a vehicle; others take what Player_target finds, which
// reports success as 0.
void Ogro_pick(TASK* t) {
  OGRO_WORK* w = work(t);
  w->target = kNoTask;
  if (w->flags & kHunter) {
    if (!Enemy_attack(t, &kHuntDetect)) return;
    for (TASK* v : {Hit_victim_top_key, Hit_victim_max_hp, Hit_victim_min_hp})
      if (v && !playerOrVehicle(v)) {
        w->target = Task_ref(v);
        return;
      }
    return;
  }
  TASK* p = nullptr;
  if (Player_target(t, &p) == 0) w->target = Task_ref(p);
}

void Ogro_refresh(TASK* t) {
  OGRO_WORK* w = work(t);
  if (w->flags & kHunter) {
    // A target whose record has gone or been reused is gone.
    if (!target(t)) Ogro_pick(t);
    return;
  }
  if (notStrong(t) && Screen_out(t, kOgroExitBox)) {
    w->target = kNoTask;
    w->retarget = 80;
    return;
  }
  TASK* now = target(t);
  uint8_t index = 0;
  if (now && Player_index_of(now, &index)) {
    // A player is kept for 80 calls and chosen anew on the 81st. A target that is missing or no
    // player skips the count and is replaced at once.
    if (w->retarget-- != 0) return;
  }
  w->retarget = 80;
  Ogro_pick(t);
}

// The last act of most steps. The hit's strength decides the kind of death, so it must be read
// before it is cleared below.
void Ogro_end(TASK* t) {
  OGRO_WORK* w = work(t);
  Hit_regist(t);
  if (killed(t)) {
    if (t->hitStrength == 7) w->deathKind |= kBurnt;
    if (t->hitStrength == 4) w->deathKind |= kCurled;
    if (Dmg_is_explosive(t) || t->hitStrength == 11 || t->hitStrength == 25) w->deathKind |= kBurst;
    Enemy_next(t, Ogro_death);
  }
  t->hitStrength = 0;
  Ogro_off_screen(t);
}

void Ogro_off_screen(TASK* t) {
  Alien_off_screen_end(t, work(t)->flags, kInside, kOgroInsideBox, kOgroExitBox, kOgroFarExitBox);
}

// Ogro_end for the walk to the mark: strength 4 does not set kCurled, and the Ogro leaves only
// when it is past the side it is moving towards, so one still coming in from outside is not
// removed.
void Ogro_end_variant(TASK* t) {
  OGRO_WORK* w = work(t);
  Hit_regist(t);
  if (killed(t)) {
    if (t->hitStrength == 7) w->deathKind |= kBurnt;
    if (Dmg_is_explosive(t) || t->hitStrength == 11 || t->hitStrength == 25) w->deathKind |= kBurst;
    Enemy_next(t, Ogro_death);
  }
  t->hitStrength = 0;
  const int16_t sx = Screen_x(t);
  const bool gone = t->posLink->vx < 0 ? sx < View_left() : sx > View_right();
  if (Screen_out_dir(t, kOgroFarExitBox) && gone) Alien_exit_next(t);
}

// Picks the resting state after a turn, landing or entry. Walking off comes before the mode; mode
// 2 wanders, mode 0 idles, and the others wander only if the spawn word asks for it.
void Ogro_chooser(TASK* t) {
  const OGRO_WORK* w = work(t);
  if (w->flags & kWalkingOff) return Enemy_next(t, Ogro_walk_off);
  switch (w->mode) {
    case 0: return Enemy_next(t, Ogro_idle);
    case 1:
    case 3:
    case 4:
      if (w->wanders == 1) return Enemy_next(t, Ogro_wander);
      return Enemy_next(t, Ogro_idle);
    default: return Enemy_next(t, Ogro_wander);
  }
}

void Ogro_fall(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 55, 256);
  w->gravity = -kGravity;
  // While curled the position is the rotation centre, and this moves it back to the feet: a centre
  // of -16 lowers it by 16 px. Clearing it keeps a second fall from shifting again.
  if (w->centre != 0) {
    Alien_shift_by(t, 0, w->centre);
    w->centre = 0;
  }
  Enemy_then(t, fallStep);
}

void Ogro_landing(TASK* t) {
  Anime_set(t, 56, 256);
  velocityZero(t);
  Enemy_then(t, landingStep);
}

void Ogro_Task(TASK* t) { setUp(t); }

void Ogro_Ouen_Task(TASK* t) {
  // Must come before Ogro_Task, whose set-up already picks a target by this flag.
  work(t)->flags |= kHunter;
  Ogro_Task(t);
}

}  // namespace alien

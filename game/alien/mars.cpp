// The captive alien: capsule, release, wandering and rescue, the pick-up saucer, the escort and its shots.
#include "game/alien/mars.h"

#include <cstdio>

#include "game/alien/alien_common.h"
#include "game/alien/ogroa.h"
#include "game/common/fatal.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/player/player_pad.h"
#include "game/soldier/horyo.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace alien {

using namespace enemy;

namespace {

// Runs a captive alien as a chain of states; typically a setup function prepares animation and
// speed, then hands its step to Enemy_then. The alien waits in a capsule until that is broken,
// falls out, wanders until a player touches it, calls a saucer and returns as an escort that fires
// on its rescuer's button. Capsule parts, saucer, flash and bullets are child tasks using the same
// MARS_WORK layout, so a creator copies in the fields a child needs. Tasks signal each other
// through message[0], which a waiting state must find cleared.
constexpr uint8_t kBeamEnded = 0x01, kItemGone = 0x02, kSeen = 0x04;
constexpr uint16_t kFreedPriority = 0x8829;
constexpr uint16_t kSaucerPriority = 0x1110;
constexpr uint16_t kFrontBeamPriority = 0x8839;
constexpr uint16_t kBackBeamPriority = 0x110E;
constexpr uint16_t kItemPriority = 0x8832;
constexpr uint16_t kBulletPriority = 0xE0EF;
constexpr uint16_t kBlastPriority = 0x1001;
constexpr int32_t kSaucerSpeed = 0x40000;
constexpr uint8_t kFirstButton = 0x10;

// By capsule kind 0-6.
constexpr uint32_t kRemains[7] = {10, 11, 14, 15, 18, 19, 21};
constexpr uint32_t kFalling[7] = {9, 12, 13, 16, 17, 20, 22};
// Offsets from the alien as x, y with y growing upwards: kinds 0, 2 and 4 shed the falling part
// from above the alien, the ceiling kinds and the roped kind 6 from below it.
constexpr int16_t kFallingAt[7][2] = {{2, 38}, {-2, -44}, {3, 40}, {3, -45}, {0, 40}, {-2, -46}, {-2, -59}};
// Pixels the alien shifts vertically as it leaves the capsule: up from a floor capsule, down from
// a hanging one.
constexpr int16_t kDropOut[7] = {24, -24, 24, -24, 24, -24, -40};

// Touch boxes 1-9 (0: no touch test).
const HIT_BOX kTouch[10] = {{0, 0, 0, 0},     {-15, -21, 32, 40}, {-15, 0, 32, 24}, {-7, 0, 32, 26},
                            {2, -1, 27, 33},  {11, -1, 26, 38},   {-14, 0, 27, 42}, {-14, -1, 27, 39},
                            {-14, 0, 27, 33}, {-14, 15, 27, 27}};

// The boxes meet edge to edge, -240 to -80, -80 to 80 and 80 to 240. The middle one is stored
// twice so that a plain modulo 4 gives the sweep its order.
const ATTACK_DEF kScans[4] = {
    {{-240, -192, 160, 384}, 1, 0, 6, 0, nullptr},
    {{-80, -192, 160, 384}, 1, 0, 6, 0, nullptr},
    {{80, -192, 160, 384}, 1, 0, 6, 0, nullptr},
    {{-80, -192, 160, 384}, 1, 0, 6, 0, nullptr},
};
// Indexed by the shape class of Mars_bullet_shape, from a flat 14 by 6 box to an upright 6 by 14
// one.
const ATTACK_DEF kBulletAttacks[5] = {
    {{-16, -3, 14, 6}, 6, 28, 6, 10, nullptr},   {{-14, -8, 12, 8}, 6, 28, 6, 10, nullptr},
    {{-12, -12, 10, 10}, 6, 28, 6, 10, nullptr}, {{-8, -14, 8, 12}, 6, 28, 6, 10, nullptr},
    {{-3, -16, 6, 14}, 6, 28, 6, 10, nullptr},
};

const int16_t kExitBox[4] = {-64, -32, 128, 64};
const int16_t kEscortExitBox[4] = {-96, 0, 160, 128};
const int16_t kBulletExitBox[4] = {-32, -32, 64, 64};

// The running animation writes touchBox through this binding, so the box touchTest uses changes
// with the picture and not with the state code.
const AnimBinding kAlienVars{{{0, offsetof(MARS_WORK, touchBox)}}, 1, -1};
const AnimBinding kEscortVars{{{1, offsetof(MARS_WORK, escortVar1)}, {0, offsetof(MARS_WORK, escortVar0)}}, 2, -1};

// Each limits its log message to one appearance until Mars_reset_notes clears it.
bool gKindNoted = false;
bool gTouchNoted = false;

MARS_WORK* work(TASK* t) { return Task_work<MARS_WORK>(t); }
int kind(TASK* t) { return work(t)->capsule; }

void fields(TASK* t, std::string& out) {
  const MARS_WORK* w = work(t);
  char text[64];
  std::snprintf(text, sizeof text, " tb %u sh %d fl %02X", w->touchBox, w->shotsLeft, w->flags);
  out += text;
}
const EnemyFamily kMarsFamily{false, fields};
const EnemyFamily kPartFamily{false, nullptr};

// One box serves both exit tests, so having been seen only decides whether the direction of motion
// still matters.
void offScreen(TASK* t) { Alien_off_screen_end(t, work(t)->flags, kSeen, kPointBox, kExitBox, kExitBox); }
uint8_t animate(TASK* t) { return Enemy_anime_exec(t, kAlienVars); }
uint8_t animateEscort(TASK* t) { return Enemy_anime_exec(t, kEscortVars); }
// A parent that is dead, or is the general Object_Parent, counts as no alien; the saucer's steps
// test for this null.
TASK* alienOf(TASK* t) { return Task_parent_alive(t) && t->parent != &Object_Parent ? t->parent : nullptr; }

// ---- the alien's states ----

void Mars_captive(TASK* t);
void Mars_freed(TASK* t);
void Mars_landing(TASK* t);
void Mars_stand(TASK* t);
void Mars_walk(TASK* t);
void Mars_turn(TASK* t);
void Mars_jump_down(TASK* t);
void Mars_rescued(TASK* t);
void Mars_call_for_help(TASK* t);
void Mars_wait(TASK* t);
void Mars_escort(TASK* t);
void Mars_follow(TASK* t);
void Mars_fire(TASK* t);
void Mars_leave(TASK* t);

void captiveStep(TASK* t) {
  Obj_map_check(t);
  Shadow_off();
  animate(t);
  Hit_regist(t);
  t->hitStrength = 0;
  if (killed(t)) {
    // The kill is spent on the capsule: the bit is cleared and the same task lives on as the freed
    // alien.
    t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
    Enemy_next(t, Mars_freed);
  }
  offScreen(t);
}
void Mars_captive(TASK* t) {
  // Kinds 0 to 6 play animations 1 to 7.
  Anime_set(t, static_cast<uint32_t>(1 + kind(t)), 256);
  Enemy_then(t, captiveStep);
}

// A capsule part made under the alien, told the kind.
void capsulePart(TASK* t, TaskFn fn, const char* name, int16_t dx, int16_t dy) {
  TASK* p = Task_make(t, fn, 32, name);
  Obj_set_child(t, p, dx, dy);
  // The part's entry function picks its row of kRemains or kFalling from this, so it has to be in
  // place before the part first runs.
  work(p)->capsule = work(t)->capsule;
}

void freedStep(TASK* t) {
  Obj_move_gravity(t);
  animate(t);
  // Looks 16 pixels below after this frame's fall. When ground is there the alien covers the rest
  // through the map at once, so the landing animation starts on the floor.
  Map_try_move(t, 0, -16);
  if (Map_result() & kMapGround) {
    Alien_move_by(t, 0, Px(-16));
    Obj_stop(t);
    Enemy_next(t, Mars_landing);
  }
  offScreen(t);
}
// Both capsule parts are attached while the alien is still at its captive spot, since kFallingAt
// is measured from there; the glass follows after the shift by kDropOut. The hit definition goes
// with the capsule, and no later step of the alien registers hits.
void Mars_freed(TASK* t) {
  const int k = kind(t);
  capsulePart(t, Mars_Capture_Stay_Task, "Mars_Capture_Stay_Task", 0, 0);
  capsulePart(t, Mars_Capture_Fall_Task, "Mars_Capture_Fall_Task", kFallingAt[k][0], kFallingAt[k][1]);
  Pal_release(t);
  Pal_set(t, 4312, 0);
  Enemy_priority(t, kFreedPriority);
  t->hitDef = nullptr;
  Anime_set(t, 29, 256);
  Alien_move_by(t, 0, Px(kDropOut[k]));
  Obj_stop(t);
  TASK* glass = Task_make(t, Mars_Break_Glass_Task, 32, "Mars_Break_Glass_Task");
  Obj_set_child(t, glass, 0, 0);
  Enemy_then(t, freedStep);
}

// Turns the patrol length in pixels into a signed 16.16 distance: a patrol of 80 gives +80 pixels
// facing right and -80 facing left.
void patrolDistance(TASK* t) { work(t)->distance = fwd32(t, Px(work(t)->patrol)); }

void landingStep(TASK* t) {
  MARS_WORK* w = work(t);
  Obj_map_check(t);
  if (animate(t)) {
    Alien_move_by(t, Px(24), 0);
    Obj_stop(t);
    if (w->walkMode == 0) {
      // In walk mode 0 the sign of patrol is only a wish to turn first. With -80 while facing
      // left, patrol becomes 80 and distance -80 pixels, and the turn then negates distance to +80
      // for the walk to the right.
      const bool turn = w->patrol < 0;
      if (turn) w->patrol = static_cast<int16_t>(-w->patrol);
      patrolDistance(t);
      if (turn && !facesRight(t))
        Enemy_next(t, Mars_turn);
      else
        Enemy_next(t, Mars_stand);
    } else if (w->turnOnce == 1 && !facesRight(t)) {
      Enemy_next(t, Mars_turn);
    } else {
      Enemy_next(t, Mars_stand);
    }
  }
  offScreen(t);
}
void Mars_landing(TASK* t) {
  Anime_set(t, 30, 256);
  Obj_stop(t);
  Enemy_then(t, landingStep);
}

// The wandering states' ground: a check on it, a fall off it.
void groundStep(TASK* t) {
  if (Task_on_ground(t)) return Obj_map_check(t);
  Obj_move_gravity(t);
  Obj_set_priority(t);
  // The fall speed is dropped on touching down; otherwise it would still be in the record at the
  // next move that uses it.
  if (Task_on_ground(t)) t->posLink->vx = t->posLink->vy = 0;
}

// The wandering states' end: a touch through the box the animation shows
// rescues it; then the off-screen end.
void touchTest(TASK* t) {
  MARS_WORK* w = work(t);
  int k = w->touchBox;
  if (k > 9) {
    // A script's index past the table: no touch test.
    if (!gTouchNoted) {
      gTouchNoted = true;
      logPrintf("enemy 0x%x: touch box %d out of range\n", static_cast<unsigned>(static_cast<uint16_t>(t->objectId)),
                k);
    }
    k = 0;
  }
  uint8_t index = 0, code = 0;
  if (k != 0 && soldier::Player_touch_which(t, &kTouch[k], &index, &code)) {
    w->rescuer = index;
    // The wandering steps call this last, so a rescue is requested after any state change the step
    // itself asked for.
    Enemy_next(t, Mars_rescued);
  }
  offScreen(t);
}

void standStep(TASK* t) {
  groundStep(t);
  animate(t);
  if (--work(t)->timer <= 0) Enemy_next(t, Mars_walk);
  touchTest(t);
}
void Mars_stand(TASK* t) {
  Anime_set(t, 31, 256);
  Obj_stop(t);
  work(t)->timer = static_cast<int16_t>(16 + Rand_range(16));
  Enemy_then(t, standStep);
}

// 1 on, -1 a wall ahead, 0 the ground ends.
int walkProbe(TASK* t) {
  if (!Map_can_walk(t, fwd(t, 1))) return 0;
  // The terrain register still holds the answer of the probe just made, so it has to be read
  // before anything else probes the map.
  return (Map_result() & kMapWall) ? -1 : 1;
}

// One frame can request several states, in this order: a rest when the timer runs out, a turn at a
// wall or a jump at a ledge, a turn at the patrol's end, and a rescue from touchTest. Moving a
// block changes which request comes last.
void walkStep(TASK* t) {
  MARS_WORK* w = work(t);
  Obj_move_ground(t);
  animate(t);
  if (--w->timer <= 0) Enemy_next(t, Mars_stand);
  const int probe = walkProbe(t);
  if (probe < 0) Enemy_next(t, Mars_turn);
  if (probe == 0) Enemy_next(t, Mars_jump_down);
  if (w->walkMode == 0) {
    // The distance runs towards zero from the side of the facing: facing left, -48 pixels less a
    // vx of -1 pixel is -47. At zero it is refilled with the present facing's sign, which
    // Mars_turn then reverses.
    w->distance = Sub32(w->distance, t->posLink->vx);
    if (facesRight(t) ? w->distance <= 0 : w->distance >= 0) {
      patrolDistance(t);
      Enemy_next(t, Mars_turn);
    }
  }
  touchTest(t);
}
void Mars_walk(TASK* t) {
  Anime_set(t, 32, 256);
  // One pixel a frame in 16.16, signed by the facing.
  t->groundSpeed = fwd32(t, 0x10000);
  work(t)->timer = static_cast<int16_t>(48 + Rand_range(48));
  Enemy_then(t, walkStep);
}

void turnStep(TASK* t) {
  groundStep(t);
  if (animate(t)) {
    // The length left keeps its size and changes sign with the direction. After a wall the alien
    // therefore walks back only what remained, while at a patrol's end walkStep has just refilled
    // it.
    if (work(t)->walkMode == 0) work(t)->distance = Neg32(work(t)->distance);
    Enemy_next(t, Mars_walk);
  }
  touchTest(t);
}
void Mars_turn(TASK* t) {
  Anime_set(t, 34, 256);
  Obj_stop(t);
  Enemy_then(t, turnStep);
}

// The animation number serves as the sub-state: 35 is the take-off, 36 the flight and 37 the
// landing. Changing these numbers in the script bank without changing the cases breaks the jump.
void jumpStep(TASK* t) {
  MARS_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  switch (t->animeLink->number) {
    case 35:
      groundStep(t);
      if (animate(t)) {
        Anime_set(t, 36, 256);
        // About 8.8 pixels a frame upwards, losing 0.44 each frame, with 1.2 forwards; the rise
        // ends after some 20 frames.
        p.vy = 0x8CCCC;
        w->ay = -0x70A3;
        p.vx = fwd32(t, 0x13333);
      }
      break;
    case 36:
      Obj_move(t);
      p.vy = Add32(p.vy, w->ay);
      animate(t);
      if (Task_on_ground(t)) {
        Anime_set(t, 37, 256);
        Obj_stop(t);
      }
      break;
    default:
      // The landing plays at double rate.
      if (animate(t) || animate(t)) Enemy_next(t, Mars_walk);
  }
  touchTest(t);
}
void Mars_jump_down(TASK* t) {
  Anime_set(t, 35, 256);
  Enemy_then(t, jumpStep);
}

void rescuedStep(TASK* t) {
  MARS_WORK* w = work(t);
  if (Task_on_ground(t)) {
    Obj_move_ground(t);
  } else {
    t->posLink->vx = 0;
    Obj_move_gravity(t);
    Obj_set_priority(t);
    if (Task_on_ground(t)) Obj_stop(t);
  }
  Anime_exec(t);
  if (w->timer > 0) --w->timer;
  // The four-frame dash must be over and the alien on the ground. In the air the timer simply
  // stays at 0 until it lands.
  if (w->timer == 0 && Task_on_ground(t)) {
    faceRight(t, !facesRight(t));
    Enemy_next(t, Mars_call_for_help);
  }
  offScreen(t);
}
void Mars_rescued(TASK* t) {
  MARS_WORK* w = work(t);
  // A prisoner for the rescuer (not after the stage's end, nor for a player
  // out of play).
  TASK* p = nullptr;
  Player_in_play(w->rescuer, &p);
  w->target = Alien_ref(p);
  soldier::Horyo_count_rescue(t, w->rescuer);
  Anime_set(t, 33, 256);
  // From here distance is no patrol length but the x where the rescue happened, which callStep
  // hands to the saucer as its first goal.
  w->distance = t->posLink->absX;
  // It dashes towards the farther side of the screen at 7 pixels a frame, which leaves room for
  // the saucer.
  const bool right = Screen_x(t) < 193;
  faceRight(t, right);
  t->groundSpeed = right ? 0x70000 : -0x70000;
  w->timer = 4;
  Enemy_then(t, rescuedStep);
}

void callStep(TASK* t) {
  MARS_WORK* w = work(t);
  // The old value is compared, so a timer of 28 makes the saucer on the 28th step.
  if (w->timer-- == 1) {
    TASK* s = Task_make(t, Mars_Empty_UFO_Task, 32, "Mars_Empty_UFO_Task");
    Obj_set_child(t, s, 0, 0);
    MARS_WORK* sw = work(s);
    sw->distance = w->distance;
    sw->pickUp = w->pickUp;
    sw->itemKind = w->itemKind;
    sw->itemParam = w->itemParam;
    // Cleared before waiting, or a leftover value would pass for the saucer's arrival.
    t->message[0] = 0;
    Enemy_next(t, Mars_wait);
  }
  Pos_update(t);
  animate(t);
  offScreen(t);
}
void Mars_call_for_help(TASK* t) {
  Obj_stop(t);
  Anime_set(t, 38, 256);
  work(t)->timer = 28;
  Enemy_then(t, callStep);
}

// Two signals are awaited. The first, sent when the saucer reaches the alien, starts animation 39
// and is cleared; the second, sent when the saucer's pick-up animation ends, starts the escort. If
// the second comes during the 15-frame count, it stays in message[0] until the count is over.
void waitStep(TASK* t) {
  MARS_WORK* w = work(t);
  const bool told = t->message[0] != 0;
  if (t->animeLink->number != 39) {
    if (told) {
      t->message[0] = 0;
      w->timer = 15;
      Anime_set(t, 39, 256);
    }
    Pos_update(t);
    animate(t);
  } else if (w->timer > 0) {
    --w->timer;
    Pos_update(t);
    animate(t);
  } else if (told) {
    Enemy_next(t, Mars_escort);
  } else {
    Pos_update(t);
  }
  offScreen(t);
}
void Mars_wait(TASK* t) { Enemy_then(t, waitStep); }

// ---- the escort ----

TASK* rescuerTask(TASK* t) {
  TASK* p = nullptr;
  // Looked up by player index every time, because during the escort target holds the victim found
  // by scan and not the rescuer.
  return Player_in_play(work(t)->rescuer, &p) ? p : nullptr;
}

// Each speed a step of at most the acceleration towards its wish.
void approach(TASK* t) {
  MARS_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  auto towards = [](int32_t v, int32_t want, int32_t a) {
    // A gap no larger than the acceleration is closed exactly, so the speed never swings around
    // its wish. With a of 0x4000, going from rest to 0x40000 takes 16 frames, and 0x3E000 goes
    // straight to 0x40000. The acceleration must be positive.
    const int32_t d = Sub32(want, v);
    return d > a ? Add32(v, a) : d < -a ? Sub32(v, a) : want;
  };
  p.vx = towards(p.vx, w->wantVx, w->ax);
  p.vy = towards(p.vy, w->wantVy, w->ay);
  Pos_move(t);
}

// Aims at a point above the rescuer, held inside the view horizontally and at a fixed height of
// 190 over the camera. Only the direction is used: the wish is 4 pixels a frame however near the
// point is, so the escort drifts past it and swings back.
void followPoint(TASK* t, TASK* rescuer) {
  MARS_WORK* w = work(t);
  const int32_t cx = Camera_ix(), left = cx + View_left() + 32, right = cx + View_right() - 16;
  int32_t x = xOf(rescuer);
  x = x < left ? left : x > right ? right : x;
  const int32_t y = Camera_iy() + 190;
  const uint8_t a = Atan_get(static_cast<int16_t>(x - xOf(t)), static_cast<int16_t>(y - yOf(t)));
  const Vel v = Alien_polar(0x40000, a);
  w->wantVx = v.x;
  w->wantVy = v.y;
  approach(t);
}

// The columns left, middle, right, middle in turn; the strongest found, or
// one time in four the weakest.
void scan(TASK* t) {
  MARS_WORK* w = work(t);
  Enemy_attack(t, &kScans[w->scan++ % 4]);
  TASK* found = Hit_victim_max_hp;
  // An empty column is followed by the next one in the same frame, so a sweep that finds nobody
  // covers all four entries in two frames.
  if (!found) {
    Enemy_attack(t, &kScans[w->scan++ % 4]);
    found = Hit_victim_max_hp;
  }
  if ((Rand_get() & 3) == 0) found = Hit_victim_min_hp;
  if (found) {
    int32_t x = 0, y = 0;
    Obj_target_point(found, &x, &y);
    w->aim = Atan_get(static_cast<int16_t>(x - xOf(t)), static_cast<int16_t>(y - yOf(t)));
  }
  // With nobody found this becomes kNoTask, which holds back the fire test in followStep, while
  // aim keeps its last angle.
  w->target = Alien_ref(found);
}

// While play time is stopped the escort neither steers nor fires, but it still animates, scans and
// can end off screen.
void followStep(TASK* t) {
  MARS_WORK* w = work(t);
  const bool stopped = Play_time_stopped() != 0;
  TASK* rescuer = rescuerTask(t);
  if (!stopped) {
    if (!rescuer || w->shotsLeft <= 0 || w->pickUp == 1)
      Enemy_next(t, Mars_leave);
    else
      followPoint(t, rescuer);
  }
  Pos_update(t);
  animateEscort(t);
  scan(t);
  if (Screen_out_dir(t, kEscortExitBox)) {
    Alien_exit_next(t);
  } else if (!stopped && rescuer && (player::Pad_player_get(w->rescuer)->held & kFirstButton) &&
             Alien_linked(w->target)) {
    --w->shotsLeft;
    // Mars_fire uses this up at once, so fireStep returns to following after a single flash.
    w->burst = 1;
    Enemy_next(t, Mars_fire);
  }
}
void Mars_follow(TASK* t) { Enemy_then(t, followStep); }

// The same task changes from alien to saucer: new bank, palette and priority, 64 pixels higher.
void Mars_escort(TASK* t) {
  MARS_WORK* w = work(t);
  Obj_set(t, kEscortBank);
  Pal_release(t);
  Pal_set(t, 210, 0);
  Alien_shift_by(t, 0, Px(64));
  Pos_update(t);
  Obj_stop(t);
  Enemy_priority(t, kSaucerPriority);
  t->message[0] = 0;
  // A quarter pixel per frame for approach, which needs positive values; ay may still hold the
  // negative pull of an earlier jump.
  w->ax = w->ay = 0x4000;
  w->escortVar0 = w->escortVar1 = 0;
  Anime_set(t, 5, 256);
  Enemy_next(t, Mars_follow);
}

void fireStep(TASK* t) {
  MARS_WORK* w = work(t);
  // With the rescuer gone, shots and burst are emptied, so the escort goes back to following and
  // from there leaves.
  if (!rescuerTask(t)) w->shotsLeft = w->burst = 0;
  if (t->message[0]) {
    if (w->burst > 0) {
      Enemy_next(t, Mars_fire);
    } else {
      Anime_set(t, 5, 256);
      Enemy_next(t, Mars_follow);
    }
  } else if (!Play_time_stopped()) {
    approach(t);
  }
  Pos_update(t);
  animateEscort(t);
}
void Mars_fire(TASK* t) {
  MARS_WORK* w = work(t);
  t->message[0] = 0;
  TASK* f = Task_make(t, Mars_Bullet_Effect_Task, 16, "Mars_Bullet_Effect_Task");
  if (f == &DummyTask) {
    // A flash the pool refused never says it has ended: count it as ended,
    // or the escort would wait for it for good.
    t->message[0] = 255;
  } else {
    Obj_set_child(t, f, 0, 0);
    // The angle is handed on from escort to flash and from flash to bullet, so the shot keeps the
    // aim of the moment of firing.
    work(f)->aim = w->aim;
    faceRight(f, false);
  }
  --w->burst;
  w->wantVx = w->wantVy = 0;
  Enemy_then(t, fireStep);
}

void leaveStep(TASK* t) {
  if (!Play_time_stopped()) approach(t);
  Pos_update(t);
  animateEscort(t);
  if (Screen_out_dir(t, kEscortExitBox)) Alien_exit_next(t);
}
void Mars_leave(TASK* t) {
  MARS_WORK* w = work(t);
  w->wantVx = 0;
  // A climb of 4 pixels a frame, reached gradually through approach.
  w->wantVy = kSaucerSpeed;
  Enemy_then(t, leaveStep);
}

// ---- the pick-up saucer ----

void Mars_ufo_approach(TASK* t);
void Mars_ufo_arrived(TASK* t);
void Mars_ufo_to_alien(TASK* t);
void Mars_ufo_descend(TASK* t);
void Mars_ufo_pick_up(TASK* t);
void Mars_ufo_leave(TASK* t);

bool beams(TASK* t) { return work(t)->pickUp != 0; }
// In the saucer, target refers to the gift it carries, and the result is null once that item no
// longer lives.
TASK* itemOf(TASK* t) { return Alien_linked(work(t)->target); }
// The saucer flies against its facing flag: facing right it comes in from the right edge and moves
// left.
int32_t travel(TASK* t) { return facesRight(t) ? -kSaucerSpeed : kSaucerSpeed; }
void letGo(TASK* t) {
  if (TASK* item = itemOf(t)) Item_work(item)->itemFlags &= static_cast<uint8_t>(~kItemNoExpire);
}

// The step cut to land on the goal: true when it does.
bool reaches(int32_t& v, int32_t at, int32_t goal) {
  // At 100 with a speed of -4 and a goal of 98, the next place would be 96, so v becomes -2 and
  // the answer is true. A goal already passed is met by one step back of any size. The caller must
  // still move the task afterwards for it to arrive.
  const int32_t next = Add32(at, v);
  if (v < 0 ? next > goal : next < goal) return false;
  v = Sub32(goal, at);
  return true;
}

void approachStep(TASK* t) {
  MARS_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  TASK* alien = alienOf(t);
  if (!alien) return Enemy_enter(t, Mars_ufo_leave);
  const int32_t ax = alien->posLink->absX;
  // Without beams the goal follows the alien. With beams it starts at the rescue spot and shifts
  // only towards the incoming saucer, so the saucer stops above whichever of the two it meets
  // first.
  if (!beams(t))
    w->distance = ax;
  else if (facesRight(t) ? ax > w->distance : ax < w->distance)
    w->distance = ax;
  // An item a player has taken in flight is gone, whatever the pick-up.
  TASK* item = itemOf(t);
  if (beams(t) && !item && !(w->flags & kItemGone)) {
    w->flags |= kItemGone;
    // The saucer sets its own message, which its beams read as the order to end.
    if (w->pickUp == 1) t->message[0] = 1;
  }
  // Renewed every frame of the flight; Mars_ufo_arrived sets the delay to 0 when the gift is let
  // go.
  if (item && w->pickUp == 1) Item_work(item)->pickupDelay = 1;
  if (reaches(p.vx, p.absX, w->distance)) {
    if (beams(t)) {
      Enemy_next(t, Mars_ufo_arrived);
    } else {
      alien->message[0] = 1;
      Enemy_next(t, Mars_ufo_pick_up);
    }
  }
  Pos_move(t);
  Pos_update(t);
  Anime_exec(t);
}
void Mars_ufo_approach(TASK* t) { Enemy_then(t, approachStep); }

void arrivedStep(TASK* t) {
  if (!alienOf(t)) return Enemy_enter(t, Mars_ufo_leave);
  Pos_update(t);
  Anime_exec(t);
  if (work(t)->flags & kBeamEnded) Enemy_next(t, Mars_ufo_to_alien);
}
// Ends the beams and drops the gift, then waits until the front beam reports back through
// kBeamEnded. With no gift left there is nothing to wait for, and it goes straight on to the
// alien.
void Mars_ufo_arrived(TASK* t) {
  MARS_WORK* w = work(t);
  t->message[0] = 1;
  TASK* item = itemOf(t);
  if (!item || (w->flags & kItemGone)) return Enemy_enter(t, Mars_ufo_to_alien);
  ITEM_WORK* iw = Item_work(item);
  if (!(iw->touch & kItemTaken)) {
    // The gift falls from where the saucer holds it.
    iw->pickupDelay = 0;
    TASK_POS& ip = *item->posLink;
    // Taken before Obj_to_map changes the item's frame. The local place is the absolute one less
    // the new frame's: 300 in a frame at 200 gives 100.
    const int32_t ax = ip.absX, ay = ip.absY;
    Obj_to_map(item);
    Item_set_routine(item, kItemFallMove);
    // Where it is now, still: not where its frame was a frame ago.
    Pos_init_fixed(&ip, Pos_from(ip.parent), Sub32(ax, Pos_from(ip.parent)->absX),
                   Sub32(ay, Pos_from(ip.parent)->absY));
    ip.vx = ip.vy = 0;
    iw->itemFlags &= static_cast<uint8_t>(~kItemNoExpire);
  }
  Enemy_then(t, arrivedStep);
}

void toAlienStep(TASK* t) {
  MARS_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  TASK* alien = alienOf(t);
  if (!alien) {
    // With the alien gone and the saucer already out of view there is nothing to fly off; the gift
    // loses its no-expire bit before the task ends.
    if (Screen_out(t, kExitBox)) {
      letGo(t);
      Task_exit(t);
    }
    return Enemy_enter(t, Mars_ufo_leave);
  }
  w->distance = alien->posLink->absX;
  if (reaches(p.vx, p.absX, w->distance)) Enemy_next(t, Mars_ufo_descend);
  Pos_move(t);
  Pos_update(t);
  Anime_exec(t);
}
void Mars_ufo_to_alien(TASK* t) {
  // reaches cut the speed to the length of the last step, so the full travel speed is set again.
  t->posLink->vx = travel(t);
  t->posLink->vy = 0;
  Enemy_then(t, toAlienStep);
}

void descendStep(TASK* t) {
  MARS_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  TASK* alien = alienOf(t);
  if (!alien) Task_exit(t);
  w->distance = alien->posLink->absY;
  if (reaches(p.vy, p.absY, w->distance)) {
    alien->message[0] = 1;
    Enemy_next(t, Mars_ufo_pick_up);
  }
  Pos_move(t);
  Pos_update(t);
  Anime_exec(t);
}
void Mars_ufo_descend(TASK* t) {
  t->posLink->vx = 0;
  // Four pixels a frame downwards: the 48 pixels a beaming saucer starts above the alien take 12
  // frames.
  t->posLink->vy = -kSaucerSpeed;
  Enemy_then(t, descendStep);
}

void pickUpStep(TASK* t) {
  TASK* alien = alienOf(t);
  if (!alien) Task_exit(t);
  Pos_update(t);
  if (Anime_exec(t)) {
    // The second signal of the pair waitStep expects; this task ends on its next frame while the
    // alien carries on as the escort.
    alien->message[0] = 1;
    Alien_exit_next(t);
  }
}
void Mars_ufo_pick_up(TASK* t) {
  Obj_stop(t);
  Anime_set(t, 43, 256);
  Enemy_then(t, pickUpStep);
}

void saucerLeaveStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Worked out before the move, so the edge test below uses the place the saucer is about to
  // reach.
  const int32_t next = whole(Add32(p.absX, p.vx)), cx = Camera_ix();
  Pos_move(t);
  Pos_update(t);
  Anime_exec(t);
  if (facesRight(t) ? next <= cx + 32 : next >= cx + View_right() + 32) {
    if (beams(t)) letGo(t);
    Alien_exit_next(t);
  }
}
void Mars_ufo_leave(TASK* t) {
  // From a standstill (arrived, or cut short on its goal) it still flies
  // off: at its travel speed.
  t->posLink->vx = travel(t);
  t->posLink->vy = 0;
  Enemy_then(t, saucerLeaveStep);
}

// The gift's place on the saucer by its kind.
void itemAt(int16_t kind, int16_t* x, int16_t* y) {
  *x = 0;
  *y = 24;
  // Kinds not named here keep the offset (0, 24).
  if (kind == 28) *x = -3, *y = 20;
  if (kind == 35) *y = 18;
  if (kind == 39) *x = 5, *y = 25;
  if (kind == 47 || kind == 48 || kind == 49 || kind == 60 || (kind >= 72 && kind <= 74)) *y = 30;
}

// ---- beams, remains, rope ----

void beamStep(TASK* t, bool front) {
  TASK* saucer = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  if (saucer->message[0]) {
    // The front beam alone reports the end, so arrivedStep has one signal to wait for although two
    // beams stop.
    if (front) work(saucer)->flags |= kBeamEnded;
    Task_exit(t);
  }
  Pos_update(t);
  Shadow_off();
  // An animation that has run out is started again, which keeps the beam going until the saucer's
  // message.
  if (Anime_exec(t)) Anime_set(t, t->animeLink->number, 256);
}
void frontBeamStep(TASK* t) { beamStep(t, true); }
void backBeamStep(TASK* t) { beamStep(t, false); }
void beam(TASK* t, uint32_t animation, uint16_t priority, TaskFn step) {
  Obj_set(t, kMarsBank);
  Pal_set(t, 4314, 0);
  Anime_set(t, animation, 256);
  Enemy_priority(t, priority);
  Obj_at_parent(t, 0, 0);
  Enemy_then(t, step);
}

void partSetUp(TASK* t, uint32_t animation) {
  Obj_set(t, kMarsBank);
  Pal_set(t, 4311, 0);
  Anime_set(t, animation, 256);
  Enemy_family_set(t, &kPartFamily);
}
void partOffScreen(TASK* t) { Alien_off_screen_end(t, work(t)->flags, kSeen, kPointBox, kExitBox, kExitBox); }
uint16_t aboveAlien(TASK* t) { return static_cast<uint16_t>(t->parent->drawPriority + 1); }

void stayStep(TASK* t) {
  Obj_map_check(t);
  Shadow_off();
  Anime_exec(t);
  partOffScreen(t);
}
void fallStep(TASK* t) {
  // Read anew each frame because the alien changes its priority after the part is made, as
  // Mars_freed does right away.
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority - 1));
  Obj_move_gravity(t);
  Anime_exec(t);
  if (Task_on_ground(t)) Alien_exit_next(t);
  partOffScreen(t);
}
void glassStep(TASK* t) {
  Obj_map_check(t);
  if (Anime_exec(t)) Alien_exit_next(t);
  partOffScreen(t);
}
void ropeStep(TASK* t) {
  Obj_map_check(t);
  // The ceiling piece shares this step but plays animation 23, so it is not covered by this test.
  if (t->animeLink->number == 24) Shadow_off();
  Anime_exec(t);
  partOffScreen(t);
}

// ---- the escort's shots ----

void flashStep(TASK* t) {
  TASK* escort = t->parent;
  t->drawPriority = escort->drawPriority;
  Pos_update(t);
  if (animateEscort(t)) {
    // fireStep holds the escort in its firing state until this arrives.
    escort->message[0] = 255;
    Task_exit(t);
  }
}

void bulletImpactStep(TASK* t) {
  if (Anime_exec(t)) Task_exit(t);
}
void Mars_bullet_impact(TASK* t) {
  Obj_set(t, 24);
  Pal_release(t);
  Pal_set(t, 213, 0);
  Enemy_priority(t, kBlastPriority);
  Anime_set(t, 59, 256);
  Enemy_se(63);
  Enemy_then(t, bulletImpactStep);
}

void bulletStep(TASK* t) {
  MARS_WORK* w = work(t);
  Pos_move(t);
  Anime_exec(t);
  if (t->drawFlags & kBlocked) return Enemy_enter(t, Mars_bullet_impact);
  // scan holds the bullet's shape class here, so the attack box matches the picture; the modulo
  // keeps the index inside the table.
  if (Enemy_attack(t, &kBulletAttacks[w->scan % 5])) {
    Obj_to_map(t);
    Pal_release(t);
    Enemy_priority(t, kBlastPriority);
    t->flashCount = -1;
    t->hitDef = nullptr;
    Enemy_se(63);
    Enemy_state_note(t, "Mars_bullet_burst");
    const TaskFn blast = Enemy_effect("EFECT_BOMB3X4");
    // The bullet's own task turns into the explosion: the effect becomes its step and also runs at
    // once, so no frame is lost between the two.
    t->step = blast;
    return blast(t);
  }
  if (Screen_out(t, kBulletExitBox)) Task_exit(t);
}

// Called by the flash's animation, which therefore sets the moment and number of the bullets.
void bulletCall(TASK* flash, AnimOperands&) {
  TASK* b = Task_make(flash, Mars_Bullet_Task, 16, "Mars_Bullet_Task");
  Obj_set_child(flash, b, 0, 0);
  work(b)->aim = work(flash)->aim;
}

}  // namespace

// Folds a full circle of 256 steps into one quarter plus two mirror flags. Aim 32 gives a = -32,
// so flipX and a = 32; then b = -32, so flipY and b = 32, which is class 2.
BulletShape Mars_bullet_shape(uint8_t aim) {
  BulletShape s{};
  // The wrap to a signed byte splits the circle in halves: 64 to 191 stay at 0 or above, the rest
  // turn negative. Aim 192 gives -128, and its negation to 128 fits because a is an int.
  int a = static_cast<int8_t>(aim - 64);
  if (a < 0) {
    s.flipX = true;
    a = -a;
  }
  int b = static_cast<int8_t>(a - 64);
  if (b < 0) {
    s.flipY = true;
    b = 64 - a;
  }
  // b runs from 0 for a level shot to 64 for a vertical one, so only the exact vertical gives
  // class 4.
  s.shapeClass = static_cast<uint8_t>(b / 16 > 4 ? 4 : b / 16);
  return s;
}

void Mars_Task(TASK* t) {
  MARS_WORK* w = work(t);
  // A kind past the table's seven: a floor capsule.
  w->capsule = Enemy_word_in_range(t, 0, w->capsule, 0, 6, 0, &gKindNoted);
  Obj_set(t, kMarsBank);
  Enemy_priority(t, 1);
  w->flags = 0;
  Pal_set(t, 4311, 0);
  w->shotsLeft = static_cast<int16_t>(Level_value(t, kMarsShotsLevel));
  w->touchBox = 0;
  Enemy_family_set(t, &kMarsFamily);
  const int k = w->capsule;
  if (k == 6) {
    Pos_update(t);
    // The roped kind is placed relative to the camera, not to the map.
    Obj_pos_init(t, nullptr, static_cast<int16_t>(Camera_ix() + w->ropeX),
                 static_cast<int16_t>(Camera_iy() + w->ropeY));
    const int n = w->ropePieces;
    // Pieces hang 48 pixels apart: with three of them the ropes sit at 48, 96 and 144, and the
    // ceiling part shares the top place at 144.
    TASK* ceil = Task_make(t, Mars_Capture_Ceil_Task, 32, "Mars_Capture_Ceil_Task");
    Obj_set_child(t, ceil, 0, static_cast<int16_t>(48 * n));
    for (int i = n; i >= 1; --i) {
      TASK* rope = Task_make(t, Mars_Capture_Rope_Task, 32, "Mars_Capture_Rope_Task");
      Obj_set_child(t, rope, 0, static_cast<int16_t>(48 * i));
    }
  } else if (k & 1) {
    Ogroa_Ceiling_Attach(t, nullptr);
  } else {
    Obj_drop_ground(t);
  }
  TASK* p = nullptr;
  Player_target(t, &p);
  w->target = Alien_ref(p);
  Enemy_next(t, Mars_captive);
}

void Mars_Capture_Ceil_Task(TASK* t) {
  partSetUp(t, 23);
  Enemy_priority(t, aboveAlien(t));
  Enemy_then(t, ropeStep);
}

void Mars_Capture_Rope_Task(TASK* t) {
  partSetUp(t, 24);
  Enemy_priority(t, aboveAlien(t));
  Enemy_then(t, ropeStep);
}

void Mars_Capture_Stay_Task(TASK* t) {
  // The modulo keeps the lookup inside the seven rows whatever capsule holds.
  partSetUp(t, kRemains[work(t)->capsule % 7]);
  Enemy_priority(t, 0);
  Enemy_then(t, stayStep);
}

void Mars_Capture_Fall_Task(TASK* t) {
  partSetUp(t, kFalling[work(t)->capsule % 7]);
  Obj_stop(t);
  Enemy_then(t, fallStep);
}

void Mars_Break_Glass_Task(TASK* t) {
  partSetUp(t, 26);
  Enemy_priority(t, aboveAlien(t));
  Enemy_se(58);
  Enemy_then(t, glassStep);
}

void Mars_Empty_UFO_Task(TASK* t) {
  MARS_WORK* w = work(t);
  TASK* alien = t->parent;
  Obj_set(t, kMarsBank);
  Pal_release(t);
  Pal_set(t, 4313, 0);
  Pal_set(t, 4314, 0);
  t->palSlot = t->slotList[0];
  Anime_set(t, 42, 256);
  Enemy_priority(t, kSaucerPriority);
  // It starts 32 pixels outside the edge it faces, because travel carries it the other way.
  const int32_t x = Camera_ix() + (facesRight(t) ? View_right() + 32 : -32);
  const int32_t y = yOf(alien) + (beams(t) ? 48 : 0);
  Obj_pos_init(t, nullptr, static_cast<int16_t>(x), static_cast<int16_t>(y));
  w->target = kNoTask;
  if (beams(t)) {
    TASK* front = Task_make(t, Mars_Catch_Beam_Front_Task, 32, "Mars_Catch_Beam_Front_Task");
    Obj_set_child(t, front, 0, 0);
    TASK* back = Task_make(t, Mars_Catch_Beam_Back_Task, 32, "Mars_Catch_Beam_Back_Task");
    Obj_set_child(t, back, 0, 0);
    // Kind 0 means no gift. That and a refused item task both end in the DummyTask branch, which
    // marks the gift as gone so that later states do not look for it.
    TASK* item = w->itemKind == 0 ? &DummyTask : Task_make(t, Item_Task, 64, "Item_Task");
    if (item != &DummyTask) {
      // The item's work area is filled in as creation data, which has to happen before Item_Task
      // first runs.
      ITEM_CREATE* c = reinterpret_cast<ITEM_CREATE*>(item->work);
      c->kind = static_cast<uint16_t>(w->itemKind);
      c->lifetime = static_cast<uint16_t>(w->itemParam);
      c->flags = 16;
      c->appear = 0;
      c->startType = 1;
      c->creator = -1;
      Obj_copy_pos(t, item, 0, 0);
      Enemy_priority(item, kItemPriority);
      int16_t ix = 0, iy = 0;
      itemAt(w->itemKind, &ix, &iy);
      Obj_at_parent(item, ix, iy);
      w->target = Task_ref(item);
    } else {
      w->flags |= kItemGone;
    }
  }
  t->posLink->vx = travel(t);
  t->posLink->vy = 0;
  Enemy_family_set(t, &kMarsFamily);
  Enemy_enter(t, Mars_ufo_approach);
}

void Mars_Catch_Beam_Front_Task(TASK* t) { beam(t, 46, kFrontBeamPriority, frontBeamStep); }
void Mars_Catch_Beam_Back_Task(TASK* t) { beam(t, 47, kBackBeamPriority, backBeamStep); }

void Mars_Bullet_Effect_Task(TASK* t) {
  Obj_set(t, 24);
  Anime_set(t, 60, 256);
  Pal_set(t, 2190, 0);
  Obj_at_parent(t, 0, 0);
  Enemy_se(46);
  Enemy_then(t, flashStep);
}

void Mars_Bullet_Task(TASK* t) {
  MARS_WORK* w = work(t);
  Obj_set(t, 22);
  Anime_set(t, 47, 256);
  Pal_set(t, 2190, 0);
  Enemy_priority(t, kBulletPriority);
  t->drawFlags |= kDig | 0x10;
  const BulletShape s = Mars_bullet_shape(w->aim);
  // flipX stands for the right half of the circle, so it maps directly onto the facing flag.
  faceRight(t, s.flipX);
  if (s.flipY)
    t->drawFlags |= kFlipY;
  else
    t->drawFlags &= static_cast<uint8_t>(~kFlipY);
  w->scan = s.shapeClass;
  // Eleven pixels a frame along the aim handed over by the flash.
  const Vel v = Alien_polar(0xB0000, w->aim);
  t->posLink->vx = v.x;
  t->posLink->vy = v.y;
  Enemy_family_set(t, &kPartFamily);
  Enemy_state_note(t, "Mars_bullet");
  Enemy_then(t, bulletStep);
}

void Mars_calls_register() { Anim_call_register(kMarsBulletCall, kOwnerAliens, "Mars_bullet_make", 0, bulletCall); }

void Mars_reset_notes() { gKindNoted = gTouchNoted = false; }

}  // namespace alien

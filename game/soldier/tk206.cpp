// The rifle soldier (ids 0x17-0x19): his states, bullet, cover sensor and dropped rifle.
#include "game/soldier/tk206.h"

#include <cstdlib>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/data/anim_calls.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effects.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

constexpr uint16_t kRiflePriority = 0x8820;
constexpr uint8_t kImmune = 0x40;
constexpr uint8_t kTouched = 0x20;
constexpr int kWatchRanges = 3;

const HIT_DEF kBody{6, 2, nullptr, 0, 0, {-12, 0, 24, 35}, nullptr};
// Reaches of 112, 160 and 320 px ahead, chosen by 1 to 3 in words[0]. They are laid out for facing
// smaller x; follow() copies the mirror flag so that they turn with the soldier.
const HIT_DEF kWatch[kWatchRanges] = {
    {0, 2, nullptr, 0, 0, {-112, 0, 112, 35}, nullptr},
    {0, 2, nullptr, 0, 0, {-160, 0, 160, 35}, nullptr},
    {0, 2, nullptr, 0, 0, {-320, 0, 320, 35}, nullptr},
};
const HIT_DEF kSensor{0, 2, nullptr, 0, 0, {-8, 0, 16, 48}, nullptr};
const HIT_BOX kTargetNear{-350, 0, 700, 40};
const HIT_BOX kTargetWide{-350, -256, 700, 296};
const HIT_BOX kMelee{-24, 0, 24, 24};
const ATTACK_DEF kButt{{-24, 8, 24, 22}, 3, 28, 1, 10, nullptr};
const ATTACK_DEF kBulletFirst{{-4, -4, 26, 8}, 6, 28, 1, 10, nullptr};
const ATTACK_DEF kBullet{{-4, -4, 8, 8}, 6, 28, 1, 10, nullptr};
const int16_t kOutBox[4] = {-32, -16, 64, 64};
const int16_t kSmallOutBox[4] = {-16, -16, 32, 32};

bool gWatchNoted = false;

TK206_WORK* work(TASK* t) { return Task_work<TK206_WORK>(t); }
int16_t ix(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t iy(const TASK* t) { return Int16of(t->posLink->absY); }
bool facesRight(const TASK* t) { return t->drawFlags & kMirrored; }

// Moves the soldier n pixels along x, keeping his frame link.
void shiftX(TASK* t, int32_t n) {
  t->posLink->x = Add32(t->posLink->x, Px(n));
  t->posLink->absX = Add32(t->posLink->absX, Px(n));
}

// The target while it is still a player in play.
TASK* target(TASK* t) {
  // The stored reference alone is not enough: the task must be one of the two players and its
  // in-play bit set, so a player who has dropped out reads as no target.
  TASK* p = Task_from(work(t)->target);
  const uint8_t mask = Players_in_play();
  for (int n = 0; n < 2; ++n)
    if (p == &Player_Tasks[n] && ((mask >> n) & 1)) return p;
  return nullptr;
}

void chooseTarget(TASK* t) {
  TASK* p = nullptr;
  // 0 means found. The box at floor level is tried first, and the one reaching 256 px down only
  // when it is empty. A player more than 48 px above is given up.
  if (Player_target_box(t, &p, &kTargetNear) != 0 && Player_target_box(t, &p, &kTargetWide) != 0) p = nullptr;
  if (p && iy(p) - iy(t) > 48) p = nullptr;
  work(t)->target = p ? Task_ref(p) : kNoTask;
}

int dxTo(TASK* t, const TASK* p) { return std::abs(ix(p) - ix(t)); }

bool notBehind(TASK* t) {
  const TASK* p = target(t);
  if (!p) return true;
  return facesRight(t) ? ix(p) >= ix(t) : ix(p) <= ix(t);
}

// 0 no close target; 1 the first time, strictly in front; 2 otherwise.
int closeTest(TASK* t) {
  // Also sets close, which tells walkStep that he has been crowded. After an edge turn the answer
  // is 2 even with the target in front, or he would turn back into the edge or wall.
  TK206_WORK* w = work(t);
  const TASK* p = target(t);
  if (!p || dxTo(t, p) > w->closeDistance) return 0;
  if (w->edgeTurn) return 2;
  w->close = 1;
  const bool inFront = facesRight(t) ? ix(p) > ix(t) : ix(p) < ix(t);
  return inFront ? 1 : 2;
}

// The fire countdown: counted down; once run out it stays at 0, and the
// shot waits for the soldier to be well inside the view.
enum class Fire { kCounting, kFire, kOutOfView };
Fire fireTest(TASK* t) {
  TK206_WORK* w = work(t);
  // A count of 3 gives kCounting three times, at 2, 1 and 0, and runs out on the fourth call.
  // Resetting to 0 makes later calls run out again at once, so a shot held back by the view comes
  // as soon as he is inside.
  --w->fireCount;
  if (w->fireCount >= 0) return Fire::kCounting;
  w->fireCount = 0;
  const int16_t sx = Tk01_screen_x(t);
  return sx > View_left() + 16 && sx < View_right() - 16 ? Fire::kFire : Fire::kOutOfView;
}

// 0 free ahead, 1 a low step, 2 a wall.
int stepProbe(TASK* t) {
  const int16_t ahead = static_cast<int16_t>(Tk01_ahead(t, 16));
  // Blocked 16 px ahead even when raised by 8, but free when raised by 32, is a step he can climb;
  // blocked at both heights is a wall.
  if (!Map_try_move(t, ahead, 8)) return 0;
  return Map_try_move(t, ahead, 32) ? 2 : 1;
}

bool melee(TASK* t) { return Player_in_box(t, &kMelee) != 0; }

bool nearViewEdge(TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  return facesRight(t) ? View_right() - sx <= 48 : sx - View_left() <= 48;
}

// One animation step with the script variables exchanged.
uint8_t animStep(TASK* t) {
  // The script variables are shared, so his are loaded before Anime_exec and read back after it. A
  // routine called by the animation must therefore write both the work field and the variable; the
  // work field alone would be overwritten. onGround is not read back.
  TK206_WORK* w = work(t);
  int32_t* v = Game_Work.animeVars;
  v[0] = w->crouch;
  v[1] = w->groundSpeed;
  v[2] = w->falling;
  v[3] = w->onGround;
  v[5] = w->facing;
  v[6] = w->fired;
  const uint8_t end = Anime_exec(t);
  w->crouch = static_cast<uint8_t>(v[0]);
  w->groundSpeed = v[1];
  w->falling = static_cast<uint8_t>(v[2]);
  w->facing = static_cast<uint8_t>(v[5]);
  w->fired = static_cast<uint8_t>(v[6]);
  t->groundSpeed = w->groundSpeed;
  return end;
}

[[noreturn]] void leave(TASK* t) {
  // Marked dead before the exit, because soldierOf() tests these marks to end the watch and the
  // sensor.
  t->hitPoints = 0;
  t->drawFlags2 |= kKilled;
  Task_exit(t);
}

void outTest(TASK* t) {
  if (Screen_out_dir(t, kOutBox)) leave(t);
}

void dyingStep(TASK* t) {
  Obj_map_check(t);
  animStep(t);
  outTest(t);
}

// Completes the frame itself, so callers do nothing after it. Any next state written earlier in
// the step is replaced by dyingStep. Hei_death_check comes last, when the soldier is already
// marked dead and has his step.
void die(TASK* t) {
  Soldier_state_note(t, "Tk206_die");
  Obj_map_check(t);
  animStep(t);
  TASK* r = Task_make_child(&Object_Parent, death_rifle_task, 48, "death_rifle_task");
  Obj_set_child(t, r, -9, static_cast<int16_t>(work(t)->crouch ? 16 : 29));
  r->levelColumn = t->levelColumn;
  t->hitPoints = 0;
  t->drawFlags2 |= kKilled;
  t->step = dyingStep;
  Hei_death_check(t);
}

// The common frame: 1 when the animation has ended. A hit kills: the caller
// returns at once.
bool hit(TASK* t) {
  if (!Hit_regist(t)) return false;
  die(t);
  return true;
}
uint8_t commonFrame(TASK* t) {
  Obj_map_check(t);
  const uint8_t end = animStep(t);
  outTest(t);
  return end;
}

// The states: each entry sets its animation and runs its step at once; a
// step writes the next state as the task's step, the last check that holds
// winning, and the state starts on the next frame.
void walk(TASK* t);
void look(TASK* t);
void turn(TASK* t);
void wallTurn(TASK* t);
void stop(TASK* t);
void climb(TASK* t);
void jump(TASK* t);
void aim(TASK* t);
void fireStance(TASK* t);
void fire(TASK* t);
void wait(TASK* t);
void duck(TASK* t);
void standUp(TASK* t);
void strike(TASK* t);
void coverWalk(TASK* t);

TaskFn resumeOf(uint32_t id) {
  switch (id) {
    case kResumeTurn: return turn;
    case kResumeAim: return aim;
    case kResumeFireStance: return fireStance;
    case kResumeStrike: return strike;
    default: return walk;
  }
}

// Crouched: the stand-up comes first, and resumes this state.
bool standFirst(TASK* t, Tk206Resume resume) {
  // The resumed entry comes here again with crouch cleared by standUpStep, and passes.
  if (!work(t)->crouch) return false;
  work(t)->resume = resume;
  standUp(t);
  return true;
}

// Facing larger x the pixel x takes its cell's last pixel, else its first.
void backAndSnap(TASK* t) {
  shiftX(t, Tk01_ahead(t, -8));
  const int16_t x = ix(t);
  // From x 100 facing right he goes back to 92 and snaps to 95; facing left, to 108 and then 104.
  const int16_t snapped = static_cast<int16_t>(facesRight(t) ? x | 7 : x & ~7);
  shiftX(t, snapped - x);
}

void walkStep(TASK* t) {
  TK206_WORK* w = work(t);
  // Mode 0 keeps his distance from the target: he stops to aim at medium range, turns away when
  // crowded and comes round again once clear. Mode 2 walks words[2] px from startX, stops, and
  // does not walk again.
  if (w->mode == 0) {
    const TASK* p = target(t);
    if (!p) {
      t->step = look;
    } else {
      const int dx = dxTo(t, p);
      // Must come before closeTest, which sets close. The flag keeps him from stopping again while
      // he is backing away from a target that came too near.
      if (!w->close && dx > w->closeDistance && dx <= w->stopDistance) t->step = stop;
      const int c = closeTest(t);
      if (c == 1) {
        t->step = turn;
      } else if (c == 2 && (nearViewEdge(t) || stepProbe(t) == 2)) {
        // Crowded with no room left to retreat: he turns toward the target, and edgeTurn makes
        // closeTest keep him going that way.
        w->edgeTurn = 255;
        t->step = turn;
      }
      // Only past the close distance: within it a target just turned away
      // from would turn him straight back.
      if (c == 0 && w->close && dx < w->returnDistance) {
        w->close = w->edgeTurn = 0;
        if (!notBehind(t)) t->step = turn;
      }
    }
  } else if (std::abs(ix(t) - w->startX) >= static_cast<uint16_t>(w->words[2])) {
    t->step = stop;
  }
  if (hit(t)) return;
  if (w->duck && !w->crouch) t->step = duck;
  Obj_move_ground(t);
  if (Tk01_airborne(t)) {
    t->step = jump;
  } else {
    const int s = stepProbe(t);
    if (s == 1) t->step = climb;
    if (s == 2) t->step = w->mode == 0 ? wallTurn : stop;
  }
  animStep(t);
  outTest(t);
}

void walk(TASK* t) {
  if (standFirst(t, kResumeWalk)) return;
  Tk01_enter(t, 6, 256, walkStep, "Tk206_walk");
}

void lookStep(TASK* t) {
  chooseTarget(t);
  if (target(t)) t->step = notBehind(t) ? walk : turn;
  if (hit(t)) return;
  if (commonFrame(t)) Anime_set(t, 8, 256);
}
void look(TASK* t) {
  work(t)->edgeTurn = work(t)->close = 0;
  Tk01_enter(t, 8, 256, lookStep, "Tk206_look");
}

void turnStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = work(t)->mode == 0 ? walk : aim;
}
void turn(TASK* t) {
  if (standFirst(t, kResumeTurn)) return;
  Tk01_enter(t, 34, 256, turnStep, "Tk206_turn");
}

void wallWaitStep(TASK* t) {
  chooseTarget(t);
  if (target(t)) t->step = aim;
  if (hit(t)) return;
  commonFrame(t);
}
void wallTurnStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) {
    Anime_set(t, 8, 256);
    // After turning from the wall he waits on the spot until a target turns up; aim() then turns
    // him if it is behind.
    t->step = wallWaitStep;
  }
}
void wallTurn(TASK* t) {
  work(t)->edgeTurn = work(t)->close = 0;
  Tk01_enter(t, 34, 256, wallTurnStep, "Tk206_wall_turn");
}

void toAimAtEnd(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = aim;
}
void stop(TASK* t) { Tk01_enter(t, 11, 256, toAimAtEnd, "Tk206_stop"); }

void climbStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = walk;
}
void climb(TASK* t) {
  backAndSnap(t);
  Tk01_enter(t, 41, 256, climbStep, "Tk206_climb");
}

// In the air: 1 once landed.
bool airStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Read before the move: in the frame of take-off he may still touch the ground while rising,
  // which must not count as landing.
  const bool falling = p.vy < 0;
  Obj_move(t);
  p.vy = Add32(p.vy, -0x5000);
  return falling && !Tk01_airborne(t);
}
void jumpStep(TASK* t) {
  if (hit(t)) return;
  if (airStep(t)) t->step = walk;
  animStep(t);
  outTest(t);
}
void setJump(TASK* t) {
  // 3.75 px a frame ahead and 4 px up; airStep takes 0.3125 off the rise each frame, so he climbs
  // for about 13 frames.
  t->posLink->vx = Tk01_ahead(t, 0x3c000);
  t->posLink->vy = 0x40000;
}
void jump(TASK* t) {
  setJump(t);
  Tk01_enter(t, 12, 256, jumpStep, "Tk206_jump");
}

void aimStep(TASK* t) {
  TK206_WORK* w = work(t);
  if (hit(t)) return;
  if (w->mode == 0) {
    if (!target(t)) t->step = look;
    const int c = closeTest(t);
    if (c == 1) t->step = turn;
    if (c == 2) t->step = walk;
  }
  // Order is priority here: a shot that is due replaces a strike, and a duck replaces both.
  // Ducking returns to aim(), which starts the countdown again.
  if (melee(t)) t->step = strike;
  // A countdown that has just reached 0 is not yet run out: standing up
  // then would keep a crouched stance from ever firing.
  const Fire f = fireTest(t);
  if (f == Fire::kFire) {
    t->step = fireStance;
  } else if (f == Fire::kOutOfView && w->crouch) {
    w->resume = kResumeAim;
    t->step = standUp;
  }
  if (w->duck && !w->crouch) t->step = duck;
  commonFrame(t);
}
void aim(TASK* t) {
  TK206_WORK* w = work(t);
  // In mode 0 the turn leads on to walk, otherwise straight back here, now facing the target.
  if (!notBehind(t)) return turn(t);
  w->fireCount = static_cast<int16_t>(Level_value(t, kTk206FireLevel));
  Tk01_enter(t, w->crouch ? 10 : 8, 256, aimStep, "Tk206_aim");
}

bool wantsCrouch(TASK* t) {
  const uint16_t stance = static_cast<uint16_t>(work(t)->words[3]);
  // 0 stands, 1 crouches, and 2 crouches while the target is on the ground and stands while it is
  // in the air or gone.
  if (stance != 2) return stance == 1;
  uint8_t port = 0;
  const TASK* p = target(t);
  return p && Player_self_on_ground(p, &port);
}
void fireStance(TASK* t) {
  TK206_WORK* w = work(t);
  const bool crouch = wantsCrouch(t);
  // The posture must match before he fires. Standing up resumes this state; ducking goes back
  // through aim() with a new countdown and then arrives here crouched.
  if (crouch == (w->crouch != 0)) return fire(t);
  if (!crouch) {
    w->resume = kResumeFireStance;
    return standUp(t);
  }
  duck(t);
}

// No bullet is made here: callFire makes it, called from an animation.
void fireStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = wait;
}
void fire(TASK* t) { Tk01_enter(t, work(t)->crouch ? 27 : 25, 256, fireStep, "Tk206_fire"); }

// One wait in n is long, n being the level's value: with 4, a quarter of them.
bool longWait(TASK* t) { return Rand_range(Level_value(t, kTk206LongWaitLevel)) == 0; }

void waitStep(TASK* t) {
  if (hit(t)) return;
  if (melee(t)) t->step = strike;
  if (commonFrame(t)) t->step = aim;
}
void wait(TASK* t) {
  const bool crouch = work(t)->crouch;
  const uint32_t anim = longWait(t) ? (crouch ? 20 : 18) : (crouch ? 17 : 15);
  chooseTarget(t);
  Tk01_enter(t, anim, 256, waitStep, "Tk206_wait");
}

void duck(TASK* t) {
  // Set at the start of the movement, so the watch stops asking for a duck already under way.
  work(t)->crouch = 1;
  Tk01_enter(t, 31, 256, toAimAtEnd, "Tk206_duck");
}

void standUpStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) {
    // Cleared only at the end and before the resumed state, whose standFirst() would otherwise
    // stand him up again.
    work(t)->crouch = 0;
    t->step = resumeOf(work(t)->resume);
  }
}
void standUp(TASK* t) { Tk01_enter(t, 28, 256, standUpStep, "Tk206_stand_up"); }

void strike(TASK* t) {
  if (standFirst(t, kResumeStrike)) return;
  Tk01_enter(t, 42, 256, toAimAtEnd, "Tk206_strike");
}

// ---- taking cover ----

void coverJump(TASK* t);
void coverClimb(TASK* t);
void sink(TASK* t);
void coverDuck(TASK* t);
void coverStrike(TASK* t);
void lookBack(TASK* t);
void coverStance(TASK* t);
void popUp(TASK* t);
void coverWait(TASK* t);
void coverRise(TASK* t);

void coverWalkStep(TASK* t) {
  TK206_WORK* w = work(t);
  if (hit(t)) return;
  Obj_move_ground(t);
  if (Tk01_airborne(t)) {
    t->step = coverJump;
  } else if (stepProbe(t) == 1) {
    // A low step is cover when the target is ahead: he draws back and sinks behind it. With the
    // target behind, it is climbed instead. With no target notBehind() is true, so he takes cover
    // too.
    if (!notBehind(t)) {
      t->step = coverClimb;
    } else {
      backAndSnap(t);
      t->step = sink;
    }
  } else if (w->duck && !w->crouch) {
    t->step = coverDuck;
  }
  // Written last, so a player within reach goes before cover, jump and duck.
  if (melee(t)) t->step = coverStrike;
  animStep(t);
  outTest(t);
}
void coverWalk(TASK* t) { Tk01_enter(t, 6, 256, coverWalkStep, "Tk206_cover_walk"); }

void coverJumpStep(TASK* t) {
  if (hit(t)) return;
  if (airStep(t)) t->step = coverWalk;
  animStep(t);
  outTest(t);
}
void coverJump(TASK* t) {
  setJump(t);
  Tk01_enter(t, 12, 256, coverJumpStep, "Tk206_cover_jump");
}

void coverClimbStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) {
    const TASK* p = target(t);
    // Over the step, with the target at least 96 px behind him, he turns and uses the step as
    // cover from the other side; nearer than that he walks on.
    t->step = p && !notBehind(t) && dxTo(t, p) >= 96 ? lookBack : coverWalk;
  }
}
void coverClimb(TASK* t) {
  backAndSnap(t);
  Tk01_enter(t, 41, 256, coverClimbStep, "Tk206_cover_climb");
}

void lookBackStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) {
    t->drawFlags ^= kMirrored;
    t->step = sink;
  }
}
void lookBack(TASK* t) { Tk01_enter(t, 34, 256, lookBackStep, "Tk206_look_back"); }

void sinkStep(TASK* t) {
  TK206_WORK* w = work(t);
  if (hit(t)) return;
  if (commonFrame(t)) {
    // fired comes back from the animation through animeVars[6]. When set, he is sinking after a
    // shot and waits first; otherwise he goes straight to his stance.
    if (w->fired) {
      w->fired = 0;
      t->step = coverWait;
    } else {
      t->step = coverStance;
    }
  }
}
void sink(TASK* t) { Tk01_enter(t, 39, 256, sinkStep, "Tk206_sink"); }

void coverStanceStep(TASK* t) {
  if (hit(t)) return;
  if (!notBehind(t)) t->step = coverRise;
  if (fireTest(t) == Fire::kFire) t->step = popUp;
  commonFrame(t);
}
void coverStance(TASK* t) {
  work(t)->fireCount = static_cast<int16_t>(Level_value(t, kTk206FireLevel));
  Anime_set(t, 37, 256);
  // A new sensor for each stance: sensorStep ends itself once the soldier's step is no longer
  // coverStanceStep.
  TASK* s = Task_make_child(t, senser_task, 32, "senser_task");
  Obj_at_parent(s, 0, 0);
  Soldier_state_note(t, "Tk206_cover_stance");
  t->step = coverStanceStep;
  coverStanceStep(t);
}

void toCoverWalkAtEnd(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = coverWalk;
}
void coverRise(TASK* t) { Tk01_enter(t, 28, 256, toCoverWalkAtEnd, "Tk206_cover_rise"); }
void coverStrike(TASK* t) { Tk01_enter(t, 42, 256, toCoverWalkAtEnd, "Tk206_cover_strike"); }

void popUpStep(TASK* t) {
  TK206_WORK* w = work(t);
  if (hit(t)) return;
  if (w->duck && !w->crouch) t->step = sink;
  if (commonFrame(t)) t->step = sink;
}
void popUp(TASK* t) { Tk01_enter(t, 32, 256, popUpStep, "Tk206_pop_up"); }

void coverWaitStep(TASK* t) {
  if (hit(t)) return;
  if (commonFrame(t)) t->step = coverStance;
}
void coverWait(TASK* t) {
  const uint32_t anim = longWait(t) ? 23 : 21;
  chooseTarget(t);
  Tk01_enter(t, anim, 256, coverWaitStep, "Tk206_cover_wait");
}

void coverDuckStep(TASK* t) {
  TK206_WORK* w = work(t);
  if (hit(t)) return;
  if (w->coverTimer && --w->coverTimer == 0) t->step = coverWalk;
  // The end of animation 31 starts a 40 frame hold in animation 8, and when the count reaches 0 he
  // walks on. A timer of 0 beside animation 31 means the hold has not begun.
  if (commonFrame(t) && w->coverTimer == 0 && t->anime.number == 31) {
    w->coverTimer = 40;
    Anime_set(t, 8, 256);
  }
}
void coverDuck(TASK* t) {
  work(t)->coverTimer = 0;
  Tk01_enter(t, 31, 256, coverDuckStep, "Tk206_cover_duck");
}

// ---- set-up ----

void setup(TASK* t, uint8_t mode) {
  TK206_WORK* w = work(t);
  Obj_set(t, kRifleBank);
  w->mode = mode;
  if (mode != 1) w->words[3] = w->words[1];
  if (mode == 2) w->startX = ix(t);
  const int16_t range = w->words[0];
  if (range < 0 || range > kWatchRanges) {
    w->watchBox = 0;
    if (!gWatchNoted) {
      gWatchNoted = true;
      logPrintf("enemy 0x%x: word %d = %d out of range\n", static_cast<unsigned>(static_cast<uint16_t>(t->objectId)), 0,
                range);
    }
  } else {
    w->watchBox = static_cast<uint32_t>(range);
  }
  if (w->watchBox) Task_make_child(t, atari_kanshi_task, 32, "atari_kanshi_task");
  // The cast makes negative words large, so anything but 0, 1 and 2 gets a random standing or
  // crouching stance.
  if (static_cast<uint16_t>(w->words[3]) > 2) w->words[3] = static_cast<int16_t>(Rand_range(2));
  w->walkSpeed = Shl32(Level_value(t, kTk206WalkSpeedLevel), 8);
  w->stopDistance = Level_value(t, kTk206StopLevel);
  w->closeDistance = Level_value(t, kTk206CloseLevel);
  w->returnDistance = Level_value(t, kTk206ReturnLevel);
  chooseTarget(t);
  Pal_set(t, kRiflePalette, 0);
  t->basePriority = kRiflePriority;
  t->drawPriority = static_cast<int16_t>(kRiflePriority);
  t->hitPoints = 1;
  Obj_drop_ground(t);
  w->crouch = 0;
  t->hitDef = &kBody;
  w->duck = w->edgeTurn = w->fired = 0;
  Anime_set(t, 5, 256);
  Obj_map_check(t);
  animStep(t);
  if (Tk01_screen_x(t) < 160)
    t->drawFlags |= kMirrored;
  else
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
  t->step = mode == 1 ? coverWalk : walk;
}

// ---- the watch and the sensor ----

TASK* soldierOf(TASK* t) {
  TASK* s = t->parent;
  // A child can outlast its soldier, so the parent has to be present, not idle and not marked dead
  // before its work is read.
  if (!s || s->step == Task_idle || s->hitPoints == 0 || (s->drawFlags2 & kKilled)) return nullptr;
  return s;
}

void follow(TASK* t, TASK* s) {
  Pos_update(t);
  t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~kMirrored) | (s->drawFlags & kMirrored));
}

void watchStep(TASK* t) {
  TASK* s = soldierOf(t);
  if (!s) Task_exit(t);
  follow(t, s);
  TK206_WORK* sw = work(s);
  // duck holds for one frame at a time: withdrawn here and set again by a hit. While he is
  // crouched the box is not tested at all.
  sw->duck = 0;
  if (!sw->crouch && Hit_regist(t)) {
    // The box must go on taking hits, so its points and the killed mark are put back after each.
    t->hitPoints = 1;
    t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
    const uint8_t sector = t->hitDirection & 15;
    // The low four bits count sectors round a circle; sector 0 and its neighbours 15 and 1 are
    // accepted.
    if (sector == 15 || sector <= 1) sw->duck = 1;
  }
  t->hitStrength = 0;
}

void sensorStep(TASK* t) {
  TASK* s = soldierOf(t);
  if (!s || s->step != coverStanceStep) Task_exit(t);
  if (Hit_regist(t)) t->hitStrength = 0;
  follow(t, s);
}

// ---- the bullet and the dropped rifle ----

[[noreturn]] void sparks(TASK* t) {
  for (int k = 0; k < 2; ++k) {
    TASK* h = Task_make_child(&Object_Parent, HIBANA_TASK, 48, "HIBANA_TASK");
    Obj_copy_pos(t, h, 0, 0);
  }
  Task_exit(t);
}

struct BULLET_WORK {
  int32_t vx;
  uint8_t frames;
};

void bulletStep(TASK* t) {
  BULLET_WORK* w = Task_work<BULLET_WORK>(t);
  if (Map_try_move(t, 0, 3)) sparks(t);
  t->posLink->vx = w->vx;
  t->posLink->vy = 0;
  Obj_move(t);
  if (Screen_out_dir(t, kSmallOutBox)) Task_exit(t);
  const bool blocked = (t->drawFlags & kTouched) || (t->drawFlags2 & kWallHit);
  const ATTACK_DEF* attack = w->frames == 0 ? &kBulletFirst : &kBullet;
  w->frames = 1;
  // blocked is tested first, so a bullet stopped by terrain makes no attack in that frame.
  if (blocked || !Tk01_airborne(t) || Hit_attack(t, attack)) sparks(t);
  Anime_exec(t);
}

struct RIFLE_WORK {
  int32_t vx, vy;
};

void rifleStep(TASK* t) {
  RIFLE_WORK* w = Task_work<RIFLE_WORK>(t);
  t->posLink->vx = w->vx;
  t->posLink->vy = w->vy;
  Obj_move(t);
  if (Screen_out_dir(t, kSmallOutBox)) Task_exit(t);
  if (!Tk01_airborne(t)) {
    // Half the landing speed goes back up, and below 1.25 px a frame the rifle vanishes: landing
    // at -4 px gives a bounce of 2, landing at -2 gives 1 and ends it.
    const int32_t bounce = -(w->vy / 2);
    if (bounce < 0x14000) Task_exit(t);
    w->vy = bounce;
  } else {
    w->vy = Add32(w->vy, -0x10000);
  }
  Anime_exec(t);
}

// ---- the animation routines ----

void callFalling(TASK* t, AnimOperands&) {
  const uint8_t f = t->posLink->vy < 0 ? 255 : 0;
  work(t)->falling = f;
  Game_Work.animeVars[2] = f;
}
void callStrike(TASK* t, AnimOperands&) {
  if (Hit_attack(t, &kButt)) Se_req(95, 0);
}
void callStep9(TASK* t, AnimOperands&) { shiftX(t, Tk01_ahead(t, 9)); }
void callStep10(TASK* t, AnimOperands&) { shiftX(t, Tk01_ahead(t, 10)); }
void callImmuneOn(TASK* t, AnimOperands&) { t->drawFlags2 |= kImmune; }
void callImmuneOff(TASK* t, AnimOperands&) { t->drawFlags2 &= static_cast<uint8_t>(~kImmune); }
void callWalkSpeed(TASK* t, AnimOperands&) {
  TK206_WORK* w = work(t);
  // The walking speed is set here, by the animation, not by walkStep; animStep passes it to the
  // task for the next Obj_move_ground.
  w->groundSpeed = Tk01_ahead(t, w->walkSpeed);
  Game_Work.animeVars[1] = w->groundSpeed;
}
void callLanded(TASK* t, AnimOperands&) {
  const uint8_t f = Tk01_airborne(t) ? 0 : 255;
  work(t)->onGround = f;
  Game_Work.animeVars[3] = f;
}
void callFacing(TASK* t, AnimOperands&) {
  const uint8_t f = t->drawFlags & kMirrored;
  work(t)->facing = f;
  Game_Work.animeVars[5] = f;
}
void callFire(TASK* t, AnimOperands&) {
  // Taken from the script's variable, which the animation may have changed since animStep loaded
  // it. Crouched, the bullet starts 29 px ahead and 18 up; standing, 31 and 31.
  const bool crouch = Game_Work.animeVars[0] != 0;
  TASK* b = Task_make_child(&Object_Parent, tama_task, 48, "tama_task");
  Obj_set_flip(t, b);
  Obj_copy_pos(t, b, static_cast<int16_t>(Tk01_ahead(t, crouch ? 29 : 31)), static_cast<int16_t>(crouch ? 18 : 31));
  b->levelColumn = t->levelColumn;
}

}  // namespace

void Tk206_reset_notes() { gWatchNoted = false; }

void Tk206_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, 0);
}
void Tk206b_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, 1);
}
void Tk206az_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, 2);
}

void atari_kanshi_task(TASK* task) {
  Soldier_state_note(task, __func__);
  TASK* s = soldierOf(task);
  const uint32_t box = s ? work(s)->watchBox : 0;
  if (box == 0 || box > kWatchRanges) Task_exit(task);
  Obj_at_parent(task, 0, 0);
  task->hitDef = &kWatch[box - 1];
  task->hitPoints = 1;
  task->step = watchStep;
  watchStep(task);
}

void senser_task(TASK* task) {
  Soldier_state_note(task, __func__);
  task->hitDef = &kSensor;
  task->hitPoints = 1;
  task->step = sensorStep;
  sensorStep(task);
}

void tama_task(TASK* task) {
  Soldier_state_note(task, __func__);
  BULLET_WORK* w = Task_work<BULLET_WORK>(task);
  Obj_set(task, 22);
  Pal_set(task, 34, 0);
  Anime_set(task, 60, 256);
  task->basePriority = 0xe0ef;
  task->drawPriority = static_cast<int16_t>(0xe0ef);
  Se_req(132, 0);
  w->vx = Tk01_ahead(task, Shl32(Level_value(task, kTk206BulletSpeedLevel), 8));
  w->frames = 0;
  task->step = bulletStep;
  bulletStep(task);
}

void death_rifle_task(TASK* task) {
  Soldier_state_note(task, __func__);
  RIFLE_WORK* w = Task_work<RIFLE_WORK>(task);
  task->objectId = 0x17;
  Obj_set(task, kRifleBank);
  task->drawFlags2 |= 0x08;  // drawn on even frames only
  Pal_set(task, kRiflePalette, 0);
  Anime_set(task, 44, 256);
  // Half a pixel a frame against the facing, and 4.5 px up.
  w->vx = Tk01_ahead(task, -0x8000);
  w->vy = 0x48000;
  task->step = rifleStep;
  rifleStep(task);
}

void Tk206_anim_calls_register() {
  struct Row {
    const char* name;
    AnimCallRoutine routine;
  };
  static const Row kRows[] = {
      {"Tk206_falling", callFalling},      {"Tk206_strike", callStrike},
      {"Tk206_step_9", callStep9},         {"Tk206_step_10", callStep10},
      {"Tk206_immune_on", callImmuneOn},   {"Tk206_immune_off", callImmuneOff},
      {"Tk206_walk_speed", callWalkSpeed}, {"Tk206_landed", callLanded},
      {"Tk206_facing", callFacing},        {"Tk206_fire", callFire},
  };
  // Ids run from 129 to 138 in the table's order, so a row added in the middle would renumber
  // those after it.
  uint32_t row = 129;
  for (const Row& r : kRows) Anim_call_register(row++, kOwnerSoldiers, r.name, 0, r.routine);
}

}  // namespace soldier

// The Gatling soldier's two designs, his tank, bullets, sparks and spent cases.
#include "game/later_enemy/tk331.h"

#include <cstdio>
#include <cstdlib>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/data/level_ids.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace later_enemy {

using namespace enemy;

namespace {

// Runs a soldier as a chain of states: an entry function starts an animation and sets speeds, then
// hands over to a step that runs each frame and picks the next state. Every step of the soldier
// ends in tail, which counts the fire timer down, takes hits and removes him off screen. The
// roaming design measures its distance to a target and moves between advancing, stepping, backing
// off and leaping; the scripted one drives, holds and fires by timer. Both share the aim, hold,
// burst and recover states, told apart by the scripted field. Shots, cases and the tank are tasks
// of their own that read what the soldier wrote into them.
constexpr uint16_t kSoldierPalette = 2202;
constexpr uint16_t kFiringPalette = 2203;
constexpr uint16_t kBodyPriority = 0x8820;
constexpr uint16_t kBulletPriority = 0xE0EF;
constexpr uint16_t kSparkPriority = 0xE0ED;
constexpr uint16_t kBulletBank = 22;
constexpr uint16_t kEffectBank = 24;
constexpr uint8_t kRight = 0x01;  // bank 92: flip set faces +x
// Set in tail on the soldier when a hit kills him and read by tankStep, so the tank can go while
// the soldier's own task still exists.
constexpr uint8_t kKilled = 0x80;
constexpr uint8_t kWallBit = 0x01;  // drawFlags2: a wall met
constexpr uint8_t kTouched = 0x20;  // drawFlags: a surface met
constexpr uint8_t kTerrainFree = 0x08;
constexpr int16_t kSeShot = 134;

// Animations of bank 92.
enum : uint32_t {
  kRun = 2,
  kCrouch = 3,
  kAirborne = 4,
  kFallAnim = 5,
  kLandAnim = 6,
  kHaltAnim = 7,
  kGuardAnim = 8,
  kRaiseAnim = 9,
  kLowerAnim = 10,
  kStepForward = 11,
  kStepBack = 12,
  kCrouchedAnim = 13,
  kTurnLeftAnim = 14,  // flip clear
  kTurnRightAnim = 15,
  kAimAnim = 16,
  kHoldAnim = 17,
  kFireAnim = 18,
  kRecoverAnim = 19,
};

const HIT_DEF kSoldierBody{6, 2, nullptr, 0, 0, {-8, 0, 16, 36}, nullptr};
// Unflipped art faces -x, so this box from 8 to 24 lies at his back, directly beside the soldier's
// own box from -8 to 8.
const HIT_DEF kTankBody{1, 2, nullptr, 0, 0, {8, 0, 16, 40}, nullptr};
const ATTACK_DEF kBulletAttack{{0, 0, 1, 1}, 6, 28, 1, 16, nullptr};
// The band reaches 256 px to each side, so szHoldStep can notice a player behind as well as ahead.
const HIT_BOX kTargetBand{-256, -16, 512, 64};
const int16_t kOffViewBox[4] = {-40, 0, 80, 48};
const AnimBinding kNoVars{{}, 0, -1};

void gatlingFields(TASK* t, std::string& out) {
  const TK331_WORK* w = Task_work<TK331_WORK>(t);
  char text[32];
  std::snprintf(text, sizeof text, " rd %u bl %d", w->ready, w->burst_left);
  out += text;
}
const EnemyFamily kGatlingFamily{true, gatlingFields};

TK331_WORK* work(TASK* t) { return Task_work<TK331_WORK>(t); }
bool facingRight(const TASK* t) { return (t->drawFlags & kRight) != 0; }
// Mirrors an offset by facing: 40 becomes +40 facing right and -40 facing left, so callers give
// distances in front of him as positive.
int16_t ahead(const TASK* t, int16_t px) { return static_cast<int16_t>(facingRight(t) ? px : -px); }
uint16_t level(TASK* t, uint32_t table) { return Level_value(t, table); }

// ---- the senses ----

// The stored target while it is a player in play, else the nearer one (kept).
TASK* target(TASK* t) {
  // The reference is resolved anew on every call, so a target that has gone gives null and a new
  // one is looked for. Callers must test for null, even right after another sense found a player.
  TK331_WORK* w = work(t);
  uint8_t index = 0;
  TASK* now = Enemy_linked(w->target);
  if (now && Player_index_of(now, &index)) return now;
  TASK* p = nullptr;
  w->target = Player_target(t, &p) == 0 && p ? Task_ref(p) : kNoTask;
  return Enemy_linked(w->target);
}
int16_t dist(TASK* t, const TASK* p) {
  return static_cast<int16_t>(std::abs(Int16of(p->posLink->absX) - Int16of(t->posLink->absX)));
}
// The target lies behind (the services read the flip as a player's).
bool behind(TASK* t, const TASK* p) { return Obj_in_front(t, p) != 0; }

bool aheadClose(TASK* t) {
  TASK* p = target(t);
  return p && !behind(t, p) && dist(t, p) < work(t)->far;
}
// The limit depends on the side: near_back for a target behind, near_front for one ahead. Without
// a target nothing is too close.
bool tooClose(TASK* t) {
  TASK* p = target(t);
  if (!p) return false;
  return behind(t, p) ? dist(t, p) < work(t)->near_back : dist(t, p) < work(t)->near_front;
}
bool turnedAway(TASK* t) {
  TASK* p = target(t);
  return p && behind(t, p);
}
// The timer must have passed zero: loaded with 60, it takes 61 calls of tail to reach -1. It goes
// on falling while he is out of view, so he can fire as soon as the view test holds.
bool fireReady(TASK* t) { return work(t)->fire_timer < 0 && Obj_point_in_view_m(t, -32, 16, 32); }
bool ledge(TASK* t) { return !Map_can_walk(t, Int16of(t->groundSpeed)) || (t->drawFlags2 & kWallBit); }
// Inside the 24 px margins this is false, and beyond them it is true only when he moves toward the
// nearer side. At screen x 10 a negative speed answers true and a positive one false, so a soldier
// walking in from the edge is not turned round.
bool atEdge(TASK* t) {
  const int16_t sx = Screen_x(t);
  if (sx >= View_left() + 24 && sx <= View_right() - 24) return false;
  return (t->groundSpeed < 0 && sx <= 160) || (t->groundSpeed > 0 && sx > 160);
}
int16_t currentDist(TASK* t) {
  TASK* p = target(t);
  return p ? dist(t, p) : 0;
}

// A distance in [near_front, far), again while it lies within a quarter of
// the span of the current one.
void standoffPick(TASK* t) {
  TK331_WORK* w = work(t);
  const int32_t span = w->far - w->near_front;
  const int32_t now = currentDist(t);
  int16_t s = w->near_front;
  // The loop ends because the rejected zone is narrower than the span. With near_front 64, far 192
  // and a current distance of 100, the quarter is 32, so 69 to 131 are drawn again and 64 to 68 or
  // 132 to 191 are kept. A span of zero or less yields near_front on the first pass.
  for (;;) {
    s = static_cast<int16_t>(w->near_front + (span > 0 ? Rand_range(static_cast<uint16_t>(span)) : 0));
    if (std::abs(s - now) >= span / 4) break;
  }
  w->standoff = s;
}

// Turns a speed in 1/256 px into 16.16 and signs it by facing: 512 becomes 131072, 2 px a frame.
// With away set the sign is reversed while the flip stays, so he walks backward and still faces
// his target.
void groundSpeed(TASK* t, int16_t speed, bool away) {
  const int32_t v = Shl32(speed, 8);
  t->groundSpeed = facingRight(t) != away ? v : Neg32(v);
}
void play(TASK* t, uint32_t animation, int16_t speed = 256) { Anime_set(t, animation, speed); }
bool animate(TASK* t) { return Enemy_anime_exec(t, kNoVars) != 0; }
uint32_t turnAnimation(const TASK* t) { return facingRight(t) ? kTurnRightAnim : kTurnLeftAnim; }

// ---- the shared ends of a frame ----

void Tk331_fall(TASK* t);
void Tk331_raise(TASK* t);
void Tk331_crouched_hold(TASK* t);

// Fire_timer counts down to -32,768 and stays there: a wrap to 32,767 would
// hold the soldier's fire as long again.
void countDown(int16_t& v) {
  if (v > -32768) --v;
}

// Runs after the state's own part, even when that part has already picked another state, so no
// frame skips the timer, the hit test or the off-screen test. A new state's step has to call it
// too, or the soldier could not be hit in that state.
void tail(TASK* t) {
  TK331_WORK* w = work(t);
  countDown(w->fire_timer);
  if (Hit_regist(t)) {
    const uint16_t words[7] = {
        static_cast<uint16_t>(w->item_kind), static_cast<uint16_t>(w->item_param), 0, 0, 0, 0, 0xFFFF};
    Enemy_drop_item(t, words, 0, 8);
    // The facing is taken before the death check, so the bomb's place rests on the way he stood
    // when he was hit.
    const bool right = facingRight(t);
    soldier::Hei_death_check(t);
    t->drawFlags2 |= kKilled;
    TASK* b = Task_make(&Object_Parent, Enemy_effect("EFECT_BOMB3X4"), 48, "EFECT_BOMB3X4");
    if (b != &DummyTask) {
      // One random value gives both offsets, bits 0-3 the distance behind him and bits 8-11 the
      // height, each 8 to 23 px. For 0x0503 that is 11 px back and 13 px up.
      const uint16_t r = Rand_get();
      const int16_t back = static_cast<int16_t>(8 + (r & 15));
      Obj_copy_pos(t, b, static_cast<int16_t>(right ? -back : back), static_cast<int16_t>(8 + ((r >> 8) & 15)));
      b->drawFlags = static_cast<uint8_t>((b->drawFlags & ~3) | (t->drawFlags & 3));
      Enemy_priority(b, kSparkPriority);
    }
  }
  if (Screen_out_dir(t, kOffViewBox)) Task_exit(t);
}

// "To the ground" and "stance first": true when the state gave way.
bool toGround(TASK* t) {
  if (Task_on_ground(t)) return false;
  Enemy_next(t, Tk331_fall);
  return true;
}
// States that need the weapon raised call this last, so firing, backing off and turning come
// before the raise.
bool stanceFirst(TASK* t) {
  if (work(t)->ready) return false;
  Enemy_next(t, Tk331_raise);
  return true;
}
// The scripted design stays where it stands.
void stayPut(TASK* t) {
  if (Task_on_ground(t))
    Obj_map_check(t);
  else
    Obj_move_gravity(t);
}

// ---- the roaming design ----

void Tk331_advance(TASK* t);
void Tk331_halt(TASK* t);
void Tk331_guard(TASK* t);
void Tk331_decide(TASK* t);
void Tk331_step_forward(TASK* t);
void Tk331_step_back(TASK* t);
void Tk331_pause(TASK* t);
void Tk331_crouched_wait(TASK* t);
void Tk331_back_off(TASK* t);
void Tk331_edge_turn(TASK* t);
void Tk331_turn(TASK* t);
void Tk331_quick_turn(TASK* t);
void Tk331_lower(TASK* t);
void Tk331_ledge_halt(TASK* t);
void Tk331_jump(TASK* t);
void Tk331_land(TASK* t);
void Tk331_fire(TASK* t);

// The states' lists: the first test that holds picks the next state and
// ends the state's own steps for the frame; the tail runs in every frame.

void advanceFrame(TASK* t) {
  // The tests before the move stop him from taking one more step in a frame in which he should
  // leave this state. The ledge and distance tests come after it because they judge the new
  // position.
  if (fireReady(t) || !target(t)) return Enemy_next(t, Tk331_halt);
  if (tooClose(t)) return Enemy_next(t, Tk331_back_off);
  if (turnedAway(t)) return Enemy_next(t, Tk331_turn);
  if (work(t)->ready) return Enemy_next(t, Tk331_lower);
  Obj_move_ground(t);
  animate(t);
  if (ledge(t)) return Enemy_next(t, Tk331_ledge_halt);
  if (aheadClose(t)) return Enemy_next(t, Tk331_halt);
}
void advanceStep(TASK* t) {
  advanceFrame(t);
  tail(t);
}
void Tk331_advance(TASK* t) {
  play(t, kRun);
  groundSpeed(t, work(t)->run_speed, false);
  // Ties the animation rate to the speed so that the feet match the ground. A run_speed of 448
  // gives a ground speed of 114688, then 896 and 128, half of the default rate of 256.
  t->anime.speed = static_cast<int16_t>(std::abs(t->groundSpeed) / 128 / 7);
  Enemy_then(t, advanceStep);
}

// The halt's end: a later test replaces an earlier one.
void haltStep(TASK* t) {
  Obj_map_check(t);
  if (animate(t)) {
    // With everything true at once the guard wins over firing, and firing over decide or advance,
    // since each call replaces the choice before it.
    if (aheadClose(t))
      Enemy_next(t, Tk331_decide);
    else
      Enemy_next(t, Tk331_advance);
    if (fireReady(t)) Enemy_next(t, Tk331_fire);
    if (!target(t)) Enemy_next(t, Tk331_guard);
  }
  tail(t);
}
void Tk331_halt(TASK* t) {
  play(t, kHaltAnim);
  Obj_stop(t);
  Enemy_then(t, haltStep);
}

void guardFrame(TASK* t) {
  if (toGround(t)) return;
  if (fireReady(t)) return Enemy_next(t, Tk331_fire);
  // Walking off needs the weapon lowered. The lower state ends in the advance, which comes back
  // here through the halt if there is still no target.
  if (work(t)->ready) return Enemy_next(t, Tk331_lower);
  Obj_map_check(t);
  animate(t);
  TASK* p = nullptr;
  if (Player_target(t, &p) == 0 && p) return Enemy_next(t, Tk331_advance);
}
void guardStep(TASK* t) {
  guardFrame(t);
  tail(t);
}
void Tk331_guard(TASK* t) {
  play(t, kGuardAnim);
  Obj_stop(t);
  Enemy_then(t, guardStep);
}

void Tk331_decide(TASK* t) {
  // Half of the time he pauses, otherwise he picks a new distance and walks toward it. Enemy_enter
  // is used because this state has no step of its own and must pass on to one that has.
  if (Rand_get() & 1) {
    Tk331_standoff_pick(t);
    if (currentDist(t) < work(t)->standoff)
      Enemy_enter(t, Tk331_step_back);
    else
      Enemy_enter(t, Tk331_step_forward);
  } else {
    Enemy_enter(t, Tk331_pause);
  }
}

// What both steps, the pause and the crouched wait test before they act;
// true when one held.
bool stepChecks(TASK* t) {
  // The order is the priority: firing first, then a lost target, a close one, one behind, and the
  // stance last. The comma form queues the state and answers true, so the caller leaves without
  // moving.
  if (fireReady(t)) return Enemy_next(t, Tk331_fire), true;
  if (!target(t)) return Enemy_next(t, Tk331_guard), true;
  if (tooClose(t)) return Enemy_next(t, Tk331_back_off), true;
  if (turnedAway(t)) return Enemy_next(t, Tk331_turn), true;
  return stanceFirst(t);
}

void stepForwardFrame(TASK* t) {
  if (stepChecks(t)) return;
  Obj_move_ground(t);
  animate(t);
  if (ledge(t)) return Enemy_next(t, Tk331_jump);
  // He has closed in to the chosen standoff. The test is at or below, because a whole step can
  // carry him past the exact distance.
  if (currentDist(t) <= work(t)->standoff) return Enemy_next(t, Tk331_pause);
  if (!aheadClose(t)) return Enemy_next(t, Tk331_advance);
}
void stepForwardStep(TASK* t) {
  stepForwardFrame(t);
  tail(t);
}
void Tk331_step_forward(TASK* t) {
  play(t, kStepForward);
  groundSpeed(t, work(t)->step_speed, false);
  t->anime.speed = static_cast<int16_t>(std::abs(t->groundSpeed) / 120);
  Enemy_then(t, stepForwardStep);
}

// After its move the step back's tests go in order, a later one replacing
// an earlier one.
void stepBackFrame(TASK* t) {
  if (toGround(t) || stepChecks(t)) return;
  Obj_move_ground(t);
  animate(t);
  if (t->drawFlags2 & kWallBit) Enemy_next(t, Tk331_crouched_wait);
  if (currentDist(t) >= work(t)->standoff) Enemy_next(t, Tk331_pause);
  if (atEdge(t)) Enemy_next(t, Tk331_crouched_wait);
  // This test comes last, so a target that is no longer close ahead sends him after it even when
  // he has just met a wall or the edge.
  if (!aheadClose(t)) Enemy_next(t, Tk331_advance);
}
void stepBackStep(TASK* t) {
  stepBackFrame(t);
  tail(t);
}
void Tk331_step_back(TASK* t) {
  play(t, kStepBack);
  groundSpeed(t, work(t)->step_speed, true);
  t->anime.speed = static_cast<int16_t>(std::abs(t->groundSpeed) / 120);
  Enemy_then(t, stepBackStep);
}

void crouchedFrame(TASK* t) {
  if (toGround(t) || stepChecks(t)) return;
  Obj_map_check(t);
  animate(t);
  // The wait is used up below zero, so a pause of 16 ends on the 17th pass. Passes in which an
  // earlier test held do not count.
  if (--work(t)->wait < 0) return Enemy_next(t, Tk331_decide);
  if (!aheadClose(t)) return Enemy_next(t, Tk331_advance);
}
void crouchedStep(TASK* t) {
  crouchedFrame(t);
  tail(t);
}
void crouch(TASK* t, int16_t frames) {
  work(t)->wait = frames;
  play(t, kCrouchedAnim);
  Obj_stop(t);
  Enemy_then(t, crouchedStep);
}
// Gives 16 to 47 frames, so that soldiers who pause together do not move on together.
void Tk331_pause(TASK* t) { crouch(t, static_cast<int16_t>((Rand_get() & 31) + 16)); }
void Tk331_crouched_wait(TASK* t) { crouch(t, 30); }

void backOffFrame(TASK* t) {
  TK331_WORK* w = work(t);
  if (fireReady(t) || !target(t)) return Enemy_next(t, Tk331_halt);
  // Backing off is a run with his back to the target, so while the target is still ahead he must
  // turn first. From the turn he reaches the advance, whose close test, now against near_back,
  // brings him back here.
  if (!turnedAway(t)) return Enemy_next(t, Tk331_quick_turn);
  if (w->ready) return Enemy_next(t, Tk331_lower);
  Obj_move_ground(t);
  animate(t);
  if (ledge(t)) return Enemy_next(t, Tk331_ledge_halt);
  // The distance is tested in about one frame of 32, so he runs on for a varying stretch instead
  // of stopping exactly at near_front.
  if ((Rand_get() & 31) == 0) {
    TASK* p = target(t);
    if (!p || dist(t, p) >= w->near_front) return Enemy_next(t, Tk331_halt);
  }
  if (atEdge(t)) return Enemy_next(t, Tk331_edge_turn);
}
void backOffStep(TASK* t) {
  backOffFrame(t);
  tail(t);
}
void Tk331_back_off(TASK* t) {
  play(t, kRun);
  groundSpeed(t, work(t)->run_speed, false);
  work(t)->wait = static_cast<int16_t>((Rand_get() & 31) + 16);
  Enemy_then(t, backOffStep);
}

void Tk331_escape(TASK* t) {
  if (Rand_get() >= 128) {
    // The flag has to last through the jump's crouch, which comes before the leap; Tk331_leap
    // reads and clears it.
    work(t)->big_jump = 255;
    Enemy_enter(t, Tk331_jump);
  } else {
    Enemy_enter(t, Tk331_crouched_hold);
  }
}

void edgeTurnStep(TASK* t) {
  if (animate(t)) {
    // Still too close after turning at the edge, he has no room left to run, so he either leaps or
    // holds his ground crouched.
    if (tooClose(t))
      Enemy_next(t, Tk331_escape);
    else
      Enemy_next(t, Tk331_advance);
  }
  tail(t);
}
void Tk331_edge_turn(TASK* t) {
  play(t, turnAnimation(t));
  Obj_stop(t);
  Enemy_then(t, edgeTurnStep);
}

void crouchedHoldFrame(TASK* t) {
  TK331_WORK* w = work(t);
  if (toGround(t)) return;
  if (fireReady(t)) {
    // Cleared before firing, so that a raise or a landing on the way no longer leads back to the
    // crouched hold.
    w->edge_hold = 0;
    return Enemy_next(t, Tk331_fire);
  }
  if (stanceFirst(t)) return;
  Obj_map_check(t);
  animate(t);
  // Also true when there is no target at all; the tests in the states that follow then lead him to
  // the guard.
  if (!tooClose(t)) {
    w->edge_hold = 0;
    return Enemy_next(t, Tk331_decide);
  }
}
void crouchedHoldStep(TASK* t) {
  crouchedHoldFrame(t);
  tail(t);
}
void Tk331_crouched_hold(TASK* t) {
  play(t, kCrouchedAnim);
  Obj_stop(t);
  // Marks that raising the weapon or landing from a fall should return here, where raiseStep and
  // landStep would otherwise go to the decide and the advance.
  work(t)->edge_hold = 255;
  Enemy_then(t, crouchedHoldStep);
}

void turnStep(TASK* t) {
  if (animate(t)) {
    if (aheadClose(t))
      Enemy_next(t, Tk331_decide);
    else
      Enemy_next(t, Tk331_advance);
  }
  tail(t);
}
void turn(TASK* t, int16_t speed) {
  // He turns with the weapon lowered. The lower state ends in the advance, which finds the target
  // behind him and asks for the turn again, this time with ready at zero.
  if (work(t)->ready) return Enemy_enter(t, Tk331_lower);
  play(t, turnAnimation(t), speed);
  Obj_stop(t);
  Enemy_then(t, turnStep);
}
void Tk331_turn(TASK* t) { turn(t, 256); }
// 640 plays the same animation at two and a half times the normal rate, for when the target is
// already too close.
void Tk331_quick_turn(TASK* t) { turn(t, 640); }

void lowerStep(TASK* t) {
  if (!toGround(t) && animate(t)) {
    // Cleared at the animation's end, so a lowering that is cut short does not count as done. If
    // the ground goes first, Tk331_fall clears it instead.
    work(t)->ready = 0;
    Enemy_next(t, Tk331_advance);
  }
  tail(t);
}
void Tk331_lower(TASK* t) {
  // Lets callers ask for the lowering without testing ready themselves; an already lowered weapon
  // leads straight on to the advance.
  if (!work(t)->ready) return Enemy_enter(t, Tk331_advance);
  play(t, kLowerAnim);
  Obj_stop(t);
  Enemy_then(t, lowerStep);
}

void raiseStep(TASK* t) {
  TK331_WORK* w = work(t);
  if (animate(t)) {
    w->ready = 255;
    if (w->edge_hold)
      Enemy_next(t, Tk331_crouched_hold);
    else
      Enemy_next(t, Tk331_decide);
  }
  tail(t);
}
void Tk331_raise(TASK* t) {
  play(t, kRaiseAnim);
  Obj_stop(t);
  Enemy_then(t, raiseStep);
}

void ledgeHaltStep(TASK* t) {
  if (animate(t)) Enemy_next(t, Tk331_jump);
  tail(t);
}
void Tk331_ledge_halt(TASK* t) {
  play(t, kHaltAnim);
  Obj_stop(t);
  Enemy_then(t, ledgeHaltStep);
}

void leapStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = Add32(p.vy, work(t)->drop_accel);
  const int32_t vx = p.vx, vy = p.vy;
  Obj_move(t);
  // The velocity from before the move is put back, so whatever Obj_move does to it does not change
  // the arc, which follows from the launch values and drop_accel alone.
  p.vx = vx;
  p.vy = vy;
  animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk331_land);
  tail(t);
}
void Tk331_leap(TASK* t) {
  TK331_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  play(t, kAirborne);
  int32_t vx = 0;
  if (w->big_jump) {
    w->big_jump = 0;
    // The long leap rises at about 10.3 px a frame, loses 0.73 each frame and is back at launch
    // height after 27 frames, some 116 px on. The short one below starts at 14.4, loses 1.44 and
    // takes 19 frames for 76 px. Their peaks are nearly equal, at about 67 and 65 px, so changing
    // one value alone changes height and length together.
    p.vy = 674084;
    w->drop_accel = -48148;
    vx = 280868;
  } else {
    p.vy = 943718;
    w->drop_accel = -94371;
    vx = Px(4);
  }
  p.vx = facingRight(t) ? vx : Neg32(vx);
  // The ground flag has to go here, or leapStep could take him as landed in the frame he takes
  // off.
  t->drawFlags &= static_cast<uint8_t>(~kDrawOnGround);
  Enemy_then(t, leapStep);
}

void jumpStep(TASK* t) {
  if (animate(t)) Enemy_next(t, Tk331_leap);
  tail(t);
}
void Tk331_jump(TASK* t) {
  play(t, kCrouch);
  Obj_stop(t);
  Enemy_then(t, jumpStep);
}

void landStep(TASK* t) {
  if (animate(t)) {
    // A fall out of the crouched hold leaves edge_hold set, so he goes back to it after landing.
    if (work(t)->edge_hold)
      Enemy_next(t, Tk331_crouched_hold);
    else
      Enemy_next(t, Tk331_advance);
  }
  tail(t);
}
void Tk331_land(TASK* t) {
  play(t, kLandAnim);
  Obj_stop(t);
  Enemy_then(t, landStep);
}

void fallStep(TASK* t) {
  Obj_move_gravity(t);
  animate(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk331_land);
  tail(t);
}
void Tk331_fall(TASK* t) {
  play(t, kFallAnim);
  // A fall drops the firing stance, so he must raise the weapon again before the next burst.
  work(t)->ready = 0;
  Enemy_then(t, fallStep);
}

// ---- firing, both designs ----

void Tk331_fire_hold(TASK* t);
void Tk331_burst(TASK* t);
void Tk331_fire_rest(TASK* t);
void Tk331_recover(TASK* t);
void Tk331sz_hold(TASK* t);
void Tk331sz_lower(TASK* t);

// The scripted design stays put through its firing; the roaming one falls
// from it when the ground goes.
bool firingGround(TASK* t) {
  if (!work(t)->scripted) return toGround(t);
  stayPut(t);
  return false;
}

void fire(TASK* t);

void aimStep(TASK* t) {
  if (!firingGround(t) && animate(t)) Enemy_next(t, Tk331_fire_hold);
  tail(t);
}
void Tk331_aim(TASK* t) {
  play(t, kAimAnim);
  Obj_stop(t);
  Enemy_then(t, aimStep);
}

void Tk331_fire(TASK* t) {
  if (turnedAway(t)) return Enemy_enter(t, Tk331_turn);
  // The raise does not come back here by itself: it ends in the decide, and the next state's
  // checks find the timer still below zero and ask for the fire again.
  if (work(t)->ready == 0) return Enemy_enter(t, Tk331_raise);
  Enemy_enter(t, Tk331_aim);
}

// Animation 17 for `wait` frames, then `next`.
void holdStep(TASK* t) {
  TK331_WORK* w = work(t);
  if (!firingGround(t)) {
    animate(t);
    if (--w->wait <= 0) {
      // Both holds share this step and burst_left tells them apart. Before the burst it holds the
      // shot count; after it Tk331_fire_rest has set it to 0, which leads to the recovery. A level
      // value of 0 skips the burst altogether.
      if (w->burst_left > 0)
        Enemy_next(t, Tk331_burst);
      else
        Enemy_next(t, Tk331_recover);
    }
  }
  tail(t);
}
void Tk331_fire_hold(TASK* t) {
  TK331_WORK* w = work(t);
  play(t, kHoldAnim);
  w->wait = 10;
  w->burst_left = static_cast<int16_t>(level(t, kTk331BurstLevel));
  Enemy_then(t, holdStep);
}

void burstStep(TASK* t) {
  TK331_WORK* w = work(t);
  if (!firingGround(t)) {
    animate(t);
    if (--w->wait <= 0) {
      fire(t);
      if (--w->burst_left > 0)
        w->wait = static_cast<int16_t>(level(t, kTk331ShotGapLevel));
      else
        Enemy_next(t, Tk331_fire_rest);
    }
  }
  tail(t);
}
void Tk331_burst(TASK* t) {
  TK331_WORK* w = work(t);
  play(t, kFireAnim);
  Pal_set(t, kFiringPalette, 0);
  // Zero makes the first step fire at once. With a burst of 3 and a gap of 4 the shots fall on
  // steps 1, 5 and 9, and the third leads to the rest.
  w->wait = 0;
  Enemy_then(t, burstStep);
}

void Tk331_fire_rest(TASK* t) {
  Pal_release(t);
  Pal_set(t, kSoldierPalette, 0);
  play(t, kHoldAnim);
  work(t)->wait = 20;
  work(t)->burst_left = 0;
  Enemy_then(t, holdStep);
}

void recoverStep(TASK* t) {
  TK331_WORK* w = work(t);
  if (!firingGround(t) && animate(t)) {
    if (w->scripted) {
      // The timer is loaded here, after the burst, so the delay runs from the end of one burst to
      // the start of the next.
      w->fire_timer = w->fire_delay;
      Enemy_next(t, Tk331sz_lower);
    } else {
      // Dropping the reference makes target pick the nearer player again, so each burst can change
      // whom he follows. The weapon stays raised and he goes on keeping his distance.
      w->target = kNoTask;
      target(t);
      w->fire_timer = static_cast<int16_t>(level(t, kTk331ReloadLevel));
      w->ready = 255;
      Enemy_next(t, Tk331_decide);
    }
  }
  tail(t);
}
void Tk331_recover(TASK* t) {
  play(t, kRecoverAnim);
  Enemy_then(t, recoverStep);
}

// ---- the scripted design ----

void Tk331sz_halt(TASK* t);
void Tk331sz_turn(TASK* t);
void Tk331sz_raise(TASK* t);

void driveStep(TASK* t) {
  TK331_WORK* w = work(t);
  if (Task_on_ground(t))
    Obj_move_ground(t);
  else
    Obj_move_gravity(t);
  animate(t);
  // Counts the distance by the horizontal velocity, whatever its sign. At 2 px a frame a drive of
  // 100 px ends on frame 51, when the rest first falls below zero. In the air it keeps counting,
  // but the halt waits for the ground.
  w->drive_left = Sub32(w->drive_left, std::abs(t->posLink->vx));
  if (w->drive_left < 0 && Task_on_ground(t)) Enemy_next(t, Tk331sz_halt);
  tail(t);
}
void Tk331sz_drive(TASK* t) {
  play(t, kRun);
  groundSpeed(t, work(t)->run_speed, false);
  Enemy_then(t, driveStep);
}

// A scripted state's frame: it stays put and animates; true at the
// animation's end.
bool scriptedEnd(TASK* t) {
  stayPut(t);
  return animate(t);
}
void szHaltStep(TASK* t) {
  if (scriptedEnd(t)) Enemy_next(t, Tk331sz_hold);
  tail(t);
}
void Tk331sz_halt(TASK* t) {
  play(t, kHaltAnim);
  Obj_stop(t);
  Enemy_then(t, szHaltStep);
}

void szHoldStep(TASK* t) {
  stayPut(t);
  animate(t);
  TASK* p = nullptr;
  if (Player_target_box(t, &p, &kTargetBand) == 0 && p && behind(t, p)) Enemy_next(t, Tk331sz_turn);
  // Comes after the turn test and replaces it, so a due burst starts in the direction he faces
  // even with a player behind him.
  if (work(t)->fire_timer < 0) Enemy_next(t, Tk331sz_raise);
  tail(t);
}
void Tk331sz_hold(TASK* t) {
  play(t, kGuardAnim);
  Obj_stop(t);
  Enemy_then(t, szHoldStep);
}

void szTurnStep(TASK* t) {
  if (scriptedEnd(t)) Enemy_next(t, Tk331sz_hold);
  tail(t);
}
void Tk331sz_turn(TASK* t) {
  play(t, turnAnimation(t));
  Obj_stop(t);
  Enemy_then(t, szTurnStep);
}

void szRaiseStep(TASK* t) {
  // Joins the shared firing states past Tk331_fire, whose turn and stance tests belong to the
  // roaming design. The scripted one leaves ready at 0 and raises the weapon for each burst.
  if (scriptedEnd(t)) Enemy_next(t, Tk331_aim);
  tail(t);
}
void Tk331sz_raise(TASK* t) {
  play(t, kRaiseAnim);
  Obj_stop(t);
  Enemy_then(t, szRaiseStep);
}

void szLowerStep(TASK* t) {
  if (scriptedEnd(t)) Enemy_next(t, Tk331sz_hold);
  tail(t);
}
void Tk331sz_lower(TASK* t) {
  play(t, kLowerAnim);
  Enemy_then(t, szLowerStep);
}

// ---- set-up ----

void commonSetup(TASK* t) {
  TASK* tank = Task_make(t, Tk331_Tank_Body_Task, 16, "Tk331_Tank_Body_Task");
  (void)tank;
  Enemy_priority(t, kBodyPriority);
  Pal_release(t);
  Pal_set(t, kSoldierPalette, 0);
  t->hitDef = &kSoldierBody;
  t->hitPoints = 1;
  Obj_drop_ground(t);
  soldier::Water_wade_2(t);
  Obj_set(t, kGatlingBank);
  Enemy_family_set(t, &kGatlingFamily);
}

void face(TASK* t, bool right) {
  if (right)
    t->drawFlags |= kRight;
  else
    t->drawFlags &= static_cast<uint8_t>(~kRight);
}

// ---- the shot ----

void sparkStep(TASK* t) {
  Pos_update(t);
  if (animate(t)) Task_exit(t);
}
// The bullet's own task turns into the spark, so it starts where the bullet was and still holds
// its palettes. With second set it draws with the second one, provided two are held.
void spark(TASK* t, uint32_t animation, int16_t dx, int16_t dy, bool second) {
  Obj_set(t, kEffectBank);
  Enemy_priority(t, kSparkPriority);
  if (second && t->slotsHeld > 1) t->palSlot = t->slotList[1];
  play(t, animation);
  TASK_POS& p = *t->posLink;
  p.x = Add32(p.x, Px(dx));
  p.y = Add32(p.y, Px(dy));
  Obj_to_map(t);
  Obj_stop(t);
  Enemy_then(t, sparkStep);
}
void Tk331_hit_spark(TASK* t) {
  const uint16_t r = Rand_get();
  spark(t, 142, static_cast<int16_t>((r & 15) - 7), static_cast<int16_t>(((r >> 8) & 15) - 7), true);
}
void Tk331_wall_spark(TASK* t) { spark(t, 79, static_cast<int16_t>((Rand_get() & 15) - 8), 0, false); }
void Tk331_fizzle(TASK* t) {
  const int16_t dx = static_cast<int16_t>((Rand_get() & 15) - 7);
  spark(t, 142, dx, static_cast<int16_t>((Rand_get() & 15) - 7), true);
}

void bulletStep(TASK* t) {
  TK331_TAMA_WORK* w = Task_work<TK331_TAMA_WORK>(t);
  // The tests run in order and a later one replaces an earlier one: a bullet that hits and uses up
  // its range in the same frame ends as a fizzle. It still moves in the frame in which it hits.
  if (Enemy_attack(t, &kBulletAttack)) Enemy_next(t, Tk331_hit_spark);
  Obj_move(t);
  animate(t);
  if (w->blocked || (t->drawFlags & kTouched) || (t->drawFlags2 & kWallBit)) Enemy_next(t, Tk331_wall_spark);
  // Only horizontal travel counts. With 200 px of range and 8 px a frame the bullet fizzles on its
  // 26th step.
  w->range = Sub32(w->range, std::abs(t->posLink->vx));
  if (w->range < 0) Enemy_next(t, Tk331_fizzle);
  const int16_t sx = Screen_x(t), sy = Screen_y(t);
  if (!(sx > View_left() && sx < View_right() && sy > View_bottom() && sy < View_top())) Task_exit(t);
}

void fire(TASK* t) {
  TK331_WORK* w = work(t);
  const bool right = facingRight(t);
  TASK* b = Task_make(&Object_Parent, Tk331_Tama_Task, 16, "Tk331_Tama_Task");
  if (b != &DummyTask) {
    // The step is remembered on the soldier, not on the bullet, so two shots in a row differ even
    // across bursts.
    const uint8_t step = Tk331_spread_step(Rand_get(), w->last_dir);
    w->last_dir = step;
    // The bullet looks up its speed and range through its own task, so it needs the soldier's
    // level column before Tk331_bullet runs.
    b->levelColumn = t->levelColumn;
    const bool contact = Map_probe_move(t, b, 4, ahead(t, 40), 16) != 0;
    TK331_TAMA_WORK* bw = Task_work<TK331_TAMA_WORK>(b);
    // With terrain between him and the muzzle the bullet is still put 40 px ahead, but marked
    // blocked, so its first step turns it into a wall spark.
    if (contact) {
      Obj_copy_pos(t, b, ahead(t, 40), 16);
      bw->blocked = 1;
    }
    face(b, right);
    bw->angle = Tk331_shot_angle(step, right);
    b->objectId = t->objectId;
  }
  // The case is made whether or not the bullet could be, and leaves from nearer to his body, 11 px
  // ahead instead of 40.
  TASK* c = Task_make(&Object_Parent, Tk331_Yakkyou_Task, 48, "Tk331_Yakkyou_Task");
  if (c != &DummyTask) {
    Obj_copy_pos(t, c, ahead(t, 11), 16);
    face(c, right);
    c->objectId = t->objectId;
  }
}

}  // namespace

int16_t Tk331_standoff_pick(TASK* t) {
  standoffPick(t);
  return work(t)->standoff;
}

uint8_t Tk331_spread_step(uint16_t random, uint8_t last) {
  // A repeat moves on to the next step, and the mask after it wraps the top one: a draw of 7 after
  // a 7 becomes 8, then 0. This needs no second random draw.
  if ((random & 7) == last) ++random;
  return static_cast<uint8_t>(random & 7);
}

uint8_t Tk331_shot_angle(uint8_t step, bool facingRight) {
  // Angles are 256 to a turn, with 0 to the right and 128 to the left. Step 4 is level on both
  // sides; steps 0 to 7 give 252 to 255 and 0 to 3 facing right, 124 to 131 facing left. The cast
  // provides the wrap below zero.
  return static_cast<uint8_t>(facingRight ? step - 4 : step + 124);
}

void Tk331_Task(TASK* t) {
  TK331_WORK* w = work(t);
  commonSetup(t);
  TASK* p = nullptr;
  if (Player_target(t, &p) == 0 && p) {
    w->target = Task_ref(p);
    face(t, Int16of(t->posLink->absX) < Int16of(p->posLink->absX));
  } else {
    w->target = kNoTask;
    // With no player to face he looks toward the middle of the screen.
    face(t, Screen_x(t) < 160);
  }
  w->far = static_cast<int16_t>(level(t, kTk331FarLevel));
  w->near_front = static_cast<int16_t>(level(t, kTk331NearFrontLevel));
  w->near_back = static_cast<int16_t>(level(t, kTk331NearBackLevel));
  w->run_speed = static_cast<int16_t>(level(t, kTk331RunSpeedLevel));
  w->step_speed = static_cast<int16_t>(level(t, kTk331StepSpeedLevel));
  // The timer starts full, so he does not fire as soon as he appears.
  w->fire_timer = static_cast<int16_t>(level(t, kTk331ReloadLevel));
  w->edge_hold = w->big_jump = w->ready = 0;
  w->scripted = 0;
  Enemy_enter(t, Tk331_advance);
}

void Tk331sz_Task(TASK* t) {
  TK331_WORK* w = work(t);
  commonSetup(t);
  face(t, Screen_x(t) <= 160);
  // The spawn word is in whole pixels while driveStep subtracts 16.16 velocities, so it is
  // converted once here.
  w->drive_left = Px(w->drive_px);
  w->fire_timer = w->fire_delay;
  w->ready = 0;
  w->scripted = 255;
  w->run_speed = static_cast<int16_t>(level(t, kTk331RunSpeedLevel));
  Enemy_enter(t, Tk331sz_drive);
}

namespace {

void tankStep(TASK* t) {
  Pos_update(t);
  TASK* soldier = Obj_flip_parent(t);
  // Either sign is enough: the parent task has ended, or it is still there but marked as killed.
  if (!Task_parent_alive(t) || (soldier->drawFlags2 & kKilled)) Task_exit(t);
  Hit_regist(t);
}

void caseStep(TASK* t) {
  TK331_YAKKYOU_WORK* w = Task_work<TK331_YAKKYOU_WORK>(t);
  TASK_POS& p = *t->posLink;
  // Gravity is taken off before the move, so it already acts on the first frame.
  p.vy = Sub32(p.vy, kGravity);
  Pos_move(t);
  animate(t);
  if (--w->life < 0) Task_exit(t);
}

void Tk331_bullet(TASK* t) {
  TK331_TAMA_WORK* w = Task_work<TK331_TAMA_WORK>(t);
  TASK_POS& p = *t->posLink;
  Enemy_priority(t, kBulletPriority);
  t->drawFlags |= kTerrainFree;
  Pal_release(t);
  Pal_set(t, 34, 0);
  // The order matters: the hit spark and the fizzle draw with the second palette taken, the wall
  // spark with the one in use.
  Pal_set(t, 514, 0);
  Enemy_se(kSeShot);
  Obj_set(t, kBulletBank);
  play(t, 44);
  // The level value is in 1/256 px, so the shift makes it 16.16. The angle was written by fire and
  // has to be there before this line.
  Polar_vel(Shl32(static_cast<int32_t>(Level_value(t, kTk331BulletSpeedLevel)), 8), w->angle, &p.vx, &p.vy);
  w->range = Px(static_cast<int32_t>(Level_value(t, kTk331RangeLevel)));
  Obj_to_map(t);
  Enemy_then(t, bulletStep);
}

void Tk331_case(TASK* t) {
  TASK_POS& p = *t->posLink;
  Pal_set(t, 35, 0);
  Enemy_priority(t, kSparkPriority);
  Obj_set(t, kEffectBank);
  play(t, 80);
  const uint8_t a = static_cast<uint8_t>((Rand_get() & 31) + 4);
  // The case flies out behind him: a is 4 to 35, used as it is when he faces left and mirrored to
  // 124 down to 93 when he faces right.
  const uint8_t angle = facingRight(t) ? static_cast<uint8_t>(128 - a) : a;
  // The case leaves at 0 to 3 px a frame (Rand_get is 16 bits: its bits 16
  // and 17 would always give 0).
  Polar_vel(Px(Rand_get() & 3), angle, &p.vx, &p.vy);
  // Tested below zero after the decrement, so the case is gone on its 13th step.
  Task_work<TK331_YAKKYOU_WORK>(t)->life = 12;
  Enemy_then(t, caseStep);
}

}  // namespace

void Tk331_Tank_Body_Task(TASK* t) {
  Obj_at_parent(t, 0, 0);
  t->hitDef = &kTankBody;
  Enemy_then(t, tankStep);
}

// The bullets and cases are on the trace, the burst's own lines.
void Tk331_Tama_Task(TASK* t) { Enemy_enter(t, Tk331_bullet); }
void Tk331_Yakkyou_Task(TASK* t) { Enemy_enter(t, Tk331_case); }

}  // namespace later_enemy

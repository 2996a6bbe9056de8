// The common soldier's cover, idle, alert and ladder states.
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/ladder.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace soldier {

namespace {

// Holds the soldier's states away from open fighting: cover, idling, the alert and ladders. A
// dodge hop lands in a duck, which draws the cover time and leads to cover; from there he
// crouch-walks, turns or throws and comes back, until coverChecks makes him rise. An idle soldier
// who notices something goes through the alert to the advance. The ladder states follow one
// another from start to top or bottom, attached to the ladder stored in the work area. They hand
// over through t->step, as the states on open ground do.
constexpr HIT_BOX kAlertBox{-128, -256, 176, 512};
// 4/3 px a frame, so 4 px every three frames.
constexpr int32_t kClimbSpeed = 0x15555;

void dodgeStep(TASK* t) {
  Tk01_air_drift(t);
  if (Tk01_anime_exec(t) && !Tk01_airborne(t)) t->step = Tk01_duck;
  Tk01_frame_end_plain(t);
}

// No frame end: while ducking nothing registers, senses or leaves.
void duckStep(TASK* t) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_cover;
  if (Tk01_airborne(t)) t->step = Tk01_cover_fall;
}

void coverChecks(TASK* t) {
  TK01_WORK* w = Tk01_work(t);
  // Pick 1 can be thrown from the crouch; any other action first needs him on his feet.
  if (const uint8_t a = Tk01_action_pick(t)) t->step = a == 1 ? Tk01_crouch_throw : Tk01_rise;
  // Counted down before the test, so a timer of 16 makes him rise on the 17th check. Only cover
  // and the crouched walk count it.
  if (--w->cover_timer < 0) t->step = Tk01_rise;
  if (!(w->sense & kSenseFacing)) t->step = Tk01_cover_turn;
  if (w->patience == 0) t->step = Tk01_flee_rise_pause;
  // The last test, so ground at any angle but 64 gets him up even when he was about to flee or
  // turn.
  if (t->groundAngle != 64) t->step = Tk01_rise;
  Tk01_frame_end_plain(t);
}

void coverStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_cover_fall;
    Tk01_frame_end_plain(t);
    return;
  }
  Obj_move_ground(t);
  Tk01_anime_exec(t);
  if (std::abs(Tk01_spot_d(t)) > 15) t->step = Tk01_crouch_walk;
  coverChecks(t);
}

void crouchWalkStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_cover_fall;
    Tk01_frame_end_plain(t);
    return;
  }
  const bool forward = (t->groundSpeed < 0) != static_cast<bool>(t->drawFlags & kMirrored);
  // Reverses only a walk towards the way he faces. Once turned into a retreat it no longer counts
  // as forward, so it does not flip back on the next frame.
  if ((Tk01_work(t)->sense & kSenseLedge) && forward) t->groundSpeed = Neg32(t->groundSpeed);
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_cover;
  coverChecks(t);
}

// Move along the ground; end -> `end`; airborne -> cover fall.
void crouchedThen(TASK* t, TaskFn end, bool plain) {
  Obj_move_ground(t);
  if (Tk01_anime_exec(t)) t->step = end;
  if (Tk01_airborne(t)) t->step = Tk01_cover_fall;
  if (plain)
    Tk01_frame_end_plain(t);
  else
    Tk01_frame_end(t);
}
// Also ends the crouched throw, which returns to cover in the same way.
void coverTurnStep(TASK* t) { crouchedThen(t, Tk01_cover, true); }
void riseStep(TASK* t) { crouchedThen(t, Tk01_stand, false); }

void coverFallStep(TASK* t) {
  Tk01_air_drift(t);
  Tk01_anime_exec(t);
  // Landing goes through the duck, which draws a new cover time.
  if (!Tk01_airborne(t)) t->step = Tk01_duck;
  Tk01_frame_end_plain(t);
}

uint32_t idleAnimation() { return 17 + (Rand_get() & 3); }

// Whether the players leave an idle soldier free to notice them.
bool playersNoticeable() {
  for (int n = 0; n < 2; ++n)
    if (player::Pad_override_active(n)) return false;
  for (int n = 0; n < 2; ++n) {
    TASK* p = Player_task_get(n);
    // The work is read only for a player who is alive. With neither alive the loop finds nothing
    // to object to and the answer is true.
    if (Task_alive(p) && player::Player_work(p)->state_b1 == 0) return false;
  }
  return true;
}

void idleStep(TASK* t) {
  if (Tk01_airborne(t)) {
    t->step = Tk01_fall;
    Tk01_frame_end(t);
    return;
  }
  Obj_move_ground(t);
  // Draws another of the four idle animations, 17 to 20, without leaving the state.
  if (Tk01_anime_exec(t)) Anime_set(t, idleAnimation(), 256);
  // A negative target keeps him idle whatever happens around him.
  if (Tk01_work(t)->target >= 0 && playersNoticeable()) {
    TASK* p = nullptr;
    if (Player_target_box(t, &p, &kAlertBox) == 0) t->step = Tk01_alert;
    if (Blast_get(Tk01_screen_x(t), static_cast<int16_t>(Tk01_screen_y(t) + 16))) t->step = Tk01_alert;
  }
  Tk01_frame_end(t);
}

void alertStep(TASK* t) {
  if (Tk01_airborne(t))
    Obj_move_gravity(t);
  else
    Obj_map_check(t);
  if (Tk01_anime_exec(t)) {
    const int16_t x = Tk01_screen_x(t), y = static_cast<int16_t>(Tk01_screen_y(t) + 32);
    // The marks, 64 px to each side and one at his own x, are set once, on the frame the animation
    // ends.
    Blast_mark_at(static_cast<int16_t>(x + 64), y);
    Blast_mark_at(static_cast<int16_t>(x - 64), y);
    Blast_mark_at(x, y);
    t->step = Tk01_advance;
  }
  Tk01_frame_end(t);
}

int16_t attach(TASK* t) { return static_cast<int16_t>(Ladder_attach(t, Tk01_work(t)->ladder)); }

void climbUpStartStep(TASK* t) {
  // Cleared every frame so that he stays at his height until the climb proper begins.
  t->posLink->vy = 0;
  attach(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_climb_up;
  Tk01_frame_end(t);
}
void climbUpStep(TASK* t) {
  const int16_t left = attach(t);
  if (Tk01_anime_exec(t)) Anime_set(t, 45, 256);
  // A negative remainder ends in a fall. From 0 to 35 he changes to the top state, so 36 still
  // climbs and 35 does not.
  if (left < 0) t->step = Tk01_fall;
  if (left >= 0 && left <= 35) t->step = Tk01_ladder_top;
  Tk01_frame_end(t);
}
void ladderTopStep(TASK* t) {
  t->posLink->vy = 0;
  attach(t);
  if (Tk01_anime_exec(t)) {
    // Tk01_dodge_hop takes its vx from groundSpeed, so the 2 px push to the left has to be stored
    // there as well.
    t->posLink->vx = t->groundSpeed = Px(-2);
    t->posLink->vy = Px(2);
    t->step = Tk01_dodge_hop;
  }
  Tk01_frame_end(t);
}
void climbDownStartStep(TASK* t) {
  attach(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_climb_down;
  Tk01_frame_end(t);
}
void climbDownStep(TASK* t) {
  const int16_t left = attach(t);
  if (Tk01_anime_exec(t)) Anime_set(t, 48, 256);
  if (left < 0) t->step = Tk01_fall;
  // Comes after the fall test, so reaching the ground wins even if the ladder has run out in the
  // same frame.
  if (!Tk01_airborne(t)) t->step = Tk01_ladder_bottom;
  Tk01_frame_end(t);
}
void ladderBottomStep(TASK* t) {
  Obj_move(t);
  if (Tk01_anime_exec(t)) t->step = Tk01_stand;
  Tk01_frame_end(t);
}

}  // namespace

void Tk01_dodge_hop(TASK* task) {
  TASK_POS* p = task->posLink;
  p->vx = task->groundSpeed;
  p->vy = Px(1);
  task->groundSpeed = 0;
  Tk01_enter(task, 5, 256, dodgeStep);
}

void Tk01_duck(TASK* task) {
  // 16 to 79 checks of cover, drawn once per duck.
  Tk01_work(task)->cover_timer = static_cast<int16_t>(16 + (Rand_get() & 63));
  task->groundSpeed = 0;
  Tk01_enter(task, 7, 256, duckStep);
}

void Tk01_cover(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  // Each return to cover while the danger test holds adds up to 31 more, so repeated turns or
  // walks under threat can prolong it.
  if (Tk01_danger_test(task)) w->cover_timer = static_cast<int16_t>(w->cover_timer + (Rand_get() & 31));
  task->groundSpeed = 0;
  Tk01_enter(task, 30, 256, coverStep);
}

void Tk01_crouch_walk(TASK* task) {
  // A 32nd of the distance per frame, without the random part of the upright walk: 48 px gives 1.5
  // px.
  task->groundSpeed = Sub32(Tk01_work(task)->spot_x, Px(Tk01_screen_x(task))) >> 5;
  Tk01_enter(task, 28, 256, crouchWalkStep);
}

void Tk01_cover_turn(TASK* task) {
  // With a target of -1 there is nobody to turn to, so he stands up instead.
  if (Tk01_work(task)->target == -1) {
    Tk01_rise(task);
    return;
  }
  task->groundSpeed = 0;
  Tk01_enter(task, 72, 256, coverTurnStep);
}

void Tk01_crouch_throw(TASK* task) {
  TK01_WORK* w = Tk01_work(task);
  task->groundSpeed = 0;
  w->act_wait = w->act_reload;
  Tk01_enter(task, 10, 256, coverTurnStep);
}

void Tk01_rise(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, 15, 256, riseStep);
}

void Tk01_cover_fall(TASK* task) {
  TASK_POS* p = task->posLink;
  // Carries the crouched walk's speed into the air; it must be copied before groundSpeed is
  // cleared.
  p->vx = task->groundSpeed;
  task->groundSpeed = 0;
  p->vy = 0;
  Tk01_enter(task, 6, 256, coverFallStep);
}

void Tk01_idle(TASK* task) {
  task->groundSpeed = 0;
  Tk01_enter(task, idleAnimation(), 256, idleStep);
}

void Tk01_alert(TASK* task) {
  Se_req(129, 0);
  // Turns him round only if he is not yet facing the right way, before the alert animation starts.
  if (!(Tk01_work(task)->sense & kSenseFacing)) task->drawFlags ^= kMirrored;
  Tk01_enter(task, 26, 256, alertStep);
}

void Tk01_climb_up_start(TASK* task) {
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Tk01_enter(task, 44, 256, climbUpStartStep);
}
void Tk01_climb_up(TASK* task) {
  task->posLink->vy = kClimbSpeed;
  Tk01_enter(task, 45, 256, climbUpStep);
}
void Tk01_ladder_top(TASK* task) {
  task->posLink->vx = 0;
  Tk01_enter(task, 46, 256, ladderTopStep);
}
void Tk01_climb_down_start(TASK* task) {
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  task->posLink->vy = 0;
  Tk01_enter(task, 47, 256, climbDownStartStep);
}
void Tk01_climb_down(TASK* task) {
  task->posLink->vy = -kClimbSpeed;
  Tk01_enter(task, 48, 256, climbDownStep);
}
void Tk01_ladder_bottom(TASK* task) {
  Obj_stop(task);
  Tk01_enter(task, 49, 256, ladderBottomStep);
}

}  // namespace soldier

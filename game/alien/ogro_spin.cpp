// The Ogro curled: pounces, spins, rolls, the ricochet round the view, the entries that start curled, the bounce
// effects.
#include "game/alien/ogro.h"
#include "game/alien/ogro_states.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"

namespace alien {

using namespace enemy;

namespace {

// Spin rates are 8.8 fixed point over a 256-unit circle: this step adds 4.5 units a frame each
// frame, and the cap is 56 units a frame. From rest the cap is reached on the 13th step.
constexpr int16_t kSpinStep = 1152;
constexpr int16_t kSpinCap = 0x3800;
constexpr int16_t kSpinFloor = 5760;
constexpr int16_t kRicochetSpeed = 672;
constexpr int32_t kRollTop = 0x50000;

OGRO_WORK* work(TASK* t) { return ogroWork(t); }
void velocityZero(TASK* t) { t->posLink->vx = t->posLink->vy = 0; }
// The order is rise, gravity, then horizontal speed. Ogro_lift without keep overwrites the
// velocity, so a jump calls this after the lift.
void jumpVelocity(TASK* t, int32_t vy, int32_t gravity, int32_t vx) {
  t->posLink->vy = vy;
  work(t)->gravity = gravity;
  t->posLink->vx = vx;
}
void gravityStep(TASK* t) { t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity); }
void spinAttack(TASK* t) { Enemy_attack(t, &kSpinAttack); }
// Off the ground: no rise, the fall's gravity, and the landing to come.
void Ogro_land(TASK* t);
void offGround(TASK* t) {
  t->posLink->vy = 0;
  work(t)->gravity = -kGravity;
  Enemy_next(t, Ogro_land);
}

void Ogro_spin_jump(TASK* t);
void Ogro_spin_fall(TASK* t);
void Ogro_bounce(TASK* t);
void Ogro_rebound(TASK* t);
void Ogro_tumble(TASK* t);
void Ogro_spin_down_roll(TASK* t);
void Ogro_spin_up(TASK* t);
void Ogro_thump(TASK* t);
void Ogro_vertical_jump(TASK* t);
void Ogro_jump_landing(TASK* t);
void Ogro_roll_brake(TASK* t);
void Ogro_ricochet_windup(TASK* t);
void Ogro_launch(TASK* t);
void Ogro_flight(TASK* t);
void Ogro_pause(TASK* t);
void Ogro_against_wall(TASK* t);
void Ogro_landing_roll(TASK* t);
void Ogro_drop(TASK* t);
void tumbleStep(TASK* t);
void spinDownStep(TASK* t);
void landedStep(TASK* t);

// ---- the pounce ----

void pounceStep(TASK* t) {
  const OGRO_WORK* w = work(t);
  Obj_map_check(t);
  if (Ogro_animate(t)) {
    const bool jumps = w->mode == 3 || (w->mode == 1 && w->variant == 0);
    const bool spins = w->mode == 4 || (w->mode == 1 && w->variant == 1);
    if (jumps) Enemy_next(t, Ogro_spin_jump);
    if (spins) Enemy_next(t, Ogro_spin_up);
  }
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}

// The spin begins at rest and builds up during the rise. With a rise of 0xAAAAA and a gravity of
// -0xE38E, the speed is still 2 units above zero after twelve steps, so the fall begins on the
// thirteenth.
void spinJumpStep(TASK* t) {
  Ogro_spin_faster(t, kSpinStep, kSpinCap);
  Ogro_to_feet(t);
  Obj_move(t);
  gravityStep(t);
  Ogro_to_centre(t);
  Ogro_animate(t);
  // It hurts only from the top of the jump on.
  if (t->posLink->vy <= 0) Enemy_next(t, Ogro_spin_fall);
  Ogro_end(t);
}
// Lifts by 30 px but sets the centre only 16 px above the feet, so the feet start 14 px clear of
// the ground.
void Ogro_spin_jump(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 47, 256);
  Ogro_lift(t, 30, false);
  w->centre = Px(-16);
  w->spinRate = 0;
  jumpVelocity(t, 0xAAAAA, -0xE38E, fwd32(t, 0x2AAAA));
  Enemy_then(t, spinJumpStep);
}

// The curled fall of the pounce and its rebounds.
void ballFall(TASK* t, bool rebound) {
  const OGRO_WORK* w = work(t);
  Ogro_to_feet(t);
  Obj_move(t);
  gravityStep(t);
  if (t->drawFlags2 & kWall) Enemy_next(t, Ogro_tumble);
  if (t->drawFlags2 & kCeiling) {
    t->posLink->vy = 0;
    Enemy_next(t, Ogro_tumble);
  }
  if (Task_on_ground(t)) {
    if (!rebound || w->bounces != 0)
      Enemy_next(t, Ogro_bounce);
    else
      Enemy_next(t, Ogro_spin_down_roll);
  }
  Ogro_to_centre(t);
  Ogro_animate_ramp(t);
  spinAttack(t);
  if (rebound && t->posLink->vy <= 0 && w->bounces == 0) Enemy_next(t, Ogro_tumble);
  Ogro_end(t);
}
void spinFallStep(TASK* t) { ballFall(t, false); }
void reboundStep(TASK* t) { ballFall(t, true); }

// Moves the centre from 16 to 32 px above the feet without moving the feet: 32 + (-16) gives a
// lift of 16 px. The lift reads the old centre, so it must come before the new one is stored, and
// it keeps the jump's velocity.
void Ogro_spin_fall(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_lift(t, 32 + whole(w->centre), true);
  w->animSpeed = 128;
  w->centre = Px(-32);
  Anime_set(t, 48, 256);
  Enemy_then(t, spinFallStep);
}

void bounceStep(TASK* t) {
  Obj_map_check(t);
  Enemy_attack(t, &kThumpAttack);
  if (Ogro_animate(t)) Enemy_next(t, Ogro_rebound);
  Ogro_end(t);
}
// The drop to the feet uses the old centre, so centre is cleared only afterwards. With a starting
// count of 2, the first thump leaves 1, the rebound's landing thumps again and leaves 0, and the
// next rebound ends in the tumble.
void Ogro_bounce(TASK* t) {
  OGRO_WORK* w = work(t);
  velocityZero(t);
  Ogro_down_to_feet(t);
  t->posLink->vy = 0;
  // The count is 16-bit: from 0 it wraps round, and the pounce bounces on.
  w->bounces = static_cast<int16_t>(static_cast<uint16_t>(w->bounces) - 1);
  w->centre = 0;
  TASK* e = Task_make(t, Ogro_Attack_Bounce_Effect_Task, 48, "Ogro_Attack_Bounce_Effect_Task");
  Obj_copy_pos(t, e, 0, 0);
  Anime_set(t, 49, 256);
  Enemy_then(t, bounceStep);
}

// Starts from the feet, where the bounce left the position, and repeats the first jump's
// velocities, this time already as a ball that hurts on the way up.
void Ogro_rebound(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_lift(t, 32, false);
  w->centre = Px(-32);
  jumpVelocity(t, 0xAAAAA, -0xE38E, fwd32(t, 0x2AAAA));
  w->animSpeed = 128;
  Anime_set(t, 48, 256);
  Enemy_then(t, reboundStep);
}

void tumbleStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_spin_slower(t, kSpinStep, 0);
  Ogro_to_feet(t);
  Obj_move(t);
  gravityStep(t);
  if (Task_on_ground(t)) {
    t->groundSpeed = t->posLink->vx;
    // Goes straight to the step, not through Ogro_spin_down_roll, so the spin rate already lost in
    // the tumble is not put back to the cap.
    t->step = spinDownStep;
    Enemy_state_note(t, "Ogro_spin_down_roll");
  }
  Ogro_to_centre(t);
  Ogro_animate(t);
  if (pointsBack(t, t->posLink->vx)) t->posLink->vx = 0;
  // From 11, this is true on the eleventh step: a tumble that finds no ground by then goes on to
  // Ogro_land, which turns it into a drop.
  if (w->timer-- == 1) Enemy_next(t, Ogro_land);
  Ogro_end(t);
}
void Ogro_tumble(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 47, 256);
  // Coming from the fall, the centre is -32 px, so the lift is 16 - 32 = -16 px: the ball's centre
  // goes down and the feet stay where they were.
  Ogro_lift(t, 16 + whole(w->centre), true);
  w->spinRate = kSpinCap;
  Ogro_accel(t);
  w->centre = Px(-16);
  w->timer = 11;
  Enemy_then(t, tumbleStep);
}

// Settles the ball while it rolls to a stop. The position moves by the settling speed and the
// centre offset changes by the opposite amount, so the feet do not shift.
void spinDownStep(TASK* t) {
  OGRO_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  Ogro_spin_slower(t, kSpinStep, kSpinFloor);
  p.vx = 0;
  // The centre settles to 16 px above the feet.
  w->settling = Sub32(w->settling, kGravity);
  if (Sub32(w->centre, w->settling) > Px(-16)) {
    // The last part is cut to fit: with the centre at -18 px, settling becomes -2 px and the
    // centre exactly -16 px.
    w->settling = Add32(w->centre, Px(16));
    w->centre = Px(-16);
  } else {
    w->centre = Sub32(w->centre, w->settling);
  }
  p.vy = w->settling;
  Obj_move(t);
  p.vy = 0;
  Ogro_to_feet(t);
  Obj_move_ground(t);
  if (!Task_on_ground(t)) offGround(t);
  Ogro_to_centre(t);
  t->groundSpeed = Sub32(t->groundSpeed, w->accel);
  Ogro_animate(t);
  if (pointsBack(t, t->groundSpeed)) {
    velocityZero(t);
    t->groundSpeed = 0;
    w->gravity = 0;
    // The stopped ball goes on turning until it is in the last quarter of its circle. The spin
    // floor keeps it turning, and the window of 63 units is wider than the fastest turn of 56, so
    // it cannot be stepped over.
    if (t->animeLink->rotation > 192) Enemy_next(t, Ogro_land);
  }
  Ogro_end(t);
}
void Ogro_spin_down_roll(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 47, 256);
  Ogro_accel(t);
  w->spinRate = kSpinCap;
  w->settling = 0;
  Enemy_then(t, spinDownStep);
}

// Returns from the centre to the feet, then tests the ground from there. On the ground the death
// flags are cleared, so an Ogro killed from now on no longer counts as curled or bursting.
// Otherwise it drops and lands through dropStep.
void Ogro_land(TASK* t) {
  OGRO_WORK* w = work(t);
  Alien_move_by(t, 0, w->centre);
  w->centre = 0;
  if (Task_on_ground(t)) {
    w->deathKind = 0;
    Anime_set(t, 50, 256);
    t->step = landedStep;
    Enemy_state_note(t, "Ogro_landed");
  } else {
    Anime_set(t, 57, 256);
    Enemy_next(t, Ogro_drop);
  }
  Ogro_end(t);
}

// The timer and distance are reset on both ways out, before the chooser picks the next action or
// the fall begins.
void landedStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_map_check(t);
  if (Ogro_animate(t)) {
    w->timer = 16;
    w->distance = 0;
    Ogro_chooser(t);
  }
  if (!Task_on_ground(t)) {
    w->timer = 16;
    w->distance = 0;
    Enemy_next(t, Ogro_fall);
  }
  Ogro_end(t);
}

void dropStep(TASK* t) {
  Obj_move(t);
  gravityStep(t);
  Ogro_animate(t);
  if (Task_on_ground(t)) {
    Anime_set(t, 9, 256);
    t->step = landedStep;
    Enemy_state_note(t, "Ogro_landed");
  }
  Ogro_end(t);
}
void Ogro_drop(TASK* t) { Enemy_then(t, dropStep); }

// ---- the spin in place, the jump up and the roll ----

void spinUpStep(TASK* t) {
  Ogro_spin_faster(t, kSpinStep, kSpinCap);
  // An equality test is enough because Ogro_spin_faster clamps to exactly the cap.
  if (work(t)->spinRate == kSpinCap) Enemy_next(t, Ogro_thump);
  Ogro_to_feet(t);
  Obj_map_check(t);
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_to_centre(t);
  Ogro_animate(t);
  Ogro_end(t);
}
void Ogro_spin_up(TASK* t) {
  OGRO_WORK* w = work(t);
  Anime_set(t, 47, 256);
  Ogro_lift(t, 16, false);
  w->centre = Px(-16);
  w->spinRate = 0;
  t->posLink->vy = 0;
  Enemy_then(t, spinUpStep);
}

// The thump and the landing of the jump up: down onto the feet.
void groundOn(TASK* t, uint32_t animation) {
  velocityZero(t);
  Ogro_down_to_feet(t);
  t->posLink->vy = 0;
  work(t)->centre = 0;
  Anime_set(t, animation, 256);
}
void thumpStep(TASK* t) {
  Obj_map_check(t);
  Enemy_attack(t, &kThumpAttack);
  if (Ogro_animate(t)) Enemy_next(t, Ogro_vertical_jump);
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_thump(TASK* t) {
  groundOn(t, 49);
  Enemy_then(t, thumpStep);
}

void verticalJumpStep(TASK* t) {
  Ogro_to_feet(t);
  Obj_move(t);
  gravityStep(t);
  if (Task_on_ground(t)) Enemy_next(t, Ogro_jump_landing);
  // Mode 4's ricochet starts at the top of the jump.
  if (work(t)->mode == 4 && t->posLink->vy <= 0) Enemy_next(t, Ogro_ricochet_windup);
  Ogro_to_centre(t);
  Ogro_animate_ramp(t);
  spinAttack(t);
  Ogro_end(t);
}
void Ogro_vertical_jump(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_lift(t, 32, false);
  w->centre = Px(-32);
  jumpVelocity(t, 0xCCCCC, -0x147AE, 0);
  w->animSpeed = 128;
  Anime_set(t, 48, 256);
  Enemy_then(t, verticalJumpStep);
}

void jumpLandingStep(TASK* t) {
  Obj_map_check(t);
  Enemy_attack(t, &kThumpAttack);
  if (Ogro_animate(t)) {
    // The speed for Ogro_roll is given here, ahead of the state change. Its lift clears the
    // object's own horizontal speed but not the ground speed.
    t->groundSpeed = fwd32(t, kRollTop);
    work(t)->animSpeed = 128;
    Enemy_next(t, Ogro_roll);
  }
  if (!Task_on_ground(t)) Enemy_next(t, Ogro_fall);
  Ogro_end(t);
}
void Ogro_jump_landing(TASK* t) {
  groundOn(t, 65);
  Enemy_then(t, jumpLandingStep);
}

// Rolls until a wall or until the distance is used up. The distance falls by the forward speed, so
// moving backward would add to it. The ground speed is held at 5 px a frame, at which the 144 px
// set by Ogro_roll last 29 steps on level ground.
void rollStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_to_feet(t);
  Obj_move_ground(t);
  if (t->drawFlags2 & kWall) Enemy_next(t, Ogro_roll_brake);
  w->distance = Sub32(w->distance, fwd32(t, t->posLink->vx));
  if (w->distance <= 0) Enemy_next(t, Ogro_roll_brake);
  if (!Task_on_ground(t)) offGround(t);
  Ogro_to_centre(t);
  t->groundSpeed = Add32(t->groundSpeed, w->accel);
  if (facesRight(t) ? t->groundSpeed > kRollTop : t->groundSpeed < -kRollTop) t->groundSpeed = fwd32(t, kRollTop);
  Ogro_animate_ramp(t);
  spinAttack(t);
  Ogro_end(t);
}

void rollBrakeStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_to_feet(t);
  Obj_move_ground(t);
  if (!Task_on_ground(t)) offGround(t);
  Ogro_to_centre(t);
  const int32_t slower = Sub32(t->groundSpeed, w->accel);
  // Stops at 0 where the braking would otherwise reverse the roll. The animation speed, falling by
  // 20 a step to 128 or below, decides when the brake ends, not the ground speed.
  t->groundSpeed = pointsBack(t, slower) ? 0 : slower;
  Ogro_animate_at(t, w->animSpeed);
  w->animSpeed = static_cast<int16_t>(w->animSpeed - 20);
  if (w->animSpeed <= 128) {
    w->animSpeed = 256;
    Enemy_next(t, Ogro_spin_down_roll);
  }
  spinAttack(t);
  Ogro_end(t);
}
void Ogro_roll_brake(TASK* t) { Enemy_then(t, rollBrakeStep); }

// ---- the ricochet ----

void windupStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Alien_shift_by(t, 0, w->centre);
  Obj_map_check(t);
  Alien_shift_by(t, 0, Neg32(w->centre));
  Pos_update(t);
  Ogro_animate_at(t, w->animSpeed);
  w->animSpeed = static_cast<int16_t>(w->animSpeed + 13);
  if (w->animSpeed > kRicochetSpeed) {
    w->animSpeed = kRicochetSpeed;
    Enemy_next(t, Ogro_launch);
  }
  spinAttack(t);
  Ogro_end(t);
}
void Ogro_ricochet_windup(TASK* t) {
  work(t)->animSpeed = 256;
  velocityZero(t);
  Enemy_then(t, windupStep);
}

// The view's edges as walls: blocked when (dx, dy) from the Ogro leaves
// them, with the edge's angle as the ground angle.
bool viewEdge(TASK* t, int16_t dx, int16_t dy) {
  Map_regs.flags = 0;
  const int32_t e = Screen_x(t) + dx;
  if (dx < 0 ? !(e > View_left()) : !(e < View_right())) {
    Map_regs.shape = 0x8000;
    return true;
  }
  const int32_t f = Screen_y(t) + dy;
  if (dy < 0 ? !(f > View_bottom()) : !(f < View_top() - 8)) {
    Map_regs.shape = 0x4000;
    return true;
  }
  return false;
}
// The map's and the view's tests: blocked, and the surface's angle.
bool ricochetBlocked(TASK* t, int16_t dx, int16_t dy, uint8_t* surface) {
  if (Map_try_move(t, dx, dy)) {
    const uint16_t flags = Map_result();
    const uint8_t wall = static_cast<uint8_t>(Map_wall_angle() >> 8);
    if (flags & kMapCeiling)
      *surface = static_cast<uint8_t>(wall - 128);
    else if (flags & kMapWall)
      *surface = wall < 64 ? static_cast<uint8_t>(128 - wall) : wall;
    else
      *surface = static_cast<uint8_t>(Map_ground_angle() >> 8);
    return true;
  }
  if (viewEdge(t, dx, dy)) {
    *surface = static_cast<uint8_t>(Map_ground_angle() >> 8);
    return true;
  }
  return false;
}
bool ricochetBlocked(TASK* t, const Vel& v, uint8_t* surface) {
  return ricochetBlocked(t, whole(v.x), whole(v.y), surface);
}

// The stored speed is 8.8 fixed point and is widened to 16.16. The angle sits in the upper byte of
// launchAngle, in 256ths of a turn.
int32_t launchSpeed(TASK* t) { return Shl32(work(t)->launchSpeed, 8); }
uint8_t flightAngle(TASK* t) { return static_cast<uint8_t>(static_cast<uint16_t>(work(t)->launchAngle) >> 8); }

// Towards the launch speed by a sixteenth of it a frame; past it, the full
// speed from then on.
void speedUp(OGRO_WORK* w, int32_t& v, int32_t launch) {
  v = Add32(v, launch >> 4);
  const int32_t left = Sub32(launch, v);
  if ((left < 0 && launch > 0) || (left > 0 && launch < 0)) {
    v = launch;
    w->flags |= kFullSpeed;
  }
}

// The kill bonus of a ball in flight, but for the Ogros thrown in.
void flightEnd(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_end(t);
  if (!killed(t)) return;
  w->deathKind |= kRicocheting;
  if (w->entry != 4 && w->entry != 5) Enemy_award_popup(static_cast<uint8_t>((t->attackFlags >> 2) & 3), 1, t, 0, 0);
}

// Here distance and settling hold the full horizontal and vertical speed, not the roll's values.
// After the move the ball looks 32 px ahead along its heading and turns before it gets there.
void flightStep(TASK* t) {
  OGRO_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  if (w->flags & kFullSpeed) {
    p.vx = w->distance;
    p.vy = w->settling;
  } else {
    speedUp(w, p.vx, w->distance);
    speedUp(w, p.vy, w->settling);
  }
  Obj_move(t);
  const uint8_t b = flightAngle(t);
  uint8_t a = 0;
  if (ricochetBlocked(t, Alien_polar(0x200000, b), &a)) {
    w->flags |= kFullSpeed;
    // Mirrors the heading at the surface. A heading of 32 against a side edge of angle 128 gives
    // 256 - 32 - 128 = 96, so only the horizontal direction changes. Against the top edge, angle
    // 64, it gives 224.
    uint8_t c = static_cast<uint8_t>(2 * a - b - 128);
    Vel l = Alien_polar(launchSpeed(t), c);
    uint8_t ignored = 0;
    // A corner: straight back the way it came.
    if (ricochetBlocked(t, l, &ignored)) {
      // The mirrored way is blocked too, so the heading is turned by half a circle: 32 becomes
      // 160.
      c = static_cast<uint8_t>(b - 128);
      l = Alien_polar(launchSpeed(t), c);
    }
    w->distance = p.vx = l.x;
    w->settling = p.vy = l.y;
    w->launchAngle = static_cast<int16_t>(c << 8);
    const int16_t was = w->bounces;
    w->bounces = static_cast<int16_t>(static_cast<uint16_t>(w->bounces) - 1);
    // Compares the count before it is lowered, so with 3 bounces left the third one bursts the
    // Ogro and makes no effect.
    if (was == 1) {
      w->deathKind |= kBurst;
      Enemy_next(t, Ogro_death);
    } else {
      TASK* e = Task_make(t, Ogro_Rotate_Bounce_Effect_Task, 48, "Ogro_Rotate_Bounce_Effect_Task");
      Obj_copy_pos(t, e, 0, 0);
      // Turns the effect to one of the surface's two sides, chosen by the heading. At angle 128, a
      // heading of 32 gives 64 and a heading of 96 gives 192.
      e->animeLink->rotation = static_cast<uint8_t>(a + ((b - a - 64) & 0x80) - 64);
      Enemy_next(t, Ogro_pause);
    }
  }
  Ogro_animate_at(t, w->animSpeed);
  spinAttack(t);
  flightEnd(t);
}
void Ogro_flight(TASK* t) { Enemy_then(t, flightStep); }

// Stores the full speed and clears the flag, so the first flight runs up from rest. A bounce sets
// the flag, and so leaves at full speed. From here on, a death is a burst.
void Ogro_launch(TASK* t) {
  OGRO_WORK* w = work(t);
  const Vel l = Alien_polar(launchSpeed(t), flightAngle(t));
  w->distance = l.x;
  w->settling = l.y;
  velocityZero(t);
  w->animSpeed = kRicochetSpeed;
  w->flags &= static_cast<uint8_t>(~kFullSpeed);
  w->deathKind |= kBurst;
  Enemy_enter(t, Ogro_flight);
}

// Holds the ball still for one frame after a bounce. Zeroing the velocity loses nothing, because
// the next flight step takes it again from distance and settling.
void pauseStep(TASK* t) {
  velocityZero(t);
  Obj_move(t);
  Ogro_animate_at(t, kRicochetSpeed);
  t->step = flightStep;
  Enemy_state_note(t, "Ogro_flight");
  spinAttack(t);
  flightEnd(t);
}
void Ogro_pause(TASK* t) { Enemy_then(t, pauseStep); }

// ---- thrown in ----

void throwTimer(TASK* t) {
  // The old value is tested, so from 5 the sixth step changes the draw layer. Landing earlier
  // changes it at once.
  if (work(t)->timer-- == 0) t->drawLayer = 1;
}
void thrownStep(TASK* t) {
  Ogro_to_feet(t);
  Obj_move(t);
  if (t->drawFlags2 & kWall) Enemy_next(t, Ogro_against_wall);
  if (Task_on_ground(t)) {
    t->posLink->vy = 0;
    t->drawLayer = 1;
    Enemy_next(t, Ogro_landing_roll);
  }
  Ogro_to_centre(t);
  gravityStep(t);
  Ogro_animate_ramp(t);
  throwTimer(t);
  spinAttack(t);
  Ogro_end(t);
}

// The move is made 16 px below the feet and the shift then undone. The horizontal speed is braked
// to 0 and not allowed to reverse. The animation speed falls from 256 by 20 a step and starts over
// at 256 on every seventh.
void againstWallStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_to_feet(t);
  Alien_shift_by(t, 0, Px(-16));
  Obj_move(t);
  Alien_shift_by(t, 0, Px(16));
  if (Task_on_ground(t)) {
    t->posLink->vy = 0;
    Enemy_next(t, Ogro_landing_roll);
    t->drawLayer = 1;
  }
  Ogro_to_centre(t);
  gravityStep(t);
  t->posLink->vx = Sub32(t->posLink->vx, w->accel);
  if (pointsBack(t, t->posLink->vx)) t->posLink->vx = 0;
  Ogro_animate_at(t, w->animSpeed);
  w->animSpeed = static_cast<int16_t>(w->animSpeed - 20);
  if (w->animSpeed <= 128) w->animSpeed = 256;
  throwTimer(t);
  spinAttack(t);
  Ogro_end(t);
}
void Ogro_against_wall(TASK* t) { Enemy_then(t, againstWallStep); }

// Puts the Ogro on the ground and clears the centre and the curled state, then shares the landing
// step with the other ways down.
void Ogro_landing_roll(TASK* t) {
  OGRO_WORK* w = work(t);
  Obj_drop_ground(t);
  w->centre = 0;
  w->deathKind = 0;
  Anime_set(t, 50, 256);
  Enemy_then(t, landedStep);
}

// ---- the ballistic entry ----

void ballisticStep(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_spin_faster(t, kSpinStep, kSpinCap);
  Ogro_to_feet(t);
  Obj_move(t);
  gravityStep(t);
  auto into = [t](TaskFn step, const char* name) {
    t->step = step;
    Enemy_state_note(t, name);
  };
  if (t->drawFlags2 & kWall) into(tumbleStep, "Ogro_tumble");
  if (t->drawFlags2 & kCeiling) {
    t->posLink->vy = 0;
    into(tumbleStep, "Ogro_tumble");
  }
  if (Task_on_ground(t)) {
    w->settling = 0;
    into(spinDownStep, "Ogro_spin_down_roll");
  }
  Ogro_to_centre(t);
  // The stored speed this entry leaves at 0 holds the first frame while the
  // rotation turns the sprite.
  Ogro_animate_at(t, w->animSpeed);
  if (t->posLink->vy <= 0) into(tumbleStep, "Ogro_tumble");
  spinAttack(t);
  Ogro_end_variant(t);
}

}  // namespace

// With keep, the position is shifted and the velocity left alone. Without it, the lift is a single
// move at k px a frame, which overwrites the velocity, so the caller has to set its jump speeds
// afterwards.
void Ogro_lift(TASK* t, int32_t k, bool keep) {
  if (keep) return Alien_move_by(t, 0, Px(k));
  t->posLink->vx = 0;
  t->posLink->vy = Px(k);
  Obj_move(t);
}
// Centre is negative while curled, so adding it lowers the position to the feet and Ogro_to_centre
// raises it again. The two must be paired within a step, with centre changed between them only if
// the position has been moved to match.
void Ogro_to_feet(TASK* t) { Alien_shift_by(t, 0, work(t)->centre); }
void Ogro_to_centre(TASK* t) { Alien_move_by(t, 0, Neg32(work(t)->centre)); }
void Ogro_down_to_feet(TASK* t) { Alien_move_by(t, 0, work(t)->centre); }

// Turns by the present rate before raising it, so a spin started from 0 does not turn on its first
// step.
void Ogro_spin_faster(TASK* t, int16_t step, int16_t cap) {
  OGRO_WORK* w = work(t);
  t->animeLink->rotation = static_cast<uint8_t>(t->animeLink->rotation + (static_cast<uint16_t>(w->spinRate) >> 8));
  w->spinRate = static_cast<int16_t>(w->spinRate + step > cap ? cap : w->spinRate + step);
}
void Ogro_spin_slower(TASK* t, int16_t step, int16_t floor) {
  OGRO_WORK* w = work(t);
  t->animeLink->rotation = static_cast<uint8_t>(t->animeLink->rotation + (static_cast<uint16_t>(w->spinRate) >> 8));
  w->spinRate = static_cast<int16_t>(w->spinRate - step < floor ? floor : w->spinRate - step);
}
void Ogro_accel(TASK* t) { work(t)->accel = fwd32(t, kRollAccel); }

void Ogro_pounce(TASK* t) {
  OGRO_WORK* w = work(t);
  if (w->mode == 3 || (w->mode == 1 && w->variant == 0)) Anime_set(t, 46, 256);
  if (w->mode == 4 || (w->mode == 1 && w->variant == 1)) Anime_set(t, 62, 256);
  w->attackCheck = 32;
  // The range gives the number of bounces, for the pounce as well as for the ricochet that mode 4
  // leads to.
  w->bounces = w->range;
  velocityZero(t);
  Enemy_then(t, pounceStep);
}

void Ogro_roll(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_lift(t, 21, false);
  Ogro_accel(t);
  w->centre = Px(-21);
  w->distance = 0x900000;
  w->deathKind |= kCurled;
  Anime_set(t, 64, 256);
  Enemy_then(t, rollStep);
}

// Ballistic_vel is given the horizontal gap to the mark and leaves the starting speeds in x and y.
// The gravity passed to it must equal the one given to jumpVelocity, or the arc would miss the
// mark. The gap is measured after the lift.
void Ogro_ballistic(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_lift(t, 16, false);
  w->centre = Px(-16);
  Anime_set(t, 47, 256);
  int32_t x = w->mark - Screen_x(t), y = 0;
  Ballistic_vel(&x, &y, -0x7000, w->jumpFrames);
  jumpVelocity(t, y, -0x7000, x);
  w->spinRate = kSpinCap;
  Ogro_accel(t);
  w->timer = 11;
  Enemy_then(t, ballisticStep);
}

// The position is taken as the ball's centre, so there is no lift to go with the -21 px. Both
// throws go backward from the facing: entry 4 starts upward at about 17 px a frame, the other is
// already falling at 2.56.
void Ogro_thrown_in(TASK* t) {
  OGRO_WORK* w = work(t);
  Ogro_accel(t);
  w->deathKind |= kCurled;
  w->centre = Px(-21);
  if (w->entry == 4)
    jumpVelocity(t, 0x111111, -0x12345, fwd32(t, -0x66666));
  else
    jumpVelocity(t, -0x28F5C, -0x346D, fwd32(t, -0x7AE14));
  Anime_set(t, 64, 256);
  w->timer = 5;
  Enemy_then(t, thrownStep);
}

// ---- the bounces' effects ----

namespace {
void effectStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Alien_exit_next(t);
}
void rotateStep(TASK* t) {
  Obj_map_check(t);
  if (Anime_exec(t)) Alien_exit_next(t);
}
}  // namespace

void Ogro_Attack_Bounce_Effect_Task(TASK* t) {
  Obj_set(t, kOgroBank);
  Pal_set(t, 4234, 0);
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority + 1));
  Anime_set(t, 72, 256);
  Enemy_then(t, effectStep);
}

void Ogro_Rotate_Bounce_Effect_Task(TASK* t) {
  // The bounce has already stored the rotation in the new task, so it is saved before the object
  // and animation are set up and put back afterwards.
  const uint8_t turned = t->animeLink->rotation;
  Obj_set(t, kOgroBank);
  Pal_set(t, 4227, 0);
  Enemy_priority(t, static_cast<uint16_t>(t->parent->drawPriority + 1));
  Anime_set(t, 63, 256);
  t->animeLink->rotation = turned;
  Enemy_then(t, rotateStep);
}

}  // namespace alien

// The player tank's states: each an entry (animation, sound, fields) and a
// step run once a frame; a ridden step tests its exits in order, then moves,
// animates and ends with the common step.
#include "game/vehicle/ptank_states.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/core/transition.h"
#include "game/core/viewsign.h"
#include "game/player/player_grab.h"
#include "game/player/player_popup.h"
#include "game/player/player_work.h"
#include "game/vehicle/ptank.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/tank_work.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"

namespace vehicle::tank {

namespace {

// Runs the player tank as a chain of step functions, one current step held in the task. A state
// function prepares the tank, then hands its step to enter(), which stores it and runs it at once
// if the tank has not moved this frame; so an exit tested before the move costs no frame, while a
// change after it starts on the next. Steps share the work record behind tw(), the ground speed
// and the rider's pad. An empty tank seats a rider, boards and shuts its hatch, then drives until
// it is left, burnt or sent off as a charge.
constexpr int16_t kSoundBurn = 38, kSoundExplode = 59, kSoundHitPlus = 113, kSoundHitMinus = 114;
constexpr int16_t kSoundCrouch = 117, kSoundHatch = 118, kSoundLand = 119, kSoundStand = 120;
// Speeds carry sixteen fraction bits, so this is twelve whole units a frame.
constexpr int32_t kChargeSpeed = 12 << 16;
constexpr uint8_t kRiderDies = 7;
constexpr uint8_t kHitFlashBits = 62;
constexpr uint8_t kAirHitFrames = 60;
constexpr uint8_t kCharacterTough = 1;

const ATTACK_DEF kChargeAttack{{-32, -8, 64, 48}, 12, 28, 6, 400, nullptr};
// The blast reaches 256 pixels below the tank as well as above, so that
// what stands beside it is caught.
const ATTACK_DEF kChargeBlast{{-320, -256, 640, 512}, 5, 28, 6, 400, nullptr};
const ATTACK_DEF kDestruction{{-48, -8, 96, 64}, 5, 28, 6, 100, nullptr};
const int16_t kStageBox[4] = {-48, -32, 96, 320};
const int16_t kChargeOutBox[4] = {16, 32, 48, 64};

struct Trail {
  int16_t x, y, count;
};
constexpr Trail kTrails[4] = {{-14, 40, 10}, {10, 37, 7}, {-9, 1, 7}, {7, -4, 5}};

bool held(uint16_t p, uint16_t bits) { return (p & bits) == bits; }
// Any body struck (the design names the vehicles' keys 1 and 2; the soldiers
// here carry others).
bool struck(uint16_t key) { return key != 0; }
// The top bit of the hit direction picks between the paired hit sounds and animations.
bool fromPlus(const TASK* t) { return (t->hitDirection & 0x80) != 0; }

// A zero identity is refused first, because a holder of 0 means a free seat and would otherwise
// match.
bool holdsSeat(TASK* t) {
  const uint16_t me = player::Task_identity(t);
  return me != 0 && Pchr_ride_record(tw(t)->rider)->holder == me;
}

// Sets the step; runs it at once unless this frame's move is done.
void enter(TASK* t, TaskFn step, const char* name) {
  note(t, name);
  // Stored before the step runs: the step may itself enter another state, and a later store would
  // overwrite that choice.
  t->step = step;
  if (!movedThisFrame(t)) step(t);
}

// Ground speed by left and right at the driving speed (none for both).
void speedByPad(TASK* t, uint16_t p) {
  const int32_t d = moves(t).drive;
  // Left and right together cancel out here, while the tests that start driving take one side
  // first.
  t->groundSpeed = (p & kRight) && !(p & kLeft) ? d : (p & kLeft) && !(p & kRight) ? -d : 0;
}

// Sets the running animation again when the exact flag differs from its copy, then updates the
// copy, so one change restarts it once.
void restartOnExact(TASK* t) {
  PTANK_WORK* w = tw(t);
  if (w->exact != w->exactCopy) Anime_set(t, t->anime.number, 256);
  w->exactCopy = w->exact;
}

// The vertical speed toward the fall, the horizontal toward the air speed
// while steered; then the move without tilt.
void airMove(TASK* t, uint16_t p) {
  const TANK_MOVE& m = moves(t);
  TASK_POS& pos = *t->posLink;
  // Each frame closes a fraction of the gap. With a shift of 4 and a target of -160, a speed of 0
  // becomes -10, then -20, since the shift rounds -150/16 downward.
  pos.vy = Add32(pos.vy, Sub32(m.fall, pos.vy) >> m.fallShift);
  // Right wins when both sides are held. With neither, the target is 0 and the fall's shift sets
  // how fast the drift dies out.
  const int32_t target = (p & kRight) ? m.air : (p & kLeft) ? -m.air : 0;
  const uint16_t shift = (p & (kLeft | kRight)) ? m.steerShift : m.fallShift;
  t->groundSpeed = Add32(t->groundSpeed, Sub32(target, t->groundSpeed) >> shift);
  pos.vx = t->groundSpeed;
  workStep(t, Tank_work_step_pl);
}

// Callers must look at left before ended: once the common step has changed the state, another
// animation or state set here would override it.
void animAndCommon(TASK* t, bool* ended, bool* left) {
  *ended = animate(t) != 0;
  *left = !commonStep(t);
}

// ---- the states ----

void falling(TASK* t);
void airborne(TASK* t);
void landing(TASK* t);
void jump(TASK* t);
void crouching(TASK* t);
void crouchedState(TASK* t);
void standingUp(TASK* t);
void recoil(TASK* t);
void braking(TASK* t);
void driving(TASK* t, int dir, uint8_t puffs, bool continuing);
void exiting(TASK* t);
void charge(TASK* t);
void hatchClosing(TASK* t);

// The base number depends on whether the tank drives the way it faces. Driving right while facing
// right gives 86, or 87 when continuing; facing left gives 88 or 89. Crouched, the pairs start at
// 94 and 96.
uint32_t driveAnim(TASK* t, int dir, bool continuing) {
  const bool toward = (dir > 0) != facesLeft(t);
  const bool c = crouched(t);
  return (toward ? (c ? 94u : 86u) : (c ? 96u : 88u)) + (continuing ? 1u : 0u);
}

// The buttons of a driving tank, crouched or not: true when it left.
bool drivingButtons(TASK* t, uint16_t p) {
  if (crouched(t)) {
    // Letting go of Down comes first, so a crouched tank stands up before the other buttons count.
    if (!(p & kDown)) return standingUp(t), true;
    if (p & kAttack) return charge(t), true;
    if (p & kJump) return exiting(t), true;
    // A grenade leaves the state alone, so the driving step carries on with its move.
    if (p & kBomb) grenadeThrow(t);
    return false;
  }
  if (p & kAttack) return charge(t), true;
  if (p & kDown) return crouching(t), true;
  if (p & kJump) return jump(t), true;
  // The cannon is tried just when the bomb button is in the pad; if it cannot fire, the tank
  // drives on.
  if ((p & kBomb) && cannonFires(t)) return recoil(t), true;
  return false;
}

void drivingStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  const uint16_t p = pad(t);
  // Rewrites two draw bits from Down and Up and leaves the other six as they were.
  t->drawFlags2 = static_cast<uint8_t>((t->drawFlags2 & ~0x30) | ((p & kDown) ? 0x10 : 0) | ((p & kUp) ? 0x20 : 0));
  if (p & kRight) {
    // A speed below 1 while Right is held means the tank was going the other way, so driving is
    // entered afresh with three puffs.
    if (t->groundSpeed < 1) return driving(t, 1, 3, false);
  } else if (!(p & kLeft)) {
    return braking(t);
  } else if (t->groundSpeed >= 0) {
    return driving(t, -1, 3, false);
  }
  if (drivingButtons(t, p)) return;
  // The common step has already chosen another state; going on would put the driving animation
  // over it.
  if (frame(t) == Frame::kLeft) return;
  if (w->exact != w->exactCopy) Anime_set(t, driveAnim(t, w->dir, false), 256);
  w->exactCopy = w->exact;
  // Tested after the move, so a tank that has just run off an edge starts its fall on the next
  // frame.
  if (!onGround(t)) return falling(t);
  dashSmoke(t);
}

void driving(TASK* t, int dir, uint8_t puffs, bool continuing) {
  PTANK_WORK* w = tw(t);
  w->dir = static_cast<int8_t>(dir);
  // Must be set before enter(): the driving step runs at once, and a speed of the wrong sign would
  // make it enter driving again without end.
  t->groundSpeed = dir > 0 ? moves(t).drive : -moves(t).drive;
  animSet(t, driveAnim(t, dir, continuing));
  w->exactCopy = w->exact;
  // Zero puffs means leave the count alone, as when the tank resumes its way out of braking or
  // recoil.
  if (puffs) w->smokeCount = puffs;
  enter(t, drivingStep, dir > 0 ? "Ptank_drive_plus" : "Ptank_drive_minus");
}

void brakingStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  const int was = w->brakingBack ? -1 : 1;
  const uint16_t same = was > 0 ? kRight : kLeft, other = was > 0 ? kLeft : kRight;
  // Going on the same way takes the continuing animation and no new smoke; turning round counts as
  // a fresh start with five puffs.
  if (p & same) return driving(t, was, 0, true);
  if (p & other) return driving(t, -was, 5, false);
  if (drivingButtons(t, p)) return;
  const Frame f = frame(t);
  if (f == Frame::kLeft) return;
  // Braking ends with its animation, or earlier if the exact flag changes.
  if (w->exact != w->exactCopy || f == Frame::kEnded) return idle(t);
}

void braking(TASK* t) {
  PTANK_WORK* w = tw(t);
  // Without the exact flag there is no braking pose, and the tank goes straight to idle.
  if (!w->exact) return idle(t);
  // The direction is kept here because the speed is cleared below, and the step needs it to tell
  // resuming from reversing.
  w->brakingBack = t->groundSpeed < 0 ? -1 : 0;
  const bool differs = (w->brakingBack != 0) != facesLeft(t);
  animSet(t, (crouched(t) ? 104u : 102u) + (differs ? 1u : 0u));
  t->groundSpeed = 0;
  w->exactCopy = w->exact;
  enter(t, brakingStep, "Ptank_brake");
}

void idleStep(TASK* t) {
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  if (p & kRight) return driving(t, 1, 5, false);
  if (p & kLeft) return driving(t, -1, 5, false);
  if (p & kAttack) return charge(t);
  if (p & kJump) return jump(t);
  if (p & kDown) return crouching(t);
  if ((p & kBomb) && cannonFires(t)) return recoil(t);
  t->groundSpeed = 0;
  // The result can be dropped: nothing follows that could disturb a state chosen by the common
  // step.
  frame(t);
}

void recoilStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  // While recoil is nonzero the directions just set the speed and Down is ignored; afterwards they
  // lead to driving or crouching. Charge, jump and another shot are open in both phases.
  if (w->recoil) {
    speedByPad(t, p);
  } else {
    if (p & kDown) return crouching(t);
    if (p & kRight) return driving(t, 1, 0, true);
    if (p & kLeft) return driving(t, -1, 0, true);
    t->groundSpeed = 0;
  }
  if (p & kAttack) return charge(t);
  if (p & kJump) return jump(t);
  if ((p & kBomb) && cannonFires(t)) return recoil(t);
  const int8_t before = w->exactCopy;
  const Frame f = frame(t);
  if (f == Frame::kLeft) return;
  w->exactCopy = w->exact;
  // The flag going from set to clear ends the recoil; the opposite change does not.
  if (f == Frame::kEnded || (before && !w->exact)) return idle(t);
}

void recoil(TASK* t) {
  PTANK_WORK* w = tw(t);
  w->recoil = 255;
  w->crouch = 0;
  animSet(t, 118);
  w->exactCopy = w->exact;
  enter(t, recoilStep, "Ptank_recoil");
}

// The tank may roll while it goes down, as the directions set its speed without leaving the state.
// Jump means leaving the tank here, not jumping.
void crouchingStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  const uint16_t p = pad(t);
  restartOnExact(t);
  if (!onGround(t)) return falling(t);
  speedByPad(t, p);
  if (p & kAttack) return charge(t);
  if (p & kJump) return exiting(t);
  if (!(p & kDown)) return standingUp(t);
  if (p & kBomb) grenadeThrow(t);
  if (frame(t) == Frame::kEnded) {
    w->cooldown = 0;
    crouchedState(t);
  }
}

void crouching(TASK* t) {
  Se_req(kSoundCrouch, 0);
  animSet(t, 42);
  enter(t, crouchingStep, "Ptank_crouching");
}

void crouchedStep(TASK* t) {
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  // Tested before the release of Down, so a direction starts driving first and the driving buttons
  // then deal with standing up.
  if (p & kRight) return driving(t, 1, 5, false);
  if (p & kLeft) return driving(t, -1, 5, false);
  if (!(p & kDown)) return standingUp(t);
  if (p & kAttack) return charge(t);
  if (p & kJump) return exiting(t);
  if (p & kBomb) grenadeThrow(t);
  t->groundSpeed = 0;
  frame(t);
}

void crouchedState(TASK* t) {
  animSet(t, 80);
  enter(t, crouchedStep, "Ptank_crouched");
}

void standingUpStep(TASK* t) {
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  restartOnExact(t);
  speedByPad(t, p);
  if (p & kAttack) return charge(t);
  if (p & kJump) return jump(t);
  if (p & kDown) return crouching(t);
  if ((p & kBomb) && cannonFires(t)) return recoil(t);
  if (frame(t) == Frame::kEnded) idle(t);
}

void standingUp(TASK* t) {
  Se_req(kSoundStand, 0);
  animSet(t, 10);
  enter(t, standingUpStep, "Ptank_stand_up");
}

void jumpStep(TASK* t) {
  const uint16_t p = pad(t);
  // The result is ignored: a shot in mid-jump does not switch to the recoil state.
  if (p & kBomb) cannonFires(t);
  t->posLink->vx = t->groundSpeed;
  workStep(t, Tank_work_step_pl);
  bool ended = false, left = false;
  animAndCommon(t, &ended, &left);
  if (left) return;
  // A positive vertical speed is the sign of take-off.
  if (t->posLink->vy > 0) return airborne(t);
  // The animation ended without taking off.
  if (ended) falling(t);
}

void jump(TASK* t) {
  Se_req(kSoundHatch, 0);
  // A rise left over from before would be taken for the take-off on the first step.
  t->posLink->vy = 0;
  animSet(t, 110);
  enter(t, jumpStep, "Ptank_jump");
}

void airborneStep(TASK* t) {
  const uint16_t p = pad(t);
  if (TASK* work = Vehicle_linked(tw(t)->work)) Tank_work_rest(work);
  if (p & kBomb) cannonFires(t);
  airMove(t, p);
  bool ended = false, left = false;
  animAndCommon(t, &ended, &left);
  if (left) return;
  if (ended) animSet(t, 75);
  // Landing needs a speed that is not upward, or a tank still touching the ground as it rises
  // would land at once.
  if (onGround(t) && t->posLink->vy <= 0) landing(t);
}

// Sets no animation, so the jump's own plays to its end before airborneStep puts in 75; falling()
// picks one at once.
void airborne(TASK* t) { enter(t, airborneStep, "Ptank_airborne"); }

void falling(TASK* t) {
  animSet(t, crouched(t) ? 10 : 75);
  enter(t, airborneStep, "Ptank_falling");
}

void landingStep(TASK* t) {
  const uint16_t p = pad(t);
  if (!onGround(t)) return falling(t);
  // The tracks stay harmful while it lands.
  speedByPad(t, p);
  // The smallest possible step, 1/65536 of a unit: with no direction held it keeps the speed from
  // being zero, yet moves nothing visibly.
  t->groundSpeed = Add32(t->groundSpeed, 1);
  if (p & kJump) return jump(t);
  if (p & kDown) return crouching(t);
  if (p & kBomb) cannonFires(t);
  if (frame(t) == Frame::kEnded) idle(t);
}

void landing(TASK* t) {
  Se_req(kSoundLand, 0);
  animSet(t, 112);
  t->groundSpeed = 0;
  enter(t, landingStep, "Ptank_landing");
}

void hitStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  w->hitFlash |= kHitFlashBits;
  if (w->heavy) speedByPad(t, pad(t));
  if (frame(t) != Frame::kEnded) return;
  w->palScript = kNoPalScript;
  // Hit points are looked at after the animation, so a tank with none left still finishes its hit
  // pose before it burns.
  if (t->hitPoints <= 0) return burning(t);
  idle(t);
}

void hitInAirStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  w->hitFlash |= kHitFlashBits;
  airMove(t, pad(t));
  // The count starts at 60 and drops before the test, so the 60th step ends the air hit even if no
  // ground was met.
  if (w->airTimer) --w->airTimer;
  bool ended = false, left = false;
  animAndCommon(t, &ended, &left);
  if (left) return;
  if (onGround(t) || w->airTimer == 0) {
    animSet(t, fromPlus(t) ? 136 : 139);
    t->groundSpeed = 0;
    enter(t, hitStep, "Ptank_hit");
  }
}

void hatchClosingStep(TASK* t) {
  tw(t)->hitFlash = 1;
  t->groundSpeed = 0;
  // Both buttons are needed, unlike the plain tests elsewhere, which take any one bit.
  if (held(pad(t), kDown | kJump)) return exiting(t);
  if (frame(t) == Frame::kEnded) standingUp(t);
}

void hatchClosing(TASK* t) {
  Se_req(kSoundHatch, 0);
  animSet(t, 4);
  enter(t, hatchClosingStep, "Ptank_hatch");
}

void boardingStep(TASK* t) {
  tw(t)->hitFlash = 1;
  // Waits for message[1] to become nonzero; boarding() clears it and starts the ride task.
  if (t->message[1]) return hatchClosing(t);
  t->groundSpeed = 0;
  frame(t);
}

void exitingStep(TASK* t) {
  // The rider stays seated until the exit animation has ended.
  if (frame(t) != Frame::kEnded) return;
  Pchr_ride_eject(t, tw(t)->rider, 1);
  t->hitDef = nullptr;
}

void exiting(TASK* t) {
  Se_req(kSoundStand, 0);
  animSet(t, 5);
  t->groundSpeed = 0;
  enter(t, exitingStep, "Ptank_exit");
}

// The IN sign stays over the seat whatever the pose.
uint8_t signAtSeat(TASK* sign) {
  int16_t x = 0, y = 0;
  seatPoint(sign->parent, &x, &y);
  Obj_pos_init(sign, sign->parent->posLink, x, y);
  return 0;
}

void emptyStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  if (t->hitPoints <= 0) return burning(t);
  if (t->drawFlags2 & kKilled) return destruction(t);
  // Also matters to Pchr_ride_seat, which copies a nonzero strength into the seat record as the
  // exit parameter.
  t->hitStrength = 0;
  w->hitFlash = 8;
  bodyStepEmpty(t);
  animate(t);
  if (Stage_out_dir(t, kStageBox)) Task_exit(t);
  // The entry box stands round the seat as drawn facing right; the touch
  // test mirrors it with the tank.
  int16_t sx = 0, sy = 0;
  Tank_seat_point(w->pose, &sx, &sy);
  // The box spans 16 to each side of the seat and 20 below to 19 above, in unmirrored coordinates.
  const HIT_BOX box{static_cast<int16_t>(sx - 16), static_cast<int16_t>(sy - 20), 32, 40};
  int16_t x = 0, y = 0;
  // The mirrored point is wanted here, since the rider is placed by adding it to the tank's
  // position as it is.
  seatPoint(t, &x, &y);
  int n = 0;
  if (!Pchr_ride_pick(t, &box, &n)) return;
  uint8_t character = 0;
  // The pick can still be refused, and the rider fields are therefore written after this test.
  if (!Pchr_ride_seat(t, n, x, y, &character)) return;
  w->rider = static_cast<uint8_t>(n);
  w->riderChar = character;
  RIDE_STATUS s{};
  s.kind = kTankRideKind;
  s.bombs = w->bombs;
  s.bombKind = w->bombKind;
  s.hp = t->hitPoints;
  Pchr_ride_status_init(n, &s);
  // Written for every rider, so a cut from an earlier one does not stay.
  t->damageCut = character == kCharacterTough ? 50 : 0;
  if (character == kCharacterTough) w->gun.popup = 1;
  boarding(t);
}

void burningStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  paletteScriptStep(t);
  t->groundSpeed = 0;
  w->hitFlash = 255;
  if (w->riderAboard) {
    if (pad(t) & kJump) Pchr_ride_eject(t, w->rider, 1);
    // A refused renewal clears the flag; from then on the tank burns without reading the pad.
    if (!seatRenew(t)) w->riderAboard = 0;
  }
  if (w->riderAboard)
    bodyStep(t);
  else
    bodyStepEmpty(t);
  animate(t);
  // Counted down here: the burning runs no common step.
  if (--w->cooldown < 0) {
    Se_stop(kSoundBurn);
    destruction(t);
  }
}

void chargeBlast(TASK* t) {
  note(t, "Ptank_charge_blast");
  Se_stop(kSoundBurn);
  // The rider was ejected when the charge began, but his number stays in the work record and still
  // names whose gauge is credited.
  player::Score_gauge_award(t, tw(t)->rider);
  Hit_attack(t, &kChargeBlast);
  destruction(t);
}

void chargeStep(TASK* t) {
  PTANK_WORK* w = tw(t);
  paletteScriptStep(t);
  const int32_t target = facesLeft(t) ? -kChargeSpeed : kChargeSpeed;
  // Gains 1/32 of the gap a frame: from rest 0.375 of a unit, then about 0.363, so the charge
  // builds up smoothly.
  t->groundSpeed = Add32(t->groundSpeed, Sub32(target, t->groundSpeed) >> 5);
  bodyStepEmpty(t);
  w->gun.mode = kGunDetach;
  if (t->drawFlags2 & kWallHit) return chargeBlast(t);
  // The gauge is off while the running attack is made and on again right after; the rider's award
  // comes once, in chargeBlast().
  player::Player_gauge_enable(w->rider, 0);
  const uint16_t key = Hit_attack(t, &kChargeAttack);
  player::Player_gauge_enable(w->rider, 1);
  if (struck(key) || Screen_out_dir(t, kChargeOutBox)) return chargeBlast(t);
  animate(t);
}

void charge(TASK* t) {
  PTANK_WORK* w = tw(t);
  Se_req(kSoundBurn, 0);
  w->palScript = 0;
  animSet(t, 90);
  // The rider leaves at the start, which is why chargeStep() uses the empty body step and reads no
  // pad.
  Pchr_ride_eject(t, w->rider, 1);
  t->groundSpeed = 0;
  enter(t, chargeStep, "Ptank_charge");
}

}  // namespace

void empty(TASK* t) {
  PTANK_WORK* w = tw(t);
  animSet(t, 3);
  t->groundSpeed = 0;
  w->palScript = kNoPalScript;
  int16_t x = 0, y = 0;
  seatPoint(t, &x, &y);
  View_in_start_fn(t, x, y, signAtSeat);
  enter(t, emptyStep, "Ptank_empty");
}

void boarding(TASK* t) {
  PTANK_WORK* w = tw(t);
  w->cooldown = 0;
  // Cleared before the task is made, so an old value cannot end the wait early.
  t->message[1] = 0;
  // If no task could be made, nothing would signal the end of boarding, so the tank sets the
  // signal itself.
  if (Task_make(t, Ptnk_ride_pchr_Task, 0, "Ptnk_ride_pchr_Task") == &DummyTask) t->message[1] = 255;
  enter(t, boardingStep, "Ptank_boarding");
}

void idle(TASK* t) {
  animSet(t, 75);
  tw(t)->palScript = kNoPalScript;
  enter(t, idleStep, "Ptank_idle");
}

void hit(TASK* t) {
  t->hitStrength = 0;
  if (!onGround(t)) {
    PTANK_WORK* w = tw(t);
    Se_req(fromPlus(t) ? kSoundHitPlus : kSoundHitMinus, 0);
    animSet(t, fromPlus(t) ? 133 : 134);
    // The hit adds half the jump speed to whatever vertical speed the tank has.
    t->posLink->vy = Add32(t->posLink->vy, moves(t).jump / 2);
    w->airTimer = kAirHitFrames;
    return enter(t, hitInAirStep, "Ptank_hit_air");
  }
  Se_req(fromPlus(t) ? kSoundHitPlus : kSoundHitMinus, 0);
  animSet(t, tw(t)->heavy ? 146 : fromPlus(t) ? 142 : 144);
  t->groundSpeed = 0;
  enter(t, hitStep, "Ptank_hit");
}

void burning(TASK* t) {
  PTANK_WORK* w = tw(t);
  Se_req(kSoundBurn, 0);
  animSet(t, 75);
  w->palScript = 0;
  View_out_start(t, 0, 56);
  w->cooldown = 96;
  // Only a tank that still holds its seat carries a rider out of it.
  w->riderAboard = holdsSeat(t) ? 255 : 0;
  enter(t, burningStep, "Ptank_burning");
}

void destruction(TASK* t) {
  note(t, "Ptank_destruction");
  PTANK_WORK* w = tw(t);
  Se_req(kSoundExplode, 0);
  Hit_attack(t, &kDestruction);
  if (!Play_time_stopped()) {
    // Must come before the eject, which copies a nonzero strength into the exit parameter. With
    // time stopped this is skipped and the rider leaves with pose 1 instead. If the tank no longer
    // holds the seat, as after a charge, the eject does nothing.
    t->hitStrength = kRiderDies;
    Pchr_ride_eject(t, w->rider, 0);
  } else {
    Pchr_ride_eject(t, w->rider, 1);
  }
  Screen_white_start(0, 1, 0);
  for (const Trail& s : kTrails) Smoke_3x4_start(t, Px(s.x), Px(s.y), s.count);
  TASK* e = Task_make(&Object_Parent, TANK_EXP_TASK, 48, "TANK_EXP_TASK");
  // Task_make answers the dummy task when it has none to give, and that one must not be
  // positioned.
  if (e != &DummyTask) Obj_copy_pos(t, e, 0, 16);
  Task_exit(t);
}

}  // namespace vehicle::tank

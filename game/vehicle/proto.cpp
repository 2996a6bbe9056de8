// The walker: parked, boarded, walking, turning, crouching, jumping, its cannon, the charge and the blast.
#include "game/vehicle/proto.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/core/viewsign.h"
#include "game/player/player_pad.h"
#include "game/player/player_popup.h"
#include "game/player/player_water.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/tank_shell.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

// Indexed by Pose, so both must keep the same order and length. Some poses share an animation,
// such as the two jumps with 6 and the two landings with 8; the pose number still tells them apart
// for the rider's view.
const uint8_t Proto_Pose_Anims[15] = {1, 2, 3, 4, 5, 6, 6, 8, 8, 7, 12, 13, 10, 11, 14};

namespace {

using namespace ride;

constexpr uint16_t kPriority = 0x8810;
constexpr uint16_t kPalettes[2] = {4270, 4271};
constexpr uint16_t kViewBank = 45, kTurnPalette = 4271, kWreckPalette = 867;
constexpr uint16_t kTurnUpAnim = 17, kTurnDownAnim = 18;
constexpr int16_t kSpeed = 512, kSlowSpeed = 256;
constexpr uint8_t kGunKind = 22, kGunInterval = 4, kGunLength = 1;
constexpr int16_t kSoundCrouch = 117, kSoundStand = 120, kSoundStep = 199, kSoundJump = 200;
constexpr int16_t kSoundCharge = 38, kSoundBlast = 59;
constexpr uint8_t kCooldown = 24, kPitFall = 24;
constexpr int8_t kLowStance = 31;
constexpr int16_t kFootstep = 8;
constexpr int32_t kWalk = 3 << 16, kAir = 0x48000, kCharge = 6 << 16;
constexpr int32_t kTakeOff = 11 << 16, kFallTarget = -(16 << 16);
// The body's point in the air lies 11 px above where it stands.
constexpr int32_t kAirOffset = 11 << 16;
// kRising lets airStep change to the fall pose once per jump. kCrouchReady marks a finished
// crouch: it allows grenades and picks the animation for standing up.
constexpr uint8_t kRising = 0, kCrouchReady = 1;  // message bytes

enum Pose : uint8_t {
  kIdle,
  kWalkPose,
  kBackPose,
  kTurnPose,
  kJumpCrouchPose,
  kJumpUpPose,
  kJumpForwardPose,
  kLandStillPose,
  kLandMovingPose,
  kFallPose,
  kStandSettledPose,
  kStandPose,
  kCrouchPose,
  kDownPose,
  kCannonPose,
};

const HIT_BOX kEntry{-18, 4, 36, 24};
const int16_t kStageBox[4] = {-288, -32, 576, 64};
const int16_t kChargeOutBox[4] = {32, 32, 48, 64};
const ATTACK_DEF kChargeAttack{{-32, 0, 64, 64}, 6, 6, 6, 400, nullptr};
// Round the walker, as the tank's charge blast.
const ATTACK_DEF kWreckBlast{{-320, -256, 640, 512}, 5, 5, 6, 10, nullptr};
constexpr Puff kPuffs[4] = {{-14, 40, 10}, {10, -16, 7}, {9, 37, 7}, {-7, -4, 5}};
const HIT_DEF kBody = riderBodyDef({-24, 0, 48, 64});
const HIT_DEF kLowBody = riderBodyDef({-24, 0, 48, 40});
const RiddenKind kRidden{kProtoRideKind, &kBody, &kLowBody};

PROTO_WORK* pw(TASK* t) { return Proto_work(t); }
bool facesLeft(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
// Turns a forward amount into a world one and back again, since negating twice gives the first
// value: abandon uses it one way, airborne the other.
int32_t facing(const TASK* t, int32_t v) { return facesLeft(t) ? -v : v; }

void setPose(TASK* t, uint8_t pose) {
  PROTO_WORK* w = pw(t);
  w->pose = pose;
  Anime_set(t, Proto_Pose_Anims[pose], kSpeed);
  // Bit 0 marks a newly set pose; the rider's view is handed a pointer to these flags.
  w->flags |= 1;
}

// The animation's own operands place the gun and the grenade hand, mirrored in x when facing left,
// and decide the stance: a gun height of 31 or less counts as low. Steps call it before
// riddenFrame, which chooses between the tall and the low body by that result.
uint8_t animate(TASK* t) {
  PROTO_WORK* w = pw(t);
  const uint8_t ended = anime(t, w->vars, 4);
  const bool left = facesLeft(t);
  w->head.gun.x = left ? -w->vars[0] : w->vars[0];
  w->head.gun.y = w->vars[1];
  w->head.grenadeX = static_cast<int8_t>(left ? -w->vars[2] : w->vars[2]);
  w->head.grenadeY = w->vars[3];
  w->low = w->vars[1] <= kLowStance ? 1 : 0;
  return ended;
}

void groundMove(TASK* t) {
  moved(t);
  Obj_move_ground_ride(t);
}

void shiftY(TASK* t, int32_t dy) { t->posLink->y = Add32(t->posLink->y, dy); }

void blast(TASK* t);

// The common end of the steps without a rider: falling, parked and charging. Leaving the stage box
// ends the walker with its child tasks, and a hit of strength kPitFall blows it up at once.
void riderlessFrame(TASK* t) {
  if (Stage_out_dir(t, kStageBox)) Task_exit_tree(t);
  if (t->hitStrength == kPitFall) blast(t);
  t->hitDef = nullptr;
  PROTO_WORK* w = pw(t);
  damageRegister(t, &w->head.invuln, w->head.rider);
}

// Reading the buttons also stores a bomb press as a request, so steps that ignore the result, such
// as the jump's crouch and the cannon pose, still call it.
uint16_t pad(TASK* t, uint16_t* held = nullptr) {
  PROTO_WORK* w = pw(t);
  const PLAYER_PAD* p = player::Pad_player_get(w->head.rider);
  if (p->pressed & kBomb) w->request = kRequestFrames;
  if (held) *held = p->held;
  return p->pressed;
}

// ---- the states ----

void start(TASK* t);
void parked(TASK* t);
void landedRiderless(TASK* t);
void fall(TASK* t);
void crouched(TASK* t, bool boarding);
void standingUp(TASK* t);
void idle(TASK* t);
void walk(TASK* t, int dir, uint16_t held);
void bodyTurn(TASK* t);
void jump(TASK* t);
void takeOff(TASK* t);
void airborne(TASK* t);
void landing(TASK* t);
void cannonPose(TASK* t);
void abandon(TASK* t);

// Without a rider the walker falls if it is in the air. On the ground a low stance parks directly
// in the down pose, while a tall one plays the crouch first.
void riderGone(TASK* t) {
  if (!Task_on_ground(t)) return fall(t);
  if (pw(t)->low) return start(t);
  landedRiderless(t);
}

void riddenFrame(TASK* t) {
  PROTO_WORK* w = pw(t);
  countDown(&w->request, &w->cooldown);
  // A false result means the rider has left, and riderGone then changes the state. The steps call
  // riddenFrame last so that this change is not overwritten.
  if (!riddenRest(t, &w->head, w->low, kRidden)) riderGone(t);
}

void fire(TASK* t);

// The grenade button fires the cannon with the vehicle's bombs.
void bombs(TASK* t) {
  PROTO_WORK* w = pw(t);
  Pchr_ride_bomb_flag_set(w->head.rider, 1);
  if (w->request == 0 || w->cooldown) return;
  // The request is spent before the bomb is asked for, so a press with no bombs left does not
  // linger.
  w->request = 0;
  if (!Pchr_ride_bomb_use(w->head.rider)) return;
  // On the ground this only starts the pose, and the shell comes from Proto_cannon_shot; in the
  // air there is no pose and it leaves at once. The cooldown starts in fire, which both paths
  // reach.
  if (Task_on_ground(t)) return cannonPose(t);
  fire(t);
}

// Off the ground without jumping: the jump's fall.
bool offGround(TASK* t) {
  if (Task_on_ground(t)) return false;
  // A turn may have hidden the gun. Showing it again also ends VALCAN_TURN_DRAW_TASK, which lives
  // only while the mode is kGunHidden.
  pw(t)->head.gun.mode = kGunNormal;
  airborne(t);
  return true;
}

// The buttons idle, the walk and the landing share, in their order; true
// when one left the state.
bool abandonDownJump(TASK* t, uint16_t p) {
  if (p & kAttack) return abandon(t), true;
  if (p & kDown) return crouched(t, false), true;
  if (p & kJump) return jump(t), true;
  return false;
}

void fallStep(TASK* t) {
  // The move and the ground test need y with the offset put back. On landing it stays, because the
  // parked state uses the standing point; still falling, it is taken off again.
  shiftY(t, kAirOffset);
  riderlessMove(t);
  if (Task_on_ground(t)) {
    landedRiderless(t);
  } else {
    shiftY(t, -kAirOffset);
    Pos_update(t);
  }
  animate(t);
  riderlessFrame(t);
}

void parkedStep(TASK* t) {
  PROTO_WORK* w = pw(t);
  riderlessMove(t);
  // After landedRiderless the crouch animation plays first, and its end brings the settled down
  // pose.
  if (animate(t)) setPose(t, kDownPose);
  riderlessFrame(t);
  if (!board(t, &w->head, kEntry, kProtoRideKind, &w->request, &w->cooldown)) return;
  w->head.gun.popup = 1;
  crouched(t, true);
}

void crouchedStep(TASK* t) {
  if (offGround(t)) return;
  const uint16_t p = pad(t);
  if (p & kAttack) return abandon(t);
  if (p & kJump) {
    // The rider hops off.
    start(t);
    return;
  }
  if (!(p & kDown)) return standingUp(t);
  groundMove(t);
  if (animate(t) && !t->message[kCrouchReady]) {
    t->message[kCrouchReady] = 1;
    setPose(t, kDownPose);
  }
  PROTO_WORK* w = pw(t);
  // Grenades wait until the crouch has finished; boarding sets kCrouchReady at once, so a new
  // rider need not wait.
  if (t->message[kCrouchReady]) grenadeThrow(t, &w->head, &w->request, &w->cooldown, kSpeed);
  riddenFrame(t);
}

void standingUpStep(TASK* t) {
  if (offGround(t)) return;
  const uint16_t p = pad(t);
  if (p & kAttack) return abandon(t);
  if (p & kDown) return crouched(t, false);
  if (p & kJump) return jump(t);
  groundMove(t);
  if (animate(t)) idle(t);
  // A bomb pressed while standing up is dropped, not kept for the idle state that follows.
  pw(t)->request = 0;
  riddenFrame(t);
}

// Idle's and the landing's buttons (the landing takes off at once); true
// when one left the state.
bool idleButtons(TASK* t, void (*jumpFn)(TASK*)) {
  uint16_t held = 0;
  const uint16_t p = pad(t, &held);
  if (p & kAttack) return abandon(t), true;
  if (p & kDown) return crouched(t, false), true;
  // Left is tested before right, so it wins when both are down.
  if (p & kLeft) return walk(t, -1, held), true;
  if (p & kRight) return walk(t, 1, held), true;
  if (p & kJump) return jumpFn(t), true;
  return false;
}

void idleStep(TASK* t) {
  if (offGround(t) || idleButtons(t, jump)) return;
  groundMove(t);
  animate(t);
  bombs(t);
  riddenFrame(t);
}

void walkStep(TASK* t) {
  if (offGround(t)) return;
  uint16_t held = 0;
  const uint16_t p = pad(t, &held);
  if (abandonDownJump(t, p)) return;
  // The sign of groundSpeed tells which way the walk is going, so walk is entered anew for the
  // other direction alone. Here right takes precedence over left.
  if ((p & kRight) && t->groundSpeed <= 0) return walk(t, 1, held);
  if ((p & kLeft) && !(p & kRight) && t->groundSpeed >= 0) return walk(t, -1, held);
  if (!(p & (kLeft | kRight))) return idle(t);
  PROTO_WORK* w = pw(t);
  // walk loads 8, so the first step sounds on the eighth walking frame and then every eight
  // frames.
  if (--w->footstep < 1) {
    w->footstep = kFootstep;
    Se_req(kSoundStep, 0);
  }
  groundMove(t);
  animate(t);
  bombs(t);
  riddenFrame(t);
}

void turnStep(TASK* t) {
  if (offGround(t)) return;
  const uint16_t p = pad(t);
  if (p & kDown) return crouched(t, false);
  if (p & kJump) return jump(t);
  PROTO_WORK* w = pw(t);
  // The separate turn task draws the gun meanwhile. Attack is not looked at in this step, so the
  // charge cannot start halfway through a turn.
  w->head.gun.mode = kGunHidden;
  groundMove(t);
  if (animate(t)) {
    // The body has turned: the gun comes out up, or down from its lower half.
    t->drawFlags ^= kMirrored;
    idle(t);
    // Set after idle, when the body already faces the new way: turnLow 0 gives angle 4, turnLow 1
    // gives 12.
    w->head.gun.angle = static_cast<int8_t>(w->turnLow * 8 + 4);
  }
  riddenFrame(t);
}

// Once begun the jump cannot be called off: the direction, down and attack buttons have no effect
// until the animation ends and takeOff runs.
void jumpCrouchStep(TASK* t) {
  pad(t);
  groundMove(t);
  if (animate(t)) takeOff(t);
  riddenFrame(t);
}

void airStep(TASK* t) {
  uint16_t held = 0;
  pad(t, &held);
  TASK_POS& pos = *t->posLink;
  // The speed closes 1/32 of its distance to -16 px each frame. From a take-off at 11 px the first
  // step gives about 10.16, and it turns negative on the seventeenth. Walking off an edge at 0
  // gives -0.5 at once, hence the fall pose on the first air frame.
  pos.vy = Add32(pos.vy, Sub32(kFallTarget, pos.vy) >> 5);
  int32_t target = 0;
  int shift = 5;
  if (held & kRight) {
    target = kAir, shift = 2;
  } else if (held & kLeft) {
    target = -kAir, shift = 2;
  }
  // A held direction pulls a quarter of the way to 4.5 px each frame: from rest 1.125, then about
  // 1.97. With nothing held the drift fades by only 1/32 a frame, so a running jump keeps most of
  // its speed.
  pos.vx = Add32(pos.vx, Sub32(target, pos.vx) >> shift);
  if (t->message[kRising] && pos.vy < 0) {
    t->message[kRising] = 0;
    setPose(t, kFallPose);
  }
  // The offset airborne took off is put back for the move and the ground test. On landing it stays
  // in, since the ground states use the standing point.
  shiftY(t, kAirOffset);
  moved(t);
  Obj_move_ride(t);
  if (Task_on_ground(t)) {
    landing(t);
    return riddenFrame(t);
  }
  shiftY(t, -kAirOffset);
  Pos_update(t);
  animate(t);
  bombs(t);
  riddenFrame(t);
}

void landingStep(TASK* t) {
  // Passing takeOff in place of jump lets a jump pressed on landing skip the crouch.
  if (offGround(t) || idleButtons(t, takeOff)) return;
  groundMove(t);
  if (animate(t)) idle(t);
  riddenFrame(t);
}

void cannonStep(TASK* t) {
  if (offGround(t)) return;
  pad(t);
  groundMove(t);
  if (animate(t)) idle(t);
  bombs(t);
  riddenFrame(t);
}

void chargeStep(TASK* t) {
  PROTO_WORK* w = pw(t);
  riderlessMove(t);
  animate(t);
  w->head.gun.mode = kGunDetach;
  // A wall or the screen's edge ahead ends the charge before its attack is tried.
  if ((t->drawFlags2 & kWallHit) || Screen_out_dir(t, kChargeOutBox)) return blast(t);
  // The gauge is switched off just around the attack; a strike is credited once through
  // Score_gauge_award instead. The rider has been ejected, but his number still says whom to
  // credit.
  player::Player_gauge_enable(w->head.rider, 0);
  const uint16_t key = Hit_attack(t, &kChargeAttack);
  player::Player_gauge_enable(w->head.rider, 1);
  // Any body struck ends the charge, as the tank's.
  if (key) {
    player::Score_gauge_award(t, w->head.rider);
    return blast(t);
  }
  riderlessFrame(t);
}

void explosionStep(TASK* t) {
  Vehicle_note(t, "Proto_exp");
  Obj_map_check(t);
  if (Anime_exec(t)) Task_exit(t);
}

// ---- the entries ----

void still(TASK* t, uint8_t pose, TaskFn step, const char* name) {
  setPose(t, pose);
  Obj_stop(t);
  t->groundSpeed = 0;
  enter(t, step, name);
}

void parkedAt(TASK* t, uint8_t pose) {
  pw(t)->head.gun.mode = kGunNormal;
  setPose(t, pose);
  // setPose has just raised the new-pose bit; the parked walker clears it again.
  pw(t)->flags &= static_cast<uint8_t>(~1);
  Obj_stop(t);
  t->groundSpeed = 0;
  View_in_start(t, 0, 32);
  enter(t, parkedStep, "Proto_parked");
}

void start(TASK* t) {
  pw(t)->head.gun.mode = kGunNormal;
  if (Task_on_ground(t)) return parked(t);
  fall(t);
}

void parked(TASK* t) { parkedAt(t, kDownPose); }
void landedRiderless(TASK* t) { parkedAt(t, kCrouchPose); }

// The drop begins from rest, whatever speed the walker had when it lost its rider.
void fall(TASK* t) {
  setPose(t, kFallPose);
  Obj_stop(t);
  enter(t, fallStep, "Proto_falling");
}

void crouched(TASK* t, bool boarding) {
  PROTO_WORK* w = pw(t);
  w->head.gun.mode = kGunNormal;
  // A boarded walker is already down, so it skips the sound and the crouch animation and counts as
  // ready.
  if (boarding) {
    t->message[kCrouchReady] = 1;
    return still(t, kDownPose, crouchedStep, "Proto_crouched");
  }
  Se_req(kSoundCrouch, 0);
  t->message[kCrouchReady] = 0;
  still(t, kCrouchPose, crouchedStep, "Proto_crouched");
}

void standingUp(TASK* t) {
  Se_req(kSoundStand, 0);
  still(t, t->message[kCrouchReady] ? kStandSettledPose : kStandPose, standingUpStep, "Proto_standing_up");
}

void idle(TASK* t) {
  pw(t)->head.gun.mode = kGunNormal;
  still(t, kIdle, idleStep, "Proto_idle");
}

// Pressed against its facing it walks backwards while the gun fires, else
// it turns its body.
void walk(TASK* t, int dir, uint16_t held) {
  PROTO_WORK* w = pw(t);
  // Facing left with dir 1 compares false with true, so the press is against the facing; facing
  // left with dir -1 is not.
  const bool against = (dir < 0) != facesLeft(t);
  if (against && !(held & kFire)) return bodyTurn(t);
  setPose(t, against ? kBackPose : kWalkPose);
  // The speed goes into vx as well as groundSpeed, because jump reads vx to tell a moving take-off
  // from a standing one.
  t->groundSpeed = t->posLink->vx = dir < 0 ? -kWalk : kWalk;
  w->footstep = kFootstep;
  enter(t, walkStep, against ? "Proto_walk_back" : "Proto_walk");
}

void bodyTurn(TASK* t) {
  PROTO_WORK* w = pw(t);
  // Fixed at the start, since the gun is hidden during the turn: an angle above 128 is the lower
  // half. The turn gun, the rider's view and the angle after the turn all use this one value.
  w->turnLow = Pchr_ride_gun_angle_get(w->head.rider) > 128 ? 1 : 0;
  TASK* d = Task_make(t, VALCAN_TURN_DRAW_TASK, 16, "VALCAN_TURN_DRAW_TASK");
  // Byte 1 carries the choice; byte 0 is the turn task's own first-frame mark.
  if (d != &DummyTask) d->work[1] = w->turnLow;
  still(t, kTurnPose, turnStep, "Proto_turn");
}

// Standing still it crouches first; moving it takes off at once.
void jump(TASK* t) {
  pw(t)->head.gun.mode = kGunNormal;
  if (t->posLink->vx != 0) return takeOff(t);
  setPose(t, kJumpCrouchPose);
  enter(t, jumpCrouchStep, "Proto_jump_crouch");
}

void airborne(TASK* t) {
  // A speed of zero or backwards against the facing takes the upright jump pose; only forward
  // speed takes the forward one.
  const int32_t ahead = facing(t, t->posLink->vx);
  setPose(t, ahead <= 0 ? kJumpUpPose : kJumpForwardPose);
  if (t->posLink->vy < 0) {
    setPose(t, kFallPose);
    t->message[kRising] = 0;
  } else {
    t->message[kRising] = 1;
  }
  shiftY(t, -kAirOffset);
  // Cleared by hand so that the ground tests made before the next move already see the walker in
  // the air.
  t->drawFlags &= static_cast<uint8_t>(~kOnGround);
  enter(t, airStep, "Proto_jump");
}

void takeOff(TASK* t) {
  Se_req(kSoundJump, 0);
  // The upward speed must be set before airborne, which picks the rising or falling pose by its
  // sign.
  t->posLink->vy = kTakeOff;
  airborne(t);
}

void landing(TASK* t) {
  Se_req(kSoundStep, 0);
  // The pose is chosen while vx still holds the landing speed; still then stops the walker.
  still(t, t->posLink->vx != 0 ? kLandMovingPose : kLandStillPose, landingStep, "Proto_landing");
}

void cannonPose(TASK* t) { still(t, kCannonPose, cannonStep, "Proto_cannon"); }

void abandon(TASK* t) {
  PROTO_WORK* w = pw(t);
  Obj_stop(t);
  Se_req(kSoundCharge, 0);
  Pchr_ride_eject(t, w->head.rider, 1);
  // The body is removed together with the rider, so the charging walker strikes others without
  // offering a body itself.
  t->hitDef = nullptr;
  setPose(t, kWalkPose);
  t->groundSpeed = facing(t, kCharge);
  enter(t, chargeStep, "Proto_charge");
}

void blast(TASK* t) {
  Vehicle_note(t, "Proto_blast");
  Obj_stop(t);
  Se_stop(kSoundCharge);
  Se_req(kSoundBlast, 0);
  Hit_attack(t, &kWreckBlast);
  // The wreck pieces and the attack are set off before the tree is ended, since that takes the
  // walker with its gun and rider view.
  wreck(t, kPuffs, PPRT_EXP_TASK, "PPRT_EXP_TASK", 8);
  Task_exit_tree(t);
}

// The cannon's shell: the muzzle by the stance, the walker's velocity carried.
void fire(TASK* t) {
  PROTO_WORK* w = pw(t);
  w->cooldown = kCooldown;
  const bool ground = Task_on_ground(t);
  // The muzzle lies 16 px ahead and 56 up on the ground, 26 ahead and 53 up in the air; facing
  // left the first number turns negative.
  const int16_t dx = static_cast<int16_t>(facing(t, ground ? 16 : 26));
  Tank_cannon_fire(t, w->head.bombKind, dx, ground ? 56 : 53, 0, 8, 0);
}

// The walker as both its forms set it up.
void setup(TASK* t) {
  PROTO_WORK* w = pw(t);
  setupLook(t, &w->head, kProtoBank, kPalettes, kPriority, kProtoRideKind);
  w->request = w->cooldown = 0;
  w->flags = 0;
  w->rideKind = kProtoRideKind;
  // The gun is told where its mount lies as a byte offset into PROTO_WORK, so the two nested
  // offsets are added.
  TASK* gun = Valcan_make(t, static_cast<uint16_t>(offsetof(PROTO_WORK, head) + offsetof(RIDER_HEAD, gun)), kGunKind, 0,
                          w->rideKind);
  if (gun != &DummyTask) {
    VALCAN_WORK* g = Task_work<VALCAN_WORK>(gun);
    g->interval = kGunInterval;
    g->pause = 0;
    g->length = kGunLength;
  }
  // The walker can go on without a gun task, but not without the rider's view: if that cannot be
  // made, everything is ended.
  if (Task_make(t, PPRT_PLAYER_VIEW_TASK, 16, "PPRT_PLAYER_VIEW_TASK") == &DummyTask) Task_exit_tree(t);
  player::Water_wade_3(t);
}

}  // namespace

PROTO_WORK* Proto_work(TASK* proto) { return Task_work<PROTO_WORK>(proto); }

void Proto_Task(TASK* t) {
  Vehicle_trace_as(t, "Proto_Task");
  setup(t);
  start(t);
}

void Proto_ride_Task(TASK* t) {
  // Read first, because the work bytes are also PROTO_WORK and setup writes over them.
  const uint8_t n = t->work[0];
  Vehicle_trace_as(t, "Proto_Task");
  // Proto_cannon_shot checks this id, so a walker started already ridden needs it for its cannon
  // to fire.
  t->objectId = kProtoId;
  setup(t);
  PROTO_WORK* w = pw(t);
  w->head.rider = n;
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, static_cast<int16_t>(facing(t, 21)), 21, &character)) Task_exit_tree(t);
  w->head.riderChar = character;
  RIDE_STATUS s{};
  // The rider's bombs and their kind come with him into the walker. The same record goes back with
  // just the ride kind changed.
  Pchr_ride_status_get(n, &s);
  w->head.bombs = static_cast<int8_t>(s.bombs);
  w->head.bombKind = s.bombKind;
  s.kind = kProtoRideKind;
  Pchr_ride_status_init(n, &s);
  // The seat is offered for this frame: the first ridden step comes next.
  moved(t);
  idle(t);
}

void PPRT_PLAYER_VIEW_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  PROTO_WORK* w = pw(t->parent);
  Task_work<VIEW_WORK>(t)->turnLow = w->turnLow;
  // An out-of-range pose falls back to idle, which keeps the read of the 15-entry table in bounds.
  const uint8_t pose = w->pose < 15 ? w->pose : 0;
  const int16_t speed = pose == kIdle || pose == kDownPose ? kSlowSpeed : kSpeed;
  riderView(t,
            RiderView{&w->head, &w->flags, pose, w->low, kViewBank, Proto_Pose_Anims[pose], speed, "Proto_rider_view"});
}

void VALCAN_TURN_DRAW_TASK(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit(t);
  TASK* proto = t->parent;
  const uint16_t anim = t->work[1] ? kTurnDownAnim : kTurnUpAnim;
  if (lookOnce(t, &t->work[0], Look{kProtoBank, kTurnPalette, kPriority, anim})) Anime_set(t, anim, kSpeed);
  // Each way out of the turn sets another gun mode, so this also removes the drawn gun when a
  // crouch, a jump or a fall cuts the turn short.
  if (pw(proto)->head.gun.mode != kGunHidden) Task_exit(t);
  Vehicle_note(t, "Proto_turn_gun");
  Obj_set_flip(proto, t);
  t->basePriority = proto->basePriority;
  t->drawPriority = proto->drawPriority;
  Obj_at_parent(t, 0, 0);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

void PPRT_EXP_TASK(TASK* t) {
  if (!t->work[0]) {
    t->work[0] = 255;
    explosionLook(t, kWreckPalette);
    // Later frames go straight to explosionStep; the call below runs it for the first frame too.
    t->step = explosionStep;
  }
  explosionStep(t);
}

void Proto_cannon_shot(TASK* t, AnimOperands&) {
  // Other objects may come through here with an animation of their own; their work is not
  // PROTO_WORK, so they are turned away.
  if (t->objectId != kProtoId) return;
  fire(t);
}

}  // namespace vehicle

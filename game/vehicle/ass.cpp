// The riding donkey: parked, boarded, crouched, driving, jumping, hitching the cart and charging off riderless.
#include "game/vehicle/ass.h"

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/sound.h"
#include "game/core/viewsign.h"
#include "game/player/player_pad.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/rover.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "glue/kit_misc.h"

namespace vehicle {

// The rows stand in the order of enum Pose and are indexed by it; a new pose needs a row here and
// a higher bound in PASS_PLAYER_VIEW_TASK.
const ASS_POSE Ass_Pose_Table[9] = {
    {3, 10, 18, 2}, {1, 8, 16, 0},   {2, 9, 17, 1},  {1, 8, 16, 0},  {3, 11, 19, 2},
    {1, 8, 16, 0},  {27, 10, 18, 5}, {4, 10, 18, 3}, {5, 10, 18, 4},
};

namespace {

using namespace ride;

constexpr uint16_t kPriority = 2048, kTurnedPriority = 0x8820, kJointPriority = 0xE0ED;
constexpr uint16_t kPalettes[2] = {4317, 4318};
constexpr uint16_t kJointPalette = 4319, kViewBank = 51;
constexpr uint16_t kParkAnim = 28, kRunAnim = 29, kJointAnim = 23;
constexpr uint8_t kGunKind = 24;
constexpr int16_t kSoundRun = 189, kSoundHitch = 190;
constexpr uint8_t kCooldown = 24;
constexpr uint8_t kLowStance = 20;
// Hitched speeds are three quarters of the free ones: 1.5 for 2 driving, 2.25 for 3 in the air and
// 3 for 4 running.
constexpr int32_t kDrive = 2 << 16, kDriveHitched = 0x18000;
constexpr int32_t kAir = 3 << 16, kAirHitched = 0x24000;
constexpr int32_t kRun = 4 << 16, kRunHitched = 3 << 16;
constexpr int32_t kJumpSpeed = 0x48000, kFallTarget = -(16 << 16);
constexpr uint8_t kCharacterGun = 1;

enum Pose : uint8_t {
  kIdle,
  kDrivePose,
  kTurnPose,
  kJumpPose,
  kLandPose,
  kFallPose,
  kStandPose,
  kCrouchPose,
  kDownPose
};

const HIT_BOX kEntry{-18, 4, 36, 24};
const int16_t kStageBox[4] = {-80, -32, 112, 64};
const ATTACK_DEF kHitchProbe{{-22, 8, 8, 8}, 1, 0, 1, 0, nullptr};
const ATTACK_DEF kCharge{{-32, 0, 64, 64}, 6, 6, 6, 1, nullptr};
const HIT_DEF kBody = riderBodyDef({-24, 0, 48, 64});
const HIT_DEF kLowBody = riderBodyDef({-24, 0, 48, 40});
const RiddenKind kRidden{kAssRideKind, &kBody, &kLowBody};

// One mark for all donkeys, so a lost cart is logged once until Ass_reset_reports clears it.
bool gCartGoneReported = false;

ASS_WORK* aw(TASK* t) { return Ass_work(t); }
// Mirrored means left here: the unmirrored donkey faces right, and the hitch probe at -22 to -14
// lies behind it.
bool facesLeft(const TASK* t) { return (t->drawFlags & kMirrored) != 0; }
bool hitched(TASK* t) { return (aw(t)->flags & kHitched) != 0; }
int32_t facing(const TASK* t, int32_t v) { return facesLeft(t) ? -v : v; }

// Besides starting the donkey's animation it raises kPoseChanged in the flags that
// PASS_PLAYER_VIEW_TASK hands to riderView.
void setPose(TASK* t, uint8_t pose) {
  ASS_WORK* w = aw(t);
  w->pose = pose;
  Anime_set(t, Ass_Pose_Table[pose].ass, 256);
  w->flags |= kPoseChanged;
}

// The animation, then the gun's and the hand's places and the stance.
uint8_t animate(TASK* t) {
  ASS_WORK* w = aw(t);
  const uint8_t ended = anime(t, w->vars, 8);
  const bool left = facesLeft(t);
  // The script gives the offsets for a donkey facing right, so x changes sign when it faces left;
  // the heights stay as they are.
  w->head.gun.x = left ? -w->vars[0] : w->vars[0];
  w->head.gun.y = w->vars[1];
  w->head.grenadeX = static_cast<int8_t>(left ? -w->vars[2] : w->vars[2]);
  w->head.grenadeY = w->vars[3];
  // The stance follows the gun's height, not the pose: 19 counts as low and 20 does not.
  // riddenRest gets it together with the two body boxes, and riderGone reads it too.
  w->low = w->vars[1] < kLowStance ? 1 : 0;
  return ended;
}

void groundMove(TASK* t) {
  moved(t);
  Obj_move_ground_ride(t);
}

// The cart is told to end, while it lives.
[[noreturn]] void leave(TASK* t) {
  // The cart is messaged first, because Task_exit_tree does not come back.
  if (TASK* rover = Vehicle_linked(aw(t)->rover)) rover->message[0] = 1;
  Task_exit_tree(t);
}

// A cart that has ended leaves nothing hitched: its shot would stay pending.
void cartCheck(TASK* t) {
  ASS_WORK* w = aw(t);
  if (Task_ref_is_none(w->rover) || Vehicle_linked(w->rover)) return;
  w->rover = kNoTask;
  w->flags &= static_cast<uint8_t>(~(kHitched | kShotPending));
  if (gCartGoneReported) return;
  gCartGoneReported = true;
  logPrintf("Ass_Task: its Rover has ended, unhitched\n");
}

// Repeated on every riderless frame: no damage box, and any hit strength, protection or kill mark
// is wiped, so nothing left from the ride can act later. The way out is leaving the stage box.
void riderlessFrame(TASK* t) {
  t->hitDef = nullptr;
  t->hitStrength = 0;
  t->drawFlags2 &= static_cast<uint8_t>(~(kProtected | kKilled));
  if (Stage_out_dir(t, kStageBox)) leave(t);
}

// ---- the states ----

void start(TASK* t);
void parked(TASK* t);
void crouched(TASK* t, uint8_t pose);
void standingUp(TASK* t);
void idle(TASK* t);
void drive(TASK* t, int dir);
void jump(TASK* t, bool takeOff);
void landing(TASK* t);
void abandon(TASK* t);
void hitching(TASK* t);

// The rider gone: parked, by the start's ground check when crouched low.
void riderGone(TASK* t) {
  if (aw(t)->low) return start(t);
  parked(t);
}

// Ends the frame of the ridden states. The counters run after the buttons have been served, and
// riddenRest comes last because losing the rider replaces the state.
void riddenFrame(TASK* t) {
  ASS_WORK* w = aw(t);
  cartCheck(t);
  if (!hitched(t) && Hit_attack(t, &kHitchProbe)) {
    // Hit_attack leaves its victim in this global, so it is read straight after the call. The
    // probe can touch other things, hence the test of the id.
    TASK* rover = Hit_victim_max_hp;
    if (rover && rover->objectId == kRoverId) {
      // Donkey and cart are linked both ways, but kHitched is not set yet; the hitching state
      // waits for it.
      w->rover = Task_ref(rover);
      Rover_work(rover)->ass = Task_ref(t);
      hitching(t);
    }
  }
  countDown(&w->request, &w->cooldown);
  if (!riddenRest(t, &w->head, w->low, kRidden)) riderGone(t);
}

uint16_t pad(TASK* t) {
  ASS_WORK* w = aw(t);
  const uint16_t p = player::Pad_player_get(w->head.rider)->pressed;
  // The press is stored as a request that lasts some frames, so one made during the cooldown can
  // still count when the cooldown ends.
  if (p & kBomb) w->request = kRequestFrames;
  return p;
}

void throwGrenade(TASK* t) {
  ASS_WORK* w = aw(t);
  grenadeThrow(t, &w->head, &w->request, &w->cooldown, 256);
}

// Hitched, the grenade button fires the cart's cannon with the vehicle's
// bombs; else the rider throws.
void bombs(TASK* t) {
  ASS_WORK* w = aw(t);
  // Checked here as well as in riddenFrame, which runs later in the frame; otherwise a cart that
  // has just ended could still be given a shot.
  cartCheck(t);
  if (!hitched(t)) return throwGrenade(t);
  if (w->flags & kShotPending) return;
  Pchr_ride_bomb_flag_set(w->head.rider, 1);
  if (w->request == 0 || w->cooldown) return;
  // The request is spent before the bomb is asked for, so a press with no bomb to use is not tried
  // again.
  w->request = 0;
  if (!Pchr_ride_bomb_use(w->head.rider)) return;
  w->cooldown = kCooldown;
  w->flags |= kShotPending;
}

// Airborne without jumping: the jump's fall.
bool airborne(TASK* t) {
  if (Task_on_ground(t)) return false;
  aw(t)->head.gun.mode = kGunNormal;
  jump(t, false);
  return true;
}

void fallStep(TASK* t) {
  riderlessMove(t);
  animate(t);
  if (Task_on_ground(t)) parked(t);
  riderlessFrame(t);
}

void parkedStep(TASK* t) {
  ASS_WORK* w = aw(t);
  riderlessMove(t);
  // The parking animation plays once; the down pose is then set again each time its own animation
  // ends.
  if (animate(t)) setPose(t, kDownPose);
  riderlessFrame(t);
  // Boarding is tried after riderlessFrame, so the protection and damage it wipes are settled
  // before a rider is on.
  if (!board(t, &w->head, kEntry, kAssRideKind, &w->request, &w->cooldown)) return;
  if (w->head.riderChar == kCharacterGun) w->head.gun.popup = 1;
  w->head.gun.mode = kGunNormal;
  crouched(t, kDownPose);
}

void crouchedStep(TASK* t) {
  if (airborne(t)) return;
  const uint16_t p = pad(t);
  if (p & kAttack) return abandon(t);
  if (p & kJump) return parked(t);
  // Down has to stay held: the first frame without it starts standing up.
  if (!(p & kDown)) return standingUp(t);
  groundMove(t);
  if (animate(t)) setPose(t, kDownPose);
  throwGrenade(t);
  riddenFrame(t);
}

// Standing up's and the drive's first buttons; true when one left the state.
bool standingButtons(TASK* t, uint16_t p) {
  // The comma runs the state's entry and then yields true. The order is the priority: attack, then
  // down, then jump.
  if (p & kAttack) return abandon(t), true;
  if (p & kDown) return crouched(t, kCrouchPose), true;
  if (p & kJump) return jump(t, true), true;
  return false;
}

void standingUpStep(TASK* t) {
  if (airborne(t)) return;
  if (standingButtons(t, pad(t))) return;
  groundMove(t);
  if (animate(t)) idle(t);
  throwGrenade(t);
  riddenFrame(t);
}

// Idle's and the landing's buttons; true when one left the state.
bool idleButtons(TASK* t, uint16_t p) {
  if (p & kAttack) return abandon(t), true;
  if (p & kDown) return crouched(t, kCrouchPose), true;
  if (p & kLeft) return drive(t, -1), true;
  if (p & kRight) return drive(t, 1), true;
  if (p & kJump) return jump(t, true), true;
  return false;
}

void idleStep(TASK* t) {
  if (airborne(t)) return;
  if (idleButtons(t, pad(t))) return;
  groundMove(t);
  animate(t);
  bombs(t);
  riddenFrame(t);
}

void driveStep(TASK* t) {
  if (airborne(t)) return;
  const uint16_t p = pad(t);
  if (standingButtons(t, p)) return;
  // Both held count as right.
  if ((p & kRight) && t->groundSpeed <= 0) return drive(t, 1);
  // Driving on in the same direction passes both tests and keeps the state. A speed of 0 does not,
  // so drive is entered again and restores it.
  if ((p & kLeft) && !(p & kRight) && t->groundSpeed >= 0) return drive(t, -1);
  if (!(p & (kLeft | kRight))) return idle(t);
  groundMove(t);
  // Backing, it turns: when the turn's animation ends it faces the way it
  // drives.
  if (animate(t) && aw(t)->pose == kTurnPose) {
    // Only the facing flips. The speed was set from the button's direction, so the donkey goes on
    // the same way.
    t->drawFlags ^= kMirrored;
    setPose(t, kDrivePose);
    Vehicle_note(t, "Ass_drive");
  }
  bombs(t);
  riddenFrame(t);
}

void jumpStep(TASK* t) {
  const uint16_t p = pad(t);
  TASK_POS& pos = *t->posLink;
  // The fall speed closes 1/32 of its gap to -16 each frame: from the take-off's 4.5 the first
  // step gives 4.5 - 20.5/32, about 3.86. It nears -16 without passing it.
  pos.vy = Add32(pos.vy, Sub32(kFallTarget, pos.vy) >> 5);
  const int32_t air = hitched(t) ? kAirHitched : kAir;
  int32_t target = 0;
  // With no direction held, vx fades by 1/32 a frame; with one held it closes a quarter of the
  // gap. From rest with a target of 3 it goes 0.75, then about 1.31. Right is tested last, so both
  // held count as right.
  int shift = 5;
  if (p & kLeft) target = -air, shift = 2;
  if (p & kRight) target = air, shift = 2;
  pos.vx = Add32(pos.vx, Sub32(target, pos.vx) >> shift);
  moved(t);
  Obj_move_ride(t);
  animate(t);
  // The landing is entered here, yet the jump's frame still finishes with the bombs and the
  // rider's checks.
  if (Task_on_ground(t)) landing(t);
  bombs(t);
  riddenFrame(t);
}

void landingStep(TASK* t) {
  if (airborne(t)) return;
  if (idleButtons(t, pad(t))) return;
  groundMove(t);
  animate(t);
  bombs(t);
  riddenFrame(t);
  // The landing lasts one step. riddenFrame may already have moved on to hitching or riderless
  // parking, and the test keeps idle from overwriting that.
  if (t->step == landingStep) idle(t);
}

void runStart(TASK* t) {
  // The sign comes from the facing, so any flip has to come before this call.
  t->groundSpeed = facing(t, hitched(t) ? kRunHitched : kRun);
  Anime_set(t, kRunAnim, 256);
}

void runStep(TASK* t) {
  ASS_WORK* w = aw(t);
  riderlessMove(t);
  animate(t);
  w->head.gun.mode = kGunDetach;
  // At a wall the donkey turns round and charges back, so walls never end the run; leaving the
  // stage box does.
  if (t->drawFlags2 & kWallHit) {
    Obj_stop(t);
    t->drawFlags ^= kMirrored;
    Vehicle_priority(t, kTurnedPriority);
    Vehicle_note(t, "Ass_turned");
    runStart(t);
  }
  Hit_attack(t, &kCharge);
  riderlessFrame(t);
}

void hitchingStep(TASK* t) {
  groundMove(t);
  animate(t);
  // Until the cart is hitched the donkey waits here. idle() leaves the state, so the joint effect
  // and the sound come once.
  if (hitched(t)) {
    Task_make(t, ROVER_JOINT_EFFECT_TASK, 16, "ROVER_JOINT_EFFECT_TASK");
    Se_req(kSoundHitch, 0);
    idle(t);
  }
  riddenFrame(t);
}

// ---- the entries ----

void start(TASK* t) {
  if (Task_on_ground(t)) return parked(t);
  setPose(t, kFallPose);
  Obj_stop(t);
  enter(t, fallStep, "Ass_falling");
}

void parked(TASK* t) {
  ASS_WORK* w = aw(t);
  Anime_set(t, kParkAnim, 256);
  // Parking has an animation but no Pose, so setPose is passed by and a mark left from an earlier
  // pose is dropped.
  w->flags &= static_cast<uint8_t>(~kPoseChanged);
  Obj_stop(t);
  t->groundSpeed = 0;
  View_in_start(t, 0, 32);
  enter(t, parkedStep, "Ass_parked");
}

// A state that starts standing still in its pose.
void still(TASK* t, uint8_t pose, TaskFn step, const char* name) {
  setPose(t, pose);
  Obj_stop(t);
  t->groundSpeed = 0;
  enter(t, step, name);
}

void crouched(TASK* t, uint8_t pose) {
  aw(t)->head.gun.mode = kGunNormal;
  still(t, pose, crouchedStep, "Ass_crouched");
}

void standingUp(TASK* t) { still(t, kStandPose, standingUpStep, "Ass_standing_up"); }

void idle(TASK* t) {
  aw(t)->head.gun.mode = kGunNormal;
  still(t, kIdle, idleStep, "Ass_idle");
}

// The donkey keeps its facing: pressed the other way, it backs.
void drive(TASK* t, int dir) {
  // Facing left, -1 matches and gives the drive pose, while 1 gives the turn pose and the donkey
  // backs until the turn ends.
  setPose(t, (dir < 0) == facesLeft(t) ? kDrivePose : kTurnPose);
  const int32_t speed = hitched(t) ? kDriveHitched : kDrive;
  // vx is set along with the ground speed, and it is vx that jumpStep eases from when the donkey
  // leaves the ground.
  t->groundSpeed = t->posLink->vx = dir < 0 ? -speed : speed;
  enter(t, driveStep, "Ass_drive");
}

// Taking off leaves the ground, or the next move would hold it there.
void jump(TASK* t, bool takeOff) {
  // Without a take-off the vertical speed stays as it is, so walking off an edge starts falling
  // from there.
  if (takeOff) {
    t->posLink->vy = kJumpSpeed;
    t->drawFlags &= static_cast<uint8_t>(~kOnGround);
  }
  setPose(t, kJumpPose);
  enter(t, jumpStep, "Ass_jump");
}

void landing(TASK* t) { still(t, kLandPose, landingStep, "Ass_landing"); }

// The rider is ejected before the donkey bolts in the direction it faces. A hitched cart stays
// linked, which is why runStart picks the slower speed for it.
void abandon(TASK* t) {
  ASS_WORK* w = aw(t);
  Obj_stop(t);
  Se_req(kSoundRun, 0);
  Pchr_ride_eject(t, w->head.rider, 1);
  t->hitDef = nullptr;
  runStart(t);
  enter(t, runStep, "Ass_runaway");
}

void hitching(TASK* t) {
  Obj_stop(t);
  t->groundSpeed = 0;
  enter(t, hitchingStep, "Ass_hitching");
}

}  // namespace

ASS_WORK* Ass_work(TASK* ass) { return Task_work<ASS_WORK>(ass); }

void Ass_reset_reports() { gCartGoneReported = false; }

void Ass_Task(TASK* t) {
  ASS_WORK* w = aw(t);
  Vehicle_trace_as(t, "Ass_Task");
  setupLook(t, &w->head, kAssBank, kPalettes, kPriority, kAssRideKind);
  w->request = w->cooldown = 0;
  // The two pose marks are cleared; the other flags stay as they were found.
  w->flags &= static_cast<uint8_t>(~(kPoseChanged | kRoverPoseChanged));
  Obj_set_priority(t);
  w->rideKind = kAssRideKind;
  // The gun is told where its record lies as a byte offset into this task's work, the head's place
  // plus the gun's within it. animate() refreshes the position there, so the layout must match.
  Valcan_make(t, static_cast<uint16_t>(offsetof(ASS_WORK, head) + offsetof(RIDER_HEAD, gun)), kGunKind, 0, w->rideKind);
  // Without the task that draws the rider the donkey does not go on, and the exit takes its tree
  // along.
  if (Task_make(t, PASS_PLAYER_VIEW_TASK, 16, "PASS_PLAYER_VIEW_TASK") == &DummyTask) Task_exit_tree(t);
  start(t);
}

void PASS_PLAYER_VIEW_TASK(TASK* t) {
  // The parent is checked before its work is read, since pose, stance and flags come straight from
  // it.
  if (!Task_parent_alive(t)) Task_exit(t);
  ASS_WORK* w = aw(t->parent);
  // A pose outside the table falls back to row 0.
  riderView(t, RiderView{&w->head, &w->flags, w->pose, w->low, kViewBank,
                         Ass_Pose_Table[w->pose < 9 ? w->pose : 0].rider, 256, "Ass_rider_view"});
}

void ROVER_JOINT_EFFECT_TASK(TASK* t) {
  TASK* ass = t->parent;
  if (!Task_parent_alive(t)) Task_exit(t);
  // work[0] keeps the set-up to the first call, while flip and place are renewed every frame so
  // the effect follows the donkey.
  lookOnce(t, &t->work[0], Look{kAssBank, kJointPalette, kJointPriority, kJointAnim});
  Vehicle_note(t, "Rover_joint_effect");
  Obj_set_flip(ass, t);
  // The joint lies 19 behind the donkey: to the right when it faces left, to the left when it
  // faces right.
  Obj_at_parent(t, static_cast<int16_t>(facesLeft(ass) ? 19 : -19), 18);
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

}  // namespace vehicle

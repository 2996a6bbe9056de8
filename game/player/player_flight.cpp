// The parachute descent, the drop-in, the fly-in and the flight states.
#include "game/player/player_flight.h"

#include "game/common/ease.h"
#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/position.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/data/player_motion.h"
#include "game/player/player_anim.h"
#include "game/player/player_effects.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_hit.h"
#include "game/player/player_move.h"
#include "game/player/player_pad.h"
#include "game/player/player_seat.h"
#include "game/player/player_shot.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_upper.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

namespace {

// Speeds are 16.16 pixels a frame and y grows upward, so falls are negative: -22, -1 and -1.5 px
// here, against the cut's lift of +2 px and a steering speed of 4 px.
constexpr int32_t kFreeFall = -0x160000, kSlowFall = -0x10000, kSteerFall = -0x18000;
constexpr int32_t kCutLift = 0x20000, kSteerSpeed = 0x40000;
constexpr int32_t kFlyInSpeed = 0x50000;
constexpr int16_t kFlightProbe = 24, kFlightLow = 24, kFlightTouch = 16, kTouchLeave = 15;
// Larger than the flight limits, so with no ground in reach the "h < limit" tests fail by
// themselves and "h >= kFlightLow" counts as clear. The touch state rules it out explicitly and
// stays as it is.
constexpr int16_t kFar = 0x7FFF;
constexpr uint16_t kHitSound = 331;
constexpr uint8_t kGrenadeLock = 12;
constexpr uint8_t kFlightGrenadeAngle = 32;
constexpr int16_t kFlightGrenadeX = 0, kFlightGrenadeY = 8;
constexpr uint16_t kFireBank = 1, kFirePalette = 4131;
constexpr uint32_t kFireAnim = 2, kFireAnimRight = 3;
constexpr uint16_t kSurviveSkyMotions[3] = {226, 227, 212};
constexpr uint8_t kWallBit = 0x01;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }

void priorities(TASK* task, uint16_t p) {
  task->basePriority = p;
  task->drawPriority = static_cast<int16_t>(p);
}

// The height limit is strict: at 192 px or more a press is ignored, at 191 any one of the three
// buttons cuts the parachute.
bool cutPressed(TASK* task) {
  return Player_screen_height(task) < kCutBelow && (Player_input(task) & (kJump | kFire | kWeaponSwitch));
}

// Player_land takes the player over, so a step returns straight after this and runs neither its
// animation step nor its update.
void landed(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->state_b1 = pw->state_b2 = 255;
  Player_land(task);
}

// ---- the parachute ----

void parachuteStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, "Player_parachute");
  pw->flags_b |= kKeepCondition;
  Player_release_seat_grab(task);
  TASK_POS& p = *task->posLink;
  // The fall is fast until 16 px below the visible top, then eases to 1 px a frame. The speed is
  // settled before the move and the ground is tested after it, so a landing is caught in the frame
  // it happens.
  if (Player_screen_height(task) > View.visibleTop - 16) {
    p.vy = Ease_floor(p.vy, kFreeFall, 5);
  } else {
    p.vy = Ease_floor(p.vy, kSlowFall, 3);
    // state_b3 follows the parachute's stage: 0 closed, 1 open, 2 landed, 3 cut loose.
    pw->state_b3 = 1;
  }
  if (cutPressed(task)) return Player_parachute_cut(task);
  Obj_move_ride(task);
  if (Task_on_ground(task)) {
    Player_marker_start(task);
    pw->state_b3 = 2;
    return landed(task);
  }
  Player_anim_step(task);
  Player_update(task);
}

void cutStep(TASK* task) {
  Player_step_note(task, "Player_parachute_cut");
  Player_release_seat_grab(task);
  TASK_POS& p = *task->posLink;
  // Player_parachute_cut left the speed at +2 px, so easing it toward -22 px makes the short hop
  // before the fall. The cut buttons are not read here.
  p.vy = Ease_floor(p.vy, kFreeFall, 5);
  Player_move_air(task);
  if (Task_on_ground(task)) return landed(task);
  Player_anim_step(task);
  Player_update(task);
}

// Both descents land the same way.
void descentLanded(TASK* task) {
  priorities(task, kDrawPriority);
  landed(task);
}

// The ground test comes before the height tests, so a landing wins over a change of state. Without
// one, the parachute is marked open below 180 px, and below 30 px the steered descent takes over
// within the same frame.
void dropInStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, "Player_drop_in");
  Player_release_seat_grab(task);
  Player_air_control(task, 0);
  Player_move_air(task);
  if (Task_on_ground(task)) return descentLanded(task);
  const int16_t h = Player_screen_height(task);
  if (h < kDropOpenBelow) pw->state_b3 = 1;
  if (h < kDropSteerBelow) {
    pw->state_b1 = pw->state_b2 = 255;
    return Player_drop_steer(task);
  }
  Player_anim_step(task);
  Player_update(task);
}

void steerStep(TASK* task) {
  Player_step_note(task, "Player_drop_steer");
  Player_release_seat_grab(task);
  TASK_POS& p = *task->posLink;
  const uint16_t in = Player_input(task);
  int32_t target = 0;
  // Left and right add up, so both together cancel to 0. Against a wall the target is 0 whatever
  // is held, and the drift dies away instead of pushing on.
  if (in & kLeft) target = Sub32(target, kSteerSpeed);
  if (in & kRight) target = Add32(target, kSteerSpeed);
  if (task->drawFlags2 & kWallBit) target = 0;
  p.vx = Ease_floor(p.vx, target, (in & (kLeft | kRight)) ? 2 : 5);
  if (cutPressed(task)) return Player_parachute_cut(task);
  p.vy = Ease_floor(p.vy, kSteerFall, 3);
  // This decay follows the easing in every frame, steered or not, so it also works against a held
  // direction and keeps the drift from settling at the full 4 px.
  p.vx = Decay_away(p.vx, 8);
  Obj_move_ride(task);
  if (Task_on_ground(task)) return descentLanded(task);
  Player_anim_step(task);
  Player_update(task);
}

// A parachute child, or the plain fall when the pool is short.
bool parachuteMade(TASK* task) {
  // Task_make answers DummyTask when it has no task to give. In that case Player_fall has already
  // taken the player over, so a caller must return at once on false and set nothing up.
  if (Task_make(task, P_PARACHUTE_TASK, 0, "P_PARACHUTE_TASK") != &DummyTask) return true;
  PLAYER_WORK* pw = w(task);
  pw->state_b1 = pw->state_b2 = 255;
  Player_fall(task);
  return false;
}

// ---- flight ----

// Whether the player moved back against the map frame since the last frame.
bool movedBack(const TASK* task) {
  const TASK_POS& p = *task->posLink;
  // The map's own movement is taken off first: a player who gains 1 px while the map frame gains 3
  // px has moved by -2 and counts as going back. Exactly keeping pace counts as forward.
  return Sub32(Sub32(p.absX, p.prevX), Sub32(Map_frame.absX, Map_frame.prevX)) < 0;
}

void flightClass(TASK* task) { w(task)->body_class = movedBack(task) ? kClassFlyBackward : kClassFlyForward; }

// The aim a quarter of the way to the target, the quarter rounded up in size.
void aimToward(TASK* task, uint16_t target) {
  // From 384 to 640 the steps are 64, then 48, then 36. Rounding up lets even a gap of 1 close, so
  // the aim ends exactly on its target.
  const int32_t aim = Player_flight_aim(task);
  Player_flight_aim_set(task, static_cast<uint16_t>(Ease_away(aim, target, 4)));
}

// The height over the ground within the probe, kFar when there is none.
int16_t groundHeight(TASK* task) {
  if (!Map_ground_below_pl(task, -kFlightProbe)) return kFar;
  return static_cast<int16_t>(Abs32(Map_regs.distance));
}

// Level flight sinks near the ground or on a turn request, and the sink's motion ends in low
// flight. Low flight rises once the ground is 24 px away and no turn is asked, and the rise ends
// in level flight. Sink, low and rise all go to touch under 16 px, and touch goes back to low. The
// values index the name table in flyStep, so the two orders must match.
enum class Fly { kLevel, kSink, kLow, kRise, kTouch };

// The step is stored before it is run, because that first run may itself enter another state and
// store a different step, which must not be overwritten.
void flyEnter(TASK* task, uint16_t motion, uint8_t posture, TaskFn step) {
  Player_anim_set(task, motion);
  w(task)->posture = posture;
  task->step = step;
  step(task);
}

template <Fly S>
void flyStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  static constexpr const char* kNames[] = {"Player_fly_level", "Player_fly_sink", "Player_fly_low", "Player_fly_rise",
                                           "Player_fly_touch"};
  Player_step_note(task, kNames[static_cast<int>(S)]);
  const uint16_t in = Player_input(task);
  TASK_POS& p = *task->posLink;
  const int16_t dir = Pad_direction_angle(in);
  p.vx = p.vy = 0;
  if (dir >= 0) {
    // The table holds 256 for 1.0, so the shift by 10 gives 0x40000. An offset of 64 is a quarter
    // turn and gives the cosine, and 256 * 1280 is 0x50000, or 5 px a frame sideways. A negative
    // direction means none, and the speed stays 0.
    p.vy = Shl32(Sine_Table[dir], 10);  // 4 px a frame at 1.0
    p.vx = Mul32(Sine_Table[dir + 64], 5 << 8);
  }
  const int16_t h = groundHeight(task);
  // Ground closer than 16 px pushes the player up by what is missing: at a height of 10 px, 6 px
  // are added to this frame's speed, even against a held down.
  if (h < kFlightTouch) p.vy = Add32(p.vy, Px(kFlightTouch - h));
  const bool turn = (pw->flags_a & kTurnRequest) != 0;
  // State changes return before the move below, so a chain of them within one frame still moves
  // the player once.
  switch (S) {
    case Fly::kLevel:
      if (turn || h < kFlightLow) return Player_fly_sink(task);
      break;
    case Fly::kSink:
    case Fly::kRise:
      if (h < kFlightTouch) return Player_fly_touch(task);
      break;
    case Fly::kLow:
      if (h >= kFlightLow && !turn) return Player_fly_rise(task);
      if (h < kFlightTouch) return Player_fly_touch(task);
      break;
    case Fly::kTouch:
      // Touch is left from 16 px up and entered below 16 px, so the same height cannot send the
      // player back and forth between touch and low within a frame.
      if (h != kFar && h > kTouchLeave) return Player_fly_low(task);
      break;
  }
  // Up wins when up and down are both held. Touch is left out, so it keeps the level aim that
  // Player_fly_touch set on entry.
  if (S != Fly::kTouch) aimToward(task, (in & kUp) ? kAimUp : (in & kDown) ? kAimDown : kAimLevel);
  if (in & kGrenade) {
    pw->state_b6 = (pw->flags_c & kModifierHeld) ? 1 : 0;
    pw->no_grenade_timer = kGrenadeLock;
    Player_throw_make(task, kFlightGrenadeAngle, kFlightGrenadeX, kFlightGrenadeY);
  }
  Obj_move_ride(task);
  // This has to follow the move, since it compares the new position with the previous one.
  flightClass(task);
  // The rise and the sink end with their motion, for the next frame.
  if (Player_anim_step(task)) {
    // The entry routine is stored, not its step, so the next frame sets the new motion and posture
    // before flying on.
    if (S == Fly::kRise) task->step = Player_fly_level;
    if (S == Fly::kSink) task->step = Player_fly_low;
  }
  Player_update(task);
}

void flyInStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, "Player_fly_in");
  // The pad is emptied on every frame of the approach, so the player cannot steer until the target
  // column is reached.
  Pad_clear(pw->port);
  aimToward(task, kAimLevel);
  Pos_move(task);
  flightClass(task);
  if (Int16of(task->posLink->absX) >= pw->walk_target) return Player_fly_level(task);
  Player_anim_step(task);
  Player_update(task);
}

// The flight set-up common to the fly-in, free flight and the way back.
void flightPose(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Posture, motion and step are left to the caller, which sets them after this.
  pw->upper_routine = UpperRoutine::Player_substate;
  pw->turn_mode = 1;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Player_flight_aim_set(task, kAimLevel);
}

// The result is not looked at: when no task can be made, flight goes on without a flame. The
// sub-state entries do not call this, so changing between them adds no second flame.
void skyFire(TASK* task) { Task_make(task, SKY_FIRE_TASK, 0, "SKY_FIRE_TASK"); }

// The drift back into flight after a hop or an ejection, or after a hit
// survived: both speeds decay, then free flight at the motion's end.
template <bool Hit>
void backToFlightStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_step_note(task, Hit ? "Player_hit_survive_sky" : "Player_fly_reenter");
  pw->flags_b |= kKeepCondition;
  Player_release_seat_grab(task);
  // The timer is rewritten on each frame of the drift, so its countdown really starts when free
  // flight begins. The OR keeps bits already set and gives at least 20: a timer of 3 becomes 23.
  if (Hit)
    pw->invuln_timer = hook::Play_mode() == 1 ? 45 : 30;
  else
    pw->invuln_timer |= 0x14;
  TASK_POS& p = *task->posLink;
  p.vx = Decay_away(p.vx, 8);
  p.vy = Decay_away(p.vy, 8);
  Obj_move_ride(task);
  if (Player_anim_step(task)) {
    // The flame ends itself while its parent's hitStrength is set, so this must be cleared before
    // Player_sky_fly makes a new one.
    if (Hit) task->hitStrength = 0;
    task->step = Player_sky_fly;
  }
  Player_update(task);
}

// ---- the gun flame ----

constexpr int16_t kFirePriority[3] = {0, 0, -1};
// By aim index, then characters 0, 1, 4, 5 or characters 2, 3.
constexpr int16_t kFireHeight[3][2] = {{-2, -3}, {0, -1}, {-1, -2}};

bool rightHeld(const TASK* parent) { return (Pad_player_get(Player_work(parent)->port)->held & kRight) != 0; }

void skyFireStep(TASK* task) {
  TASK* parent = task->parent;
  const PLAYER_WORK* pw = Player_work(parent);
  if (pw->form != 3 || (pw->flags_a & (kSeated | kSeized)) || parent->hitStrength) Task_exit(task);
  SKY_FIRE_WORK* sw = Task_work<SKY_FIRE_WORK>(task);
  const uint8_t right = rightHeld(parent) ? 1 : 0;
  // The animation is set on a change of the pad alone; setting it every frame would keep
  // restarting it.
  if (right != sw->right) {
    sw->right = right;
    Anime_set(task, right ? kFireAnimRight : kFireAnim, 256);
  }
  // The high byte sorts the aim into down, level and up: 128 gives 0, 384 gives 1 and 640 gives 2.
  // An aim easing up from level passes 448 and 496, still index 1, and switches at 532.
  const uint8_t aim = static_cast<uint8_t>(Player_flight_aim(parent) >> 8);
  const uint8_t index = aim < 3 ? aim : 2;
  task->drawPriority = static_cast<int16_t>(parent->drawPriority + kFirePriority[index]);
  const bool tall = pw->character == 2 || pw->character == 3;
  task->posLink->y = Px(kFireHeight[index][tall ? 1 : 0]);
  Pos_update(task);
  Anime_exec(task);
}

}  // namespace

int16_t Player_screen_height(const TASK* task) {
  return static_cast<int16_t>(Int16of(task->posLink->absY) - Int16of(Camera_y));
}

uint16_t Player_flight_aim(const TASK* task) {
  const PLAYER_WORK* pw = Player_work(task);
  return static_cast<uint16_t>(pw->anim_vars[0] | pw->anim_vars[1] << 8);
}

void Player_flight_aim_set(TASK* task, uint16_t aim) {
  PLAYER_WORK* pw = w(task);
  // Low byte first: the level aim 384 is stored as 128 and 1.
  pw->anim_vars[0] = static_cast<uint8_t>(aim);
  pw->anim_vars[1] = static_cast<uint8_t>(aim >> 8);
}

void Player_parachute(TASK* task) {
  if (!parachuteMade(task)) return;
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, kRowParachute);
  pw->body_class = kClassAir;
  pw->state_b3 = 0;
  // Stored before the call, since the first step may already land or cut the parachute and install
  // another state.
  task->step = parachuteStep;
  parachuteStep(task);
}

void Player_parachute_cut(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->flags_a |= kBlink;
  Player_marker_start(task);
  TASK_POS& p = *task->posLink;
  p.vy = kCutLift;
  pw->state_b3 = 3;
  Player_anim_by_cond(task, kRowJumpUp);
  p.vx = 0;
  pw->posture = kPostureStand;
  pw->body_class = kClassAir;
  task->step = cutStep;
  cutStep(task);
}

void Player_drop_in(TASK* task) {
  if (!parachuteMade(task)) return;
  PLAYER_WORK* pw = w(task);
  pw->state_b3 = 0;
  Player_anim_by_cond(task, kRowDropIn);
  pw->posture = kPostureSteer;
  pw->turn_mode = 2;
  pw->body_class = 0;
  pw->upper_routine = UpperRoutine::Player_substate;
  task->posLink->vx = task->posLink->vy = 0;
  task->step = dropInStep;
  dropInStep(task);
}

void Player_drop_steer(TASK* task) {
  // state_b3 is not touched here: both ways in, the drop-in and the ejection, have already set it
  // to 1.
  Player_anim_by_cond(task, kRowParachute);
  w(task)->body_class = kClassAir;
  task->step = steerStep;
  steerStep(task);
}

void Player_eject_descent(TASK* task) {
  if (!parachuteMade(task)) return;
  w(task)->state_b3 = 1;
  Player_drop_steer(task);
}

void Player_fly_in(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->flags_a |= kBlink;
  Player_marker_start(task);
  skyFire(task);
  flightPose(task);
  TASK_POS& p = *task->posLink;
  // The place the player was put becomes the target, so it must be read before the shift to the
  // left edge. With the edge at -32 and a target of 200, the 232 px take 47 frames at 5 px.
  pw->walk_target = Int16of(p.absX);
  // 32 px left of the screen's left edge, in the player's own frame.
  const int32_t edge = Px(Int16of(Camera_x) + View.visibleLeft - 32);
  // The shift is worked out in absolute positions and added to the local x, which holds whatever
  // frame the player is linked to. Pos_update then brings absX up to date for the first step.
  p.x = Add32(p.x, Sub32(edge, p.absX));
  Pos_update(task);
  p.vx = kFlyInSpeed;
  p.vy = 0;
  Player_anim_set(task, kMotionFlyLevel);
  pw->posture = kPostureFlyIn;
  task->step = flyInStep;
  flyInStep(task);
}

void Player_sky_fly(TASK* task) {
  w(task)->flags_a |= kBlink;
  skyFire(task);
  flightPose(task);
  Player_fly_level(task);
}

void Player_fly_level(TASK* task) { flyEnter(task, kMotionFlyLevel, kPostureFlyHigh, flyStep<Fly::kLevel>); }
void Player_fly_sink(TASK* task) { flyEnter(task, kMotionFlySink, kPostureFlyLow, flyStep<Fly::kSink>); }
void Player_fly_low(TASK* task) { flyEnter(task, kMotionFlyLow, kPostureFlyLow, flyStep<Fly::kLow>); }
void Player_fly_rise(TASK* task) { flyEnter(task, kMotionFlyRise, kPostureFlyHigh, flyStep<Fly::kRise>); }
void Player_fly_touch(TASK* task) {
  Player_flight_aim_set(task, kAimLevel);
  flyEnter(task, kMotionFlyTouch, kPostureFlyLow, flyStep<Fly::kTouch>);
}

void Player_fly_reenter(TASK* task) {
  PLAYER_WORK* pw = w(task);
  flightPose(task);
  const uint16_t m = Motion_row_entry(kRowFlightReenter, Weapon_class(pw->weapon));
  Player_anim_set(task, m);
  pw->posture = kPostureFlyHigh;
  task->step = backToFlightStep<false>;
  task->step(task);
}

void Player_hit_survive_sky(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_sound(kHitSound);
  pw->upper_routine = UpperRoutine::Player_substate;
  pw->turn_mode = 1;
  pw->body_class = 0;
  pw->upper_dx = pw->upper_dy = 0;
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  Player_flight_aim_set(task, kAimLevel);
  Player_anim_by_wclass(task, kSurviveSkyMotions);
  pw->posture = kPostureFlyHigh;
  task->step = backToFlightStep<true>;
  task->step(task);
}

void SKY_FIRE_TASK(TASK* task) {
  Obj_set(task, kFireBank);
  Obj_at_parent(task, 0, 0);
  Pal_set(task, kFirePalette, 0);
  Anime_set(task, kFireAnim, 256);
  // Matches the animation set just above. If right is already held, the first step sees the
  // difference and switches at once.
  Task_work<SKY_FIRE_WORK>(task)->right = 0;
  task->step = skyFireStep;
  skyFireStep(task);
}

}  // namespace player

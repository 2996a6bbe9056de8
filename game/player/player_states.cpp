// The lower-body states of a player on foot: ground, air and crouch.
#include "game/player/player_states.h"

#include "game/common/task_steps.h"
#include "game/core/random.h"
#include "game/core/stage.h"
#include "game/data/hit_def.h"
#include "game/player/player_anim.h"
#include "game/player/player_move.h"
#include "game/player/player_pad.h"
#include "game/player/player_strike.h"
#include "game/player/player_update.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "game/world/world_links.h"

namespace player {

// Runs the legs of a player on foot as a state machine whose entry functions pick a motion row and
// fields, and whose step functions read input each frame. A step first tries its exits in order of
// priority and returns as soon as one is taken, because the entry has already run the new state's
// step in that frame. If none is taken it moves, advances the row and calls Player_update, and the
// row's end may install a follow-up for the next frame. The states share a few work fields under
// different meanings, so an entry must write the ones its step reads.
const HIT_DEF kMorphBox{6, 1, nullptr, 0, 0, {-8, 0, 19, 14}, nullptr};

namespace {

constexpr uint16_t kDirections = kLeft | kRight;
constexpr uint16_t kActions = kFire | kGrenade | kModifier;
constexpr uint8_t kAirGroundClass = 8;
constexpr int16_t kWalkAnimSpeed = 449, kWalkAnimSpeedFast = 592;
constexpr uint8_t kKnifeGroundClass = 5;
constexpr uint16_t kFwdJumpFrames = 60;
constexpr uint16_t kStretch1 = 0x1, kStretch2 = 0x2;
constexpr int32_t kDropDepth = -(16 << 16);

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
// Zeroed by Player_crouch_action and read by crouchActionStep, where nonzero opens the rest of the
// row to a new action.
uint8_t& cancelFlag(PLAYER_WORK* pw) { return pw->anim_vars[2]; }  // saved variable 0
uint8_t& idleCounter(PLAYER_WORK* pw) { return pw->state_b4; }
// The same field as the walk's frame count in walkStep, so each air entry has to write it before
// its step runs.
uint16_t& airCounter(PLAYER_WORK* pw) { return pw->state_timer2; }
uint8_t& holdKind(PLAYER_WORK* pw) { return pw->state_b9; }
void upperDefault(PLAYER_WORK* pw) { pw->upper_routine = UpperRoutine::Player_substate; }

// The tails: the move, the row's frame (the row's end installs `next`), the
// update.
void groundTail(TASK* task, TaskFn next) {
  Obj_move_ground_ride(task);
  // A null `next` lets the row's end pass unnoticed, as standing and walking need.
  if (Player_anim_step(task) && next) task->step = next;
  Player_update(task);
}

// (a)-(c) of the ground steps; true when one of them changed state.
bool groundChecks(TASK* task, uint16_t in) {
  // Losing the ground beats a jump, and a jump beats down. On true the caller must return at once,
  // or two states would move the player in one frame.
  if (!Task_on_ground(task)) {
    Player_fall(task);
    return true;
  }
  if (in & kJump) {
    (in & kDirections) ? Player_jump_fwd(task) : Player_jump_up(task);
    return true;
  }
  if (in & kDown) {
    Player_crouch(task);
    return true;
  }
  return false;
}

void poseIfHas(TASK* task, uint32_t row) {
  // Does not look for the row itself; callers ask Player_anim_has first. Clearing kSubstate shuts
  // standStep's idle block until the bit is set again.
  w(task)->flags_a &= static_cast<uint8_t>(~kSubstate);
  Player_pose(task, row);
}

// ---- steps ----
void standStep(TASK* task) {
  Player_step_note(task, "Player_stand");
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  if (groundChecks(task, in)) return;
  if (in & kDirections) return Player_walk(task);
  if (Player_special_or_strike(task, in)) return;
  if (pw->flags_a & kSubstate) {
    uint8_t& idle = idleCounter(pw);
    // Stops at 255, since the byte would otherwise wrap to 0 and start the wait over.
    if (idle < 255) ++idle;
    // The chance grows with time: the limit is 0 at count 30 and 225 at count 255. A draw of 100,
    // for example, passes from count 131 on, where the limit is 101.
    if (idle >= 30 && Rand_get() < idle - 30) {
      // A second draw prefers kRowFidget2; when it fails or the row is missing, kRowFidget is
      // tried, and with neither row the checks below still run.
      if (Rand_get() < 0x4000 && Player_anim_has(task, kRowFidget2)) return poseIfHas(task, kRowFidget2);
      if (Player_anim_has(task, kRowFidget)) return poseIfHas(task, kRowFidget);
    }
    // Not random: it plays as soon as the stage has ended and this port's clear bit is set, bit 0
    // for port 0 and bit 1 for port 1.
    if (Stage_end() && (Clear_flags_get() & (1u << (pw->port & 1))) && Player_anim_has(task, kRowVictory))
      return poseIfHas(task, kRowVictory);
    const uint16_t flags = Scroll_flags();
    // Each stretch makes its own draw, so with both flags set a failed first draw still leaves the
    // second its chance.
    if ((flags & kStretch1) && Rand_get() < 256 && Player_anim_has(task, kRowStretch1))
      return poseIfHas(task, kRowStretch1);
    if ((flags & kStretch2) && Rand_get() < 256 && Player_anim_has(task, kRowStretch2))
      return poseIfHas(task, kRowStretch2);
  }
  task->groundSpeed = 0;
  groundTail(task, nullptr);
}

void poseStep(TASK* task) {
  Player_step_note(task, "Player_pose");
  const uint16_t in = Player_input(task);
  if (groundChecks(task, in)) return;
  if (in & kDirections) return Player_walk(task);
  // Player_stand runs standStep in the same frame, and that step handles the fire, grenade or
  // modifier that broke the pose.
  if (in & kActions) return Player_stand(task);
  groundTail(task, Player_stand);
}

void walkStep(TASK* task) {
  Player_step_note(task, "Player_walk");
  PLAYER_WORK* pw = w(task);
  uint16_t& walked = pw->state_timer2;
  if (walked < 255) ++walked;
  // Player_walk sets 63 and the halving gives 31, 15, 7, 3, 1, 0, so the value is spent on the
  // sixth step. It tells a short tap from a real walk at the bottom of this step.
  pw->state_timer >>= 1;
  // Chosen anew each frame, before the row advances, so the legs change pace as soon as the ground
  // attribute changes to or from 8.
  task->animeLink->speed = task->groundAttr == kAirGroundClass ? kWalkAnimSpeedFast : kWalkAnimSpeed;
  const uint16_t in = Player_input(task);
  if (groundChecks(task, in)) return;
  // Result 1 turns around and 2 restarts the walk with its timer back at 63; only other results
  // reach the turn request below.
  switch (Player_turn_check(task)) {
    case 1: return Player_turn(task);
    case 2: return Player_walk(task);
    default: break;
  }
  if (pw->flags_a & kTurnRequest) return Player_walk_back(task);
  if (in & kDirections) {
    if (Player_special_or_strike(task, in)) return;
    Player_ground_speed_walk(task, in);
    return groundTail(task, nullptr);
  }
  // Letting go within the first five steps goes straight to Player_stand; later, Player_land may
  // play the settling row first. Fire or grenade without a direction is picked up by the stand
  // step.
  pw->state_timer ? Player_stand(task) : Player_land(task);
}

void walkBackStep(TASK* task) {
  Player_step_note(task, "Player_walk_back");
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  if (groundChecks(task, in)) return;
  const bool asked = (pw->flags_a & kTurnRequest) != 0;
  // With turn_mode 1 a pending request becomes a real turn. With turn_mode 2, or once the request
  // is gone, the normal walk resumes, so walking backwards goes on only while a request stands in
  // another mode such as 0.
  if (pw->turn_mode == 1 && asked) return Player_turn(task);
  if (pw->turn_mode == 2 || !asked) return Player_walk(task);
  if (!(in & kDirections)) return Player_stand(task);
  if (Player_special_or_strike(task, in)) return;
  Player_ground_speed_walk(task, in);
  groundTail(task, nullptr);
}

void turnStep(TASK* task) {
  Player_step_note(task, "Player_turn");
  const uint16_t in = Player_input(task);
  if (groundChecks(task, in)) return;
  // An action cuts the turn short by going to the walk, where it can be carried out; otherwise the
  // walk waits for the row's end.
  if (in & kActions) return Player_walk(task);
  Player_ground_speed_mid(task, in);
  groundTail(task, Player_walk);
}

// The air step; from a jump the air counter's end installs the fall.
void airStep(TASK* task, bool jump) {
  PLAYER_WORK* pw = w(task);
  Player_air_control(task, Player_input(task));
  Player_move_air(task);
  Player_anim_step(task);
  uint16_t& counter = airCounter(pw);
  // The test keeps the unsigned counter from wrapping below 0. A forward jump starts at 60 and
  // reaches 0 on its sixtieth step; a vertical jump starts at 0, so its first step already
  // installs the fall.
  if (counter) --counter;
  // Landing is tested before the counter, so touching the ground on the last counted frame lands
  // rather than falls. Both outcomes are only installed, which lets Player_update finish this
  // frame.
  if (Task_on_ground(task))
    task->step = Player_land;
  else if (jump && counter == 0)
    task->step = Player_fall;
  Player_update(task);
}
void jumpStep(TASK* task) {
  // Both jumps share this step, so body_class, set by the entry, tells them apart.
  Player_step_note(task, w(task)->body_class == kClassJumpFwd ? "Player_jump_fwd" : "Player_jump_up");
  airStep(task, true);
}
void fallStep(TASK* task) {
  Player_step_note(task, "Player_fall");
  airStep(task, false);
}

// ---- crouch steps ----
// Whether the idle checks (not on ground, jump, down released, grenade,
// fire, and the direction when `walk`) changed state.
bool crouchChecks(TASK* task, uint16_t in, bool walk, bool fire) {
  // Grenade beats fire and fire beats crawling when several are held. As with groundChecks, true
  // means another state has already run and the caller must return.
  if (!Task_on_ground(task)) {
    Player_crouch_drop(task);
    return true;
  }
  if (in & kJump) {
    Player_jump_crouch(task);
    return true;
  }
  if (!(in & kDown)) {
    Player_rise(task);
    return true;
  }
  if (in & kGrenade) {
    Player_crouch_throw(task);
    return true;
  }
  if (fire && (in & kFire)) {
    Player_crouch_fire(task);
    return true;
  }
  if (walk && (in & kDirections)) {
    Player_crouch_walk(task);
    return true;
  }
  return false;
}

void crouchTail(TASK* task, TaskFn next) {
  // Cleared before groundTail moves the player, so speed left from a walk or crawl does not make a
  // crouching player slide.
  task->groundSpeed = 0;
  groundTail(task, next);
}

void crouchStep(TASK* task) {
  Player_step_note(task, "Player_crouch");
  const uint16_t in = Player_input(task);
  // Releasing down is not an exit here: the crouch row plays out, and the idle step after it makes
  // the player rise. Unlike the later crouch states, this one can still jump forward, and it falls
  // without the drop.
  if (!Task_on_ground(task)) return Player_fall(task);
  if (in & kJump) return (in & kDirections) ? Player_jump_fwd(task) : Player_jump_up(task);
  if (in & kGrenade) return Player_crouch_throw(task);
  if (in & kFire) return Player_crouch_fire(task);
  crouchTail(task, Player_crouch_idle6);
}

void crouchIdleStep(TASK* task) {
  Player_step_note(task, "Player_crouch_idle");
  if (crouchChecks(task, Player_input(task), true, true)) return;
  // Whichever row the idle began with, 6, 7 or 8, its end goes on with row 6.
  crouchTail(task, Player_crouch_idle6);
}

void crouchWalkStep(TASK* task) {
  Player_step_note(task, "Player_crouch_walk");
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  if (!Task_on_ground(task)) return Player_crouch_drop(task);
  if (in & kJump) return Player_jump_crouch(task);
  if (!(in & kDown)) return Player_rise(task);
  if (pw->turn_mode == 1 && (pw->flags_a & kTurnRequest)) return Player_crouch_turn(task);
  // Stopping enters the idle before fire and grenade are looked at; the idle step, run at once,
  // reads them itself.
  if (!(in & kDirections)) return Player_crouch_idle(task, kRowCrouchIdle);
  if (in & kGrenade) return Player_crouch_throw(task);
  if (in & kFire) return Player_crouch_fire(task);
  Player_ground_speed_slow(task, in);
  // Uses groundTail directly, because crouchTail would wipe the crawl speed just set.
  groundTail(task, Player_crouch_idle6);
}

void crouchTurnStep(TASK* task) {
  Player_step_note(task, "Player_crouch_turn");
  // Crawling is off until the turn row has ended, so a held direction cannot cut it.
  if (crouchChecks(task, Player_input(task), false, true)) return;
  crouchTail(task, Player_crouch_idle6);
}

void crouchActionStep(TASK* task) {
  Player_step_note(task, "Player_crouch_action");
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  if (!Task_on_ground(task)) return Player_crouch_drop(task);
  if (in & kJump) return Player_jump_crouch(task);
  if (pw->turn_mode == 1 && (pw->flags_a & kTurnRequest)) return Player_crouch_turn(task);
  // The entry leaves 1 in state_timer for firing and 0 for throwing; both actions share this step.
  const bool firing = pw->state_timer == 1;
  // Until the flag is set, letting go of down does not end the action, though a lost ground, a
  // jump or a turn does. Afterwards turn_mode 2 bars the turn above, and a further grenade or shot
  // is taken from pad_seen, not from this frame's input.
  if (cancelFlag(pw)) {
    pw->turn_mode = 2;
    if (!(in & kDown)) return Player_rise(task);
    if (pw->pad_seen & kGrenade) return Player_crouch_throw(task);
    if (pw->pad_seen & kFire) return Player_crouch_fire(task);
  }
  // Firing breaks off at once when the ammo is gone or the weapon switch is pressed; a throw
  // ignores both.
  if (firing && (pw->ammo == 0 || (in & kWeaponSwitch))) return Player_crouch_idle(task, kRowCrouchFired);
  crouchTail(task, firing ? Player_crouch_idle7 : Player_crouch_idle8);
}

void crouchMorphStep(TASK* task) {
  Player_step_note(task, "Player_crouch_morph");
  task->hitDef = &kMorphBox;
  // Fire is switched off in the morph, while a grenade, a jump, a crawl or letting go of down
  // still leaves it.
  if (crouchChecks(task, Player_input(task), true, false)) return;
  crouchTail(task, Player_crouch_idle7);
}

// Run by the crouch entries that hold still. Player_crouch_walk and Player_crouch_turn skip it and
// carry on with the fields of the crouch state they leave.
void crouchSettings(TASK* task) {
  PLAYER_WORK* pw = w(task);
  upperDefault(pw);
  pw->posture = kPostureCrouch;
  pw->turn_mode = 1;
  pw->body_class = kClassWhole;
  task->groundSpeed = 0;
}

}  // namespace

// Weapons with no case of their own share row 15, such as the runner (13) and the bounding bomb
// (14), while the heavy shell (15) shares row 16 with kinds 2 and 7.
uint32_t Crouch_fire_row(uint8_t weapon) {
  switch (weapon) {
    case 2:
    case 7:
    case 15: return 16;
    case 4:
    case 9: return 17;
    case 6:
    case 11: return 18;
    case 5:
    case 10: return 19;
    case 18: return 20;
    case 19: return 29;
    default: return 15;
  }
}

// ---- ground and air entries ----
void Player_stand(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, kRowStand);
  // Unlike Player_pose, standing leaves upper_routine, upper_state and turn_mode alone, so an
  // upper-body action begun while walking can go on.
  idleCounter(pw) = 0;
  task->groundSpeed = 0;
  pw->body_class = kClassStand;
  pw->posture = kPostureStand;
  holdKind(pw) = 0;
  Task_enter(task, standStep);
}

// Takes over the whole body: the upper state, its offsets and the turn mode are reset, so nothing
// of an earlier upper-body action shows in the pose. The row's end returns to Player_stand.
void Player_pose(TASK* task, uint32_t row) {
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, row);
  upperDefault(pw);
  task->groundSpeed = 0;
  pw->state_timer2 = 0;
  pw->posture = kPostureStand;
  pw->turn_mode = 1;
  pw->upper_state = 0;
  idleCounter(pw) = 0;
  pw->body_class = kClassWhole;
  pw->upper_dx = pw->upper_dy = 0;
  Task_enter(task, poseStep);
}

void Player_rise(TASK* task) { Player_pose(task, kRowRise); }

void Player_land(TASK* task) {
  const PLAYER_WORK* pw = w(task);
  // The settling row plays only when the upper body is free: kSubstate set and upper_state not 1.
  // Otherwise the player stands at once and the upper action is not reset.
  if (pw->upper_state != 1 && (pw->flags_a & kSubstate) && Player_anim_has(task, kRowSettle))
    return Player_pose(task, kRowSettle);
  Player_stand(task);
}

void Player_walk(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, kRowWalk);
  // Start value of the tap test in walkStep, which halves it on every step.
  pw->state_timer = 63;
  pw->body_class = kClassWalk;
  pw->posture = kPostureStand;
  pw->anim_vars[3] = 0;  // saved variable 2
  Task_enter(task, walkStep);
}

void Player_walk_back(TASK* task) {
  // Sets no other field, so coming from walkStep the body class and posture of the walk stay in
  // force.
  Player_anim_by_cond(task, kRowWalkBack);
  Task_enter(task, walkBackStep);
}

void Player_turn(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_face_flip(task);
  // The flip has answered the request; left set, it would ask for another turn on the next walk.
  pw->flags_a &= static_cast<uint8_t>(~kTurnRequest);
  Player_anim_by_cond(task, pw->upper_state == 1 ? kRowTurnUp : kRowTurn);
  upperDefault(pw);
  pw->turn_mode = 1;
  pw->posture = kPostureStand;
  pw->body_class = kClassWhole;
  Task_enter(task, turnStep);
}

void Player_jump_up(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Drops the run-up speed before the jump starts; Player_jump_fwd leaves vx alone to keep it.
  task->posLink->vx = 0;
  Player_jump_start(task);
  Player_anim_by_cond(task, kRowJumpUp);
  pw->body_class = kClassAir;
  pw->posture = kPostureStand;
  holdKind(pw) = 0;
  airCounter(pw) = 0;
  Task_enter(task, jumpStep);
}

void Player_jump_fwd(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_jump_start(task);
  Player_anim_by_cond(task, kRowJumpFwd);
  pw->body_class = kClassJumpFwd;
  pw->posture = kPostureStand;
  holdKind(pw) = 0;
  airCounter(pw) = kFwdJumpFrames;
  Task_enter(task, jumpStep);
}

// Row 11 exists for no condition: a vertical jump.
void Player_jump_crouch(TASK* task) { Player_jump_up(task); }

void Player_fall(TASK* task) {
  // Velocity is left untouched, so a player who walks off an edge keeps its motion. The row is
  // that of the vertical jump.
  PLAYER_WORK* pw = w(task);
  pw->body_class = kClassAir;
  pw->posture = kPostureStand;
  Player_anim_by_cond(task, kRowJumpUp);
  holdKind(pw) = 0;
  airCounter(pw) = 0;
  Task_enter(task, fallStep);
}

// ---- crouch entries ----
void Player_crouch(TASK* task) {
  Player_anim_by_cond(task, kRowCrouchDown);
  crouchSettings(task);
  Task_enter(task, crouchStep);
}

void Player_crouch_idle(TASK* task, uint32_t row) {
  Player_anim_by_cond(task, row);
  crouchSettings(task);
  Task_enter(task, crouchIdleStep);
}
void Player_crouch_idle6(TASK* task) { Player_crouch_idle(task, kRowCrouchIdle); }
void Player_crouch_idle7(TASK* task) { Player_crouch_idle(task, kRowCrouchFired); }
void Player_crouch_idle8(TASK* task) { Player_crouch_idle(task, kRowCrouchThrown); }

void Player_crouch_walk(TASK* task) {
  Player_anim_by_cond(task, kRowCrawl);
  Task_enter(task, crouchWalkStep);
}

void Player_crouch_turn(TASK* task) {
  Player_face_flip(task);
  // Cleared for the same reason as in Player_turn: crawling would otherwise turn straight back.
  w(task)->flags_a &= static_cast<uint8_t>(~kTurnRequest);
  Player_anim_by_cond(task, kRowCrouchTurn);
  Task_enter(task, crouchTurnStep);
}

void Player_crouch_throw(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Takes up the press that started the throw, since crouchActionStep looks in pad_seen for the
  // next one.
  Player_pad_consume(task, kGrenade);
  pw->state_b6 = (pw->flags_c & kModifierHeld) ? 1 : 0;
  pw->turn_mode = 2;
  // Marks a throw for crouchActionStep, which picks the idle row after it by this value.
  pw->state_timer = 0;
  Player_crouch_action(task, kRowCrouchThrow);
}

void Player_crouch_fire(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->turn_mode = 2;
  Player_pad_consume(task, kFire);
  pw->state_timer = 1;
  uint32_t row = Crouch_fire_row(pw->weapon);
  if (pw->flags_a & kMelee) {
    pw->turn_mode = 0;
    const bool second = (pw->flags_a & kKnifeAlternate) != 0;
    // Flips on every melee strike, even if the row turns out to be missing, so strikes alternate.
    // With the flag clear the first uses row 30 and the next 29; on ground attribute 5 or with the
    // modifier held they are 38 and 37.
    pw->flags_a ^= kKnifeAlternate;
    const bool low = task->groundAttr == kKnifeGroundClass || (pw->flags_c & kModifierHeld);
    const uint32_t knife = low ? (second ? 37 : 38) : (second ? 29 : 30);
    // Without the knife row the weapon's own fire row from above stays in use.
    if (Player_anim_has(task, knife)) row = knife;
  }
  Player_crouch_action(task, row);
}

void Player_crouch_action(TASK* task, uint32_t row) {
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, row);
  crouchSettings(task);
  // Must come before Task_enter, which runs the step at once: a flag left from an earlier action
  // would open the cancel on the first frame. The caller has to have set state_timer already.
  cancelFlag(pw) = 0;
  Task_enter(task, crouchActionStep);
}

void Player_crouch_drop(TASK* task) {
  // Moves the player by 16 whole units of 16.16 fixed point in a single call, then starts an
  // ordinary fall from there.
  task->posLink->vy = kDropDepth;
  Obj_move_ride(task);
  // Player_fall keeps whatever velocity it finds, so without this the one-time drop would carry on
  // as falling speed.
  task->posLink->vy = 0;
  Player_fall(task);
}

void Player_crouch_morph(TASK* task) {
  // Selects the motion by its number instead of through the condition, as the row-based entries
  // do.
  Player_anim_set(task, kMotionMorph);
  crouchSettings(task);
  Task_enter(task, crouchMorphStep);
}

}  // namespace player

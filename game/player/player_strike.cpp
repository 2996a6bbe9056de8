// The standing strike, the special move and the grab-and-throw.
#include "game/player/player_strike.h"

#include "game/common/task_steps.h"
#include "game/core/score.h"
#include "game/player/player_anim.h"
#include "game/player/player_body.h"
#include "game/player/player_move.h"
#include "game/player/player_pad.h"
#include "game/player/player_popup.h"
#include "game/player/player_services.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/world/item.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace player {

// Chooses and runs a player's blows on the ground. Player_special_or_strike picks a row through
// one of the two checks and enters the state by Player_grab_move or Player_strike; from then on
// task->step names the function for the next frame. The hold kind in state_b9 carries the choice
// from Player_special_check to Player_grab_move, so the check has to run first, and
// Player_special_ask has to set the request before that. A step that stays in its state ends with
// Player_update, which runs the upper body and may replace the step again. The combo count and its
// timer outlast a single throw.
PlayerStrikeLinks gPlayerStrikeLinks;

// Each entry doubles the one before in decimal digits, so 0x8000 (8000) is followed by 0x16000
// (16000) and not by 0x10000. The index is the combo count, which throwScore holds at kComboTop or
// below.
const uint32_t Throw_scores[5] = {0x1000, 0x2000, 0x4000, 0x8000, 0x16000};

namespace {

constexpr uint16_t kDirections = kLeft | kRight;
constexpr uint16_t kAskPresses = kUp | kFire;
// Down, left, right, fire or grenade cut a blow short once it may be.
constexpr uint16_t kCutPresses = kDown | kLeft | kRight | kFire | kGrenade;
constexpr uint8_t kStrikeGroundClass = 5, kNoSpecialGroundClass = 7, kFastGroundClass = 8;
constexpr uint8_t kClassSpecial = 7;
// Zero means no hold. While the kind is not zero, the aim and rest routines of the upper body
// start no grenade or shot, and Player_switch_step ignores the weapon switch.
constexpr uint8_t kHoldSpecial = 1, kHoldGrab = 2, kHoldThrow = 3;
constexpr uint8_t kHeldOnly = 7;  // a kind class grabbed without a throw
constexpr uint16_t kThrowInvulnFrames = 44;
constexpr uint8_t kComboFrames = 45, kComboEndFrames = 30, kComboTop = 4;
constexpr uint16_t kThrowGauge = 32, kGaugeQuarter = 0x1000;
constexpr uint8_t kNoScore = 0x80;
constexpr uint16_t kFollowThroughPlays = 5;
constexpr int16_t kWalkAnimSpeed = 449, kWalkAnimSpeedFast = 592;

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
bool facesLeft(const TASK* task) { return (task->drawFlags & kMirrored) != 0; }
// The legs and the upper body share this flag: starting a blow on either side clears it, and a
// press can cut the blow short once it is up.
uint8_t& cancelFlag(PLAYER_WORK* pw) { return pw->anim_vars[2]; }  // saved variable 0
uint8_t& holdKind(PLAYER_WORK* pw) { return pw->state_b9; }
uint8_t& combo(PLAYER_WORK* pw) { return pw->state_b7; }
uint8_t& comboTimer(PLAYER_WORK* pw) { return pw->state_b8; }
uint16_t& plays(PLAYER_WORK* pw) { return pw->state_timer2; }

void jump(TASK* task, uint16_t in) { (in & kDirections) ? Player_jump_fwd(task) : Player_jump_up(task); }

// The move along the ground, the row's frame (its end installs `next`), the
// update.
void tail(TASK* task, TaskFn next) {
  Obj_move_ground_ride(task);
  // With a null next the row's end changes nothing and the current step stays installed, as the
  // special states need.
  if (Player_anim_step(task) && next) task->step = next;
  // Last, because the update may install a ride, seizure or death step, which must win over next.
  Player_update(task);
}

// A task the grab may take: the kind classes 0 and 6 cannot be held.
bool holdable(const TASK* t) { return t && t->kindClass != 0 && t->kindClass != 6; }

// ---- strike ----
void strikeStep(TASK* task) {
  Player_step_note(task, "Player_strike");
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  // Fire is spent before Player_update runs the upper body. The copy in `in` was read earlier, so
  // the same press can still cut the strike below.
  Player_pad_consume(task, kFire);
  if (!Task_on_ground(task)) return Player_fall(task);
  if (in & kJump) return jump(task, in);
  if (cancelFlag(pw)) {
    pw->turn_mode = 1;
    // Returns past tail, so the rest of this frame belongs to the stand state and this step does
    // not run its own move and update as well.
    if (in & kCutPresses) return Player_stand(task);
  }
  tail(task, Player_stand);
}

// ---- special move (hold kind 1): stand, or walk while holding ----
void specialEntryStep(TASK* task);
void specialTowardStep(TASK* task);
void specialAwayStep(TASK* task);

// True means another state has already taken over and the caller must return at once. The fall is
// tested before the jump, so a player who has left the ground cannot jump from here.
bool specialChecks(TASK* task, uint16_t in) {
  Player_pad_consume(task, kFire);
  if (!Task_on_ground(task)) {
    Player_fall(task);
    return true;
  }
  if (in & kJump) {
    jump(task, in);
    return true;
  }
  // The upper body's special step zeroes the hold kind when its row ends or the legs go airborne.
  // It runs inside Player_update, after the legs, so the legs see the zero on their next step and
  // stand.
  if (task->groundAttr == kNoSpecialGroundClass || holdKind(w(task)) == 0) {
    Player_stand(task);
    return true;
  }
  return false;
}

void specialStill(TASK* task) {
  task->groundSpeed = 0;
  tail(task, nullptr);
}

// Row 0 means no change of direction: the row being played and the installed step go on, and just
// the speed and the movement are renewed.
void specialWalk(TASK* task, uint16_t in, uint32_t row, TaskFn next) {
  if (row) {
    Player_anim_by_cond(task, row);
    task->step = next;
  }
  // Set on each walking frame, since the ground class can change underfoot.
  task->animeLink->speed = task->groundAttr == kFastGroundClass ? kWalkAnimSpeedFast : kWalkAnimSpeed;
  Player_ground_speed_walk(task, in);
  tail(task, nullptr);
}

void specialBack(TASK* task) {
  Player_anim_by_cond(task, kRowStand);
  task->step = specialEntryStep;
  specialStill(task);
}

// The walk while holding: by sub-step, the held direction (left first) and
// the facing, the row and the next sub-step.
enum SubStep : uint8_t { kEntry, kToward, kAway };
// Example: from kEntry, facing left with right pressed, row 41 starts and the next step is
// specialAwayStep. Pairs that would keep the present sub-step, such as kToward with a press the
// way the player faces, are left out on purpose, so the walking row is not restarted.
struct SpecialSwitch {
  SubStep from;
  uint16_t press;
  bool facingLeft;
  uint32_t row;
  SubStep to;
};
constexpr SpecialSwitch kSpecialSwitches[] = {
    {kEntry, kLeft, true, 41, kToward},   {kEntry, kLeft, false, 40, kAway},   {kEntry, kRight, true, 41, kAway},
    {kEntry, kRight, false, 40, kToward}, {kToward, kLeft, false, 40, kAway},  {kToward, kRight, true, 41, kAway},
    {kAway, kLeft, true, 40, kToward},    {kAway, kRight, false, 41, kToward},
};
// Indexed by SubStep, as are the names below, so both must keep the order of the enum.
constexpr TaskFn kSpecialSteps[3] = {specialEntryStep, specialTowardStep, specialAwayStep};
constexpr const char* kSpecialNames[3] = {"Player_special", "Player_special_toward", "Player_special_away"};

void specialStep(TASK* task, SubStep sub) {
  Player_step_note(task, kSpecialNames[sub]);
  const uint16_t in = Player_input(task);
  if (specialChecks(task, in)) return;
  // Without the cancel flag or a direction the player stands. From kEntry the stand row is already
  // playing and is left alone; the walking sub-steps have to start it again.
  if (!cancelFlag(w(task)) || !(in & kDirections)) return sub == kEntry ? specialStill(task) : specialBack(task);
  const uint16_t press = (in & kLeft) ? kLeft : kRight;
  for (const SpecialSwitch& s : kSpecialSwitches)
    if (s.from == sub && s.press == press && s.facingLeft == facesLeft(task))
      return specialWalk(task, in, s.row, kSpecialSteps[s.to]);
  // No entry matched, so the walk goes on in the same sub-step.
  specialWalk(task, in, 0, nullptr);
}

void specialEntryStep(TASK* task) { specialStep(task, kEntry); }
void specialTowardStep(TASK* task) { specialStep(task, kToward); }
void specialAwayStep(TASK* task) { specialStep(task, kAway); }

// ---- grab, release and follow-through (hold kinds 2 and 3) ----
// Both follow-throughs: a cut press once the cancel flag is up stands at
// once; the row's end goes on as `atEnd` says.
void followThrough(TASK* task, const char* name, void (*atEnd)(TASK*, PLAYER_WORK*)) {
  Player_step_note(task, name);
  PLAYER_WORK* pw = w(task);
  const uint16_t in = Player_input(task);
  if (cancelFlag(pw) && (in & kCutPresses)) {
    // Leaves character 5 a shorter window, 30 frames in place of what remains of 45, to start the
    // next throw of the combo.
    comboTimer(pw) = kComboEndFrames;
    return Player_stand(task);
  }
  Obj_move_ground_ride(task);
  if (Player_anim_step(task)) atEnd(task, pw);
  Player_update(task);
}

void followThrough2Step(TASK* task) {
  followThrough(task, "Player_follow_through2", [](TASK* t, PLAYER_WORK* pw) {
    // The first follow-through sets the count to 0 and starts the first play. The ends of plays 1
    // to 4 restart the row, and the fifth end makes the count 5 and stands.
    if (++plays(pw) >= kFollowThroughPlays)
      t->step = Player_stand;
    else
      Player_anim_by_cond(t, kRowFollowThrough);
  });
}

void followThrough1Step(TASK* task) {
  followThrough(task, "Player_follow_through", [](TASK* t, PLAYER_WORK* pw) {
    if (!Player_anim_has(t, kRowFollowThrough)) {
      t->step = Player_stand;
      return;
    }
    comboTimer(pw) = kComboEndFrames;
    // Zero lets Player_switch_step change weapons again while the follow-through plays.
    holdKind(pw) = 0;
    plays(pw) = 0;
    Player_anim_by_cond(t, kRowFollowThrough);
    t->step = followThrough2Step;
  });
}

void releaseStep(TASK* task) {
  Player_step_note(task, "Player_grab_release");
  PLAYER_WORK* pw = w(task);
  Player_input(task);
  Player_pad_consume(task, kFire);
  if (!Task_on_ground(task)) return Player_fall(task);
  Obj_move_ground_ride(task);
  if (Player_anim_step(task)) {
    // A body that was seized without a throw, or a character with no release row, goes back to
    // standing when the grab row ends.
    if (Player_anim_has(task, kRowGrabRelease) && holdKind(pw) != kHoldGrab) {
      // The carried body is launched on this signal.
      task->message[0] = 1;
      Player_anim_by_cond(task, kRowGrabRelease);
      task->step = followThrough1Step;
    } else {
      task->step = Player_stand;
    }
  }
  Player_update(task);
}

// The combo step's points, as many times over as the gauge has quarters
// (doubling), with their pop-up and sound; the combo rises.
void throwScore(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Read before the combo rises: the first throw takes entry 0, the second entry 1, and the fifth
  // and later ones entry 4 for as long as the combo lasts.
  const uint32_t score = Throw_scores[combo(pw)];
  if (combo(pw) < kComboTop) ++combo(pw);
  comboTimer(pw) = kComboFrames;
  Player_gauge_add(pw->port, kThrowGauge);
  // A gauge of 0x2800 holds two whole quarters, so 1 << 2 adds the points 4 times; below 0x1000
  // they are added once.
  const int times = 1 << (pw->gauge / kGaugeQuarter);
  // The points are added repeatedly because a binary product breaks packed decimal: 0x8000 times 2
  // is 0x10000, which reads as 10000 and not 16000. Port 0 gives mask 1 and port 1 mask 2.
  for (int i = 0; i < times; ++i) Score_add(score, static_cast<uint8_t>(1u << (pw->port & 1)));
  int16_t index = 0;
  TASK* popup = Popup_score_task(pw->port & 1, &score, &index);
  // DummyTask stands for a pop-up that was not made, and then there is nothing to place.
  if (popup != &DummyTask) Item_popup_place(popup, pw->port & 1, index);
  Player_sound(36);
}

// The thrower takes no hits while the seized body goes up.
void throwStart(TASK* task, TASK* target) {
  PLAYER_WORK* pw = w(task);
  task->hitDef = nullptr;
  // Player_protect_step counts this down and protects on the frame that reaches 0 too, so all 44
  // counts are covered.
  pw->invuln_timer = kThrowInvulnFrames;
  pw->flags_a |= kBlink;
  if (target) {
    TASK* body = Task_make(task, gPlayerStrikeLinks.Thrown_enemy_task, 16, "Thrown_enemy_task");
    Obj_set_child(task, body, 0, 0);
    *Task_work<TaskRef>(body) = Task_ref(target);
    // A target with this bit gives no points and also leaves the combo count and timer as they
    // were.
    if (!(target->attackFlags & kNoScore)) throwScore(task);
  }
  // Clears the launch signal, which may still be 1 from an earlier throw; releaseStep raises it
  // when the grab row ends.
  task->message[0] = 0;
}

}  // namespace

void Player_special_ask(TASK* task, uint16_t input) {
  PLAYER_WORK* pw = w(task);
  if (pw->character != 4 && pw->character != 5) {
    pw->flags_c &= static_cast<uint16_t>(~kSpecialAsked);
    return;
  }
  // Character 5's combo lasts while its timer runs; the timer rests at 0.
  if (pw->character == 5 && comboTimer(pw) && --comboTimer(pw) == 0) combo(pw) = 0;
  // Up and fire must both be in the input while the modifier is held. Otherwise the request is
  // dropped, so an unused one does not outlive the next call.
  if ((pw->flags_c & kModifierHeld) && (input & kAskPresses) == kAskPresses)
    pw->flags_c |= kSpecialAsked;
  else
    pw->flags_c &= static_cast<uint16_t>(~kSpecialAsked);
}

bool Player_strike_check(TASK* task, uint16_t input, uint32_t* row) {
  PLAYER_WORK* pw = w(task);
  const bool modifier = (pw->flags_c & kModifierHeld) != 0;
  if (input & kFire) {
    if (!(pw->flags_a & kMelee) || !(task->groundAttr == kStrikeGroundClass || modifier)) return false;
    const uint32_t r = (pw->flags_a & kKnifeAlternate) ? kRowStrike2 : kRowStrike;
    // Returns before any flag or press is touched, so the fire press stays available to the upper
    // body.
    if (!Player_anim_has(task, r)) return false;
    // Without the melee flag Player_fire does not start a knife blow on top of the strike.
    pw->flags_a &= static_cast<uint8_t>(~kMelee);
    Player_pad_consume(task, kFire);
    *row = r;
    return true;
  }
  if (modifier) {
    // The upper body then does not knife either.
    Player_pad_consume(task, kFire);
    if (Player_anim_has(task, kRowStrike)) pw->flags_a &= static_cast<uint8_t>(~kMelee);
  }
  return false;
}

bool Player_special_check(TASK* task, uint32_t* row, TASK** target) {
  PLAYER_WORK* pw = w(task);
  if (!(pw->flags_c & kSpecialAsked)) return false;
  // The request is spent even when the move then fails, so one request gives one attempt.
  pw->flags_c &= static_cast<uint16_t>(~kSpecialAsked);
  if (!Player_anim_has(task, kRowSpecialMove)) return false;
  *target = nullptr;
  // A character without a grab row does the special attack, which needs no target.
  if (!Player_anim_has(task, kRowGrab)) {
    holdKind(pw) = kHoldSpecial;
    *row = kRowSpecialMove;
    return true;
  }
  // The probe comes just before the victims are read, so that they belong to this attempt. The one
  // with the most hit points is preferred, and the other is tried when that one cannot be held.
  Hit_attack(task, &Player_probe_def);
  TASK* taken = holdable(Hit_victim_max_hp)   ? Hit_victim_max_hp
                : holdable(Hit_victim_min_hp) ? Hit_victim_min_hp
                                              : nullptr;
  if (!taken) return false;
  holdKind(pw) = taken->kindClass == kHeldOnly ? kHoldGrab : kHoldThrow;
  *row = kRowGrab;
  *target = taken;
  return true;
}

bool Player_special_or_strike(TASK* task, uint16_t input) {
  uint32_t row = 0;
  TASK* target = nullptr;
  if (Player_special_check(task, &row, &target)) {
    Player_grab_move(task, row, target);
    return true;
  }
  // Reached also when a requested grab found nobody to hold, so the same press can still become a
  // strike.
  if (Player_strike_check(task, input, &row)) {
    Player_strike(task, row);
    return true;
  }
  return false;
}

void Player_strike(TASK* task, uint32_t row) {
  PLAYER_WORK* pw = w(task);
  Player_anim_by_cond(task, row);
  // The next strike takes the other row. Player_fire flips the same bit, so standing strikes and
  // knife blows alternate together.
  pw->flags_a ^= kKnifeAlternate;
  pw->upper_state = 0;
  cancelFlag(pw) = 0;
  task->groundSpeed = 0;
  pw->turn_mode = 1;
  pw->posture = kPostureStand;
  pw->body_class = kClassWhole;
  Task_enter(task, strikeStep);
}

void Player_grab_move(TASK* task, uint32_t row, TASK* target) {
  PLAYER_WORK* pw = w(task);
  const uint8_t kind = holdKind(pw);
  if (kind == kHoldSpecial) {
    pw->anim_vars[3] = 0;  // saved variable 2
    Player_anim_by_cond(task, kRowStand);
    pw->upper_state = 0;
    cancelFlag(pw) = 0;
    task->groundSpeed = 0;
    // The stand, walk, air and rest routines of the upper body look up class 7 and change to the
    // special routine themselves, so upper_routine is not set here.
    pw->body_class = kClassSpecial;
    pw->posture = kPostureStand;
    return Task_enter(task, specialEntryStep);
  }
  if (kind != kHoldGrab && kind != kHoldThrow) return Player_stand(task);
  Player_anim_by_cond(task, row);
  pw->upper_routine = UpperRoutine::Player_substate;
  pw->upper_state = 0;
  cancelFlag(pw) = 0;
  task->groundSpeed = 0;
  pw->turn_mode = 1;
  pw->posture = kPostureStand;
  pw->body_class = kClassWhole;
  // Holding without throwing breaks the combo, so the next throw scores from entry 0.
  if (kind == kHoldGrab) {
    combo(pw) = 0;
    comboTimer(pw) = 0;
  } else {
    throwStart(task, target);
  }
  Task_enter(task, releaseStep);
}

}  // namespace player

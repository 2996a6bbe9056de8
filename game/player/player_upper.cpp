// The upper-body routines of a player on foot or in flight.
#include "game/player/player_upper.h"

#include <cstddef>
#include <iterator>

#include "game/core/random.h"
#include "game/player/player_anim.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"

namespace player {

namespace {

using Routine = void (*)(TASK*);
// Runs one upper-body routine a frame for a player whose legs have their own state: aiming,
// throwing, firing, resting and the poses of flight. The legs publish what they are doing in
// body_class, and the tables of these pairs say which routine takes over when that class changes.
// An entry function chooses the row, sets the aim and turn mode, and calls install, which runs the
// new step in the same frame. A row that ends just sets upper_routine, so its successor starts on
// the next frame. The cancel flag and the hold kind are shared with the legs.
struct Pair {
  uint8_t bodyClass;
  Routine routine;
};

constexpr uint8_t kRestLimitShots = 49;
constexpr uint8_t kFidgetAfter = 4;
constexpr uint8_t kKnifeWeapon = 19;

// The motions of flight are the character banks' own numbers, by weapon
// class: flying forward, flying backward, the turn-back and the turn-forward
// pose.
constexpr uint16_t kFlyMotions[4][3] = {{213, 214, 215}, {216, 217, 218}, {219, 220, 221}, {222, 223, 224}};
// First index of kFlyMotions, so the order must match its rows. The second index comes from
// Weapon_class and has to be 0 to 2.
enum FlyMotion { kFlyForward, kFlyBackward, kFlyTurnBack, kFlyTurnForward };

PLAYER_WORK* w(TASK* task) { return Player_work(task); }
uint16_t input(TASK* task) { return Player_input(task); }
uint8_t& cancelFlag(PLAYER_WORK* pw) { return pw->anim_vars[2]; }  // saved variable 0
uint8_t& holdKind(PLAYER_WORK* pw) { return pw->state_b9; }
uint8_t& idleCounter(PLAYER_WORK* pw) { return pw->state_b5; }
void notIdle(PLAYER_WORK* pw) { pw->flags_a &= static_cast<uint8_t>(~kSubstate); }
// True is taken as the end of the row, on which the callers move to their next routine.
bool animate(TASK* task) { return Player_upper_anim(task) != 0; }
// Reads the remembered presses and not the current input, so a press made before the cut point
// still counts.
bool buffered(TASK* task, uint16_t bit) { return (w(task)->pad_seen & bit) != 0; }

void install(TASK* task, UpperRoutine routine) {
  // The routine is stored before it runs, because that first run may already choose another one
  // and its choice must stand.
  w(task)->upper_routine = routine;
  Player_upper_run(task);
}

// Runs the routine the table gives the legs' class; false when none.
template <size_t N>
bool follow(TASK* task, const Pair (&table)[N]) {
  // Returns true when a routine ran, and the calling step must then stop for this frame. A class
  // that is not in the table leaves the step in charge.
  const uint8_t c = w(task)->body_class;
  for (const Pair& p : table) {
    if (p.bodyClass != c) continue;
    p.routine(task);
    return true;
  }
  return false;
}

// ---- entries ----
void standAim(TASK* task);
void walkAim(TASK* task);
void airAim(TASK* task);
void special(TASK* task);
void flyForward(TASK* task);
void flyBackward(TASK* task);
void flyTurnBack(TASK* task);
void flyTurnForward(TASK* task);
void switchPoseGround(TASK* task);
void switchPoseFlight(TASK* task);
void flightFire(TASK* task);

// Class 0 has no entry, so Player_upper_default starts nothing while the legs own the whole body.
constexpr Pair kDefaultTable[] = {{1, standAim},   {2, walkAim},     {3, airAim}, {4, airAim},
                                  {5, flyForward}, {6, flyBackward}, {7, special}};
// Both groups share the switch pose, but flight has a motion of its own. Class 0 is again left
// out.
constexpr Pair kSwitchTable[] = {{1, switchPoseGround}, {2, switchPoseGround}, {3, switchPoseGround},
                                 {4, switchPoseGround}, {7, switchPoseGround}, {5, switchPoseFlight},
                                 {6, switchPoseFlight}};
// For actions that walking or jumping must not cut: they give way to class 0 alone.
constexpr Pair kEndOnlyTable[] = {{0, Player_substate}};
// Leaves out class 1, the one standStep serves. With it, standAim would install standStep, which
// would call standAim again without end. The walk, air and flight tables leave out their own
// classes for the same reason.
constexpr Pair kStandTable[] = {{0, Player_substate}, {2, walkAim}, {3, airAim}, {4, airAim}, {7, special}};
constexpr Pair kWalkTable[] = {{0, Player_substate}, {1, standAim}, {3, airAim}, {4, airAim}, {7, special}};
constexpr Pair kAirTable[] = {{0, Player_substate}, {1, standAim}, {2, walkAim}, {7, special}};
// Without classes 1 and 2 a rest plays on when the legs start or stop walking; a jump or the
// special move ends it.
constexpr Pair kFidgetTable[] = {{0, Player_substate}, {3, airAim}, {4, airAim}, {7, special}};
constexpr Pair kFlyForwardTable[] = {{0, Player_substate}, {6, flyTurnBack}};
constexpr Pair kFlyBackwardTable[] = {{0, Player_substate}, {5, flyTurnForward}};
constexpr Pair kSpecialTable[] = {{3, airAim}, {4, airAim}};

// Why the idle aim rests instead: the form-1 event, too many shots in
// condition 0, or the heavy form's long fire.
enum class Due { kNone, kEvent, kArm, kHeavy };

bool heavyWeapon(uint8_t weapon) { return weapon == 5 || weapon == 6 || weapon == 10 || weapon == 11; }

Due restDue(TASK* task, bool heavy) {
  PLAYER_WORK* pw = w(task);
  if (pw->form == 1 && (pw->flags_a & kForm1Event)) {
    // Asking spends the event, so a caller that receives kEvent has to act on it there and then.
    pw->flags_a &= static_cast<uint8_t>(~kForm1Event);
    return Due::kEvent;
  }
  // The limit itself is still allowed: characters 2 and 3 rest after the 7th shot and the others
  // after the 12th, in condition 0.
  if (pw->condition == 0 && pw->shot_count > Upper_shot_limit(pw->character)) return Due::kArm;
  if (heavy && pw->form == 1 && (pw->character == 2 || pw->character == 3) && heavyWeapon(pw->weapon) &&
      pw->shot_count >= kRestLimitShots)
    return Due::kHeavy;
  return Due::kNone;
}

// The rests and the fidget; the animation is already chosen (or kept).
void restEnter(TASK* task, UpperRoutine routine) {
  PLAYER_WORK* pw = w(task);
  notIdle(pw);
  pw->turn_mode = 1;
  pw->upper_state = 0;
  install(task, routine);
}

// Starts the rest that is due; false when none is.
bool rest(TASK* task, Due due) {
  switch (due) {
    case Due::kNone: return false;
    case Due::kEvent: restEnter(task, UpperRoutine::Rest); return true;
    case Due::kArm:
      // Without the reset the same rest would be due again as soon as this one ended.
      w(task)->shot_count = 0;
      Player_upper_anim_set(task, kMotionArmRest);
      restEnter(task, UpperRoutine::Rest);
      return true;
    case Due::kHeavy:
      Player_upper_anim_set(task, kMotionHeavyRest);
      restEnter(task, UpperRoutine::Heavy_rest);
      return true;
  }
  return false;
}

// The fidget of the idle aims: the longer idle, the likelier.
bool fidget(TASK* task) {
  uint8_t& idle = idleCounter(w(task));
  // Stops at 255, since wrapping to 0 would make the fidget rare again.
  if (idle < 255) ++idle;
  // The draw must fall below the count: at 4 just the numbers 0 to 3 pass, and at 100 those below
  // 100. The tests run left to right, so no random number is used up before the count reaches 4.
  if (idle < kFidgetAfter || Rand_get() >= idle || !Player_anim_has(task, kRowUpperFidget)) return false;
  Player_upper_anim_by_cond(task, kRowUpperFidget);
  restEnter(task, UpperRoutine::Rest);
  return true;
}

void aimChange(TASK* task, uint32_t row, int8_t aim) {
  PLAYER_WORK* pw = w(task);
  Player_upper_anim_by_cond(task, row);
  // The new aim is recorded as the row starts and not at its end, so other code already sees where
  // the arm is going.
  pw->upper_state = aim;
  notIdle(pw);
  pw->turn_mode = 0;
  install(task, UpperRoutine::Aim_change);
}

// Grenade and fire of an aim; true when one started.
bool act(TASK* task, uint16_t in) {
  // Grenade is tested first, so it wins when both buttons are pressed together.
  if (in & kGrenade) {
    Player_throw(task);
    return true;
  }
  if (in & kFire) {
    Player_fire(task);
    return true;
  }
  return false;
}

void holdUp(TASK* task, uint32_t row, UpperRoutine routine) {
  PLAYER_WORK* pw = w(task);
  notIdle(pw);
  // A rest that is due is played from the level aim, so the arm comes down first. The shot count
  // is not touched here, so the arm rest stays due.
  if (restDue(task, true) != Due::kNone) return aimChange(task, kRowUpToLevel, 0);
  Player_upper_anim_by_cond(task, row);
  pw->upper_state = 1;
  install(task, routine);
}

void holdDown(TASK* task) {
  Player_upper_anim_by_cond(task, kRowHoldDown);
  w(task)->upper_state = -1;
  install(task, UpperRoutine::Hold_down);
}

void standAim(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->flags_a |= kSubstate;
  const uint16_t in = input(task);
  if (in & kUp) return holdUp(task, kRowHoldUp, UpperRoutine::Hold_up);
  if (in & kDown) return holdDown(task);
  pw->upper_state = 0;
  // Asked after up and down, so a held direction goes before the rest.
  if (rest(task, restDue(task, true))) return;
  pw->turn_mode = 1;
  Player_upper_anim_by_cond(task, kRowStandAim);
  // Counts frames of this idle aim, so any new entry makes the fidget unlikely again.
  idleCounter(pw) = 0;
  install(task, UpperRoutine::Stand_aim);
}

void walkAim(TASK* task) {
  PLAYER_WORK* pw = w(task);
  if (input(task) & kUp) return holdUp(task, kRowWalkHoldUp, UpperRoutine::Walk_hold_up);
  pw->upper_state = 0;
  // False leaves out the heavy rest, so a level aim on the move does not start it. There is no
  // downward aim here either: down is first looked at by walkStep.
  if (rest(task, restDue(task, false))) return;
  Player_upper_anim_by_cond(task, kRowWalkAim);
  pw->turn_mode = 1;
  idleCounter(pw) = 0;
  install(task, UpperRoutine::Walk_aim);
}

void airAim(TASK* task) {
  PLAYER_WORK* pw = w(task);
  pw->turn_mode = 1;
  const uint16_t in = input(task);
  if (in & kUp) {
    Player_upper_anim_by_cond(task, kRowAirHoldUp);
    pw->upper_state = 1;
    return install(task, UpperRoutine::Air_hold_up);
  }
  if (in & kDown) return holdDown(task);
  // Class 4 takes the forward row and class 3 the upward one. No rest is looked for in the air.
  Player_upper_anim_by_cond(task, pw->body_class == 4 ? kRowAirAimFwd : kRowAirAimUp);
  pw->upper_state = 0;
  install(task, UpperRoutine::Air_aim);
}

void special(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_upper_anim_by_cond(task, kRowSpecial);
  pw->turn_mode = 0;
  idleCounter(pw) = 0;
  install(task, UpperRoutine::Special);
}

void flyMotion(TASK* task, FlyMotion m, UpperRoutine routine) {
  // Example: the turn back with weapon class 1 reads row 2, column 1, and plays motion 220.
  Player_upper_anim_set(task, kFlyMotions[m][Weapon_class(w(task)->weapon)]);
  install(task, routine);
}
void flyForward(TASK* task) { flyMotion(task, kFlyForward, UpperRoutine::Fly_forward); }
void flyBackward(TASK* task) { flyMotion(task, kFlyBackward, UpperRoutine::Fly_backward); }
void flyTurnBack(TASK* task) { flyMotion(task, kFlyTurnBack, UpperRoutine::Fly_turn); }
void flyTurnForward(TASK* task) { flyMotion(task, kFlyTurnForward, UpperRoutine::Fly_turn); }

void switchPose(TASK* task, uint16_t motion, UpperRoutine routine, bool ground) {
  PLAYER_WORK* pw = w(task);
  notIdle(pw);
  pw->turn_mode = 1;
  pw->shot_count = 0;
  // On the ground the pose levels the aim; in flight the aim is left as it was.
  if (ground) pw->upper_state = 0;
  Player_upper_anim_set(task, motion);
  install(task, routine);
}
void switchPoseGround(TASK* task) { switchPose(task, kMotionSwitchPose, UpperRoutine::Switch_pose, true); }
void switchPoseFlight(TASK* task) {
  switchPose(task, kMotionFlightSwitchPose, UpperRoutine::Flight_switch_pose, false);
}

// The flight fire's motion, by the weapon's group.
uint16_t flightFireMotion(uint8_t weapon) {
  switch (weapon) {
    case 3:
    case 4:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14: return 229;
    case 5:
    case 10: return 231;
    case 2:
    case 7:
    case 15: return 232;
    case 6:
    case 11: return 233;
    default: return 228;
  }
}

void flightFire(TASK* task) {
  PLAYER_WORK* pw = w(task);
  notIdle(pw);
  Player_upper_anim_set(task, flightFireMotion(pw->weapon));
  // Spends the press that started this shot. flightFireStep may start another once the cancel
  // flag, cleared below, is up again.
  Player_pad_consume(task, kFire);
  cancelFlag(pw) = 0;
  install(task, UpperRoutine::Flight_fire);
}

struct SweepRows {
  uint32_t levelToUp, levelToDown, upToLevel, downToLevel;
};
const SweepRows& sweepRows(uint8_t weapon) {
  // The first set serves weapons 5 and 10, the beam set 6 and 11. Each set holds one row per
  // change of aim.
  static constexpr SweepRows kSweep{83, 84, 85, 86}, kBeam{87, 88, 89, 90};
  return weapon == 6 || weapon == 11 ? kBeam : kSweep;
}

void sweepRow(TASK* task, uint32_t row, int8_t aim) {
  Player_upper_anim_by_cond(task, row);
  w(task)->upper_state = aim;
  install(task, UpperRoutine::Sweep_row);
}

// The exits at the end of a row take effect from the next frame, as the
// legs' do: the row's last frame is the one drawn now.
void substateNext(TASK* task) { w(task)->upper_routine = UpperRoutine::Player_substate; }
void actionEndNext(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // The next default lookup then finds standAim in place of airAim, unless the legs set their
  // class again before it.
  if (pw->body_class == 3 || pw->body_class == 4) pw->body_class = 1;
  substateNext(task);
}

bool dryOrSwitched(TASK* task, uint16_t in) { return w(task)->ammo == 0 || (in & kWeaponSwitch); }

// ---- steps ----
// The idle aims: up and down change the aim, grenade and fire act.
template <size_t N>
void aimStep(TASK* task, const Pair (&table)[N], bool fidgets) {
  // The legs come first: a change of class takes the frame before any press is looked at.
  if (follow(task, table)) return;
  const uint16_t in = input(task);
  if (in & kUp) return aimChange(task, kRowAimUp, 1);
  if (in & kDown) return aimChange(task, kRowAimDown, -1);
  // During a hold the aim still moves, but no grenade or shot starts.
  if (holdKind(w(task)) == 0 && act(task, in)) return;
  if (fidgets && fidget(task)) return;
  animate(task);
}
void standStep(TASK* task) { aimStep(task, kStandTable, true); }
void walkStep(TASK* task) { aimStep(task, kWalkTable, true); }
void airStep(TASK* task) { aimStep(task, kAirTable, false); }

template <size_t N>
void holdUpStep(TASK* task, const Pair (&table)[N]) {
  if (follow(task, table)) return;
  const uint16_t in = input(task);
  // Down is tested before the release of up, so pressing both swings the aim straight from up to
  // down.
  if (in & kDown) return aimChange(task, kRowUpToDown, -1);
  if (!(in & kUp)) return aimChange(task, kRowUpToLevel, 0);
  if (holdKind(w(task)) == 0 && act(task, in)) return;
  animate(task);
}
void standHoldUpStep(TASK* task) { holdUpStep(task, kStandTable); }
void walkHoldUpStep(TASK* task) { holdUpStep(task, kWalkTable); }

void holdDownStep(TASK* task) {
  if (follow(task, kEndOnlyTable)) return;
  const uint16_t in = input(task);
  // Up plays the same row as a release but records aim 1. If up is still held when the row ends,
  // the next entry raises the arm.
  if (in & kUp) return aimChange(task, kRowDownToLevel, 1);
  if (!(in & kDown)) return aimChange(task, kRowDownToLevel, 0);
  if (holdKind(w(task)) == 0 && act(task, in)) return;
  animate(task);
}

// Releasing up keeps the aim up while airborne.
void airHoldUpStep(TASK* task) {
  if (follow(task, kAirTable)) return;
  const uint16_t in = input(task);
  if (in & kDown) return aimChange(task, kRowUpToDown, -1);
  if (holdKind(w(task)) == 0 && act(task, in)) return;
  animate(task);
}

void aimChangeStep(TASK* task) {
  if (follow(task, kEndOnlyTable)) return;
  // The arm does not have to arrive: a grenade or shot may cut the change of aim short.
  if (holdKind(w(task)) == 0 && act(task, input(task))) return;
  if (animate(task)) actionEndNext(task);
}

// A jump ends the special move.
void specialStep(TASK* task) {
  PLAYER_WORK* pw = w(task);
  Player_pad_consume(task, kFire);
  for (const Pair& p : kSpecialTable) {
    if (p.bodyClass != pw->body_class) continue;
    // Zeroing the hold tells the legs' special steps to end too, and gives the air aim its grenade
    // and fire back.
    holdKind(pw) = 0;
    return p.routine(task);
  }
  if (!animate(task)) return;
  // The legs read this on their next step and return to standing, so both halves finish together.
  holdKind(pw) = 0;
  substateNext(task);
}

// Throw, knife and single fire: from the cut point on a buffered press
// repeats the action from the next frame.
void actionStep(TASK* task) {
  if (follow(task, kEndOnlyTable)) return;
  PLAYER_WORK* pw = w(task);
  bool next = false;
  if (cancelFlag(pw) && holdKind(pw) == 0) {
    if (buffered(task, kFire)) pw->upper_routine = UpperRoutine::Player_fire, next = true;
    // Tested after fire, so with both presses buffered the grenade replaces the shot.
    if (buffered(task, kGrenade)) pw->upper_routine = UpperRoutine::Player_throw, next = true;
    pw->turn_mode = 1;
  }
  // Down is ignored until the cut point, so the legs do not answer it in the middle of the action.
  if (!cancelFlag(pw)) pw->flags_b |= kIgnoreDown;
  // When a repeat is already chosen, actionEndNext must not run, since it would overwrite
  // upper_routine.
  if (animate(task) && !next) actionEndNext(task);
}

// The held fire of weapons 5 and 10 (and the beam of 6 and 11): the aim
// sweeps with up and down.
void sweepStep(TASK* task) {
  if (follow(task, kEndOnlyTable)) return;
  PLAYER_WORK* pw = w(task);
  const uint16_t in = input(task);
  if (in & kGrenade) return Player_throw(task);
  if (cancelFlag(pw)) {
    pw->turn_mode = 1;
    if (buffered(task, kFire)) return Player_fire(task);
  }
  const SweepRows& rows = sweepRows(pw->weapon);
  const int8_t aim = pw->upper_state;
  if ((in & kUp) && aim == 0) return sweepRow(task, rows.levelToUp, 1);
  if ((in & kDown) && aim == 0) return sweepRow(task, rows.levelToDown, -1);
  // From up to down the aim passes through level: with aim 1 and down held, upToLevel plays and
  // the aim becomes 0 first.
  if (aim > 0 && ((in & kDown) || !(in & (kUp | kDown)))) return sweepRow(task, rows.upToLevel, 0);
  if (aim < 0 && !(in & kDown)) return sweepRow(task, rows.downToLevel, 0);
  // An empty or switched weapon ends the sweep at once, without waiting for the end of the row.
  if (dryOrSwitched(task, in)) return actionEndNext(task);
  if (animate(task)) actionEndNext(task);
}

void sweepRowStep(TASK* task) {
  const uint16_t in = input(task);
  if (in & kGrenade) return Player_throw(task);
  if (follow(task, kEndOnlyTable)) return;
  if (dryOrSwitched(task, in)) return actionEndNext(task);
  if (!animate(task)) return;
  // Firing goes on through Player_fire next frame, which takes the aim from the input again;
  // without a buffered press the action ends.
  if (buffered(task, kFire))
    w(task)->upper_routine = UpperRoutine::Player_fire;
  else
    actionEndNext(task);
}

template <size_t N>
void restStepBy(TASK* task, const Pair (&table)[N]) {
  if (follow(task, table)) return;
  if (holdKind(w(task)) == 0 && act(task, input(task))) return;
  if (animate(task)) substateNext(task);
}
void restStep(TASK* task) { restStepBy(task, kFidgetTable); }
// The stand table includes class 2, so walking cuts the heavy rest though it does not cut the
// ordinary one.
void heavyRestStep(TASK* task) { restStepBy(task, kStandTable); }

void switchPoseStepBy(TASK* task, bool ground) {
  if (follow(task, kEndOnlyTable)) return;
  Player_pad_consume(task, kFire);
  // A grenade may cut the pose on the ground but not in flight.
  if (ground && (input(task) & kGrenade)) return Player_throw(task);
  if (animate(task)) substateNext(task);
}
void switchPoseStep(TASK* task) { switchPoseStepBy(task, true); }
void flightSwitchPoseStep(TASK* task) { switchPoseStepBy(task, false); }

template <size_t N>
void flyStepBy(TASK* task, const Pair (&table)[N]) {
  if (follow(task, table)) return;
  if (input(task) & kFire) return flightFire(task);
  animate(task);
}
void flyForwardStep(TASK* task) { flyStepBy(task, kFlyForwardTable); }
void flyBackwardStep(TASK* task) { flyStepBy(task, kFlyBackwardTable); }

void flyTurnStep(TASK* task) {
  // A turn is not cut by a change of flight direction. At its end the default lookup picks forward
  // or backward from the class held by then.
  if (follow(task, kEndOnlyTable)) return;
  if (input(task) & kFire) return flightFire(task);
  if (animate(task)) substateNext(task);
}

void flightFireStep(TASK* task) {
  if (follow(task, kEndOnlyTable)) return;
  // From the cut point on, a fire press restarts the shot without waiting for the row to end.
  if (cancelFlag(w(task)) && (input(task) & kFire)) return flightFire(task);
  if (animate(task)) substateNext(task);
}

// By UpperRoutine.
constexpr Routine kRoutines[] = {
    nullptr,         Player_substate, Player_upper_default, Player_switch_pose,
    standStep,       standHoldUpStep, holdDownStep,         walkStep,
    walkHoldUpStep,  airStep,         airHoldUpStep,        aimChangeStep,
    specialStep,     Player_throw,    Player_fire,          actionStep,
    sweepStep,       sweepStep,       sweepRowStep,         restStep,
    heavyRestStep,   switchPoseStep,  flightSwitchPoseStep, flyForwardStep,
    flyBackwardStep, flyTurnStep,     flightFireStep,
};
// Catches a routine added to one list alone. It compares the sizes, not the order, so the entries
// must still be kept in the order of the enum.
static_assert(std::size(kRoutines) == static_cast<size_t>(UpperRoutine::Flight_fire) + 1);

}  // namespace

uint32_t Upper_fire_row(uint8_t weapon, int8_t aim) {
  // Rows lie in blocks of six: level, then up, then down. Weapon 5 aiming down gives 66 + 6 * 2 =
  // 78, and weapon 6 aiming up 69 + 6 = 75.
  const int k = aim > 0 ? 1 : aim < 0 ? 2 : 0;
  uint32_t level = 65;
  switch (weapon) {
    case 2:
    case 7:
    case 15: level = 67; break;
    case 4:
    case 9: level = 68; break;
    case 5:
    case 10: level = 66; break;
    case 6:
    case 11: level = 69; break;
    case 18: level = 70; break;
    // The knife has one row for all three aims, so it leaves before the offset is added.
    case kKnifeWeapon: return kRowKnife2;
    default: break;
  }
  return level + 6 * static_cast<uint32_t>(k);
}

uint8_t Upper_shot_limit(uint8_t character) { return character == 2 || character == 3 ? 6 : 11; }

void Player_upper_run(TASK* task) {
  const auto id = static_cast<size_t>(w(task)->upper_routine);
  // The empty slot 0 and a number past the table run nothing, so the upper body keeps its state
  // for the frame.
  if (id < std::size(kRoutines) && kRoutines[id]) kRoutines[id](task);
}

void Player_substate(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Set before the default runs, because the entry it finds installs its own step over it. If no
  // entry fits, the default stays installed and is tried again each frame.
  pw->upper_routine = UpperRoutine::Player_upper_default;
  pw->flags_a |= kSubstate;
  Player_upper_default(task);
}

void Player_upper_default(TASK* task) {
  w(task)->turn_mode = 1;
  follow(task, kDefaultTable);
}

void Player_switch_pose(TASK* task) {
  PLAYER_WORK* pw = w(task);
  notIdle(pw);
  pw->turn_mode = 1;
  // Class 0 does nothing and leaves this routine installed, so the pose waits until the legs give
  // up the whole body. Any other class without an entry returns to the default aim.
  if (!follow(task, kSwitchTable) && pw->body_class != 0) Player_substate(task);
}

void Player_throw(TASK* task) {
  PLAYER_WORK* pw = w(task);
  // Notes the modifier as it was when the throw started, so releasing it during the row makes no
  // difference.
  pw->state_b6 = (pw->flags_c & kModifierHeld) ? 1 : 0;
  Player_upper_anim_by_cond(task, kRowThrow);
  notIdle(pw);
  Player_pad_consume(task, kGrenade);
  pw->turn_mode = 2;
  pw->upper_state = 0;
  // Has to be cleared before install, which runs actionStep in this same frame and would take an
  // old flag for the cut point.
  cancelFlag(pw) = 0;
  install(task, UpperRoutine::Action);
}

void Player_fire(TASK* task) {
  PLAYER_WORK* pw = w(task);
  const uint16_t in = input(task);
  // Down wins over up when both are held, and the result picks the row below.
  pw->upper_state = (in & kDown) ? -1 : (in & kUp) ? 1 : 0;
  Player_pad_consume(task, kFire);
  pw->turn_mode = 2;
  cancelFlag(pw) = 0;
  // Weapon 19 takes its knife row from Upper_fire_row and not from here. For the rest, an enemy in
  // reach turns the shot into a knife blow, if the character has the row.
  if ((pw->flags_a & kMelee) && pw->weapon != kKnifeWeapon) {
    pw->turn_mode = 0;
    const bool second = (pw->flags_a & kKnifeAlternate) != 0;
    // The bit is shared with Player_strike, so a standing strike also changes which knife row
    // comes next.
    pw->flags_a ^= kKnifeAlternate;
    const uint32_t knife = second ? kRowKnife2 : kRowKnife1;
    if (Player_anim_has(task, knife)) {
      pw->upper_state = 0;
      Player_upper_anim_by_cond(task, knife);
      return install(task, UpperRoutine::Action);
    }
  }
  Player_upper_anim_by_cond(task, Upper_fire_row(pw->weapon, pw->upper_state));
  switch (pw->weapon) {
    case 5:
    case 10: return install(task, UpperRoutine::Sweep);
    case 6:
    // Beam and Sweep run the same step; the weapon number decides which rows it uses.
    case 11: return install(task, UpperRoutine::Beam);
    default: return install(task, UpperRoutine::Action);
  }
}

void Player_action_end(TASK* task) {
  // Installs the default for the next frame, and the call below then runs it at once, so here the
  // action ends within this frame.
  actionEndNext(task);
  Player_substate(task);
}

}  // namespace player

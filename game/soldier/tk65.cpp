// The shield soldier's body (ids 0x2a-0x2e): set-up, roaming and posted states, dying.
#include "game/soldier/tk65.h"

#include <cstdlib>
#include <cstring>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/soldier/tk65_states.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/world_links.h"

namespace soldier::tk65 {

namespace {

// Runs an enemy soldier as a state machine whose current state is the function in the task's step.
// setup reads the spawn parameters, makes the shield as a child task and picks the first state by
// kind. From then on a step moves and animates the soldier, tests players, ground and walls, and
// finishes in standEnd or commonEnd, where damage, death and removal override what the step chose.
// Body and shield stay separate tasks: the body holds a reference to the shield and copies its hit
// flag through guardAndRide, which has to run before hitCheck in the same frame. Losing the shield
// hands the same task over to the ordinary soldier's code.
constexpr uint16_t kPriority = 0x8820;
constexpr int32_t kStandFall = 0x5000;  // 0.3125 px per frame, per frame
// Added to vy, while kStandFall is subtracted, so both pull down; this one is 0.5 px per frame,
// per frame.
constexpr int32_t kFallGravity = -0x8000;
constexpr int16_t kRamRange = 52;
// Also serves as a marker: stopStep takes a stand_hold of exactly this value to mean that a wall
// caused the stop.
constexpr int8_t kWallHold = 30;

const HIT_BOX kFireBox{-512, -16, 512, 64};
const HIT_BOX kRamBox{-70, -24, 92, 72};
const HIT_BOX kAboveColumn{-4, 24, 8, 224};
const HIT_BOX kBelowColumn{-4, -256, 8, 224};
const int16_t kFarBox[4] = {-24, 0, 48, 24};
const RIDE_BOX kRideBox{0, 12, {-16, -4, 24, 44}};

int16_t ix(const TASK* t) { return Int16of(t->posLink->absX); }
int16_t iy(const TASK* t) { return Int16of(t->posLink->absY); }
bool facesRight(const TASK* t) { return t->drawFlags & kMirrored; }
bool posted(TASK* t) { return work(t)->posted; }

// Player_target's result of 0 means success; any other result becomes null here, so callers test
// just the pointer.
TASK* target(TASK* t) {
  TASK* p = nullptr;
  return Player_target(t, &p) == 0 ? p : nullptr;
}
int dxTo(TASK* t, const TASK* p) { return std::abs(ix(p) - ix(t)); }
// The band is uneven and includes both ends: a dy of 64 is in reach and 65 is not, while downward
// the last value is -48.
bool reachY(TASK* t, const TASK* p) {
  const int dy = iy(p) - iy(t);
  return dy >= -48 && dy <= 64;
}
// Only the crouching kinds care how high the player is.
bool inReach(TASK* t, const TASK* p) { return !(work(t)->t65_flags & kT65Crouch) || reachY(t, p); }

bool gunSoldier(TASK* t) { return !(work(t)->t65_flags & kT65Ram); }
// The timer loses one per frame in standEnd or commonEnd and does not stop at zero, so any value
// of zero or below counts as done.
bool timerDone(TASK* t) { return work(t)->attack_timer <= 0; }

bool fireCheck(TASK* t) {
  if (!gunSoldier(t) || !timerDone(t)) return false;
  TASK* p = nullptr;
  if (Player_target_box(t, &p, &kFireBox) != 0 || !p) return false;
  // The 16 px of slack matches approachCheck, so a player is either near enough to fire at or far
  // enough to walk to. With a keep_range of 100, firing is allowed up to 116 px and walking starts
  // at 117.
  return dxTo(t, p) - 16 <= work(t)->keep_range;
}

bool behindOf(TASK* t, const TASK* p) { return p && Obj_in_front(t, p) == 255; }

// Answers no until it has been called 15 times since turn cleared look_count, which keeps the
// soldier from flipping back and forth. With one player in play that player decides; with two, the
// rules below pick one.
bool behindCheck(TASK* t) {
  TK65_WORK* w = work(t);
  if (w->look_count < 15) ++w->look_count;
  if (w->look_count < 15) return false;
  const uint8_t mask = Players_in_play();
  if (mask == 1 || mask == 2) return behindOf(t, &Player_Tasks[mask - 1]);
  if (mask != 3) return false;
  w->watch_task = Task_ref(&Player_Tasks[0]);
  TASK* p1 = Task_from(w->watch_task);
  TASK* p2 = &Player_Tasks[1];
  const bool b1 = behindOf(t, p1), b2 = behindOf(t, p2);
  if (!b1 && !b2) return false;
  if (b1 && b2) return true;
  // Exactly one player is behind from here on. A player alone in vertical reach decides, and if
  // neither is in reach the soldier keeps facing as it is.
  const bool r1 = reachY(t, p1), r2 = reachY(t, p2);
  if (r1 && !r2) return b1;
  if (r2 && !r1) return b2;
  if (!r1) return false;
  const int d1 = dxTo(t, p1), d2 = dxTo(t, p2);
  // With both players within 32 px, turning would just swap which one is behind, so it stays.
  // Otherwise the nearer one decides, player one on a tie: with player two behind at 50 px and
  // player one in front at 80, it turns.
  if (d1 <= 32) return d2 <= 32 ? false : b1;
  return d2 < d1 ? b2 : b1;
}

// In reach, the soldier closes in to its keep_range. A crouching kind whose player is too high or
// too low instead walks until it is at most 4 px away sideways, about under or over the player,
// where columnCheck can take effect.
bool approachCheck(TASK* t) {
  TASK* p = target(t);
  if (!p) return false;
  return inReach(t, p) ? dxTo(t, p) - 16 > work(t)->keep_range : dxTo(t, p) >= 5;
}

// Whether the soldier's back is within 32 px of a screen edge.
bool backToEdge(TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  return facesRight(t) ? sx <= View_left() + 32 : sx >= View_right() - 32;
}

// The 8 px margin separates this from stopBackingCheck. With a keep_range of 100, backing off
// starts at 92 px and ends at 101, so the soldier does not jitter around one distance.
bool retreatCheck(TASK* t) {
  if (backToEdge(t)) return false;
  TASK* p = target(t);
  return p && inReach(t, p) && dxTo(t, p) + 8 <= work(t)->keep_range;
}

// Counts the frames spent within 24 px of a view edge during one stand; roamStand clears the
// count. From the 30th such frame it asks for a walk and sets walk_hold, without which walkStep
// could stop the soldier again at once.
bool edgeCheck(TASK* t) {
  TK65_WORK* w = work(t);
  const int16_t sx = Tk01_screen_x(t);
  if (sx < View_right() - 24 && sx > View_left() + 24) return false;
  if (w->edge_count < 255) ++w->edge_count;
  if (w->edge_count < 30) return false;
  w->walk_hold = 6;
  return true;
}

bool stopWalkingCheck(TASK* t) {
  TASK* p = target(t);
  if (!p) return true;
  return inReach(t, p) ? dxTo(t, p) <= work(t)->keep_range : dxTo(t, p) <= 4;
}

// Has a side effect: the hold set here makes stopStep turn the soldier round and then keeps
// roamStandStep from walking for a while.
bool wallCheck(TASK* t) {
  if (!(t->drawFlags2 & kWallHit)) return false;
  work(t)->stand_hold = kWallHold;
  return true;
}

bool stopBackingCheck(TASK* t) {
  if (backToEdge(t)) return true;
  TASK* p = target(t);
  if (!p || (t->drawFlags2 & kWallHit) || !inReach(t, p)) return true;
  return dxTo(t, p) > work(t)->keep_range;
}

// ---- moves ----

void walkMove(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vx = p.vy = 0;
  Obj_move(t);
  if (Task_on_ground(t)) {
    Obj_move_ground(t);
    return;
  }
  // Off the ground, gravity moves the soldier instead; if that lands it, both speeds are cleared
  // so that no falling speed is carried into the next frame.
  Obj_move_gravity(t);
  if (Task_on_ground(t)) p.vx = p.vy = 0;
}

// 1 once landed.
bool fallMove(TASK* t) {
  Obj_move(t);
  // Gravity is added after the move, so it first shows in the next frame's movement.
  t->posLink->vy = Add32(t->posLink->vy, work(t)->fall_gravity);
  return Task_on_ground(t);
}

// The level value counts 1/256 px and the shift makes it 16.16: 0x180 becomes 0x18000, or 1.5 px
// per frame.
int32_t walkSpeed(TASK* t, uint16_t w) { return Tk01_ahead(t, Shl32(w, 8)); }

// The states: each entry sets its animation and runs its step at once; a
// step writes the next state as the task's step, the last check that holds
// winning, and the state starts on the next frame.
void roamStand(TASK* t);
void postStand(TASK* t);
void waitGround(TASK* t);
void turn(TASK* t);
void walk(TASK* t);
void stop(TASK* t);
void backOff(TASK* t);
void raiseGun(TASK* t);
void fire(TASK* t);
void lowerGun(TASK* t);
void ramWindUp(TASK* t);
void ram(TASK* t);
void ramRecover(TASK* t);
void flinch(TASK* t);
void flinchBlast(TASK* t);
void walkIn(TASK* t);
void stopIn(TASK* t);

// The stands' own end: hits make the soldier flinch.
void standEnd(TASK* t) {
  --work(t)->attack_timer;
  if (hitCheck(t)) {
    // Runs after the step's own checks, so a flinch replaces whatever they chose. hitStrength is
    // cleared afterwards, once hitCheck has saved it and the blast test is done.
    if (!(t->drawFlags2 & kKilled)) t->step = Dmg_is_explosive(t) ? flinchBlast : flinch;
    t->hitStrength = 0;
  }
  // A killed soldier skips the distance test, so its death is still played out when it is far off
  // screen.
  if (t->drawFlags2 & kKilled)
    t->step = dying;
  else if (farOff(t))
    removal(t);
}

void roamStandStep(TASK* t) {
  TK65_WORK* w = work(t);
  guardAndRide(t);
  standMove(t);
  Tk65_anime_exec(t);
  if (w->t65_flags & kT65Walks) {
    // After a wall, stopStep leaves 29 here: for 29 standing frames the walking checks are
    // skipped, while turning, firing and ramming stay possible.
    if (w->stand_hold > 0) {
      --w->stand_hold;
    } else {
      if (edgeCheck(t)) t->step = walk;
      if (retreatCheck(t)) t->step = backOff;
      if (approachCheck(t)) t->step = walk;
    }
  }
  // The order of these lines is the priority: turning beats walking, an attack beats turning, and
  // falling beats them all.
  if (behindCheck(t)) t->step = turn;
  if ((w->t65_flags & kT65Crouch) && columnCheck(t)) t->step = plantShield;
  if (onScreen(t) && fireCheck(t)) t->step = raiseGun;
  if (onScreen(t) && ramCheck(t)) t->step = ramWindUp;
  if (airCheck(t)) t->step = fall;
  standEnd(t);
}

void roamStand(TASK* t) {
  work(t)->edge_count = 0;
  Obj_stop(t);
  enter(t, 1, roamStandStep, "Tk65_stand");
}

void postStandStep(TASK* t) {
  TK65_WORK* w = work(t);
  guardAndRide(t);
  standMove(t);
  Tk65_anime_exec(t);
  // Tests the box without a distance, because setup leaves before setting keep_range for posted
  // soldiers.
  if (onScreen(t) && gunSoldier(t) && timerDone(t) && Player_in_box(t, &kFireBox)) t->step = raiseGun;
  if (onScreen(t) && ramCheck(t)) t->step = ramWindUp;
  // Needs no columnCheck: a posted crouching soldier plants its shield straight from its stand,
  // unless a turn, a fall, a hit or death takes over below.
  if (w->t65_flags & kT65Crouch) t->step = plantShield;
  if (behindCheck(t)) t->step = turn;
  if (airCheck(t)) t->step = fall;
  standEnd(t);
}

void postStand(TASK* t) { enter(t, 1, postStandStep, "Tk65_post_stand"); }

// There is no airCheck, so losing the ground does not start a fall. The soldier leaves this state
// when the ground under it is no longer class 3, or by death or removal.
void waitGroundStep(TASK* t) {
  standMove(t);
  Tk65_anime_exec(t);
  if (!Obj_ground_class3(t)) t->step = stand;
  commonEnd(t);
}
void waitGround(TASK* t) { enter(t, 1, waitGroundStep, "Tk65_wait_ground"); }

void turnStep(TASK* t) {
  guardAndRide(t);
  standMove(t);
  if (Tk65_anime_exec(t)) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void turn(TASK* t) {
  // Restarts behindCheck's wait, so the next turn is at least 15 of its calls away.
  work(t)->look_count = 0;
  Obj_stop(t);
  enter(t, 5, turnStep, "Tk65_turn");
}

void fallStep(TASK* t) {
  guardAndRide(t);
  const bool landed = fallMove(t);
  Tk65_anime_exec(t);
  // kT65Walks stays set on a posted soldier until stopIn, so one that fell during its walk-in
  // resumes it after landing.
  if (landed) t->step = posted(t) && (work(t)->t65_flags & kT65Walks) ? walkIn : stand;
  commonEnd(t);
}

void walkStep(TASK* t) {
  TK65_WORK* w = work(t);
  guardAndRide(t);
  walkMove(t);
  Tk65_anime_exec(t);
  // While the hold from edgeCheck lasts, the reasons to stop are ignored; falling and damage are
  // not.
  if (w->walk_hold > 0) {
    --w->walk_hold;
  } else {
    if (fireCheck(t)) t->step = stop;
    if (ramCheck(t)) t->step = stop;
    if (stopWalkingCheck(t)) t->step = stop;
    if (wallCheck(t)) t->step = stop;
    if (behindCheck(t)) t->step = stop;
  }
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void walk(TASK* t) {
  const uint16_t w = Level_value(t, kTk65WalkSpeedLevel);
  t->groundSpeed = walkSpeed(t, w);
  // Takes the animation rate from the whole pixels of the speed, 128 for each: 0x200 gives 256.
  // Speeds under one pixel would give 0 and freeze the legs, so they use 128. enter passes a fixed
  // 256, which is why this state sets itself up by hand.
  const int16_t speed = static_cast<int16_t>((w & 0x700) >> 1);
  Soldier_state_note(t, "Tk65_walk");
  Anime_set(t, 2, speed ? speed : 128);
  t->step = walkStep;
  walkStep(t);
}

void stopStep(TASK* t) {
  TK65_WORK* w = work(t);
  standMove(t);
  if (Tk65_anime_exec(t)) {
    if (w->stand_hold == kWallHold) {
      // One less than the marker, so a later stop does not turn again, while the rest still delays
      // walking.
      w->stand_hold = kWallHold - 1;
      t->step = turn;
    } else {
      t->step = stand;
    }
  }
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void stop(TASK* t) {
  Obj_stop(t);
  enter(t, 3, stopStep, "Tk65_stop");
}

void backOffStep(TASK* t) {
  guardAndRide(t);
  walkMove(t);
  Tk65_anime_exec(t);
  if (stopBackingCheck(t)) t->step = stand;
  if (onScreen(t) && fireCheck(t)) t->step = raiseGun;
  if (onScreen(t) && ramCheck(t)) t->step = ramWindUp;
  if (behindCheck(t)) t->step = turn;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void backOff(TASK* t) {
  // Negated while the facing is left alone, so the soldier walks backwards.
  t->groundSpeed = Neg32(walkSpeed(t, Level_value(t, kTk65WalkSpeedLevel)));
  enter(t, 4, backOffStep, "Tk65_back_off");
}

// Standing still with the animation: 1 at its end; the air check follows.
bool still(TASK* t) {
  guardAndRide(t);
  standMove(t);
  return Tk65_anime_exec(t);
}

void raiseGunStep(TASK* t) {
  if (still(t)) t->step = fire;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void raiseGun(TASK* t) {
  Obj_stop(t);
  // Loaded here and not in fire, because fire enters itself again for each shot and would refill
  // the count.
  work(t)->burst = static_cast<uint8_t>(Level_value(t, kTk65BurstLevel));
  enter(t, 8, raiseGunStep, "Tk65_raise_gun");
}

void fireStep(TASK* t) {
  TK65_WORK* w = work(t);
  // A shot needs both the end of its animation and the aim timer. With a burst of 3, fire runs
  // three times, as the count goes to 2, 1 and 0, and then the gun is lowered.
  if (still(t) && timerDone(t)) {
    --w->burst;
    t->step = w->burst > 0 ? fire : lowerGun;
  }
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void fire(TASK* t) {
  work(t)->attack_timer = static_cast<int16_t>(Level_value(t, kTk65AimLevel));
  enter(t, 10, fireStep, "Tk65_fire");
}

void lowerGunStep(TASK* t) {
  if (still(t)) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void lowerGun(TASK* t) {
  // Set on entry and still counting in later states, so it holds back the next attack after the
  // gun is down.
  work(t)->attack_timer = static_cast<int16_t>(Level_value(t, kTk65WaitLevel));
  enter(t, 11, lowerGunStep, "Tk65_lower_gun");
}

void ramWindUpStep(TASK* t) {
  if (still(t)) t->step = ram;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void ramWindUp(TASK* t) {
  Obj_stop(t);
  // One ram per wind-up: ramStep takes this to 0 and goes on to the recovery.
  work(t)->burst = 1;
  enter(t, 33, ramWindUpStep, "Tk65_ram_wind_up");
}

void ramStep(TASK* t) {
  TK65_WORK* w = work(t);
  const bool ended = still(t);
  Tk65_ram_attack(t);
  if (ended && timerDone(t)) {
    --w->burst;
    t->step = w->burst > 0 ? ram : ramRecover;
  }
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void ram(TASK* t) {
  // The timer is tested before commonEnd lowers it, so a ram lasts at least 11 frames, even if its
  // animation ends sooner.
  work(t)->attack_timer = 10;
  enter(t, 35, ramStep, "Tk65_ram");
}

void ramRecoverStep(TASK* t) {
  if (still(t)) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void ramRecover(TASK* t) {
  work(t)->attack_timer = static_cast<int16_t>(Level_value(t, kTk65RestLevel));
  enter(t, 37, ramRecoverStep, "Tk65_ram_recover");
}

void flinchStep(TASK* t) {
  if (still(t)) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void flinch(TASK* t) {
  Obj_stop(t);
  enter(t, 42, flinchStep, "Tk65_flinch");
}
void flinchBlast(TASK* t) { enter(t, 39, flinchStep, "Tk65_flinch_blast"); }

// ---- the posted walk-in ----

bool reachedStop(TASK* t) {
  // stop_x is relative to the camera, so the stop point moves as the view scrolls: 200 with the
  // camera at 1000 means x 1200.
  const int16_t x = static_cast<int16_t>(work(t)->stop_x + Int16of(Camera_x));
  return facesRight(t) ? ix(t) >= x : ix(t) <= x;
}

void walkInStep(TASK* t) {
  guardAndRide(t);
  walkMove(t);
  Tk65_anime_exec(t);
  if (reachedStop(t)) t->step = stopIn;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void walkIn(TASK* t) {
  t->groundSpeed = walkSpeed(t, Level_value(t, kTk65WalkSpeedLevel));
  enter(t, 2, walkInStep, "Tk65_walk_in");
}

void stopInStep(TASK* t) {
  standMove(t);
  if (Tk65_anime_exec(t)) t->step = stand;
  if (airCheck(t)) t->step = fall;
  commonEnd(t);
}
void stopIn(TASK* t) {
  Obj_stop(t);
  // Ends the walk-in for good: a later landing now goes to the posted stand instead of walking
  // again.
  work(t)->t65_flags &= static_cast<uint8_t>(~kT65Walks);
  enter(t, 3, stopInStep, "Tk65_stop_in");
}

// ---- dying and losing the shield ----

void dyingStep(TASK* t) {
  TK65_WORK* w = work(t);
  if (w->t65_flags & kT65Item) {
    Tk65_item_drop(t);
    Tk65_die_with_item(t);
    return;
  }
  Pal_flash_reset(t);
  // Puts back the hit that hitCheck saved, since standEnd and commonEnd clear hitStrength in the
  // frame of the hit.
  t->hitStrength = w->hit_type;
  // A hit type of 0 leaves the step as it is: it is tried again next frame.
  Hei_death_check(t);
}

void loseShieldStep(TASK* t) {
  standMove(t);
  const bool ended = Tk65_anime_exec(t);
  // Cleared after the animation has run, so it is null at the end of each frame here whatever the
  // animation did.
  t->hitDef = nullptr;
  if (ended) {
    Pal_flash_reset(t);
    // The soldier lives on, so the killed mark and the hit must be gone before the ordinary
    // soldier's code takes over.
    t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
    t->hitStrength = 0;
    Ride_regist(t, nullptr);
    // Wipes the work from its start through t65_flags, a single byte, and leaves what lies behind
    // it. The order of fields in TK65_WORK therefore decides what survives the handover.
    std::memset(t->work, 0, offsetof(TK65_WORK, t65_flags) + 1);
    Tk01_Run_Away(t);
    return;
  }
  commonEnd(t);
}

// ---- set-up ----

void params(TASK* t) {
  TK65_WORK* w = work(t);
  const int16_t mode = w->attack_mode, walks = w->param1, item = w->param2, arg = w->param3;
  w->t65_flags = 0;
  // Mode 0 is the gun and 1 the ram; anything else picks one at random. The cast sends negative
  // modes there too, as -1 becomes 65535.
  const bool ram = static_cast<uint16_t>(mode) >= 2 ? (Rand_get() & 1) : mode == 1;
  if (ram) w->t65_flags |= kT65Ram;
  w->stop_x = walks;
  // The stop point doubles as the switch for walking, so 0 means a soldier that does not walk and
  // cannot name a stop at 0.
  if (walks) w->t65_flags |= kT65Walks;
  if (item) {
    w->item_kind = item;
    w->item_arg = arg;
    w->t65_flags |= kT65Item;
  }
  w->attack_mode = w->param1 = w->param2 = w->param3 = 0;
}

void setup(TASK* t, uint8_t flags, bool isPosted) {
  params(t);
  TK65_WORK* w = work(t);
  // Has to follow params, which resets t65_flags before filling it.
  w->t65_flags |= flags;
  w->posted = isPosted;
  Obj_drop_ground(t);
  Obj_stop(t);
  Obj_map_check(t);
  // Starts facing the middle of the view: with a view 320 wide, a soldier at screen x 100 is
  // mirrored to face right.
  if (Tk01_screen_x(t) < (View_right() - View_left()) / 2) t->drawFlags |= kMirrored;
  const bool item = w->t65_flags & kT65Item;
  Pal_set(t, item ? 967 : 568, 0);
  Pal_flash(t, item ? 369 : 908);
  Obj_set(t, kShieldBank);
  t->basePriority = kPriority;
  t->drawPriority = static_cast<int16_t>(kPriority);
  w->guard_down = 0;
  t->hitPoints = 1;
  standBox(t);
  TASK* s = Task_make_child(t, Shield_Task, 16, "Shield_Task");
  // DummyTask means that no task could be made; the soldier then goes on without a shield.
  if (s != &DummyTask) {
    Obj_at_parent(s, 0, 0);
    // The shield gets its own copy, so later changes to the body's flags do not reach it through
    // this line.
    work(s)->t65_flags = w->t65_flags;
    w->shield_task = Task_ref(s);
  }
  w->attack_timer = static_cast<int16_t>(Level_value(t, kTk65WaitLevel));
  Water_wade_2(t);
  if (isPosted) {
    // Called at once below, so the first state starts in the set-up frame.
    t->step = (w->t65_flags & kT65Walks) ? walkIn : postStand;
    t->step(t);
    return;
  }
  w->keep_range = (w->t65_flags & kT65Ram) ? kRamRange : static_cast<int16_t>(Level_value(t, kTk65RangeLevel));
  Obj_stop(t);
  Obj_move(t);
  if (Obj_ground_class3(t))
    waitGround(t);
  else if (w->t65_flags & kT65Walks)
    walk(t);
  else
    roamStand(t);
}

}  // namespace

// ---- shared ----

TASK* linked(TaskRef ref) {
  // A dummy or idle task counts as gone, so callers need just a null test.
  TASK* t = Task_from(ref);
  return t && t != &DummyTask && t->step != Task_idle ? t : nullptr;
}

TASK* shieldOf(TASK* body) { return linked(work(body)->shield_task); }

void enter(TASK* t, uint32_t animation, TaskFn step, const char* name) { Tk01_enter(t, animation, 256, step, name); }

void guardAndRide(TASK* t) {
  TK65_WORK* w = work(t);
  TASK* s = shieldOf(t);
  // A nonzero guard_down hides shield hits from the body. The flag is rewritten on each call, so
  // it lasts no longer than the shield reports it.
  if (w->guard_down == 0 && s && (work(s)->t65_flags & kT65ShieldHit))
    w->t65_flags |= kT65ShieldHit;
  else
    w->t65_flags &= static_cast<uint8_t>(~kT65ShieldHit);
  // Riding is possible just while the shield has a hitDef; otherwise the box is withdrawn.
  Ride_regist(t, s && s->hitDef ? &kRideBox : nullptr);
}

// Speeds are set after the move and so act on the next frame. Off the ground the fall builds up,
// -0.3125, then -0.625, until landing resets it.
void standMove(TASK* t) {
  Obj_move(t);
  TASK_POS& p = *t->posLink;
  p.vy = Task_on_ground(t) ? 0 : Sub32(p.vy, kStandFall);
  p.vx = 0;
}

// Reports a fall from the sixth airborne call in a row, so small gaps and bumps do not break the
// current state. Touching the ground restarts the count.
bool airCheck(TASK* t) {
  TK65_WORK* w = work(t);
  if (Task_on_ground(t)) {
    w->air_frames = 0;
    return false;
  }
  if (w->air_frames < 6) ++w->air_frames;
  return w->air_frames >= 6;
}

// A hit on the body comes first and is saved for dyingStep. A hit on the shield also counts, but
// passes on just the flash and leaves hit_type alone.
bool hitCheck(TASK* t) {
  TK65_WORK* w = work(t);
  if (Hit_regist(t)) {
    w->hit_type = t->hitStrength;
    return true;
  }
  if (!(w->t65_flags & kT65ShieldHit)) return false;
  if (TASK* s = shieldOf(t)) t->flashCount = s->flashCount;
  return true;
}

// Unlike standEnd, a hit that does not kill leaves the state as it is, so attacks, walks and
// flinches are not interrupted.
void commonEnd(TASK* t) {
  --work(t)->attack_timer;
  if (hitCheck(t)) t->hitStrength = 0;
  if (t->drawFlags2 & kKilled)
    t->step = dying;
  else if (farOff(t))
    removal(t);
}

bool farOff(TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  if (sx < View_left() - 64 || sx > View_right() + 128) return true;
  return Screen_out_dir(t, kFarBox) != 0;
}

void removal(TASK* t) {
  // Withdrawn before the exit, while the task still exists.
  Ride_regist(t, nullptr);
  Task_exit(t);
}

bool onScreen(TASK* t) {
  const int16_t sx = Tk01_screen_x(t);
  // Also needs a player to aim at, so callers get no attack without a target.
  return sx >= View_left() + 24 && sx <= View_right() - 24 && target(t);
}

bool ramCheck(TASK* t) { return !gunSoldier(t) && timerDone(t) && Player_in_box(t, &kRamBox); }

// Records which column the player is in, so that columnKeep can go on watching the same one; with
// no player in either, kT65High keeps its value.
bool columnCheck(TASK* t) {
  TK65_WORK* w = work(t);
  if (Player_in_box(t, &kAboveColumn)) {
    w->t65_flags |= kT65High;
    return true;
  }
  if (Player_in_box(t, &kBelowColumn)) {
    w->t65_flags &= static_cast<uint8_t>(~kT65High);
    return true;
  }
  return false;
}

bool columnKeep(TASK* t) { return Player_in_box(t, high(t) ? &kAboveColumn : &kBelowColumn); }

void stand(TASK* t) {
  if (posted(t))
    postStand(t);
  else
    roamStand(t);
}

// vy is not reset, so the speed gathered by standMove during the airborne frames carries over.
void fall(TASK* t) {
  work(t)->fall_gravity = kFallGravity;
  enter(t, 7, fallStep, "Tk65_fall");
}

void dying(TASK* t) {
  Soldier_state_note(t, "Tk65_dying");
  Ride_regist(t, nullptr);
  GeoObj_clear(t);
  // Does not run the step at once as enter's states do; the death itself is handled on the next
  // frame.
  t->step = dyingStep;
}

}  // namespace soldier::tk65

namespace soldier {

using namespace tk65;

void Tk65_lose_shield(TASK* task) {
  Soldier_state_note(task, __func__);
  Obj_stop(task);
  GeoObj_clear(task);
  Tk65_item_throw(task);
  task->objectId = static_cast<int16_t>(kSoldierEnemyId);
  Obj_set(task, kSoldierBank);
  // Comes after Obj_set, so the animation number is meant for the soldier's bank and not the
  // shield bank.
  Anime_set(task, 26, 256);
  Ride_regist(task, nullptr);
  task->step = loseShieldStep;
  loseShieldStep(task);
}

// The five entries differ in their flags and in being posted or not; gun or ram is decided in
// params.
void Tk65_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, 0, false);
}
void Tk65_Crouch_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, kT65Crouch, false);
}
void Tk65_Post_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, 0, true);
}
void Tk65_Post_High_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  // The height is given here because postStandStep plants the shield without asking columnCheck.
  setup(task, kT65Crouch | kT65High, true);
}
void Tk65_Post_Crouch_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  setup(task, kT65Crouch, true);
}

}  // namespace soldier

// The bazooka soldiers and the paratroopers: their entries, states, tests, tails and parachute.
#include "game/enemy_vehicle/tk61.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/level_ids.h"
#include "game/enemy/bazooka.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace enemy_vehicle {

using namespace enemy;

namespace {

// Bit of drawFlags. Set means he faces larger x, as right() reads it; clear means smaller x, the
// side the box tables below are written for.
constexpr uint8_t kMirrored = 0x01;
constexpr uint8_t kDig = 0x08;
// Bit of drawFlags2, not drawFlags, so it shares its value with kMirrored without clashing. kBlink
// and kKilled belong to drawFlags2 as well, while kDig is a drawFlags bit.
constexpr uint8_t kBlocked = 0x01;
constexpr uint8_t kBlink = 0x08;
constexpr uint8_t kKilled = 0x80;
constexpr uint16_t kPriority = 0x8820;
constexpr uint16_t kParaPalette = 5309;
constexpr uint16_t kChuteBank = 1;
constexpr uint16_t kChutePalette = 909;
constexpr int16_t kChuteHitPoints = 20;
constexpr uint8_t kChasePause = 30;
constexpr uint8_t kTurnAge = 30;
constexpr uint8_t kAirborneAfter = 6;
constexpr uint8_t kBlockedLong = 15;
constexpr uint16_t kJetKind = 4;

// The four soldier boxes are centred on x (-8 plus width 16 ends at 8) and start at the feet. A
// state that changes posture must set its box, because the box stays until another state replaces
// it.
const HIT_DEF kStanding{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
const HIT_DEF kCrouching{6, 2, nullptr, 0, 0, {-12, 0, 24, 20}, nullptr};
const HIT_DEF kLying{6, 2, nullptr, 0, 0, {-18, 0, 36, 12}, nullptr};
const HIT_DEF kLyingFiring{6, 2, nullptr, 0, 0, {-18, 0, 36, 16}, nullptr};
const HIT_DEF kChute{6, 2, nullptr, 0, 0, {-20, 48, 40, 16}, nullptr};
constexpr int16_t kOutBox[4] = {-32, -48, 64, 96};
constexpr int16_t kParaOutBox[4] = {-80, -80, 160, 224};

// Picked by engageBox & 3. Each box reaches 32 pixels behind him (-320 + 352, -80 + 112) and as
// far above as below, so the rows differ in reach ahead and in height.
constexpr HIT_BOX kEngageBoxes[4] = {
    {-320, -208, 352, 416}, {-144, -128, 176, 256}, {-112, -112, 144, 224}, {-80, -96, 112, 192}};
constexpr HIT_BOX kWideBox{-512, -16, 1024, 64};
constexpr HIT_BOX kFrontBox{-512, -16, 512, 64};
constexpr HIT_BOX kBackBox{0, -16, 128, 64};
constexpr HIT_BOX kLeapBox{-20, -16, 40, 64};

// Picked by distanceRow & 3. The distances are compared with a strict "less than", so a distance
// of 1 is met only when both whole x values are equal.
constexpr Tk61Distances kDistances[4] = {{1, 1, 16}, {32, 8, 32}, {48, 16, 64}, {64, 32, 96}};
// Rows 0, 2 and 3 are the same; only index 1 gives a different hop. Gravity is the negative value
// and is added to the rise on every step.
constexpr Tk61Hop kHops[4] = {
    {0x44444, -0x48D1, 0x11111}, {0x55555, -0x5B05, 0x22222}, {0x44444, -0x48D1, 0x11111}, {0x44444, -0x48D1, 0x11111}};

// Speeds of the states, 16.16.
constexpr int32_t kRunSpeed = 0x40000;
// In 16.16, so 0x10000 is 1 pixel a step and the run's 0x40000 is 4.
constexpr int32_t kWalkSpeed = 0x10000;
// The rise of 8 pixels a step loses about 0.8 each step, so the jump peaks after about ten steps.
// The x speed is about 1.6 pixels.
constexpr int32_t kJumpRise = 0x80000, kJumpGravity = -0xCCCC, kJumpAhead = 0x19999;
constexpr int32_t kLeapRise = 0x66666, kLeapGravity = -0x147AE, kLeapAway = 0x4CCCC;
constexpr int32_t kDiveRise = 0x33333, kDiveGravity = -0x147AE, kDiveX = -0x33333;
constexpr int32_t kSway = 176;

// Binds the animation to the elevation field by its offset in the work, so the steps that count
// elevation up or down need not touch the animation themselves.
const AnimBinding kSoldierAnim{{{0, offsetof(TK61_WORK, elevation)}}, 1, -1};
// The parachute keeps its copy of the paratrooper's elevation in work byte 0.
const AnimBinding kChuteAnim{{{0, 0}}, 1, -1};

// Appends to the text already in out. Two byte values need at most 14 characters, so the 32-byte
// buffer has room to spare.
void soldierFields(TASK* t, std::string& out) {
  const TK61_WORK* w = Task_work<TK61_WORK>(t);
  char text[32];
  std::snprintf(text, sizeof text, " el %u ai %u", w->elevation, w->aim);
  out += text;
}
const EnemyFamily kSoldierFamily{false, soldierFields};

TK61_WORK* work(TASK* t) { return Task_work<TK61_WORK>(t); }
bool right(const TASK* t) { return t->drawFlags & kMirrored; }
bool flag(TASK* t, uint8_t f) { return work(t)->flags & f; }

// The stored target is a reference that may no longer lead to a task. Falling back to the first
// player's task means callers get a pointer they can use without a null test, though that player
// may not be in play; targetInPlay tells.
TASK* target(TASK* t) {
  TASK* p = Task_from(work(t)->target);
  return p ? p : &Player_Tasks[0];
}
void setTarget(TASK* t, TASK* p) { work(t)->target = Task_ref(p); }
void targetNearest(TASK* t) {
  TASK* p = nullptr;
  Player_target(t, &p);
  setTarget(t, p);
}
void targetRandom(TASK* t) {
  TASK* p = nullptr;
  Player_random(t, &p);
  setTarget(t, p);
}
// Player_index_of answers nonzero for a player in play, while Player_target answers 0 when it has
// found one. Mind the opposite senses when combining them.
bool targetInPlay(TASK* t) {
  uint8_t n = 0;
  return Player_index_of(target(t), &n) != 0;
}

// Leaves groundSpeed alone; walkMove's ground move is what turns that into motion again.
void clearSpeeds(TASK* t) { t->posLink->vx = t->posLink->vy = 0; }
uint8_t anim(TASK* t) { return Enemy_anime_exec(t, kSoldierAnim); }
void play(TASK* t, uint32_t n) { Anime_set(t, n, 256); }
int16_t whole(int32_t v) { return Int16of(v); }
// Positive when p is at the larger x. A soldier at 300 with a target at 260 gets -40.
int16_t dxTo(TASK* t, TASK* p) { return static_cast<int16_t>(whole(p->posLink->absX) - whole(t->posLink->absX)); }

// Toward the side of flag bit 0 (1: smaller x).
int32_t towardBit0(TASK* t, int32_t speed) { return flag(t, kTk61TowardMinusX) ? -speed : speed; }
// Bit 0 is the side he means to move to, kept apart from the facing so that he can walk backwards.
// towardBit0 and viewEdge both read it, so a state must set it before calling either.
void bit0(TASK* t, bool minusX) {
  TK61_WORK* w = work(t);
  w->flags = static_cast<uint8_t>(minusX ? w->flags | kTk61TowardMinusX : w->flags & ~kTk61TowardMinusX);
}
void bit0Facing(TASK* t) { bit0(t, !right(t)); }
void bit0Behind(TASK* t) { bit0(t, right(t)); }
// Takes its sign from the facing and ignores bit 0. Jumps use this; ground walks use towardBit0.
int32_t ahead(TASK* t, int32_t speed) { return right(t) ? speed : -speed; }

// ---- movement ----
void fallStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // Someone leaving the ground with an upward speed of a pixel or more, as when running off a
  // slope, would sail up first. The speed is turned to one pixel down before gravity is applied.
  if (p.vy >= Px(1)) p.vy = -Px(1);
  Obj_move_gravity(t);
  if (Task_on_ground(t)) clearSpeeds(t);
}
// For states that stay in place: he moves only when there is no ground under him.
void standMove(TASK* t) {
  Obj_map_check(t);
  if (!Task_on_ground(t)) fallStep(t);
}
void walkMove(TASK* t) {
  Obj_map_check(t);
  if (!Task_on_ground(t)) return fallStep(t);
  Obj_move_ground(t);
  // Still having no x speed after a ground move means something stopped him. blockedLong counts
  // this bit and tailA restarts the chase pause on it.
  if (t->posLink->vx == 0) t->drawFlags2 |= kBlocked;
}

// ---- the tests ----
bool airborne(TASK* t) {
  // Counts calls, not time, so call it once a step. Five steps off the ground are forgiven, which
  // keeps small bumps from starting a fall; the sixth answers true. Touching ground clears the
  // count.
  TK61_WORK* w = work(t);
  if (Task_on_ground(t)) {
    w->air = 0;
    return false;
  }
  ++w->air;
  return w->air >= kAirborneAfter;
}
bool blockedLong(TASK* t) {
  // True from the 15th blocked call in a row. The count stops at 15, so it stays true until he is
  // free or Tk61_stop clears it. Each blocked call also restarts the 30-step pause before he
  // chases again.
  TK61_WORK* w = work(t);
  if (!(t->drawFlags2 & kBlocked)) {
    w->blocked = 0;
    return false;
  }
  w->chasePause = kChasePause;
  if (w->blocked < kBlockedLong) ++w->blocked;
  return w->blocked >= kBlockedLong;
}
// He must be at least 24 pixels inside both sides of the view, and there must be a player to aim
// at.
bool inAttackRange(TASK* t) {
  const int16_t sx = Screen_x(t);
  TASK* p = nullptr;
  return sx >= View_left() + 24 && sx <= View_right() - 24 && Player_target(t, &p) == 0;
}
// Level means from the same height up to 48 pixels higher on screen. A target even one pixel lower
// is not level.
bool level(TASK* t, TASK* p) {
  const int d = Screen_y(p) - Screen_y(t);
  return d >= 0 && d <= 48;
}
// Rounds the angle (256 to a circle) to a direction he can shoot in and asks whether that changed
// it. With a mask of 0xC0 the result is a multiple of 64, so only 0, 64, 128 and 192 can pass.
bool onAimLine(TASK* t, TASK* p) {
  const TK61_WORK* w = work(t);
  const uint8_t a = Obj_angle_to(t, p);
  return (static_cast<uint8_t>(a + w->aimBias) & w->aimMask) == a;
}
// Obj_box_out answers 0 for inside, hence the comparison.
bool inEngageBox(TASK* t) { return Obj_box_out(t, target(t), &kEngageBoxes[work(t)->engageBox & 3]) == 0; }
bool anyInPlay() {
  uint8_t mask = 0;
  return Player_mask_get(&mask) == 0;
}
// With no player in play he counts as in position, so a walking or running soldier comes to rest
// instead of going on after nobody.
bool inPosition(TASK* t) {
  if (!anyInPlay()) return true;
  return inEngageBox(t) && (level(t, target(t)) || onAimLine(t, target(t)));
}
bool readyToVolley(TASK* t) {
  TK61_WORK* w = work(t);
  if (!inAttackRange(t)) return false;
  // Six turns without a volley lift both the cooldown and the engage box, so a player circling him
  // cannot keep him from firing for good. Tk61_aim clears the count on its standing path.
  if (w->turns < 6) {
    if (w->cooldown > 0) return false;
    w->cooldown = 0;
    if (!inEngageBox(t)) return false;
  }
  // Only a chasing soldier waits for a clean line to a target that is not level. The others fire
  // in the nearest direction their mask allows.
  if (flag(t, kTk61Chase) && !level(t, target(t))) return onAimLine(t, target(t));
  return true;
}
// Looks only at the edge bit 0 points to. Ten pixels from the left edge is true when he is heading
// left and false when he is heading right.
bool viewEdge(TASK* t) {
  const int16_t s = Screen_x(t);
  const bool minus = flag(t, kTk61TowardMinusX);
  return (s <= View_left() + 32 && minus) || (s >= View_right() - 32 && !minus);
}
const Tk61Distances& distances(TASK* t) { return kDistances[work(t)->distanceRow & 3]; }
// The player is looked up in the wide box, not taken from the stored target, so the one measured
// here may differ from target(). States that act on it store that player afterwards.
bool within(TASK* t, int16_t distance, bool needLevel) {
  TASK* p = nullptr;
  if (Player_target_box(t, &p, &kWideBox) != 0) return false;
  if (needLevel && !level(t, p)) return false;
  return std::abs(dxTo(t, p)) < distance;
}
bool close(TASK* t) { return !viewEdge(t) && within(t, distances(t).close, true); }
bool veryClose(TASK* t) { return within(t, distances(t).veryClose, true); }
// Being blocked ends the flight even with a player near, and restarts the chase pause so that he
// does not walk straight back.
bool nearFlee(TASK* t) {
  if (t->drawFlags2 & kBlocked) {
    work(t)->chasePause = kChasePause;
    return false;
  }
  return within(t, distances(t).near, false);
}
// Outside the engage box but no more than 192 pixels away in x. For a more distant target this is
// false, and standStep leaves him walking instead of running.
bool far(TASK* t) { return !inEngageBox(t) && std::abs(dxTo(t, target(t))) <= 192; }
// Equal x is neither ahead nor behind, so he does not turn for a player directly above him.
bool behind(TASK* t, TASK* p) {
  const int16_t d = dxTo(t, p);
  return right(t) ? d < 0 : d > 0;
}
bool turnCondition(TASK* t) {
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  // A player in the front box keeps him from turning, even if another stands behind him. Otherwise
  // a player close behind, or a stored target behind, is enough.
  return !Player_in_box(t, &kFrontBox) && (Player_in_box(t, &kBackBox) || behind(t, target(t)));
}
// Answers false until age has counted up to 30, which keeps him from flipping back and forth. It
// counts on each call, so it belongs in a step exactly once.
bool turnNeeded(TASK* t) {
  TK61_WORK* w = work(t);
  if (w->age < kTurnAge) ++w->age;
  if (w->age < kTurnAge) return false;
  return turnCondition(t);
}
bool leap(TASK* t) { return flag(t, kTk61Prone) && Player_in_box(t, &kLeapBox); }
bool stepClimbable(TASK* t) {
  // The probe moves the live task, so the scope must open before the position is changed. It
  // raises him 24 pixels and tries 8 pixels in the direction of travel; 0 from Map_try_move means
  // the way is free and a jump would clear the step.
  Probe_scope keep(t);
  TASK_POS& p = *t->posLink;
  p.y = Add32(p.y, Px(24));
  p.absY = Add32(p.absY, Px(24));
  return Map_try_move(t, static_cast<int16_t>(whole(t->groundSpeed) <= 0 ? -8 : 8), 0) == 0;
}
// A player level with him and at most 48 pixels away. For the lying and crouching walk-in soldiers
// this is the cue to drop the bazooka and run.
bool proneShot(TASK* t) {
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  return level(t, p) && std::abs(dxTo(t, p)) <= 48;
}
// Tests no distance to the player: it asks that the cooldown has run out and that he is within
// attack range.
bool closeAtRest(TASK* t) { return work(t)->cooldown <= 0 && inAttackRange(t); }
bool ridesJet(TASK* p) {
  uint8_t n = 0;
  if (!Player_index_of(p, &n)) return false;
  // Starts zeroed, so a status that is left unfilled reads as kind 0 and not as the jet.
  RIDE_STATUS s{};
  hook::Pchr_ride_status_get(n, &s);
  return s.kind == kJetKind;
}

// ---- the tails ----
void retarget(TASK* t) {
  if (!targetInPlay(t)) targetRandom(t);
}
void exitStep(TASK* t) { Task_exit(t); }
// The tails call this last, so leaving the box replaces whatever step was chosen earlier in the
// same frame.
void offScreen(TASK* t, const int16_t box[4]) {
  if (Screen_out_dir(t, box)) t->step = exitStep;
}
// Takes the task out of the bazooka family before common soldier code takes over. soldierFields
// reads the work as TK61_WORK, which no longer holds once other code uses those bytes.
void handOver(TASK* t) { Enemy_family_set(t, nullptr); }

// Closes a step of the upright states, after their own tests. It counts the cooldown down once a
// frame, so a step that skips it would freeze the time between shots.
void tailA(TASK* t) {
  TK61_WORK* w = work(t);
  retarget(t);
  if (w->cooldown > 0) --w->cooldown;
  if (t->drawFlags2 & kBlocked) w->chasePause = kChasePause;
  Hit_regist(t);
  // Death is handled at once and returns early, so that neither the hit reset nor the screen test
  // disturbs the step the death code has set.
  if (t->drawFlags2 & kKilled) {
    Bazooka_drop(t, 0, 24, t->hitDirection, BazookaSide::kEnemy);
    handOver(t);
    soldier::Hei_death_check(t);
    return;
  }
  // Cleared after Hit_regist so that a hit taken this frame is not counted again on the next.
  t->hitStrength = 0;
  offScreen(t, kOutBox);
}

void deathB(TASK* t) {
  Bazooka_drop(t, 0, 16, t->hitDirection, BazookaSide::kEnemy);
  handOver(t);
  soldier::Hei_death_plain(t);
}
// The tail of the lying states. Unlike tailA it leaves the chase pause alone, and it puts death
// off to a step of its own, deathB, which takes the plain death and drops the bazooka from 16
// pixels up instead of 24.
void tailB(TASK* t) {
  TK61_WORK* w = work(t);
  retarget(t);
  if (w->cooldown > 0) --w->cooldown;
  Hit_regist(t);
  if (t->drawFlags2 & kKilled)
    Enemy_next(t, deathB);
  else
    t->hitStrength = 0;
  offScreen(t, kOutBox);
}

// ---- set-ups ----
void commonSetup(TASK* t) {
  // Also run by a paratrooper once he is down, so it must set everything a soldier on foot relies
  // on. The cooldown starts full, so he does not fire the moment he appears. Soldiers on the train
  // keep the priority they already have.
  TK61_WORK* w = work(t);
  Obj_stop(t);
  Pal_set(t, kBazookaPalette, 0);
  if (!w->train) Enemy_priority(t, kPriority);
  t->hitPoints = 1;
  t->hitDef = &kStanding;
  w->chasePause = kChasePause;
  w->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
  soldier::Water_wade_2(t);
  Enemy_family_set(t, &kSoldierFamily);
}
void facingAtSpawn(TASK* t) {
  // Flips the facing instead of setting it: an unmirrored soldier spawned at screen x 160 or less
  // ends up facing right, while one spawned already mirrored there is turned to face left.
  if (Screen_x(t) <= 160) t->drawFlags ^= kMirrored;
  commonSetup(t);
}

enum class Reads : uint8_t { kChase, kWalkIn, kWalkInCooldown, kEndsStanding, kNone };

// Moves the spawn words into named fields. The set-up flag lets this happen once, because the
// words are zeroed below and a second reading would wipe the fields. Word 0 is either the chase
// switch or the walk-in goal, depending on reads.
void paramRead(TASK* t, Reads reads) {
  TK61_WORK* w = work(t);
  if (!(w->flags & kTk61SetUp)) {
    const int16_t w0 = w->words[0];
    switch (reads) {
      case Reads::kChase: w->flags = static_cast<uint8_t>(w0 ? w->flags | kTk61Chase : w->flags & ~kTk61Chase); break;
      case Reads::kEndsStanding:
        w->flags = static_cast<uint8_t>((w->flags & ~(kTk61Chase | kTk61EndsStanding)) | kTk61EndsStanding);
        w->goal = w0;
        break;
      case Reads::kWalkInCooldown:
        w->firstCooldown = static_cast<uint8_t>(w->words[3]);
        w->goal = w0;
        break;
      case Reads::kWalkIn: w->goal = w0; break;
      case Reads::kNone: break;
    }
    w->distanceRow = static_cast<uint8_t>(w->words[2]);
    w->engageBox = static_cast<uint8_t>(w->words[1]);
    w->flags |= kTk61SetUp;
  }
  // Whatever else needs a spawn word must take it before this point, as paraStart does with word
  // 4.
  std::memset(w->words, 0, sizeof w->words);
  targetNearest(t);
}

// ---- the standard soldier's states ----
void Tk61_hold(TASK* t);
void Tk61_stand(TASK* t);
void Tk61_run(TASK* t);
void Tk61_walk_forward(TASK* t);
void Tk61_walk_back(TASK* t);
void Tk61_close_walk(TASK* t);
void Tk61_step_jump(TASK* t);
void Tk61_leap_back(TASK* t);
void Tk61_dodge(TASK* t);
void Tk61_flee_run(TASK* t);
void Tk61_stop(TASK* t);
void Tk61_turn(TASK* t);
void Tk61_fall(TASK* t);
void Tk61_land(TASK* t);
void Tk61_aim(TASK* t);
void Tk61_raise(TASK* t);
void Tk61_volley(TASK* t);
void Tk61_shot(TASK* t);
void Tk61_lower(TASK* t);
void Tk61_recover(TASK* t);
void Tk61_retarget(TASK* t);
void Tk61_prone_aim(TASK* t);
void Tk61_prone_volley(TASK* t);
void Tk61_prone_shot(TASK* t);
void Tk61_prone_get_up(TASK* t);
void Tk61_prone(TASK* t);

// The common way into the standing states, used by new soldiers and landed paratroopers alike.
// Speeds are cleared before the move so that it settles him without carrying him along, and only
// then is the ground class asked for.
void Tk61_start(TASK* t) {
  targetNearest(t);
  Obj_stop(t);
  Obj_move(t);
  if (Obj_ground_class3(t))
    Enemy_enter(t, Tk61_hold);
  else if (flag(t, kTk61Chase))
    Enemy_enter(t, Tk61_run);
  else
    Enemy_enter(t, Tk61_stand);
}

void entryA(TASK* t) {
  Obj_drop_ground(t);
  facingAtSpawn(t);
  Enemy_enter(t, Tk61_start);
}

void popUpStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_stand);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_pop_up(TASK* t) {
  Obj_drop_ground(t);
  facingAtSpawn(t);
  targetNearest(t);
  play(t, 104);
  Enemy_then(t, popUpStep);
}

// Nothing but a change of ground class ends this state: he neither turns, fires nor tests for a
// fall here, though the tail still lets him die.
void holdStep(TASK* t) {
  standMove(t);
  anim(t);
  if (!Obj_ground_class3(t)) Enemy_next(t, Tk61_stand);
  tailA(t);
}
void Tk61_hold(TASK* t) {
  play(t, 2);
  Enemy_then(t, holdStep);
}

// A chasing soldier's walk towards or away from the target.
void walkPick(TASK* t) {
  // In position he stays where he is. Otherwise he normally walks forward; inside the engage box,
  // half the time, he backs off instead to find a line. A soldier with the four-direction mask
  // 0xC0 goes forward only.
  if (inPosition(t)) return;
  if (work(t)->aimMask != 0xC0 && inEngageBox(t) && (Rand_get() & 1))
    Enemy_next(t, Tk61_walk_back);
  else
    Enemy_next(t, Tk61_walk_forward);
}

// The tests run from weakest to strongest, as each later Enemy_next replaces the one before.
// Dodging beats walking, a volley beats every movement, and falling beats the volley. Reordering
// the lines changes his behaviour.
void standStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  anim(t);
  if (flag(t, kTk61Chase)) {
    // While the pause lasts he may still turn or fire, but does not walk, run or dodge.
    if (w->chasePause) {
      --w->chasePause;
      if (turnNeeded(t)) Enemy_next(t, Tk61_turn);
    } else if (targetInPlay(t)) {
      // He does not walk after a player riding the jet, but the tests below still apply to that
      // player.
      if (!ridesJet(target(t))) walkPick(t);
      if (far(t)) Enemy_next(t, Tk61_run);
      if (leap(t)) Enemy_next(t, Tk61_leap_back);
      if (turnNeeded(t)) Enemy_next(t, Tk61_turn);
      if (close(t)) Enemy_next(t, Tk61_close_walk);
      if (veryClose(t)) Enemy_next(t, Tk61_dodge);
    } else {
      targetRandom(t);
    }
  } else if (turnNeeded(t)) {
    Enemy_next(t, Tk61_turn);
  }
  if (readyToVolley(t)) Enemy_next(t, Tk61_aim);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_stand(TASK* t) {
  clearSpeeds(t);
  // Points bit 0 behind him so that the edge test inside close() looks at the side Tk61_close_walk
  // will test again on entry.
  bit0Behind(t);
  play(t, 2);
  Enemy_then(t, standStep);
}

void runStep(TASK* t) {
  walkMove(t);
  anim(t);
  // All five are worked out before the test because blockedLong and turnNeeded count on each call.
  // Joined directly with ||, an early true would skip the later counters.
  const bool blocked = blockedLong(t), placed = inPosition(t), turn = turnNeeded(t), near = close(t),
             nearer = veryClose(t);
  if (blocked || placed || turn || near || nearer) Enemy_next(t, Tk61_stop);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_run(TASK* t) {
  bit0Facing(t);
  t->groundSpeed = towardBit0(t, kRunSpeed);
  play(t, 3);
  Enemy_then(t, runStep);
}

void walkForwardStep(TASK* t) {
  walkMove(t);
  anim(t);
  if (blockedLong(t)) {
    // Reached after 15 blocked steps: an obstacle that is free 24 pixels up is jumped, and
    // anything higher sends him back.
    if (stepClimbable(t))
      Enemy_next(t, Tk61_step_jump);
    else
      Enemy_next(t, Tk61_walk_back);
  }
  if (inPosition(t)) Enemy_next(t, Tk61_stand);
  if (turnNeeded(t)) Enemy_next(t, Tk61_turn);
  if (close(t)) Enemy_next(t, Tk61_close_walk);
  if (viewEdge(t)) Enemy_next(t, Tk61_walk_back);
  if (veryClose(t)) Enemy_next(t, Tk61_dodge);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_walk_forward(TASK* t) {
  bit0Facing(t);
  // Forward and back hand over to each other at a view edge, each with bit 0 reversed. Both tests
  // could hold together only in a view 64 pixels wide or less, so the handover ends after one
  // exchange.
  if (viewEdge(t)) return Enemy_enter(t, Tk61_walk_back);
  t->groundSpeed = towardBit0(t, kWalkSpeed);
  play(t, 5);
  Enemy_then(t, walkForwardStep);
}

// Mirrors walkForwardStep, but an obstacle behind him is not tested for a jump; he just walks
// forward again.
void walkBackStep(TASK* t) {
  walkMove(t);
  anim(t);
  if (blockedLong(t)) Enemy_next(t, Tk61_walk_forward);
  if (inPosition(t)) Enemy_next(t, Tk61_stand);
  if (turnNeeded(t)) Enemy_next(t, Tk61_turn);
  if (close(t)) Enemy_next(t, Tk61_close_walk);
  if (viewEdge(t)) Enemy_next(t, Tk61_walk_forward);
  if (veryClose(t)) Enemy_next(t, Tk61_dodge);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_walk_back(TASK* t) {
  bit0Behind(t);
  if (viewEdge(t)) return Enemy_enter(t, Tk61_walk_forward);
  t->groundSpeed = towardBit0(t, kWalkSpeed);
  play(t, 6);
  Enemy_then(t, walkBackStep);
}

void closeWalkStep(TASK* t) {
  walkMove(t);
  anim(t);
  // With no room left he aims at once, without asking readyToVolley about cooldown or line. Any
  // test below that holds still replaces this.
  if (blockedLong(t)) Enemy_next(t, Tk61_aim);
  if (readyToVolley(t)) Enemy_next(t, Tk61_stand);
  if (turnNeeded(t)) Enemy_next(t, Tk61_turn);
  if (!close(t)) Enemy_next(t, Tk61_stand);
  if (viewEdge(t)) Enemy_next(t, Tk61_stand);
  if (veryClose(t)) Enemy_next(t, Tk61_dodge);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_close_walk(TASK* t) {
  bit0Behind(t);
  if (viewEdge(t)) return Enemy_enter(t, Tk61_stand);
  // Makes the player that close() measured the stored target, since that one may not be the player
  // he was after.
  TASK* p = nullptr;
  Player_target_box(t, &p, &kWideBox);
  setTarget(t, p);
  t->groundSpeed = Neg32(towardBit0(t, kWalkSpeed));
  play(t, 6);
  Enemy_then(t, closeWalkStep);
}

void jumpStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  // The x speed is written again on every step, so if the wall takes it away during the rise he
  // still moves ahead once he is above the step.
  p.vx = Px(work(t)->jumpSpeed);
  p.vy = Add32(p.vy, work(t)->gravity);
  Obj_move(t);
  anim(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk61_land);
  tailA(t);
}
void Tk61_step_jump(TASK* t) {
  TK61_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  p.vy = kJumpRise;
  w->gravity = kJumpGravity;
  int32_t vx = kJumpAhead;
  // Half the jumps go one and a half times as far: about 1.6 pixels a step becomes 2.4. jumpSpeed
  // keeps whole pixels only, so facing right these fly at 1 and 2.
  if ((Rand_get() & 1) == 0) vx = vx + (vx >> 1);
  p.vx = ahead(t, vx);
  w->jumpSpeed = whole(p.vx);
  play(t, 25);
  Enemy_then(t, jumpStep);
}

// Moves before adding gravity, so the first step has the full rise; jumpStep does it the other way
// round.
void leapStep(TASK* t) {
  Obj_move(t);
  t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  anim(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk61_land);
  tailA(t);
}
void Tk61_leap_back(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = kLeapRise;
  work(t)->gravity = kLeapGravity;
  p.vx = ahead(t, -kLeapAway);
  play(t, 25);
  Enemy_then(t, leapStep);
}

void dodgeStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_flee_run);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
// The order of ways out matters: with the view edge behind him he turns instead of fleeing, and if
// his pursuer is already behind him he runs at once, without the animation first.
void Tk61_dodge(TASK* t) {
  clearSpeeds(t);
  bit0Behind(t);
  if (viewEdge(t)) return Enemy_enter(t, Tk61_turn);
  if (turnCondition(t)) return Enemy_enter(t, Tk61_flee_run);
  TASK* p = nullptr;
  Player_target_box(t, &p, &kWideBox);
  setTarget(t, p);
  play(t, 30);
  Enemy_then(t, dodgeStep);
}

// Runs until no player is within the near distance, he is blocked, or he reaches the view edge.
// All of these end in Tk61_stop, which chooses what comes next.
void fleeRunStep(TASK* t) {
  walkMove(t);
  anim(t);
  if (!nearFlee(t)) Enemy_next(t, Tk61_stop);
  if (viewEdge(t)) Enemy_next(t, Tk61_stop);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_flee_run(TASK* t) {
  bit0Facing(t);
  t->groundSpeed = towardBit0(t, kRunSpeed);
  play(t, 3);
  Enemy_then(t, fleeRunStep);
}

void stopStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_stand);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_stop(TASK* t) {
  if (!targetInPlay(t)) return Enemy_enter(t, Tk61_retarget);
  clearSpeeds(t);
  // Gives the next run a full 15 blocked steps before it gives up.
  work(t)->blocked = 0;
  play(t, 4);
  Enemy_then(t, stopStep);
}

void turnStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_stand);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_turn(TASK* t) {
  // This count is what lets readyToVolley past the cooldown after six turns.
  ++work(t)->turns;
  clearSpeeds(t);
  TASK* p = nullptr;
  // With no player found he is compared with himself, so the heights are equal and animation 31 is
  // used. Animation 30 is for a player below him.
  if (Player_target(t, &p) != 0) p = t;
  play(t, whole(p->posLink->absY) < whole(t->posLink->absY) ? 30 : 31);
  Enemy_then(t, turnStep);
}

void fallingStep(TASK* t) {
  Obj_move_gravity(t);
  anim(t);
  // The fall was started by airborne(), so its count is already at 6 or more and it stays true
  // until there is ground under him. The first false therefore means he has landed.
  if (!airborne(t)) Enemy_next(t, Tk61_land);
  tailA(t);
}
void Tk61_fall(TASK* t) {
  t->hitDef = &kStanding;
  // Half of the forward speed is carried into the fall: 4 pixels a step becomes 2.
  t->posLink->vx >>= 1;
  play(t, 25);
  Enemy_then(t, fallingStep);
}

void landStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_stand);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_land(TASK* t) {
  Obj_stop(t);
  play(t, 26);
  Enemy_then(t, landStep);
}

void aimStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_raise);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_aim(TASK* t) {
  TK61_WORK* w = work(t);
  if (flag(t, kTk61Prone)) {
    uint8_t port = 0;
    TASK* p = target(t);
    // He lies down only for a target that stands on the ground at exactly his own height; a shot
    // along the ground would miss any other.
    if (Player_self_on_ground(p, &port) && whole(p->posLink->absY) == whole(t->posLink->absY))
      return Enemy_enter(t, Tk61_prone_aim);
  }
  w->turns = 0;
  t->posLink->vx = 0;
  TASK* p = target(t);
  uint8_t a = 0, mask = 0;
  // A level target is shot at straight to the side, whatever the exact angle: 128 for smaller x
  // and 0 for larger. Otherwise the angle is rounded to one of his directions.
  if (level(t, p)) {
    a = dxTo(t, p) < 0 ? 128 : 0;
    mask = 0x80;
  } else {
    a = static_cast<uint8_t>(Obj_angle_to(t, p) + w->aimBias);
    mask = w->aimMask;
  }
  // Turns the angle into sixteenths of a circle. A level target on the left gives 128 >> 4 = 8; an
  // angle of 192 gives 12, which is above 8 and so counts as a low aim.
  w->aim = w->elevationGoal = static_cast<uint8_t>((a & mask) >> 4);
  if (w->aim <= 8) {
    w->flags &= static_cast<uint8_t>(~kTk61LowAim);
    play(t, 35);
  } else {
    w->flags |= kTk61LowAim;
    play(t, 36);
  }
  Enemy_then(t, aimStep);
}

void raiseStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  anim(t);
  // Compared before counting up, so elevation ends one past the goal when the volley is chosen.
  // With a goal of 3 it leaves here as 4, and Tk61_volley takes the extra one off again.
  if (w->elevation == (w->elevationGoal & 0x1F)) Enemy_next(t, Tk61_volley);
  ++w->elevation;
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_raise(TASK* t) {
  TK61_WORK* w = work(t);
  clearSpeeds(t);
  const bool low = flag(t, kTk61LowAim);
  play(t, low ? 43 : 41);
  // Replaces the goal Tk61_aim left, since the bazooka is raised by a different count for high and
  // low aims and for each facing.
  w->elevationGoal = low ? Bazooka_raise_goal_low(w->aim, right(t)) : Bazooka_raise_goal_high(w->aim, right(t));
  w->elevation = 0;
  Enemy_then(t, raiseStep);
}

void Tk61_volley(TASK* t) {
  TK61_WORK* w = work(t);
  clearSpeeds(t);
  --w->elevation;
  w->shotsLeft = static_cast<uint8_t>(Level_value(t, kBazookaShotsLevel));
  Enemy_enter(t, Tk61_shot);
}

void shotStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  const bool ended = anim(t);
  // shotsLeft still includes the shell just fired. While at least two are left the next follows as
  // soon as the interval is over, cutting the animation short; after the last one the animation
  // plays out.
  if ((ended || w->shotsLeft >= 2) && w->cooldown <= 0) {
    if (--w->shotsLeft == 0)
      Enemy_next(t, Tk61_lower);
    else
      Enemy_next(t, Tk61_shot);
  }
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_shot(TASK* t) {
  TK61_WORK* w = work(t);
  play(t, Bazooka_fire_anim(w->aim, right(t)));
  // The shell leaves on entering the state, so each return to Tk61_shot is one shell. The interval
  // set next is what shotStep waits for.
  Bazooka_fire(t, w->aim, right(t), BazookaSide::kEnemy);
  w->cooldown = static_cast<int16_t>(Level_value(t, kBazookaIntervalLevel));
  Enemy_then(t, shotStep);
}

void lowerStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  anim(t);
  if (w->elevation == 0) Enemy_next(t, Tk61_recover);
  // Lowering takes two frames for each step of elevation, while raising takes one.
  if ((Frame_counter & 1) == 0) --w->elevation;
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_lower(TASK* t) {
  TK61_WORK* w = work(t);
  clearSpeeds(t);
  const bool low = flag(t, kTk61LowAim);
  play(t, low ? 43 : 41);
  // May move the starting elevation as well as ask for a turn, so call it after the low flag is
  // read and before lowerStep starts counting.
  if (Bazooka_lower_from(&w->elevation, low)) t->drawFlags ^= kMirrored;
  Enemy_then(t, lowerStep);
}

void recoverStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_retarget);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailA(t);
}
void Tk61_recover(TASK* t) {
  clearSpeeds(t);
  // The long pause between volleys starts here and replaces what is left of the short interval
  // between shots.
  work(t)->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
  play(t, flag(t, kTk61LowAim) ? 39 : 38);
  Enemy_then(t, recoverStep);
}

// Every volley, standing or lying, ends here unless a walk-in soldier stays in his pose. The
// standing box is put back for those who were lying, and a random player is chosen so that fire is
// spread.
void Tk61_retarget(TASK* t) {
  t->hitDef = &kStanding;
  targetRandom(t);
  Enemy_enter(t, Tk61_stand);
}

// ---- lying down ----
void proneAimStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_prone_volley);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailB(t);
}
void Tk61_prone_aim(TASK* t) {
  t->hitDef = &kLying;
  play(t, 17);
  Enemy_then(t, proneAimStep);
}

void proneShotStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  // Unlike the standing volley, each shot waits for both the animation and the interval, including
  // those in the middle.
  if (anim(t) && w->cooldown <= 0) {
    if (--w->shotsLeft == 0) {
      w->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
      // A soldier who walked in to lie down stays down for his next volley; one who only lay down
      // to aim gets up again.
      if (flag(t, kTk61WalkInProne))
        Enemy_next(t, Tk61_prone);
      else
        Enemy_next(t, Tk61_prone_get_up);
    } else {
      Enemy_next(t, Tk61_prone_shot);
    }
  }
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailB(t);
}
void Tk61_prone_shot(TASK* t) {
  work(t)->cooldown = static_cast<int16_t>(Level_value(t, kBazookaIntervalLevel));
  t->hitDef = &kLyingFiring;
  play(t, 19);
  Enemy_then(t, proneShotStep);
}
void Tk61_prone_volley(TASK* t) {
  clearSpeeds(t);
  work(t)->shotsLeft = static_cast<uint8_t>(Level_value(t, kBazookaShotsLevel));
  Enemy_enter(t, Tk61_prone_shot);
}

void proneGetUpStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_retarget);
  if (airborne(t)) Enemy_next(t, Tk61_fall);
  tailB(t);
}
void Tk61_prone_get_up(TASK* t) {
  // The lying box set for the shot stays in force while he gets up; Tk61_retarget puts the
  // standing one back.
  clearSpeeds(t);
  play(t, 20);
  Enemy_then(t, proneGetUpStep);
}

// ---- walking in ----
void Tk61_walk_in(TASK* t);
void Tk61_walk_in_fall(TASK* t);
void Tk61_walk_in_land(TASK* t);
void Tk61_arrive(TASK* t);
void Tk61_dive(TASK* t);
void Tk61_get_up_flee(TASK* t);
void Tk61_crouch_down(TASK* t);
void Tk61_crouch(TASK* t);
void Tk61_kneel_volley(TASK* t);
void Tk61_kneel_shot(TASK* t);
void Tk61_kneel_down(TASK* t);
void Tk61_stand_up_flee(TASK* t);
void Tk61_drop_flee(TASK* t);

// Where a walk-in with no goal, or arriving, ends.
void walkInEnd(TASK* t) {
  // Goes straight into the final pose. Tk61_arrive makes the same choices, but plays the dive or
  // the crouching down first because he is still running.
  if (flag(t, kTk61EndsStanding)) return Enemy_enter(t, Tk61_stand);
  if (flag(t, kTk61WalkInProne)) return Enemy_enter(t, Tk61_prone);
  Enemy_enter(t, Tk61_crouch);
}

void Tk61_walk_in_start(TASK* t) {
  TK61_WORK* w = work(t);
  Obj_drop_ground(t);
  facingAtSpawn(t);
  if (w->goal == 0) return walkInEnd(t);
  // Must follow facingAtSpawn, whose set-up writes the cooldown from the level. A zero keeps the
  // level's value, and a soldier without a goal has already left before this.
  if (w->firstCooldown) w->cooldown = w->firstCooldown;
  Obj_map_check(t);
  if (airborne(t)) return Enemy_enter(t, Tk61_walk_in_fall);
  Enemy_enter(t, Tk61_walk_in);
}

void walkInFallStep(TASK* t) {
  Obj_move_gravity(t);
  anim(t);
  if (!airborne(t)) Enemy_next(t, Tk61_walk_in_land);
  tailA(t);
}
// Kept apart from Tk61_fall so that he takes up the walk-in again after landing instead of
// starting to stand and fight.
void Tk61_walk_in_fall(TASK* t) {
  t->hitDef = &kStanding;
  t->posLink->vx >>= 1;
  play(t, 25);
  Enemy_then(t, walkInFallStep);
}

void walkInLandStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_walk_in);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_walk_in_land(TASK* t) {
  Obj_stop(t);
  play(t, 26);
  Enemy_then(t, walkInLandStep);
}

void walkInStep(TASK* t) {
  walkMove(t);
  anim(t);
  // The goal is a screen x: the camera's x takes it onto the map.
  int16_t goal = static_cast<int16_t>(work(t)->goal + Camera_ix()), y = 0;
  // Worked out afresh on every step, so the goal stays at its place on the screen while the camera
  // scrolls.
  Pos_add_map_frame(&goal, &y);
  const int16_t x = whole(t->posLink->absX);
  // Tests for reaching or passing the goal, since he covers 4 pixels a step and may skip the exact
  // x: from 198 with a goal of 200 he lands on 202.
  if ((right(t) && x >= goal) || (!right(t) && x <= goal)) Enemy_next(t, Tk61_arrive);
  // If something holds him up for 15 steps he takes up his pose where he is.
  if (blockedLong(t)) Enemy_next(t, Tk61_arrive);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_walk_in(TASK* t) {
  bit0Facing(t);
  t->groundSpeed = towardBit0(t, kRunSpeed);
  t->hitDef = &kStanding;
  play(t, 3);
  Enemy_then(t, walkInStep);
}

void Tk61_arrive(TASK* t) {
  if (flag(t, kTk61EndsStanding)) return Enemy_enter(t, Tk61_stand);
  if (flag(t, kTk61WalkInProne)) return Enemy_enter(t, Tk61_dive);
  Enemy_enter(t, Tk61_crouch_down);
}

void diveStep(TASK* t) {
  Obj_move(t);
  if (Task_on_ground(t))
    Obj_stop(t);
  else
    t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  // Waits for the ground as well as for the animation: the x speed becomes zero only when Obj_stop
  // runs on landing.
  if (anim(t) && whole(t->posLink->vx) == 0) Enemy_next(t, Tk61_prone);
  tailA(t);
}
void Tk61_dive(TASK* t) {
  TASK_POS& p = *t->posLink;
  p.vy = kDiveRise;
  work(t)->gravity = kDiveGravity;
  p.vx = kDiveX;
  play(t, 17);
  Enemy_then(t, diveStep);
}

// The volley is tested after the flight and replaces it, so with a player close by he still fires
// if his cooldown is over, and runs only while it is not.
void proneStep(TASK* t) {
  standMove(t);
  anim(t);
  if (proneShot(t)) Enemy_next(t, Tk61_get_up_flee);
  if (closeAtRest(t)) Enemy_next(t, Tk61_prone_volley);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailB(t);
}
void Tk61_prone(TASK* t) {
  t->hitDef = &kLying;
  clearSpeeds(t);
  play(t, 18);
  Enemy_then(t, proneStep);
}

void getUpFleeStep(TASK* t) {
  standMove(t);
  // Here the flight comes before the fall: once the animation ends he drops the bazooka even if
  // the ground has gone.
  if (anim(t))
    Enemy_next(t, Tk61_drop_flee);
  else if (airborne(t))
    Enemy_next(t, Tk61_walk_in_fall);
  tailB(t);
}
void Tk61_get_up_flee(TASK* t) {
  t->hitDef = &kStanding;
  clearSpeeds(t);
  play(t, 20);
  Enemy_then(t, getUpFleeStep);
}

void crouchDownStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_crouch);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_crouch_down(TASK* t) {
  clearSpeeds(t);
  play(t, 10);
  Enemy_then(t, crouchDownStep);
}

// The same order as proneStep: a volley that is ready beats running away, and a fall beats both.
// After a fall he goes back to walking in.
void crouchStep(TASK* t) {
  standMove(t);
  anim(t);
  if (proneShot(t)) Enemy_next(t, Tk61_stand_up_flee);
  if (closeAtRest(t)) Enemy_next(t, Tk61_kneel_volley);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_crouch(TASK* t) {
  t->hitDef = &kCrouching;
  clearSpeeds(t);
  play(t, 12);
  Enemy_then(t, crouchStep);
}

void kneelVolleyStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_kneel_shot);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
// Animation 14 rises into 15, whose calls fire the first shell.
void Tk61_kneel_volley(TASK* t) {
  t->hitDef = &kStanding;
  clearSpeeds(t);
  work(t)->shotsLeft = static_cast<uint8_t>(Level_value(t, kBazookaShotsLevel));
  play(t, 14);
  Enemy_then(t, kneelVolleyStep);
}

void kneelShotStep(TASK* t) {
  // Fires nothing itself: the shells come from the calls in animation 15, which Tk61_kneel_shot
  // starts again for each further one.
  TK61_WORK* w = work(t);
  standMove(t);
  if (anim(t) && w->cooldown <= 0) {
    if (--w->shotsLeft == 0) {
      w->cooldown = static_cast<int16_t>(Level_value(t, kBazookaCooldownLevel));
      Enemy_next(t, Tk61_kneel_down);
    } else {
      Enemy_next(t, Tk61_kneel_shot);
    }
  }
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_kneel_shot(TASK* t) {
  play(t, 15);
  Enemy_then(t, kneelShotStep);
}

void kneelDownStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_crouch);
  if (airborne(t)) Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_kneel_down(TASK* t) {
  t->hitDef = &kCrouching;
  clearSpeeds(t);
  play(t, 16);
  Enemy_then(t, kneelDownStep);
}

void standUpFleeStep(TASK* t) {
  standMove(t);
  if (anim(t))
    Enemy_next(t, Tk61_drop_flee);
  else if (airborne(t))
    Enemy_next(t, Tk61_walk_in_fall);
  tailA(t);
}
void Tk61_stand_up_flee(TASK* t) {
  t->hitDef = &kStanding;
  clearSpeeds(t);
  play(t, 13);
  Enemy_then(t, standUpFleeStep);
}

// The bazooka thrown down, the soldier runs off as a plain common soldier;
// the common soldier's 40 bytes of work start clear.
void Tk61_drop_flee(TASK* t) {
  // Comes first, while the task is still a bazooka soldier and facing as he was.
  Bazooka_drop(t, 24, 0, right(t) ? 255 : 0, BazookaSide::kEnemy);
  t->hitDef = &kStanding;
  t->objectId = static_cast<int16_t>(soldier::kSoldierEnemyId);
  Obj_set(t, soldier::kSoldierBank);
  handOver(t);
  // From here on the same bytes are the common soldier's work, so nothing below may read
  // TK61_WORK, and the family must already be gone.
  std::memset(t->work, 0, sizeof(soldier::TK01_WORK));
  soldier::Tk01_Run_Away_Plain(t);
}

// ---- the hopping soldier ----
void Tk61_hop(TASK* t);
void Tk61_hop_landing(TASK* t);
void Tk61_hop_decide(TASK* t);
void Tk61_hop_shot(TASK* t);

void hopStep(TASK* t) {
  Obj_move(t);
  t->posLink->vy = Add32(t->posLink->vy, work(t)->gravity);
  anim(t);
  if (Task_on_ground(t)) Enemy_next(t, Tk61_hop_landing);
  tailA(t);
}
void Tk61_hop(TASK* t) {
  // Read again for every hop, so a change in the level shows on the next one. The row is wrapped
  // to 0 to 3.
  const Tk61Hop row = Tk61_hop_row(Level_value(t, kTk61HopRowLevel));
  TASK_POS& p = *t->posLink;
  p.vy = row.vy;
  work(t)->gravity = row.gravity;
  p.vx = ahead(t, row.vx);
  play(t, 25);
  Enemy_then(t, hopStep);
}

void hopLandingStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_hop_decide);
  // If the ground goes while he is landing he simply hops again; this soldier has no falling
  // state.
  if (!Task_on_ground(t)) Enemy_next(t, Tk61_hop);
  tailA(t);
}
void Tk61_hop_landing(TASK* t) {
  Obj_stop(t);
  play(t, 26);
  Enemy_then(t, hopLandingStep);
}

void hopPauseStep(TASK* t) {
  TK61_WORK* w = work(t);
  standMove(t);
  anim(t);
  if (--w->counter <= 0) Enemy_next(t, Tk61_hop);
  if (airborne(t)) Enemy_next(t, Tk61_hop);
  tailA(t);
}
void Tk61_hop_pause(TASK* t) { Enemy_then(t, hopPauseStep); }

void Tk61_hop_decide(TASK* t) {
  TK61_WORK* w = work(t);
  Obj_stop(t);
  // The counter serves twice: first as the chance of a shot, then, overwritten below, as the
  // length of the pause.
  w->counter = static_cast<int16_t>(Level_value(t, kTk61HopChanceLevel));
  // The chance is out of 256, taken from the low byte: 64 fires a quarter of the time, 0 does not
  // fire at all. Out of range no random number is drawn.
  if (inAttackRange(t) && (Rand_get() & 0xFF) < (w->counter & 0xFF)) return Enemy_enter(t, Tk61_hop_shot);
  w->counter = static_cast<int16_t>(Level_value(t, kTk61HopPauseLevel));
  play(t, 2);
  Enemy_enter(t, Tk61_hop_pause);
}

void hopShotStep(TASK* t) {
  standMove(t);
  if (anim(t)) Enemy_next(t, Tk61_hop);
  tailA(t);
}
void Tk61_hop_shot(TASK* t) {
  TK61_WORK* w = work(t);
  Obj_stop(t);
  // Direction 0 is straight right and 8 straight left, the same sixteenths that Tk61_aim works
  // out. He does not aim at the player.
  w->aim = right(t) ? 0 : 8;
  Bazooka_fire(t, w->aim, right(t), BazookaSide::kEnemy);
  play(t, 56);
  Enemy_then(t, hopShotStep);
}

void Tk61_hop_start(TASK* t) {
  work(t)->train = 0;
  paramRead(t, Reads::kNone);
  Obj_drop_ground(t);
  facingAtSpawn(t);
  Enemy_enter(t, Tk61_hop);
}

// ---- the entries ----
enum class First : uint8_t { kStart, kPopUp, kWalkIn };

// Shared by the entries below. The train mark is cleared unless keepsTrain is set, and this must
// happen before the set-up reads it. With setsAim false the aim passed in is ignored and the work
// keeps its own.
void entry(TASK* t, BazookaAim aim, bool setsAim, Reads reads, First first, uint8_t flags, bool keepsTrain) {
  TK61_WORK* w = work(t);
  Obj_set(t, kBazookaBank);
  if (!keepsTrain) w->train = 0;
  if (setsAim) {
    w->aimBias = aim.bias;
    w->aimMask = aim.mask;
  }
  w->flags |= flags;
  paramRead(t, reads);
  switch (first) {
    case First::kStart: return Enemy_enter(t, entryA);
    case First::kPopUp: return Enemy_enter(t, Tk61_pop_up);
    case First::kWalkIn: return Enemy_enter(t, Tk61_walk_in_start);
  }
}

// ---- the paratrooper ----
void Tk62_sinking(TASK* t);
void Tk62_firing(TASK* t);
void Tk62_touch_down(TASK* t);
void Tk62_landed(TASK* t);

bool swayMove(TASK* t) {
  TK61_WORK* w = work(t);
  TASK_POS& p = *t->posLink;
  // Two off a byte each step, so a full swing takes 128 steps and then wraps.
  w->sway = static_cast<uint8_t>(w->sway - 2);
  // The steady drift from jumpSpeed is 8.8 and is scaled to 16.16: 0x100 becomes one pixel a step.
  // The swing is added to it. The index is offset by 64, so the table must reach past 256 entries,
  // up to 318.
  p.vx = Add32(w->jumpSpeed * 256, kSway * Sine_Table[static_cast<uint8_t>(w->sway) + 64]);
  // The sinking speed is kept in groundSpeed and written back each step, so he comes down evenly
  // with no gravity.
  p.vy = t->groundSpeed;
  Obj_move(t);
  return Task_on_ground(t);
}

bool paraAim(TASK* t) {
  TK61_WORK* w = work(t);
  TASK* p = nullptr;
  if (Player_target(t, &p) != 0) return false;
  // Rounds to the nearest of 16 directions. An angle of 120 gives 128 >> 4 = 8; 250 gives 258 >> 4
  // = 16, which the mask wraps to 0.
  const uint8_t d = static_cast<uint8_t>(((Obj_angle_to(t, p) + 8) >> 4) & 0xF);
  const int goal = Tk62_elevation_goal(d);
  // Upward directions have no goal. The bazooka then swings to the end on the target's side, 16
  // for directions 1 to 3 and 0 for the rest, but he does not fire.
  const int toward = goal >= 0 ? goal : d <= 3 ? 16 : 0;
  if (w->elevation != toward || goal < 0) {
    // One step every fourth frame, so a full swing from 0 to 16 takes about 64 frames.
    if ((Frame_counter & 3) == 0 && w->elevation != toward) w->elevation += w->elevation < toward ? 1 : -1;
    return false;
  }
  const int16_t sy = Screen_y(t);
  return w->cooldown <= 0 && inAttackRange(t) && sy >= View_bottom() && sy <= View_top();
}

void paraDeath(TASK* t) {
  Bazooka_drop(t, 0, 24, t->hitDirection, BazookaSide::kEnemy);
  handOver(t);
  soldier::Hei_death_check(t);
}
// Does not count the cooldown; sinkingStep does that itself, so reloading goes on only while he is
// not firing.
void tailP(TASK* t) {
  retarget(t);
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    // Tells the parachute to drop away. The death waits for the next step because it gives up the
    // work that chuteTail reads this from.
    work(t)->chute = 2;
    Enemy_next(t, paraDeath);
    return;
  }
  t->hitStrength = 0;
  offScreen(t, kParaOutBox);
}

void sinkingStep(TASK* t) {
  TK61_WORK* w = work(t);
  if (swayMove(t)) Enemy_next(t, Tk62_touch_down);
  anim(t);
  if (w->cooldown > 0) --w->cooldown;
  if (paraAim(t)) {
    w->chute = 1;
    Enemy_next(t, Tk62_firing);
  }
  tailP(t);
}
// Entered again after every shell, which starts the reload anew. Setting chute to 0 brings the
// parachute back to its open animation.
void Tk62_sinking(TASK* t) {
  TK61_WORK* w = work(t);
  w->cooldown = static_cast<int16_t>(Level_value(t, kTk62ReloadLevel));
  w->chute = 0;
  play(t, 68);
  Enemy_then(t, sinkingStep);
}

void firingStep(TASK* t) {
  if (swayMove(t)) Enemy_next(t, Tk62_touch_down);
  if (anim(t)) Enemy_next(t, Tk62_sinking);
  tailP(t);
}
void Tk62_firing(TASK* t) {
  TK61_WORK* w = work(t);
  w->chute = 1;
  // Elevation 0 to 16 covers the lower half circle from left to right: 0 gives 8 (left), 8 gives
  // 12 (down) and 16 gives 16. The animation follows the same halves, 73 to 81.
  w->aim = static_cast<uint8_t>(w->elevation / 2 + 8);
  Bazooka_fire(t, w->aim, false, BazookaSide::kEnemy);
  play(t, 73 + w->elevation / 2u);
  Enemy_then(t, firingStep);
}

void touchDownStep(TASK* t) {
  Obj_map_check(t);
  if (anim(t)) Enemy_next(t, Tk62_landed);
  tailP(t);
}
void Tk62_touch_down(TASK* t) {
  TK61_WORK* w = work(t);
  // Elevation 8 is straight down, so from 9 on he was pointing right and lands facing that way.
  // Set this before chute becomes 3, as the collapsing parachute copies his facing.
  if (w->elevation >= 9) t->drawFlags |= kMirrored;
  Obj_stop(t);
  w->chute = 3;
  play(t, 82);
  Enemy_then(t, touchDownStep);
}

// From here on a bazooka soldier of 16 directions.
void Tk62_landed(TASK* t) {
  TK61_WORK* w = work(t);
  // Gives back the paratrooper palette before commonSetup sets the soldier's.
  Pal_release(t);
  w->aimMask = kAim16.mask;
  w->aimBias = kAim16.bias;
  w->flags &= static_cast<uint8_t>(~kTk61Prone);
  commonSetup(t);
  Enemy_enter(t, Tk61_start);
}

void paraStart(TASK* t, bool layerZeroOnly) {
  TK61_WORK* w = work(t);
  Obj_set(t, kBazookaBank);
  w->train = 0;
  // Must come before paramRead, which zeroes the spawn words.
  w->jumpSpeed = w->words[4];
  paramRead(t, Reads::kChase);
  if (layerZeroOnly)
    t->drawFlags |= kDig;
  else
    t->drawFlags &= static_cast<uint8_t>(~kDig);
  t->hitDef = &kStanding;
  t->hitPoints = 1;
  Pal_set(t, kParaPalette, 0);
  Enemy_priority(t, kPriority);
  const int32_t s = Level_value(t, kTk62DescentLevel);
  // The level value is 8.8 and is negated to point down: 0x80 gives -0x8000, half a pixel a step.
  // groundSpeed keeps it for swayMove.
  t->groundSpeed = t->posLink->vy = -(s * 256);
  targetNearest(t);
  w->aimBias = kAim16.bias;
  w->aimMask = kAim16.mask;
  w->elevation = 0;
  Enemy_family_set(t, &kSoldierFamily);
  TASK* chute = Task_make(t, Tk61_Para_Task, 16, "Tk61_Para_Task");
  Obj_set_child(t, chute, 0, 0);
  Enemy_enter(t, Tk62_sinking);
}

// ---- the parachute ----
void chuteCollapse(TASK* t);
void chuteDropAway(TASK* t);
void chuteFiring(TASK* t);
void chuteOpen(TASK* t);

void chuteTail(TASK* t) {
  TASK* p = t->parent;
  // Checked before the parent's work is read, as there may be no paratrooper left to follow.
  if (!Task_parent_alive(t)) {
    t->step = Task_exit_tree;
    return;
  }
  // Set by the paratrooper: 0 open, 1 firing, 2 he was killed, 3 he has landed. Only in the first
  // two can the parachute itself be hit.
  const uint8_t state = work(p)->chute;
  if (state == 3) {
    t->step = chuteCollapse;
  } else if (state == 2) {
    t->step = chuteDropAway;
  } else {
    Hit_regist(t);
    if (t->drawFlags2 & kKilled) {
      t->step = chuteDropAway;
      // Shooting the parachute down kills the man: his own tail finds the mark and starts his
      // death, with the strength of the hit passed on.
      p->drawFlags2 |= kKilled;
      p->hitStrength = t->hitStrength;
    }
    t->hitStrength = 0;
  }
}
void chuteFollow(TASK* t, uint8_t leaveOn, TaskFn leave) {
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  TASK* p = t->parent;
  Pos_update(t);
  t->drawPriority = static_cast<int16_t>(p->drawPriority - 1);
  // Set before the tail, so a landing or a death seen there still replaces this change.
  if (work(p)->chute == leaveOn) t->step = leave;
  // Copied before the animation runs, because kChuteAnim reads the elevation from this byte of the
  // parachute's own work.
  t->work[0] = work(p)->elevation;
  Enemy_anime_exec(t, kChuteAnim);
  chuteTail(t);
}
void chuteOpenStep(TASK* t) { chuteFollow(t, 1, chuteFiring); }
void chuteOpen(TASK* t) {
  play(t, 25);
  Task_enter(t, chuteOpenStep);
}
void chuteFiringStep(TASK* t) { chuteFollow(t, 0, chuteOpen); }
void chuteFiring(TASK* t) {
  // Nine animations, 26 to 34, two elevation steps to each, so the parachute tilts along with the
  // shooter: elevation 8 gives 30.
  play(t, 26 + work(t->parent)->elevation / 2u);
  Task_enter(t, chuteFiringStep);
}
void chuteLeave(TASK* t, uint32_t animation) {
  t->drawFlags2 |= kBlink;
  if (right(t->parent)) t->drawFlags |= kMirrored;
  // With no box it can no longer be hit while it plays its last animation.
  t->hitDef = nullptr;
  play(t, animation);
}
void chuteCollapseStep(TASK* t) {
  if (!Task_parent_alive(t)) Task_exit_tree(t);
  Pos_update(t);
  if (Enemy_anime_exec(t, kChuteAnim)) t->step = Task_exit_tree;
}
void chuteCollapse(TASK* t) {
  chuteLeave(t, 35);
  Task_enter(t, chuteCollapseStep);
}
void chuteDropStep(TASK* t) {
  Pos_update(t);
  if (Enemy_anime_exec(t, kChuteAnim)) t->step = Task_exit_tree;
}
void chuteDropAway(TASK* t) {
  // Frees the position from the paratrooper first, so the parachute stays where it was let go.
  // That is why chuteDropStep does not test whether he is alive, while the collapse does.
  Obj_to_map(t);
  chuteLeave(t, 36);
  Task_enter(t, chuteDropStep);
}

// ---- animation calls 115-117 ----
void intervalCall(TASK* t, AnimOperands&) {
  // Lets an animation start the wait between shots itself, for volleys whose shells are fired from
  // the animation.
  work(t)->cooldown = static_cast<int16_t>(Level_value(t, kBazookaIntervalLevel));
}
void straightCall(TASK* t, AnimOperands&) {
  // Smoke and shell are separate child tasks started at the same point, 32 pixels out and 14 up,
  // so each runs on its own.
  TASK* smoke = Task_make(t, Tk61_Canonsmk_Task, 32, "Tk61_Canonsmk_Task");
  Obj_set_child(t, smoke, -32, 14);
  TASK* shell = Task_make(t, Tk61_Canon_Lr_Task, 32, "Tk61_Canon_Lr_Task");
  Obj_set_child(t, shell, -32, 14);
}
void aheadCall(TASK* t, AnimOperands&) {
  TK61_WORK* w = work(t);
  w->aim = right(t) ? 0 : 8;
  Bazooka_fire(t, w->aim, right(t), BazookaSide::kEnemy);
}

void registerCalls() {
  // The animations refer to these calls by number, so the numbers must stay as they are.
  Anim_call_register(115, kOwnerMachines, "Tk61_interval_set", 0, intervalCall);
  Anim_call_register(116, kOwnerMachines, "Tk61_shot_straight", 0, straightCall);
  Anim_call_register(117, kOwnerMachines, "Tk61_shot_ahead", 0, aheadCall);
}

}  // namespace

Tk61Distances Tk61_distances(uint8_t row) { return kDistances[row & 3]; }
Tk61Hop Tk61_hop_row(uint16_t index) { return kHops[index & 3]; }

// Two elevation steps to each direction from left (8) to right (16, written as 0): 8 gives 0, 12
// gives 8, 15 gives 14 and 0 gives 16. The upper directions 1 to 7 give -1, which paraAim takes as
// "do not fire".
int Tk62_elevation_goal(uint8_t direction) {
  const uint8_t d = direction & 15;
  if (d == 0) return 16;
  if (d < 8) return -1;
  return 2 * (d - 8);
}

void Tk61a_Task(TASK* t) { entry(t, kAim4, true, Reads::kChase, First::kStart, 0, false); }
void Tk61_Task_1b(TASK* t) { entry(t, kAim8, true, Reads::kChase, First::kStart, 0, false); }
void Tk61_Task_1c(TASK* t) { entry(t, kAim16, true, Reads::kChase, First::kStart, 0, false); }
void Tk61_Task_1d(TASK* t) { entry(t, kAim4, true, Reads::kChase, First::kPopUp, 0, false); }
void Tk61_Task_1e(TASK* t) { entry(t, kAim8, true, Reads::kChase, First::kPopUp, 0, false); }
void Tk61_Task_1f(TASK* t) { entry(t, kAim16, true, Reads::kChase, First::kPopUp, 0, false); }
void Tk61_Task_20(TASK* t) { entry(t, kAim4, true, Reads::kEndsStanding, First::kWalkIn, 0, false); }
void Tk61_Task_21(TASK* t) { entry(t, kAim8, true, Reads::kEndsStanding, First::kWalkIn, 0, false); }
// Unlike its two neighbours it keeps the train mark already in the work, so a soldier placed on
// the train is not given the usual priority.
void Tk61_Task_22(TASK* t) { entry(t, kAim16, true, Reads::kEndsStanding, First::kWalkIn, 0, true); }
void Tk61_Task_23(TASK* t) { entry(t, kAim16, true, Reads::kChase, First::kStart, kTk61Prone, false); }
void Tk61_Task_24(TASK* t) { entry(t, kAim16, true, Reads::kChase, First::kPopUp, kTk61Prone, false); }
void Tk61_Task_25(TASK* t) { entry(t, {}, false, Reads::kWalkInCooldown, First::kWalkIn, 0, false); }
void Tk61ff_Task(TASK* t) { entry(t, {}, false, Reads::kWalkInCooldown, First::kWalkIn, kTk61WalkInProne, false); }
void Tk61_Task_27(TASK* t) {
  Obj_set(t, kBazookaBank);
  Enemy_enter(t, Tk61_hop_start);
}
void Tk61b_Train_Task(TASK* t) {
  // Set before entry, which is told to keep it.
  work(t)->train = 1;
  entry(t, kAim8, true, Reads::kChase, First::kStart, 0, true);
}
void Tk62a_Task(TASK* t) { paraStart(t, false); }
void Tk62_Task_29(TASK* t) { paraStart(t, true); }

void Tk61_Para_Task(TASK* t) {
  t->objectId = 0x28;
  Obj_set(t, kChuteBank);
  Pal_set(t, kChutePalette, 0);
  t->hitDef = &kChute;
  t->hitPoints = kChuteHitPoints;
  // Placed at the paratrooper before the first step, so that it does not show elsewhere for a
  // frame.
  Obj_at_parent(t, 0, 0);
  chuteOpen(t);
}

namespace {
constexpr EnemyKind kKinds[] = {
    {0x1a, 42, Tk61a_Task},   {0x1b, -1, Tk61_Task_1b}, {0x1c, -1, Tk61_Task_1c}, {0x1d, -1, Tk61_Task_1d},
    {0x1e, -1, Tk61_Task_1e}, {0x1f, -1, Tk61_Task_1f}, {0x20, -1, Tk61_Task_20}, {0x21, -1, Tk61_Task_21},
    {0x22, -1, Tk61_Task_22}, {0x23, -1, Tk61_Task_23}, {0x24, -1, Tk61_Task_24}, {0x25, -1, Tk61_Task_25},
    {0x26, 43, Tk61ff_Task},  {0x27, -1, Tk61_Task_27}, {0x28, 44, Tk62a_Task},   {0x29, -1, Tk62_Task_29},
};
}  // namespace

// Installs the kinds and the animation calls together, since these soldiers' animations rely on
// calls 115 to 117.
void Tk61_hooks_install() { Enemy_folder_install(kKinds, sizeof kKinds / sizeof kKinds[0], registerCalls); }

}  // namespace enemy_vehicle

// The missile cart (ids 0x4b-0x50): the cart, its plate, its driver and its missiles.
#include "game/soldier/tk22a.h"

#include <cstring>

#include "game/common/task_steps.h"
#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/data/level_ids.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_trace.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/map_cell.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "game/world/smokes.h"
#include "game/world/spawn.h"
#include "glue/kit_misc.h"

namespace soldier {

namespace {

// Runs an armed cart as a small state machine: setup builds the cart, a driver and, for some
// variants, a plate, and from then on the function in step moves the cart, takes hits and names a
// next state. run() enters that state only after frameEnd has dealt with defeat. The usual round
// is drive, brake, idle, then either pause and drive again, or raise, fire a salvo and lower.
// look() gives cart, plate and driver matching animations, and the animation scripts call back
// into routines that launch missiles, place the wreck and drop the item.
constexpr uint16_t kCartPriority = 0x8800;
constexpr int16_t kBlastPriority = 0x1001;
constexpr uint16_t kEngineSound = 150;
// 16.16 fixed point: 0x30000 is 3 pixels a frame.
constexpr int32_t kDriveSpeed = 0x30000;

const HIT_DEF kCartBody{2, 2, nullptr, 0, 0, {-16, 0, 48, 40}, nullptr};
const HIT_DEF kDriverBody{6, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
const HIT_DEF kMissileBody{4, 2, nullptr, 0, 0, {-12, -12, 24, 24}, nullptr};

// The first box covers x -32 to 0, the front of an unmirrored cart; the second covers 0 to 32 and
// serves while it backs up. driveStep picks by the ram field.
const ATTACK_DEF kRam[2] = {
    {{-32, -4, 32, 12}, 4, 28, 1, 10, nullptr},
    {{0, -4, 32, 12}, 4, 28, 1, 10, nullptr},
};
// The plate's two strikes, low and raised, each of two boxes.
const ATTACK_DEF kStrike[2][2] = {
    {{{-36, 22, 12, 8}, 2, 28, 1, 16, nullptr}, {{-32, 48, 16, 16}, 2, 28, 1, 16, nullptr}},
    {{{-24, 56, 16, 8}, 2, 28, 1, 16, nullptr}, {{-32, 24, 12, 8}, 2, 28, 1, 16, nullptr}},
};
const ATTACK_DEF kMissileAttack{{-4, -4, 8, 8}, 12, 28, 1, 16, nullptr};
const ATTACK_DEF kWreckLanding{{-32, -1, 64, 5}, 13, 28, 6, 4096, nullptr};

const RIDE_BOX kRideBox{1, 31, {-30, -4, 62, 44}};
const int16_t kOutBox[4] = {-88, -64, 176, 152};
const int16_t kMissileOutBox[4] = {-64, -64, 128, 128};
const int16_t kBodyOutBox[4] = {-16, 0, 32, 40};

// The wreck mound, top row first; codes of the terrain shapes.
uint8_t gWreckCells[24] = {
    88, 88, 60, 92, 92, 61, 88, 88,  //
    88, 60, 88, 88, 88, 88, 61, 88,  //
    60, 88, 88, 88, 88, 88, 88, 61,
};
// Both mounds share the same 8 by 3 cells; kCartWreckHigh picks the second entry.
GEO_MAP gWreck[2] = {{-4, 0, 8, 3, 0, gWreckCells}, {-4, 0, 8, 3, 0x8000, gWreckCells}};

// The situations and their animations: the cart's, the plate's, the
// driver's (0 leaves that part's animation as it is).
enum Situation : uint8_t {
  kIdle,
  kDrive,
  kReverse,
  kStopped,
  kPause,
  kRaise,
  kFiring,
  kLower,
  kHit,
  kHitExplosive,
  kShieldBroken,
  kDestroyed,
  kDestroyedExplosive,
};
struct Looks {
  uint16_t cart, shield, driver;
};
// Indexed by Situation, so the rows must keep the enum's order. The two destroyed rows have driver
// 0 because destroyed() may already have started the driver's bail-out animation, which a number
// here would overwrite.
constexpr Looks kLooks[] = {
    {3, 4, 166},   {8, 9, 167},   {13, 14, 167}, {17, 18, 168}, {21, 25, 169}, {34, 35, 171}, {44, 45, 177},
    {41, 42, 166}, {51, 52, 173}, {55, 56, 173}, {55, 65, 173}, {59, 60, 0},   {63, 65, 0},
};

// The missile's homing delay and turn interval by whole pixels of speed.
constexpr uint8_t kHomingDelay[8] = {36, 33, 26, 18, 14, 9, 8, 4};
// A turn comes when the counter exceeds this value, so 5 means one turn every 6 frames and 0 means
// one every frame.
constexpr uint8_t kTurnInterval[8] = {5, 4, 2, 1, 1, 0, 0, 0};

bool gDriverNoted = false;

TK22A_WORK* work(TASK* t) { return Task_work<TK22A_WORK>(t); }
HEI22_WORK* hei(TASK* t) { return Task_work<HEI22_WORK>(t); }
MISSILE_WORK* missile(TASK* t) { return Task_work<MISSILE_WORK>(t); }

bool facesRight(const TASK* t) { return t->drawFlags & kMirrored; }

void priority(TASK* t, uint16_t p) {
  t->basePriority = p;
  t->drawPriority = static_cast<int16_t>(p);
}

TaskFn effect(const char* name) {
  const Effect_Name_Row* row = Effect_by_name(name);
  return row ? row->function : nullptr;
}

// A link to a made part: null when it is empty, the shared dummy, or gone.
TASK* linked(TaskRef ref) {
  TASK* t = Task_from(ref);
  return t && t != &DummyTask && t->step != Task_idle ? t : nullptr;
}

// Sets all parts from one row so that they stay in step. A plate or driver that was not made or is
// gone is skipped by linked().
void look(TASK* t, Situation s) {
  TK22A_WORK* w = work(t);
  const Looks& l = kLooks[s];
  Anime_set(t, l.cart, 256);
  if (TASK* shield = linked(w->shield)) Anime_set(shield, l.shield, 256);
  if (l.driver)
    if (TASK* driver = linked(w->driver)) Anime_set(driver, l.driver, 256);
}

// One animation step with the task's variables 0, 2 and 5 around it; a
// script that clears variable 4 takes the damage box away.
uint8_t animate(TASK* t, uint8_t& v0, int8_t& v2, uint8_t& v5) {
  // The array lives in Game_Work and serves cart, plate and driver alike, so each owner's values
  // are loaded right before the script runs and saved right after.
  int32_t* vars = Game_Work.animeVars;
  vars[0] = v0;
  vars[2] = v2;
  vars[5] = v5;
  vars[4] = 1;
  const uint8_t ended = Anime_exec(t);
  v0 = static_cast<uint8_t>(vars[0]);
  v2 = static_cast<int8_t>(vars[2]);
  v5 = static_cast<uint8_t>(vars[5]);
  if (vars[4] == 0) t->hitDef = nullptr;
  return ended;
}
uint8_t animate(TASK* t) {
  TK22A_WORK* w = work(t);
  return animate(t, w->animVar0, w->animVar2, w->animVar5);
}

void wheelSpeed(TASK* t) {
  TK22A_WORK* w = work(t);
  // The wheels turn slowly at first: for wheel 0 to 31, c is 0 or 1 and the speed is 128; from 32
  // on, c is 2 or 3 and the speed is 384.
  const int c = w->wheel >> 4 < 3 ? w->wheel >> 4 : 3;
  t->anime.speed = static_cast<int16_t>(((c & 0x1e) + 1) * 128);
  ++w->wheel;
}

// Counts down on every test; ready below 1 and inside the view.
bool fireReady(TASK* t) {
  TK22A_WORK* w = work(t);
  if (w->fireCount > 0) --w->fireCount;
  // A spent count stays at 0, so the cart remains ready until the end of a salvo refills it.
  return w->fireCount < 1 && Tk01_screen_x(t) <= View_right() - 32;
}

void stay(TASK* t) {
  t->posLink->vx = t->posLink->vy = 0;
  Obj_map_check(t);
}

// ---- states ----

void drive(TASK* t);
void brake(TASK* t, bool reverse);
void idle(TASK* t);
void pause(TASK* t);
void fire(TASK* t);
void fall(TASK* t);
void recoil(TASK* t);
void destroyed(TASK* t);
void destroyedInAir(TASK* t);

using Enter = void (*)(TASK*);

// The way out for the cart whether it explodes or leaves the screen: sound and ride box are given
// up first, while the task still exists.
void leave(TASK* t) {
  Se_stop(kEngineSound);
  Ride_regist(t, nullptr);
  Task_exit_tree(t);
}

// Every state's end: the defeat check and the leave check. Answers whether
// the state's own exit may run.
bool frameEnd(TASK* t) {
  // Defeat outranks whatever the state chose: returning false drops its next state, since
  // destroyed() or destroyedInAir() has already set the cart's course.
  if (t->drawFlags2 & kKilled) {
    if (Task_on_ground(t))
      destroyed(t);
    else
      destroyedInAir(t);
    return false;
  }
  if (Screen_out_dir(t, kOutBox)) leave(t);
  return true;
}

// 1 when a hit starts a recoil.
bool damageCheck(TASK* t, bool withRecoil) {
  if (!Hit_regist(t)) return false;
  // recoil() reads this to choose between the two hit animations. A hit is registered even when
  // withRecoil is false; it just does not interrupt the state.
  work(t)->recoilFree = Dmg_is_explosive(t);
  if (!withRecoil) return false;
  return true;
}

void run(TASK* t, Enter next) {
  if (frameEnd(t) && next) next(t);
}

// Later tests overwrite earlier ones, so the order is the ranking: idle on class 3 ground, then
// braking, then falling, then recoil. Defeat, checked in run(), beats them all.
void driveStep(TASK* t) {
  TK22A_WORK* w = work(t);
  Enter next = nullptr;
  Obj_move_flat(t);
  bool reverse = false;
  bool braking = false;
  if (Obj_ground_class3(t)) next = idle;
  if ((t->drawFlags2 & kWallHit) || t->posLink->vx == 0) braking = true;
  const int16_t sx = Tk01_screen_x(t);
  // The side of the test follows the driving direction: with stopX 96, a cart going right brakes
  // at 96 or more, and once reversed it brakes again at 96 or less.
  if ((w->flags & kCartDriveRight) ? sx >= w->stopX : sx <= w->stopX) braking = reverse = true;
  // The reversal belongs to the stop point's exit: a ready countdown, taken
  // after it, brakes without it.
  if (fireReady(t)) braking = true, reverse = false;
  // Enter takes only the task, so the reverse choice is carried by picking one of two lambdas.
  if (braking) next = reverse ? [](TASK* c) { brake(c, true); } : [](TASK* c) { brake(c, false); };
  Hit_attack(t, &kRam[w->ram ? 1 : 0]);
  if (!Task_on_ground(t)) next = fall;
  if (damageCheck(t, true)) next = recoil;
  run(t, next);
}

void drive(TASK* t) {
  TK22A_WORK* w = work(t);
  if (w->flags & kCartParked) return idle(t);
  Soldier_state_note(t, "Tk22a_drive");
  Se_req(kEngineSound, 0);
  Obj_stop(t);
  const bool right = w->flags & kCartDriveRight;
  t->groundSpeed = right ? kDriveSpeed : -kDriveSpeed;
  w->wheel = 0;
  // The cart never turns round to drive back: its mirror bit stays as it is, and driving against
  // it means reversing, with the other animation and the rear ram box.
  const bool reversing = right != facesRight(t);
  w->ram = reversing;
  look(t, reversing ? kReverse : kDrive);
  wheelSpeed(t);
  t->step = driveStep;
}

void brakeStep(TASK* t) {
  TK22A_WORK* w = work(t);
  Obj_move_flat(t);
  t->groundSpeed = Add32(t->groundSpeed, w->brakeStep);
  // From 0x30000 the step is -0x3000, so the speed reaches 0 after 16 frames. The window up to 255
  // catches a small remainder. Clearing brakeStep makes this block run once, so the stopped
  // animation is not restarted each frame.
  if (w->brakeStep != 0 && t->groundSpeed >= 0 && t->groundSpeed <= 255) {
    t->groundSpeed = 0;
    w->brakeStep = 0;
    Obj_stop(t);
    Se_stop(kEngineSound);
    look(t, kStopped);
  }
  wheelSpeed(t);
  // The answer is ignored on purpose: the call keeps the fire countdown running while braking.
  fireReady(t);
  run(t, animate(t) ? idle : nullptr);
}

void brake(TASK* t, bool reverse) {
  TK22A_WORK* w = work(t);
  // Only the driving direction flips, not the facing, so the next drive() goes into reverse.
  if (reverse) w->flags ^= kCartDriveRight;
  Soldier_state_note(t, "Tk22a_brake");
  w->brakeStep = -(t->groundSpeed / 16);
  Se_stop(kEngineSound);
  t->step = brakeStep;
}

void idleStep(TASK* t) {
  TK22A_WORK* w = work(t);
  Enter next = nullptr;
  stay(t);
  if (!Obj_ground_class3(t)) {
    // Starting from 15, the pause comes on the 15th counted frame. A parked cart never takes this
    // way out and leaves idle only to fire, fall or recoil. On class 3 ground neither this count
    // nor the fire countdown moves.
    if (!(w->flags & kCartParked) && w->idle && --w->idle == 0) next = pause;
    if (fireReady(t)) next = fire;
  }
  animate(t);
  if (damageCheck(t, true)) next = recoil;
  // Tested last, so falling wins over a recoil here, the other way round from driveStep.
  if (!Task_on_ground(t)) next = fall;
  run(t, next);
}

void idle(TASK* t) {
  Soldier_state_note(t, "Tk22a_idle");
  Obj_stop(t);
  work(t)->idle = 15;
  look(t, kIdle);
  t->step = idleStep;
}

// Nothing but the animation's end leads on to drive, and the fire countdown stands still
// meanwhile.
void pauseStep(TASK* t) { run(t, animate(t) ? drive : nullptr); }

void pause(TASK* t) {
  TK22A_WORK* w = work(t);
  if ((w->flags & kCartParked) || Obj_ground_class3(t)) return idle(t);
  // Firing is checked once more before the pause starts, which also takes one off the countdown.
  if (fireReady(t)) return fire(t);
  Soldier_state_note(t, "Tk22a_pause");
  look(t, kPause);
  t->step = pauseStep;
}

void lowerStep(TASK* t) {
  stay(t);
  // Hits count, but the recoil is withheld so that the lowering always plays to its end unless the
  // cart is defeated or its plate breaks.
  damageCheck(t, false);
  run(t, animate(t) ? idle : nullptr);
}

void shot(TASK* t);

// Each expired interval uses up one shot, and the animation restarts while shots remain. With 3
// shots, the firing animation starts at 3, 2 and 1 left; the third expiry brings the count to 0,
// and the cart lowers once the animation ends. The missile itself is launched by the script
// through fireCall, not here.
void firingStep(TASK* t) {
  TK22A_WORK* w = work(t);
  Enter next = nullptr;
  stay(t);
  const uint8_t ended = animate(t);
  if (--w->shotInterval < 1 && w->shotsLeft > 0) {
    --w->shotsLeft;
    if (w->shotsLeft > 0) next = shot;
  }
  if (!next && ended && w->shotsLeft <= 0) {
    next = [](TASK* c) {
      TK22A_WORK* cw = work(c);
      cw->shotsLeft = 0;
      // The one place after setup that refills the countdown, so a salvo broken off earlier leaves
      // the cart ready to fire.
      cw->fireCount = static_cast<int16_t>(Level_value(c, kTk22aFireCountLevel));
      look(c, kLower);
      c->step = lowerStep;
    };
  }
  damageCheck(t, false);
  run(t, next);
}

void shot(TASK* t) {
  work(t)->shotInterval = static_cast<int16_t>(Level_value(t, kTk22aShotIntervalLevel));
  look(t, kFiring);
  t->step = firingStep;
}

void raiseStep(TASK* t) {
  TK22A_WORK* w = work(t);
  stay(t);
  animate(t);
  Enter next = nullptr;
  // fire() sets 50, so the first shot follows on the 50th frame. shot() is entered whatever the
  // level gives, so even a salvo of 0 plays the firing animation once.
  if (--w->raise <= 0) {
    w->shotsLeft = static_cast<int8_t>(Level_value(t, kTk22aSalvoLevel));
    next = shot;
  }
  damageCheck(t, false);
  run(t, next);
}

void fire(TASK* t) {
  TK22A_WORK* w = work(t);
  if (Obj_ground_class3(t)) return idle(t);
  Soldier_state_note(t, "Tk22a_fire");
  Obj_stop(t);
  // Shots can be left over when the plate breaks during a salvo and shieldBroken() forces a
  // recoil. The salvo then resumes without raising again.
  if (w->shotsLeft > 0) return shot(t);
  w->raise = 50;
  look(t, kRaise);
  t->step = raiseStep;
}

void fallStep(TASK* t) {
  Enter next = nullptr;
  Obj_move_gravity(t);
  if (Task_on_ground(t)) next = idle;
  animate(t);
  if (damageCheck(t, true)) next = recoil;
  run(t, next);
}

void fall(TASK* t) {
  Soldier_state_note(t, "Tk22a_fall");
  Obj_stop(t);
  look(t, kIdle);
  t->step = fallStep;
}

void recoilStep(TASK* t) {
  Enter next = nullptr;
  stay(t);
  if (animate(t)) next = pause;
  if (!Task_on_ground(t)) next = fall;
  // Called for its countdown alone; the recoil itself never turns straight into firing.
  fireReady(t);
  // Further hits register, but their strength is cleared and the recoil is not started again, so a
  // run of hits cannot hold the cart in it.
  if (Hit_regist(t)) t->hitStrength = 0;
  run(t, next);
}

void recoilAs(TASK* t, Situation s) {
  Se_stop(kEngineSound);
  look(t, s);
  Obj_stop(t);
  t->step = recoilStep;
}

void recoil(TASK* t) {
  Soldier_state_note(t, "Tk22a_recoil");
  recoilAs(t, work(t)->recoilFree ? kHitExplosive : kHit);
}

// The blast is made under Object_Parent and placed before leave(), because the cart's position is
// needed and the cart ends there.
void explode(TASK* t) {
  Se_req(73, 0);
  TASK* e = Task_make(&Object_Parent, effect("EFECT_BOMB5X7"), 48, "EFECT_BOMB5X7");
  if (e != &DummyTask) {
    Obj_copy_pos(t, e, 0, 0);
    Blast_burst2(e);
  }
  leave(t);
}

void driverBailOut(TASK* t, bool flung);

void wreckStep(TASK* t) {
  stay(t);
  if (Screen_out(t, kOutBox)) leave(t);
}

void destroyedStep(TASK* t) {
  TK22A_WORK* w = work(t);
  stay(t);
  // The script sets this variable and it runs down by one a frame; a driver shot on the cart waits
  // for 0 before he falls away, see dieOnCartStep.
  if (w->animVar0 > 0) --w->animVar0;
  if (!Task_on_ground(t)) explode(t);
  if (animate(t)) {
    // explode() ends the task, so only a cart whose wreck stays goes on to wreckStep.
    if (!(w->flags & kCartWreckStays)) explode(t);
    Soldier_state_note(t, "Tk22a_wreck");
    t->step = wreckStep;
  }
  if (Screen_out_dir(t, kOutBox)) leave(t);
}

void destroyed(TASK* t) {
  TK22A_WORK* w = work(t);
  Soldier_state_note(t, "Tk22a_destroyed");
  const bool explosive = Dmg_is_explosive(t);
  Se_stop(kEngineSound);
  // The driver goes first, so that look() below finds him already bailing out and leaves his
  // animation alone.
  if (TASK* d = linked(w->driver)) driverBailOut(d, explosive);
  look(t, explosive ? kDestroyedExplosive : kDestroyed);
  w->animVar0 = 0;
  Obj_stop(t);
  Spawn_group_leave(t);
  t->hitDef = nullptr;
  t->step = destroyedStep;
}

// Without ground there is no wreck and no destroyed animation: the driver is always flung and the
// cart explodes at once.
void destroyedInAir(TASK* t) {
  TK22A_WORK* w = work(t);
  Soldier_state_note(t, "Tk22a_destroyed_air");
  Se_stop(kEngineSound);
  if (TASK* d = linked(w->driver)) driverBailOut(d, true);
  t->hitDef = nullptr;
  Obj_stop(t);
  Spawn_group_leave(t);
  explode(t);
}

// The shield reports its plate shot away.
void shieldBroken(TASK* t) {
  Soldier_state_note(t, "Tk22a_shield_broken");
  // recoilAs() must come before the link is cleared, since look() reaches the plate through it to
  // start the breaking animation. Later looks then leave the plate alone.
  recoilAs(t, kShieldBroken);
  work(t)->shield = TaskRef{};
}

uint8_t checkedDriverKind(const TASK* t, int16_t word) {
  // The unsigned cast turns negative words into large ones: -1 becomes 65535 and is refused like
  // 3. Refused values are logged once and become 2, the kind drawn at random on bail-out.
  if (static_cast<uint16_t>(word) <= 2) return static_cast<uint8_t>(word);
  if (!gDriverNoted) {
    gDriverNoted = true;
    logPrintf("enemy 0x%x: word %d = %d out of range\n", static_cast<unsigned>(static_cast<uint16_t>(t->objectId)), 2,
              word);
  }
  return 2;
}

void setup(TASK* t, uint8_t flags) {
  TK22A_WORK* w = work(t);
  int16_t words[5];
  // The spawn words lie in the same memory as TK22A_WORK, so they are copied out before the work
  // is cleared.
  std::memcpy(words, t->work, sizeof words);
  *w = TK22A_WORK{};
  Obj_set(t, kCartBank);
  w->flags = flags;
  if (words[0]) w->flags |= kCartParked;
  if (words[1]) w->flags |= kCartPaletteB;
  w->driverKind = checkedDriverKind(t, words[2]);
  w->itemKind = static_cast<uint16_t>(words[3]);
  w->itemParam = static_cast<uint16_t>(words[4]);
  Obj_drop_ground(t);
  Obj_stop(t);
  Pal_set(t, w->flags & kCartPaletteB ? 540 : 539, 0);
  Pal_flash(t, 774);
  priority(t, kCartPriority);
  w->fireCount = static_cast<int16_t>(Level_value(t, kTk22aFireCountLevel));
  w->shotInterval = static_cast<int16_t>(Level_value(t, kTk22aShotIntervalLevel));
  w->shotsLeft = 0;
  t->hitPoints = 100;
  t->hitDef = &kCartBody;
  Ride_regist(t, &kRideBox);
  // A cart at screen x 120 or less faces right with its stop point at 96; from 121 on it faces
  // left with 224. Both are screen positions, not map positions.
  if (Tk01_screen_x(t) < 121) {
    t->drawFlags |= kMirrored;
    w->stopX = 96;
    w->flags |= kCartDriveRight;
  } else {
    t->drawFlags &= static_cast<uint8_t>(~kMirrored);
    w->stopX = 224;
    w->flags &= static_cast<uint8_t>(~kCartDriveRight);
  }
  // Made under Object_Parent and tied to the cart only by TaskRef, as the driver can outlive the
  // cart as a soldier. The plate below is a true child.
  TASK* d = Task_make(&Object_Parent, Tk22a_Hei_Task, 16, "Tk22a_Hei_Task");
  if (d != &DummyTask) {
    Obj_copy_pos(t, d, 0, 0);
    d->objectId = t->objectId;
    *hei(d) = HEI22_WORK{};
    hei(d)->cart = Task_ref(t);
    hei(d)->kind = w->driverKind;
    hei(d)->flags = w->flags;
    w->driver = Task_ref(d);
  }
  if (!(w->flags & kCartNoShield)) {
    TASK* s = Task_make_child(t, Tk22a_Shield_Task, 16, "Tk22a_Shield_Task");
    if (s != &DummyTask) {
      Obj_copy_pos(t, s, 0, 0);
      w->shield = Task_ref(s);
    }
  }
  Damsmk_start(t, 0);
  if (w->flags & kCartParked)
    idle(t);
  else
    drive(t);
}

// ---- the shield ----

TASK* cartOf(TASK* part) {
  // The size test makes sure the parent's work can hold a TK22A_WORK before anyone reads it as
  // one.
  TASK* c = part->parent;
  return c && c->step != Task_idle && c->workSize >= sizeof(TK22A_WORK) ? c : nullptr;
}

void follow(TASK* part, TASK* cart, int16_t dx, int16_t dy) {
  Obj_copy_pos(cart, part, dx, dy);
  part->drawFlags = static_cast<uint8_t>((part->drawFlags & ~kMirrored) | (cart->drawFlags & kMirrored));
  part->anime.speed = cart->anime.speed;
}

void shieldStep(TASK* t) {
  TASK* cart = cartOf(t);
  // The lines below use cart without another test, so they rely on Task_exit_tree ending this
  // task's run at once.
  if (!cart) Task_exit_tree(t);
  uint8_t& message = t->message[0];
  // Message '3' means the plate is breaking and 'w' that it may go. Setting '3' for a defeated
  // cart also keeps the hit point test below from calling shieldBroken() and putting a wreck into
  // recoil.
  if (cart->drawFlags2 & kKilled) message = '3';
  follow(t, cart, 0, 0);
  t->basePriority = cart->basePriority;
  t->drawPriority = cart->drawPriority;
  int32_t* vars = Game_Work.animeVars;
  uint8_t& strike = t->spare;
  // Variable 1 tells which strike is on: the script sets 1 or 2 for the two pairs in kStrike, and
  // other values strike nothing. It is kept in spare between frames.
  vars[1] = strike;
  vars[4] = 1;
  const uint8_t ended = Anime_exec(t);
  strike = static_cast<uint8_t>(vars[1]);
  if (vars[4] == 0) t->hitDef = nullptr;
  if (ended && message == '3') message = 'w';
  if (message != '3' && message != 'w' && (strike == 1 || strike == 2))
    for (const ATTACK_DEF& a : kStrike[strike - 1]) Hit_attack(t, &a);
  if (Hit_regist(t)) {
    // The plate's end is decided by its hit points and message, so the killed flag is taken back
    // and the breaking animation can still play.
    t->hitStrength = 0;
    t->drawFlags2 &= static_cast<uint8_t>(~kKilled);
  }
  if (t->hitPoints < 1 && message != '3' && message != 'w') {
    message = '3';
    Se_req(68, 0);
    shieldBroken(cart);
  }
  if (message == 'w') {
    work(cart)->shield = TaskRef{};
    Task_exit_tree(t);
  }
}

// ---- the driver ----

TASK* cartOfDriver(TASK* t) { return linked(hei(t)->cart); }

void seat(TASK* d, TASK* cart) {
  // The seat is 16 pixels behind the cart's middle, whichever way it faces, and 24 up.
  follow(d, cart, static_cast<int16_t>(facesRight(cart) ? -16 : 16), 24);
  d->anime.speed = cart->anime.speed;
}

void driverAnimate(TASK* d) {
  HEI22_WORK* h = hei(d);
  animate(d, h->animVar0, h->animVar2, h->animVar5);
}

void rideStep(TASK* d) {
  TASK* cart = cartOfDriver(d);
  // While riding, the driver goes when the cart does. The bail-out steps below carry on without
  // it.
  if (!cart) Task_exit_tree(d);
  seat(d, cart);
  driverAnimate(d);
}

// Off the cart onto the map, as a soldier of bank 25.
void jumpOff(TASK* d, int16_t up) {
  priority(d, kSoldierPriority);
  Obj_to_map(d);
  d->posLink->absY = Add32(d->posLink->absY, Px(up));
  d->objectId = kSoldierEnemyId;
  d->kindClass = 1;
  Obj_set(d, kSoldierBank);
}

void dyingStep(TASK* d) {
  HEI22_WORK* h = hei(d);
  // With blink set to 16 the body vanishes on the 16th frame, skipping the map check and the
  // animation.
  if (h->blink) {
    if (--h->blink == 0) Task_exit_tree(d);
    return;
  }
  Obj_map_check(d);
  if (Anime_exec(d) || Screen_out(d, kBodyOutBox)) Task_exit_tree(d);
}

void dieOnCartStep(TASK* d) {
  TASK* cart = cartOfDriver(d);
  if (cart) seat(d, cart);
  driverAnimate(d);
  // Holds the dying driver in his seat until the cart's script variable has run down; a cart that
  // is gone holds him no longer.
  if (cart && work(cart)->animVar0 != 0) return;
  Soldier_state_note(d, "Tk22a_driver_dying");
  Obj_to_map(d);
  if (Gore_hidden()) {
    d->drawFlags2 |= 0x08;  // drawn on even frames only
    hei(d)->blink = 16;
  } else {
    Hei_pal_set(d);
    Obj_stop(d);
    Anime_set(d, 92, 256);
  }
  d->step = dyingStep;
}

// The driver can be hit until the bail-out animation ends. If killed he dies on the cart;
// otherwise he leaves it as kind 0, running away, or as the other kind through Tk01_rider_start.
void bailStep(TASK* d) {
  HEI22_WORK* h = hei(d);
  TASK* cart = cartOfDriver(d);
  if (cart) seat(d, cart);
  const uint8_t ended = Anime_exec(d);
  Hit_regist(d);
  if (d->drawFlags2 & kKilled) {
    Soldier_state_note(d, "Tk22a_driver_shot");
    Anime_set(d, 174, 256);
    d->hitDef = nullptr;
    d->step = dieOnCartStep;
    return;
  }
  if (!ended) return;
  // Read out now because the memset below clears the same memory for TK01_WORK; h must not be used
  // after that.
  const uint8_t kind = h->kind;
  if (kind == 0) {
    jumpOff(d, 8);
    d->drawFlags ^= kMirrored;
    std::memset(d->work, 0, sizeof(TK01_WORK));
    d->posLink->vx = facesRight(d) ? 0x11111 : -0x11111;
    d->posLink->vy = 0x22222;
    Tk01_work(d)->act_reload = 0xb72f;
    Tk01_Run_Away(d);
  } else {
    jumpOff(d, 12);
    std::memset(d->work, 0, sizeof(TK01_WORK));
    Tk01_rider_start(d);
  }
}

// Runs once. In an air explosion the cart may already be gone, so he is seated only if it is still
// linked, then thrown from where he is.
void flingStep(TASK* d) {
  if (TASK* cart = cartOfDriver(d)) seat(d, cart);
  jumpOff(d, 0);
  // Replaces the soldier priority that jumpOff() has just set.
  priority(d, 0xe0ed);
  Soldier_state_note(d, "Hei_chg_hongkong");
  Hei_chg_hongkong(d);
}

void driverBailOut(TASK* d, bool flung) {
  if (flung) {
    d->step = flingStep;
    return;
  }
  HEI22_WORK* h = hei(d);
  // Kind 2 is settled here, before the animation is chosen, so that the animation and the later
  // exit agree.
  if (h->kind == 2) h->kind = static_cast<uint8_t>(Rand_range(2));
  Anime_set(d, h->kind == 0 ? 175 : 176, 256);
  d->hitDef = &kDriverBody;
  d->step = bailStep;
}

// ---- the missile ----

void missileExplode(TASK* t) {
  Pal_release(t);
  priority(t, kBlastPriority);
  Se_req(62, 0);
  t->hitDef = nullptr;
  TASK* e = Task_make(&Object_Parent, effect("EFECT_BOMB3X4"), 48, "EFECT_BOMB3X4");
  if (e != &DummyTask) Obj_copy_pos(t, e, 0, 0);
  Task_exit_tree(t);
}

void missileVelocity(TASK* t) {
  const MISSILE_WORK* m = missile(t);
  // Direction counts 32 steps to the circle, the angle 256, hence the 8: direction 12 is angle 96.
  Polar_vel(m->speed, static_cast<uint8_t>(m->direction * 8), &t->posLink->vx, &t->posLink->vy);
}

void missileStep(TASK* t) {
  MISSILE_WORK* m = missile(t);
  // The target is drawn once, when the delay runs out; until then, or if no player is found, the
  // missile flies straight.
  if (m->delay > 0 && --m->delay == 0) {
    TASK* p = nullptr;
    const bool none = Player_random(t, &p) != 0 || !p;
    m->target = none ? TaskRef{} : Task_ref(p);
    m->homing = !none;
  }
  if (m->homing) {
    if (++m->turn > m->interval) {
      m->turn = 0;
      // A target that has left play leaves the direction as it is.
      uint8_t n = 0;
      const TASK* p = linked(m->target);
      if (p && Player_index_of(p, &n)) {
        const uint8_t a = Atan_get(static_cast<int16_t>(Int16of(p->posLink->absX) - Int16of(t->posLink->absX)),
                                   static_cast<int16_t>(Int16of(p->posLink->absY) - Int16of(t->posLink->absY)));
        // The 256-step angle becomes one of 32 directions, and the mask wraps the top: angle 20
        // gives 28 >> 3 = 3, angle 250 gives 2 >> 3 = 0. The velocity changes only on these turns.
        m->direction = Missile_turn(m->direction, static_cast<uint8_t>(((a + 8) & 255) >> 3));
        missileVelocity(t);
      }
    }
  }
  // The end of its life does not remove the missile: it stops homing and flies on until it hits
  // something, is shot or leaves the screen.
  if (--m->life < 1) m->homing = 0;
  Obj_move(t);
  if (t->drawFlags2 & kWallHit) missileExplode(t);
  if (Hit_attack(t, &kMissileAttack)) missileExplode(t);
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) missileExplode(t);
  Anime_exec(t);
  if (Screen_out(t, kMissileOutBox)) Task_exit_tree(t);
}

// ---- the routines the scripts call ----

void fireCall(TASK* t, AnimOperands&) {
  Se_req(77, 0);
  TASK* s = Task_make_child(t, Canonsmk45_Task, 32, "Canonsmk45_Task");
  if (s != &DummyTask) Obj_link_pos(t, s, static_cast<int16_t>(facesRight(t) ? 40 : -40), 48);
  // The smoke is a child that moves with the cart, while the missile belongs to Object_Parent and
  // flies on by itself.
  TASK* m = Task_make(&Object_Parent, Missile_Task, 32, "Missile_Task");
  if (m != &DummyTask) {
    m->objectId = static_cast<int16_t>(kMissileEnemyId);
    Obj_copy_pos(t, m, static_cast<int16_t>(facesRight(t) ? 40 : -40), 62);
    // Missile_Task reads this flip to choose its first direction, so it has to be set before that
    // task starts.
    Obj_set_flip(t, m);
    m->levelColumn = t->levelColumn;
  }
}

void wreckCall(TASK* t, AnimOperands&) {
  const TK22A_WORK* w = work(t);
  if (w->flags & kCartWreckStays) {
    // The solid mound and the landing strike belong to variants whose wreck stays; the ride box is
    // removed for all.
    GeoObj_set(t, &gWreck[w->flags & kCartWreckHigh ? 1 : 0]);
    Hit_attack(t, &kWreckLanding);
  }
  Ride_regist(t, nullptr);
}

void blastCall(TASK* t, AnimOperands&) {
  TASK* e = Task_make_child(t, effect("EFECT_BOMB5X7"), 48, "EFECT_BOMB5X7");
  if (e == &DummyTask) return;
  Obj_at_parent(e, 0, 0);
  priority(e, kBlastPriority);
}

void itemCall(TASK* t, AnimOperands&) {
  const TK22A_WORK* w = work(t);
  // Kind 0 means the cart carries no item.
  if (!w->itemKind) return;
  ITEM_CREATE c{};
  c.kind = w->itemKind;
  c.lifetime = w->itemParam;
  c.creator = -1;
  TASK* item = Item_make(c);
  if (item != &DummyTask) Obj_copy_pos(t, item, static_cast<int16_t>(facesRight(t) ? -16 : 16), 32);
}

// One function per palette, as the registered routines are plain function pointers with no place
// for a number of their own.
template <uint16_t kPalette>
void paletteCall(TASK* t, AnimOperands&) {
  Pal_set(t, kPalette, 0);
}

}  // namespace

// Moves one step at most. The comparison is plain, not circular: from 30 toward 1 it counts down
// through 29 and does not cross from 31 to 0.
uint8_t Missile_turn(uint8_t direction, uint8_t target) {
  if (target > direction) return static_cast<uint8_t>(direction + 1);
  if (target < direction) return static_cast<uint8_t>(direction - 1);
  return direction;
}

void Tk22a_reset_notes() { gDriverNoted = false; }

void Tk22A_Task(TASK* task) { setup(task, kCartWreckStays); }
void Tk22B_Task(TASK* task) { setup(task, kCartWreckStays | kCartWreckHigh); }
void Tk22C_Task(TASK* task) { setup(task, 0); }
void Tk22D_Task(TASK* task) { setup(task, kCartWreckStays | kCartNoShield); }
void Tk22E_Task(TASK* task) { setup(task, kCartWreckStays | kCartWreckHigh | kCartNoShield); }
void Tk22F_Task(TASK* task) { setup(task, kCartNoShield); }

void Tk22a_Shield_Task(TASK* task) {
  TASK* cart = cartOf(task);
  if (!cart) Task_exit_tree(task);
  Soldier_state_note(task, __func__);
  task->objectId = cart->objectId;
  Obj_set(task, kCartBank);
  Pal_set(task, work(cart)->flags & kCartPaletteB ? 540 : 539, 0);
  follow(task, cart, 0, 0);
  Pal_flash(task, 774);
  task->hitPoints = static_cast<int16_t>(Level_value(task, kTk22aShieldLevel));
  task->spare = 0;
  task->message[0] = 0;
  Anime_set(task, 4, 256);
  task->step = shieldStep;
}

void Tk22a_Hei_Task(TASK* task) {
  TASK* cart = cartOfDriver(task);
  if (!cart) Task_exit_tree(task);
  Soldier_state_note(task, __func__);
  Obj_set(task, kSoldierBank);
  Pal_set(task, 541, 0);
  task->hitDef = nullptr;
  Anime_set(task, 166, 256);
  // One below the cart's priority, so setup must give the cart its own before this task starts.
  priority(task, static_cast<uint16_t>(cart->basePriority - 1));
  seat(task, cart);
  task->step = rideStep;
}

void Canonsmk45_Task(TASK* task) {
  task->objectId = 0;
  Obj_set(task, 24);
  if (task->parent) Obj_set_flip(task->parent, task);
  task->drawFlags ^= kMirrored;
  Anime_set(task, 14, 256);
  Pal_set(task, 520, 0);
  priority(task, kBlastPriority);
  task->step = [](TASK* t) {
    Pos_update(t);
    if (Anime_exec(t)) Task_exit_tree(t);
  };
  // The first step runs right away, so the smoke is placed and animated without waiting a frame.
  task->step(task);
}

void Missile_Task(TASK* task) {
  Soldier_state_note(task, __func__);
  MISSILE_WORK* m = missile(task);
  *m = MISSILE_WORK{};
  task->objectId = static_cast<int16_t>(kMissileEnemyId);
  Obj_set(task, 22);
  // Facing is read before the mirror bit is cleared; from here on the direction alone says where
  // the missile heads.
  m->direction = facesRight(task) ? 4 : 12;
  task->drawFlags &= static_cast<uint8_t>(~kMirrored);
  const int32_t s = Level_value(task, kTk22aMissileSpeedLevel);
  // The level speed has 8 fraction bits: 768 is 3 pixels, so i is 3, the delay 18 frames and the
  // interval 1, a turn every 2 frames. Speeds of 7 pixels and up share the last entry. The shift
  // makes it 16.16, here 0x30000.
  const int i = s / 256 < 7 ? s / 256 : 7;
  m->speed = Shl32(s, 8);
  m->delay = kHomingDelay[i];
  m->interval = kTurnInterval[i];
  m->life = 90;
  Pal_set(task, 547, 0);
  task->hitDef = &kMissileBody;
  priority(task, 0xe0ef);
  task->hitPoints = 5;
  Hit_no_score(task);
  Anime_set(task, 14, 256);
  missileVelocity(task);
  task->step = missileStep;
}

// The row numbers are what the animation scripts call by, so they must match the scripts' data.
void Tk22a_anim_calls_register() {
  Anim_call_register(118, kOwnerSoldiers, "Tk22a_fire", 0, fireCall);
  Anim_call_register(119, kOwnerSoldiers, "Tk22a_wreck", 0, wreckCall);
  Anim_call_register(120, kOwnerSoldiers, "Tk22a_blast", 0, blastCall);
  Anim_call_register(121, kOwnerSoldiers, "Tk22a_item", 0, itemCall);
  Anim_call_register(122, kOwnerSoldiers, "Tk22a_pal_526", 0, paletteCall<526>);
  Anim_call_register(123, kOwnerSoldiers, "Tk22a_pal_538", 0, paletteCall<538>);
}

}  // namespace soldier

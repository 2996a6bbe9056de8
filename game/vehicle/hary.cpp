// The player jet: parked, boarded, flying, hovering, landing, diving at the enemy.
#include "game/vehicle/hary.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/transition.h"
#include "game/core/viewsign.h"
#include "game/data/mount_data.h"
#include "game/player/player_grab.h"
#include "game/player/player_pad.h"
#include "game/player/player_popup.h"
#include "game/player/player_work.h"
#include "game/vehicle/jet_weapons.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/valcan.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_regs.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/smokes.h"
#include "glue/kit_misc.h"

namespace vehicle {

namespace {

constexpr uint16_t kJetPriority = 0x8810;
// Set in this order by setup(). The slots are later picked by index: 0 for parked and for the
// flash, 1 for the palette scripts, 2 for normal flight.
constexpr uint16_t kJetPalettes[3] = {206, 206, 13};
constexpr uint8_t kJetGunKind = 1;
constexpr int16_t kSeatX = 12, kSeatY = 24;
// Speeds are 16.16 fixed point, so this is 4 px a frame; kGravity below is 0x5000 / 0x10000, about
// 0.31 px a frame added each frame.
constexpr int32_t kFlight = 4 << 16;
constexpr int32_t kGravity = 0x5000;
constexpr uint8_t kLevelSprite = 12;
// The top is 639, not 640, because tilt() computes (tilt + 640) >> 8: 639 gives 4, the last of
// five steps, while 640 would give 5.
constexpr int16_t kTiltMax = 639, kTiltMin = -640, kTiltStep = 128;
constexpr uint16_t kUp = 0x1, kDown = 0x2, kLeft = 0x4, kRight = 0x8;
constexpr uint16_t kJump = 0x20, kBomb = 0x40, kAttack = 0x80;
constexpr int16_t kSoundBurn = 38, kSoundExplode = 59, kSoundHit = 113, kSoundHatch = 118, kSoundTakeOff = 236;
constexpr uint8_t kCharacterTough = 1;

const HIT_DEF kBody{2, 1, nullptr, 16, 1, {-20, 16, 42, 16}, nullptr};
const int16_t kStageBox[4] = {-44, 0, 80, 48};
const HIT_BOX kEntryBox{-16, 10, 48, 24};
const ATTACK_DEF kDiveAttack{{-32, 0, 64, 48}, 12, 28, 6, 400, nullptr};
const ATTACK_DEF kDiveBlast{{-512, -256, 1024, 512}, 5, 28, 6, 10, nullptr};
const ATTACK_DEF kBurnBlast{{-48, 0, 96, 48}, 5, 28, 6, 100, nullptr};

// The palette scripts: burning's 98 numbers, the attack's its last 50.
constexpr uint16_t kBurnScript[] = {13, 16, 16, 16,  16, 13, 17, 17,  17, 13, 18, 18,  13, 16, 16, 16,  16, 13, 17, 17,
                                    17, 13, 18, 18,  19, 19, 16, 19,  19, 17, 19, 19,  18, 19, 19, 205, 19, 19, 16, 19,
                                    19, 17, 19, 19,  18, 19, 19, 205, 20, 20, 16, 20,  20, 17, 20, 20,  18, 20, 20, 205,
                                    20, 20, 16, 20,  20, 17, 20, 20,  18, 20, 20, 205, 21, 21, 16, 21,  21, 17, 21, 21,
                                    18, 21, 21, 205, 21, 21, 16, 21,  21, 17, 21, 21,  18, 21, 21, 205, 21, 22};
constexpr uint16_t kBurnLength = sizeof kBurnScript / 2;
static_assert(kBurnLength == 98);
// Index where the attack's part of kBurnScript begins: 98 - 48 leaves its 50 numbers.
constexpr uint16_t kAttackFrom = 48;
constexpr uint16_t kScriptRepeat = 2;

// A smoke trail's start in whole pixels, turned into fixed point by Px() when it is started, and
// the count handed to Smoke_3x4_start.
struct Trail {
  int16_t x, y, count;
};
constexpr Trail kDiveTrails[3] = {{-13, 24, 10}, {11, 21, 7}, {8, -4, 5}};
constexpr Trail kWreckTrails[4] = {{-14, 40, 10}, {10, 37, 7}, {-9, 1, 7}, {7, -4, 5}};

HARY_WORK* hw(TASK* t) { return Hary_work(t); }
bool onGround(const TASK* t) { return (t->drawFlags & kOnGround) != 0; }
// Reading the pad has a side effect: a bomb press arms fireTimer. commonStep() takes one off
// before testing it, so a press made during the cooldown stays valid for 14 tests, counting the
// one in its own frame.
uint16_t pad(TASK* t) {
  HARY_WORK* w = hw(t);
  const uint16_t p = player::Pad_player_get(w->rider)->pressed;
  if (p & kBomb) w->fireTimer = 15;
  return p;
}

// The extra bit keeps the stamp nonzero, so a zeroed movedStamp cannot match a frame counter of 0.
bool movedThisFrame(TASK* t) { return hw(t)->movedStamp == (Frame_counter | 0x10000u); }
void moved(TASK* t) { hw(t)->movedStamp = Frame_counter | 0x10000u; }

// Switches state and, if the jet has not moved yet this frame, runs the new step at once. A change
// made before the move thus costs no frame, and one made after it waits for the next frame, so the
// jet never moves twice. State functions must finish their set-up before calling this.
void enter(TASK* t, TaskFn step, const char* name) {
  Vehicle_note(t, name);
  t->step = step;
  if (!movedThisFrame(t)) step(t);
}

// Covers 1/2^shift of the remaining distance. With shift 1, 0 toward 4 px gives 2, 3, 3.5 px. The
// shift rounds down, so from above the target is reached exactly, but from below the value stops
// just short of it.
int32_t towards(int32_t v, int32_t target, int shift) { return Add32(v, Sub32(target, v) >> shift); }

// ---- movement ----

void riddenMove(TASK* t) {
  moved(t);
  if (onGround(t)) return Obj_move_ground_ride(t);
  TASK_POS& p = *t->posLink;
  p.vx = t->groundSpeed;
  p.vy = Sub32(p.vy, kGravity);
  Obj_move_ride(t);
  Obj_set_priority(t);
}

// The same scheme for the jet without its rider, using the _pl movers.
void emptyMove(TASK* t) {
  moved(t);
  if (onGround(t)) return Obj_move_ground_pl(t);
  TASK_POS& p = *t->posLink;
  p.vx = t->groundSpeed;
  p.vy = Sub32(p.vy, kGravity);
  Obj_move_pl(t);
  Obj_set_priority(t);
}

// Adds no gravity and ignores groundSpeed: the caller must have set vx and vy first.
void flightMove(TASK* t) {
  moved(t);
  Obj_move_ride(t);
  Obj_set_priority(t);
}

// Down wins over up and left over right. With no direction on an axis the target is 0, so that
// speed halves each frame.
void flightControl(TASK* t, uint16_t p) {
  TASK_POS& pos = *t->posLink;
  const int32_t ty = (p & kDown) ? -kFlight : (p & kUp) ? kFlight : 0;
  const int32_t tx = (p & kLeft) ? -kFlight : (p & kRight) ? kFlight : 0;
  pos.vy = towards(pos.vy, ty, 1);
  pos.vx = towards(pos.vx, tx, 1);
}

// One step of 128 toward the chosen limit, clamped: from level, the limit is reached on the fifth
// step (128, 256, 384, 512, 639).
int16_t tiltTowards(int16_t tilt, int whole, bool up) {
  if (up) return static_cast<int16_t>(tilt + kTiltStep > kTiltMax ? kTiltMax : tilt + kTiltStep);
  (void)whole;
  return static_cast<int16_t>(tilt - kTiltStep < kTiltMin ? kTiltMin : tilt - kTiltStep);
}

void tilt(TASK* t) {
  HARY_WORK* w = hw(t);
  const int v = Int16of(t->posLink->vx), u = Int16of(t->posLink->vy);
  // The whole part of a speed rounds down, so a slow leftward drift reads as -1. Testing for -2
  // makes the dead zone even, about 1 px either way; inside it the tilt is halved, and the
  // division truncates so that it ends at exactly 0.
  if (v >= 1)
    w->xTilt = tiltTowards(w->xTilt, v, true);
  else if (v <= -2)
    w->xTilt = tiltTowards(w->xTilt, v, false);
  else
    w->xTilt = static_cast<int16_t>(w->xTilt / 2);
  // The vertical sense is reversed: sinking raises yTilt and climbing lowers it.
  if (u <= -2)
    w->yTilt = tiltTowards(w->yTilt, u, true);
  else if (u >= 1)
    w->yTilt = tiltTowards(w->yTilt, u, false);
  else
    w->yTilt = static_cast<int16_t>(w->yTilt / 2);
  // Column and row run from 0 to 4, with 2 as level: (0 + 640) >> 8 = 2.
  w->tiltCol = static_cast<uint8_t>((w->xTilt + 640) >> 8);
  w->tiltRow = static_cast<uint8_t>((w->yTilt + 640) >> 8);
  // Picks one of 25 sprites in rows of five around the level one. Each axis adds -2 to 2: full
  // xTilt 639 gives 12 + 2 = 14, and with yTilt also 639 the result is 14 + 10 = 24.
  w->sprite = static_cast<uint8_t>(kLevelSprite + ((w->xTilt + 128) >> 8) + 5 * ((w->yTilt + 128) >> 8));
}

// ---- palettes and the common step ----

void scriptStep(TASK* t) {
  HARY_WORK* w = hw(t);
  if (w->palKind == kJetNoScript) return;
  const uint16_t* script = w->palKind == kJetAttack ? kBurnScript + kAttackFrom : kBurnScript;
  const uint16_t length = w->palKind == kJetAttack ? kBurnLength - kAttackFrom : kBurnLength;
  Pal_slot_change(t->slotList[1], Vehicle_pal_script_next(script, length, kScriptRepeat, &w->palAt));
  t->palSlot = t->slotList[1];
}

void startScript(TASK* t, uint8_t kind) {
  HARY_WORK* w = hw(t);
  w->palKind = kind;
  w->palAt = 0;
}

// Invulnerability from the flash, a busy rider and a palette script; the
// drawing slot.
void invulnerability(TASK* t) {
  HARY_WORK* w = hw(t);
  // Protection is rebuilt from nothing each time. commonStep() calls this after its hit test, so
  // the flag set here guards against the hits of the next frame.
  t->drawFlags2 &= static_cast<uint8_t>(~kProtected);
  w->gun.flash = 0;
  if (w->hitFlash > 0) {
    --w->hitFlash;
    t->drawFlags2 |= kProtected;
  }
  if (Pchr_ride_rider_busy(w->rider)) t->drawFlags2 |= kProtected;
  if (w->palKind != kJetNoScript) {
    scriptStep(t);
    t->drawFlags2 |= kProtected;
  } else {
    t->palSlot = t->slotList[2];
    // Odd counts show slot 0 and even counts slot 2, so the jet flickers every frame; the gun's
    // flash follows the same beat.
    if (w->hitFlash & 1) {
      t->palSlot = t->slotList[0];
      w->gun.flash = 255;
    }
  }
  // The weapon choice lasts one step: a state that wants a weapon must set weaponMode again before
  // each commonStep(). Boarding, take-off and lifting do not, so they cannot fire.
  w->weaponMode = kJetNoWeapon;
}

void parkedFalling(TASK* t);
void destroyed(TASK* t);

// Offers the seat again for this frame. When it is refused the function returns false and the
// jet's copies of the bomb count and kind stay as they were; otherwise they are refreshed from the
// rider's status, provided that status is for this vehicle.
bool seatRenew(TASK* t) {
  HARY_WORK* w = hw(t);
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, w->rider, kSeatX, kSeatY, &character)) return false;
  RIDE_STATUS s{};
  Pchr_ride_status_get(w->rider, &s);
  if (s.kind == kJetRideKind) {
    w->bombs = static_cast<uint8_t>(s.bombs);
    w->bombKind = s.bombKind;
  }
  return true;
}

// The end of the ridden states: false when it left the state.
bool commonStep(TASK* t) {
  HARY_WORK* w = hw(t);
  if (w->fireTimer) --w->fireTimer;
  // 255 is a cooldown that does not run down by itself.
  if (w->cooldown && w->cooldown != 255) --w->cooldown;
  // A change of weapon drops the pending press and the cooldown, so a bomb press made while taking
  // off does not turn into a missile once flying begins.
  if (w->weaponMode != w->prevWeaponMode) w->fireTimer = w->cooldown = 0;
  w->prevWeaponMode = w->weaponMode;
  if (w->fireTimer && w->cooldown == 0) {
    if (w->weaponMode == kJetMissiles) Jet_missile_fire(t);
    if (w->weaponMode == kJetGrenades) Jet_grenade_throw(t);
  }
  // Without a weapon the rider is told missiles, so the flag always names a real one.
  Pchr_ride_bomb_flag_set(w->rider, w->weaponMode == kJetNoWeapon ? uint8_t{kJetMissiles} : w->weaponMode);
  Jet_downwash(t);
  // Tested before the hits: a jet that has lost its rider becomes an empty one and takes no damage
  // in this step.
  if (!seatRenew(t)) {
    parkedFalling(t);
    return false;
  }
  Pchr_ride_hp_sync(t, w->rider);
  Pchr_ride_body_set(t, w->rider, &kBody.bounds);
  // hitStrength holds a hit noted since the last step. The low four bits of its direction are one
  // of 16 headings, scaled to a 256-step angle (4 becomes 64), and the jet is thrown that way at 8
  // px a frame.
  if (t->hitStrength && !(t->drawFlags2 & kProtected)) {
    w->hitFlash = 62;
    Polar_vel(Px(8), static_cast<uint8_t>((t->hitDirection & 0x0F) * 16), &t->posLink->vx, &t->posLink->vy);
    // Copied because riddenMove() takes its airborne vx from groundSpeed and would otherwise lose
    // the knock.
    t->groundSpeed = t->posLink->vx;
    Se_req(kSoundHit, 0);
  }
  Hit_regist(t);
  if (t->drawFlags2 & kKilled) {
    destroyed(t);
    return false;
  }
  // Cleared after the kill test, because destroyed() still reads it to tell a pit from other
  // deaths.
  t->hitStrength = 0;
  invulnerability(t);
  return true;
}

// ---- the states ----

void parked(TASK* t);
void boarding(TASK* t);
void takeOff(TASK* t);
void flying(TASK* t);
void hovering(TASK* t);
void landing(TASK* t);
void lifting(TASK* t);
void dive(TASK* t);
void burning(TASK* t);
void explosion(TASK* t);

void leaveStage(TASK* t) {
  if (Stage_out_dir(t, kStageBox)) Task_exit(t);
}

// Gravity in emptyMove() brings the jet down. The change to parked comes after the move, so the
// first parked step runs in the next frame.
void parkedFallingStep(TASK* t) {
  emptyMove(t);
  leaveStage(t);
  if (onGround(t)) parked(t);
}

void parkedStep(TASK* t) {
  HARY_WORK* w = hw(t);
  emptyMove(t);
  Hary_anime_exec(t);
  leaveStage(t);
  int n = 0;
  // Both this test and the seat request below must succeed; until then the jet's stored rider and
  // stock are untouched and it stays parked.
  if (!Pchr_ride_pick(t, &kEntryBox, &n)) return;
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, kSeatX, kSeatY, &character)) return;
  w->rider = static_cast<uint8_t>(n);
  w->riderChar = character;
  // The jet's own bombs and hit points become the rider's vehicle status. From here on seatRenew()
  // copies the bombs back, so a jet left and boarded again keeps what remained.
  RIDE_STATUS s{};
  s.kind = kJetRideKind;
  s.bombs = w->bombs;
  s.bombKind = w->bombKind;
  s.hp = t->hitPoints;
  Pchr_ride_status_init(n, &s);
  t->damageCut = character == kCharacterTough ? 50 : 0;
  if (character == kCharacterTough) w->gun.popup = 1;
  boarding(t);
}

void boardingStep(TASK* t) {
  pad(t);
  riddenMove(t);
  // Remembered until after commonStep(), which may itself switch to the falling or burning state;
  // taking off then would overwrite that change.
  const bool ended = Hary_anime_exec(t) != 0;
  if (!commonStep(t)) return;
  if (ended) takeOff(t);
}

void takeOffStep(TASK* t) {
  const uint16_t p = pad(t);
  TASK_POS& pos = *t->posLink;
  // Here right wins over left, unlike in flightControl().
  pos.vx = towards(pos.vx, (p & kRight) ? kFlight : (p & kLeft) ? -kFlight : 0, 1);
  // The climb loses an eighth a frame: 8, 7, 6.1 px and so on. Undisturbed, it drops below 2 px on
  // the 11th step, where flying takes over before this step has moved the jet.
  pos.vy = Sub32(pos.vy, pos.vy / 8);
  if (pos.vy <= 0x1FFFF) return flying(t);
  flightMove(t);
  tilt(t);
  Hary_anime_exec(t);
  commonStep(t);
}

void flyingStep(TASK* t) {
  HARY_WORK* w = hw(t);
  const uint16_t p = pad(t);
  TASK_POS& pos = *t->posLink;
  if ((p & kDown) && onGround(t)) return landing(t);
  // Close above the ground it is held up, rising toward 2 px a frame,
  // unless told down.
  const bool heldUp = !(p & kDown) && pos.vy < (2 << 16) && Map_ground_below_pl(t, -8);
  if (p & kAttack) return dive(t);
  // Saved because flightControl() overwrites vy, while the held-up rise must ease from the old
  // speed: from 0 it gains a quarter px in the first frame.
  const int32_t vy = pos.vy;
  flightControl(t, p);
  if (heldUp) {
    w->hover = 2;
    pos.vy = towards(vy, 2 << 16, 3);
  }
  flightMove(t);
  tilt(t);
  if (w->sprite != kLevelSprite) w->hover = 2;
  // Counts level steps. A tilted or held-up step sets hover to 2 and ends at 1, so unless the
  // animation changes it, the second level step after that reaches -1 and starts hovering.
  const bool hovers = --w->hover <= -1;
  Hary_anime_exec(t);
  w->weaponMode = kJetMissiles;
  if (commonStep(t) && hovers) hovering(t);
}

void hoveringStep(TASK* t) {
  HARY_WORK* w = hw(t);
  const uint16_t p = pad(t);
  // Flying has not moved the jet yet, so its step runs in this same frame and answers the
  // direction without delay.
  if (p & (kUp | kDown | kLeft | kRight)) return flying(t);
  if (p & kAttack) return dive(t);
  flightControl(t, p);
  // While hovering, hover is an angle from 0 to 255, not a countdown. At 3 a frame, one bob takes
  // about 85 frames.
  const uint8_t phase = static_cast<uint8_t>(w->hover);
  w->hover = static_cast<int16_t>((w->hover + 3) & 0xFF);
  // Adding the difference of neighbouring sine values to the speed makes the push swing up and
  // down and cancel out over a full turn.
  const int32_t bob = Sine_Table[static_cast<uint8_t>(phase + 3)] - Sine_Table[phase];
  t->posLink->vy = Add32(t->posLink->vy, bob * 256);
  flightMove(t);
  tilt(t);
  Hary_anime_exec(t);
  w->weaponMode = kJetMissiles;
  commonStep(t);
}

void landingStep(TASK* t) {
  HARY_WORK* w = hw(t);
  const uint16_t p = pad(t);
  // Jump is tested first, so it parks the jet whether or not down is held. parked() makes no seat
  // offer until someone is picked up again.
  if (onGround(t) && (p & kJump)) return parked(t);
  if (!onGround(t) || !(p & kDown)) return lifting(t);
  flightControl(t, p);
  flightMove(t);
  tilt(t);
  Hary_anime_exec(t);
  // Grenades replace missiles while the jet stands on the ground with down held.
  w->weaponMode = kJetGrenades;
  commonStep(t);
}

void liftingStep(TASK* t) {
  const uint16_t p = pad(t);
  if ((p & kDown) && onGround(t)) return landing(t);
  flightControl(t, p);
  flightMove(t);
  tilt(t);
  const bool ended = Hary_anime_exec(t) != 0;
  if (!commonStep(t)) return;
  if (ended) {
    // At 4 px the jet is above the 2 px limit of the held-up test, so the next flying step uses
    // plain control and, without a direction, halves this to 2 px.
    t->posLink->vy = 4 << 16;
    flying(t);
  }
}

void diveBlast(TASK* t) {
  Vehicle_note(t, "Hary_dive_blast");
  Se_stop(kSoundBurn);
  Hit_attack(t, &kDiveBlast);
  Screen_white_start(0, 1, 0);
  for (const Trail& s : kDiveTrails) Smoke_3x4_start(t, Px(s.x), Px(s.y), s.count);
  Jet_wreck(t);
  Se_req(kSoundExplode, 0);
  Task_exit(t);
}

// The rider has already been ejected, so this step does not use commonStep(): no seat, no weapons
// and no hits taken. It ends in the blast on hitting something, on meeting a wall or far enough to
// the right of the camera.
void diveStep(TASK* t) {
  HARY_WORK* w = hw(t);
  TASK_POS& pos = *t->posLink;
  scriptStep(t);
  pos.vx = towards(pos.vx, 16 << 16, 3);
  // A gentle correction of 1/32 px a frame each frame: up when ground is near below, down
  // otherwise.
  pos.vy = Add32(pos.vy, Map_ground_below_pl(t, -16) ? 0x800 : -0x800);
  moved(t);
  Obj_move_pl(t);
  tilt(t);
  Hary_anime_exec(t);
  w->gun.mode = kGunDetach;
  // The gauge is off just for this attack test; a hit is credited by Score_gauge_award() instead,
  // and the gauge is turned back on before the result is examined.
  player::Player_gauge_enable(w->rider, 0);
  const uint16_t key = Hit_attack(t, &kDiveAttack);
  player::Player_gauge_enable(w->rider, 1);
  if (key) {
    player::Score_gauge_award(t, w->rider);
    return diveBlast(t);
  }
  if (Int16of(pos.absX) - Int16of(Camera_x) >= 221 || (t->drawFlags2 & kWallHit)) diveBlast(t);
}

void burningStep(TASK* t) {
  HARY_WORK* w = hw(t);
  const uint16_t me = player::Task_identity(t);
  // The rider counts as aboard while the ride record names this jet as holder. The nonzero test
  // keeps an identity of 0 from matching a holder of 0.
  if (Pchr_ride_record(w->rider)->holder == me && me != 0) {
    riddenMove(t);
    if (pad(t) & kJump) Pchr_ride_eject(t, w->rider, 4);
    seatRenew(t);
  } else {
    emptyMove(t);
    // Runs once, in the first step without the rider; later steps must not restart the animation
    // or throw another hatch.
    if (!w->hatchThrown) {
      w->hatchThrown = 255;
      w->stateCode = kJetParked;
      Anime_set(t, 18, 256);
      Jet_hatch_thrown(t);
    }
  }
  Hary_anime_exec(t);
  w->gun.mode = kGunDetach;
  // Starting from 96, the blast comes on the 96th step. Testing before the decrement keeps the
  // counter from wrapping below 0.
  if (w->burnCount) --w->burnCount;
  if (w->burnCount == 0) {
    Se_stop(kSoundBurn);
    Hit_attack(t, &kBurnBlast);
    return explosion(t);
  }
  invulnerability(t);
}

void parkedFalling(TASK* t) {
  HARY_WORK* w = hw(t);
  w->afterburner = 1;
  w->stateCode = kJetParked;
  w->palKind = kJetNoScript;
  // The empty jet has no hit definition; boarding() puts kBody back.
  t->hitDef = nullptr;
  Anime_set(t, 9, 256);
  t->palSlot = t->slotList[0];
  GeoObj_clear(t);
  Obj_stop(t);
  enter(t, parkedFallingStep, "Hary_parked_falling");
}

void parked(TASK* t) {
  HARY_WORK* w = hw(t);
  w->stateCode = kJetParked;
  w->afterburner = 1;
  w->palKind = kJetNoScript;
  t->hitDef = nullptr;
  t->palSlot = t->slotList[0];
  Anime_set(t, 9, 256);
  Obj_stop(t);
  View_in_start(t, 16, 48);
  enter(t, parkedStep, "Hary_parked");
}

void boarding(TASK* t) {
  HARY_WORK* w = hw(t);
  Se_req(kSoundHatch, 0);
  // A hit left over from parking would otherwise count in the first commonStep(), which tests hits
  // before invulnerability() raises the protection.
  t->hitStrength = 0;
  w->prevWeaponMode = 255;
  w->weaponMode = kJetNoWeapon;
  w->fireTimer = w->cooldown = 0;
  w->hitFlash = 30;
  t->hitDef = &kBody;
  w->palKind = kJetNoScript;
  w->stateCode = kJetBoarding;
  w->afterburner = 0;
  // With hatch at 0 the boarding animation is skipped and the jet takes off at once.
  if (!w->hatch) return takeOff(t);
  Anime_set(t, 2, 256);
  Obj_stop(t);
  enter(t, boardingStep, "Hary_boarding");
}

void takeOff(TASK* t) {
  HARY_WORK* w = hw(t);
  Se_req(kSoundTakeOff, 0);
  w->stateCode = kJetFlying;
  Anime_set(t, 19, 256);
  w->xTilt = w->yTilt = 0;
  t->posLink->vy = 8 << 16;
  // Cleared by hand so that onGround() no longer reports the ground the jet is leaving.
  t->drawFlags &= static_cast<uint8_t>(~kOnGround);
  Jet_takeoff_effect(t);
  enter(t, takeOffStep, "Hary_take_off");
}

void flying(TASK* t) {
  HARY_WORK* w = hw(t);
  w->stateCode = kJetFlying;
  w->hatch = 0;
  w->afterburner = 0;
  Anime_set(t, 19, 256);
  // Allows two steps before hovering can begin: the third level step brings the count to -1.
  w->hover = 2;
  enter(t, flyingStep, "Hary_flying");
}

void hovering(TASK* t) {
  HARY_WORK* w = hw(t);
  w->stateCode = kJetHovering;
  Anime_set(t, 20, 256);
  w->hover = 0;
  Obj_stop(t);
  enter(t, hoveringStep, "Hary_hovering");
}

void landing(TASK* t) {
  hw(t)->stateCode = kJetLanded;
  Anime_set(t, 10, 256);
  enter(t, landingStep, "Hary_landing");
}

void lifting(TASK* t) {
  HARY_WORK* w = hw(t);
  w->stateCode = kJetLanded;
  // flying() zeroes hatch, so unless the animation has changed it since, there is nothing to play
  // and flight resumes directly.
  if (!w->hatch) return flying(t);
  Anime_set(t, 2, 256);
  enter(t, liftingStep, "Hary_lifting");
}

// Called before any movement, so the first diveStep() runs in the same frame, from a standstill
// after Obj_stop().
void dive(TASK* t) {
  HARY_WORK* w = hw(t);
  Obj_stop(t);
  Se_req(kSoundBurn, 0);
  Pchr_ride_eject(t, w->rider, 4);
  startScript(t, kJetAttack);
  w->stateCode = kJetParked;
  Anime_set(t, 17, 768);
  Jet_hatch_thrown(t);
  GeoObj_clear(t);
  t->hitDef = nullptr;
  enter(t, diveStep, "Hary_dive");
}

void burning(TASK* t) {
  HARY_WORK* w = hw(t);
  Anime_set(t, 2, 256);
  w->stateCode = kJetLanded;
  w->afterburner = 1;
  Se_req(kSoundBurn, 0);
  Obj_stop(t);
  GeoObj_clear(t);
  startScript(t, kJetBurning);
  View_out_start(t, 16, 44);
  w->burnCount = 96;
  enter(t, burningStep, "Hary_burning");
}

void explosion(TASK* t) {
  Vehicle_note(t, "Hary_explosion");
  Pchr_ride_eject(t, hw(t)->rider, 0);
  Screen_white_start(0, 1, 0);
  for (const Trail& s : kWreckTrails) Smoke_3x4_start(t, Px(s.x), Px(s.y), s.count);
  Jet_wreck(t);
  Se_req(kSoundExplode, 0);
  Task_exit(t);
}

void destroyed(TASK* t) {
  // A pit skips the burning state and blows the jet up immediately.
  if (t->hitStrength == kDamagePit) return explosion(t);
  burning(t);
}

// Set-up of every entry: the look, the defaults of kind 4, the children.
bool setup(TASK* t) {
  HARY_WORK* w = hw(t);
  Vehicle_trace_as(t, "Hary_Task");
  Obj_set(t, kJetBank);
  for (uint16_t p : kJetPalettes) Pal_set(t, p, 0);
  t->palSlot = t->slotList[2];
  Vehicle_priority(t, kJetPriority);
  RIDE_STATUS s{};
  Pchr_ride_kind_status(kJetRideKind, &s);
  w->bombs = static_cast<uint8_t>(s.bombs);
  w->bombKind = s.bombKind;
  t->hitPoints = s.hp;
  w->afterburner = 2;
  w->hatch = 5;
  w->rideKind = kJetRideKind;
  w->stateCode = kJetParked;
  w->gun.angle = -1;
  w->sprite = kLevelSprite;
  w->tiltCol = w->tiltRow = 2;
  Valcan_make(t, static_cast<uint16_t>(offsetof(HARY_WORK, gun)), kJetGunKind, 0, kJetRideKind);
  Task_make(t, AFTERBURNER_TASK, 16, "AFTERBURNER_TASK");
  // The result reports whether the rider's view task could be made: Task_make returns DummyTask on
  // failure, and the callers then exit the whole task tree.
  return Task_make(t, PHAR_PLAYER_VIEW_TASK, 16, "PHAR_PLAYER_VIEW_TASK") != &DummyTask;
}

// The landing entry's pad: down while the rider (with the jet's ground bit)
// is in the air, then nothing and the override gone.
uint16_t padUntilLanded(TASK* player) {
  if (!(player->drawFlags & kOnGround)) return kDown;
  player::Pad_override_clear(player::Player_work(player)->port);
  return 0;
}

void seatedStart(TASK* t, bool landingEntry) {
  HARY_WORK* w = hw(t);
  // Taken before setup() writes to the work, as the rider's number arrives in its first byte.
  const uint8_t n = t->work[0];
  w->palAt = 0;
  t->objectId = kJetEnemyId;
  if (!setup(t)) Task_exit_tree(t);
  w->rider = n;
  uint8_t character = 0;
  if (!Pchr_ride_seat(t, n, kSeatX, kSeatY, &character)) Task_exit_tree(t);
  w->riderChar = character;
  RIDE_STATUS s{};
  Pchr_ride_status_get(n, &s);
  // A rider who already has a jet status brings its hit points and bombs; otherwise the defaults
  // from setup() stand. Either way the complete status is written back below.
  if (s.kind == kJetRideKind) {
    t->hitPoints = s.hp;
    w->bombs = static_cast<uint8_t>(s.bombs);
    w->bombKind = s.bombKind;
  }
  s.kind = kJetRideKind;
  s.hp = t->hitPoints;
  s.bombs = w->bombs;
  s.bombKind = w->bombKind;
  Pchr_ride_status_init(n, &s);
  t->damageCut = character == kCharacterTough ? 50 : 0;
  t->hitDef = &kBody;
  w->prevWeaponMode = 255;
  w->weaponMode = kJetNoWeapon;
  w->afterburner = 0;
  w->hatch = 0;
  if (landingEntry) {
    w->landingEntry = 255;
    player::Pad_override(n, padUntilLanded);
  }
  // The seat is offered for this frame: the first ridden step comes next.
  moved(t);
  // As the frame is already stamped as moved, enter() stores flyingStep without running it.
  flying(t);
}

}  // namespace

HARY_WORK* Hary_work(TASK* jet) { return Task_work<HARY_WORK>(jet); }

// Lends the jet's sprite, hatch, hover, missile arm and speeds to the animation through the shared
// animeVars and takes them back afterwards, so a script can change them. The variables are shared,
// so they must be filled right before Anime_exec. Call it after tilt(), which picks the sprite
// passed in.
uint8_t Hary_anime_exec(TASK* t) {
  HARY_WORK* w = hw(t);
  int32_t* v = Game_Work.animeVars;
  TASK_POS& p = *t->posLink;
  v[0] = w->sprite;
  v[1] = w->hatch;
  v[2] = w->hover;
  v[5] = w->missileArm;
  v[3] = p.vx;
  v[4] = p.vy;
  const uint8_t ended = Anime_exec(t);
  w->sprite = static_cast<uint8_t>(v[0]);
  w->hatch = static_cast<uint8_t>(v[1]);
  w->hover = static_cast<int16_t>(v[2]);
  w->missileArm = static_cast<uint8_t>(v[5]);
  p.vx = v[3];
  p.vy = v[4];
  return ended;
}

void Hary_Task(TASK* t) {
  HARY_WORK* w = hw(t);
  // The spawn parameter arrives in palAt, which is also the palette script's position, so it is
  // saved and cleared before set-up. 0 drops the jet to the ground first; other values let it fall
  // from where it was placed.
  const uint16_t param = w->palAt;
  w->palAt = 0;
  if (!setup(t)) Task_exit_tree(t);
  if (param == 0) Obj_drop_ground_pl(t);
  parkedFalling(t);
}

void Hary_ride_Task(TASK* t) { seatedStart(t, false); }
void Hary_land_Task(TASK* t) { seatedStart(t, true); }

// ---- the animation's routines ----

namespace {

void anchorFrom(TASK* t, uint32_t n) {
  ANCHOR_RECORD a;
  if (!Anchor_record_get(n, &a)) {
    static bool reported = false;
    if (!reported) {
      reported = true;
      logPrintf("Anchor_Record_Table: no record %u\n", n);
    }
  }
  HARY_WORK* w = hw(t);
  w->anchorX = a.x;
  w->anchorY = a.y;
  w->gun.x = a.x;
  w->gun.y = a.y;
}

}  // namespace

void Hary_anchor_set(TASK* t, AnimOperands& operands) {
  // The operand is read before the bank test, so that the script stays in step even when the
  // object is not a jet.
  const uint16_t n = operands.u16();
  if (t->bankNumber == kJetBank) anchorFrom(t, n);
}

void Hary_anchor_by_sprite(TASK* t, AnimOperands& operands) {
  const uint16_t n = operands.u16();
  // Consecutive records serve the 25 tilt sprites: the level sprite uses record n + 12.
  if (t->bankNumber == kJetBank) anchorFrom(t, n + hw(t)->sprite);
}

void Hary_hatch_effect(TASK* t, AnimOperands&) {
  if (t->bankNumber == kJetBank) Task_make(t, HATCH_EFCT_TASK, 48, "HATCH_EFCT_TASK");
}

}  // namespace vehicle

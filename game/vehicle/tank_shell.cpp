// The tank cannon's shells, their bursts, the muzzle's fire and the hard shell's smoke.
#include "game/vehicle/tank_shell.h"

#include "game/common/wrap.h"
#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/vehicle/vehicle_trace.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"

namespace vehicle {

namespace {

constexpr uint16_t kShellBank = 22, kBurstBank = 23, kSmokeBank = 24;
constexpr uint16_t kShellAnim = 23, kBurstAnim = 11, kSmokeAnim = 33, kFlashAnim = 22, kFlashAirAnim = 28;
constexpr uint16_t kShellPalette = 600, kBurstPalette = 888, kSmokePalette = 516, kFlashPalette = 520;
constexpr uint16_t kShellPriority = 0xE000, kBurstPriority = 0x1001;
constexpr int16_t kSoundShot = 110, kSoundBurst = 100;
constexpr int32_t kShellSpeed = 22 << 16;
constexpr int32_t kFallTarget = -(28 << 16);
constexpr int32_t kLift = 54;
constexpr int32_t kSmokeDrift = 0x18000;
constexpr uint8_t kLayerBit = 0x10;

const ATTACK_DEF kNormalContact{{-8, -8, 16, 16}, 12, 28, 6, 200, nullptr};
const ATTACK_DEF kHardContact{{-8, -8, 16, 16}, 13, 28, 6, 200, nullptr};
const ATTACK_DEF kExplosion{{-48, -48, 96, 192}, 5, 28, 6, 50, nullptr};

SHELL_WORK* work(TASK* t) { return Task_work<SHELL_WORK>(t); }

// Any body struck (the design names the vehicles' keys 1 and 2; the soldiers
// here carry others).
bool struck(uint16_t key) { return key != 0; }

void burstStep(TASK* t) {
  Pos_update(t);
  if (Anime_exec(t)) Task_exit(t);
}

// Turns the shell's own task into the burst: look, palette and step are replaced, and the first
// burst frame runs at once. The explosion's attack is made here, once. A shell step must return
// after this.
void burst(TASK* t, bool mirrored) {
  Vehicle_note(t, "Shell_burst");
  Se_req(kSoundBurst, 0);
  Hit_attack(t, &kExplosion);
  Obj_set(t, kBurstBank);
  Pal_release(t);
  Pal_set(t, kBurstPalette, 0);
  Vehicle_priority(t, kBurstPriority);
  if (mirrored) t->drawFlags |= kMirroredY;
  Anime_set(t, kBurstAnim, 256);
  t->step = burstStep;
  burstStep(t);
}

void animate(TASK* t) {
  SHELL_WORK* w = work(t);
  // The 16-bit angle becomes one of 32 directions: 0x4000, a quarter turn, gives 8.
  w->spriteDir = static_cast<uint8_t>(w->angle >> 11);
  // animeVars is shared by all tasks, so the direction is written right before the script runs.
  Game_Work.animeVars[7] = w->spriteDir;
  Anime_exec(t);
  TASK_ANIME& a = t->anime;
  // Eases the speed to 256 by an eighth of the gap: 0 becomes 32, then 60.
  a.speed = static_cast<int16_t>(a.speed - ((a.speed - 256) >> 3));
}

// A shell that has left the screen ends without a burst.
void leaveWhenOff(TASK* t) {
  if (Vehicle_off_view(t, 16)) Task_exit(t);
}

// The shell's start: sounds for each owner, its look, its first velocity.
void shellStart(TASK* t, bool hard) {
  SHELL_WORK* w = work(t);
  Obj_set(t, kShellBank);
  // One request for each owner bit, so a shell with both bits set asks for the sound twice.
  if (t->attackFlags & 1) Se_req(kSoundShot, 0);
  if (t->attackFlags & 2) Se_req(kSoundShot, 0);
  t->drawFlags |= kLayerBit;
  Vehicle_priority(t, kShellPriority);
  Anime_set(t, kShellAnim, 0);
  Pal_set(t, kShellPalette, 0);
  TASK_POS& p = *t->posLink;
  Polar_vel(kShellSpeed, static_cast<uint8_t>(w->angle >> 8), &p.vx, &p.vy);
  if (hard) {
    // The hard shell gains a sixteenth of its starting velocity each frame, 1.375 pixels along its
    // line, and ignores the carry that the normal shell adds below.
    w->accX = p.vx >> 4;
    w->accY = p.vy >> 4;
  } else {
    p.vx = Add32(p.vx, w->carryX);
    p.vy = Add32(p.vy, w->carryY);
  }
  w->started = 255;
}

// Floor or wall, a struck body, a ceiling (mirrored): the burst.
bool contact(TASK* t, const ATTACK_DEF& def) {
  // Floor and wall come first, so there the contact attack is never made. A true result means that
  // the task is now a burst and the caller must do nothing more with it.
  if ((t->drawFlags & kOnGround) || (t->drawFlags2 & kWallHit)) {
    burst(t, false);
    return true;
  }
  if (struck(Hit_attack(t, &def))) {
    burst(t, false);
    return true;
  }
  if (t->drawFlags2 & kCeilingHit) {
    burst(t, true);
    return true;
  }
  return false;
}

void smokeStep(TASK* t) {
  TASK_POS& p = *t->posLink;
  const TASK* before = Task_prev(t);
  const SHELL_WORK* w = work(t);
  if (before) {
    // Besides its own drift, the puff is drawn toward the task before it by 1/128 of the gap: 64
    // pixels add half a pixel a frame.
    p.vx = Add32(Add32(p.vx, w->accX), Sub32(before->posLink->absX, p.absX) >> 7);
    p.vy = Add32(Add32(p.vy, w->accY), Sub32(before->posLink->absY, p.absY) >> 7);
  }
  Pos_move(t);
  if (Anime_exec(t)) Task_exit(t);
}

}  // namespace

void PTNK_SHELL_TASK(TASK* t) {
  SHELL_WORK* w = work(t);
  if (!w->started) shellStart(t, false);
  Vehicle_note(t, "Ptnk_shell");
  TASK_POS& p = *t->posLink;
  p.vx = Sub32(p.vx, p.vx >> 3);
  // Lift from forward speed holds the shell up at first. Without carry, a level shot slows from 22
  // to 19.25: the lift is about 4.06 against a fall of 3.5, so it rises slightly. As vx fades the
  // fall wins.
  p.vy = Add32(p.vy, Add32(Sub32(kFallTarget, p.vy) >> 3, Mul32(kLift, Abs32(p.vx) >> 8)));
  w->spriteDir = static_cast<uint8_t>(w->angle >> 11);
  Obj_move(t);
  if (contact(t, kNormalContact)) return;
  animate(t);
  // Falling, it turns toward straight down.
  if (p.vy < 0) w->angle = static_cast<uint16_t>(w->angle - (static_cast<int16_t>(w->angle + 0x4000) >> 2));
  // After the contact test, so a shell that strikes something just off the view still bursts.
  leaveWhenOff(t);
}

void PTNK_HARD_SHELL_TASK(TASK* t) {
  SHELL_WORK* w = work(t);
  if (!w->started) shellStart(t, true);
  Vehicle_note(t, "Ptnk_hard_shell");
  TASK_POS& p = *t->posLink;
  p.vx = Add32(p.vx, w->accX);
  p.vy = Add32(p.vy, w->accY);
  Obj_move(t);
  if (contact(t, kHardContact)) return;
  animate(t);
  const uint8_t before = w->smokePhase;
  w->smokePhase = static_cast<uint8_t>(w->smokePhase + 64);
  // The byte wraps every four frames: phases 0, 64 and 128 each make a puff, 192 makes none.
  if (before < 192) {
    int16_t dx = 0, dy = 0;
    Polar_vel_s(-8, static_cast<uint8_t>(w->angle >> 8), &dx, &dy);
    TASK* smoke = Task_make(t, HARD_SHELL_SMOKE_TASK, 48, "HARD_SHELL_SMOKE_TASK");
    if (smoke != &DummyTask) {
      Obj_copy_pos(t, smoke, dx, dy);
      smoke->posLink->vx = p.vx;
      smoke->posLink->vy = p.vy;
      // The puff derives its backward drift from this angle in its first frame.
      work(smoke)->angle = w->angle;
    }
  }
  leaveWhenOff(t);
}

void HARD_SHELL_SMOKE_TASK(TASK* t) {
  SHELL_WORK* w = work(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kSmokeBank);
    Pal_set(t, kSmokePalette, 0);
    Vehicle_priority(t, kBurstPriority);
    Anime_set(t, kSmokeAnim, 256);
    // The drift backward along the flight, in the accelerations' place.
    Polar_vel(kSmokeDrift, static_cast<uint8_t>((w->angle >> 8) + 128), &w->accX, &w->accY);
    // One random number serves both flips through two separate bits, giving four looks.
    const uint16_t r = Rand_get();
    if (r & 0x8000) t->drawFlags |= kMirrored;
    if (r & 0x80) t->drawFlags |= kMirroredY;
  }
  smokeStep(t);
}

void CANN_FIRE_TASK(TASK* t) {
  CANN_FIRE_WORK* w = Task_work<CANN_FIRE_WORK>(t);
  if (!w->started) {
    w->started = 255;
    Obj_set(t, kSmokeBank);
    Pal_set(t, kFlashPalette, 0);
    if (w->inAir) {
      // The velocity holds the muzzle offset, not a speed. This single move applies it; afterwards
      // the airborne flash is only updated and stays where it was fired.
      Pos_move(t);
      Anime_set(t, kFlashAirAnim, 256);
    } else {
      Anime_set(t, kFlashAnim, 256);
    }
  }
  if (w->inAir) {
    Pos_update(t);
    if (Anime_exec(t)) Task_exit(t);
    return;
  }
  if (!Task_parent_alive(t)) Task_exit(t);
  int32_t* v = Game_Work.animeVars;
  v[2] = w->pose;
  v[4] = w->exact;
  // Cleared first, so a script that writes no offset leaves the flash at 0, 0. Entries 2 and 4 are
  // the script's inputs, entry 0 its answer.
  v[0] = 0;
  const uint8_t ended = Anime_exec(t);
  // The script's offset along the muzzle: x in the high byte, y in the low,
  // the y part scaled by the zoom byte the script sets by pose.
  int16_t dx = static_cast<int8_t>(v[0] >> 8), dy = static_cast<int8_t>(v[0]);
  // A zoom byte of 127 halves the height: dy 8 becomes 8 * 128 / 256 = 4. At 255 nothing is
  // scaled.
  if (t->zoomByteY != 255) dy = static_cast<int16_t>(dy * (t->zoomByteY + 1) / 256);
  if (t->drawFlags & kMirrored) dx = static_cast<int16_t>(-dx);
  Obj_at_parent(t, dx, dy);
  // Grows back by an eighth of what is missing, 127 to 143; from 248 on the step is 0.
  if (t->zoomByteY != 255) t->zoomByteY = static_cast<uint8_t>(t->zoomByteY + ((255 - t->zoomByteY) >> 3));
  if (ended) Task_exit(t);
}

void Tank_cannon_fire(TASK* vehicle, uint8_t bombKind, int16_t muzzleX, int16_t muzzleY, uint16_t angle, uint8_t pose,
                      int8_t exact) {
  Tank_cannon_fire_carry(vehicle, bombKind, muzzleX, muzzleY, angle, pose, exact, vehicle->posLink->vx,
                         vehicle->posLink->vy);
}

void Tank_cannon_fire_carry(TASK* vehicle, uint8_t bombKind, int16_t muzzleX, int16_t muzzleY, uint16_t angle,
                            uint8_t pose, int8_t exact, int32_t carryX, int32_t carryY) {
  TASK* flash = Task_make(vehicle, CANN_FIRE_TASK, 16, "CANN_FIRE_TASK");
  // A flash that can't be made doesn't hold back the shell, which is created separately below.
  if (flash != &DummyTask) {
    CANN_FIRE_WORK* f = Task_work<CANN_FIRE_WORK>(flash);
    f->pose = pose;
    f->exact = exact;
    f->inAir = (vehicle->drawFlags & kOnGround) ? 0 : 1;
    Obj_copy_pos(vehicle, flash, 0, 0);
    Obj_set_flip(vehicle, flash);
    flash->posLink->vx = Px(muzzleX);
    flash->posLink->vy = Px(muzzleY);
    Vehicle_priority(flash, vehicle->basePriority);
    flash->drawPriority = vehicle->drawPriority;
  }
  const bool hard = bombKind == kBombHardShell;
  TASK* shell = Task_make(vehicle, hard ? PTNK_HARD_SHELL_TASK : PTNK_SHELL_TASK, 16,
                          hard ? "PTNK_HARD_SHELL_TASK" : "PTNK_SHELL_TASK");
  if (shell == &DummyTask) return;
  SHELL_WORK* w = work(shell);
  shell->attackFlags = static_cast<uint8_t>(vehicle->attackFlags & 3);
  // A mirrored vehicle fires half a turn round: angle 0 becomes 0x8000, to the left.
  w->angle = static_cast<uint16_t>(angle + ((vehicle->drawFlags & kMirrored) ? 0x8000 : 0));
  // Stored for either kind, though only the normal shell's start adds it to the velocity.
  w->carryX = carryX;
  w->carryY = carryY;
  Map_probe_move(vehicle, shell, 255, muzzleX, muzzleY);
  Pos_update(shell);
}

}  // namespace vehicle

// The gunner with feelers (bank 79): a foot soldier that holds a stretch
// near its spawn (0x61) or a post it walks to (0x62), sizes up a player
// through a sight box, advances, backs off, hops, jumps ledges, turns and
// fires bursts of homing shots; it enters dropped, warped in or descending
// while it fires, and dies collapsing, bursting or flung away, shedding
// feelers when flung in the air. Its shots, the descent's gun flash, and the
// feelers; and the gunner the train throws already dead.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kGunnerBank = 79;
constexpr uint16_t kGunnerId = 0x61, kPostGunnerId = 0x62;
constexpr uint32_t kGroundFlagCall = 171, kGroundShotCall = 172, kFeelersCall = 173;

enum Tk213Flag : uint8_t {
  kGnLayer = 0x01,  // spawn word 0 was non-zero: the descent's map-layer option
  kGnPost = 0x02,   // the post variant
  kGnHome = 0x04,   // home reached
  kGnInX = 0x10,    // the target's x within the sight box's x range
  kGnInBox = 0x20,  // the target inside the sight box
  kGnJumpA = 0x40,  // the jump kind: bits 7 and 6
  kGnJumpB = 0x80,
};

// Every task of this family keeps animation variables 0 and 1 at the same
// places: the ground flag (255 on the ground) and a signed byte (the
// gunner's shots left, the shot's turn countdown).
constexpr size_t kTk213Var1 = 38, kTk213Var0 = 42;

// The gunner's work area: the spawn words first (read in the first frame,
// then cleared).
struct TK213_WORK {
  int16_t words[6];
  TaskRef target;
  int32_t gravity;
  int32_t walkSpeed;  // 16.16
  uint32_t sightBox;  // 0-3
  int16_t homeX;
  int16_t fireCooldown;
  int16_t stepTimer;
  uint8_t paletteRow;
  uint8_t gunKind;
  uint8_t holdOff;
  int8_t turnCooldown;
  int8_t shotsLeft;
  uint8_t shotCounter;
  uint8_t flags;     // Tk213Flag
  uint8_t entrance;  // 255: a warp-in pending
  uint8_t ground;
};
static_assert(offsetof(TK213_WORK, target) == 12 && offsetof(TK213_WORK, sightBox) == 24);
static_assert(offsetof(TK213_WORK, homeX) == 28 && offsetof(TK213_WORK, paletteRow) == 34);
static_assert(offsetof(TK213_WORK, shotsLeft) == kTk213Var1 && offsetof(TK213_WORK, ground) == kTk213Var0);

// A shot's.
struct T213_SHOT_WORK {
  int32_t speed;  // the high halfword in 1/256 px per frame
  int16_t countdown;
  uint8_t gunKind;
  uint8_t spare[kTk213Var1 - 7];
  int8_t turnCountdown;
  uint8_t shotCounter;
  uint8_t angle;
  uint8_t spare2;
  uint8_t ground;
};
static_assert(offsetof(T213_SHOT_WORK, turnCountdown) == kTk213Var1 && offsetof(T213_SHOT_WORK, ground) == kTk213Var0);

// A feeler's.
struct T213_FEELER_WORK {
  int32_t gravity;
  uint8_t survives;  // 1: slides on after landing
  uint8_t index;
  uint8_t spare[kTk213Var1 - 6];
  int8_t var1;
  uint8_t spare2[kTk213Var0 - kTk213Var1 - 1];
  uint8_t ground;
};
static_assert(offsetof(T213_FEELER_WORK, var1) == kTk213Var1 && offsetof(T213_FEELER_WORK, ground) == kTk213Var0);

void Tk213_Task(TASK* task);
void Tk213z_Task(TASK* task);
// Also made by the train: Task_make_child under the free-object parent
// (reserve 16), its position, words 1, 160, 0, 0, 0, 0, last hit effect 7,
// the killed flag and a hit direction of 0-15; it is flung at once.
void Tk213_Death_Fall_Task(TASK* task);
void T213_Gun_Task(TASK* task);
void T213_Fallgun_Task(TASK* task);
void T213_Gun_Eff_Task(TASK* task);
void T213_Feelers_Task(TASK* task);

// The state its walks, turns and landings return to (tests start there).
void Tk213_stand(TASK* task);

// ---- shared by the gunner and its shots (tk213_shot.cpp) ----
uint8_t Tk213_anime(TASK* task);
// The descent's gun flash and shot.
void Tk213_descent_shot(TASK* task);
// Animation call 173, also run by the flung death.
void Tk213_feelers(TASK* task);
// Animation call 172.
void Tk213_ground_shot(TASK* task);

// ---- the rules, for the tests ----
struct Tk213Launch {
  int32_t vy, gravity, vx;  // vx forward (negative: backward)
  int8_t layer;             // -1 unchanged, 0 cleared, 1 set
};
// Jump kind 0 up, 1 hop back, 2 down, 3 edge jump (flag bits 7, 6), by the
// random draw's bit 0x80.
Tk213Launch Tk213_launch(uint8_t kind, bool randBit);
// The homing turn of a shot at `angle` towards `aim`.
uint8_t T213_turn(uint8_t angle, uint8_t aim);
// A shot's first angle by its counter; `descent` for the falling gunner's.
uint8_t T213_angle(uint8_t counter, bool facingRight, bool descent);

void Tk213_calls();
// The note logged once per program run is forgotten (tests).
void Tk213_reset_notes();

}  // namespace later_enemy

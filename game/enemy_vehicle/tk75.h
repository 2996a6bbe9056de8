// The propeller gunship (bank 85, ids 0x45 and 0x55-0x57): it hovers at a
// set height over the nearer player dropping salvos of bombs; the three
// later ids, when a player stands at or below their bomb line, fly to a side
// of the screen, lower their pod and fire homing missiles across it. It
// leaves after a time or a stretch of the stage; destroyed it climbs
// trailing explosions and bursts, dropping its item. Its rotor, pod,
// missiles, muzzle flashes, bombs and their smokes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kGunshipBank = 85;
constexpr int16_t kSeRotor = 121;  // "SE_HELIN2"

// The gunship's work area: its spawn words, then its fields.
struct TK75_WORK {
  int16_t variant;        // word 0: its palettes
  int16_t facing;         // word 1: 0 faces +x
  int16_t hover;          // word 2: the goal's screen y
  uint16_t lifetime;      // word 3, x 32 from its start (15 bits): leaves at 0
  int16_t progressLimit;  // word 4: the stage progress it leaves past, 0 none
  int16_t bias;           // word 5: the course bias (low 5 bits)
  int16_t itemKind;       // word 6
  int16_t word7;
  int16_t bombLine;     // word 8: a player at or below it starts the missile phase; 0 none
  int16_t phaseHeight;  // word 9: the goal's screen y while firing
  TaskRef target;       // the player of the missile phase
  int16_t goalX, goalY;
  int16_t salvoGap;
  int32_t progressAtStart;
  int16_t sideSplit;
  uint8_t smoothing;
  int8_t interval;
  uint8_t count;  // 255 not started
  uint8_t deathTimer;
  uint8_t salvos, salvosStart;
  uint8_t phaseDelay;
  uint8_t side;   // 255 the phase flown at screen x 256, 0 at 64
  uint8_t angle;  // the flight angle, the bob's phase
  uint8_t rotorSound;
  uint8_t down;  // 255 once it has ended
  uint8_t podCommand;
  uint8_t leave;
  int8_t tilt;  // 0-6, 3 level
};
static_assert(offsetof(TK75_WORK, bombLine) == 16 && offsetof(TK75_WORK, target) == 20);
static_assert(offsetof(TK75_WORK, progressAtStart) == 32 && offsetof(TK75_WORK, count) == 40);
static_assert(offsetof(TK75_WORK, down) == 48 && offsetof(TK75_WORK, tilt) == 51);

// The pod's: its variant (word 0), state, tilt and down copies.
struct TK75_POD_WORK {
  int16_t variant;
  uint8_t state;  // 0 idle, 1 lower, 2 fire, 3 raise
  int8_t tilt;
  uint8_t down;
};
// The rotor's.
struct TK75_ROTOR_WORK {
  uint8_t counter;
  int8_t tilt;
  uint8_t down;
};
// A missile's.
struct TK75_MISSILE_WORK {
  int8_t tilt;
  TaskRef target;
  int32_t goalVx, goalVy;
  int8_t smoke;
};
// A bomb's.
struct TK75_BOMB_WORK {
  int32_t gravity;
  uint8_t priorityTimer;
};

// The main tasks by enemy id: 0x45 (no missile phase), 0x55-0x57 (side
// splits 80, -512, 512).
void Tk75_Task(TASK* task);
void Tk75b_Task(TASK* task);
void Tk75c_Task(TASK* task);
void Tk75d_Task(TASK* task);
// The parts.
void Tk75_Fan_Task(TASK* task);
void Tk75_Missile_Pod_Task(TASK* task);
void Tk75_Missile_Task(TASK* task);
void Tk75_Missle_Smoke_Task(TASK* task);
void Tk75_Front_Effect_Task(TASK* task);
void Tk75_Back_Effect_Task(TASK* task);
void Tk75_Bomb_Task(TASK* task);
void Tk75_Bomb_Smoke_Task(TASK* task);

// ---- the rules, for the tests ----
// The tilt wanted at a horizontal speed (16.16), facing -x or +x.
int8_t Tk75_tilt_target(int32_t vx, bool facingRight);
// Whether the pod in state s takes command c.
bool Tk75_pod_takes(uint8_t state, uint8_t command);
// The recoil of a launch at screen x: the push (16.16, signed: +x facing -x).
int32_t Tk75_recoil(int16_t screenX, bool facingRight);

// Ids 0x45, 0x55-0x57 and debug row 45.
void Tk75_install();

}  // namespace enemy_vehicle

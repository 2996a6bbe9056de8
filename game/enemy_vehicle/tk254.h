// The helicopters (bank 84): the gunships that fly in, hold station against
// the players, turn their guns and fire bursts (ids 0x51, 0x52, 0x54), and
// the line of helicopters that loop one behind the other while only the head
// dives to fire (0x53); their rotors, gun flashes, bullets, sparks and spent
// shells, the fall of a shot-down helicopter, and the line's bonus burst with
// its scatter bombs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/motion.h"
#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kHeliBank = 84;
constexpr uint16_t kHeliLineId = 0x53;
constexpr uint32_t kGunCall = 139;

// Every helicopter's work area: the spawn words first (Tk254d_Task moves its
// seven into the fields and clears them).
struct TK254_WORK {
  int16_t heightSource;      // word 0: below 20 in 16-pixel units
  uint16_t gunStep;          // word 1: the gun step table's index
  int16_t stay;              // word 2 x 32; leaves when it counts down to 0
  uint16_t skew;             // word 3: the approach skew (low 5 bits)
  TaskRef target;            // a player task, none
  TaskRef moveControl;       // the line helicopter's
  int16_t targetX, targetY;  // screen; y the hover height
  int16_t maxSpeed;          // 1/256 px per frame
  int16_t timerA, shotCount;
  uint16_t heading;  // an angle x 256
  int16_t offset;    // span margin (0x52), horizontal offset (0x54)
  int16_t heightStep;
  int16_t timerC, counterD;
  uint8_t bodyFrame;
  int8_t shotsLeft;
  uint8_t gunLock;
  uint8_t aim, gun;
  uint8_t kind;  // 0 for 0x51 and 0x54, 1 for 0x52, 2 the line helicopter
  uint8_t slot;  // the line helicopter's: 0 for the first launched
  uint8_t frameCopy;
  // 0x54's burst, from its words 4 and 5.
  uint8_t burstShots;
  int16_t shotInterval;
};
static_assert(offsetof(TK254_WORK, target) == 8 && offsetof(TK254_WORK, targetX) == 16);
static_assert(offsetof(TK254_WORK, heading) == 26 && offsetof(TK254_WORK, timerC) == 32);
static_assert(offsetof(TK254_WORK, bodyFrame) == 36 && offsetof(TK254_WORK, frameCopy) == 43);

// The gun flash's and the bullet's.
struct TK254_GUN_WORK {
  uint16_t speed;  // 1/256 px per frame
  uint8_t bodyFrame;
  uint8_t gun;
};
static_assert(sizeof(TK254_GUN_WORK) == 4);
struct TK254_SHELL_WORK {
  uint8_t bodyFrame;
  int16_t lifetime;
  int16_t bounces;
};
static_assert(offsetof(TK254_SHELL_WORK, lifetime) == 2 && offsetof(TK254_SHELL_WORK, bounces) == 4);
struct TK254_ROTOR_WORK {
  uint8_t bodyFrame;
};

// The line's controller (id 0x53): its four spawn words first.
struct TK254C_WORK {
  int16_t entryY;  // word 0: the screen y of the line's entry point
  int16_t shape;   // word 1: the loop, 0-2 (3 and more: 2)
  int16_t count;   // word 2: helicopters in the line; the number launched
  int16_t word3;   // copied to each helicopter
  TaskRef last;    // the move control launched last
  int16_t xRef;
  uint16_t killNotice;
  int16_t timer;
  int16_t toLaunch;  // also the chain's walk through the slots
  uint8_t live;
  uint8_t fire;     // the head may fire
  int8_t chain;     // the slot due to burst; -1 none
  uint8_t refused;  // helicopters the pool refused
};
static_assert(offsetof(TK254C_WORK, last) == 8 && offsetof(TK254C_WORK, toLaunch) == 18);
static_assert(offsetof(TK254C_WORK, chain) == 22);

struct TK254C_MOVE_WORK {
  TaskRef predecessor;  // the move control launched before; none: the head
  int16_t targetX, targetY;
  uint16_t loopSpeed;
  uint8_t slot;
  uint8_t vacancy;  // 0 followed, 1 vacant, 255 its helicopter was refused
};
static_assert(sizeof(TK254C_MOVE_WORK) == 12 && sizeof(TK254C_MOVE_WORK) <= offsetof(MOTION_WORK, position));

struct TOBICHIRI_WORK {
  uint16_t angle;     // the low byte
  uint16_t blasts;    // 0: 4
  uint16_t interval;  // 0: 4
  int32_t speed;      // 16.16; 0: 0x4C000
  int32_t gravity;
  int16_t countdown;
  uint16_t made;
};
static_assert(offsetof(TOBICHIRI_WORK, speed) == 8 && offsetof(TOBICHIRI_WORK, made) == 18);

// The main tasks by enemy id: 0x51, 0x52, 0x53, 0x54.
void Tk254a_Task(TASK* task);
void Tk254b_Task(TASK* task);
void Tk254c_Task(TASK* task);
void Tk254d_Task(TASK* task);
// The made tasks.
void Tk254_Roter_Task(TASK* task);
void Tk254_Gunefct_Task(TASK* task);
void Tk254_Gun_Task(TASK* task);
void Tk254_Yakkyou_Task(TASK* task);
void Tk254c_Move_Control_Task(TASK* task);
void Tk254c_Heri_Task(TASK* task);
void Tobichiri_Bomb_Ctrl_Task(TASK* task);

// ---- the rules the states share, for the tests ----
// The gun angle of an aim on a gun step (64, 32, 16).
uint8_t Tk254_gun_round(uint8_t aim, uint16_t step);
// One axis of the approach: the velocity (16.16) towards target t + camera
// from position, with acceleration a and maximum m (1/256 px per frame); true
// on arrival.
bool Tk254_approach(int32_t& velocity, int16_t position, int16_t camera, int16_t target, int16_t a, int16_t m);
// The heading's turn towards the angle by 640 at most; true on arrival.
bool Tk254_turn(uint16_t& heading, uint8_t angle);
// The body frame (0-7) of a heading, and whether the body faces +x.
uint8_t Tk254_body_frame(uint16_t heading, bool* facesRight);
// The tilt angle of a velocity at the maximum speed.
uint8_t Tk254_tilt(int32_t vx, int16_t maxSpeed);

// The registrations: ids 0x51-0x54, debug rows 47-50, call row 139; then
// the folder's other families'.
void Enemy_vehicle_hooks_install();
// The notes logged once per program run are forgotten (tests).
void Tk254_reset_notes();

}  // namespace enemy_vehicle

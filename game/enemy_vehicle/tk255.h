// The sidecar motorcycle (bank 98, ids 0x35-0x3a): it drives in and parks
// while the gunner in its sidecar throws grenades and fires volleys of
// homing missiles, drives straight through, runs up to a point and jumps as
// its rider leaps off, or waits unseen until the stage has come far enough
// and crosses as a platform players stand on; its gunner, rider parts,
// grenade, missiles, smokes and sand.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

// Work bytes every task of the sidecar machine hands to its animation as
// variables 0 and 1 (its message byte is variable 2).
constexpr size_t kSidecarVar0 = 28, kSidecarVar1 = 29;

// The machine's work area: its four spawn words' room first, cleared at its
// start.
struct TK255_WORK {
  int16_t spawn[4];
  int32_t brakeStep;  // 16.16 a frame
  int32_t gravity;
  int32_t cruise;   // the running speed, towards the facing
  int16_t targetX;  // screen x (0x38: a map x from its start)
  int16_t trigger;  // 0x39, 0x3a: the stage progress it starts past
  int16_t timer;    // the stop's, the drive-in's limit counting down
  int16_t limit;    // the drive-in's time limit, 0 none
  uint8_t command;  // the rider command (variable 0)
  uint8_t variable1;
  uint8_t flags;  // bit 0 sidecar fitted, 1 model 2, 2 platform short of its goal, 7 engine running
  uint8_t missileLife;
  int16_t soldier[6];  // the jumper's soldier words, written at the jump
  uint8_t variant;     // 0-5 for 0x35-0x3a
};
static_assert(offsetof(TK255_WORK, brakeStep) == 8 && offsetof(TK255_WORK, targetX) == 20);
static_assert(offsetof(TK255_WORK, command) == kSidecarVar0 && offsetof(TK255_WORK, variable1) == kSidecarVar1);
static_assert(offsetof(TK255_WORK, flags) == 30 && offsetof(TK255_WORK, soldier) == 32);

constexpr uint8_t kSidecarFitted = 0x01, kModel2 = 0x02, kShortOfGoal = 0x04, kEngine = 0x80;

// The gunner's.
struct TK255_GUNNER_WORK {
  int16_t shotDelay;
  int16_t shots;
  int16_t shotCounter;
  uint8_t lastCommand;
  uint8_t state;  // 1 idle, 2 rising, 3 aiming
  uint8_t pad[20];
  uint8_t aim;  // variable 0: 0-7
  uint8_t variable1;
};
static_assert(offsetof(TK255_GUNNER_WORK, aim) == kSidecarVar0);

// A missile's.
struct TK255_MISSILE_WORK {
  int16_t life;
  int16_t speed;  // 1/256 px a frame
  int16_t retarget;
  int16_t waypoints;
  int16_t wayX, wayY;  // map pixels
  int8_t turn;
  uint8_t pad[15];
  uint8_t heading;  // variable 0: 32 steps
  uint8_t variable1;
};
static_assert(offsetof(TK255_MISSILE_WORK, heading) == kSidecarVar0);

// The main tasks by enemy id: 0x35-0x3a (0x39 the design's own name).
void Tk255_Park_Task(TASK* task);
void Tk255_Pass_Task(TASK* task);
void Tk255_Gunner_Pass_Task(TASK* task);
void Tk255_Jump_Task(TASK* task);
void Tk255_Task(TASK* task);
void Tk255_Rider_Platform_Task(TASK* task);
// The parts.
void Tk255_Sidecar_Task(TASK* task);
void Tk255_Dogya_Task(TASK* task);
void Tk255_Mujin_Task(TASK* task);
void Tk255_Pinapple_Task(TASK* task);
void Tk255_Missilea_Task(TASK* task);
void Tk255_Missileb_Task(TASK* task);
void Tk255_Missilec_Task(TASK* task);
void Tk255_Missiled_Task(TASK* task);
void Tk255_Missile_Smoke_Task(TASK* task);
void Tk255_Mslsmk_F1_Task(TASK* task);
void Tk255_Mslsmk_R1_Task(TASK* task);
void Tk255_Mslsmk_F2_Task(TASK* task);
void Tk255_Mslsmk_R2_Task(TASK* task);
void Tk255_Suna_Task(TASK* task);
void Tk255_Smoke_Task(TASK* task);
void T34_Hongkong_Task(TASK* task);

// The animation exchange of every task of the file: variables 0 and 1 its
// bytes 28 and 29, 2 its message byte, all read back.
uint8_t Tk255_anime(TASK* task);

// ---- the rules, for the tests ----
// The gunner's aim value (0, 2, 5, 7) of an angle to its target.
uint8_t Tk255_aim_value(uint8_t angle, bool facingRight);
// The fire animation of an aim value.
uint32_t Tk255_fire_animation(uint8_t aim);
// A missile's 32-step heading one steering step on: the turn step, or a
// step towards the wanted heading when the turn step is 0.
uint8_t Tk255_steer(uint8_t heading, uint8_t wanted, int8_t turn);

// Ids 0x35-0x3a and debug row 61.
void Tk255_install();
// Call rows 143-150.
void Tk255_calls();

}  // namespace enemy_vehicle

// The walk-in soldier (Tk100, id 0x0b), the grenadier (Tk02, ids 0x14 and
// 0x15) and the bazooka soldier (Tk201, id 0x16) with its rockets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

struct TK100_WORK {
  int16_t distance;  // walk-in pixels left; with `fraction` a 16.16 value
  uint16_t delay;
  uint16_t interval;
  int16_t attacks;
  int16_t style;
  int16_t kind;    // 0 grenade, 1 rocket, 2 bomb, 3 mine (animation variable 2)
  int16_t speed;   // 1/256 px per frame; negative turns about first
  uint8_t crouch;  // 255 while crouched
  uint8_t crouchCopy;
  int16_t kindCopy;
  uint16_t fraction;
};
static_assert(offsetof(TK100_WORK, crouch) == 14 && offsetof(TK100_WORK, fraction) == 18);

// The grenadier's leave step, a routine id.
enum Tk02Leave : uint32_t { kLeavePause = 1, kLeaveRun = 2 };

struct TK02_WORK {
  uint16_t entryLine;  // entered once the screen x is at most 320 - 8 x this
  uint16_t firstDelay;
  uint16_t interval;
  uint16_t leaveAfter;
  uint32_t idleAnim;
  uint32_t attackAnim;
  TaskRef target;
  uint32_t leave;  // Tk02Leave
  uint16_t delay;
  uint16_t timer;
  uint8_t entered;
  uint8_t fixed;  // 1 for id 0x15
};
static_assert(offsetof(TK02_WORK, idleAnim) == 8 && offsetof(TK02_WORK, entered) == 28);

struct TK201_WORK {
  int16_t facing;  // 0 faces larger x
  int16_t noTurn;
  int16_t flight;  // rocket flight frames (below 10: 40)
  int16_t riders;  // non-zero: prefer a player on a vehicle
  uint16_t reload;
  uint8_t fireAt;  // frames of the firing animation before the fire routine
};

struct T201_ROCKET_WORK {
  int16_t flight;
  int16_t riders;
  int32_t stepX, stepY;
  uint8_t heading;
  uint8_t smoke;
  uint8_t headingCopy;
  uint8_t inWater;
};

void Tk100_Task(TASK* task);
void Tk02_Task(TASK* task);
void Tk02_Fixed_Task(TASK* task);  // id 0x15
void Tk201_Task(TASK* task);
void T201_Tama_Entry(TASK* task);
void T201_Tama_Smoke_Task(TASK* task);
void T201_Kemuri_Task(TASK* task);
void T201_Drop_Bzkr(TASK* task);
// The bazooka soldier's fire routine of its firing animation.
void Tk201_fire(TASK* task);

}  // namespace soldier

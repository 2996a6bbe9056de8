// The missile cart (bank 82, ids 0x4b-0x50): rolls in to its stop point,
// rocks there, rams players, raises its cannon for salvos of homing missiles
// and leaves a wreck mound or an explosion; its front plate and its driver
// are child tasks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

constexpr uint16_t kCartBank = 82;
constexpr uint16_t kMissileEnemyId = 0xe8;

// The cart's flags byte.
enum Tk22aFlag : uint8_t {
  kCartWreckStays = 0x01,
  kCartWreckHigh = 0x02,  // the wreck's cells carry 0x8000
  kCartNoShield = 0x04,
  kCartPaletteB = 0x08,
  kCartParked = 0x40,
  kCartDriveRight = 0x80,  // drives toward larger x
};

struct TK22A_WORK {
  int32_t brakeStep;  // 16.16 per frame per frame
  int32_t spareStep;
  TaskRef shield;
  TaskRef driver;
  uint32_t ram;  // 0 forward, 1 reversing
  int16_t stopX;
  uint16_t idle;
  int16_t fireCount;
  int16_t shotInterval;
  uint8_t wheel;
  int8_t shotsLeft;
  uint8_t animVar5;
  uint16_t itemKind;
  uint16_t itemParam;
  uint8_t animVar0;
  int8_t animVar2;
  uint8_t driverKind;
  uint8_t flags;  // Tk22aFlag
  // Ours: the step the cart's state runs, and the frames of the cannon's rise.
  uint8_t recoilFree;
  int16_t raise;
};
static_assert(offsetof(TK22A_WORK, stopX) == 20 && offsetof(TK22A_WORK, itemKind) == 32);
static_assert(offsetof(TK22A_WORK, flags) == 39);

// The driver's work: the cart's animation variables of its own and its
// bail-out state.
struct HEI22_WORK {
  TaskRef cart;
  uint8_t kind;
  uint8_t flags;  // the cart's
  uint8_t animVar0;
  int8_t animVar2;
  uint8_t animVar5;
  uint8_t blink;
};

struct MISSILE_WORK {
  TaskRef target;
  int16_t delay;  // frames before homing starts
  int16_t life;
  uint8_t interval;
  uint8_t turn;
  uint8_t direction;  // 0-31
  uint8_t homing;
  int32_t speed;  // 16.16
};

// The six set-ups, 0x4b first.
void Tk22A_Task(TASK* task);
void Tk22B_Task(TASK* task);
void Tk22C_Task(TASK* task);
void Tk22D_Task(TASK* task);
void Tk22E_Task(TASK* task);
void Tk22F_Task(TASK* task);
// The made tasks.
void Tk22a_Shield_Task(TASK* task);
void Tk22a_Hei_Task(TASK* task);
void Canonsmk45_Task(TASK* task);
void Missile_Task(TASK* task);

// The six routines the cart's scripts call, in their table order.
void Tk22a_anim_calls_register();

// The missile's step toward a target number (0-31): one direction step, no
// wrapping.
uint8_t Missile_turn(uint8_t direction, uint8_t target);

void Tk22a_reset_notes();

}  // namespace soldier

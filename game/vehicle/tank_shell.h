// The tank cannon's shells: the normal shell flies a falling arc and bursts
// on contact, the hard shell speeds up in a straight line trailing smoke and
// pierces harder; both burst alike. The muzzle flash stands at the muzzle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace vehicle {

constexpr uint8_t kBombNormalShell = 4;
constexpr uint8_t kBombHardShell = 5;

struct SHELL_WORK {
  uint16_t angle;  // 8.8, the flight's direction
  uint16_t spare;
  int32_t accX;  // hard shell: added to the velocity each frame
  int32_t accY;
  uint8_t smokePhase;
  uint8_t spriteDir;  // angle / 2048: animation variable 7
  // Ours: the firing vehicle's velocity at the shot, and the state.
  uint8_t started;
  uint8_t burst;
  int32_t carryX, carryY;
};
static_assert(offsetof(SHELL_WORK, accX) == 4 && offsetof(SHELL_WORK, smokePhase) == 12);
static_assert(offsetof(SHELL_WORK, spriteDir) == 13);

// The flash's work: the tank's pose and exact-angle variable, and where it
// was fired from.
struct CANN_FIRE_WORK {
  uint8_t pose;
  int8_t exact;
  uint8_t inAir;
  uint8_t started;
};

void PTNK_SHELL_TASK(TASK* task);
void PTNK_HARD_SHELL_TASK(TASK* task);
void HARD_SHELL_SMOKE_TASK(TASK* task);
void CANN_FIRE_TASK(TASK* task);

// Fires the vehicle's cannon: the flash and a shell of the bomb kind (the
// hard one for kind 5), both its children (reserve 16). `muzzle` is the
// muzzle offset already turned by the body angle and mirrored; `angle` the
// body angle (8.8); pose and exact the tank's variables for the flash.
void Tank_cannon_fire(TASK* vehicle, uint8_t bombKind, int16_t muzzleX, int16_t muzzleY, uint16_t angle, uint8_t pose,
                      int8_t exact);
// The same from a gun that stands on its vehicle: the normal shell carries
// (carryX, carryY), the velocity of the vehicle that moves the gun.
void Tank_cannon_fire_carry(TASK* vehicle, uint8_t bombKind, int16_t muzzleX, int16_t muzzleY, uint16_t angle,
                            uint8_t pose, int8_t exact, int32_t carryX, int32_t carryY);

}  // namespace vehicle

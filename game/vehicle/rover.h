// The cannon cart (enemy id 0x08, bank 74): a cart without a seat that the
// ridden donkey hitches by backing into it. Its pole swings over to the
// donkey and pulls it along; its cannon fires the donkey's bombs as shells
// when the rider asks; a donkey facing left lets it loose, and it rolls away,
// faster and faster, and blows up at the next wall, scattering coins.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/anim_call.h"
#include "game/core/task.h"

namespace vehicle {

struct ROVER_WORK {
  uint8_t pose;
  uint8_t flags;  // bit 1 pose changed, bit 3 hitched
  uint16_t spare0;
  TaskRef ass;
  int16_t smoke;
  uint16_t spare1;
  int32_t pullX;  // 16.16, written by the pole
  int32_t pullY;
  int8_t vars[8];
};
static_assert(offsetof(ROVER_WORK, ass) == 4 && offsetof(ROVER_WORK, smoke) == 8);
static_assert(offsetof(ROVER_WORK, pullX) == 12 && offsetof(ROVER_WORK, vars) == 20);

ROVER_WORK* Rover_work(TASK* rover);

void Rover_Task(TASK* task);
void CANNON_VIEW_TASK(TASK* task);
void ROVER_JOINT_TASK(TASK* task);
void ROVER_SMOKE_TASK(TASK* task);
void ROVER_EXP_TASK(TASK* task);

// Row 33 of the animation calls: the cart's cannon shot.
void Rover_cannon_shot(TASK* task, AnimOperands& operands);

}  // namespace vehicle

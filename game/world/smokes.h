// Damage smoke, smokes and ground effects. A damaged object's smoke manager
// (DAMSMK_MAN_TASK, its child) watches its hit points and sends rising,
// swaying puffs from a box on it, lightly below the first threshold (half
// the hit points) and heavily below the second (a quarter). Beside it the
// small effects outside the name table: sand, touchdown smoke, a large
// smoke, a car's explosion, the smoke chain of a rocket or a falling wreck,
// and the rock pieces and dust of dug ground.
#pragma once
#include <cstdint>

#include "game/core/task.h"

struct DAMSMK_WORK {
  int16_t x, y, width, height;  // width and height are masks (2^n − 1)
  int16_t first, second;        // 0: half and a quarter of the parent's hit points
  uint16_t counter;
  uint8_t keep;  // 255: a mark on the parent does not end the manager
};
struct SMOKE_WORK {
  uint16_t lifetime;
  uint16_t phase;
  int32_t deceleration;
};

TASK* Damsmk_make(TASK* parent, int16_t x, int16_t y, int16_t width, int16_t height, int16_t first, int16_t second);
TASK* Damsmk_start(TASK* parent, int16_t y);
TASK* Damsmk_start_flag(TASK* parent, int16_t y);
TASK* Damsmk_start_box(TASK* parent, int16_t x, int16_t y, int16_t width, int16_t height);
void DAMSMK_MAN_TASK(TASK* task);
void DAMAGE_SMOKEs_TASK(TASK* task);
void DAMAGE_SMOKEb_TASK(TASK* task);
void Damage_smoke_start(TASK* task);

void PLY_SAND_L_TASK(TASK* task);
void TOUCHDOWN_SMOKE_TASK(TASK* task);
void Smoke_5x7_task(TASK* task);
void Car_bomb_task(TASK* task);
// The dug ground's rock piece and dust; the variant (0-2) is the creator's
// second message byte.
void DigGeoEffect(TASK* task);
void DigGeoEffect2(TASK* task);
void Dig_piece_step(TASK* task);

// A chain of count + 1 puffs two frames apart, each displaced from the one
// before by the step, whose y part shrinks by 4 pixels per puff.
TASK* Smoke_3x4_start(TASK* source, int32_t stepX, int32_t stepY, int16_t count);
void smoke_3x4_task(TASK* task);

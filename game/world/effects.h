// Named effects: one-shot explosions, flashes, smoke, sand, bubbles, water
// columns, splashes and sparks, and the debris particles of broken walls,
// rocks and steel. Each is a task function that gives the task a bank, an
// animation and a palette, plays the animation once where the task stands
// and ends the task at the animation's end or when the effect has left the
// view. An effect is made as a new task named after it, or called on an
// existing task, which from then on is that effect.
//
// Effect_Name_Table names every effect task function (debris rows 0-142,
// animated effects 143-179) for the debug effect tester.
#pragma once
#include <array>
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hit_types.h"

// The screen boxes of the effects (A-I) and of the debris pieces (J-N).
enum EffectBox : uint32_t {
  kBoxA,
  kBoxB,
  kBoxC,
  kBoxD,
  kBoxE,
  kBoxF,
  kBoxG,
  kBoxH,
  kBoxI,
  kBoxJ,
  kBoxK,
  kBoxL,
  kBoxM,
  kBoxN,
  kEffectBoxes
};
extern const HIT_BOX Effect_Boxes[kEffectBoxes];

// An effect's work area: the screen box (an Effect_Boxes index) and, for
// flying pieces, the gravity.
struct EFFECT_WORK {
  uint32_t box;
  int32_t gravity;
};

struct Effect_Name_Row {
  const char* name;
  TaskFn function;
};
constexpr int kEffectNames = 180;
extern const std::array<Effect_Name_Row, kEffectNames> Effect_Name_Table;
// The row of a name, or null.
const Effect_Name_Row* Effect_by_name(const char* name);

// ---- the common start and step ----
void Efect_run(TASK* task);
void Efect_run_noflip(TASK* task);
void Efect_step(TASK* task);
void Efect_anim_step(TASK* task);
void Efect_rand_flip(TASK* task);
void Efect_start_std(TASK* task, uint32_t box);
void Efect_bomb3x4_run(TASK* task);
void Efect_bomb5x7_run(TASK* task);
void Efect_suna6x4_run(TASK* task);
void Efect_awa_start(TASK* task);
void Efect_column_start(TASK* task, uint32_t box);

// The two effects the name table does not list.
void HIBANA_TASK(TASK* task);
void EFECT_BOMB3X4_BS02A(TASK* task);

// ---- debris ----
struct PIECE_ROW {
  uint32_t box;
  uint32_t animation;  // bank 24
};
// Turns the task into a flying piece and runs its first step.
void Efect_debris(TASK* task, uint16_t palette, const PIECE_ROW* row);

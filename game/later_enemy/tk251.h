// The missile jeeps (ids 0xa6-0xa9, bank 103): a jeep that drives in,
// brakes, raises its pot and fires two-missile volleys low along the ground
// (0xa6), waits in place until on screen (0xa7), reacts to players near it
// (0xa8) or only patrols (0xa9); its pot, the missiles, their smoke and the
// blasts. A jeep whose pot is shot away patrols between two screen x.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kJeepBank = 103;
// The missile's launch animation: its engine lights.
constexpr uint32_t kIgniteCall = 206;

struct TK251_WORK {
  int16_t wreck;        // 0: the wreck blows up; else it stays, solid
  int16_t stopX;        // screen x where a jeep driving in brakes
  int16_t ram;          // non-zero: the body attacks while driving
  int16_t left, right;  // the patrol's screen x
  int16_t mode;         // 0 drive in and fire, 1 wait and fire, 2 patrol, 3 react
  int16_t turnCount;
  const uint32_t* anims;  // animation by state index
  int16_t state;          // state index, read by the pot
  int32_t accel;          // 16.16 px a frame a frame
  int16_t counter;
  uint32_t restoreAnim;
  uint8_t reacting;
  uint8_t ended;     // 255: the animation ended this frame
  uint8_t fired;     // missiles of the volley; bit 0 picks the variant
  uint8_t turn;      // 255: no pot, the jeep patrols
  uint8_t near;      // mode 3's latch
  uint8_t rideFree;  // the wreck's ride entry goes next frame
};
static_assert(offsetof(TK251_WORK, mode) == 10 && offsetof(TK251_WORK, turnCount) == 12);
static_assert(offsetof(TK251_WORK, state) == 24 && offsetof(TK251_WORK, accel) == 28);
static_assert(offsetof(TK251_WORK, counter) == 32 && offsetof(TK251_WORK, restoreAnim) == 36);
static_assert(offsetof(TK251_WORK, reacting) == 40 && offsetof(TK251_WORK, rideFree) == 45);

struct TK251_MISSILE_WORK {
  int32_t ax, ay;       // 16.16
  int16_t launchLevel;  // screen y that, once fallen below, boosts it
  int16_t arming;       // frames before it can hurt
  uint8_t variantB;
  uint8_t ignited;
  uint8_t boosted;
  uint8_t alternate;
  uint8_t smoke;
};

struct TK251_SMOKE_WORK {
  int32_t driftX, driftY;
};

void Tk251m_Task(TASK* task);
void Tk251m_Stand_Task(TASK* task);
void Tk251m_React_Task(TASK* task);
void Tk251m_Patrol_Task(TASK* task);
void Tk251_mpot_task(TASK* task);
void Tk251_msil_a_task(TASK* task);
void Tk251_msil_b_task(TASK* task);
void Tk251_misl_smoke_a_task(TASK* task);
void Tk251_misl_smoke_b_task(TASK* task);
void Tk251_jet_smoke_task(TASK* task);
void Tk251_misl_bomb_task(TASK* task);
void Tk251_jeep_bakuhatu_task(TASK* task);

// Ids 0xa6-0xa9, debug row 117, call row 206.
void Tk251_install();

}  // namespace later_enemy

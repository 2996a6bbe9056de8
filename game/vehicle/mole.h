// The drill vehicle (enemy id 0x09, vehicle kind 24, bank 76) and its crane
// (enemy id 0xe2). Parked by its crane, the drill takes a rider, closes,
// drops and bores into the ground; parked plain it goes straight under;
// parked over a shaft it carries its rider down and lets him out. Under the
// ground it moves four ways through diggable cells, its drill sending dig
// probes ahead, and lays mines. It has hit points: three hits start its
// alarm, and it blows up with its rider.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/vehicle/ptank.h"

namespace vehicle {

constexpr uint16_t kMoleBank = 76;
constexpr uint8_t kMoleRideKind = 24;
constexpr uint16_t kMoleId = 0x09, kMoleCraneId = 0xe2;

// The drill's commands.
enum MoleDrill : uint8_t {
  kDrillNeutral = 0,
  kDrillExtendDown = 1,
  kDrillDown = 2,
  kDrillDownDig = 3,
  kDrillLeft = 7,
  kDrillLeftDig = 8,
  kDrillRight = 12,
  kDrillRightDig = 13,
};
// The dig directions.
enum MoleDir : uint8_t { kDirNone, kDirUp, kDirDown, kDirLeft, kDirRight, kDirTouchdown };

struct MOLE_WORK {
  int16_t form;  // the spawn word: the start form
  uint16_t rider;
  uint16_t riderChar;
  int16_t invuln;
  GUN_MOUNT front;
  GUN_MOUNT rear;
  int8_t bombs;
  uint8_t bombKind;
  uint8_t request;
  uint8_t cooldown;
  uint32_t anim;
  uint8_t digDir;
  uint8_t propeller;  // 0 off, 1 starting, 2 slow, 3 fast, 4 stopping
  uint8_t drill;
  uint8_t flash;
  uint8_t rideKind;
  uint8_t spare0;
  int16_t blockedTimer;
  TaskRef crane;
  int16_t sandTimer;
  int16_t touchdown[2];
  // Ours: the underground state (a MoleDir) and whether its turn
  // animation still plays.
  uint8_t under;
  uint8_t turning;
};
static_assert(offsetof(MOLE_WORK, front) == 8 && offsetof(MOLE_WORK, bombs) == 24);
static_assert(offsetof(MOLE_WORK, anim) == 28 && offsetof(MOLE_WORK, blockedTimer) == 38);

// The task's second message byte: the underground move's slow-down counter,
// 2 for each probe rock stopped, up to 255.
constexpr int kSlowCounter = 1;

MOLE_WORK* Mole_work(TASK* mole);

void Mole_Task(TASK* task);
void Mole_Crane_Task(TASK* task);
// The ridden start forms: a player who enters the area in the drill (the
// player number in work byte 0): underground, or down the shaft.
void Mole_ride_Task(TASK* task);
void Mole_shaft_ride_Task(TASK* task);

void PMOL_DRILL_TASK(TASK* task);
void PMOL_PLAYER_VIEW_TASK(TASK* task);
void PMOL_PROPELLER_TASK(TASK* task);
void PMOL_BACK_VIEW_TASK(TASK* task);
void PMOL_MINE_TASK(TASK* task);
void PMOL_MINE_EXP_TASK(TASK* task);
void PMOL_EXP_TASK(TASK* task);
void mol_move_dig_task(TASK* task);

// ---- between the drill's two files ----
namespace mole {

// Under the ground: the cavity cleared, then idle.
void diggingStart(TASK* task);
// The ridden frame: false (and the drill blowing up or ended) when the
// rider is gone.
bool riddenFrame(TASK* task);
void explode(TASK* task);
void play(TASK* task, uint32_t anim);

}  // namespace mole

// The log-once reports forgotten (tests).
void Mole_reset_reports();

}  // namespace vehicle

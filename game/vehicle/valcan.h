// The rideable vehicles' turning machine gun: a child of its vehicle that
// reads the vehicle's gun mount block every frame, turns toward the
// direction its rider holds, fires bursts of the gun kind's bullets, sparks
// where its muzzle meets the map, and falls off as a burning piece when its
// vehicle goes or asks for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace vehicle {

constexpr int kGunKinds = 29;
constexpr uint8_t kPadNoControl = 4;

struct VALCAN_WORK {
  uint32_t mount;  // the gun mount block: an offset into the vehicle's work area
  uint8_t kind;    // vv_para_val_kind, 0-28
  uint8_t interval;
  uint8_t pause;
  uint8_t length;
  uint8_t padMode;
  int8_t countdown;
  int8_t shotsLeft;
  uint8_t fired;  // animation variable 2
  uint8_t turnDir;
  uint8_t spread;
  uint8_t lastShot;
  uint8_t spare0;
  uint16_t angle;
  int16_t turnA;
  int16_t turnB;
  uint16_t target;
  uint16_t sparkLock;  // its low byte: animation variable 1 (by way of byte 26)
  uint8_t sparkCopy;
  uint8_t rider;
  uint8_t dirFrame;  // animation variable 0
  int8_t holdTimer;
  int16_t priorityOverride;  // 0 none
  uint8_t offsets;           // the priority offsets' table, 0 none
  uint8_t rideKind;
  uint8_t fixCooldown;
  // Ours: the vehicle whose block this is, the start, the flash asked for.
  uint8_t started;
  uint8_t flashNext;
  uint8_t against;  // 1: drawn mirrored against its vehicle's facing
  TaskRef vehicle;
};
static_assert(offsetof(VALCAN_WORK, fired) == 11 && offsetof(VALCAN_WORK, sparkLock) == 24);
static_assert(offsetof(VALCAN_WORK, sparkCopy) == 26 && offsetof(VALCAN_WORK, dirFrame) == 28);
static_assert(offsetof(VALCAN_WORK, priorityOverride) == 30);

// A falling piece's work: the gun kind and its life.
struct VALCAN_PIECE_WORK {
  uint8_t kind;
  uint8_t started;
  int16_t life;
};

void VEHICLE_VALCAN_TASK(TASK* task);
void GEO_REF_FIRE_TASK(TASK* task);
extern const TaskFn VALCAN_SEPARATE_TBL[kGunKinds];

// Makes the vehicle's gun (reserve 16) on the mount block at `mount` bytes
// into its work area; the shared dummy when the pool is short. Interval,
// pause and length 0: 2 frames, no pause, 5 shots.
TASK* Valcan_make(TASK* vehicle, uint16_t mount, uint8_t kind, uint8_t padMode, uint8_t rideKind);

// The turn of a gun that the pad aims: the target angle of the held
// directions (low 4 bits of the held word) for the gun kind and pad mode;
// false for none (keep where it points).
bool Valcan_target(uint8_t kind, uint8_t padMode, uint16_t held, uint16_t* target);

}  // namespace vehicle

// The player tank (vehicle kind 1, bank 71): it stands empty or comes back
// under a player at a stage start, takes one rider, drives over slopes,
// jumps, crouches, fires its cannon and its vulcan gun, crushes what it
// drives over, burns after its hit points run out and explodes, or is
// thrown at the enemy by its rider.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/anim_call.h"
#include "game/core/task.h"
#include "game/data/hit_def.h"
#include "game/data/mount_data.h"

namespace vehicle {

constexpr uint16_t kTankBank = 71;
constexpr uint8_t kTankRideKind = 1;

// The gun mount block the vulcan gun reads (an offset into its vehicle's work
// area): the gun's place, the requests, the mode.
struct GUN_MOUNT {
  int16_t x, y;   // pixels from the vehicle, mirrored already
  uint8_t flash;  // non-zero: one frame in the second palette
  int8_t angle;   // -1 none, else the angle / 16 units
  uint8_t mode;   // 0 normal, 1 detach, 2 hidden and frozen
  uint8_t popup;  // non-zero: the caption pair
};
static_assert(sizeof(GUN_MOUNT) == 8);

enum TankGunMode : uint8_t { kGunNormal = 0, kGunDetach = 1, kGunHidden = 2 };

struct PTANK_WORK {
  int16_t param;  // spawn word 0 (0: dropped to the ground), or the seated rider
  uint16_t spare0;
  uint32_t mount;  // the current mount record's index
  uint8_t pose;    // 0-16, 8 level
  uint8_t slope;   // 0-4
  int8_t exact;    // -1 at one of the drawn angles
  uint8_t crouch;  // the animation's: above 4 crouched, 7 fully down
  int8_t moving;   // -1 while the horizontal velocity is not 0
  uint8_t recoil;  // the animation's: non-zero while the recoil plays
  int8_t exactCopy;
  uint8_t bombs;       // the cannon's shells, mirrored from the seat record
  uint8_t bombKind;    // 4 normal, 5 hard
  int8_t brakingBack;  // -1 when it braked moving toward -x
  uint8_t hitFlash;
  uint8_t rider;
  uint16_t riderChar;
  int16_t bodyAngle;  // 8.8
  GUN_MOUNT gun;
  int16_t cooldown;
  uint16_t spare1;
  TaskRef work;        // the TANK_WORK_TASK
  uint16_t palScript;  // position in the burning script; kNoPalScript none
  uint8_t smokePhase;
  uint8_t smokeCount;
  uint8_t heavy;  // the look (and its move block): 0 normal, 1 heavy
  uint8_t rideKind;
  uint8_t riderAboard;
  uint8_t airTimer;
  // Ours: the driving direction, and the frame whose body step has run (a
  // state entered after it waits for the next frame).
  int8_t dir;
  uint8_t spare2[3];
  uint32_t movedStamp;
};
static_assert(offsetof(PTANK_WORK, mount) == 4 && offsetof(PTANK_WORK, pose) == 8);
static_assert(offsetof(PTANK_WORK, riderChar) == 20 && offsetof(PTANK_WORK, bodyAngle) == 22);
static_assert(offsetof(PTANK_WORK, gun) == 24 && offsetof(PTANK_WORK, cooldown) == 32);
static_assert(offsetof(PTANK_WORK, work) == 36 && offsetof(PTANK_WORK, palScript) == 40);
static_assert(offsetof(PTANK_WORK, airTimer) == 47);
constexpr uint16_t kNoPalScript = 0xFFFF;

// The move block of a look.
struct TANK_MOVE {
  int32_t drive;
  int32_t air;
  int32_t fall;
  int32_t jump;
  uint16_t fallShift;
  uint16_t steerShift;
};
extern const TANK_MOVE Tank_Move_Blocks[2];

// The damage definitions by pose: standing, crouched, in the air.
enum TankBoxSet : uint8_t { kTankStanding, kTankCrouched, kTankInAir };
const HIT_DEF* Tank_body_def(uint8_t set, uint8_t pose);
// The seat point by pose, as drawn facing right.
void Tank_seat_point(uint8_t pose, int16_t* x, int16_t* y);

void Ptank_Task(TASK* task);
void Ptank_HP_Task(TASK* task);
void Ptank_L_Task(TASK* task);
void Ptank_L_HP_Task(TASK* task);
// The stage-start entry: seated, the rider's number in the first work byte.
void Ptank_ride_Task(TASK* task);
void Ptnk_ride_pchr_Task(TASK* task);
void DASH_SMOKE_TASK(TASK* task);
void TANK_EXP_TASK(TASK* task);

// The tank's animation-call routines (rows 17-22).
void Ptank_jump_speed(TASK* task, AnimOperands& operands);
void Ptank_ground_off(TASK* task, AnimOperands& operands);
void Ptank_mount_set(TASK* task, AnimOperands& operands);
void Ptank_mount_set_filled(TASK* task, AnimOperands& operands);
void Ptank_zoom_by_pose(TASK* task, AnimOperands& operands);

// The mount record n; an index past the table is the empty record, logged
// once.
void Tank_mount_record(uint32_t n, MOUNT_RECORD* out);

}  // namespace vehicle

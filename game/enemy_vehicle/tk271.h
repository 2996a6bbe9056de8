// The fan-driven squad (bank 86, id 0x33): small flying units that keep a
// formation on the side of the screen away from the targeted player, deploy
// a gun when level and fire homing bullets, dodge level shots, fly at double
// speed when hurt, may swoop away on a timer, and die exploding in the air
// or in a burning dive; their fans, muzzles, dodge sensors, bullets, smoke,
// debris and sparks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kFanBank = 86;
constexpr uint32_t kTk271BulletCall = 127;

// A member's working area; its eleven spawn words are moved here at its
// start.
struct TK271_WORK {
  TaskRef target;            // a player task, or none
  int16_t targetX, targetY;  // screen; leaving and diving: the velocity wanted (1/256 px a frame)
  uint16_t slot;             // of the formation
  int16_t boostThreshold;    // half the starting hit points
  int16_t cruise;            // 1/256 px a frame
  int16_t bulletSpeed;
  int16_t fireDelay, leaveTimer, homingTime, reaimInterval, shotsLeft, fireCountdown;
  int16_t itemKind, itemParameter, variant;
  uint8_t flags;  // bits: 0 dodge, 2 dying, 3 leave, 4 fire
  uint8_t armed;  // 0 stowed, 255 deployed
  uint8_t heading;
  uint8_t attitude;  // 0-31
  uint8_t boost;     // frames of double speed left
  uint8_t reaimPhase;
  uint8_t armedCopy;  // variable 1 as the animation hands it back
};
static_assert(offsetof(TK271_WORK, targetX) == 4 && offsetof(TK271_WORK, slot) == 8);
static_assert(offsetof(TK271_WORK, fireDelay) == 16 && offsetof(TK271_WORK, variant) == 32);
static_assert(offsetof(TK271_WORK, flags) == 34 && offsetof(TK271_WORK, armedCopy) == 40);

constexpr uint8_t kDodge = 0x01, kDying = 0x04, kLeave = 0x08, kFire = 0x10;

// A bullet's.
struct TK271_BULLET_WORK {
  int16_t variant, homingTime, reaimInterval, speed;
  TaskRef target;
  int16_t reaim;
  int16_t aimX, aimY;  // screen
  uint8_t smoke;
  uint8_t heading;
};

// The first member (by id) and the further members it makes.
void Tk271_Task(TASK* task);
void T271_Dog_Task(TASK* task);
// The parts.
void T271_Avoid_Task(TASK* task);
void T271_Fan_Task(TASK* task);
void T271_Tama_Make_Task(TASK* task);
void T271_Tama_Task(TASK* task);
void T271_Smoke_Task(TASK* task);
void T271_Cip_A_Task(TASK* task);
void T271_Cip_B_Task(TASK* task);
void T271_Cip_C_Task(TASK* task);
void T271_Death_Effect_Task(TASK* task);
void T271_Death_Bomb_Task(TASK* task);

// ---- the rules, for the tests ----
// The formation point before its random part: from the targeted player's
// screen position (none: (256, 384) before the clamp), the slot's offset,
// kept 32 px inside the view.
struct Point16 {
  int16_t x, y;
};
Point16 Tk271_formation_base(const Point16* player);
Point16 Tk271_formation_point(const Point16* player, uint16_t slot);
// Whether a hit from this direction byte (its low three bits) asks the
// member to dodge: within a sixteenth of a turn of level.
bool Tk271_dodges(uint8_t hitDirection);

// Id 0x33, debug row 51.
void Tk271_install();
// Call row 127.
void Tk271_calls();

}  // namespace enemy_vehicle

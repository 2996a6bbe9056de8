// The captive alien (bank 70, id 0x93): a small friendly alien held in a
// glass capsule on the floor, under the ceiling or on a rope; a shot frees it,
// a player's touch rescues it (a prisoner for that player), it calls its
// saucer, which may bring catch beams and a gift, and it leaves with it or
// comes back as a small saucer (bank 88) that follows its rescuer near the
// top of the view and fires at the enemies there while the rescuer holds the
// first button. Also the capsule's remains, glass and rope, the pick-up
// saucer and its beams, the escort's muzzle flash and bullets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace alien {

constexpr uint16_t kMarsBank = 70;
constexpr uint16_t kEscortBank = 88;
constexpr uint32_t kMarsBulletCall = 228;

// The captive alien's work area, its ten spawn words first; the saucer and
// the escort keep their state in the same layout.
struct MARS_WORK {
  int16_t capsule;     // word 0: kind 0-6 (0, 2, 4 floor; 1, 3, 5 ceiling; 6 rope)
  int16_t walkMode;    // word 1: 0 patrols, 1 walks freely
  int16_t patrol;      // word 2: patrol distance (negative: a left-facing one turns first)
  int16_t turnOnce;    // word 3: walk mode 1's turn after landing
  int16_t ropeX;       // word 4: kind 6's screen x and y
  int16_t ropeY;       // word 5
  int16_t ropePieces;  // word 6
  int16_t pickUp;      // word 7: 0 alone, escort; 1 beams and item, leaves; else beams, item, escort
  int16_t itemKind;    // word 8
  int16_t itemParam;   // word 9
  // A player, then the followed player and the aimed enemy; the saucer's item.
  TaskRef target;
  int32_t wantVx, wantVy;
  int32_t distance;  // the patrol left; x at the rescue; the saucer's goal
  int32_t ax, ay;    // the jump's gravity in ay
  int32_t unused0;
  int16_t timer;
  int16_t unused1;
  int16_t shotsLeft;
  int16_t burst;
  uint8_t rescuer;
  uint8_t touchBox;  // animation variable 0
  uint8_t escortVar1;
  uint8_t unused2;
  uint8_t escortVar0;
  uint8_t scan;
  uint8_t aim;
  uint8_t flags;  // bit 0 front beam ended, 1 item gone, 2 seen
};
static_assert(offsetof(MARS_WORK, target) == 20 && offsetof(MARS_WORK, distance) == 32);
static_assert(offsetof(MARS_WORK, timer) == 48 && offsetof(MARS_WORK, shotsLeft) == 52);
static_assert(offsetof(MARS_WORK, rescuer) == 56 && offsetof(MARS_WORK, escortVar0) == 60);
static_assert(offsetof(MARS_WORK, flags) == 63 && sizeof(MARS_WORK) == 64);

void Mars_Task(TASK* task);
void Mars_Capture_Ceil_Task(TASK* task);
void Mars_Capture_Rope_Task(TASK* task);
void Mars_Capture_Stay_Task(TASK* task);
void Mars_Capture_Fall_Task(TASK* task);
void Mars_Break_Glass_Task(TASK* task);
void Mars_Empty_UFO_Task(TASK* task);
void Mars_Catch_Beam_Front_Task(TASK* task);
void Mars_Catch_Beam_Back_Task(TASK* task);
void Mars_Bullet_Effect_Task(TASK* task);
void Mars_Bullet_Task(TASK* task);

// The bullet's shape for an aim angle: its class 0-4 and its mirroring.
struct BulletShape {
  uint8_t shapeClass;
  bool flipX, flipY;
};
BulletShape Mars_bullet_shape(uint8_t aim);

// The row of the alien folder's calls this file serves (228).
void Mars_calls_register();
// The notes logged once a run are forgotten (tests).
void Mars_reset_notes();

}  // namespace alien

// The walker (enemy id 0x06, vehicle kind 21, bank 73): a walking gun
// platform with the turning vulcan and a cannon that fires the vehicle's
// bombs. Ridden, it walks (backwards while the gun fires), turns its body,
// crouches, jumps high and throws the rider's grenades; abandoned, it
// charges forward and blows up at the first wall or target or off screen.
// It never loses hit points: a hit throws its rider off.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/anim_call.h"
#include "game/core/task.h"
#include "game/vehicle/ride_kit.h"

namespace vehicle {

constexpr uint16_t kProtoBank = 73;
constexpr uint8_t kProtoRideKind = 21;
constexpr uint16_t kProtoId = 0x06;

struct PROTO_WORK {
  ride::RIDER_HEAD head;
  uint8_t turnLow;  // the gun pointed into its lower half at the body turn
  uint8_t request;
  uint8_t cooldown;
  uint8_t pose;
  uint8_t low;
  uint8_t flags;  // bit 0 pose changed
  uint8_t rideKind;
  uint8_t spare0;
  int16_t footstep;
  int8_t vars[4];
};
static_assert(offsetof(PROTO_WORK, turnLow) == 18 && offsetof(PROTO_WORK, footstep) == 26);

// The pose table: each pose's animation, the vehicle's and its riders'.
extern const uint8_t Proto_Pose_Anims[15];

PROTO_WORK* Proto_work(TASK* proto);

void Proto_Task(TASK* task);
// The ridden start form: a player who enters the area riding it (the player
// number in work byte 0).
void Proto_ride_Task(TASK* task);
void PPRT_PLAYER_VIEW_TASK(TASK* task);
void VALCAN_TURN_DRAW_TASK(TASK* task);
void PPRT_EXP_TASK(TASK* task);

// Row 28 of the animation calls: the walker's cannon shot.
void Proto_cannon_shot(TASK* task, AnimOperands& operands);

}  // namespace vehicle

// The giant robot (enemy id 0x0a, vehicle kind 25, bank 75): two hands on
// two-link arms, each seating one player, with its gun and its shock-ring
// bomb; a body with a swaying dome, a mouth and two eyes that follow the
// riders. On a stage it waits for the players, walks them to its hands and
// flies off with them to the next stage; in its ridden form it hovers and
// each rider steers his hand.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/vehicle/ptank.h"

namespace vehicle {

constexpr uint16_t kRootsBank = 75;
constexpr uint8_t kRootsRideKind = 25;
constexpr uint16_t kRootsId = 0x0a;

struct ROOTS_WORK {
  int16_t form;  // 0 stage, 1 ridden, 2 demo
  uint8_t sway[2];
  uint8_t sequence;
  uint8_t ridden;  // ours: made by the ridden entry
};

struct PROT_HAND_WORK {
  int16_t form;
  int16_t index;
  uint16_t rider;
  uint16_t riderChar;
  int16_t invuln;
  GUN_MOUNT gun;
  int8_t bombs;
  uint8_t bombKind;
  uint8_t request;
  uint8_t cooldown;
  uint8_t dirBits;
  uint8_t spare0[3];
  int32_t targetX, targetY;
  int32_t shoulderX, elbowX, shoulderY, elbowY;
  uint8_t upper, fore;
  uint8_t riddenForm;
  uint8_t rideKind;
};
static_assert(offsetof(PROT_HAND_WORK, gun) == 10 && offsetof(PROT_HAND_WORK, targetX) == 28);
static_assert(offsetof(PROT_HAND_WORK, upper) == 52);

struct PROT_BOMB_WORK {
  uint8_t started;
  uint8_t second;  // the ring's second animation
  int16_t delay;
  int32_t r;  // the ring's radius, 16.16
};

// The two-link reach: from the shoulder s toward the target t with the
// previous elbow e and upper-arm angle; the new elbow, both angles and the
// hand. 16.16 positions.
struct RootsArm {
  int32_t sx, sy, ex, ey, tx, ty;
  uint8_t upper, fore;
  int32_t hx, hy;
};
void Roots_arm_reach(RootsArm* arm);

// The shock ring's sweep at radius r (16.16): each pair of points it
// attacks, at most 32 pairs; the pairs made.
using RingPoint = void (*)(int32_t x, int32_t y, void* context);
int Roots_ring_sweep(int32_t r, RingPoint at, void* context);

ROOTS_WORK* Roots_work(TASK* body);
PROT_HAND_WORK* Roots_hand_work(TASK* hand);

void Roots_Task(TASK* task);
// The ridden form: the players who enter the area in the robot's hands.
void Roots_ride_Task(TASK* task);
void PROT_HAND_TASK(TASK* task);
void PROT_BOMB_TASK(TASK* task);

}  // namespace vehicle

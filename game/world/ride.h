// The ride table, the blast grid and a few ballistic and division helpers.
//
// Ride boxes: objects such as vehicles, crates, bumpers and platforms register
// a box that other objects' ride movement lands on, bumps into from below, is
// stopped by at the sides or bounced off (bumpers); the owner learns from
// which side it is pushed. The blast grid remembers, on a coarse grid over the
// screen, where objects were recently destroyed.
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/world/hit_types.h"

struct TASK;

struct RIDE_BOX {
  uint16_t kind;  // 1 bumper, 2 platform, other: side block
  int16_t split;  // pixels from the box's right (bumper) or left (inside) edge
  HIT_BOX box;
};

constexpr int kRideSlots = 4096;
constexpr uint16_t kRideNone = 0xFFFF;
constexpr uint16_t kRidePushedLeft = 0x2000;   // pushed from the left
constexpr uint16_t kRidePushedRight = 0x4000;  // pushed from the right

// Ride_check's answer.
enum RideResult : uint8_t {
  kRideBumpLeft = 0x20,   // on a bumper, left of its split
  kRideBumpRight = 0x40,  // on a bumper, right of it
  kRideChanged = 0x80,    // a box changed the move
};

struct RIDE_SLOT {
  TaskRef owner;
  const RIDE_BOX* box;
};
extern RIDE_SLOT Ride_Table[kRideSlots];

constexpr int kBlastColumns = 16, kBlastRows = 8;
extern uint16_t Blast_Grid[kBlastColumns * kBlastRows];

// Registers, replaces or (box null) frees the owner's ride box; answers the
// owner's ride slot (0xFFFF none). A full table registers nothing.
uint16_t Ride_regist(TASK* owner, const RIDE_BOX* box);
// Tests the move in the collision registers against every live box and
// adjusts it; answers RideResult bits.
uint8_t Ride_check(TASK* mover);
// 1 when the owner's x velocity runs into a side it is pushed from.
uint8_t Ride_pushed(const TASK* owner);
// For an owner moving itself, with the registers loaded: a move into a side
// it is pushed from is stopped; the push bits are cleared.
void Ride_push_stop(TASK* owner);

void Blast_mark(const TASK* task);
// The same at a screen point (whole pixels, y up).
void Blast_mark_at(int16_t sx, int16_t sy);
uint8_t Blast_get(int16_t sx, int16_t sy);

// The launch velocities (16.16) that reach the offset (x, y) pixels after n
// frames under gravity g; answers the new y.
int32_t Ballistic_vel(int32_t* x, int32_t* y, int16_t g, int16_t n);
// Division that never traps: a divisor 0 answers a, INT32_MIN / -1 answers
// INT32_MIN.
int32_t Div_int(int32_t a, int32_t b);
uint32_t Div_uint(uint32_t a, uint32_t b);

// The hit system's share: at stage start (Hit_reset) the ride table and the
// blast grid are cleared; every frame (Hit_frame) the boxes are drawn for the
// debug view and the grid decays.
void Ride_table_reset();
void Ride_table_frame();

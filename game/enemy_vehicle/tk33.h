// The fan-driven missile carrier (bank 86, id 0x34): it flies one of eight
// routes across the screen with a missile hanging under it and lets it go at
// a point of its route; the missile cruises on (players can stand on it) or
// falls to the ground and runs along it. Killed, the carrier bursts at once
// or falls with its speed onto the enemies below and bursts where it lands.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint32_t kTk33SparkCall = 128;

// The carrier's work area after its start (its spawn words read and
// cleared).
struct TK33_WORK {
  int32_t accel;    // added to vx while falling
  int32_t gravity;  // while falling
  uint32_t route;   // the current instruction, an index into the routes
  int16_t speed;    // 1/256 px a frame
  uint8_t heading;  // 0-255
  uint8_t velocitySet;
  uint8_t wobble;
  uint8_t attached;  // 1 until the route lets the missile go
  uint8_t routeByte, speedIndex;
  uint8_t options;  // bits: 0 a runner missile, 1 short ground sense, 2 bursts at once, 7 missile gone
  uint8_t attitude;
};
static_assert(offsetof(TK33_WORK, route) == 8 && offsetof(TK33_WORK, speed) == 12);
static_assert(offsetof(TK33_WORK, attached) == 17 && offsetof(TK33_WORK, attitude) == 21);

constexpr uint8_t kRunner = 0x01, kShortSense = 0x02, kBurstAtOnce = 0x04, kMissileGone = 0x80;

struct TK33_MISSILE_WORK {
  int32_t runSpeed;
  int32_t gravity;
  int16_t cruiseHeight;
  int16_t lift;
  uint8_t options;
};
static_assert(offsetof(TK33_MISSILE_WORK, cruiseHeight) == 8 && offsetof(TK33_MISSILE_WORK, options) == 12);

void Tk33_Task(TASK* task);
void Tk33_Fan_Task(TASK* task);
// The carrier's missile (the missile cart's has the same name in its own
// family).
void Missile_Task(TASK* task);

// ---- the rules, for the tests ----
// Whether a leg of the route is over at screen x: a heading within a
// quarter turn of +x flies to the right.
bool Tk33_leg_over(uint8_t heading, int16_t screenX, int16_t limit);
// The landing missile's vertical target: its whole pixels to go / 8, its
// fraction replaced by the vertical speed's whole part when that is smaller
// (both as unsigned 16-bit numbers).
int32_t Tk33_landing_target(int16_t toGo, int32_t vy);

// Id 0x34, debug row 52.
void Tk33_install();
// Call row 128.
void Tk33_calls();

}  // namespace enemy_vehicle

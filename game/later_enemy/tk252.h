// The missile launchers (ids 0x47-0x4a, bank 104): a tracked launcher that
// shuttles to random points of its patrol range and fires six-missile
// volleys, its rack flat (0x47), raised (0x48), alternating (0x49) or chosen
// by where its target stands (0x4a); the tube glow and flash, the missiles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kLauncherBank = 104;
// The tube flash's call: the missile leaves.
constexpr uint32_t kLaunchCall = 207;

struct TK252_WORK {
  int16_t screenRange;  // non-zero: the range is in screen x
  int16_t left, right;
  int16_t mode;         // 0 flat, 1 raised, 2 alternating, 3 searching
  int16_t destination;  // offset from the left end
  int16_t grace;        // frames before it may fire
  int16_t counter;
  uint8_t raised;
  uint8_t var0;   // set by the scripts: no reaction or decision while non-zero
  uint8_t fired;  // missiles of the volley; its low two bits pick the tube
  uint8_t var1;
};
static_assert(offsetof(TK252_WORK, mode) == 6 && offsetof(TK252_WORK, counter) == 12);
static_assert(offsetof(TK252_WORK, raised) == 14 && offsetof(TK252_WORK, var1) == 17);

struct TK252_MISSILE_WORK {
  uint8_t heading;  // 64ths of a turn, animation variable 1
};

// The tube glow's and flash's work.
struct TK252_EFFECT_WORK {
  uint8_t tube;
  uint8_t raised;
};

void Tk252_00_Task(TASK* task);
void Tk252_45_Task(TASK* task);
void Tk252_00n45_Task(TASK* task);
void Tk252_Search_Task(TASK* task);
void Tk252_Missile_Wait_Efe_Task(TASK* task);
void Tk252_Missile_Shot_Efe_Task(TASK* task);
void Tk252_Missile_Task(TASK* task);

// ---- the rules, for the tests ----
// The search launcher's choice: raised (true) or flat for a target dx, dy
// pixels from it (dy up) and the flat and raised speeds (1/256 px a frame).
bool Tk252_search_raised(int16_t dx, int16_t dy, uint16_t flatSpeed, uint16_t raisedSpeed);
// A new destination offset for a launcher at screen x of the range [left,
// right]; false when eight draws all landed on it.
bool Tk252_destination(int16_t left, int16_t right, int16_t x, int16_t* offset);

// Ids 0x47-0x4a, debug rows 100-103, call row 207.
void Tk252_install();

}  // namespace later_enemy

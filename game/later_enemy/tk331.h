// The Gatling soldier (bank 92): the roaming design that keeps its distance
// from a player, backs off, turns, leaps ledges and fires bursts (ids 0x6d,
// 0x6e), and the scripted design that drives a set distance, then holds its
// place and fires on a timer (0x6f, 0x70); his tank, bullets and spent cases.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace later_enemy {

constexpr uint16_t kGatlingBank = 92;

struct TK331_WORK {
  int16_t item_kind;   // word 0: 0 none
  int16_t item_param;  // word 1
  int16_t drive_px;    // word 2, the scripted design's
  int16_t fire_delay;  // word 3, the scripted design's
  TaskRef target;
  int32_t drop_accel;  // 16.16, the leap's
  int32_t drive_left;  // 16.16
  int16_t far, near_front, near_back, standoff;
  int16_t run_speed, step_speed;  // 1/256 px per frame
  int16_t fire_timer, wait, burst_left;
  uint8_t last_dir;
  uint8_t edge_hold;
  uint8_t big_jump;
  uint8_t ready;
  // Ours: 255 on the scripted design, whose firing returns to its hold.
  uint8_t scripted;
};
static_assert(offsetof(TK331_WORK, target) == 8 && offsetof(TK331_WORK, drop_accel) == 12);
static_assert(offsetof(TK331_WORK, far) == 20 && offsetof(TK331_WORK, fire_timer) == 32);
static_assert(offsetof(TK331_WORK, last_dir) == 38 && offsetof(TK331_WORK, ready) == 41);

// The bullet's: its range left (16.16), its angle, and whether its muzzle
// was in terrain.
struct TK331_TAMA_WORK {
  int32_t range;
  uint8_t angle;
  uint8_t blocked;
};
struct TK331_YAKKYOU_WORK {
  int16_t life;
};

void Tk331_Task(TASK* task);
void Tk331sz_Task(TASK* task);
void Tk331_Tank_Body_Task(TASK* task);
void Tk331_Tama_Task(TASK* task);
void Tk331_Yakkyou_Task(TASK* task);

// ---- the rules the states share, for the tests ----
// A shot's spread step from a random value, never the last one.
uint8_t Tk331_spread_step(uint16_t random, uint8_t last);
// A new standoff: a distance in [near_front, far) away from the current one
// by a quarter of that span at least; stored and answered.
int16_t Tk331_standoff_pick(TASK* task);
// The shot's angle of a spread step by facing (flip set: right).
uint8_t Tk331_shot_angle(uint8_t step, bool facingRight);

}  // namespace later_enemy

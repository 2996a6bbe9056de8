// The bazooka soldiers (ids 0x1a-0x27, bank 80): soldiers who stand, turn to
// the nearer player, raise the bazooka in steps and fire volleys of shells;
// chasing ones who walk, run, jump up steps, dodge and flee past a player;
// prone ones who fire lying down and leap back; walk-in ones who run to a
// screen point and stand, go prone or crouch (the last two drop the bazooka
// and flee when a player comes close); a hopping one; the train's rider. And
// the paratroopers (0x28, 0x29), who sink under a swaying parachute, fire
// down from the air and land as bazooka soldiers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

// The soldier's work area: the six spawn words (cleared once read), then
// its fields; the paratrooper's is the same.
struct TK61_WORK {
  int16_t words[6];
  uint8_t train;  // word 6's low byte: 1 keeps the maker's draw priority
  uint8_t word6High;
  uint8_t spare[2];
  TaskRef target;  // a player task
  int32_t gravity;
  int16_t counter;    // the hop's pause and fire chance
  int16_t cooldown;   // never below 0
  int16_t jumpSpeed;  // the step jump's whole pixels; the paratrooper's drift
  int16_t goal;       // the walk-in's screen x
  uint8_t firstCooldown;
  uint8_t shotsLeft;
  uint8_t distanceRow;
  uint8_t engageBox;
  uint8_t chute;  // the paratrooper's: 0 sinking, 1 firing, 2 dead, 3 down
  uint8_t sway;
  uint8_t elevation;  // half aim steps; animation variable 0
  uint8_t aim;        // 0-15, sixteenths of a turn
  uint8_t elevationGoal;
  uint8_t aimBias;
  uint8_t aimMask;
  uint8_t turns;  // since the last volley
  uint8_t age;    // up to 30
  uint8_t air;
  uint8_t blocked;  // up to 15
  uint8_t chasePause;
  uint8_t flags;  // Tk61Flag
};
static_assert(offsetof(TK61_WORK, train) == 12 && offsetof(TK61_WORK, target) == 16);
static_assert(offsetof(TK61_WORK, gravity) == 20 && offsetof(TK61_WORK, goal) == 30);
static_assert(offsetof(TK61_WORK, firstCooldown) == 32 && offsetof(TK61_WORK, elevation) == 38);
static_assert(offsetof(TK61_WORK, aimBias) == 41 && offsetof(TK61_WORK, flags) == 48);

enum Tk61Flag : uint8_t {
  kTk61TowardMinusX = 0x01,  // the direction the view-edge test looks
  kTk61LowAim = 0x02,
  kTk61WalkInProne = 0x04,  // 0x26
  kTk61Prone = 0x08,        // 0x23, 0x24
  kTk61Chase = 0x10,
  kTk61EndsStanding = 0x20,  // 0x20-0x22
  kTk61SetUp = 0x80,
};

// The entries by enemy id: 0x1a, 0x1b-0x25 and 0x27 (unnamed), 0x26, the
// train's rider; the paratroopers 0x28 and 0x29 (unnamed).
void Tk61a_Task(TASK* task);
void Tk61_Task_1b(TASK* task);
void Tk61_Task_1c(TASK* task);
void Tk61_Task_1d(TASK* task);
void Tk61_Task_1e(TASK* task);
void Tk61_Task_1f(TASK* task);
void Tk61_Task_20(TASK* task);
void Tk61_Task_21(TASK* task);
void Tk61_Task_22(TASK* task);
void Tk61_Task_23(TASK* task);
void Tk61_Task_24(TASK* task);
void Tk61_Task_25(TASK* task);
void Tk61ff_Task(TASK* task);  // 0x26
void Tk61_Task_27(TASK* task);
// The train's rider. Its maker (the train) makes it with Task_make_child
// under the free-object parent, reserve 16, places it with Obj_copy_pos,
// writes words 0, 0, 1, the train flag 1 and both draw priorities 0x801.
void Tk61b_Train_Task(TASK* task);
void Tk62a_Task(TASK* task);
void Tk62_Task_29(TASK* task);
void Tk61_Para_Task(TASK* task);

// ---- the rules the states share, for the tests ----
struct Tk61Distances {
  int16_t close, veryClose, near;
};
Tk61Distances Tk61_distances(uint8_t row);
// The hop row {vy, gravity, vx} of a hop row index (16.16).
struct Tk61Hop {
  int32_t vy, gravity, vx;
};
Tk61Hop Tk61_hop_row(uint16_t index);
// The paratrooper's elevation goal for a target direction (sixteenths of a
// turn), -1 for the directions above it that only turn the bazooka.
int Tk62_elevation_goal(uint8_t direction);

// The registrations: ids 0x1a-0x29, debug rows 42-44, call rows 115-117.
void Tk61_hooks_install();

}  // namespace enemy_vehicle

// The turret tanks (bank 78, ids 0x3b-0x42): type A patrols between the
// view's edges and stops to fire volleys of arcing shells at a player in its
// firing window (0x3c rams every side, 0x3d never drives, 0x3e neither drives
// nor fires); type B (0x3f-0x42) chases its target and fires straight up
// when the target is over it. The turret is a child that follows the body's
// commands; shells, muzzle smoke, the thrown turret and the wreck's blast.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kTankBank = 78;

// The body's work; the spawn words are read into it and cleared.
struct TK51_WORK {
  uint32_t ram;      // 0 none, else 1 + the ram attack's index
  TaskRef target;    // a player task, none
  int32_t speed;     // 16.16
  int16_t timer;     // stop, shot and wreck timer
  int16_t airTimer;  // 5 on the ground, counting down in the air
  uint8_t pattern;   // the turret's pattern (firing window, shell speed)
  uint8_t colour;    // palette variant
  uint8_t command;   // to the turret
  uint8_t ack;       // from the turret
  uint8_t count;     // shots left in a volley
  uint8_t stamp;     // the frame of the last physics step
  uint8_t shotSide;  // 0 or 255: fire command 2 or 3
  uint8_t flags;     // Tk51Flag
  uint8_t drawFlags;
  uint8_t spare;
  // Ours: the fire countdown, and type B's count of stops (every fourth
  // re-picks the target).
  int16_t fireCountdown;
  uint8_t stops;
};
static_assert(offsetof(TK51_WORK, target) == 4 && offsetof(TK51_WORK, speed) == 8);
static_assert(offsetof(TK51_WORK, timer) == 12 && offsetof(TK51_WORK, pattern) == 16);
static_assert(offsetof(TK51_WORK, command) == 18 && offsetof(TK51_WORK, ack) == 19);
static_assert(offsetof(TK51_WORK, flags) == 23 && offsetof(TK51_WORK, drawFlags) == 24);

enum Tk51Flag : uint8_t {
  kTk51Spare = 0x01,  // type B: the turret rests at 4, not 12
  kTk51TypeB = 0x02,
  kTk51Below = 0x04,   // type B: re-aims at the target's x, fires only under it
  kTk51RamAll = 0x10,  // 0x3c
  kTk51Parked = 0x20,  // 0x3d
  kTk51Hit = 0x40,     // hit this frame
  kTk51Right = 0x80,   // drives right
};

// The turret's commands.
enum Tk51Command : uint8_t {
  kT51Rest = 0,
  kT51Aim = 1,
  kT51Fire = 2,
  kT51FireToo = 3,
  kT51Return = 4,
  kT51Follow = 5,
  kT51Lower = 6,
  kT51Thrown = 7,
};

struct T51_TOP_WORK {
  uint8_t pattern;  // low two bits
  uint8_t index;    // 0-15 in the turret's own frame
  int8_t ox, oy;    // the muzzle at the index
  uint8_t seen;     // the command taken last
  uint8_t ackCopy;
  uint8_t aimCounter;
  uint8_t slowAim;  // 1 once aimed: a step every 64th frame
  uint8_t flags;    // the body's
  uint8_t colour;
};
static_assert(sizeof(T51_TOP_WORK) == 10);

struct T51_CANON_WORK {
  int32_t gravity;  // 16.16 per frame
  uint8_t index;    // the world angle index it left at
  uint8_t pattern;
};

// The body's command to its turret and the turret's answer; sending clears
// the answer.
class Tk51_link {
 public:
  explicit Tk51_link(TASK* body);
  uint8_t command() const { return work_->command; }
  void send(uint8_t command) {
    work_->command = command;
    work_->ack = 0;
  }
  bool answered() const { return work_->ack != 0; }
  void answer(bool done) { work_->ack = done ? 1 : 0; }
  bool hit() const { return (work_->flags & kTk51Hit) != 0; }

 private:
  TK51_WORK* work_;
};

// The main tasks: 0x3b, 0x3d, 0x3e; 0x3c; 0x3f-0x42.
void Tk51_Task(TASK* task);
void Tk51p_Task(TASK* task);
void Tk51b_Task(TASK* task);
// The made tasks.
void T51_Top_Task(TASK* task);
void T51_Canonsmk_Task(TASK* task);
void T51_Canon_Task(TASK* task);

// ---- the rules, for the tests ----
// The world angle index (0 right, 8 left) the turret aims at for a target
// (dx, dy) pixels from it.
uint8_t Tk51_aim_index(int16_t dx, int16_t dy);
// A world index in the frame of a turret facing right and back.
constexpr uint8_t Tk51_mirror(uint8_t index) { return static_cast<uint8_t>((8 - index) & 15); }
// The largest |dx| a player may stand at for the pattern (0-3) and |dy|.
int16_t Tk51_window(uint8_t pattern, int16_t dy);
// The launch row (horizontal speed, gravity, vertical speed, 1/256 px) of a
// world index for a pattern.
struct Tk51_launch {
  int16_t vx, gravity, vy;
};
Tk51_launch Tk51_launch_row(uint8_t index, uint8_t pattern);
// The muzzle offset of an index (9-15 reuse 7-1).
struct Tk51_offset {
  int8_t x, y;
};
Tk51_offset Tk51_muzzle(uint8_t index);

// Ids 0x3b-0x42, debug row 40.
void Tk51_install();

}  // namespace enemy_vehicle

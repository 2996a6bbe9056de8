// The small mobile cannon (id 0x46, bank 83): drives in from the edge, patrols
// a stretch of the screen, turns to its target and fires volleys of cannon
// balls that roll along the ground; players stand on it and climb its ladder;
// its wreck blows up or stays, solid or not, and leaves one item.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"

namespace enemy_vehicle {

constexpr uint16_t kCannonBank = 83;
// Its animation-script calls: the item drop, the shot, the broken pieces.
constexpr uint32_t kCannonItemCall = 124, kCannonShotCall = 125, kCannonPiecesCall = 126;

struct TK250_WORK {
  int16_t mode;   // how halfwords 2, 3 and the destination are read
  int16_t wreck;  // 0 blows up, 1 stays solid, else stays
  int16_t left, right;
  int16_t itemKind;  // cleared once the item is made
  int16_t itemWord;
  int32_t fast, slow;  // 16.16
  int16_t cooldown, cooldownCount;
  int16_t shots, shotsLeft;
  int16_t aimDelay, aimCount;
  int16_t destination;
  int16_t patrol;  // idle frames before the next drive
  int16_t wreckTimer;
  uint8_t lastHit;  // the last hit effect the previous frame saw
  uint8_t sand;
};
static_assert(offsetof(TK250_WORK, fast) == 12 && offsetof(TK250_WORK, cooldown) == 20);
static_assert(offsetof(TK250_WORK, destination) == 32 && offsetof(TK250_WORK, lastHit) == 38);
static_assert(sizeof(TK250_WORK) == 40);

struct TK250_BALL_WORK {
  int32_t lastVy;  // the previous frame's vertical speed
  uint16_t age;    // the cartridge's frames
};
struct TK250_PIECE_WORK {
  uint32_t anim;
  int32_t vx, vy, ax;  // 16.16
};

void Tk250_Task(TASK* task);
void Tk250_Cannon_Ball_Task(TASK* task);
void Tk250_Smoke_Task(TASK* task);
void Cartrige_Task(TASK* task);
void Sand_Shower_Task(TASK* task);
void Tk250_Brkn_Pice_Task(TASK* task);

// ---- the rules, for the tests ----
// A spawn value read in the cannon's coordinate mode.
int16_t Tk250_coordinate(const TASK* task, int16_t value);
// The destination for a value, pulled in to the margins unless the stretch
// itself lies beyond them.
int16_t Tk250_clamp(const TASK* task, int16_t destination);

// Id 0x46, debug row 46, call rows 124-126.
void Tk250_install();

}  // namespace enemy_vehicle

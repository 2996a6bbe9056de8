// The bats (bank 97): flocks that dive and climb away (id 0x2f), swarms
// that roost, chase and bite (0x30), bats flying between three waypoints
// (0x31) and the large bat that drops a pot on a player (0x32).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/handles.h"
#include "game/core/task.h"

namespace soldier {

constexpr uint16_t kBatBank = 97;

// The bat's flags byte.
enum Tk205Flag : uint8_t {
  kBatGolden = 0x01,
  kBatPauses = 0x02,     // rests at each waypoint
  kBatInView = 0x04,     // the carrier has come into the view
  kBatPotMade = 0x08,    // the carrier's pot is on its way down
  kBatDropArmed = 0x10,  // the carrier's drop timer has been started
};

struct TK205_WORK {
  // The spawn words; kind 2 turns 0-5 into its waypoints (x, y) at set-up.
  int16_t words[7];
  int32_t vx, vy;  // scatter velocity; a flock bat's vy is its rising speed
  TaskRef target;  // the swarm's target player (controller)
  uint16_t roostOrFly;
  uint16_t chaseSpeed;  // 1/256 px per frame
  int16_t idle;
  int16_t scatter;
  uint32_t wakeMark;  // against the 16.16 stage progress
  uint8_t kind;
  int16_t timer;  // the waypoint timer, or the controller's blood timer
  uint8_t slot;   // the flock slot, or the waypoint index
  uint8_t twitchX, twitchY;
  uint8_t bite;  // the controller's: a member bit in the last frame
  uint8_t lastDamage;
  uint8_t flags;  // Tk205Flag
  uint16_t potKind;
  int32_t carrierSpeed;
  int16_t dropTimer;
  uint8_t animVar1;
  uint8_t lying;  // frames on the ground after death
};
static_assert(offsetof(TK205_WORK, vx) == 16 && offsetof(TK205_WORK, wakeMark) == 36);

// Enemy ids 0x2f (the flock's spawner), 0x30, 0x31 and 0x32.
void Tk205_A_Task(TASK* task);
void Tk205_B_Task(TASK* task);
void Tk205_C_Task(TASK* task);
void Tk205_D_Task(TASK* task);
// The made tasks.
void Tk205a_go(TASK* task);
void Tk205b_go(TASK* task);
void Tk205_atari_task(TASK* task);
void Tk205_blood_task(TASK* task);
void Tk205_tsubo_task(TASK* task);

// The mends' notes are logged once per program run; tests forget them.
void Tk205_reset_notes();

}  // namespace soldier

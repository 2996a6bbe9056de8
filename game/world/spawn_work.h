// The spawn script's inner state, shared by its units: the controller's and
// the reinforcement tasks' work area, the table and the variables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/common/le.h"
#include "game/world/spawn.h"

constexpr uint32_t kNoResume = 0xFFFFFFFFu;

// The work area of the controller and of each Hoju_Task. Event positions are
// byte offsets into the current table.
struct SPAWN_WORK {
  uint32_t resume;   // where the next run starts; kNoResume: no table
  uint32_t current;  // the event being run
  uint16_t frames;   // opcode 6's counter
  uint8_t counter;   // spawns and reinforcements made (saturating)
  uint8_t stop;
  // A reinforcement task's own: its sub-script, its condition (position
  // limit, expressions A and B), and the table it was made from.
  uint32_t script;
  uint32_t condition;
  uint32_t table;
};
static_assert(sizeof(SPAWN_WORK) <= 64);

SPAWN_WORK* Spawn_work(TASK* task);

// The current table and its number (Spawn_script_set counts them, so that a
// reinforcement task of an earlier table ends instead of reading this one).
extern const uint8_t* Spawn_table;
extern uint32_t Spawn_table_number;

inline uint16_t Spawn_u16(const uint8_t* p) { return Le_u16(p); }
inline int16_t Spawn_s16(const uint8_t* p) { return Le_s16(p); }

void Spawn_counter_up(SPAWN_WORK* w);
// A task just made joins group n at once (0-11), or none.
void Spawn_group_join(TASK* task, uint16_t n);
// The expression at p: its value, and in *end the byte after its 0xA0.
uint8_t Spawn_expr(const SPAWN_WORK* w, const uint8_t* p, const uint8_t** end = nullptr);
// Counts the groups again from the controller's subtree and recomputes the
// player variables.
void Spawn_recount(TASK* controller);
// The screen margins (opcode 15) and the variables 16-21 they give.
void Spawn_margins_set(uint16_t x, uint16_t y);

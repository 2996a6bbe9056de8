// The grab record: one PLAYER_GRAB per player through which enemies and stage
// objects seize a player. The holder asserts it every frame it holds; the
// player's poll judges the hold, so a holder lets go simply by not calling.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/core/task.h"
#include "game/data/hit_def.h"

namespace player {

// A task's 16-bit identity as the grab and seat records keep it: the record
// number + 1 in the low 10 bits and the low 6 bits of the record's generation
// above, so it is never 0 (no holder of a seat) nor 0xFFFF (no holder of a
// grab) and differs for every live record. Only ever compared.
uint16_t Task_identity(const TASK* task);
constexpr uint16_t kNoHolder = 0xFFFF;

struct PLAYER_GRAB {
  uint8_t state;  // 0 free, 1 asserted since the last poll, 2 seen held or just released
  uint8_t priority;
  uint8_t holdKind;
  uint8_t holdParam;
  uint16_t holder;  // kNoHolder none
};
static_assert(sizeof(PLAYER_GRAB) == 6 && offsetof(PLAYER_GRAB, holdKind) == 2);
static_assert(offsetof(PLAYER_GRAB, holdParam) == 3 && offsetof(PLAYER_GRAB, holder) == 4);

// Player n's record by the lowest bit of n.
PLAYER_GRAB* Player_grab_record(int n);

// Both records asserted without a holder, so the first holder call moves.
void Player_grab_reset();
// The holder's call of every frame it holds: 255 accepted, 0 refused.
uint8_t Player_grab(TASK* holder, int n, int16_t dx, int16_t dy, uint8_t mirror, uint8_t holdKind, uint8_t holdParam,
                    uint8_t priority);
// The player's once-a-frame poll: 255 while held.
uint8_t Player_grab_poll(int n);
// The player frees itself; no holder takes it until two polls later.
void Player_grab_release(int n);
// 255 and the hold kind while a holder is recorded; else 0, kind untouched.
uint8_t Player_grab_get(int n, uint8_t* holdKind);
// The hold kind; kind 3 first makes the parameter the player's damage type.
uint8_t Player_grab_kind_take(TASK* player, int n);
// 255 when player n can be seized at that priority.
uint8_t Player_grab_free(int n, uint8_t priority);
// 0 or 1: the seizable player touching the box (the nearer of two), -1 none.
int Player_grab_touch(TASK* holder, const HIT_BOX* box, uint8_t priority);
// -1 not alive or outside the box; 1 seizable; 0 held by an equal or stronger
// holder while seated in a vehicle, else -1.
int Player_box_grab_test(TASK* holder, int n, const HIT_BOX* box, uint8_t priority);

}  // namespace player

// A player's blows on the ground: the standing strike at an enemy in reach,
// and the special move of characters 4 and 5, which is either a special
// attack or a grab of an enemy that is then thrown for a doubling combo
// score. The stand, walk and walk-back steps ask for the special move first,
// then for the strike; every state here ends in Player_stand, or earlier in
// a jump or a fall.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/world/hits.h"

namespace player {

// What the throw makes through the soldiers: the body carried and thrown.
// Its work area starts with the seized task's reference; the player lets go
// by setting its own child message. Empty: no body.
struct PlayerStrikeLinks {
  TaskFn Thrown_enemy_task = nullptr;
};
extern PlayerStrikeLinks gPlayerStrikeLinks;

// flags_c bit 0: the special move is asked this frame (a hit clears it).
constexpr uint16_t kSpecialAsked = 0x01;

// The strike and special rows.
enum StrikeRow : uint32_t {
  kRowStrike = 31,
  kRowStrike2 = 32,
  kRowGrab = 33,
  kRowGrabRelease = 34,
  kRowFollowThrough = 35,
  kRowSpecialMove = 36,
};

// The throw's points by combo count 0-4, packed decimal.
extern const uint32_t Throw_scores[5];

// The special check: the row and target (none for the special attack), or
// false; it sets the hold kind.
bool Player_special_check(TASK* task, uint32_t* row, TASK** target);
// The strike check: the strike row, or false.
bool Player_strike_check(TASK* task, uint16_t input, uint32_t* row);
// The special check, then the strike check, each entering its state when it
// gives a row; true when one did.
bool Player_special_or_strike(TASK* task, uint16_t input);

void Player_strike(TASK* task, uint32_t row);
void Player_grab_move(TASK* task, uint32_t row, TASK* target);

}  // namespace player

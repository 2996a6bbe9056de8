// The players' pad records, built once per stage frame from the ports' held
// and newly pressed words: the directions as the kit gives them (1 up,
// 2 down, 4 left, 8 right; a held direction also counts as pressed) and five
// buttons 0x10-0x100, each a raw mask of the button map that counts as held
// while all its bits are held. A routine may take over a player's input.
#pragma once
#include <cstdint>

struct TASK;

constexpr int kPadButtons = 5;

struct PLAYER_PAD {
  uint16_t pressed;
  uint16_t held;
  // ANDed into both words at the next build, then all ones again.
  uint16_t enable;
};
// The input a routine gives the player in place of its pad (held and pressed).
using PadOverride = uint16_t (*)(TASK* player);

extern PLAYER_PAD Player_pad[2];
extern PadOverride Pad_override_routine[2];

PLAYER_PAD* Pad_player_get(int n);
// Both records and both routines cleared (every stage start).
void Player_pad_clear();
void Pad_convert(const uint16_t map[kPadButtons], uint32_t rawHeld, uint32_t rawPressed, uint16_t* held,
                 uint16_t* pressed);
// Once per stage frame, player 1 then player 2.
void Player_pad_update();
// The player's button map: each button its own bit, or with the two-port
// cabinet the player's own settings.
const uint16_t* Pad_map(int n);

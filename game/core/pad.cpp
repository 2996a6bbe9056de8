// The players' pad records, built once per stage frame from the ports.
#include "game/core/pad.h"

#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/shared.h"
#include "game/core/task.h"

// Turns each port's raw held and pressed words into four direction bits and five button bits, or
// takes both words from a routine set for that player. Player_pad_update passes Pad_map's masks to
// Pad_convert, then cuts the result by the enable word, which lasts for a single update.
PLAYER_PAD Player_pad[2];
PadOverride Pad_override_routine[2];

namespace {

constexpr uint16_t kDefaultMap[kPadButtons] = {0x10, 0x20, 0x40, 0x80, 0x100};
constexpr uint16_t kDirections = 15;
constexpr uint32_t kRapidFire = 1u << 15;
// Fire and grenade repeat while held under rapid fire.
constexpr uint16_t kRapidButtons = 0x10 | 0x40;

uint16_t gSettingsMap[2][kPadButtons];

}  // namespace

PLAYER_PAD* Pad_player_get(int n) { return &Player_pad[n & 1]; }

void Player_pad_clear() {
  for (int n = 0; n < 2; ++n) {
    // enable starts as all ones; zero would blank the next update.
    Player_pad[n] = PLAYER_PAD{0, 0, 0xFFFF};
    Pad_override_routine[n] = nullptr;
  }
}

void Pad_convert(const uint16_t map[kPadButtons], uint32_t rawHeld, uint32_t rawPressed, uint16_t* held,
                 uint16_t* pressed) {
  uint16_t h = static_cast<uint16_t>(rawHeld & kDirections), p = h;
  for (int b = 0; b < kPadButtons; ++b) {
    const uint32_t m = map[b];
    // A button without raw bits is never held.
    if (m == 0 || (rawHeld & m) != m) continue;
    const uint16_t bit = static_cast<uint16_t>(1u << (4 + b));
    h |= bit;
    // One newly pressed bit is enough once the whole mask is held: with mask 0x30, holding 0x10
    // and then adding 0x20 presses the button.
    if (rawHeld & rawPressed & m) p |= bit;
  }
  if (Debug_flags & kRapidFire) p |= h & kRapidButtons;
  *held = h;
  *pressed = p;
}

const uint16_t* Pad_map(int n) {
  if (Game_Work.cabinet != 255) return kDefaultMap;
  const uint32_t* masks = (n & 1) ? Button_mask_B : Button_mask_A;
  // Copied again at each call, so changed settings count from the next update.
  for (int b = 0; b < kPadButtons; ++b) gSettingsMap[n & 1][b] = static_cast<uint16_t>(masks[b]);
  return gSettingsMap[n & 1];
}

void Player_pad_update() {
  for (int n = 0; n < 2; ++n) {
    PLAYER_PAD& pad = Player_pad[n];
    uint16_t held = 0, pressed = 0;
    if (PadOverride routine = Pad_override_routine[n]) {
      TASK* player = &Player_Tasks[n];
      // With a dead task both words stay 0; the pad does not step in.
      if (Task_alive(player)) held = pressed = routine(player);
    } else {
      Pad_convert(Pad_map(n), Port_input[n].held, Port_input[n].pressed, &held, &pressed);
    }
    pad.held = pad.enable & held;
    pad.pressed = pad.enable & pressed;
    pad.enable = 0xFFFF;
  }
}

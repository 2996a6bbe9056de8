// Game input: the board ports each frame, the demos' recorded input, start and join.
#include "game/core/input.h"

#include "game/core/boot.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/data/demo_data.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"

// Turns board records into held, pressed and repeat bits, replays a packed button stream over
// ports 0 and 1, and decides which START presses become joins. Pad_read comes before Start_poll,
// which skips a port whose raw record is still null. Start_poll posts a request, the grant turns
// it into a Granted_mask bit, and Start_requests_close later moves that player to mode 1 and works
// out who may join next.
PORT_INPUT Port_input[kPorts];
uint16_t Pad_repeat_word = 0x1002;
uint8_t Demo_state = 0;
uint32_t Demo_word = 0;
uint16_t Demo_recording = 0;
uint8_t Play_phase = 0;
uint8_t Frame_play_phase = 0;
uint16_t Start_requests = 0;
uint8_t Granted_mask = 0;
uint8_t Joinable_mask = 0;
uint8_t Player_mode[4] = {};
uint8_t Players_allowed = 0;
uint8_t Players_present = 0;

namespace {

const uint8_t* gDemoData = nullptr;
uint16_t gDemoPosition = 0;
uint16_t gDemoMark = 0;
uint8_t gDemoWait = 0;

// Player_Mode_Table: which mode changes are allowed, by new mode and current
// mode.
constexpr uint8_t Player_Mode_Table[4][4] = {
    {0, 0, 0, 1},
    {1, 0, 1, 0},
    {0, 1, 0, 0},
    {0, 1, 1, 0},
};
// Mode 1 is entered from 0 or 2, mode 2 from 1, mode 3 from 1 or 2, and mode 0 from 3; no mode
// leads to itself.
bool allowed(uint8_t next, uint8_t current) { return next < 4 && current < 4 && Player_Mode_Table[next][current]; }

// The stream's byte at i; the byte after the stream reads as 0.
uint8_t demoByte(uint32_t i) { return i < kDemoStreamBytes ? gDemoData[i] : 0; }

// What stays in Start_requests is the answer Start_poll reads: request 2 with both masks at 3
// stays 2, but with Joinable_mask at 1 it becomes 0.
void grant() {
  const uint8_t g = static_cast<uint8_t>(Start_requests & Players_allowed & Joinable_mask);
  Granted_mask |= g;
  Start_requests = g;
  if (g) Play_phase = 2;
}

}  // namespace

// With held cleared, a button still down counts as newly pressed at the next read.
void Pad_reset() {
  Pad_repeat_word = 0x1002;
  for (PORT_INPUT& p : Port_input) {
    p.held = p.pressed = p.repeat = 0;
    for (uint8_t& c : p.counters) c = 0;
  }
  Demo_recording = 0;
}

void Pad_repeat_set(uint16_t word) { Pad_repeat_word = word; }

void Pad_read() {
  if (Demo_state != 0) Demo_step();
  for (int port = 0; port < kPorts; ++port) {
    Port_input[port].raw = sxaInputGetData(port);
    if (Demo_state == 0) Pad_repeat(Port_input[port].raw->buttons, port);
  }
}

void Pad_repeat(uint32_t word, int port) {
  PORT_INPUT& p = Port_input[port];
  p.pressed = word & ~p.held;
  p.repeat = 0;
  const int delay = Pad_repeat_word >> 8, interval = Pad_repeat_word & 0xFF;
  for (int b = 0; b < 16; ++b) {
    const uint32_t bit = 1u << b;
    uint8_t& c = p.counters[b];
    if (!(word & bit)) {
      c = 0;
    } else if (p.held & bit) {
      ++c;
      // With 0x1002 a held button repeats at counts 1, 16 and 18; the counter then drops to 17, so
      // it reaches 18 again on the next frame.
      if (c == 1 || c == delay || c == delay + interval) p.repeat |= bit;
      if (c == delay + interval) c = static_cast<uint8_t>(delay + 1);
    }
  }
  p.held = word;
}

void Demo_start(uint16_t n) {
  if (n >= kDemoStreams) {
    Demo_state = 0;
    return;
  }
  gDemoData = Demo_Data_Table(n);
  // Without the program data's streams there is nothing to play.
  Demo_state = gDemoData ? 1 : 2;
  gDemoPosition = gDemoMark = 0;
  gDemoWait = 0;
  Demo_word = 0;
}

uint8_t Demo_running() { return Demo_state == 1 ? 255 : 0; }

void Demo_step() {
  if (Demo_state == 1) {
    // The stream stands still until the area has started, while the buttons it has set so far stay
    // held.
    if (Task_alive(&Stage_Task) && Area_started == 1) Demo_advance();
    Pad_repeat(Demo_word >> 16, 0);
    Pad_repeat(Demo_word & 0xFFFF, 1);
  } else {
    Pad_repeat(0, 0);
    Pad_repeat(0, 1);
  }
}

// An event's first byte holds the Demo_word bit to toggle in its high five bits and the wait in
// its low three. From 0x83, three calls wait and the fourth toggles bit 16, which is bit 0 of port
// 0. The loop goes straight on, so following events with wait 0 change in the same frame.
void Demo_advance() {
  for (;;) {
    const uint32_t p = gDemoPosition;
    if (p >= kDemoStreamBytes) {
      Demo_state = 2;
      return;
    }
    uint8_t v = demoByte(p), limit = 255;
    if (p == gDemoMark) {
      v &= 7;
      limit = 7;
    }
    if (gDemoWait != v) {
      ++gDemoWait;
      return;
    }
    gDemoWait = 0;
    uint32_t q = p + 1;
    if (v == limit) {
      // A full wait goes on into the next byte, unless that byte closes it.
      if (demoByte(q) != 0) {
        gDemoPosition = static_cast<uint16_t>(q);
        // This call is already the first frame of the next byte's wait, so 7 followed by 1 waits
        // eight frames in all.
        gDemoWait = 1;
        return;
      }
      q = p + 2;
    }
    Demo_word ^= 1u << (demoByte(gDemoMark) >> 3);
    gDemoMark = gDemoPosition = static_cast<uint16_t>(q);
  }
}

void Start_poll() {
  if (sxaGetSystemSwitches()[1] & (1u << 13)) return;
  for (int n = 0; n < 2; ++n) {
    const SxaPadData* raw = Port_input[n].raw;
    if (!raw || !sxaHasCredit(n) || !(raw->copy & kSxaStart)) continue;
    if (Current_game_mode == 2) {
      Game_mode();
      return;
    }
    if (Current_game_mode != 3) continue;
    // Before the first start, START counts only on scene 2.
    if (Frame_play_phase == 1 && Scene_step != 2) continue;
    const uint16_t bit = static_cast<uint16_t>(1u << n);
    if (Start_requests & bit) continue;
    Start_requests |= bit;
    Start_requests_process();
    // The bit survives only when granted, so a refused press costs no credit.
    if (Start_requests & bit) {
      Start_requests &= static_cast<uint16_t>(~bit);
      sxaUseCredit();
      sxaCreditUsedHook();
    }
  }
}

void Start_requests_process() {
  switch (Play_phase) {
    case 1:
      if (Current_game_mode == 3)
        grant();
      else
        Start_requests = 0;
      break;
    case 2: grant(); break;
    default: Start_requests = 0; break;
  }
}

void Start_requests_close() {
  // Copied only here, so a first start leaves Frame_play_phase at 1 for the rest of that poll.
  Frame_play_phase = Play_phase;
  uint8_t joinable = 0;
  for (int n = 3; n >= 0; --n) {
    const uint8_t bit = static_cast<uint8_t>(1u << n);
    if (Granted_mask & bit) Player_mode[n] = 1;
    Granted_mask &= static_cast<uint8_t>(~bit);
    if (allowed(1, Player_mode[n])) joinable |= bit;
  }
  Joinable_mask = joinable;
}

// With free play, which this game always has, starts are served by the start
// poll; the blank's own grant has nothing to do.
void Start_requests_serve() {}

// A granted join still waiting for Start_requests_close blocks the change. The join bit is then
// worked out again from the mode that results.
void Player_mode_set(int n, uint8_t mode) {
  const uint8_t bit = static_cast<uint8_t>(1u << n);
  Joinable_mask &= static_cast<uint8_t>(~bit);
  if (!(Granted_mask & bit) && allowed(mode, Player_mode[n])) Player_mode[n] = mode;
  if (allowed(1, Player_mode[n])) Joinable_mask |= bit;
}

// Also withdraws Players_allowed when neither player is in mode 1 or 2, so later requests are not
// granted until it is set again.
uint8_t Players_active_check() {
  for (int n = 0; n < 2; ++n)
    if (Player_mode[n] == 1 || Player_mode[n] == 2) return 255;
  Players_allowed = 0;
  return 0;
}

bool Player_can_start(int n) {
  SxaCoinInfo info{};
  sxaGetCoinInfo(&info);
  if (info.freePlay) return true;
  if (!info.perSide) return info.credits != 0 || info.creditsByte != 0;
  return info.players[n].counter != 0 || info.players[n].flag != 0;
}

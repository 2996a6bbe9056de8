// Credits: the counts, the start check, the credit line and its captions.
#include "game/core/credit.h"

#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/shared.h"
#include "game/core/sys_work.h"
#include "game/core/task.h"
#include "game/core/textlayer.h"
#include "glue/kit_input.h"
#include "glue/shell_state.h"

// Serves credit counts, start states and the credit line from records refreshed elsewhere.
// record() picks and unpacks the word in force, and the count getters and Credit_show build on it.
// Two separate per-side switches are in play: Game_Work.cabinet decides how counts are read and
// laid out, while Coin_info.perSide decides which state code is returned.
uint8_t Board_flag = 255;
uint8_t Debug_allowed = 0;

namespace {

// Bit 1 the credit line, bit 0 the level caption.
constexpr uint8_t kDisplayByte = 2;
constexpr uint8_t kTimePresets[8] = {0x60, 0x70, 0x80, 0x90, 0x90, 0x90, 0x90, 0x90};

bool coinHandling() { return Mode_state_byte == 255; }
bool perSide() { return Game_Work.cabinet == 255; }

struct CreditRecord {
  uint8_t bytes[4];
};

// The record in force: zeros while coin handling is off, else the one the
// board flag selects.
CreditRecord record() {
  CreditRecord r{};
  if (!coinHandling()) return r;
  const uint32_t word = Credit_words[Board_flag ? 0 : 1];
  // The lowest byte comes first: 0x31210503 gives credits 03 and 05, then coin bytes 0x21 and
  // 0x31.
  for (int i = 0; i < 4; ++i) r.bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return r;
}

}  // namespace

SYS_WORK* Sys_work() { return Task_work<SYS_WORK>(&System_Task); }

uint16_t Credit_get(int n) {
  const CreditRecord r = record();
  const int side = perSide() ? n & 1 : 0;
  // Credits go in the high byte, the coin byte in the low one. With the record above and separate
  // sides, player 2 reads 0x0531; with shared credits both players read 0x0321.
  return static_cast<uint16_t>(r.bytes[side] << 8 | r.bytes[2 + side]);
}

uint16_t Credit_bytes_get() {
  const CreditRecord r = record();
  return perSide() ? static_cast<uint16_t>(r.bytes[0] | r.bytes[1] << 8) : r.bytes[0];
}

uint8_t Credit_state() { return Coin_info.perSide ? Coin_player_state() : Coin_info_state(); }

uint8_t Credit_state_get(int n) {
  // Coin handling switched off gives the same code 5 as a set player flag.
  if (!coinHandling()) return 5;
  if (!Coin_info.perSide) return Credit_state();
  if (Coin_info.freePlay) return 6;
  const SxaCoinPlayer& p = Coin_info.players[n & 1];
  if (p.flag) return 5;
  return p.counter ? 4 : 0;
}

void Credit_line_print(const uint8_t* credit, uint16_t position, uint16_t attribute) {
  const uint16_t c = Fix_print_str("CREDIT(S)      ", position, attribute);
  const uint8_t coins = credit[2];
  uint16_t at = static_cast<uint16_t>(c - 3 * kFixRows);
  // With no credits and a low nibble of 2 or more, the count is left out and just the fraction is
  // printed. A high nibble of 0 prints no fraction. Coin byte 0x12 shows as 1/2.
  if (credit[0] != 0 || (coins & 15) < 2) {
    // The count sits in the caption's trailing blanks.
    const uint16_t count = static_cast<uint16_t>(c - 6 * kFixRows);
    Fix_print_bcd(credit, count, attribute, false, 2);
    if (coins < 16) return;
    at = static_cast<uint16_t>(count + 2 * kFixRows);
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  at = Fix_put(nullptr, at, attribute, static_cast<uint8_t>(kDigits[coins >> 4]));
  at = Fix_put(nullptr, at, attribute, '/');
  Fix_put(nullptr, at, attribute, static_cast<uint8_t>(kDigits[coins & 15]));
}

void Credit_show(uint16_t position1, uint16_t position2, uint16_t shared, uint16_t attribute) {
  if (Credit_state() == 6) {
    Fix_print_str(isNetworkPlay() ? "NETWORK  PLAY    " : "  FREE PLAY    ", shared, attribute);
    return;
  }
  const CreditRecord r = record();
  if (!perSide()) {
    Credit_line_print(r.bytes, shared, attribute);
    return;
  }
  Credit_line_print(r.bytes, position1, attribute);
  // Player 2's bytes are moved to places 0 and 2, where Credit_line_print looks for them.
  const uint8_t second[3] = {r.bytes[1], 0, r.bytes[3]};
  Credit_line_print(second, position2, attribute);
}

uint8_t Credit_show_enabled() { return (kDisplayByte & 2) ? 255 : 0; }
uint8_t Credit_caption_enabled() { return (kDisplayByte & 1) ? 255 : 0; }

// The credit setting picks the preset; the default 2 gives 0x80, and settings 3 to 7 share 0x90.
uint8_t Time_preset_get() { return kTimePresets[Main_data[11] & 7]; }

void Debug_flags_sync() {
  // A copy, so a later change of Board_flag reaches the debug keys only at the next call.
  Debug_allowed = Board_flag;
  if (Board_flag == 0) Debug_flags = 0;
}

void Credit_caption_on() { Sys_work()->captionFlag = 255; }
void Credit_caption_off() { Sys_work()->captionFlag = 0; }
uint8_t Credit_caption_shown() { return Sys_work()->captionFlag; }

void Credit_reset() {
  Board_flag = 255;
  Debug_allowed = 0;
}

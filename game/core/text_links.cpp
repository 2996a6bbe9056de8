/*
 * Fills and clears the text layer's cells directly, and answers the other text, credit, pad and
 * sound calls with fixed results or empty bodies. Fix_put_block, Fix_print_hex and Fix_put_sjis
 * draw nothing but still return an advanced index, so a caller that chains its output keeps its
 * layout. The functions that change cells mark the layer dirty afterwards. The caption flags live
 * in the system task's work, which Sys_work fetches anew on each call.
 */
#include "game/core/text_links.h"

#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/shared.h"
#include "game/core/sys_work.h"
#include "glue/kit_input.h"

namespace {

constexpr uint16_t kFixBlack = 0x7000;
constexpr uint16_t kFixEmpty = 0xFF;
constexpr uint8_t kTimePresets[8] = {0x60, 0x70, 0x80, 0x90, 0x90, 0x90, 0x90, 0x90};

}  // namespace

// Checks each cell by itself, so a rectangle crossing the layer's end is clipped there; rows
// beyond a column's end run on into the next column.
uint16_t Fix_fill(uint16_t index, uint16_t value, int columns, int rows) {
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      const int at = index + c * kFixRows + r;
      if (at >= 0 && at < kFixColumns * kFixRows) Fix_cells[at] = value;
    }
  Fix_dirty = 1;
  return static_cast<uint16_t>(index + columns * kFixRows);
}
uint16_t Fix_put_block(uint16_t index, uint16_t, int columns, int) {
  return static_cast<uint16_t>(index + columns * kFixRows);
}
uint16_t Fix_print_hex(const uint8_t*, uint16_t index, uint16_t, int n) {
  return static_cast<uint16_t>(index + n * kFixRows);
}
uint16_t Fix_print_fn(const char*, FixWriter, uint16_t index, uint16_t) { return index; }
uint16_t Fix_put_sjis(const char**, uint16_t index, uint16_t, uint8_t) {
  return static_cast<uint16_t>(index + kFixRows);
}

void Fix_clear() {
  for (int c = 0; c < kFixColumns; ++c) {
    uint16_t* column = Fix_cells + c * kFixRows;
    column[0] = column[kFixRows - 1] = kFixBlack;
    for (int r = 1; r < kFixRows - 1; ++r) column[r] = kFixEmpty;
  }
  Fix_dirty = 1;
  Sys_work()->captionShown = 0;
}

void Fix_fill_black() {
  for (uint16_t& cell : Fix_cells) cell = kFixBlack;
  Fix_dirty = 1;
}

uint16_t Credit_bytes_get() { return static_cast<uint16_t>(Credit_words[0] & 0xFF); }
uint8_t Credit_state() { return Coin_info.perSide ? Coin_player_state() : Coin_info_state(); }
uint8_t Credit_state_get(int) { return Credit_state(); }
void Credit_show(uint16_t, uint16_t, uint16_t, uint16_t) {}
uint8_t Credit_show_enabled() { return 255; }
uint8_t Credit_caption_enabled() { return 0; }
// The mask keeps the index inside the eight entries whatever the byte holds: 9 reads entry 1.
uint8_t Time_preset_get() { return kTimePresets[Main_data[11] & 7]; }
void Credit_caption_on() { Sys_work()->captionFlag = 255; }
void Credit_caption_off() { Sys_work()->captionFlag = 0; }
// This flag is separate from captionShown, so Fix_clear leaves it unchanged.
uint8_t Credit_caption_shown() { return Sys_work()->captionFlag; }

void Debug_pause_allow() {}
void Debug_pause_forbid() {}
void Player_pad_clear() {}
void Player_pad_update() {}

uint8_t Se_stop(int16_t) { return 0; }
void Bgm_play(int16_t) {}
void Bgm_stop() {}
void Bgm_fade(int32_t) {}
void Snd_reset() {}
void Stream_reset() {}

SYS_WORK* Sys_work() { return Task_work<SYS_WORK>(&System_Task); }

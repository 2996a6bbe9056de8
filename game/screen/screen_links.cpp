// The core services the screens reach through their links, and the empty defaults.
#include "game/screen/screen_links.h"

#include "game/core/frame.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "glue/kit_input.h"

namespace screen_link {

namespace {
bool gCaptions = false;
// The text layer's blank tile; its opaque black tile comes with the text
// layer, so the stand-ins blank every cell.
constexpr uint16_t kBlank = 0xFF;
}  // namespace

void Credit_msg_on() { gCaptions = true; }
void Credit_msg_off() { gCaptions = false; }
bool Credit_msg_shown() { return gCaptions; }

void Fix_clear() {
  for (int c = 0; c < kFixColumns; ++c)
    for (int r = 0; r < kFixRows; ++r) Fix_cells[c * kFixRows + r] = kBlank;
  Fix_dirty = 1;
}

void Fix_fill_black() {
  for (uint16_t& cell : Fix_cells) cell = kBlank;
  Fix_dirty = 1;
}

uint8_t Credit_state() {
  if (Coin_info.freePlay) return 6;
  return (Credit_words[0] & 0xFF) ? 5 : 0;
}

void Bgm_play(int16_t track) { ::Bgm_play(track); }
void Bgm_stop() { ::Bgm_stop(); }
void Bgm_fade(int32_t step) { ::Bgm_fade(step); }
void Bg_tex_release() {}
uint32_t Ok_button(int) { return 0x10; }
uint32_t Select_ok_buttons(int n) { return Ok_button(n) | 0x20; }

}  // namespace screen_link

// Drawing the front-end screens' flat sprite lists.
#include "game/common/menu_sprite.h"

#include "glue/kit_misc.h"

// Edits arrays of sprite entries in place and does the colour, fade and decimal arithmetic used
// beside them. The show and hide loops test both the index and the end marker, so the marker
// itself is not overwritten. The fade keeps its progress in counters and a level that the caller
// owns, and expects one call per frame.
void Menu_show(MENU_SPRITE* list, int first, int last, bool onlyHidden) {
  for (int i = first; i <= last && list[i].state != kMenuEnd; ++i)
    if (!onlyHidden || list[i].state == kMenuHidden) list[i].state = i;
}

void Menu_hide(MENU_SPRITE* list, int first, int last, int32_t state) {
  for (int i = first; i <= last && list[i].state != kMenuEnd; ++i) list[i].state = state;
}

void Menu_copy_list(MENU_SPRITE* list, const MENU_SPRITE* source, int cap, bool untilSourceEnd) {
  for (int i = 0; i < cap; ++i) {
    // Returning before the copy leaves the marked entry and everything after it in the list as it
    // was.
    if ((untilSourceEnd ? source[i].state : list[i].state) == kMenuEnd) return;
    list[i] = source[i];
  }
}

int Menu_length(const MENU_SPRITE* list, int cap) {
  for (int i = 0; i < cap; ++i)
    if (list[i].state == kMenuEnd) return i;
  return cap;
}

uint32_t Argb_multiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((a >> shift & 0xFF) * (b >> shift & 0xFF) / 255) << shift;
  return out;
}

uint32_t Argb_background(uint32_t draw) {
  uint32_t word = 0xFFFFFFFFu;
  // Each step reads the word as already changed, and sums wrap at 32 bits: a draw word of
  // 0x000000FF adds 0xFF to 0xFFFFFFFF and gives 0x000000FE.
  for (int shift = 24; shift >= 0; shift -= 8) word += ((draw >> shift & 0xFF) * (word >> shift & 0xFF) / 255) << shift;
  return word;
}

bool Fade5_step(FADE5& fade, float& level, uint32_t color, FadeKind kind) {
  if (fade.full > 0) {
    level = kind == FadeKind::kFlash ? 1.0f : 0.0f;
    njSetFadeColor(color);
    njSetFadeLevel(level);
    njApplyFade();
    --fade.full;
  } else if (fade.out > 0) {
    // The divisor shrinks with the counter, so the fall speeds up: from level 1 with 4 frames it
    // gives 0.75, about 0.42, then 0 twice through the clamp.
    level -= 1.0f / static_cast<float>(fade.out);
    if (level < 0) level = 0;
    njSetFadeLevel(level);
    --fade.out;
  } else if (fade.hold > 0) {
    --fade.hold;
  } else if (fade.in > 0) {
    level += 1.0f / static_cast<float>(fade.in);
    if (level > 1) level = 1;
    njSetFadeLevel(level);
    --fade.in;
  } else if (kind == FadeKind::kFlash && fade.final > 0) {
    --fade.final;
  } else {
    if (kind == FadeKind::kFlash) njClearFade();
    return true;
  }
  return false;
}

uint64_t Bcd_value(const uint8_t* bytes, int n) {
  uint64_t value = 0;
  // Byte 0x25 adds 25, while 0x1A adds 10 because its low nibble wraps to 0.
  for (int i = 0; i < n; ++i) value = value * 100 + (bytes[i] >> 4) % 10 * 10 + (bytes[i] & 0xF) % 10;
  return value;
}

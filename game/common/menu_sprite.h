// The front-end screens' flat sprites: MENU_SPRITE, one textured rectangle in
// the 640 x 480 front-end space, kept in lists ended by an entry whose state
// is kMenuEnd; the screens animate them by rewriting words. Also the helpers
// every screen shares: showing, hiding and copying entries, the ARGB word
// arithmetic, the five-counter fade and packed-decimal values.
#pragma once
#include <cstddef>
#include <cstdint>

// States of word 0 below 0; 0 or more is drawn (the entry's own index).
constexpr int32_t kMenuHidden = -1;
constexpr int32_t kMenuEnd = -2;
constexpr int32_t kMenuNotShown = -16;  // hidden until a later step brings it in
// Blend kinds of word 12.
constexpr int32_t kMenuAdditive = 1;
constexpr int32_t kMenuKeepBlend = 2;
// The most entries a list draws, and the most a hide walks.
constexpr int kMenuDrawCap = 400;
constexpr int kMenuHideCap = 64;
constexpr int kMenuSlots = 64;

// A default entry is an end marker.
struct MENU_SPRITE {
  int32_t state = kMenuEnd;
  float left = 0, top = 0, right = 0, bottom = 0;
  float depth = 0;  // 0 is not drawn
  int32_t slot = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  uint32_t color = 0;
  int32_t blend = 0;
  float angle = 0;  // 65536 per turn
};
static_assert(sizeof(MENU_SPRITE) == 56 && offsetof(MENU_SPRITE, slot) == 24 && offsetof(MENU_SPRITE, color) == 44);

// Entries from first up to last (inclusive) get their index as state,
// stopping at the end marker; with onlyHidden only those at kMenuHidden.
void Menu_show(MENU_SPRITE* list, int first, int last, bool onlyHidden = false);
// Entries from first up to last get the state, stopping at the end marker.
void Menu_hide(MENU_SPRITE* list, int first, int last, int32_t state);
// Copies source over list entry by entry until the marker of `until` (the
// source's or the list's own end, whichever the screen walks), at most cap.
void Menu_copy_list(MENU_SPRITE* list, const MENU_SPRITE* source, int cap, bool untilSourceEnd);
// Entries counted before the end marker (cap when there is none).
int Menu_length(const MENU_SPRITE* list, int cap);
inline void Menu_set_cell(MENU_SPRITE& e, float u0, float v0, float u1, float v1) {
  e.u0 = u0, e.v0 = v0, e.u1 = u1, e.v1 = v1;
}

// ---- ARGB words ----
// Each 8-bit channel (alpha included): a's times b's / 255, the fraction dropped.
uint32_t Argb_multiply(uint32_t a, uint32_t b);
// The word with its alpha byte replaced.
inline uint32_t Argb_alpha(uint32_t color, uint32_t alpha) { return (color & 0x00FFFFFFu) | (alpha & 0xFF) << 24; }
// A logo's background: a word that starts all ones and, channel by channel
// from the top, adds draw colour x its own channel / 255 at the channel's
// place, carries included.
uint32_t Argb_background(uint32_t draw);

// ---- the five-counter fade ----
struct FADE5 {
  int32_t full, out, hold, in, final;
};
enum class FadeKind {
  kFlash,  // full frames at level 1, then towards 0 and back to 1; ends with njClearFade
  kLeave,  // full frames at level 0; the final hold unused; ends with the done byte
};
// One frame of the fade in the kit's screen-fade colour; true once it is over
// (its frames all counted).
bool Fade5_step(FADE5& fade, float& level, uint32_t color, FadeKind kind);

// ---- packed decimal ----
// The value of n BCD bytes, most significant first; each nibble modulo 10.
uint64_t Bcd_value(const uint8_t* bytes, int n);

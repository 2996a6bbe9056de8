// The flashback's background and palette switch, and their restore.
#include "game/soldier/flashback.h"

#include <cstdint>
#include <cstring>

#include "game/core/background.h"
#include "game/core/palette.h"

namespace soldier {

namespace {

constexpr int kColours = kPalSlots * kPalSlotColors;
constexpr int32_t kPageShown = -1, kPageHidden = -3;
constexpr uint16_t kChanged = 0x8000;

// There is one copy, so a second backup replaces the first. Palette_Backup must run before
// Palette_Grey, as the greying can't be undone by calculation.
uint16_t gSaved[kColours];

void layersAt(float x, float y) {
  for (BG_LAYER& l : Bg_layers) {
    l.offsetX = x;
    l.offsetY = y;
  }
}

void pages(int first, int last, int32_t state) {
  for (int p = first; p <= last; ++p) Bg_slots[p].wanted = state;
}

// Single precision throughout (the build contracts no multiply-adds).
uint16_t field(int value, float mean, float weight) {
  float v = static_cast<float>(value) * 0.5f + mean * weight;
  if (v > 31.0f) v = 31.0f;
  return static_cast<uint16_t>(v);
}

}  // namespace

void Bg_layer_reset() {
  layersAt(384.0f, 256.0f);
  // All pages are set first and the exceptions after; the other order would show pages 12 to 17
  // and 25 again.
  pages(0, kBgSlots - 1, kPageShown);
  pages(25, 25, kPageHidden);
  pages(12, 17, kPageHidden);
}

void Bg_layer_demo_set() {
  layersAt(436.0f, 8.0f);
  pages(0, kBgSlots - 1, kPageHidden);
  pages(12, 17, kPageShown);
}

void Palette_Backup() { std::memcpy(gSaved, Pal_ram(), sizeof gSaved); }

void Palette_Grey() {
  uint16_t* ram = Pal_ram();
  for (int i = 0; i < kColours; ++i) {
    const int t = (ram[i] >> 10) & 31, m = (ram[i] >> 5) & 31, l = ram[i] & 31;
    const float mean = static_cast<float>(t + m + l) * 0.33333334f;
    ram[i] = static_cast<uint16_t>(field(t, mean, 0.45f) << 10 | field(m, mean, 0.40f) << 5 | field(l, mean, 0.25f) |
                                   kChanged);
  }
}

void Palette_Restore() {
  uint16_t* ram = Pal_ram();
  // Bit 15 is set here as in Palette_Grey, whatever the saved entry held. It lies outside the
  // three 5-bit fields.
  for (int i = 0; i < kColours; ++i) ram[i] = gSaved[i] | kChanged;
}

}  // namespace soldier

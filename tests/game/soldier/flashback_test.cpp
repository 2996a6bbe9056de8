// The flashback's layer and palette routines.
#include "game/soldier/flashback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/background.h"
#include "game/core/hooks.h"
#include "game/core/palette.h"
#include "game/soldier/soldier_hooks.h"

namespace {

using namespace soldier;

// Checks the palette and layer routines by writing palette RAM and the background globals directly
// and reading them back. Grey is compared with a separate float calculation for the 15-bit
// colours, then tried twice between a backup and a restore. The layer routines are checked page by
// page, and a last test reaches the same routines through the hook slots. The fixture clears only
// the palette, so tests that move layers or install hooks put those back themselves.
constexpr int kColours = kPalSlots * kPalSlotColors;

// Toning one 5-bit field: half the field plus a share of the three fields'
// mean, capped at 31 and cut to an integer; all in single precision.
int toned(int own, int sum, float share) {
  // Each step is rounded to single precision by itself, so merging or reordering them could move a
  // result across an integer and change the cut.
  const float mean = static_cast<float>(sum) * 0.33333334f;
  const float half = static_cast<float>(own) * 0.5f;
  const float part = mean * share;
  const float v = half + part;
  return v > 31.0f ? 31 : static_cast<int>(v);
}

class FlashbackTest : public ::testing::Test {
 protected:
  void TearDown() override { std::memset(Pal_ram(), 0, kColours * sizeof(uint16_t)); }
};

TEST_F(FlashbackTest, GreyTonesEveryColourAsTheReferenceDoes) {
  uint16_t* ram = Pal_ram();
  int wrong = 0;
  for (int first = 0; first < 0x8000; first += kColours) {
    for (int i = 0; i < kColours; ++i) ram[i] = static_cast<uint16_t>(first + i);
    Palette_Grey();
    for (int i = 0; i < kColours; ++i) {
      // The fields are bits 10-14, 5-9 and 0-4. The input has bit 15 clear, while the expected
      // value has it set.
      const int c = first + i, t = c >> 10 & 31, m = c >> 5 & 31, l = c & 31, sum = t + m + l;
      const int want = 0x8000 | toned(t, sum, 0.45f) << 10 | toned(m, sum, 0.40f) << 5 | toned(l, sum, 0.25f);
      // Every mismatch is counted, but only the first five are printed.
      if (ram[i] != want && ++wrong <= 5) ADD_FAILURE() << std::hex << c << " gave " << ram[i] << ", not " << want;
    }
  }
  EXPECT_EQ(wrong, 0);
  // White: 29.45, 27.9 and 23.25, cut.
  ram[0] = 0x7FFF;
  Palette_Grey();
  EXPECT_EQ(ram[0], 0x8000 | 29 << 10 | 27 << 5 | 23);
}

TEST_F(FlashbackTest, OnlyTheRestoreUndoesTwoGreys) {
  uint16_t* ram = Pal_ram();
  // Every third colour starts with bit 15 set, so the restore is tried on marked and unmarked
  // colours alike.
  for (int i = 0; i < kColours; ++i) ram[i] = static_cast<uint16_t>(i * 37 % 0x8000 | (i % 3 == 0 ? 0x8000 : 0));
  const std::vector<uint16_t> before(ram, ram + kColours);
  // Taken once, before both greys; a backup between them would keep the toned colours.
  Palette_Backup();
  Palette_Grey();
  const std::vector<uint16_t> once(ram, ram + kColours);
  Palette_Grey();
  EXPECT_NE(std::vector<uint16_t>(ram, ram + kColours), once) << "a second grey tones down again";
  EXPECT_EQ(ram[kPalSlotColors * 63 + 15] & 0x8000, 0x8000) << "every colour marked";
  Palette_Restore();
  for (int i = 0; i < kColours; ++i) ASSERT_EQ(ram[i], before[i] | 0x8000) << i;
}

TEST_F(FlashbackTest, TheLayersMoveToTheDemoPictureAndBack) {
  struct Case {
    void (*routine)();
    float x, y;
    int32_t state;            // of every page but the listed ones
    std::vector<int> others;  // pages of the other state
  };
  // Pages 12 to 17 get -1 in the demo and -3 after the reset, the reverse of most pages. Page 25
  // is -3 in both.
  const Case cases[] = {
      {Bg_layer_demo_set, 436.0f, 8.0f, -3, {12, 13, 14, 15, 16, 17}},
      {Bg_layer_reset, 384.0f, 256.0f, -1, {12, 13, 14, 15, 16, 17, 25}},
  };
  for (const Case& c : cases) {
    // 7 is no expected state, so a page the routine fails to write shows up.
    for (BG_SLOT& s : Bg_slots) s.wanted = 7;
    c.routine();
    for (const BG_LAYER& l : Bg_layers) {
      EXPECT_EQ(l.offsetX, c.x);
      EXPECT_EQ(l.offsetY, c.y);
    }
    for (int p = 0; p < kBgSlots; ++p) {
      bool other = false;
      for (int s : c.others) other = other || s == p;
      EXPECT_EQ(Bg_slots[p].wanted, other ? -4 - c.state : c.state) << "page " << p;  // -1 and -3 swap
    }
  }
  // TearDown does not touch the background, so the slots and offsets are put back here.
  for (BG_SLOT& s : Bg_slots) s.wanted = -2;
  for (BG_LAYER& l : Bg_layers) l.offsetX = l.offsetY = 0;
}

// The story scenes reach the routines through the core's slots.
TEST_F(FlashbackTest, TheCoreSlotsRunTheRoutines) {
  // Empties the slots first, so that what runs below was put there by the install.
  Core_hooks_reset();
  Soldier_hooks_install();
  uint16_t* ram = Pal_ram();
  ram[5] = 0x7FFF;
  hook::Palette_Backup();
  hook::Palette_Grey();
  EXPECT_EQ(ram[5], 0x8000 | 29 << 10 | 27 << 5 | 23);
  hook::Palette_Restore();
  // The restore brings back 0x7FFF with bit 15 set.
  EXPECT_EQ(ram[5], 0xFFFF);
  hook::Bg_layer_demo_set();
  EXPECT_EQ(Bg_layers[0].offsetX, 436.0f);
  hook::Bg_layer_reset();
  EXPECT_EQ(Bg_layers[2].offsetY, 256.0f);
  for (BG_SLOT& s : Bg_slots) s.wanted = -2;
  for (BG_LAYER& l : Bg_layers) l.offsetX = l.offsetY = 0;
  Core_hooks_reset();
}

}  // namespace

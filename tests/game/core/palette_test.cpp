// Tests of the palette slots and fades.
#include "game/core/palette.h"

#include <gtest/gtest.h>

#include "game/core/boot.h"
#include "game/core/frame.h"
#include "glue/kit_textures.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

// Palette 100 of bank 0: colour i = i in every component (plus bit 15);
// palette 200: 31 everywhere; palette 511 of bank 0 (number 0xFFFF after
// the bit-15 rule) and palette 3 of bank 1 (number 515): marks of their own.
uint16_t gray(int v) { return static_cast<uint16_t>(0x8000 | v << 10 | v << 5 | v); }

std::string row(int bank, int palette, uint16_t (*color)(int)) {
  std::string r = std::to_string(bank) + " " + std::to_string(palette);
  for (int i = 0; i < 16; ++i) r.append(" ").append(std::to_string(color(i)));
  return r;
}

class PaletteTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    kz6test::ProgDataFixture f;
    f.palettes = {row(0, 100, gray), row(0, 200, [](int) { return gray(31); }),
                  row(0, 511, [](int i) { return static_cast<uint16_t>(0x8000 | i); }),
                  row(1, 3, [](int i) { return static_cast<uint16_t>(0x8000 | i << 5); })};
    ASSERT_EQ(f.install(), "");
    Frame_counter = 40;
    Pal_init();
    a = Task_make(&Object_Parent, core_test::noStep, 0, "a");
    b = Task_make(&Object_Parent, core_test::noStep, 0, "b");
  }
  void TearDown() override {
    Prog_data().clear();
    CoreTest::TearDown();
  }
  // One frame step of the root task.
  static void frame() {
    ++Frame_counter;
    Pal_step();
  }
  TASK* a = nullptr;
  TASK* b = nullptr;
};

TEST_F(PaletteTest, SharedSlotsAreCountedAndRecycledTwoStepsAfterTheLastRelease) {
  const uint8_t sa = Pal_set(a, 100, 0), sb = Pal_set(b, 100, 0);
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(Pal_node(sa).references, 2);
  EXPECT_EQ(a->palSlot, sa);
  EXPECT_EQ(a->slotsHeld, 1);
  frame();
  EXPECT_EQ(Pal_slot_image(sa)[5], gray(5));
  Pal_release(a);
  Pal_release(b);
  EXPECT_EQ(Pal_node(sa).references, 0);
  EXPECT_EQ(a->slotsHeld, 0);
  EXPECT_EQ(a->palSlot, sa) << "the slot fields stay";
  // Twice in one frame: nothing marked the second time.
  Pal_step();
  EXPECT_EQ(Pal_node(sa).flags & kPalReleasePending, 0);
  frame();
  EXPECT_NE(Pal_node(sa).flags & kPalReleasePending, 0);
  EXPECT_EQ(Pal_node(sa).palette, 100);
  // While its release is pending the same palette gets another slot.
  const uint8_t other = Pal_set(b, 100, 0);
  EXPECT_NE(other, sa);
  Pal_step();
  EXPECT_EQ(Pal_node(sa).palette, 100) << "not freed twice in one frame";
  frame();
  EXPECT_EQ(Pal_node(sa).palette, kPalNone);
  EXPECT_EQ(Pal_node(sa).flags, kPalFreeMark);
}

TEST_F(PaletteTest, NumbersExclusivesAndTheLimits) {
  // Bit 15 adds 512: 0xFFFF is palette 511 of bank 0.
  const uint8_t s = Pal_set(a, 0xFFFF, 0);
  EXPECT_EQ(Pal_node(s).palette, 511);
  EXPECT_EQ(Pal_set(b, 511, 0), s);
  frame();
  EXPECT_EQ(Pal_slot_image(s)[7], 0x8007);
  // Bank 1 is its own; banks 6 and 7 read bank 0.
  TASK* c = Task_make(&Object_Parent, core_test::noStep, 0, "c");
  const uint8_t one = Pal_set(c, 515, 0), six = Pal_set(c, 6 * 512 + 100, 0);
  frame();
  EXPECT_EQ(Pal_slot_image(one)[2], 0x8000 | 2 << 5);
  EXPECT_EQ(Pal_slot_image(six)[9], gray(9));
  EXPECT_EQ(Pal_slot_image(one)[0] & 0x7FFF, 0) << "colour 0 is never taken";

  // An exclusive request takes a fresh slot and is never shared.
  TASK* d = Task_make(&Object_Parent, core_test::noStep, 0, "d");
  const uint8_t shared = Pal_set(d, 100, 0);
  const uint8_t mine = Pal_set(d, 100, kPalExclusive);
  EXPECT_NE(mine, shared);
  TASK* e = Task_make(&Object_Parent, core_test::noStep, 0, "e");
  EXPECT_EQ(Pal_set(e, 100, 0), shared);
  EXPECT_EQ(Pal_node(mine).references, 1);

  // Four held slots at most: the fifth changes nothing.
  d->palSlot = 0x55;
  Pal_set(d, 200, 0);
  Pal_set(d, 201, 0);
  const uint8_t current = d->palSlot;
  EXPECT_EQ(Pal_set(d, 202, 0), 0);
  EXPECT_EQ(d->palSlot, current);
  EXPECT_EQ(d->slotsHeld, 4);

  // The 65th palette at once: no node is left.
  Pal_init();
  Pal_warning_enable = 255;
  for (int i = 0; i < kPalSlots; ++i) {
    TASK* t = Task_make(&Object_Parent, core_test::noStep, 0, "t");
    EXPECT_EQ(Pal_set(t, static_cast<uint16_t>(1000 + i), 0), i);
  }
  TASK* late = Task_make(&Object_Parent, core_test::noStep, 0, "late");
  EXPECT_EQ(Pal_set(late, 2000, 0), 0);
  EXPECT_EQ(late->slotsHeld, 0);
  EXPECT_TRUE(core_test::logged("Warning: palette over (whatever that really means)"));
  Pal_warning_enable = 0;
}

TEST_F(PaletteTest, BlendsAndChangesAreSeenByEveryHolder) {
  const uint8_t s = Pal_set(a, 100, 0);
  Pal_set(b, 100, 0);
  frame();
  struct Case {
    uint16_t step;
    int color;  // colour index checked
    uint16_t want;
  } cases[] = {
      // trunc((31 - i) * 16 / 31) on the way from grey i to grey 31.
      {16, 5, gray(5 + (26 * 16) / 31)},
      {16, 0, 0},
      {1, 14, gray(14)},
      {30, 1, gray(1 + 30 * 30 / 31)},
      // 31 and above show the slot's own palette.
      {31, 9, gray(9)},
      {32, 9, gray(9)},
      {300, 9, gray(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Pal_slot_fade(s, 200, c.step);
    frame();
    EXPECT_EQ(Pal_slot_image(s)[c.color] & 0x7FFF, c.want & 0x7FFF);
  }
  EXPECT_EQ(Pal_node(s).step, 32) << "the step is held at 32";
  // A change moves the slot to another palette for both holders.
  Pal_slot_change(s, 200);
  frame();
  EXPECT_EQ(Pal_node(s).palette, 200);
  EXPECT_EQ(Pal_node(s).target, 200);
  EXPECT_EQ(Pal_slot_image(s)[3], gray(31));
  EXPECT_EQ(a->palSlot, b->palSlot);
  // A slot nobody holds ignores fades and changes.
  Pal_release(a);
  Pal_release(b);
  Pal_slot_change(s, 100);
  EXPECT_EQ(Pal_node(s).palette, 200);
}

TEST_F(PaletteTest, OnlyChangedSlotsReachTheKit) {
  const uint8_t s1 = Pal_set(a, 100, 0), s2 = Pal_set(b, 200, 0);
  frame();
  Pal_upload();
  EXPECT_EQ(kitPalette()[s1 * 16 + 4], 0xFF000000u | 4u << 19 | 4u << 11 | 4u << 3);
  EXPECT_EQ(kitPalette()[s1 * 16], 0u) << "colour 0 goes up transparent";
  // Spoil both kit banks; only the slot that changes is uploaded again.
  const uint16_t spoil[16] = {};
  njSetPaletteData(s1 * 16, 16, spoil);
  njSetPaletteData(s2 * 16, 16, spoil);
  Pal_slot_fade(s2, 100, 16);
  frame();
  Pal_upload();
  EXPECT_EQ(kitPalette()[s1 * 16 + 4], 0u);
  EXPECT_NE(kitPalette()[s2 * 16 + 4], 0u);
}

TEST_F(PaletteTest, ANumberPastTheBankTableShowsColourZeroAndSaysSo) {
  const uint8_t s = Pal_set(a, 11 * 512 + 4, 0);
  const uint8_t t = Pal_set(b, 11 * 512 + 5, 0);
  frame();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Pal_slot_image(s)[i] & 0x7FFF, 0);
  EXPECT_EQ(kz6test::timesLogged("lies in bank 11"), 1) << "one line per bank";
  EXPECT_TRUE(core_test::logged("Pal_set - palette 5636 lies in bank 11, past the 11 banks"));
  (void)t;
  // The run-time banks read what the background loader put there.
  uint16_t* bank9 = Pal_runtime_bank(9);
  ASSERT_NE(bank9, nullptr);
  bank9[7 * 16 + 3] = 0x8123;
  const uint8_t r = Pal_set(a, 9 * 512 + 7, 0);
  frame();
  EXPECT_EQ(Pal_slot_image(r)[3], 0x8123);
  EXPECT_EQ(Pal_runtime_bank(7), nullptr);
}

TEST_F(PaletteTest, TheGlobalFadeRunsToItsTargetsAndIsSavedAroundThePause) {
  struct Step {
    int16_t r, g, b, frames;
    int steps;
    int16_t want[3];
  } steps[] = {
      {-31, -31, -31, 0, 1, {-248, -248, -248}},  // 0 frames is one frame: full black
      {0, 8, -40, 4, 2, {-124, -92, -248}},       // half way; -40 is held at -31
      {0, 8, -31, 4, 4, {0, 64, -248}},           // a new fade from there lands on its targets
  };
  for (const Step& s : steps) {
    Pal_fade(s.r, s.g, s.b, s.frames);
    for (int i = 0; i < s.steps; ++i) frame();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Pal_fade_offset[c], s.want[c]) << s.r << " " << c;
  }
  EXPECT_EQ(Pal_fade_busy(), 0);
  // A fade to the offsets in force cancels one under way.
  Pal_fade(5, 5, 5, 10);
  EXPECT_EQ(Pal_fade_busy(), 255);
  Pal_fade(0, 8, -31, 10);
  EXPECT_EQ(Pal_fade_busy(), 0);
  // The pause: save, darken, restore in one step.
  Pal_fade_save();
  Pal_fade(-8, -8, -8, 4);
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(Pal_fade_offset[0], -64);
  Pal_fade_restore();
  EXPECT_EQ(Pal_fade_busy(), 255);
  frame();
  EXPECT_EQ(Pal_fade_offset[1], 64);
  EXPECT_EQ(Pal_fade_busy(), 0);
}

TEST_F(PaletteTest, FlashSlotsFollowTheParent) {
  a->palSlot = Pal_set(a, 100, 0);
  const uint8_t normal = a->palSlot;
  const uint8_t flash = Pal_flash(a, 200);
  EXPECT_EQ(a->flashSlot, flash);
  EXPECT_EQ(a->palSlot, normal);
  EXPECT_EQ(a->flashCount, 0);
  TASK* child = Task_make(a, core_test::noStep, 0, "child");
  struct Case {
    int8_t parent;
    int8_t stored;
    uint8_t answer;
  } cases[] = {{0, 0, 0}, {3, 4, 255}, {4, 5, 0}, {-1, -1, 0}};
  for (const Case& c : cases) {
    a->flashCount = c.parent;
    child->flashCount = 0;
    EXPECT_EQ(Pal_flash_step(child), c.answer) << int(c.parent);
    EXPECT_EQ(child->flashCount, c.stored) << int(c.parent);
  }
  Pal_flash_reset(a);
  EXPECT_EQ(a->flashSlot, a->palSlot);
  Screen_white_set(3);
  EXPECT_EQ(Screen_white_get(), 3);
  Screen_white_set(0);
}

}  // namespace

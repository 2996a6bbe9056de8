// Tests of the players' pad records and the debug pause.
#include <gtest/gtest.h>

#include <string>

#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/debugpage.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/pad.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/textlayer.h"
#include "game/core/textmenu.h"
#include "tests/game/core/core_fixture.h"

namespace {

// Bits of a port's word: in the pause tests bit 7 opens and folds the debug pages, and bit 15
// steps the paused game.
constexpr uint32_t kKey = 0x80, kStart = 0x8000;
constexpr uint16_t kRight = 8, kLeft = 4;

// Ports, flags and pad records are globals, so SetUp and TearDown both put back what a test may
// leave behind.
class PadTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Player_pad_clear();
    Game_Work.cabinet = 0;
    Debug_flags = 0;
  }
  void TearDown() override {
    Debug_flags = 0;
    for (PORT_INPUT& p : Port_input) p.held = p.pressed = p.repeat = 0;
    CoreTest::TearDown();
  }
  // Feeds port 0 alone and runs one update; port 1 keeps whatever words the test last gave it.
  static void frame(uint32_t held, uint32_t pressed) {
    Port_input[0].held = held;
    Port_input[0].pressed = pressed;
    Player_pad_update();
  }
};

TEST_F(PadTest, ConvertMapsDirectionsButtonsAndCombinations) {
  // Entry i yields bit 0x10 << i when all its mask bits are held, so 0x80 in entry 2 comes out as
  // 0x40. Entry 3 is zero and must yield nothing, though "all bits of 0 are held" would hold on
  // every frame.
  const uint16_t map[kPadButtons] = {0x10, 0x20 | 0x40, 0x80, 0, 0x100};
  struct Case {
    uint32_t held, pressed;
    uint16_t wantHeld, wantPressed;
    const char* what;
  } const cases[] = {
      {kRight, 0, kRight, kRight, "a held direction is pressed every frame"},
      {kLeft | 1, kLeft, kLeft | 1, kLeft | 1, "left and up"},
      {0x10, 0x10, 0x10, 0x10, "a plain button pressed"},
      {0x10, 0, 0x10, 0, "a plain button held"},
      {0x20, 0x20, 0, 0, "half a combination is nothing"},
      {0x60, 0x20, 0x20, 0x20, "a combination pressed when one of its bits is new"},
      {0x60, 0, 0x20, 0, "a combination held"},
      {0x40, 0x40, 0, 0, "the other half alone"},
      {0x180, 0x100, 0x40 | 0x100, 0x100, "two buttons, one new"},
      {0x8000, 0x8000, 0, 0, "bits outside the map"},
  };
  for (const Case& c : cases) {
    // Starting from all ones shows that both outputs are overwritten, not merged with old bits.
    uint16_t held = 0xFFFF, pressed = 0xFFFF;
    Pad_convert(map, c.held, c.pressed, &held, &pressed);
    EXPECT_EQ(held, c.wantHeld) << c.what;
    EXPECT_EQ(pressed, c.wantPressed) << c.what;
  }
  // Rapid fire: buttons 0x10 and 0x40 count as pressed while held.
  Debug_flags = 1u << 15;
  uint16_t held = 0, pressed = 0;
  const uint16_t plain[kPadButtons] = {0x10, 0x20, 0x40, 0x80, 0x100};
  // No button is passed as newly pressed, so each pressed bit that comes out was made from the
  // held word by flag bit 15.
  Pad_convert(plain, 0x10 | 0x20 | 0x40, 0, &held, &pressed);
  EXPECT_EQ(pressed, 0x10 | 0x40) << "0x20 is not affected";
}

uint16_t overrideInput(TASK*) { return 0x21; }

TEST_F(PadTest, UpdateBuildsBothPlayersWithOverridesAndTheEnableMask) {
  frame(kRight | 0x10, 0x10);
  EXPECT_EQ(Player_pad[0].held, kRight | 0x10);
  EXPECT_EQ(Player_pad[0].pressed, kRight | 0x10);
  EXPECT_EQ(Player_pad[1].held, 0);

  // The enable mask masks the next build only.
  Player_pad[0].enable = 0;
  // The test never sets enable back, so the held direction in the following frame shows that the
  // update itself restores the mask.
  frame(kRight, 0);
  EXPECT_EQ(Player_pad[0].held, 0);
  frame(kRight, 0);
  EXPECT_EQ(Player_pad[0].held, kRight);

  // An override routine gives both words, while the player's task lives.
  Pad_override_routine[1] = overrideInput;
  Port_input[1].held = Port_input[1].pressed = 0x10;
  Player_pad_update();
  EXPECT_EQ(Player_pad[1].held, 0) << "a dead player task gets no input";
  EXPECT_EQ(Player_pad[1].pressed, 0);
  Task_restart(&Player_Tasks[1], core_test::noStep);
  Player_pad_update();
  // Port 1 still holds 0x10, so 0x21 shows that the routine replaces the port's words instead of
  // adding to them.
  EXPECT_EQ(Player_pad[1].held, 0x21);
  EXPECT_EQ(Player_pad[1].pressed, 0x21);
  Port_input[1].held = Port_input[1].pressed = 0;

  Player_pad_clear();
  EXPECT_EQ(Pad_override_routine[1], nullptr);
  EXPECT_EQ(Player_pad[0].held, 0);
  EXPECT_EQ(Player_pad[0].enable, 0xFFFF);
}

// Drives the pause one frame at a time through Debug_pause_step and reads its results back from
// the text cells, the menu windows and the return value.
class DebugPauseTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    Credit_reset();
    Debug_flags_sync();
    Debug_state_reset();
    Pal_init();
    Mode_state_byte = 0;
    for (uint16_t& c : Fix_cells) c = kFixEmpty;
  }
  void TearDown() override {
    // The difficulty test leaves 7 here, and 3 is the value System_init sets.
    Main_data[10] = 3;
    Credit_reset();
    Debug_state_reset();
    PadTest::TearDown();
  }
  // One pause frame with port 1's words (the menus read the repeat bits).
  static int step(uint32_t pressed = 0, uint32_t held = 0, uint32_t repeat = 0) {
    // A newly pressed key is also down, so it is added to the held word. The result is 0 while
    // paused, 1 when play resumes and 2 when one frame is to run.
    Port_input[0].held = held | pressed;
    Port_input[0].pressed = pressed;
    Port_input[0].repeat = repeat;
    return Debug_pause_step();
  }
  static std::string text(int column, int row, int n) {
    std::string s;
    // The low byte of a cell is its character; the rest is dropped for the comparison.
    for (int c = column; c < column + n; ++c) s += static_cast<char>(Fix_cells[Fix_index(c, row)] & 0xFF);
    return s;
  }
};

TEST_F(DebugPauseTest, KeysFollowTheCabinetAndTheBoardFlag) {
  Port_input[0].pressed = kKey;
  Port_input[1].pressed = kKey | 0x10;
  // Port 1 fills the low half of the result and port 2 the high half. Port 2's extra 0x10 is
  // filtered out in this layout but comes through in the next.
  EXPECT_EQ(Debug_keys_get(), kKey | kKey << 16) << "one-port layout: bit 7 of each port";
  Game_Work.cabinet = 255;
  Mode_state_byte = 0;
  EXPECT_EQ(Debug_keys_get(), (kKey | (kKey | 0x10) << 16)) << "no coin handling: the pressed words";
  Mode_state_byte = 255;
  Port_input[0].held = 0x100;
  // The answer is 0x100, not the pressed 0x80. Port 2 has bit 7 pressed without bit 8 held, so it
  // adds nothing.
  EXPECT_EQ(Debug_keys_get(), 0x100u) << "two ports with coins: bit 7 with bit 8 held";
  Board_flag = 0;
  Debug_flags_sync();
  EXPECT_EQ(Debug_keys_get(), 0u);
  Mode_state_byte = 0;
}

TEST_F(DebugPauseTest, PauseCaptionBlinksAndStartSteps) {
  Debug_pause_begin(1);
  EXPECT_TRUE(Debug_paused());
  int shown = 0;
  for (int f = 0; f < 64; ++f) {
    EXPECT_EQ(step(), 0);
    shown += text(18, 26, 5) == "PAUSE";
  }
  EXPECT_EQ(shown, 48) << "48 frames on, 16 off";
  EXPECT_EQ(step(kStart), 2) << "a fresh START runs one frame";
  int runs = 0;
  // START is held but not newly pressed, so 48 frames / 16 gives 3 runs.
  for (int f = 0; f < 48; ++f) runs += step(0, kStart) == 2;
  EXPECT_EQ(runs, 3) << "held, a frame every 16";
  // Keys held at the pause's start do not act while it lasts.
  Port_input[0].held = 0x30;
  // The keys to ignore are those down at this call, so the held word must be set before it. The
  // later 0x40 is new and passes.
  Debug_pause_begin(1);
  step(0, 0x30);
  EXPECT_EQ(Port_input[0].pressed, 0u);
  step(0x40, 0x30);
  EXPECT_EQ(Port_input[0].pressed, 0x40u);
  Debug_flags = 1u << 13;
  // The caption drawn by earlier steps would otherwise still be in the cells and fail the check.
  for (uint16_t& c : Fix_cells) c = kFixEmpty;
  step();
  EXPECT_EQ(Fix_cells[Fix_index(18, 26)], kFixEmpty) << "no caption with bit 13";
}

TEST_F(DebugPauseTest, PagesToggleFlagsAndTheKeyFoldsTheTree) {
  Debug_pause_begin(1);
  EXPECT_EQ(step(kKey), 0) << "the key opens the pages";
  // An opened window needs some frames before it takes input; the same wait follows each page
  // opened below.
  for (int f = 0; f < 5; ++f) step();
  MENU_WINDOW* root = Menu_top();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->menu, &kDebugRootMenu);
  EXPECT_EQ(root->cursor, 1) << "the version line is not selectable";
  // Menus act on the repeat bits: 2 moves down, 4 and 8 change a value down and up, 0x10 confirms
  // and 0x20 closes.
  step(0, 0, 2);
  step(0, 0, 2);
  step(0, 0, 0x10);  // code 3 on the second flag page
  for (int f = 0; f < 5; ++f) step();
  ASSERT_EQ(Menu_windows_open(), 2);
  EXPECT_EQ(Menu_top()->menu, &kDebugDip2Menu);
  // Its first line toggles invincibility and shows ON 18 columns on.
  int column = 0, row = 0, item = 0;
  Menu_item_pos_get(&column, &row, &item);
  EXPECT_EQ(text(column + 18, row, 3), "OFF");
  step(0, 0, 0x10);
  EXPECT_EQ(Debug_flags, 0x80u);
  // The trailing blank matters: it wipes the last letter of OFF.
  EXPECT_EQ(text(column + 18, row, 3), "ON ");
  step(0, 0, 4);
  EXPECT_EQ(Debug_flags, 0u);

  // DIFF LEVEL: down from 0 wraps to 7, shown as the level + 1.
  Main_data[10] = 0;
  // Ten steps down from item 0 reach item 10; the assertion below stops the test before a wrong
  // line is changed.
  for (int i = 0; i < 10; ++i) step(0, 0, 2);
  Menu_item_pos_get(&column, &row, &item);
  ASSERT_EQ(item, 10);
  step(0, 0, 4);
  EXPECT_EQ(Main_data[10], 7);
  EXPECT_EQ(text(column + 18, row, 1), "8");

  // The key does nothing while a page is on top; code 4 closes the page,
  // then the key on the root page folds everything and play resumes.
  step(kKey);
  EXPECT_EQ(Menu_windows_open(), 2);
  step(0, 0, 0x20);
  int result = 0;
  // Closing takes several frames, so the loop ends as soon as the window count drops, with 12
  // frames as the limit.
  for (int f = 0; f < 12 && Menu_windows_open() == 2; ++f) result = step();
  EXPECT_EQ(Menu_windows_open(), 1);
  result = step(kKey);
  // Folding also takes time: each step returns 0 until the last window is gone, then 1.
  for (int f = 0; f < 12 && result == 0; ++f) result = step();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(Debug_paused());
  EXPECT_EQ(text(18, 26, 5), "     ") << "the caption is blanked";
}

TEST_F(DebugPauseTest, SoundPageStepsNumbersAndLoadsQuickLines) {
  Sound_state_reset();
  Debug_pause_begin(1);
  step(kKey);
  for (int f = 0; f < 5; ++f) step();
  for (int i = 0; i < 6; ++i) step(0, 0, 2);  // down to the sound test
  step(0, 0, 0x10);
  for (int f = 0; f < 5; ++f) step();
  ASSERT_EQ(Menu_top()->menu, &kDebugSoundMenu);
  EXPECT_EQ(Debug_sound_numbers[0], 1);
  step(0, 0, 4);
  EXPECT_EQ(Debug_sound_numbers[0], 0);
  step(0, 0, 4);
  // The range is 0 to kSeLast inclusive, so a step below 0 lands on the last number and a step up
  // from there returns to 0.
  EXPECT_EQ(Debug_sound_numbers[0], kSeLast) << "0 wraps to 331";
  step(0, 0, 8);
  EXPECT_EQ(Debug_sound_numbers[0], 0) << "and back";
  // Port 1's START with port 2's buttons loads the current line.
  Port_input[1].pressed = 0x40;
  step(0, kStart);
  Port_input[1].pressed = 0;
  EXPECT_EQ(Debug_sound_numbers[0], 195);
  Debug_state_reset();
  EXPECT_EQ(Debug_sound_numbers[3], 162);
}

}  // namespace

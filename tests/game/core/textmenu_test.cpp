// Tests of the text layer's menus.
#include "game/core/textmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/input.h"
#include "game/core/shared.h"
#include "tests/game/core/core_fixture.h"

namespace {

// What the items' callbacks were told: "code:value".
std::vector<std::string> gCalls;
void record(int code, int32_t value, MENU_WINDOW*) {
  if (code != 5) gCalls.push_back(std::to_string(code) + ":" + std::to_string(value));
}

const MENU_HEADER kPlainHeader{nullptr, 0, 0, nullptr, nullptr, 0};
const MENU_ITEM kFiveItems[] = {
    {"ONE", record, 0},  {"TWO", record, 1},  {"THREE", record, 2},
    {"FOUR", record, 3}, {"FIVE", record, 4}, {kMenuEnd, nullptr, 0},
};
const MENU_DEF kFive{&kPlainHeader, kFiveItems};

// Selectable items only at 1 and 4: a title line, a separator and an item
// without a callback in between.
const MENU_HEADER kTitledHeader{"TITLE", 10, 0, nullptr, nullptr, kMenuColourCursor};
const MENU_ITEM kSparseItems[] = {
    {"HEAD", nullptr, 0},  {"A", record, 1}, {kMenuSeparator, record, 2},
    {nullptr, nullptr, 3}, {"B", record, 4}, {kMenuEnd, nullptr, 0},
};
const MENU_DEF kSparse{&kTitledHeader, kSparseItems};

const MENU_ITEM kThreeItems[] = {{"X", record, 0}, {"Y", record, 1}, {"Z", record, 2}, {kMenuEnd, nullptr, 0}};
const MENU_DEF kThree{&kPlainHeader, kThreeItems};

class TextMenuTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    gCalls.clear();
    for (uint16_t& c : Fix_cells) c = kFixEmpty;
    for (PORT_INPUT& p : Port_input) p.repeat = 0;
  }
  void TearDown() override {
    for (PORT_INPUT& p : Port_input) p.repeat = 0;
    CoreTest::TearDown();
  }
  // Frames until the top window is fully open and idle.
  static void open(int column, int row, const MENU_DEF* menu) {
    Menu_system_init(column, row, menu);
    for (int f = 0; f < 5; ++f) Menu_frame();
  }
  // One frame with port 1's repeat bits.
  static int press(uint32_t bits) {
    Port_input[0].repeat = bits;
    const int r = Menu_frame();
    Port_input[0].repeat = 0;
    return r;
  }
  static uint16_t at(int column, int row) { return Fix_cells[Fix_index(column, row)]; }
};

TEST_F(TextMenuTest, FiveItemsOpenInFourFramesAndCloseInSix) {
  Menu_system_init(2, 3, &kFive);
  const MENU_WINDOW* w = Menu_top();
  EXPECT_EQ(w->height, 7);
  EXPECT_EQ(w->width, 5 + 4) << "the longest text, the frame and the arrow";
  for (int f = 1; f <= 4; ++f) {
    EXPECT_EQ(Menu_frame(), 0);
    EXPECT_EQ(w->openHeight >> 8, f == 4 ? 7 : (7 * 64 * f) >> 8) << f;
  }
  EXPECT_TRUE(gCalls.empty());
  Menu_frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"6:0", "0:0"})) << "complete in the fifth frame";
  // The frame, the arrow on the cursor's item and the text after it.
  EXPECT_EQ(at(2, 3), 0xBF4);
  EXPECT_EQ(at(10, 3), 0xBF5);
  EXPECT_EQ(at(2, 9), 0xBF6);
  EXPECT_EQ(at(2, 5), 0xBF2);
  EXPECT_EQ(at(3, 4), 787);
  EXPECT_EQ(at(4, 4), 788);
  EXPECT_EQ(at(5, 4), 0x0300 | 'O');
  EXPECT_EQ(at(3, 5), kFixEmpty);

  Menu_close_request();
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(Menu_frame(), 0) << f;
  EXPECT_EQ(Menu_windows_open(), 1);
  EXPECT_EQ(Menu_frame(), -1) << "gone in the sixth frame: the last window";
  EXPECT_EQ(at(2, 3), kFixEmpty);
  EXPECT_EQ(at(10, 9), kFixEmpty);
  EXPECT_EQ(Menu_frame(), -1);
}

TEST_F(TextMenuTest, CursorSkipsWhatCannotBeSelectedAndWraps) {
  open(1, 1, &kSparse);
  const MENU_WINDOW* w = Menu_top();
  EXPECT_EQ(w->cursor, 1) << "opening moves to the first selectable item";
  gCalls.clear();
  press(1);  // up from the first selectable one
  EXPECT_EQ(w->cursor, 4);
  press(2);
  EXPECT_EQ(w->cursor, 1);
  press(2);
  EXPECT_EQ(w->cursor, 4);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"0:4", "0:1", "0:4"}));

  // The coloured cursor: no arrow, other items in palette 11.
  EXPECT_EQ(at(2, 3), 0xB300 | 'A');
  EXPECT_EQ(at(2, 6), 0x0300 | 'B');
  EXPECT_EQ(at(2, 4), 0xBF8) << "the separator line";
  EXPECT_EQ(at(3, 1) & 0xFFF, 0x300 | 'T') << "the title centred: (10 - 5) / 2";
  EXPECT_EQ(at(3, 1) >> 12, 1);
}

TEST_F(TextMenuTest, ButtonCodesTakeTheFirstInOrder) {
  open(1, 1, &kThree);
  gCalls.clear();
  press(4 | 0x20);
  press(0x20 | 0x10);
  press(8);
  press(0x10);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"1:0", "4:0", "2:0", "3:0"}));
  // Only the window's ports drive it.
  Menu_top_input_set(2);
  gCalls.clear();
  press(4);
  EXPECT_TRUE(gCalls.empty());
  Port_input[1].repeat = 4;
  Menu_frame();
  Port_input[1].repeat = 0;
  EXPECT_EQ(gCalls, (std::vector<std::string>{"1:0"}));
}

// A page that opens a second window on code 3.
const MENU_ITEM kOpenerItems[] = {{"OPEN", nullptr, 0}, {kMenuEnd, nullptr, 0}};
void opener(int code, int32_t, MENU_WINDOW*) {
  if (code != 5) gCalls.push_back(std::string("o").append(std::to_string(code)));
  if (code == 3) Fix_window_open_at(6, 2, &kThree, 9);
}
const MENU_ITEM kParentItems[] = {{"PARENT MENU", opener, 0}, {kMenuEnd, nullptr, 0}};
const MENU_DEF kParent{&kPlainHeader, kParentItems};

TEST_F(TextMenuTest, StackedWindowsCoverAndComeBack) {
  open(1, 1, &kParent);
  press(0x10);
  ASSERT_EQ(Menu_windows_open(), 2);
  const MENU_WINDOW* child = Menu_top();
  EXPECT_EQ(child->cursor, 2) << "cursor 9 on three items";
  for (int f = 0; f < 5; ++f) Menu_frame();
  // The parent is drawn in palette 6 now and the child over it.
  EXPECT_EQ(at(1, 1) >> 12, 6);
  EXPECT_EQ(at(6, 2), 0xBF4);
  EXPECT_EQ(at(9, 3) & 0xFF, 'X');

  // Redrawing the parent leaves the child's cells alone.
  Menu_redraw_from(const_cast<MENU_WINDOW*>(child) - 1);
  EXPECT_EQ(at(6, 2), 0xBF4);
  EXPECT_EQ(at(9, 3) & 0xFF, 'X');

  gCalls.clear();
  Menu_close_request();
  for (int f = 0; f < 8 && Menu_windows_open() == 2; ++f) Menu_frame();
  EXPECT_EQ(Menu_windows_open(), 1);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"o7", "o0"}));
  EXPECT_EQ(at(1, 1), 0xBF4) << "the parent on top again, palette 0";
  EXPECT_EQ(at(9, 5), kFixEmpty) << "the child's rows below the parent are cleared";
}

TEST_F(TextMenuTest, SixteenWindowsAtMost) {
  Menu_system_init(0, 0, &kThree);
  for (int i = 1; i < kMenuWindows; ++i) EXPECT_NE(Fix_window_open(i, i, &kThree), 0) << i;
  EXPECT_EQ(Fix_window_open(0, 0, &kThree), 0);
  EXPECT_EQ(Menu_windows_open(), kMenuWindows);
}

}  // namespace

// Tests of the screen transitions.
#include "game/core/transition.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/shared.h"
#include "game/core/textlayer.h"
#include "glue/kit_input.h"
#include "tests/game/core/core_fixture.h"

namespace {

// The two values a wipe leaves a cell with: cover wipes end in kOpaque, uncover wipes in kClear.
constexpr uint16_t kOpaque = 0, kClear = 800;

class TransitionTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The marker is neither end value, so a cell that still holds it has not been written by the
    // wipe.
    for (uint16_t& c : Fix_cells) c = kMarker;
    // The wipes are made as children of this idle task and report their end in its message[0].
    creator = Task_make(&Object_Parent, core_test::noStep, 0, "creator");
  }
  // Makes the wipe under creator and fills in its position before any pass runs, because the
  // wipe's first step already reads it and replaces it: 160 becomes column 20 in the iris test.
  TASK* start(TaskFn wipe, int16_t x = 0, int16_t y = 0) {
    TASK* t = Task_make(creator, wipe, 0, "wipe");
    Task_work<WIPE_WORK>(t)->x = x;
    Task_work<WIPE_WORK>(t)->y = y;
    return t;
  }
  // Frames until the creator's byte is set; -1 after limit frames.
  int framesToDone(int limit = 200) {
    // Counts from the call, not from the wipe's start, and includes the frame that sets the byte.
    // A test that has already run 10 passes and gets 14 here has seen a 24-frame wipe.
    for (int f = 1; f <= limit; ++f) {
      runPass();
      if (creator->message[0]) return f;
    }
    return -1;
  }
  static uint16_t at(int column, int row) { return Fix_cells[Fix_index(column, row)]; }
  // Every cell of rows 1-30 holds v.
  static bool rowsAre(uint16_t v) {
    for (int c = 0; c < kFixColumns; ++c)
      for (int r = 1; r <= 30; ++r)
        if (at(c, r) != v) return false;
    return true;
  }
  static constexpr uint16_t kMarker = 0xABCD;
  TASK* creator = nullptr;
};

TEST_F(TransitionTest, LeftCoverWipeDrawsItsEdgeAndEndsIn24Frames) {
  start(WIPE_L_SET_TASK);
  runPass();
  // Counter -27: pattern from index 28.
  EXPECT_EQ(at(0, 1), 1256);
  EXPECT_EQ(at(1, 30), 1256);
  // The first frame's edge ends at column 4, and column 5 still has the marker.
  EXPECT_EQ(at(2, 15), kClear);
  EXPECT_EQ(at(4, 15), kClear);
  EXPECT_EQ(at(5, 15), kMarker);
  EXPECT_EQ(at(0, 0), kMarker) << "rows 0 and 31 are left alone";
  EXPECT_EQ(at(0, 31), kMarker);
  // With the pass above this makes 23. The screen is finished then but the byte is still 0; the
  // report takes one more pass, the 24th.
  for (int f = 2; f <= 23; ++f) runPass();
  EXPECT_TRUE(rowsAre(kOpaque)) << "opaque after the 23rd frame";
  EXPECT_EQ(creator->message[0], 0);
  runPass();
  EXPECT_EQ(creator->message[0], 1);
  // The wipe task is gone in the same frame in which it reports.
  EXPECT_FALSE(Task_has_child(creator));
  EXPECT_EQ(core_test::ringFault(), "");
}

TEST_F(TransitionTest, WipesEachWayLeaveTheirPatternsEnd) {
  struct Case {
    TaskFn wipe;
    uint16_t fill;  // the screen before
    uint16_t after;
    int firstColumn;  // the first column the 10th frame's edge reaches
    const char* name;
  } const cases[] = {
      {WIPE_L_SET_TASK, kClear, kOpaque, 0, "left cover"},
      {WIPE_L_CLR_TASK, kOpaque, kClear, 0, "left uncover"},
      {WIPE_R_SET_TASK, kClear, kOpaque, 39, "right cover"},
      {WIPE_R_CLR_TASK, kOpaque, kClear, 39, "right uncover"},
  };
  for (const Case& c : cases) {
    // The case before left the byte set; without this framesToDone would return 1 at once.
    creator->message[0] = 0;
    // Each case starts from the opposite of its end value, so an unreached cell differs from a
    // finished one.
    for (uint16_t& v : Fix_cells) v = c.fill;
    start(c.wipe);
    for (int f = 1; f <= 10; ++f) runPass();
    // Counter 0 in the 10th frame: the edge's first three columns are done.
    EXPECT_EQ(at(c.firstColumn, 12), c.after) << c.name;
    // 39 - firstColumn mirrors the column: 0 gives 39 for the left wipes, 39 gives 0 for the right
    // ones.
    EXPECT_EQ(at(39 - c.firstColumn, 12), c.fill) << c.name << ": the far side is not reached yet";
    // 10 frames above and 14 here are the same 24 as in the test of the left cover wipe.
    EXPECT_EQ(framesToDone(), 14) << c.name;
    EXPECT_TRUE(rowsAre(c.after)) << c.name;
  }
}

TEST_F(TransitionTest, IrisReachesTheCornersAndRingsBelowZeroAreSkipped) {
  TASK* t = start(ROUND_WIPE_IN_TASK, 160, 384);
  runPass();
  // Read while the wipe still runs: the position is now in cells, converted in place by the first
  // pass.
  const WIPE_WORK* w = Task_work<WIPE_WORK>(t);
  EXPECT_EQ(w->x, 20);
  EXPECT_EQ(w->y, 15);
  EXPECT_EQ(w->maxRadius, 67) << "d = 17, e = 20: 20 + 34 + 13";
  // n = 2: only the three innermost rings, radius 0 the gradient's last.
  EXPECT_EQ(at(20, 15), 1248);
  EXPECT_EQ(at(21, 15), kOpaque);
  EXPECT_EQ(at(22, 15), kOpaque);
  // Four columns from the centre lies outside the rings drawn so far, so the marker is still
  // there.
  EXPECT_EQ(at(24, 15), kMarker);
  EXPECT_EQ(framesToDone(), 33) << "34 frames in all";
  // The iris reports 255 where the left cover wipe reports 1; framesToDone takes either, since it
  // tests for non-zero.
  EXPECT_EQ(creator->message[0], 255);
  EXPECT_EQ(at(20, 15), kClear);
  EXPECT_EQ(at(0, 1), kClear) << "the corners are uncovered";
  EXPECT_EQ(at(39, 30), kClear);

  creator->message[0] = 0;
  start(ROUND_WIPE_OUT_TASK, 160, 384);
  // 67 << 8 is 17152, and 17152 / 512 is 33.5, so the radius reaches 0 in the 34th frame and the
  // report comes in the 35th.
  EXPECT_EQ(framesToDone(), 35) << "67 << 8 down by 512 to 0, then one frame to report";
  EXPECT_EQ(at(20, 15), kOpaque);
  EXPECT_EQ(at(0, 1), kOpaque);
  EXPECT_EQ(at(39, 30), kOpaque);
}

TEST_F(TransitionTest, CirclesAndColumnsKeepToTheirRows) {
  // Centred in the left column near the top, so part of the ring falls off the screen; the points
  // to the right, (3, 1), and below, (0, 4), must still be plotted.
  Fix_circle(0, 1, 3, 7);
  EXPECT_EQ(at(3, 1), 7);
  EXPECT_EQ(at(0, 4), 7);
  EXPECT_EQ(at(0, 0), kMarker) << "row 0 is never plotted";
  // Radius 0 is a single cell, the centre.
  Fix_circle(20, 15, 0, 9);
  EXPECT_EQ(at(20, 15), 9);
  Fix_column_fill(39, 5);
  // Unlike the wipes, a column fill also writes rows 0 and 31.
  EXPECT_EQ(at(39, 0), 5);
  EXPECT_EQ(at(39, 31), 5);
  Fix_column_fill(40, 6);  // outside: nothing
  // Still the marker, because the first circle plots its ring and not its centre.
  EXPECT_EQ(at(0, 1), kMarker);
}

TEST_F(TransitionTest, WhiteFlash) {
  Screen_white = 0;
  Screen_white_start(0, 0, 0);
  runPass();
  EXPECT_EQ(Screen_white, 255);
  runPass();
  EXPECT_EQ(Screen_white, 0) << "0 frames: white for exactly one";
  // The one slot still taken is the creator's from SetUp, so the flash has given its own back.
  EXPECT_EQ(Task_free_count, kTaskPoolSize - 1);

  TASK* flash = Screen_white_start(0, 3, 1);
  EXPECT_EQ(flash->parent, &Object_Parent);
  std::string seen;
  // Runs past the 3 frames asked for, to show that the flag stays 0 afterwards.
  for (int f = 0; f < 6; ++f) {
    runPass();
    seen += Screen_white ? 'W' : '-';
  }
  EXPECT_EQ(seen, "W-W---") << "flicker alternates each frame, then the flag is cleared";
}

class CreditTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Credit_reset();
    // With 0 here coin handling counts as off: Credit_get gives 0 and Credit_state_get gives 5,
    // whatever the records hold.
    Mode_state_byte = 255;
    Game_Work.cabinet = 0;
    Coin_info = SxaCoinInfo{};
    Credit_words[0] = Credit_words[1] = 0;
    for (uint16_t& c : Fix_cells) c = kFixEmpty;
  }
  void TearDown() override {
    // These are globals that outlive the test, so they are put back for the tests that follow.
    Mode_state_byte = 0;
    Game_Work.cabinet = 0;
    Credit_reset();
    Coin_info = SxaCoinInfo{};
    CoreTest::TearDown();
  }
  // Reads n cells as text by their low byte. Empty cells become '_', which keeps them apart from
  // printed spaces.
  static std::string row(int column, int row, int n) {
    std::string s;
    for (int c = column; c < column + n; ++c) {
      const uint16_t v = Fix_cells[Fix_index(c, row)];
      s += v == kFixEmpty ? '_' : static_cast<char>(v & 0xFF);
    }
    return s;
  }
};

TEST_F(CreditTest, TheCreditLine) {
  struct Case {
    uint8_t credits, coins;
    const char* shown;
  } const cases[] = {
      {0x07, 0x00, "CREDIT(S) 7     "},  // the kit's bytes: the tens digit blank
      {0x12, 0x00, "CREDIT(S)12     "}, {0x00, 0x00, "CREDIT(S) 0     "},
      {0x03, 0x21, "CREDIT(S) 32/1  "},  // the credits, then the coin byte's nibbles
      {0x00, 0x23, "CREDIT(S)   2/3 "},  // no credits and three coins in: the nibbles alone
  };
  for (const Case& c : cases) {
    for (uint16_t& v : Fix_cells) v = kFixEmpty;
    // The first byte holds the credits as two decimal digits, 0x12 showing 12; the third holds the
    // coins, 0x21 showing 2/1.
    const uint8_t record[3] = {c.credits, 0, c.coins};
    Credit_line_print(record, Fix_index(1, 29), 3);
    std::string shown = row(1, 29, 16);
    // Here an empty cell and a printed space count as the same.
    for (char& ch : shown)
      if (ch == '_') ch = ' ';
    EXPECT_EQ(shown, c.shown) << int{c.credits} << " " << int{c.coins};
  }
}

TEST_F(CreditTest, ShowPicksFreePlaySharedOrPerSideLines) {
  Coin_info.freePlay = 1;
  // The positions are player 1's line, player 2's line and the shared line, which also takes the
  // free play text.
  Credit_show(Fix_index(1, 29), Fix_index(24, 29), Fix_index(14, 29), 3);
  EXPECT_EQ(row(14, 29, 15), "  FREE PLAY    ");
  EXPECT_EQ(Credit_state(), 6);

  Coin_info.freePlay = 0;
  Credit_words[0] = 0x0504;  // player 1 4 credits, player 2 5
  for (uint16_t& v : Fix_cells) v = kFixEmpty;
  Credit_show(Fix_index(1, 29), Fix_index(24, 29), Fix_index(14, 29), 3);
  EXPECT_EQ(row(14, 29, 12), "CREDIT(S) 4 ") << "shared: one line, player 1's bytes";
  // In the shared cabinet player 2 gets player 1's 4 credits, moved to the high byte.
  EXPECT_EQ(Credit_get(1), 0x0400);
  EXPECT_EQ(Credit_bytes_get(), 0x04);

  // Now each side has its own credits: player 2 reads the 5, and Credit_bytes_get returns both
  // bytes instead of the low one alone.
  Game_Work.cabinet = 255;
  for (uint16_t& v : Fix_cells) v = kFixEmpty;
  Credit_show(Fix_index(1, 29), Fix_index(24, 29), Fix_index(14, 29), 3);
  EXPECT_EQ(row(1, 29, 12), "CREDIT(S) 4 ");
  EXPECT_EQ(row(24, 29, 12), "CREDIT(S) 5 ");
  EXPECT_EQ(Credit_get(1), 0x0500);
  EXPECT_EQ(Credit_bytes_get(), 0x0504);

  // The other board setting reads the second record; coin handling off the
  // zero record.
  Board_flag = 0;
  // The second record is still 0 from SetUp, while the first holds 0x0504.
  EXPECT_EQ(Credit_get(0), 0);
  // Set back first, so that the 0 below comes from the mode byte and not from the board setting.
  Board_flag = 255;
  Mode_state_byte = 0;
  EXPECT_EQ(Credit_get(0), 0);
  EXPECT_EQ(Credit_state_get(0), 5) << "coin handling off";
  EXPECT_EQ(Credit_state_get(1), 5);
}

// The settings pile up from step to step, so the order of the lines matters.
TEST_F(CreditTest, StateCodes) {
  EXPECT_EQ(Credit_state(), 0);
  Coin_info.credits = 1;
  EXPECT_EQ(Credit_state(), 4);
  Coin_info.creditsByte = 1;
  EXPECT_EQ(Credit_state(), 5);
  // Per side: the entry flags are the players' bits.
  Coin_info.perSide = 1;
  Coin_info.players[1].flag = 1;
  // The shared credits and creditsByte are still 1 but no longer count; player 2's flag alone
  // gives bit 1.
  EXPECT_EQ(Credit_state(), 2);
  EXPECT_EQ(Credit_state_get(1), 5);
  EXPECT_EQ(Credit_state_get(0), 0);
  Coin_info.players[0].counter = 3;
  EXPECT_EQ(Credit_state_get(0), 4);
  Coin_info.players[1].flag = 0;
  Coin_info.players[1].counter = 2;
  EXPECT_EQ(Credit_state(), 0) << "counters alone: the code's low bits are clear";
  Coin_info.players[0].counter = 0;
  EXPECT_EQ(Credit_state(), 8) << "player 2's counter with nothing before it";
  // Free play wins over the flag and counter rules above.
  Coin_info.freePlay = 1;
  EXPECT_EQ(Credit_state_get(0), 6);
}

TEST_F(CreditTest, BoardSettingsAndDebugSync) {
  EXPECT_EQ(Credit_show_enabled(), 255);
  EXPECT_EQ(Credit_caption_enabled(), 0);
  const uint8_t presets[8] = {0x60, 0x70, 0x80, 0x90, 0x90, 0x90, 0x90, 0x90};
  const uint8_t saved = Main_data[11];
  for (int s = 0; s < 8; ++s) {
    // Bit 3 is set as well to show that the low three bits alone choose the preset: s = 5 stores
    // 13 and still gives presets[5].
    Main_data[11] = static_cast<uint8_t>(s | 8);
    EXPECT_EQ(Time_preset_get(), presets[s]) << s;
  }
  Main_data[11] = saved;

  Debug_flags = 0x80;
  Debug_flags_sync();
  EXPECT_EQ(Debug_allowed, 255);
  EXPECT_EQ(Debug_flags, 0x80u);
  Board_flag = 0;
  // With the board flag at 0 the sync also clears Debug_flags, where the first sync left 0x80
  // standing.
  Debug_flags_sync();
  EXPECT_EQ(Debug_allowed, 0);
  EXPECT_EQ(Debug_flags, 0u);
  Credit_caption_on();
  EXPECT_EQ(Credit_caption_shown(), 255);
  Credit_caption_off();
  EXPECT_EQ(Credit_caption_shown(), 0);
}

}  // namespace

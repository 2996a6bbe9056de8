// The select screen: the cursor rule, the mode select's timeline and
// countdown, the character select's picks, the shared countdown, the late
// join and the spark bursts.
#include "game/screen/select.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game/core/game_work.h"
#include "game/core/random.h"
#include "game/data/menu_data.h"
#include "game/screen/charsel.h"
#include "game/screen/scene.h"
#include "tests/game/screen/screen_fixture.h"
#include "tools/demodisc/screen_art.h"
#include "tools/demodisc/screens.h"

namespace {

using screen_test::expectGoldenText;

// The tests drive the screen purely through globals: they set the ports and the players' modes,
// call frame(), and read the screen's state variables back. SetUp loads both menu lists afresh
// because the screen writes into their entries as it runs, changing states, colors and cells.
class SelectTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Menu_list_fetch(kListSelect, Select_list);
    Menu_list_fetch(kListSelectTemplates, Select_templates);
    Scene_init_list();
    Scene_step = 3;  // code 4
    Select_screen_state = 1;
  }
  // One running frame of the screen with the ports' pressed and repeat words.
  static void frame(uint32_t pressed0 = 0, uint32_t repeat0 = 0, uint32_t pressed1 = 0, uint32_t repeat1 = 0) {
    // Both ports are overwritten on every call, so a key holds for one frame only unless it is
    // passed again. The late join runs before the select itself, so a player whose mode was just
    // set is seen in the same frame.
    Port_input[0].pressed = pressed0, Port_input[0].repeat = repeat0;
    Port_input[1].pressed = pressed1, Port_input[1].repeat = repeat1;
    Select_late_join();
    Scene_char_select();
  }
  // Through the entry animation and set-up to the choosing phase.
  static void toChoosing() {
    // Jumps over the mode select by setting the stage directly, so it works whether or not a mode
    // was confirmed. The 200 frame limit turns a stalled entry into a failed assertion. That
    // assertion only leaves this helper; the calling test goes on.
    Select_stage = 2;
    Char_phase = 3;
    Entry_step = 0;
    for (int i = 0; i < 200 && Char_phase != 1; ++i) frame();
    ASSERT_EQ(Char_phase, 1);
  }
};

TEST_F(SelectTest, MenuCursorStep) {
  struct Case {
    int32_t c, lo, hi, skip, d;
    bool wrap;
    int32_t want;
  };
  // A skip of 100 lies outside the range and so blocks nothing. Without wrap, a step that finds no
  // free place leaves the cursor alone: from 5 in 1-6 with 6 taken, it stays 5. With wrap the same
  // step goes past 6 to 1, and from 6 with 1 taken it lands on 2.
  const Case cases[] = {
      {2, 1, 2, 100, 1, false, 2}, {1, 1, 2, 100, -1, false, 1}, {1, 1, 2, 100, 1, false, 2},
      {2, 1, 2, 2, 1, false, 1},   {3, 1, 6, 4, 1, false, 5},    {5, 1, 6, 6, 1, false, 5},
      {1, 1, 6, 100, -1, true, 6}, {6, 1, 6, 100, 1, true, 1},   {6, 1, 6, 1, 1, true, 2},
      {1, 1, 6, 6, -1, true, 5},   {2, 1, 6, 3, 1, true, 4},     {5, 1, 6, 6, 1, true, 1},
      {2, 1, 6, 1, -1, true, 6},   {0, 0, 15, 0, -1, true, 15},  {15, 0, 15, 0, 1, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Menu_cursor_step(c.c, c.lo, c.hi, c.skip, c.d, c.wrap), c.want)
        << c.c << " by " << c.d << " in " << c.lo << "-" << c.hi << " skipping " << c.skip << (c.wrap ? " wrap" : "");
}

TEST_F(SelectTest, WithoutInputTheModeSelectConfirmsTheCursorAtTimerZero) {
  Player_mode[0] = 1;
  frame();  // set-up
  EXPECT_EQ(Select_side, 1);
  EXPECT_EQ(Play_mode, 2);
  EXPECT_EQ(Mode_pick_state, 1);
  frame(0, 0x4);  // left: cursor 1
  EXPECT_EQ(Mode_cursor, 1);
  frame(0, 0x4);
  EXPECT_EQ(Mode_cursor, 1) << "no wrap";
  // Starts at 2 for the two cursor frames above. The limit of 2000 keeps a timer that never
  // confirms from hanging the test.
  int frames = 2;
  while (Mode_pick_state == 1 && frames < 2000) frame(), ++frames;
  EXPECT_EQ(Mode_timer, 0);
  EXPECT_EQ(frames, 1200) << "the set-up frame and 1199 more count the timer down to 0";
  // Play_mode was 2 after the set-up. The cursor was moved to 1 without a confirm, so the 1 here
  // can only come from the timer taking the cursor's place.
  EXPECT_EQ(Play_mode, 1);
  int after = 0;
  while (Select_stage == 1 && after < 100) frame(), ++after;
  EXPECT_EQ(after, 54) << "51 flash frames, one to state 3, one to leave, one leaving";
  EXPECT_EQ(Mode_state, 0);
  EXPECT_EQ(Select_list[91].state, kMenuNotShown);
}

TEST_F(SelectTest, PlayerTwoDrivesTheModeSelectWhenPlayerOneIsOut) {
  Player_mode[1] = 1;
  frame();
  EXPECT_EQ(Select_side, 2);
  // Were this port read, the cursor would go to 1 and the pick state to 2, so the two checks below
  // cover both the move and the confirm.
  frame(0x10, 0x4);  // player 1's keys do nothing
  EXPECT_EQ(Mode_cursor, 2);
  EXPECT_EQ(Mode_pick_state, 1);
  frame(0, 0, 0x10, 0x4);
  EXPECT_EQ(Mode_cursor, 1);
  EXPECT_EQ(Mode_pick_state, 2) << "a confirm in the frame of the move takes the new cursor";
  EXPECT_EQ(Play_mode, 1);
  // Select_side numbers the players from 1 while Select_players counts from 0, so side 2 takes the
  // color of entry 1.
  EXPECT_EQ(Select_list[16].color, Select_players[1].pickColor);
}

TEST_F(SelectTest, NeitherPlayerStartedReadsPlayerOnesPort) {
  frame();
  EXPECT_EQ(Select_side, 1);
  frame(0x10);
  EXPECT_EQ(Mode_pick_state, 2);
}

// Both selects take the same confirm: the first button or the second
// (square or cross), never the third.
TEST_F(SelectTest, TheFirstAndTheSecondButtonConfirmBothSelects) {
  for (const auto& [button, confirms] : {std::pair{0x10u, true}, std::pair{0x20u, true}, std::pair{0x40u, false}}) {
    SCOPED_TRACE(button);
    // Each button needs a screen that has not been confirmed yet, so both selects go back to their
    // start before the next one is tried.
    Select_state_reset();
    Char_select_state_reset();
    Select_screen_state = 1;
    Player_mode[0] = 1;
    frame();  // the mode select's set-up
    frame(button);
    EXPECT_EQ(Mode_pick_state, confirms ? 2 : 1) << "mode select";
    toChoosing();
    frame(button);
    EXPECT_EQ(Pick_state[0], confirms ? 2 : 1) << "character select";
  }
}

TEST_F(SelectTest, TheCountdownShowsWholeSecondsAndLosesItsTensDigit) {
  struct Case {
    int32_t frames;
    int32_t tensState;
    int tens, ones;
  };
  Select_timer_show(1200);
  // The order of the cases matters. Seconds round up: 541 frames show 10 and 540 show 9, which
  // hides the tens digit. The second 541 comes after that and shows a bare 0, since a tens digit
  // that has gone does not come back.
  for (const Case& c : {Case{1200, 1, 2, 0}, Case{541, 1, 1, 0}, Case{540, kMenuNotShown, -1, 9},
                        Case{541, kMenuNotShown, -1, 0}, Case{1, kMenuNotShown, -1, 1}}) {
    Select_timer_digits(c.frames);
    EXPECT_EQ(Select_list[91].state, c.tensState) << c.frames;
    MENU_SPRITE want;
    // A tens value of -1 means the digit is hidden, so there is no cell to compare.
    if (c.tens >= 0) {
      Select_digit_cell(want, c.tens);
      EXPECT_FLOAT_EQ(Select_list[91].u0, want.u0) << c.frames;
    }
    Select_digit_cell(want, c.ones);
    EXPECT_FLOAT_EQ(Select_list[92].u0, want.u0) << c.frames;
    EXPECT_FLOAT_EQ(Select_list[92].u1, want.u1) << c.frames;
  }
  MENU_SPRITE six, seven;
  Select_digit_cell(six, 6);
  Select_digit_cell(seven, 7);
  // The comparisons above take their cells from Select_digit_cell itself and would miss an error
  // in it. These fixed values pin it down: the cell of 6 ends exactly where the cell of 7 begins.
  EXPECT_FLOAT_EQ(six.u1, 0.4325f);
  EXPECT_FLOAT_EQ(seven.u0, 0.4325f);
  EXPECT_FLOAT_EQ(six.v0, 0.9325f);
}

TEST_F(SelectTest, TwoCursorsNeverMeet) {
  Player_mode[0] = Player_mode[1] = 1;
  toChoosing();
  EXPECT_EQ(Select_side, 3);
  EXPECT_EQ(Pick_cursor[0], 1);
  EXPECT_EQ(Pick_cursor[1], 4);
  // A fixed seed makes the random walk repeat, so a frame number in a failure can be reproduced.
  Game_Work.randSeed = 0;
  Rand_init(1);
  for (int i = 0; i < 400; ++i) {
    // No key, left or right, so the cursors push against each other and against both ends of the
    // row from 1 to 6.
    const uint32_t keys[3] = {0, 0x4, 0x8};
    frame(0, keys[Rand_range(3)], 0, keys[Rand_range(3)]);
    ASSERT_NE(Pick_cursor[0], Pick_cursor[1]) << "frame " << i;
    ASSERT_GE(Pick_cursor[0], 1);
    ASSERT_LE(Pick_cursor[0], 6);
    if (Pick_timer < 10) Pick_timer = 1200;
  }
}

TEST_F(SelectTest, TheTimerConfirmsEveryoneStillChoosing) {
  Player_mode[0] = Player_mode[1] = 1;
  toChoosing();
  frame(0x10, 0x8);  // player 1: right to 2, confirmed
  EXPECT_EQ(Pick_state[0], 2);
  EXPECT_EQ(Pick_choice[0], 2);
  frame(0, 0, 0, 0x8);
  EXPECT_EQ(Pick_cursor[1], 5);
  Pick_timer = 1;
  frame(0, 0x8);  // the timer reaches 0 after this frame's confirm test
  EXPECT_EQ(Pick_state[1], 1);
  // Player 2 moves from 5 to 4 in the very frame the expired timer confirms, so the move must be
  // handled first. Player 1 also gets a right key, which must not change a choice already made.
  frame(0, 0x8, 0, 0x4);
  EXPECT_EQ(Pick_state[1], 2);
  EXPECT_EQ(Pick_choice[1], 4) << "confirmed on the cursor it moved to in that frame";
  EXPECT_EQ(Pick_choice[0], 2) << "a player who had confirmed keeps the choice";
  int frames = 0;
  while (Char_phase == 1 && frames < 300) frame(), ++frames;
  EXPECT_EQ(Char_phase, 2);
  EXPECT_EQ(Leave_fade.full, 1) << "two players: one full frame";
  while (Select_screen_state == 1 && frames < 600) frame(), ++frames;
  EXPECT_EQ(Select_screen_state, 2);
  EXPECT_EQ(Char_phase, 3);
}

TEST_F(SelectTest, TheLeaveFadeIsAFrameLongerForPlayerOneAlone) {
  for (const auto& [modes, frames] : {std::pair{std::pair{1, 0}, 83}, std::pair{std::pair{1, 1}, 82}}) {
    Select_state_reset();
    Char_select_state_reset();
    // The round before has changed list entries, and the state resets are followed by a new fetch
    // so that both rounds start from the same lists.
    Menu_list_fetch(kListSelect, Select_list);
    Menu_list_fetch(kListSelectTemplates, Select_templates);
    Select_screen_state = 1;
    Player_mode[0] = static_cast<uint8_t>(modes.first), Player_mode[1] = static_cast<uint8_t>(modes.second);
    toChoosing();
    // Both ports press even when player 2 is out. The choice of 0 expected below shows that an
    // absent player's confirm is not taken.
    frame(0x10, 0, 0x10, 0);
    while (Char_phase == 1) frame();
    int leaving = 0;
    while (Select_screen_state == 1 && leaving < 200) frame(), ++leaving;
    EXPECT_EQ(leaving, frames) << "players " << modes.first << modes.second;
    EXPECT_EQ(Pick_choice[0], 1);
    EXPECT_EQ(Pick_choice[1], modes.second ? 4 : 0);
  }
}

TEST_F(SelectTest, ALateJoinRestartsBothPicks) {
  Player_mode[0] = 1;
  toChoosing();
  EXPECT_EQ(Select_side, 1);
  frame(0, 0x8);
  EXPECT_EQ(Pick_cursor[0], 2);
  // 100 is outside the cursor range of 1 to 6, so an absent player never blocks a place for the
  // other.
  EXPECT_EQ(Pick_cursor[1], 100);
  Player_mode[1] = 1;
  frame();
  EXPECT_EQ(Select_side, 3);
  EXPECT_EQ(Select_list[90].state, kMenuHidden);
  int frames = 0;
  while (Char_phase != 1 && frames < 300) frame(), ++frames;
  EXPECT_EQ(frames, 33 + 121 + 1) << "the rest of the join flash, the entry animation, the set-up";
  EXPECT_EQ(Pick_cursor[0], 1);
  EXPECT_EQ(Pick_cursor[1], 4);
  EXPECT_EQ(Pick_choice[0], 0);
  // The countdown starts over with the picks, so the joining player gets the full time; the set-up
  // frame has already taken one from 1200.
  EXPECT_EQ(Pick_timer, 1199);

  // Once the choosing player has confirmed, a join is ignored.
  Select_side = 1;
  // With the side put back to player 1 alone, player 2's mode looks like a new join. Only this
  // confirmed pick stands against it; the same join restarted the phase above.
  Pick_state[0] = 2;
  Player_mode[1] = 1;
  // Called on its own rather than through frame(), so nothing but the join could move Char_phase.
  Select_late_join();
  EXPECT_EQ(Char_phase, 1);
}

// The select screen on the demo disc's lists, against the pictures its set holds.
class DemoSelectTest : public SelectTest {
 protected:
  void SetUp() override {
    // The demo tables must be in place first, because the base set-up fetches the menu lists.
    data.screens = demodisc::makeDemoScreens().tables;
    SelectTest::SetUp();
  }
  // The texels of picture `slot` of set 1 under entry e's cell.
  static std::vector<uint32_t> underCell(const std::vector<std::vector<uint32_t>>& set, const MENU_SPRITE& e) {
    const std::vector<uint32_t>& p = set.at(static_cast<size_t>(e.slot));
    // Cell edges are stored as fractions of a 256 texel picture and rounded back to whole texels:
    // 0.4325 gives 110.72, so 111. The right and bottom edges are exclusive, which lets
    // neighbouring cells share an edge value.
    const int x0 = static_cast<int>(std::lround(e.u0 * 256)), x1 = static_cast<int>(std::lround(e.u1 * 256));
    const int y0 = static_cast<int>(std::lround(e.v0 * 256)), y1 = static_cast<int>(std::lround(e.v1 * 256));
    std::vector<uint32_t> cell;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) cell.push_back(p.at(static_cast<size_t>(y * 256 + x)));
    return cell;
  }
};

TEST_F(DemoSelectTest, EveryCursorShowsItsOwnCharactersNameAndCaption) {
  // Cursor k stands for the game's character 0, 1, 3, 2, 5, 4, whose names
  // the tally gives; the captions are the disc's own.
  const struct {
    int32_t k;
    const char *name, *caption;
  } cases[] = {{1, "TOBIN", "RIFLE"}, {2, "RUSK", "SHOTGUN"}, {3, "NEL", "LASER"},
               {4, "YSA", "ROCKET"},  {5, "HALE", "FLAME"},   {6, "BROM", "HEAVY"}};
  const std::vector<std::vector<uint32_t>> set = demodisc::menuSetPictures(1);
  for (const uint8_t language : {0, 3}) {
    SCOPED_TRACE(language ? "Japanese" : "English");
    Game_Work.language = language;
    Select_state_reset();
    Char_select_state_reset();
    Menu_list_fetch(kListSelect, Select_list);
    Menu_list_fetch(kListSelectTemplates, Select_templates);
    Select_screen_state = 1;
    Player_mode[0] = 1;
    toChoosing();
    for (const auto& c : cases) {
      // Cursor 1 is where the choosing phase starts, so the first case needs no key; each later
      // one is a single step to the right.
      if (c.k > 1) frame(0, 0x8);
      ASSERT_EQ(Pick_cursor[0], c.k);
      // Entry 18 carries the name and entry 20 the caption. Only the name differs between the
      // languages.
      EXPECT_TRUE(underCell(set, Select_list[18]) == demodisc::selectNameCell(c.name, language == 3)) << c.name;
      EXPECT_TRUE(underCell(set, Select_list[20]) == demodisc::selectCaptionCell(c.caption)) << c.name;
    }
  }
}

TEST_F(SelectTest, ASeededSparkBurst) {
  Game_Work.randSeed = 0;
  Rand_init(1);
  EXPECT_EQ(Spark_burst(112, 112, 1), 1);
  std::string text;
  char line[200];
  // Snapshots are taken at frames 0, 4, 8 and 12, each before the four steps that lead to the
  // next.
  for (int f = 0; f <= 12; f += 4) {
    std::snprintf(line, sizeof line, "frame %d\n", f);
    text += line;
    for (int i = 0; i < kSparks; ++i) {
      const SPARK& s = Spark_ring[i];
      if (!s.active) continue;
      std::snprintf(line, sizeof line,
                    "%3d cell %03x at %.4f %.4f speed %.4f %.4f %.4f size %.0f life %d delay %d %08x\n", i, s.cell, s.x,
                    s.y, s.vx, s.vy, s.fall, s.size, s.life, s.delay, s.color);
      text += line;
    }
    for (int k = 0; k < 4; ++k) Spark_step();
  }
  expectGoldenText("spark_burst.txt", text);
  EXPECT_EQ(Spark_index, 44) << "pattern 1 sets 44 cells";
}

}  // namespace

// The stage result: the windows' tally into the scores, the rolling name
// list, the vehicle bonus and the verdict.
#include "game/screen/stage_bonus.h"

#include <map>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/score.h"
#include "game/core/stage.h"
#include "game/core/textlayer.h"
#include "game/data/prisoner_names.h"
#include "tests/game/screen/result_fixture.h"

namespace result_test {
namespace {

// Reads the score as packed decimal, two digits to a byte with the lowest pair first, so the loop
// runs down from the top byte. Bytes 0x34, 0x12 give 12 * 100 + 34 = 1234.
uint32_t scoreOf(int n) {
  uint32_t v = 0;
  for (int i = kScoreBytes - 1; i >= 0; --i)
    v = v * 100 + (Game_Work.score[n][i] >> 4) * 10 + (Game_Work.score[n][i] & 15);
  return v;
}

// The text layer's plain characters from (column, row) on; "" when every
// cell is blank, "tall" when others show.
std::string textAt(int column, int row, int n) {
  std::string s;
  bool blank = true, plain = true;
  for (int c = column; c < column + n; ++c) {
    // A cell of 0x100 or more that is not one of the two empty values holds more than a bare
    // character code, and a single one makes the whole stretch "tall". Blanks inside plain text
    // stay as spaces, which is why the expected verdict reads " GREAT!" with its leading space.
    const uint16_t cell = Fix_cells[Fix_index(c, row)];
    const bool empty = cell == kFixEmpty || cell == kFixBlack || (cell & 0xFF) == ' ';
    blank = blank && empty;
    plain = plain && (empty || cell < 0x100);
    s += empty ? ' ' : static_cast<char>(cell & 0xFF);
  }
  return blank ? "" : plain ? s : "tall";
}

// What a run leaves behind. Each window is the copy from the last pass in which its task was still
// a child of the screen, so it can be read after the task has gone.
struct Outcome {
  uint32_t score[2] = {};
  uint8_t verdict[2] = {};
  std::string verdictText[2];
  BONUS_WINDOW_WORK window[2] = {};
  int frames = 0;
  bool reported = false;
};

class StageBonusTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    for (int bank : {69, 70}) {
      Obj_bank_row_clear(bank);
      // The banks are marked as loaded by hand. The table is global, so TearDown clears both rows
      // again.
      Obj_Bank_Table[bank].textureData = kLoaded;
    }
    for (int n = 0; n < 2; ++n) {
      Score_clear(n);
      Horyo_count[n] = HORYO_COUNT{};
      Saved_ride[n].kind = 0;
      Port_input[n].pressed = 0;
    }
    Game_Work.language = 0;
    // Starts a new name order. The tests' read counts, such as 7 after seven ordinary names, run
    // from here.
    Name_shuffle();
  }
  void TearDown() override {
    for (int bank : {69, 70}) Obj_bank_row_clear(bank);
    Players_in_play_mask = 0;
    ResultTest::TearDown();
  }
  // Runs the screen under a stand-in of the stage flow until it reports.
  Outcome play(uint8_t players, uint8_t kind = 0, uint32_t skipFrom = 0xFFFFFFFF) {
    Outcome r;
    // The screen reports to its parent by setting message[0], so it needs a parent task whose
    // message can be watched; this one does nothing itself.
    TASK* flow = Task_make(&Object_Parent, core_test::noStep, 0, "flow");
    Players_in_play_mask = players;
    TASK* bonus = Task_make(flow, STAGE_BONUS_TASK, 0, "STAGE_BONUS_TASK");
    // The stage kind must be set before the first pass. Kind 4 takes the code names in place of
    // the ordinary ones.
    bonus->work[0] = kind;
    for (; r.frames < 3000 && !flow->message[0]; ++r.frames) {
      // From skipFrom on, the button counts as newly pressed in every frame. The default is far
      // beyond the 3000 frame limit, so nothing is pressed unless a test asks for it.
      for (int n = 0; n < 2; ++n) Port_input[n].pressed = uint32_t(r.frames) >= skipFrom ? 0x10 : 0;
      runPass();
      for (TASK* w : childrenOf(bonus)) {
        const BONUS_WINDOW_WORK* ww = Task_work<BONUS_WINDOW_WORK>(w);
        r.window[ww->player & 1] = *ww;
        // Player 2's window lies 17 columns to the right of player 1's. The last text seen is
        // kept, so the verdict survives the window clearing its cells.
        const std::string t = textAt(4 + (ww->player ? 17 : 0), 16, 7);
        if (!t.empty()) r.verdictText[ww->player & 1] = t;
      }
    }
    r.reported = flow->message[0] == 1;
    for (int n = 0; n < 2; ++n) {
      r.score[n] = scoreOf(n);
      r.verdict[n] = r.window[n].verdict;
    }
    return r;
  }
};

TEST_F(StageBonusTest, TheTallyScoresPrisonersVehiclesAndTheVerdict) {
  struct Case {
    const char* what;
    uint8_t players;
    // The count includes the specials: 3 with two specials is one ordinary prisoner for 10000 and
    // two specials for 80000 together, which makes 90000.
    uint16_t counts[2];
    uint8_t specials[2];  // bits of the special kinds rescued
    uint8_t vehicles[2];
    // Ordinary prisoners give 10000 each. A lone player with 10 earns 100000 more and reaches
    // 200000, while 9 stay at 90000. With two players the higher count earns the 100000: 5 against
    // 2 gives 150000 and 20000, and equal counts give neither a bonus. A vehicle adds its own
    // bonus, such as 300000 for kind 1.
    uint32_t scores[2];
    uint8_t verdicts[2];
    const char* texts[2];
  } const cases[] = {
      {"10 alone", 1, {10, 0}, {0, 0}, {0, 0}, {200000, 0}, {0x90, 0}, {" GREAT!", ""}},
      {"9 alone", 1, {9, 0}, {0, 0}, {0, 0}, {90000, 0}, {0x00, 0}, {"", ""}},
      {"equal counts", 3, {3, 3}, {0, 0}, {0, 0}, {30000, 30000}, {0xA0, 0xA0}, {"tall", "tall"}},
      {"the higher count", 3, {5, 2}, {0, 0}, {0, 0}, {150000, 20000}, {0x90, 0x80}, {" GREAT!", ""}},
      {"no prisoner, a tank", 1, {0, 0}, {0, 0}, {1, 0}, {300000, 0}, {0xCC, 0}, {"tall", ""}},
      {"the other's jet", 3, {1, 1}, {0, 0}, {0, 4}, {10000, 110000}, {0xA8, 0xAC}, {"tall", "tall"}},
      {"specials after ordinary", 1, {3, 0}, {0x11, 0}, {0, 0}, {90000, 0}, {0, 0}, {"", ""}},
      {"an absent player's prisoners", 1, {2, 5}, {0, 0}, {0, 0}, {20000, 0}, {0, 0}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRing();
    for (int n = 0; n < 2; ++n) {
      Score_clear(n);
      Horyo_count[n].shown = c.counts[n];
      // Bit k stands for special kind k, so 0x11 marks kinds 0 and 4.
      for (int k = 0; k < kSpecialPrisoners; ++k) Horyo_count[n].special[k] = (c.specials[n] >> k) & 1;
      Saved_ride[n].kind = c.vehicles[n];
    }
    const Outcome r = play(c.players);
    EXPECT_TRUE(r.reported);
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(r.score[n], c.scores[n]) << "player " << n + 1;
      EXPECT_EQ(r.verdict[n], c.verdicts[n]) << "player " << n + 1;
      EXPECT_EQ(r.verdictText[n], c.texts[n]) << "player " << n + 1;
      // This also holds for a player who is not in play: the count is dropped without being
      // scored, so it cannot carry over into a later stage.
      EXPECT_EQ(Horyo_count[n].shown, 0) << "used up";
    }
  }
}

TEST_F(StageBonusTest, SpecialsComeLastAndTheListRollsOnAfterSeven) {
  Horyo_count[0].shown = 9;
  Horyo_count[0].special[0] = Horyo_count[0].special[4] = 1;
  const Outcome r = play(1);
  const BONUS_WINDOW_WORK& w = r.window[0];
  EXPECT_EQ(w.tallied, 0x09);
  EXPECT_EQ(w.lines, 7);
  EXPECT_EQ(w.firstLine, 2) << "the first two lines rolled off";
  // Counted from the oldest line, the newest is six further on: (2 + 6) % 7 = 1. The one before it
  // is at (2 + 5) % 7 = 0.
  const BONUS_LINE& last = w.line[(w.firstLine + 6) % 7];
  const BONUS_LINE& before = w.line[(w.firstLine + 5) % 7];
  EXPECT_EQ(before.nameList, kSpecialNamesEnglish);
  EXPECT_EQ(before.name, 0);
  EXPECT_EQ(last.nameList, kSpecialNamesEnglish);
  EXPECT_EQ(last.name, 4);
  EXPECT_EQ(w.line[2].nameList, kNamesEnglish) << "the oldest line shown, an ordinary one";
  EXPECT_EQ(r.score[0], 7 * 10000 + 30000 + 50000);
  EXPECT_EQ(Name_read_a, 7) << "seven ordinary names taken";

  // The next stage goes on in the same order.
  freshRing();
  // A fresh ring clears the tasks but not the name order, so the next ordinary prisoner must take
  // the eighth name, index 7.
  Horyo_count[0].shown = 1;
  Horyo_count[0].special[0] = Horyo_count[0].special[4] = 0;
  const Outcome next = play(1);
  EXPECT_EQ(next.window[0].line[0].name, Name_index_a[7]);
  EXPECT_EQ(next.window[0].line[0].title, Prisoner_title_of(Name_index_a[7]));
  EXPECT_EQ(Name_read_a, 8);
}

TEST_F(StageBonusTest, StageFourTakesTheCodeNamesAndAButtonSkips) {
  Horyo_count[0].shown = 4;
  const Outcome slow = play(1, 4);
  EXPECT_EQ(slow.window[0].line[0].nameList, kCodeWords);
  EXPECT_EQ(slow.window[0].line[0].titleList, kCodeNames);
  // The code word and the code name are a pair: one index is used in both lists.
  EXPECT_EQ(slow.window[0].line[0].name, slow.window[0].line[0].title);
  EXPECT_EQ(Name_read_b, 4);

  freshRing();
  Score_clear(0);
  Horyo_count[0].shown = 4;
  // Slow and fast runs have the same four prisoners; here the button is down from frame 20 on.
  const Outcome fast = play(1, 4, 20);
  // Skipping shortens the flights but loses no points: 4 * 10000.
  EXPECT_EQ(fast.score[0], 40000u);
  EXPECT_LT(fast.frames, slow.frames - 30) << "the flights end at once";
}

// A flying prisoner that cannot be made arrives at once; a window that
// cannot be made leaves its player's prisoners untallied, so the other
// window, which waits for both counts, still ends.
TEST_F(StageBonusTest, ChildrenThatCannotBeMadeNeverStallTheScreen) {
  struct Case {
    const char* what;
    uint16_t counts[2];
    uint8_t players;
    // At 16 the window already exists and only the flying prisoners fail. At 0 with one record
    // kept, the first window takes that record and the second finds none.
    int fillAt;  // frames before the pool is filled
    int keep;    // records left free
    // In the second case player 2's four prisoners are never scored and do not count against
    // player 1, who gets 3 * 10000 and the 100000 for the higher count.
    uint32_t scores[2];
  } const cases[] = {
      {"a prisoner that cannot fly", {3, 0}, 1, 16, 0, {30000, 0}},
      {"the second window", {3, 4}, 3, 0, 1, {130000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRing();
    for (int n = 0; n < 2; ++n) {
      Score_clear(n);
      Horyo_count[n].shown = static_cast<int16_t>(c.counts[n]);
    }
    TASK* flow = Task_make(&Object_Parent, core_test::noStep, 0, "flow");
    Players_in_play_mask = c.players;
    Task_make(flow, STAGE_BONUS_TASK, 0, "STAGE_BONUS_TASK");
    for (int f = 0; f < c.fillAt; ++f) runPass();
    fillPool(c.keep);
    // The passes are run here instead of through play(), because the pool has to be filled partway
    // through.
    for (int frames = 0; !flow->message[0] && frames < 2000; ++frames) runPass();
    EXPECT_EQ(flow->message[0], 1) << "the screen ends";
    for (int n = 0; n < 2; ++n) {
      EXPECT_EQ(scoreOf(n), c.scores[n]) << n;
      EXPECT_EQ(Horyo_count[n].shown, 0) << n;
    }
  }
}

TEST(BonusNames, WidthsLeaveOutEscapesAndMarks) {
  EXPECT_EQ(Bonus_name_width("SMITH"), 5);
  // The escape is the @ together with the character after it, and the trailing mark has no width,
  // which leaves K and A.
  EXPECT_EQ(Bonus_name_width("@aKA\xde"), 2);
  EXPECT_EQ(Bonus_name_width("\xdf\xde"), 0);
  EXPECT_EQ(Bonus_name_width("AB@"), 2) << "an escape at the end";
  EXPECT_EQ(Vehicle_bonus(0), 0u);
  // The bonus is packed decimal like the score bytes, so 0x300000 stands for 300000 points.
  EXPECT_EQ(Vehicle_bonus(1), 0x300000u);
  EXPECT_EQ(Vehicle_bonus(2), 0x400000u);
  EXPECT_EQ(Vehicle_bonus(3), 0x200000u);
  EXPECT_EQ(Vehicle_bonus(4), 0x100000u);
  EXPECT_EQ(Vehicle_bonus(25), 0x300000u);
}

// Neither number identifies a picture alone: kinds 21, 22 and 25 share palette 5372 and differ in
// animation, while 4 and 17 share palette 5371. Kinds 2 and 12 have the same picture.
TEST(BonusNames, EachVehicleKindHasItsPicture) {
  struct Case {
    uint8_t kind;
    uint16_t palette, animation;
  } const cases[] = {
      {1, 5370, 31},  {4, 5371, 32},  {17, 5371, 33}, {3, 355, 0}, {6, 2648, 0}, {11, 2653, 0},
      {21, 5372, 33}, {22, 5372, 34}, {25, 5372, 0},  {2, 353, 0}, {12, 353, 0},
  };
  for (const Case& c : cases) {
    const VEHICLE_PICTURE p = Vehicle_picture(c.kind);
    EXPECT_EQ(p.palette, c.palette) << int(c.kind);
    EXPECT_EQ(p.animation, c.animation) << int(c.kind);
  }
}

}  // namespace
}  // namespace result_test

namespace result_test {
namespace {

TEST(PrisonerNameTable, TheLoadRefusesListsOfOtherCountsAndBadTitles) {
  struct Case {
    // Added after a complete prisoner table, so this row is the only thing wrong with the load.
    // Indexes start at 0, so 77 is the first one past a list of 77.
    std::string extra;
    std::string why;
  } const cases[] = {
      {"name_en 77 0 \"X\"\n", "text 77 of list 0, which holds 77"},
      {"code 3 0 \"MP99\"\n", "text 3 of list 5 given twice"},
      {"bogus 0 0 \"X\"\n", "no prisoner list is named 'bogus'"},
  };
  for (const Case& c : cases) {
    kz6test::ProgDataFixture f;
    f.results = kz6test::bannerTablesText() + kz6test::prisonerTablesText() + c.extra + kz6test::rankTextsText();
    std::string error;
    // The complaint may be returned or thrown; either way it ends up in error, and the check below
    // treats both alike.
    try {
      error = f.install();
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  std::string names = kz6test::prisonerTablesText();
  kz6test::ProgDataFixture f;
  const size_t at = names.find("name_en 5 5");
  // Swaps the title number of one row for 23, the first beyond titles 0 to 22. The replaced length
  // of 11 is that of "name_en 5 5". The call changes names itself, so the next check builds the
  // text anew.
  f.results = kz6test::bannerTablesText() + names.replace(at, 11, "name_en 5 23") + kz6test::rankTextsText();
  EXPECT_NE(f.install().find("title 23: there are 23 titles"), std::string::npos);
  names = kz6test::prisonerTablesText();
  // Cuts the table off at its last heading_ja row, which leaves that list empty.
  f.results = kz6test::bannerTablesText() + names.substr(0, names.rfind("heading_ja")) + kz6test::rankTextsText();
  EXPECT_NE(f.install().find("list 10 holds 0 texts, not 1"), std::string::npos);
  // The program data is global, so it is cleared to keep this test's tables from reaching the next
  // one.
  Prog_data().clear();
}

TEST(RankTextTable, TheLoadRefusesMissingCountsBadLengthsAndALackingList) {
  struct Case {
    // The doubled backslashes leave an escape such as \x87 as text in the table, for the load to
    // turn into a byte. An empty replacement removes the row altogether.
    std::string from, to;  // a row of the fixture's table and what replaces it
    std::string why;
  } const cases[] = {
      {"refused 1 \"AAA\"", "refused 1 \"ABC\"", "lack the three blanks, \"AAA\" or the end mark"},
      {"refused 4 \"ZZB\"", "refused 4 \"ZZ\"", "refused name 4 holds 2 bytes, not 3"},
      {"refused 4 \"ZZB\"", "refused 3 \"ZZB\"", "refused name 3 given twice"},
      {"ordinal 0 \"1ST.\"", "ordinal 0 \"1ST\"", "ordinal 0 holds 3 bytes, not 4"},
      {"ordinal 12 \"\\x87\\x4DTH.\"", "ordinal 12 \"13TH.\"", "place 13 must begin with a two-byte tile code"},
      {"ordinal 9 \"\\x0ATH.\"", "ordinal 9 \"\\x87TH.\"", "begins with a two-byte code's lead 0x87"},
      {"ordinal 2 \"3RD.\"", "ordinal 2 \"3\\x00D.\"", "ordinal 2 holds a zero byte"},
      {"digit 10 255 255\n", "", "10 digits, not 11"},
      {"ordinal 20 ", "ordinal 21 ", "ordinal 21: there are 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string texts = kz6test::rankTextsText();
    const size_t at = texts.find(c.from);
    // If the fixture's wording changes, the test stops here rather than loading a table that was
    // never altered.
    ASSERT_NE(at, std::string::npos) << c.from;
    texts.replace(at, c.from.size(), c.to);
    kz6test::ProgDataFixture f;
    f.results = kz6test::bannerTablesText() + kz6test::prisonerTablesText() + texts;
    EXPECT_NE(f.install().find(c.why), std::string::npos) << f.install();
  }
  kz6test::ProgDataFixture f;
  // The rank texts are left out completely, which must be reported as a missing table and not as a
  // wrong count.
  f.results = kz6test::bannerTablesText() + kz6test::prisonerTablesText();
  EXPECT_NE(f.install().find("Rank_Text_Table: missing"), std::string::npos) << f.install();
  Prog_data().clear();
}

// Rows 35-40: each gives the calling task its palette; a picture that loops
// through its call keeps holding one slot.
TEST_F(ResultTest, ThePicturesCallsSetTheirPalettes) {
  // The hook has to be set before the table is built, since the build is what registers the rows.
  // The end of the test undoes it in the same order: clear the hook, then build again without
  // these rows.
  gCoreHooks.Anim_calls_register = Bonus_anim_calls_register;
  Anim_call_table_init();
  const uint16_t palettes[] = {2608, 155, 897, 1018, 2104, 2049};
  TASK* picture = Task_make(&Object_Parent, core_test::noStep, 0, "picture");
  for (uint32_t row = 35; row <= 40; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(Anim_call_built(row));
    for (int k = 0; k < 2; ++k) EXPECT_EQ(Anim_call(picture, row, nullptr, 0, 0), 0u);
    // The task is not released between rows, so the count of 1 also shows that moving on to
    // another row's palette takes no second slot.
    EXPECT_EQ(picture->slotsHeld, 1);
    EXPECT_EQ(Pal_node(picture->palSlot).palette, palettes[row - 35]);
  }
  Pal_release(picture);
  gCoreHooks.Anim_calls_register = nullptr;
  Anim_call_table_init();
}

}  // namespace
}  // namespace result_test

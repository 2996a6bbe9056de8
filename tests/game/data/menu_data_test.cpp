// The screens' tables: the lists as the screens fetch them, and every fault
// the load refuses, named by file, table and list.
#include "game/data/menu_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/data/roll_data.h"
#include "tests/support/progdata_fixture.h"

namespace {

using kz6test::ProgDataFixture;
using ::testing::HasSubstr;

// Each test installs a fixture into the one global Prog_data(), and the fetch functions under test
// read that same object. The fixture class ties the tests together only by emptying it afterwards,
// so a test that expects no data, or particular tables, does not depend on which test ran before
// it.
class MenuDataTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, which leaves the test body early, so a test that stops
  // halfway still hands an empty Prog_data() to the next one.
  void TearDown() override { Prog_data().clear(); }
  // The neutral tables with the rating list replaced by the rows given.
  static ProgDataFixture withRating(const std::string& rows) {
    // The neutral rating list's end line is what gets swapped out, so the rows passed in must
    // bring their own "rating end" line if the list is to have one; leaving it out is how the
    // unterminated list is made. If the end line were not in the text, replace() would throw
    // std::out_of_range.
    ProgDataFixture f;
    const std::string end = "rating end\n";
    f.screens.replace(f.screens.find(end), end.size(), rows);
    return f;
  }
};

TEST_F(MenuDataTest, AListComesBackAsItsScreenCopiesIt) {
  // The columns run state, four edges, depth, slot, four texture coordinates, color, blend and
  // angle. So 10.5 comes back as left, 40 as bottom, and 0.25, the ninth value, as v0.
  ProgDataFixture f = withRating(
      "rating -1 10.5 20 30 40 -2.5 7 0 0.25 0.5 1 0x80FF0000 1 16384\n"
      "rating 3 0 0 640 480 -2.4985 63 0 0 1 1 0xFFFFFFFF 0 0\n"
      "rating end\n");
  ASSERT_EQ(f.install(), "");
  // One element more than the cap, because the fetch writes an end marker behind the entries and
  // does not count it: two rows return 2 and put kMenuEnd in list[2].
  MENU_SPRITE list[kMenuHideCap + 1];
  ASSERT_EQ(Menu_list_fetch(kListRating, list), 2);
  EXPECT_EQ(list[0].state, -1);
  EXPECT_FLOAT_EQ(list[0].left, 10.5f);
  EXPECT_FLOAT_EQ(list[0].bottom, 40);
  EXPECT_FLOAT_EQ(list[0].depth, -2.5f);
  EXPECT_EQ(list[0].slot, 7);
  EXPECT_FLOAT_EQ(list[0].v0, 0.25f);
  EXPECT_EQ(list[0].color, 0x80FF0000u);
  EXPECT_EQ(list[0].blend, 1);
  EXPECT_FLOAT_EQ(list[0].angle, 16384);
  // 63 is the highest texture slot the load takes; slot 64 is among the refused cases of the next
  // test.
  EXPECT_EQ(list[1].slot, 63);
  EXPECT_EQ(list[2].state, kMenuEnd);
  std::vector<MENU_SPRITE> select(kMenuDrawCap + 1);
  EXPECT_EQ(Menu_list_fetch(kListSelect, select.data()), 93);
  ASSERT_NE(Title_tex_block(5), nullptr);
  // The title has six blocks, numbered 0 to 5, so 6 is the first number past them and gives null
  // instead of an address.
  EXPECT_EQ(Title_tex_block(6), nullptr);

  // The array still holds the two entries fetched before, so finding the end marker in list[0]
  // shows that the fetch writes it even when there is nothing to copy.
  Prog_data().clear();
  EXPECT_EQ(Menu_list_fetch(kListRating, list), 0) << "without program data only the end marker";
  EXPECT_EQ(list[0].state, kMenuEnd);
}

TEST_F(MenuDataTest, TheLoadRefusesWhatTheScreensCannotUse) {
  // Exactly 64 rows without an end line, the most the rating list may hold. Followed by the marker
  // they load; with a 65th row in the marker's place they are refused. The limit therefore counts
  // entries and not the marker.
  std::string entries64;
  for (int i = 0; i < 64; ++i) entries64 += "rating -1 0 0 1 1 -2.5 0 0 0 1 1 0xFFFFFFFF 0 0\n";
  struct Case {
    // An empty message marks a case that must load; any other text must occur in the error of a
    // refused load.
    const char* what;
    ProgDataFixture data;
    const char* message;
  };
  ProgDataFixture noEnd = withRating(entries64 + "rating -1 0 0 1 1 -2.5 0 0 0 1 1 0xFFFFFFFF 0 0\n");
  // One entry fewer than the screen addresses: the last row before the end goes.
  auto shorter = [](const std::string& list) {
    ProgDataFixture f;
    // The +1 steps over the newline that pins the search to the start of a row, so end is where
    // the list's end line begins. The search for the last entry then runs backwards from before
    // that line and looks for a row whose state is -1. Erasing from there up to end removes one
    // row and keeps the marker: the select list goes from 93 entries to 92.
    const size_t end = f.screens.find("\n" + list + " end\n") + 1;
    const size_t last = f.screens.rfind("\n" + list + " -1", end - 2) + 1;
    f.screens.erase(last, end - last);
    return f;
  };
  ProgDataFixture shortSelect = shorter("select"), shortTemplates = shorter("selecttemplates");
  ProgDataFixture shortAllOver = shorter("allover"), shortRoll = shorter("staffroll");
  ProgDataFixture missingEnd;
  // 13 is the length of "gameover end" with its newline, so the whole line goes and the rows
  // around it stay intact.
  missingEnd.screens.erase(missingEnd.screens.find("gameover end\n"), 13);
  ProgDataFixture blocks;
  // The title blocks are the last table in the screens text, so a row added at the end becomes
  // their seventh.
  blocks.screens += "{00*18432}\n";
  ProgDataFixture shortBlock;
  // rfind picks the last block in the text, which belongs to the title table, as the staff roll
  // has a block of the same spelling. 10 is the length of the text being replaced.
  shortBlock.screens.replace(shortBlock.screens.rfind("{00*18432}"), 10, "{00*18431}");

  // The first two cases share one fixture and look at two parts of the same error, the table and
  // row in front and the reason behind. The shortened lists are one entry below what their screens
  // address, so they pin the exact limit.
  const Case cases[] = {
      {"no end within 64", noEnd, "table Menu_Sprite_Table, row"},
      {"no end within 64 (why)", noEnd, "the rating list has no end marker within its 64 entries"},
      {"64 entries end", withRating(entries64 + "rating end\n"), ""},
      {"select list 92 long", shortSelect, "the select list ends after 92 entries, its screen addresses 93"},
      {"templates 121 long", shortTemplates,
       "the select templates list ends after 121 entries, its screen addresses 122"},
      {"all-over template 15 long", shortAllOver, "the all-over list ends after 15 entries, its screen addresses 16"},
      {"roll template 55 long", shortRoll, "the staff roll list ends after 55 entries, its screen addresses 56"},
      {"slot 64", withRating("rating 0 0 0 1 1 -2.5 64 0 0 1 1 0 0 0\nrating end\n"), "texture slot 64"},
      {"slot -1", withRating("rating 0 0 0 1 1 -2.5 -1 0 0 1 1 0 0 0\nrating end\n"), "texture slot -1"},
      {"after the end", withRating("rating end\nrating 0 0 0 1 1 -2.5 0 0 0 1 1 0 0 0\n"),
       "the rating list goes on after its end marker"},
      {"no end at all", missingEnd, "table Menu_Sprite_Table: the game over list has no end marker"},
      {"seven blocks", blocks, "table Title_Tex_Table: 7 blocks, the coin-check title reloads 6"},
      {"a short block", shortBlock, "a block of 18431 bytes"},
  };
  for (const Case& c : cases) {
    const std::string error = c.data.install();
    // Accepted cases skip the checks below, which would demand an error text and an unloaded
    // Prog_data().
    if (*c.message == '\0') {
      EXPECT_EQ(error, "") << c.what;
      continue;
    }
    EXPECT_THAT(error, HasSubstr("progdata.bin: ")) << c.what;
    EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
    // A refusal has to leave nothing loaded. The loop does not clear between cases, so the refusal
    // that follows the accepted 64-entry list also shows that the earlier tables are not kept.
    EXPECT_FALSE(Prog_data().loaded()) << c.what;
  }
}

// The staff roll's tables: the schedule as the roll reads it, and every
// fault the load refuses.
TEST_F(MenuDataTest, TheRollTablesAsTheRollReadsThemAndTheirFaults) {
  ProgDataFixture good;
  ASSERT_EQ(good.install(), "");
  // Room for the end record behind the credits. The fetch returns the number of credits alone, and
  // the end record, entry 0 with its own gap, lies at index kRollCredits.
  ROLL_CREDIT schedule[kRollCredits + 1];
  EXPECT_EQ(Roll_schedule_fetch(schedule), kRollCredits);
  EXPECT_EQ(schedule[0].entry, 20);
  EXPECT_EQ(schedule[0].gap, 192);
  EXPECT_EQ(schedule[kRollCredits].entry, 0);
  EXPECT_EQ(schedule[kRollCredits].gap, 200) << "the end record's gap is the last one added";
  // Tiles 8 to 15 form two bands of four, and a chain stays within its band: 8 leads to 11, and 15
  // wraps round to 12.
  EXPECT_EQ(Roll_chain(8), 11);
  EXPECT_EQ(Roll_chain(15), 12);
  EXPECT_NE(Roll_tex_block(), nullptr);
  Prog_data().clear();
  EXPECT_EQ(Roll_schedule_fetch(schedule), 0);
  EXPECT_EQ(schedule[0].entry, 0) << "without program data the schedule is its end";
  // With no table loaded a tile is chained to itself, so the caller still gets a usable tile
  // number.
  EXPECT_EQ(Roll_chain(9), 9);
  EXPECT_EQ(Roll_tex_block(), nullptr);

  // The fixture's tables with `from` replaced by `to` (once, the first).
  auto with = [](const std::string& from, const std::string& to) {
    ProgDataFixture f;
    const size_t at = f.screens.find(from);
    // EXPECT is used since gtest's ASSERT macros need a function returning void, and the lambda
    // returns a fixture. It names the text that was not found before replace() throws on the npos
    // position.
    EXPECT_NE(at, std::string::npos) << from;
    f.screens.replace(at, from.size(), to);
    return f;
  };
  struct Case {
    const char* what;
    ProgDataFixture data;
    const char* message;
  };
  // Counts in the errors include the end record: 58 credits make 59 records, so one credit fewer
  // gives 58 and one more gives 60. Entry numbers stop at 55 in a template of 56, which is why 55
  // loads and 56 does not. The chain cases include the table heading in the search text so that
  // the first match is the chain row and not a like number earlier on.
  const Case cases[] = {
      {"57 credits", with("20 192\n20 56\n", "20 192\n"), "58 records, the roll has 58 credits and an end record"},
      {"59 credits", with("20 192\n", "20 192\n20 1\n"), "60 records"},
      {"a credit of entry 0", with("20 192\n20 56\n", "20 192\n0 56\n"), "credit 1 names entry 0"},
      {"past the template", with("20 192\n", "56 192\n"), "credit 0 names entry 56, the roll's template has 56"},
      {"last template entry", with("20 192\n", "55 192\n"), ""},
      {"an end naming an entry", with("0 200\n", "3 200\n"), "the end record names entry 3"},
      {"no gaps",
       [] {
         ProgDataFixture f;
         // The whole credit section is rebuilt with the right number of records, 58 credits and an
         // end record, but with every gap 0. The record count and the entries pass, which leaves
         // the sum of the gaps as the only thing to refuse.
         std::string credits = "[Roll_Credit_Table]\n";
         for (int n = 0; n < 58; ++n) credits += "20 0\n";
         const size_t from = f.screens.find("[Roll_Credit_Table]"), to = f.screens.find("[Roll_Chain_Table]");
         f.screens.replace(from, to - from, credits + "0 0\n");
         return f;
       }(),
       "the gaps add up to 0"},
      {"a chain out of its band", with("[Roll_Chain_Table]\n11\n", "[Roll_Chain_Table]\n12\n"),
       "tile 8 is chained to 12, outside its band 8-11"},
      {"a lower chain out of its band", with("13\n14\n15\n12\n", "13\n14\n15\n11\n"),
       "tile 15 is chained to 11, outside its band 12-15"},
      {"seven chains", with("[Roll_Chain_Table]\n11\n", "[Roll_Chain_Table]\n"), "7 chains, the bands have 8"},
      {"a short block", with("[Roll_Tex_Table]\n{00*18432}", "[Roll_Tex_Table]\n{00*18431}"), "a block of 18431 bytes"},
      {"two blocks", with("[Roll_Tex_Table]\n{00*18432}\n", "[Roll_Tex_Table]\n{00*18432}\n{00*18432}\n"),
       "2 blocks, the staff roll reloads 1"},
  };
  for (const Case& c : cases) {
    const std::string error = c.data.install();
    if (*c.message == '\0') {
      EXPECT_EQ(error, "") << c.what;
      continue;
    }
    EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
    EXPECT_FALSE(Prog_data().loaded()) << c.what;
  }
}

}  // namespace

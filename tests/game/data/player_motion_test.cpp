// Tests of the players' motion tables.
#include "game/data/player_motion.h"

#include <gtest/gtest.h>

#include "tools/mkdisc/lib/progdata.h"

namespace {

// Limits the load to these two tables. Without the list, load() would also demand the program's
// other tables, which the short texts here do not give.
const TableDef* const kOnly[] = {&kMotionRowTable, &kPlayerMotionMapTable};

// Builds count rows of ten zeros, of which only the first can be given other values. Row 0 is thus
// recognisable while the number of rows can be varied freely around 111.
std::string rows(int count, const std::string& first = "0 0 0 0 0 0 0 0 0 0") {
  std::string t;
  for (int n = 0; n < count; ++n) t += (n == 0 ? first : "0 0 0 0 0 0 0 0 0 0") + "\n";
  return t;
}

// Returns an empty string on success and the load's error otherwise. The tables go into the global
// Prog_data(), where the lookup functions read them. A fault that the writer notices never reaches
// the load and comes out as an exception.
std::string load(const std::string& motionRows, const std::string& maps) {
  std::string error;
  const auto bytes = mkdisc::writeProgData(
      mkdisc::parseProgData("[Motion_Row_Table]\n" + motionRows + "[Player_Motion_Map]\n" + maps, "t.txt"));
  return Prog_data().load(bytes, error, kOnly) ? "" : error;
}

TEST(PlayerMotionTables, RowsAndMapsAnswerAndWhatLiesPastThemIsNone) {
  // The first number of a map row is the character and the rest are its animations, with "-" for
  // none. Character 2 gets three entries, character 0 an empty map, and character 1 no row at all.
  ASSERT_EQ(load(rows(111, "5 0 7 0 0 0 0 0 0 9"), "2 - 4 12\n0\n"), "");
  EXPECT_EQ(Motion_row_entry(0, 0), 5);
  EXPECT_EQ(Motion_row_entry(0, 2), 7);
  EXPECT_EQ(Motion_row_entry(0, 9), 9);
  // Rows have columns 0 to 9 and there are rows 0 to 110, so column 10 and row 111 are the first
  // ones outside. Both give 0, not a neighbouring value.
  EXPECT_EQ(Motion_row_entry(0, 10), 0);
  EXPECT_EQ(Motion_row_entry(111, 0), 0);
  EXPECT_EQ(Player_motion_anim(2, 0), kNoMotionAnim);
  EXPECT_EQ(Player_motion_anim(2, 1), 4);
  EXPECT_EQ(Player_motion_anim(2, 2), 12);
  EXPECT_EQ(Player_motion_anim(2, 3), kNoMotionAnim);  // past the map
  EXPECT_EQ(Player_motion_anim(0, 0), kNoMotionAnim);  // an empty map
  EXPECT_EQ(Player_motion_anim(1, 0), kNoMotionAnim);  // no map
  // Besides testing the answers without data, the clear is needed because these are plain tests
  // with no TearDown to empty the global object.
  Prog_data().clear();
  EXPECT_EQ(Motion_row_entry(0, 0), 0);
  EXPECT_EQ(Player_motion_anim(2, 1), kNoMotionAnim);
}

TEST(PlayerMotionTables, TheLoadRefusesAWrongRowCountAndBadMaps) {
  // In the last case the first map puts one 2-byte entry in the blob. The raw row then claims four
  // entries from the start, bytes 0 to 8, which is more than the 2 bytes there are.
  const struct {
    std::string rows, maps, error;
  } cases[] = {
      {rows(110), "", "progdata.bin: table Motion_Row_Table: 110 rows, there must be 111"},
      {rows(112), "", "progdata.bin: table Motion_Row_Table: 112 rows, there must be 111"},
      {rows(111), "1 2\n1 3\n", "progdata.bin: table Player_Motion_Map, row 1: character 1 again (row 0 has it)"},
      {rows(111), "0 1\n@raw {03 00 04 00 00 00 00 00}\n",
       "progdata.bin: table Player_Motion_Map, row 1: entries 0-8 past the blob's 2 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(load(c.rows, c.maps), c.error);
  }
  // A character past the six is refused by the writer already.
  EXPECT_THROW(load(rows(111), "6 1\n"), mkdisc::ProgDataError);
}

}  // namespace

// Tests of Demo_Player_Table.
#include "game/data/demo_player.h"

#include <gtest/gtest.h>

#include "tools/mkdisc/lib/progdata.h"

namespace {

// Limits the load to this table, so the text needs no other section.
const TableDef* const kOnly[] = {&kDemoPlayerTable};

// Takes rows through the disc tool's parser and writer into the loader. Returns the loader's
// error, or "" on success; a row the parser refuses throws instead.
std::string load(const std::string& rows) {
  std::string error;
  const auto bytes = mkdisc::writeProgData(mkdisc::parseProgData("[Demo_Player_Table]\n" + rows, "t.txt"));
  return Prog_data().load(bytes, error, kOnly) ? "" : error;
}

TEST(DemoPlayerTable, RowsGiveTheirPairAndMissingOnesBothAbsent) {
  ASSERT_EQ(load("0 0 5 3\n1 0 4 0xFFFF\n1 1 0 0x8002\n"), "");
  uint16_t pair[2];
  EXPECT_TRUE(Demo_Player_Table(0, 0, pair));
  EXPECT_EQ(pair[0], 5);
  EXPECT_EQ(pair[1], 3);
  EXPECT_TRUE(Demo_Player_Table(1, 1, pair));
  EXPECT_EQ(pair[1], 0x8002);
  // A missing row still writes the pair: both values become 0x8000.
  EXPECT_FALSE(Demo_Player_Table(2, 0, pair));
  EXPECT_EQ(pair[0], 0x8000);
  EXPECT_EQ(pair[1], 0x8000);
  Prog_data().clear();
  EXPECT_FALSE(Demo_Player_Table(0, 0, pair));
}

TEST(DemoPlayerTable, AnAreaTwiceOrAStageThatIsNoDemoIsRefused) {
  EXPECT_NE(load("0 0 5 3\n0 0 1 1\n").find("Demo_Player_Table, row 1: demo stage 0 area 0 again"), std::string::npos);
  // The parser refuses stage 3 itself, as the last check shows, so the row goes in as raw bytes to
  // reach the loader's own check.
  EXPECT_NE(load("@raw {03 00 00 00 00 00}\n").find("Demo_Player_Table, row 0: demo stage 3, there are 3"),
            std::string::npos);
  EXPECT_THROW(mkdisc::parseProgData("[Demo_Player_Table]\n3 0 1 1\n", "t.txt"), std::exception);
  Prog_data().clear();
}

}  // namespace

// The world's program data: the solids' cell maps (and their restore after
// digging) and the level tables with Level_value, from tools/mkdisc text.
#include <gtest/gtest.h>

#include <string>

#include "game/core/boot.h"
#include "game/core/input.h"
#include "game/data/geo_map_data.h"
#include "game/data/level_data.h"
#include "game/world/geo_maps.h"
#include "game/world/level.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

using world_test::WorldTest;

// The fault a whole program-data file with these maps and tables reports,
// "" when it loads.
std::string load(const std::string& geoMaps, const std::string& levels) {
  // The fixture is gone when this returns, but what it installed stays readable through
  // Geo_map_get and Level_value until the next load or Prog_data().clear().
  kz6test::ProgDataFixture f;
  f.geoMaps = geoMaps;
  f.levels = levels;
  return f.install();
}

// A level-table row: key and 16 values of key × 100 + column.
std::string keyRow(int key) {
  // keyRow(4) gives "4 400 401 ... 415": 17 numbers with no blank at either end, so callers add
  // the separators.
  std::string s = std::to_string(key);
  for (int c = 0; c < 16; ++c) s.append(" ").append(std::to_string(key * 100 + c));
  return s;
}

// Clears the loaded program data after each test, before the base class tears the world down, so
// that no test sees another's maps or tables.
class WorldDataTest : public WorldTest {
 protected:
  void TearDown() override {
    Prog_data().clear();
    WorldTest::TearDown();
  }
};

TEST_F(WorldDataTest, CellMapsAreRestoredFromTheProgramData) {
  // A row is x0, y0, width, height, high bits and then the cells in hex: 5D is 93 and 0C is 12.
  // The third row shows that a map of 0 x 0 cells is accepted.
  ASSERT_EQ(load("-1 0 3 1 0x0900 {5D 5D 5D}\n"
                 "0 -2 2 2 0x4000 {00 04 08 0C}\n"
                 "0 0 0 0 0 {}\n",
                 ""),
            "");
  // The copy is made from the loaded file without being asked.
  GEO_MAP* crate = Geo_map_get(0);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->x0, -1);
  EXPECT_EQ(crate->width, 3);
  EXPECT_EQ(crate->highBits, 0x0900);
  EXPECT_EQ(crate->cells[2], 93);
  const GEO_MAP* ramp = Geo_map_get(1);
  EXPECT_EQ(ramp->y0, -2);
  EXPECT_EQ(ramp->cells[3], 12);
  EXPECT_EQ(Geo_map_get(2)->width, 0);
  // Three rows were loaded, so index 3 is the first past the end and gives null rather than a
  // fatal error.
  EXPECT_EQ(Geo_map_get(3), nullptr);

  // Dug in one stage, whole again in the next (the stage flow restores
  // through its slot); the record keeps its address for the solids that
  // hold it. Within the stage a dug cell stays dug.
  TASK* owner = mover(0, 0);
  GEO_OBJ* solid = &Geo_Obj_Table[GeoObj_set(owner, crate)];
  // The map starts at x0 = -1, so position 0 falls in its second cell, cells[1].
  ASSERT_EQ(Geo_dig(solid, 0, 0, 88), 255);
  EXPECT_EQ(crate->cells[1], 88);
  EXPECT_EQ(Geo_map_get(0)->cells[1], 88);
  hook::Geo_maps_restore();
  // The restore must write into the existing record: the solid was set up with this pointer and
  // would otherwise keep a stale map.
  EXPECT_EQ(Geo_map_get(0), crate);
  EXPECT_EQ(crate->cells[1], 93);

  // Another program-data file: the maps are rebuilt from it.
  ASSERT_EQ(load("2 0 1 1 0 {00}\n", ""), "");
  // The maps are looked up again after the load; crate and ramp from the first file are not read
  // any more.
  ASSERT_NE(Geo_map_get(0), nullptr);
  EXPECT_EQ(Geo_map_get(0)->x0, 2);
  EXPECT_EQ(Geo_map_get(0)->cells[0], 0);
  EXPECT_EQ(Geo_map_get(1), nullptr);
  // With the program data cleared, the lookup must give null, not the copy made from the last
  // file.
  Prog_data().clear();
  EXPECT_EQ(Geo_map_get(0), nullptr);
}

TEST_F(WorldDataTest, BadCellMapsAreRefusedNamingTheRow) {
  // Width and height are both tried with negative values, and the second case puts its bad map in
  // row 1 to prove that the row is counted. The @raw case spells out the record's bytes, low byte
  // first: a 1 x 1 map whose one cell lies at offset 5 of an empty cell area.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"0 0 -1 1 0 {}\n", "progdata.bin: table Geo_Map_Table, row 0: a map of -1 x 1 cells"},
      {"0 0 1 1 0 {5D}\n0 0 1 -3 0 {}\n", "progdata.bin: table Geo_Map_Table, row 1: a map of 1 x -3 cells"},
      {"0 0 2 2 0 {5D 5D 5D}\n", "progdata.bin: table Geo_Map_Table, row 0: 3 cells, a map of 2 x 2 holds 4"},
      {"@raw {00 00 00 00 01 00 01 00 00 00 00 00 05 00 00 00 01 00 00 00}\n",
       "progdata.bin: table Geo_Map_Table, row 0: cells at 5 run past the table's 0 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.text, ""), c.message) << c.text;
}

TEST_F(WorldDataTest, LevelValuesFollowDifficultyColumnAndPlayers) {
  // Mode 0 gives the values as they stand. The keys 0, 2, 4 and 6 leave gaps, so that a difficulty
  // between two keys can be tried.
  const std::string plain = "0 " + keyRow(0) + " " + keyRow(2) + " " + keyRow(4) + " " + keyRow(6) + " 0xFFFF\n";
  // Mode 1 holds percentages, which Level_value returns in 256ths.
  const std::string percent =
      "1 0 130 130 140 120 120 120 120 120 130 120 135 120 120 120 120 120 \\\n"
      "  7 60 60 75 70 70 70 70 70 60 50 75 70 70 70 70 70 0xFFFF\n";
  ASSERT_EQ(load("", plain + percent), "");
  TASK* t = mover(0, 0);
  // The row used is the one with the highest key not above the difficulty: 5 takes key 4, and
  // column 1 there holds 401. Two players add 8 to the column, so 3 becomes 11 (411), while 9
  // would become 17 and stops at 15 (415). Percentages round down: 75 * 256 / 100 is 192, and 130
  // * 256 / 100 is 332.8, giving 332.
  struct Case {
    const char* name;
    uint8_t phase, difficulty;
    bool twoPlayers;
    uint8_t column;
    uint32_t table;
    uint16_t value;
  } cases[] = {
      {"difficulty 5 uses the key-4 row", 2, 5, false, 1, 0, 401},
      {"difficulty 7 the key-6 row", 2, 7, false, 1, 0, 601},
      {"a key of its own", 2, 2, false, 1, 0, 201},
      {"difficulty 0", 2, 0, false, 0, 0, 0},
      {"beyond every key: the last row", 2, 200, false, 0, 0, 600},
      {"outside a joined game the difficulty is 3", 1, 7, false, 1, 0, 201},
      {"two players take columns 8-15", 2, 4, true, 3, 0, 411},
      {"capped at column 15", 2, 4, true, 9, 0, 415},
      {"a percentage in 256ths: 75 at 7, column 2", 2, 7, false, 2, 1, 192},
      {"130 at 0", 2, 0, false, 0, 1, 332},
  };
  for (const Case& c : cases) {
    Play_phase = c.phase;
    Main_data[10] = c.difficulty;
    // Both players' steps are set in each case, so a two-player case leaves nothing behind for the
    // next one.
    Player_Tasks[0].step = Player_Tasks[1].step = c.twoPlayers ? world_test::noStep : Task_idle;
    t->levelColumn = c.column;
    EXPECT_EQ(Level_players_col(), c.twoPlayers ? 8 : 0) << c.name;
    EXPECT_EQ(Level_value(t, c.table), c.value) << c.name;
  }
  // Two tables are loaded, so 2 is the first number out of range; it must end in a fatal error
  // that names the table and the count.
  EXPECT_NE(world_test::fatalOf([&] { Level_value(t, 2); }).find("Level_value - level table 2 of 2"),
            std::string::npos);
}

TEST_F(WorldDataTest, GroupTablesPickOneOfEightAtRandom) {
  // Columns name group column % 2; the groups hold percentages.
  std::string text = "2 0";
  for (int c = 0; c < 16; ++c) text.append(" ").append(std::to_string(c % 2));
  // After the end key comes the group mode, 1 for percentages, and then two groups of eight
  // values.
  text += " 0xFFFF 1 100 101 102 103 104 105 106 107 200 201 202 203 204 205 206 207\n";
  ASSERT_EQ(load("", text), "");
  TASK* t = mover(0, 0);
  Play_phase = 2;
  Main_data[10] = 0;
  // The numbers are peeked with the generator put back, so each Level_value call must draw exactly
  // one number for the loop to stay in step.
  for (uint16_t r : world_test::peekRand(8)) {
    t->levelColumn = static_cast<uint8_t>(r >> 8 & 1);  // group 1 or 0
    // The low three bits of the number pick the value within the group. With column 1 and low bits
    // 3 that is 203 percent, and 203 * 256 / 100 gives 519.
    EXPECT_EQ(Level_value(t, 0), (100 * (1 + t->levelColumn) + (r & 7)) * 256 / 100) << r;
  }
}

TEST_F(WorldDataTest, BadLevelTablesAreRefusedNamingTheRule) {
  // With the mode at value 0 and 17 values to a row, two rows fill values 1 to 34, which puts the
  // end key at value 35.
  const std::string rows = keyRow(0) + " " + keyRow(3);
  std::string groups = " 0xFFFF 0";
  for (int v = 0; v < 16; ++v) groups.append(" ").append(std::to_string(v));
  // The value numbers in the messages count from the mode at 0. In the case that names no group,
  // columns 0 and 1 name the two groups there are, and column 2, at value 4, is the first to name
  // a missing one. The last two cases give an offset and a count as raw bytes: a count of 0, then
  // 16 values where none are stored.
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"3 " + rows + " 0xFFFF\n", "value 0: mode above 2"},
      {"0 " + keyRow(1) + " 0xFFFF\n", "value 1: the first key is not 0"},
      {"0 " + rows + " " + keyRow(3) + " 0xFFFF\n", "value 35: keys do not rise"},
      {"0 " + rows + "\n", "value 35: no end key 0xFFFF"},
      {"0 " + keyRow(0) + " 5 1 2\n", "value 18: a row runs past the table"},
      {"0 0xFFFF\n", "value 1: no rows"},
      {"1 " + rows + " 0xFFFF 7\n", "value 36: values after the end key"},
      {"2 " + keyRow(0) + " 0xFFFF\n", "value 19: no group mode after the end key"},
      {"2 " + keyRow(0) + " 0xFFFF 2 1 2 3 4 5 6 7 8\n", "value 19: group mode above 1"},
      {"2 " + keyRow(0) + " 0xFFFF 0 1 2 3 4 5 6 7\n", "value 19: the groups are not whole groups of 8"},
      {"2 " + keyRow(0) + groups + "\n", "value 4: a value names no group"},
      {"@raw {00 00 00 00 00 00 00 00}\n", "value 0: empty"},
      {"@raw {00 00 00 00 10 00 00 00}\n", "16 values at 0 run past the table's 0 bytes"},
  };
  for (const Case& c : cases) {
    const std::string error = load("", c.text);
    // The message must begin with the table and row; the rule is then looked for anywhere in it.
    EXPECT_EQ(error.rfind("progdata.bin: table Level_Table, row 0: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A group table whose values all name a group loads.
  std::string good = "2 0";
  // The same two groups as in the refused case, but with values of only 0 and 1, so the refusal
  // there comes from the values and not from the groups.
  for (int c = 0; c < 16; ++c) good.append(" ").append(std::to_string(c % 2));
  EXPECT_EQ(load("", good + groups + "\n"), "");
}

}  // namespace

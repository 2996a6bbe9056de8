// The stage tables' checks: a good set loads, and each rule refuses the file
// naming its table and entry.
#include "game/data/stage_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "game/data/bg_data.h"
#include "game/data/collision_data.h"
#include "game/data/progdata.h"
#include "game/data/route_data.h"
#include "game/data/script_data.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

using Tables = std::map<std::string, std::string>;

// Many stage tables need a fixed number of rows, and this fills them with equal ones. Each row
// gets its newline, so results can be joined directly, as the cases with one deviating row do. A
// count of 0 gives an empty table.
std::string repeated(const std::string& row, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += row + "\n";
  return text;
}

// Fourteen is the exact number of rows that the stage table must have, so a case using this can
// only fail on the contents of its row.
std::string stages(const std::string& row) { return repeated(row, 14); }

// A script row of raw bytes (for what the writer would not write): its
// length, then the bytes into the blob.
std::string rawScript(const std::string& hex, int length) {
  // The length is written as one hex byte, so it can go up to 255 and must match the bytes passed
  // in hex. The offset is fixed at 0, which means that the script starts the table's blob and has
  // to be its first row.
  char row[64];
  std::snprintf(row, sizeof row, "@raw {00 00 00 00 %02X 00 00 00}\n", length);
  return row + ("@blob {" + hex + "}");
}

// A small set that passes every check.
Tables good() {
  // The tables refer to each other, so changing one may break another. The scroll script names
  // route 1, layer script 1, route-point table 1 and animation set 0; the stage rows name scroll
  // script 0, route point 0 and background area 0. Routes, layer scripts, collision maps and
  // route-point tables are counted from 1, the others from 0. With a single animation set, 0 is
  // therefore valid and 1 is not.
  return {
      {"Collision_Map_Table", "1 1 \"..\" \"##\""},
      {"Layer_Script_Table", "0 0 16  1 0 1 1 1 0  2 0 0 0 0 0  0xFFFF"},
      {"Route_Table", "1057 0 5 0 0  512 4 0 0\n100 0 25 0 0"},
      {"Bg_Anim_Set_Table", "3 1 0 0 1 1 2 8 0 0 0"},
      {"Bg_Area_Table", repeated("0 1 1 -2 1 1 0 2 1 -2 510", 24)},
      {"Bg_Area7_Table", ""},
      {"Bg_Write_Table", repeated("1 256 0 2", 24)},
      {"Bg_Dig_Mask_Table", repeated("2 0 63", 5)},
      {"Item_Kind_List", "1\n4"},
      {"Route_Point_Set_Table", "0 0 1  10 10 3 0 0 11  0xFFFF 0 0  10 10 3 0 0 11"},
      {"Route_Point_Table", "72 256 3 16 0 1"},
      {"Scroll_Script_Table", "0 0 96 1  9 0 1  20 0  4 1 0  11 -1 0 2 0 512  23 0 0 10 20 5 1 7  0xFFFF"},
      {"Stage_Table", stages("0 3 3 0 0 1 0 2 \"1-01:FIELD\" 0")},
  };
}

// Only the stage tables are replaced. The fixture supplies the rest, as a full load requires every
// table of the program to be there.
std::string text(const Tables& tables) {
  kz6test::ProgDataFixture f;
  f.stages = tables;
  return f.text();
}

// Loads all tables into a local object and leaves the global one alone. An empty string means
// success.
std::string loadError(const Tables& tables) {
  ProgData data;
  std::string error;
  if (data.load(mkdisc::writeProgData(mkdisc::parseProgData(text(tables), "stage.txt")), error)) return "";
  return error;
}

TEST(StageData, AGoodSetLoadsAndReadsBack) {
  std::string error;
  // Goes into the global Prog_data(), because the accessors checked below read from there.
  ASSERT_TRUE(Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text(good()), "stage.txt")), error))
      << error;
  EXPECT_EQ(Route_count(), 2u);
  uint32_t segments = 0;
  ASSERT_NE(Route_records(1, &segments), nullptr);
  EXPECT_EQ(segments, 2u);
  // Route numbers start at 1, so with two routes both 0 and 3 lie outside and give null.
  EXPECT_EQ(Route_records(0), nullptr);
  EXPECT_EQ(Route_records(3), nullptr);
  CollisionMap map;
  ASSERT_TRUE(Collision_map(1, &map));
  // A map of size 1 x 1 has two columns of two cells. The entries begin with one start position
  // per column, followed by the four cells column by column, so index 2 + 1 is column 0, row 1,
  // which is the first "#" of the drawing.
  EXPECT_EQ(map.entries, 2u + 4u);
  EXPECT_EQ(map.entry(2 + 1), 93 - 88);  // column 0, row 1: solid
  // Layer 2 of the area is 2 pages wide and 1 high. Its second page, 510, is the highest number
  // accepted, as the refused case with 511 shows, and -2 is valid too.
  const BgLayerMap near = Bg_area_map(5, 2);
  EXPECT_EQ(near.width, 2);
  EXPECT_EQ(near.height, 1);
  EXPECT_EQ(near.page(0), -2);
  EXPECT_EQ(near.page(1), 510);  // column 1 of a one-row map
  EXPECT_EQ(Bg_area_map(5, 1).page(0), 0);
  EXPECT_EQ(Bg_write_list_size(3), 1u);
  EXPECT_EQ(Bg_write_list_entry(3, 0).x, 256);
  // Row 4 is the last of the five masks, and 63 is the highest offset that one may hold.
  EXPECT_EQ(Bg_dig_mask_code(4, 1), 63);
  EXPECT_TRUE(Stage_table_present());
  // Record 13 is the last of the fourteen and area 0 its only entry, so this reads the far end of
  // the table.
  EXPECT_EQ(Stage_record_area(13, 0).startPosition, 0);
  EXPECT_STREQ(Stage_record_area(13, 0).label, "1-01:FIELD");
  EXPECT_EQ(Layer_script(1).length, 34u);
  // There is no fixture class to do this, and a later test would otherwise find the stages still
  // loaded.
  Prog_data().clear();
}

TEST(StageData, EveryRuleRefusesNamingItsTableAndEntry) {
  // Each case names one table and the rows that replace it in the good set. The numbers sit just
  // past a limit where there is one: event table 26, music 20, area 24, item kind 92. Where the
  // writer would reject or correct the fault, raw bytes are used. Byte positions count within the
  // script: an opening opcode with two operands fills 6 bytes, so the branch behind it is at byte
  // 6, and its target 3 falls inside that first opcode.
  struct Case {
    const char* table;
    std::string rows;
    const char* message;
  } cases[] = {
      {"Collision_Map_Table", "@raw {00 00 01 00 00 00 00 00 00 00 00 00}",
       "table Collision_Map_Table, row 0: map 1: a map of 0 x 1"},
      {"Collision_Map_Table", "1 1 \"..\" \"##\"\n@raw {01 00 01 00 0C 00 00 00 02 00 00 00}\n@blob {00 00 06 00}",
       "table Collision_Map_Table, row 1: map 2: column 1's 2 cells from entry 7 run past the map's 2 entries"},
      {"Layer_Script_Table", rawScript("08 00 00 00 FF FF", 6),
       "table Layer_Script_Table, row 0: layer script 1, byte 0: opcode 8"},
      {"Layer_Script_Table", rawScript("00 00 00 00 10 00", 6),
       "row 0: layer script 1: the script ends at byte 6 without its end opcode"},
      {"Layer_Script_Table", "1 0 2 1 1 0 0xFFFF", "row 0: layer script 1, byte 0: collision map 2, the table has 1"},
      {"Layer_Script_Table", "1 0 1 2 1 0 0xFFFF", "layer script 1, byte 0: a 2 x 1 header for collision map 1"},
      {"Layer_Script_Table", "0 0 0  2 0 0 0 0 3  0xFFFF",
       "table Layer_Script_Table, row 0: layer script 1, byte 6: a branch to byte 3, which starts no opcode"},
      {"Layer_Script_Table", "0 0 0  2 0 0 0 0 30  0xFFFF", "layer script 1, byte 6: a branch to byte 30"},
      {"Route_Table", "1057 0 5 0 0  512 36 0 0", "table Route_Table, row 0: route 1: segment 1 has shape 36"},
      {"Route_Table", "1057 0 5 0 0\n1057 0 -2 0 0", "table Route_Table, row 1: route 2: segment 0 has shape -2"},
      {"Route_Table", "1057 3 5 0 0", "route 1: the first segment starts at 3, not 0"},
      {"Route_Table", "1057 0 5 0 0  512 5 0 0  512 5 0 0", "route 1: segment 2 starts at 512, not past"},
      {"Route_Table", "1057", "table Route_Table, row 0: route 1: 0 segments"},
      {"Bg_Anim_Set_Table", "3 1 0 0 1 1 9 8 0 0 0", "table Bg_Anim_Set_Table, row 0: entry 0 has 9 frames"},
      {"Bg_Anim_Set_Table", "3 1 0 0 5 2 2 8 0 0 0", "table Bg_Anim_Set_Table, row 0: entry 0 places 5 x 2 tiles"},
      {"Bg_Anim_Set_Table", "3 0x0C 0 0 1 1 2 8 0 0 0", "row 0: entry 0 has flags 0xc"},
      {"Bg_Area_Table", repeated("0 1 1 -2 1 1 0 2 1 -2 510", 23),
       "table Bg_Area_Table: 23 rows, the game has 24 background areas"},
      {"Bg_Area_Table", repeated("0 1 1 -2 1 1 0 2 1 -2 511", 24),
       "table Bg_Area_Table, row 0: layer 2, column 1, row 0: page 511"},
      {"Bg_Area_Table", repeated("1 1 1 -2 1 1 0 2 1 -2 510", 24), "row 0: animation set 1, the table has 1"},
      {"Bg_Area7_Table", repeated("0 0 0 -2", 20) + repeated("3 0 0 -2", 40),
       "table Bg_Area7_Table, row 20: map index 3, layer 1's map of area 7 has 1 pages"},
      {"Bg_Area7_Table", repeated("0 0 0 511", 60), "table Bg_Area7_Table, row 0: starting state 511"},
      {"Bg_Write_Table", repeated("1 0 0 3", 24), "table Bg_Write_Table, row 0: entry 0 is on layer 3"},
      {"Bg_Dig_Mask_Table", repeated("1 64", 5), "table Bg_Dig_Mask_Table, row 0: offset 64"},
      {"Item_Kind_List", "1\n92", "table Item_Kind_List, row 1: item kind 92"},
      {"Route_Point_Set_Table", "5 0 0  1 1 3 0 0 11  3 0 0 1 1 3 0 0 11",
       "table Route_Point_Set_Table, row 0: route-point table 1: row 1's threshold 3 falls below 5"},
      {"Route_Point_Set_Table", "0 0 1  1 1 3 0 0 11", "route-point table 1: the last row's threshold is 0"},
      {"Route_Point_Set_Table", "0xFFFF 0 2  1 1 3 0 0 11", "route-point table 1: row 0 names item 2"},
      {"Route_Point_Table", "72 256 4 16 0 1", "table Route_Point_Table, row 0: flags 0x4"},
      {"Scroll_Script_Table", "0 0 96 3  0xFFFF", "table Scroll_Script_Table, row 0: scroll script 0, byte 0: route 3"},
      {"Scroll_Script_Table", rawScript("1D 00 FF FF", 4), "scroll script 0, byte 0: opcode 29, the opcodes are 0-28"},
      {"Scroll_Script_Table", "9 0 2  0xFFFF", "scroll script 0, byte 0: layer script 2, the table has 1"},
      {"Scroll_Script_Table", "9 4 1  0xFFFF", "scroll script 0, byte 0: layer 4, not 0-3"},
      {"Scroll_Script_Table", "11 100 0 3 1 0 0  0xFFFF",
       "scroll script 0, byte 0: a scroll lock of 3 halfwords, its kind needs 5"},
      {"Scroll_Script_Table", "20 1  0xFFFF", "scroll script 0, byte 0: animation set 1"},
      {"Scroll_Script_Table", "4 2 0  0xFFFF", "scroll script 0, byte 0: route-point table 2"},
      {"Scroll_Script_Table", "24 80 80 0 1  0xFFFF", "scroll script 0, byte 0: a zoom that moves by steps of 0"},
      {"Scroll_Script_Table", "23 0 0 10 20 235 0  0xFFFF", "scroll script 0, byte 0: an enemy id of 235 or more"},
      {"Scroll_Script_Table", rawScript("12 00 01 00", 4),
       "scroll script 0: the script ends at byte 4 without its end opcode"},
      {"Scroll_Script_Table", rawScript("17 00 08 09 00 00 00 00 00 00 00 00 FF FF", 14),
       "scroll script 0, byte 0: opcode 23's operands run past"},
      {"Stage_Table", repeated("0 3 3 0 0 1 0 2 \"1-01\" 0", 13), "table Stage_Table: 13 rows, the game has 14"},
      {"Stage_Table", stages("0 6 3 0 0 1 0 2 \"1-01\" 0"), "table Stage_Table, row 0: area 0: close kind 6"},
      {"Stage_Table", stages("0 3 8 0 0 1 0 2 \"1-01\" 0"), "area 0: reveal kind 8"},
      {"Stage_Table", stages("0 3 3 1 0 1 0 2 \"1-01\" 0"), "area 0: scroll script 1, the table has 1"},
      {"Stage_Table", stages("0 3 3 0 1 1 0 2 \"1-01\" 0"), "area 0: route point 1, the table has 1"},
      {"Stage_Table", stages("0 3 3 0 0 26 0 2 \"1-01\" 0"), "area 0: event table 26"},
      {"Stage_Table", stages("0 3 3 0 0 1 0 20 \"1-01\" 0"), "area 0: music 20"},
      {"Stage_Table", stages("0 3 3 0 0 1 0 2 \"1-01\" 24"), "area 0: background area 24"},
      {"Stage_Table", stages("0"), "table Stage_Table, row 0: 0 entries, from 1 to 32 allowed"},
      {"Stage_Table",
       repeated("0 3 3 0 0 1 0 2 \"1-01\" 0", 8) + "0 3 3 0 0 1 0 2 \"8-01\" 0\n" +
           repeated("0 3 3 0 0 1 0 2 \"1-01\" 0", 5),
       "table Stage_Table, row 8: record 8 is record 6 again, and differs from it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Starts again from the good set, so faults do not pile up and the other tables stay valid.
    // The references between tables matter here: an error about a scroll script's route, for
    // instance, needs a valid route table to be compared with.
    Tables tables = good();
    tables[c.table] = c.rows;
    const std::string error = loadError(tables);
    // The file name must stand at the very front, while the message may begin further in. Several
    // cases leave out the table name and give only the part that matters to them.
    EXPECT_EQ(error.rfind("progdata.bin: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(StageData, AllStageTablesEmptyIsADiscWithoutStages) {
  Tables tables;
  // Takes the table names from good(), so a stage table added there is covered here as well. Each
  // one is present but has no rows. The fixed row counts therefore apply only to sets with stages:
  // 13 stage rows are refused, while none in any table is accepted.
  for (const auto& [name, rows] : good()) tables[name] = "";
  EXPECT_EQ(loadError(tables), "");
}

}  // namespace

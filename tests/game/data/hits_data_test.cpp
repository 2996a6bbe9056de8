// The hit definitions, the enemy kind classes and the motion scripts as the
// program data holds them: what the load gives and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "game/data/enemy_kind.h"
#include "game/data/hit_def.h"
#include "game/data/motion_data.h"
#include "game/data/progdata.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

// The load of one table alone; its error, or "".
std::string loadOnly(const TableDef& def, const std::string& text) {
  // Naming one table lets the text leave out the others. Text the parser refuses throws; only the
  // loader's refusal comes back as a string.
  const TableDef* const defs[] = {&def};
  std::string error;
  Prog_data().clear();
  if (!Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text, "tables.txt")), error, defs)) return error;
  return "";
}

class WorldData : public ::testing::Test {
 protected:
  // The program data is one shared object, so a table left loaded would show in the next test.
  void TearDown() override { Prog_data().clear(); }
};

TEST_F(WorldData, HitDefinitionsComeWithTheirFactorsAndBoxes) {
  // A row is key, side flags, fixed damage and mode, then the bounds as x, y, width and height.
  // The first row adds five factor values and two boxes; the second has neither list.
  ASSERT_EQ(loadOnly(kHitDefTable,
                     "[Hit_Def_Table]\n"
                     "4 2 0 1  -8 0 16 32  factors 256 13 128 25 0  boxes -8 0 16 8 -4 8 8 24\n"
                     "0 1 16 0  -4 -4 8 8\n"),
            "");
  ASSERT_EQ(Hit_def_count(), 2u);
  const HIT_DEF* a = Hit_def_get(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->key, 4);
  EXPECT_EQ(a->sideFlags, 2);
  EXPECT_EQ(a->mode, 1);
  EXPECT_EQ(a->bounds.h, 32);
  ASSERT_NE(a->factors, nullptr);
  // The load closes the five values with kFactorEnd, which readers need to find the end.
  const uint16_t factors[] = {256, 13, 128, 25, 0, kFactorEnd};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a->factors[i], factors[i]) << i;
  EXPECT_EQ(a->boxes[1].y, 8);
  EXPECT_EQ(a->boxes[1].h, 24);
  // Two boxes were given, so the third entry is the end marker.
  EXPECT_EQ(a->boxes[2].x, kHitBoxEnd);
  EXPECT_EQ(a->boxes[2].h, kHitBoxEnd);
  const HIT_DEF* b = Hit_def_get(1);
  EXPECT_EQ(b->fixedDamage, 16);
  // The two missing lists differ: no factors is a null pointer, no boxes is a list holding just
  // its marker.
  EXPECT_EQ(b->factors, nullptr);
  EXPECT_EQ(b->boxes[0].x, kHitBoxEnd);  // an empty list: the bounds alone
  EXPECT_EQ(Hit_def_get(2), nullptr);
  // A new load gives new records.
  ASSERT_EQ(loadOnly(kHitDefTable, "[Hit_Def_Table]\n9 4 0 0 0 0 1 1\n"), "");
  EXPECT_EQ(Hit_def_count(), 1u);
  EXPECT_EQ(Hit_def_get(0)->key, 9);
}

TEST_F(WorldData, HitDefinitionsWhoseListsDoNotEndAreRefused) {
  // The lists are given as blob bytes, low byte first, because lists written as text get their
  // ends added. 00 01 0D 00 80 00 is 256, 13, 128 with no 0xFFFF after it.
  struct Case {
    const char* what;
    std::string rows;
    const char* error;
  } cases[] = {
      {"a factor table without its end type", "@blob {00 01 0D 00 80 00}\n3 2 0 0 0 0 8 8 factors_at 0\n",
       "row 0: the factor table at 0 does not end with the type 0xFFFF"},
      {"a factor table past the blob", "3 2 0 0 0 0 8 8 factors_at 40\n", "row 0: the factor table at 40"},
      {"a box list without its marker", "@blob {00 00 00 00 08 00 08 00}\n3 2 0 0 0 0 8 8 boxes_at 0\n",
       "row 0: box list at 0: the box list runs past the end of the blob"},
      {"a marker box with values other than 0x8000", "@blob {00 80 00 80 00 00 00 80}\n3 2 0 0 0 0 8 8 boxes_at 0\n",
       "row 0: box list at 0: a box list ends with a box whose four values are not all 0x8000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = loadOnly(kHitDefTable, "[Hit_Def_Table]\n" + c.rows);
    // The table and row are part of the match, so the message must also say where the fault lies.
    EXPECT_NE(error.find(std::string("table Hit_Def_Table, ") + c.error), std::string::npos) << error;
  }
}

TEST_F(WorldData, EnemyKindClassesAreOneRowOf235) {
  // 11 + 36 + 187 + 1 makes the 235 classes. Ids 0 to 10 are class 0, 0x0B is the first of class 1
  // and 0xEA, 234, is the last entry.
  ASSERT_EQ(loadOnly(kEnemyKindTable, "[Enemy_Kind_Table]\n{00*11 01*36 06*187 08}\n"), "");
  EXPECT_EQ(Enemy_kind_of(0x02), 0);
  EXPECT_EQ(Enemy_kind_of(0x0B), 1);
  EXPECT_EQ(Enemy_kind_of(0xEA), 8);
  // 0xEB is 235, one past the row, and gives 0 instead of reading on.
  EXPECT_EQ(Enemy_kind_of(0xEB), 0);
  // A second row is refused by the loader, a row one byte short already by the parser.
  EXPECT_NE(loadOnly(kEnemyKindTable, "[Enemy_Kind_Table]\n{00*235}\n{00*235}\n").find("2 rows"), std::string::npos);
  EXPECT_THROW(mkdisc::parseProgData("[Enemy_Kind_Table]\n{00*234}\n", "t.txt"), mkdisc::ProgDataError);
}

TEST_F(WorldData, MotionScriptsThatCouldHangOrWriteOutsideAreRefused) {
  // Word 0 of the area is the stop, so the first record starts at word 1. "angle 0" fills words 1
  // and 2, which puts the next record at word 3 and makes word 2 an operand that is no valid
  // target. "jump" counts records, "jumpword" counts words. A segment or arc of length 0 takes no
  // time, so a loop of those alone would never give the frame back.
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // empty: loads
  } cases[] = {
      {"a loop holding a wait", "angle 0 seg 0 wait 2 jump 0\n", ""},
      {"a loop holding a segment", "angle 0 seg 4 jump 0\n", ""},
      {"a loop holding an arc that travels", "arc 1 9 30 jump 0\n", ""},
      {"a loop holding an end", "end jump 0\n", ""},
      {"a loop of records that all go on", "angle 0 seg 0 arc 1 9 0 jump 0\n",
       "word 1: a loop of records that never waits, moves or ends"},
      {"a jump to itself", "jump 0\n", "a loop of records"},
      {"a jump into a record", "angle 0 jumpword 2 end\n", "word 3: a jump to word 2, which is no record start"},
      {"a jump past the area", "jumpword 99\n", "word 1: a jump to word 99"},
      {"a store into word 64", "set32 64 1 end\n", "word 1: a store into work word 64"},
      {"a store into the script position", "set8 61 0 end\n", "a store into work word 61"},
      {"a routine past the table", "call 32 end\n", "word 1: routine 32, the table holds 32"},
      {"a script going on past the area's end", "angle 0 seg 3\n", "word 3: the last record goes on past the end"},
      {"a record cut short by the area's end", "angle 0 op 2\n", "word 3: opcode 2 needs 4 words"},
      {"an area whose word 0 is no stop", "@blob {00 00 00 00}\nend\n", "word 0 is opcode 0, not the stop"},
      {"an area of part words", "@blob {FF FF FF FF 0A}\n", "holds 5 bytes, not whole words"},
      {"a script starting inside a record", "angle 0 end\n@raw {02 00 00 00}\n",
       "row 1: script start 2 is no record of the area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = loadOnly(kMotionScriptTable, "[Motion_Script_Table]\n" + c.text);
    // The empty string needs its own branch, since find("") succeeds on any error text.
    if (!*c.error)
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(SpawnRecord, TheRuleOfASpawnRecordWhereverItLies) {
  // Byte 0 is the opcode and byte 1 the length: 12 is 10 + 2 * 1, one parameter. The enemy id is
  // at byte 8, here 234, the highest allowed, and the parameter 0x1234 follows it.
  const uint8_t valid[] = {8, 12, 2, 0, 5, 0, 6, 0, 0xEA, 0, 0x34, 0x12};
  const uint8_t far[] = {8, 10, 2, 0, 5, 0, 6, 0, 0xEB, 0};
  const uint8_t odd[] = {8, 11, 2, 0, 5, 0, 6, 0, 1, 0, 0};
  const uint8_t other[] = {9, 10, 2, 0, 5, 0, 6, 0, 1, 0};
  struct Case {
    const char* what;
    const uint8_t* record;
    // The bytes left from the record's start; 11 are too few for the valid record's 12, and with 1
    // even the length byte is out of reach.
    uint32_t available;
    const char* rule;  // null: valid
  } cases[] = {
      {"a record with one parameter, id 0xEA", valid, sizeof valid, nullptr},
      {"id 0xEB", far, sizeof far, "an enemy id of 235 or more"},
      {"an odd length", odd, sizeof odd, "a spawn is not 10 + 2k bytes long"},
      {"another opcode", other, sizeof other, "a spawn record whose opcode is not 8"},
      {"one byte short of its length", valid, sizeof valid - 1, "a spawn record runs past its table or block"},
      {"no length byte", valid, 1, "a spawn record cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* rule = Spawn_record_fault(c.record, c.available);
    // A null rule means a valid record; both sides turn it into text so that a mismatch prints
    // readably.
    EXPECT_EQ(rule ? std::string(rule) : "valid", c.rule ? c.rule : "valid");
  }
}

}  // namespace

// Tests of the object banks' program data and its checks.
#include "game/data/objdata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/data/anim_calls.h"
#include "game/data/anime_script.h"
#include "game/data/objset.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/anime_asm.h"

namespace {

using kz6test::ProgDataFixture;
using ::testing::HasSubstr;

// Tests fill a fixture's banks, palettes or hit boxes, install it into the global Prog_data() and
// then ask the lookup functions, or read the error that install() returned. Emptying the global
// object after each test keeps one test's banks out of the next.
class ObjDataTest : public ::testing::Test {
 protected:
  void TearDown() override { Prog_data().clear(); }
};

TEST_F(ObjDataTest, BanksGiveTheirAnimationsAndPalettes) {
  ProgDataFixture f;
  // Three animations in bank 3: a real script, a null one and a jump back to the first. The middle
  // one checks that a null animation keeps its number while its offset is 0, so the goto is still
  // animation 2.
  f.scripts[3] = {"cell 4 0 0 0 wait 2 end", "null", "goto 0"};
  f.scripts[7] = {"hold"};
  f.palettes = {"2 100 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 0x7FFF"};
  ASSERT_EQ(f.install(), "");

  const OBJ_ANIME_TABLE* t = Obj_anime_table(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 3u);
  EXPECT_EQ(Obj_anime_script(t, 0), 1u) << "offset 0 is reserved, the first script follows it";
  EXPECT_EQ(Obj_anime_script(t, 1), 0u);
  // Valid numbers are 0 to 2, and a number past them gives the same 0 as a null animation. Callers
  // need only one test for "no script".
  EXPECT_EQ(Obj_anime_script(t, 3), 0u) << "past the table";
  uint32_t size = 0;
  const uint8_t* blob = Anime_scripts(&size);
  // Guards the read two lines down: the offset of the last script must lie inside the blob before
  // the blob is indexed with it.
  ASSERT_GT(size, Obj_anime_script(t, 2));
  EXPECT_EQ(blob[Obj_anime_script(t, 2)], kOpGoto);
  // A bank without animations has no table at all, unlike a null animation inside a bank, which
  // still has a row. Hit lists follow the same pattern: bank 3 has scripts but no hit-box sets, so
  // its list is null.
  EXPECT_EQ(Obj_anime_table(4), nullptr) << "a bank without animations";
  ASSERT_NE(Obj_anime_table(7), nullptr);
  EXPECT_EQ(Obj_hit_list(3), nullptr);

  // A palette is looked up by bank and number together, 2 and 100 here. Its 16 colors are
  // little-endian halfwords, so color 1 lies at byte 2 and color 15, the last, at byte 30. Another
  // number in the same bank, or a bank with no palettes, gives null.
  const uint8_t* colors = Palette_bank_colors(2, 100);
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(Le_u16(colors + 2), 1);
  EXPECT_EQ(Le_u16(colors + 30), 0x7FFF);
  EXPECT_EQ(Palette_bank_colors(2, 101), nullptr);
  EXPECT_EQ(Palette_bank_colors(6, 100), nullptr);

  // A reload with other data gives the new tables.
  ProgDataFixture g;
  // The second fixture has one script for bank 3 and no palettes. A count of 1 and a null palette
  // show that a load replaces the earlier tables as a whole and does not merge into them.
  g.scripts[3] = {"end"};
  ASSERT_EQ(g.install(), "");
  ASSERT_NE(Obj_anime_table(3), nullptr);
  EXPECT_EQ(Obj_anime_table(3)->count, 1u);
  EXPECT_EQ(Palette_bank_colors(2, 100), nullptr);
}

TEST_F(ObjDataTest, BadScriptsAreRefusedNamingBankAnimationAndOffset) {
  // Scripts are written in the assembler's words or, inside braces, as raw bytes. The offsets in
  // the messages count from the start of the script blob, where byte 0 is reserved, so the first
  // instruction is at 0x1. An 8-byte cell in front moves the next one to 0x9, as in the branch
  // case.
  struct Case {
    const char* what;
    std::string script;
    const char* message;
  } cases[] = {
      {"a call without a known count", "{0A A1 00 00 00} end", "animation 1, script offset 0x1: call 161"},
      {"a call past the table", "{0A E8} end", "script offset 0x1: call 232: the call table has 232 rows"},
      {"an animation past the bank", "goto 2", "script offset 0x1: animation 2: the bank has 2"},
      {"a switch row past the bank", "switch 0 2 1 0 2 5 end", "script offset 0x1: animation 5: the bank has 2"},
      {"a branch past the bank", "cell 4 0 0 0 branch 0 1 9 end", "script offset 0x9: animation 9"},
      {"variable 16", "set8 16 1 end", "variable 16: scripts have 16"},
      {"a hit-box set without a list", "hitbox 0 end", "hit-box set 0: the bank has 0"},
      {"a chance of 1 in 0", "sound_rand 1 2 0 end", "random sound with a chance of 1 in 0"},
      {"pick rows past the scripts", "{09 00 03 01 04 00 00}", "pick rows runs past the end of the scripts"},
      {"switch rows past the scripts", "{0F 00 04 00 01 00 00}", "switch rows runs past the end of the scripts"},
      {"a wait that wraps the timer", "wait 128 end", "wait 128: longer than 127 units"},
      {"palette selector 5", "cell 5 0 0 0 end", "palette selector 5 (0-4)"},
      {"no end", "cell 4 0 0 0 wait 1", "an instruction runs past the end of the scripts"},
      {"a pick row's selector", "pick 0 1 cell 9 0 0 0 end", "palette selector 9"},
      // Row 41 and its script pieces.
      {"0x80 pieces", "call 41 0 1 0 0x80 cell 4 0 0 0 wait 1 end",
       "script offset 0x1: call 41: a piece count of 128 (0x80 or more)"},
      {"a count of -1", "call 41 0 1 0 -1 end", "call 41: a piece count of 255 (0x80 or more)"},
      {"the second piece past the scripts", "call 41 0 1 0 2 cell 4 0 0 0 wait 1",
       "script offset 0x1: call pieces runs past the end of the scripts"},
      {"the skipped bytes past the scripts", "{0A 29 00 01 00 01 00 00}", "call pieces runs past the end"},
      {"operands past the scripts", "{0A 29 00 01}", "call operands runs past the end of the scripts"},
      // Piece 0 goes elsewhere; piece 1, at 1 + 2 + 10 + 10, is walked on its own.
      {"a fault only in piece 1", "call 41 0 1 0 2 goto 0 {00 00 00 00 00 00 00} cell 5 0 0 0 wait 1 end",
       "script offset 0x17: palette selector 5"},
      // Piece 1 begins in the cell's y (16, a hit-box instruction) and reads
      // the wait's opcode as its set.
      {"piece 1 in the middle of a cell", "call 41 0 1 0 2 sound 7 cell 4 0 0 8 wait 1 end {07 07 07 07 07 07}",
       "script offset 0x17: hit-box set 0: the bank has 0"},
  };
  // Every case gets its own fixture with a single faulty bank, so the error can only come from the
  // script under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgDataFixture f;
    // Animation 0 is a harmless null, so the fault lies in animation 1.
    f.scripts[5] = {"null", c.script};
    const std::string error = f.install();
    // Rows of the bank table are the bank numbers, so bank 5 is reported as row 5. The common
    // front part is checked here and the reason separately below, which keeps the case table
    // short.
    EXPECT_THAT(error, HasSubstr("progdata.bin: table Obj_Bank_Data, row 5: bank 5, animation 1, ")) << error;
    EXPECT_THAT(error, HasSubstr(c.message));
    EXPECT_FALSE(Prog_data().loaded());
  }
}

TEST_F(ObjDataTest, ScriptsThatEndEveryWayPassTheCheck) {
  // 127 pieces is the largest count a call 41 may give, as 0x80 and above are refused. The script
  // needs that many real pieces behind it because the check walks each one.
  std::string pieces127;
  for (int k = 0; k < 127; ++k) pieces127 += "cell 4 0 0 0 wait 1 ";
  pieces127 += "end";
  ProgDataFixture f;
  // All ten scripts share one bank on purpose: the animations that goto and switch name must exist
  // in the same bank. Between them they end by end, hold, next and goto, and they use both kinds
  // of loop, pick rows, and piece counts of 1, 2 and 127, so a check that is too strict shows up
  // here.
  f.scripts[9] = {
      "cell 4 none 0 0 wait 1 end",
      "cell 0 1 -3 4 hold",
      "loop 0 cell 4 0 0 0 wait 4 next",
      "loop 3 wait 1 next goto 0",
      "pick 1 2 cell 4 0 0 0 cellf 4 1 1 1 switch 2 2 5 0 6 on wait 1 end",
      "call 0 call 2 -1 4 call 23 1 2 3 4 5 6 set32 12 -1 dec 12 sound 40 {11 12 13 15} end",
      "call 41 4 0 1 0 cell 4 0 0 0 wait 1 end",
      "loop 0 call 41 4 0 1 2 cell 4 0 0 0 wait 1 cell 4 1 0 0 wait 1 next",
      "call 41 0 0 1 2 goto 0 {00 00 00 00 00 00 00} cell 4 0 0 0 wait 1 end",
      "call 41 0 0 1 127 " + pieces127,
  };
  EXPECT_EQ(f.install(), "");
}

TEST_F(ObjDataTest, OtherTablesCheckTheirRanges) {
  // Each case is a complete fixture with one fault. The blocks below only limit the scope of f,
  // which is copied into the list.
  struct Bad {
    const char* what;
    ProgDataFixture f;
    const char* message;
  };
  std::vector<Bad> bad;
  {
    ProgDataFixture f;
    // The first number is the palette bank and the second the palette within it, followed by 16
    // colors. Bank 6 is out of range here, and in the next case number 512, since a bank's 512
    // palettes are numbered 0 to 511.
    f.palettes = {"6 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
    bad.push_back({"a palette of bank 6", f, "table Palette_Bank_Table, row 0: palette bank 6"});
  }
  {
    ProgDataFixture f;
    f.palettes = {"1 512 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
    bad.push_back({"palette 512", f, "row 0: palette 512: a bank holds 512"});
  }
  {
    ProgDataFixture f;
    f.palettes = {"1 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "1 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"};
    // The error names the second of the two rows, because the first is valid until its pair turns
    // up.
    bad.push_back({"a palette twice", f, "row 1: palette 5 of bank 1 is given twice"});
  }
  {
    ProgDataFixture f;
    // The heading alone is enough: a table counts as given twice even if the repeat has no rows.
    f.tail = "[Hit_Box_List]\n";  // a second Hit_Box_List table
    bad.push_back({"a table twice", f, "table Hit_Box_List: given twice"});
  }
  {
    ProgDataFixture f;
    f.scripts[2] = {"end"};
    f.tail = "[Anime_Script_Table]\n";
    bad.push_back({"script table twice", f, "given twice"});
  }
  for (Bad& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_THAT(b.f.install(), HasSubstr(b.message));
  }

  // Hand-made directory faults of the banks table.
  auto withBanks = [](const std::string& rows) {
    ProgDataFixture f;
    std::string text = f.text();
    const size_t at = text.find("[Obj_Bank_Data]\n");
    const size_t end = text.find("[Palette_Bank_Table]");
    return text.substr(0, at) + "[Obj_Bank_Data]\n" + rows + text.substr(end);
  };
  std::string rows;
  // One row short of the full count. On its own the text has 132 banks and fails on the number;
  // with one more row it has 133, and that last row, number 132, carries the fault under test.
  for (int b = 0; b < kObjBanks - 1; ++b) rows += "0 0 0 0\n";
  struct Raw {
    const char* what;
    std::string text;
    const char* message;
  } raw[] = {
      {"132 banks", withBanks(rows), "table Obj_Bank_Data: 132 banks, the program has 133"},
      {"animations past the script rows", withBanks(rows + "0 1 0 0\n"),
       "row 132: animations 0 + 1 lie past the 0 rows of Anime_Script_Table"},
      {"hit sets past the list", withBanks(rows + "0 0 3 1\n"), "row 132: hit-box sets 3 + 1 lie past"},
  };
  for (const Raw& r : raw) {
    SCOPED_TRACE(r.what);
    std::string error;
    // The text goes through the writer and into load() directly, as install() would build the
    // tables from the fixture and not from the edited text.
    EXPECT_FALSE(Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(r.text, "t")), error));
    EXPECT_THAT(error, HasSubstr(r.message));
  }

  // A script offset past the blob.
  ProgDataFixture f;
  std::string text = f.text();
  const size_t at = text.find("[Hit_Box_List]\n");
  // The extra row goes in just before the next heading and so ends the script table. It points at
  // offset 9 while the blob is empty. No bank uses the row, yet it is refused: offsets are checked
  // for the table itself and not only when a bank reaches them.
  std::string pastBlob = text.substr(0, at) + "@raw {09 00 00 00}\n" + text.substr(at);
  std::string error;
  EXPECT_FALSE(Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(pastBlob, "t")), error));
  EXPECT_THAT(error, HasSubstr("table Anime_Script_Table, row 0: script offset 0x9 lies past the 0 bytes"));
  // A hit-box set naming a row past Hit_Def_Table.
  ProgDataFixture hits;
  hits.hitDefs = "4 2 0 0 -8 0 16 16\n5 2 0 0 -8 0 16 16\n";
  // Set 0 of bank 9 names hit definition 1 and set 1 names definition 0. The reversed order shows
  // that the lookup returns the stored number and not the set's own position.
  hits.hitSets[9] = {1, 0};
  ASSERT_EQ(hits.install(), "");
  ASSERT_NE(Obj_hit_list(9), nullptr);
  EXPECT_EQ(Obj_hit_index(Obj_hit_list(9), 0), 1);
  EXPECT_EQ(Obj_hit_index(Obj_hit_list(9), 1), 0);
  // With two definitions the valid numbers are 0 and 1, so 2 is the first that fails. The row in
  // the error is the position in Hit_Box_List, here the bank's second set.
  hits.hitSets[9] = {1, 2};
  EXPECT_THAT(hits.install(), HasSubstr("table Hit_Box_List, row 1: HIT_DEF 2: Hit_Def_Table has 2 rows"));
}

// The call table is part of the program and not of the loaded data, so this needs neither a
// fixture nor a clear. The script check relies on these byte counts to step over a call's
// operands; a wrong count would make it read the next instruction from the wrong place.
TEST(AnimCalls, OperandCountsAndOwnersFollowTheRoutines) {
  struct Row {
    uint32_t index;
    int bytes;
    // Negative counts are marks and not sizes. Call 161 has -1, and a script using it is refused
    // for want of a known count; call 41 has -2, as its length depends on the piece count in its
    // operands.
    uint8_t owner;
  } rows[] = {
      {0, 0, kOwnerCore},       {1, 0, kOwnerCore},       {2, 2, kOwnerPlayers},     {3, 6, kOwnerPlayers},
      {5, 6, kOwnerPlayers},    {9, 3, kOwnerPlayers},    {11, 2, kOwnerPlayers},    {13, 3, kOwnerPlayers},
      {14, 4, kOwnerPlayers},   {15, 4, kOwnerPlayers},   {16, 0, kOwnerPlayers},    {17, 0, kOwnerVehicles},
      {19, 2, kOwnerVehicles},  {22, 0, kOwnerVehicles},  {30, 2, kOwnerVehicles},   {32, 0, kOwnerVehicles},
      {23, 6, kOwnerCore},      {27, 2, kOwnerCore},      {28, 0, kOwnerVehicles},   {29, 0, kOwnerCore},
      {41, -2, kOwnerWorld},    {42, 2, kOwnerWorld},     {45, 2, kOwnerWorld},      {66, 1, kOwnerSoldiers},
      {68, 1, kOwnerSoldiers},  {75, 0, kOwnerBosses},    {78, 0, kOwnerSoldiers},   {118, 0, kOwnerSoldiers},
      {123, 0, kOwnerSoldiers}, {139, 0, kOwnerMachines}, {140, -1, kOwnerSoldiers}, {154, 1, kOwnerLater},
      {156, 2, kOwnerAliens},   {161, -1, kOwnerAliens},  {167, -1, kOwnerAliens},   {168, 0, kOwnerAliens},
      {193, 1, kOwnerLater},    {205, 0, kOwnerCore},     {219, 1, kOwnerLater},     {230, 0, kOwnerCore},
      {231, 0, kOwnerScreens},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(Anim_call_operand_bytes(r.index), r.bytes);
    EXPECT_EQ(Anim_call_info(r.index).owner, r.owner);
  }
  // Call 78 shares its routine with 60, and -1 says that a call is no alias.
  EXPECT_EQ(Anim_call_info(78).aliasOf, 60);
  EXPECT_EQ(Anim_call_info(60).aliasOf, -1);
  // 232 is the first index past the table's 232 rows and must give the unknown mark without
  // reading beyond them.
  EXPECT_EQ(Anim_call_operand_bytes(232), kAnimOperandsUnknown);
}

}  // namespace

// Tests of the animation-script assembler.
#include "tools/mkdisc/lib/anime_asm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/mkdisc/lib/progdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each case lists every byte a text assembles to, opcode first, with 16-bit values high byte
// first: sound 300 ends in 01 2C. cell and cellf share opcode 1, but cell takes its offsets in
// pixels and stores them doubled (-3 becomes FF FA, 5 becomes 10), while cellf stores them as
// written (-5 becomes FF FB). A cell of none is stored as FF FF. With call 41 a last operand of 2
// instead of 0 puts six zero bytes before the next event.
TEST(AnimeAsm, EachMnemonicLaysOutItsOpcode) {
  struct Case {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"wait 3", {0, 3}},
      {"hold", {0, 0}},
      {"cell 4 7 -3 5", {1, 4, 0, 7, 0xFF, 0xFA, 0, 10}},
      {"cell 2 none 0 0", {1, 2, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"cellf 0 1 -5 3", {1, 0, 0, 1, 0xFF, 0xFB, 0, 3}},
      {"loop 3 next end", {2, 3, 3, 4}},
      {"sound 300", {5, 1, 0x2C}},
      {"sound_rand 1 2 5", {6, 0, 1, 0, 2, 5}},
      {"nop", {7}},
      {"branch 3 -1 258", {8, 3, 0xFF, 1, 2}},
      {"pick 2 2 cell 4 1 0 0 cellf 4 2 1 0", {9, 2, 2, 1, 4, 0, 1, 0, 0, 0, 0, 1, 4, 0, 2, 0, 1, 0, 0}},
      {"call 0", {10, 0}},
      {"call 2 -4 8", {10, 2, 0xFC, 8}},
      {"call 41 4 0 1 0", {10, 41, 4, 0, 1, 0}},
      {"call 41 4 0 1 2 wait 1", {10, 41, 4, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"set8 1 200 set16 2 0x1234 set32 3 -2", {11, 1, 200, 12, 2, 0x12, 0x34, 13, 3, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"dec 5", {14, 5}},
      {"switch 1 2 7 3 8 on", {15, 1, 2, 0, 7, 0, 3, 0, 8, 0xFF, 0xFF, 0, 0}},
      {"hitbox 2", {16, 2}},
      {"goto 513", {20, 2, 1}},
      {"{11 12 FF} end", {0x11, 0x12, 0xFF, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The whole vector is compared, so a missing or surplus byte fails as surely as a wrong one.
    EXPECT_EQ(mkdisc::assembleAnimeScript(c.text), c.bytes);
  }
}

// The limits come from the stored width: a wait count has one byte, so 256 is one too many, and a
// pixel offset of 16384 doubles to 32768, one past the signed 16-bit maximum.
TEST(AnimeAsm, WhatCannotBeLaidOutIsRefused) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"jump 3", "unknown mnemonic 'jump'"},
      {"call 161 0 0 0", "call 161: its operand count is not known (give the bytes raw)"},
      {"pick 0 1 wait 1", "pick row 0: expected cell or cellf"},
      {"wait 256", "256 does not fit a wait"},
      {"call 2 1", "the row ends where a byte should follow"},
      {"cell 4 0 16384 0", "does not fit an x offset in pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      mkdisc::assembleAnimeScript(c.text);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test by itself.
      ADD_FAILURE() << "assembled";
    } catch (const mkdisc::ProgDataError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
    }
  }
}

// A low byte of 0x80 or more sign-extends to FFxx and swamps the high byte: 00 80 becomes FF80,
// which is -128. Values whose high byte is already FF survive, as does 01 7F (383), whose low byte
// is below 0x80.
TEST(AnimeAsm, ABlockOffsetThatReadsOtherwiseIsRefused) {
  // Rows 3-5 read each offset as (high << 8) | the sign-extended low byte.
  struct Case {
    const char* text;
    const char* refusal;  // null: assembled
  } cases[] = {
      {"call 3 0 64 0 16 0 10", nullptr},
      {"call 3 0 64 -1 -16 -1 -128", nullptr},  // -16, -128: as written
      {"call 4 0 0 1 0x7F 0 0", nullptr},       // 383
      {"call 5 0 0 0 0 0xFF 0xFF", nullptr},    // -1
      {"call 2 0 0x80", nullptr},               // not a block
      {"call 23 0 0 0 0x80 0 0", nullptr},      // the core's skip reads nothing
      {"call 3 0 64 0 0x80 0 0", "offset 0: call 3's x offset 00 80 (128) reads as -128"},
      {"call 4 0 0 0 0 1 0xF0", "offset 0: call 4's y offset 01 F0 (496) reads as -16"},
      {"wait 1 call 5 0 0 0x7F 0xFF 0 0", "offset 2: call 5's x offset 7F FF (32767) reads as -1"},
      {"call 3 0 0 0xFE 0x80 0 0", "reads as -128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      mkdisc::assembleAnimeScript(c.text);
      EXPECT_EQ(c.refusal, nullptr) << "assembled";
    } catch (const mkdisc::ProgDataError& e) {
      // An assertion rather than an expectation, because HasSubstr must not be given a null
      // refusal.
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.refusal));
    }
  }
}

TEST(AnimeAsm, AFileNamesTheBankAnimationAndOffsetOfARefusedBlock) {
  // Bank 0 has rows 0-1, bank 1 none, bank 2 rows 2-4: row 3 is bank 2's
  // animation 1. The bank table comes after the scripts.
  const std::string scripts =
      "[Anime_Script_Table]\nhold\nhold\nhold\nwait 2 cell 4 0 0 0 call 3 0 0 0 0 0 0xC0 end\nhold\n";
  const std::string banks = "[Obj_Bank_Data]\n0 2 0 0\n2 0 0 0\n2 3 0 0\n";
  try {
    mkdisc::parseProgData(scripts + banks, "f.txt");
    ADD_FAILURE() << "parsed";
  } catch (const mkdisc::ProgDataError& e) {
    // Offset 10 is the 2 bytes of the wait plus the 8 of the cell, and the animation is row 3 less
    // the bank's first row 2.
    EXPECT_STREQ(e.what(), "f.txt:5: bank 2, animation 1, offset 10: call 3's y offset 00 C0 (192) reads as -64");
  }
  // Without a bank covering the row the row is named.
  try {
    mkdisc::parseProgData(scripts, "f.txt");
    ADD_FAILURE() << "parsed";
  } catch (const mkdisc::ProgDataError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("animation row 3 (no bank), offset 10"));
  }
}

}  // namespace

// Tests of the text layer.
#include "game/core/textlayer.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/shared.h"
#include "game/core/sys_work.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

constexpr uint16_t kPlain = 3;  // bank 3, palette 0

class TextLayerTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    for (uint16_t& c : Fix_cells) c = kMarker;
  }
  void TearDown() override {
    Prog_data().clear();
    CoreTest::TearDown();
  }
  static constexpr uint16_t kMarker = 0xABCD;
  static uint16_t at(int column, int row) { return Fix_cells[Fix_index(column, row)]; }
  // The characters of a row from a column on, '.' for an untouched cell.
  static std::string row(int column, int row, int n) {
    std::string s;
    for (int c = column; c < column + n; ++c) {
      const uint16_t v = at(c, row);
      s += v == kMarker ? '.' : static_cast<char>(v & 0xFF);
    }
    return s;
  }
};

TEST_F(TextLayerTest, CellsAndRectanglesKeepToTheLayer) {
  Fix_dirty = 0;
  EXPECT_EQ(Fix_put(nullptr, 0, kPlain, 'A'), 32) << "index 0 advances but is never written";
  EXPECT_EQ(Fix_cells[0], kMarker);
  EXPECT_EQ(Fix_dirty, 0);
  EXPECT_EQ(Fix_put(nullptr, Fix_index(2, 3), 0x50A, 'Z'), Fix_index(3, 3));
  EXPECT_EQ(at(2, 3), 0x5A5A) << "palette 5 in bits 12-15, bank 10, the character";
  EXPECT_EQ(Fix_dirty, 1);

  EXPECT_EQ(Fix_fill(Fix_index(1, 1), 0x7000, 2, 3), Fix_index(3, 1));
  EXPECT_EQ(at(2, 3), 0x7000);
  EXPECT_EQ(at(3, 1), kMarker);
  EXPECT_EQ(at(1, 4), kMarker);

  Fix_put_block(Fix_index(10, 5), 0x100, 3, 2);
  EXPECT_EQ(at(10, 5), 0x100);
  EXPECT_EQ(at(12, 5), 0x102);
  EXPECT_EQ(at(11, 6), 0x111);

  // The second block starts where the first ended, plus its own offset.
  const FIX_BLOCK blocks[] = {{1, 0x200, 0x0201}, {2, 0x300, 0x0102}, {-1, 0, 0}};
  Fix_put_blocks(Fix_index(20, 10), blocks);
  EXPECT_EQ(at(20, 11), 0x200);
  EXPECT_EQ(at(21, 11), 0x201);
  EXPECT_EQ(at(22, 13), 0x300);
  EXPECT_EQ(at(22, 14), 0x310);

  EXPECT_EQ(Fix_put_2x2(Fix_index(5, 20), 0x40), Fix_index(7, 20));
  EXPECT_EQ(at(5, 20), 0x40);
  EXPECT_EQ(at(5, 21), 0x50);
  EXPECT_EQ(at(6, 20), 0x41);
  EXPECT_EQ(at(6, 21), 0x51);

  // 'K' (0x4B): 0x800 + 256 + 2 * 3 + 32 * 4 = 0x986, palette 2.
  Fix_put_big(Fix_index(39, 8), 0x200, 'K');
  EXPECT_EQ(at(39, 8), 0x2986);
  EXPECT_EQ(at(39, 9), 0x2996);
  // The last cell: the other three lie past the layer and are dropped.
  EXPECT_EQ(Fix_put_big(static_cast<uint16_t>(kFixCells - 1), 0, 'A'), kFixCells - 1 + 64);
  EXPECT_EQ(Fix_cells[kFixCells - 1], 0x800 + 2 * 1 + 32 * 4);
}

TEST_F(TextLayerTest, ClearAndBlack) {
  Sys_work()->captionShown = 1;
  Fix_clear();
  EXPECT_EQ(at(0, 0), kFixBlack);
  EXPECT_EQ(at(39, 31), kFixBlack);
  EXPECT_EQ(at(17, 1), kFixEmpty);
  EXPECT_EQ(at(17, 30), kFixEmpty);
  EXPECT_EQ(Sys_work()->captionShown, 0);
  Fix_fill_black();
  EXPECT_EQ(at(17, 15), kFixBlack);
}

TEST_F(TextLayerTest, Numbers) {
  struct Case {
    uint16_t value;
    bool zeros;
    int n;
    const char* shown;
  } const cases[] = {
      {7, false, 3, "  7"},         {7, true, 3, "007"},         {0, false, 3, "  0"},
      {65535, false, 7, "  65535"}, {65535, true, 7, "0065535"},
  };
  for (const Case& c : cases) {
    for (uint16_t& v : Fix_cells) v = kMarker;
    EXPECT_EQ(Fix_print_num(c.value, Fix_index(1, 4), kPlain, c.zeros, c.n), Fix_index(1 + c.n, 4));
    EXPECT_EQ(row(1, 4, c.n), c.shown) << c.value;
  }

  EXPECT_EQ(Fix_print_num_left(42, Fix_index(1, 5), kPlain, false, 5), Fix_index(3, 5));
  EXPECT_EQ(row(1, 5, 3), "42.");
  Fix_print_num_left(42, Fix_index(1, 6), kPlain, true, 5);
  EXPECT_EQ(row(1, 6, 5), "00042");
  Fix_print_num_left(0, Fix_index(1, 7), kPlain, false, 4);
  EXPECT_EQ(row(1, 7, 2), "0.") << "the last digit always shows";

  const uint8_t bcd[3] = {0x56, 0x34, 0x12};
  Fix_print_bcd(bcd, Fix_index(1, 8), kPlain, false, 6);
  EXPECT_EQ(row(1, 8, 6), "123456");
  const uint8_t five[3] = {0x05, 0x00, 0x00};
  Fix_print_bcd(five, Fix_index(1, 9), kPlain, false, 6);
  EXPECT_EQ(row(1, 9, 6), "     5");
  Fix_print_bcd(five, Fix_index(1, 10), kPlain, true, 6);
  EXPECT_EQ(row(1, 10, 6), "000005");
  // The writer form takes the data at its most significant byte.
  Fix_print_bcd_fn(&bcd[2], Fix_put, Fix_index(1, 11), kPlain, false, 6);
  EXPECT_EQ(row(1, 11, 6), "123456");
  Fix_print_bcd_fn(&bcd[1], Fix_put, Fix_index(1, 12), kPlain, false, 3);
  EXPECT_EQ(row(1, 12, 3), "456") << "odd n: the high byte's low nibble leads";

  // Hexadecimal in storage order; leading zero nibbles take no cell.
  const uint8_t hex[2] = {0x0A, 0xB3};
  EXPECT_EQ(Fix_print_hex(hex, Fix_index(1, 13), kPlain, 4), Fix_index(4, 13));
  EXPECT_EQ(row(1, 13, 4), "AB3.");
  Fix_print_hex(hex, Fix_index(1, 14), kPlain, 3);
  EXPECT_EQ(row(1, 14, 3), "AB3") << "odd n: the first byte's low nibble leads";
  const uint8_t zero[1] = {0};
  Fix_print_hex(zero, Fix_index(1, 15), kPlain, 2);
  EXPECT_EQ(row(1, 15, 2), "0.");
}

TEST_F(TextLayerTest, EscapeCodesMoveThePenAndChangeTheAttribute) {
  EXPECT_EQ(Fix_print_str("\\l\x05\x0a"
                          "AB\\nC",
                          Fix_index(1, 1), kPlain),
            Fix_index(6, 11));
  EXPECT_EQ(at(5, 10) & 0xFF, 'A');
  EXPECT_EQ(at(6, 10) & 0xFF, 'B');
  EXPECT_EQ(at(5, 11) & 0xFF, 'C');

  // \r goes back to the line start: W lands on X, then a backslash.
  Fix_print_str("X\\p\x07Y\\c\x02Z\\rW\\\\", Fix_index(2, 20), kPlain);
  EXPECT_EQ(at(2, 20), 0x7257) << "palette 7 and bank 2 stay after the codes";
  EXPECT_EQ(at(3, 20), 0x725C);
  EXPECT_EQ(at(4, 20), 0x725A);
  EXPECT_EQ(Fix_text_len("\\l\x05\x0a"
                         "AB\\nC\\p\x01\\\\"),
            4);

  for (uint16_t& v : Fix_cells) v = kMarker;
  Fix_print_n_fn("ABCDEF", Fix_put, Fix_index(1, 2), kPlain, 3);
  EXPECT_EQ(row(1, 2, 5), "ABC..");
  // A code cut short by the end of the string ends it.
  EXPECT_EQ(Fix_print_str("Q\\l\x05", Fix_index(1, 3), kPlain), Fix_index(2, 3));
  const char* digits = "123x";
  EXPECT_EQ(Fix_parse_number(&digits), 123);
  EXPECT_EQ(*digits, '3') << "left on the last digit";
  const char* none = "x1";
  EXPECT_EQ(Fix_parse_number(&none), 0xFFFF);
}

TEST_F(TextLayerTest, FormatterFieldsAndOneCharacterPerStep) {
  const char* hi = "HI";
  const uint8_t ten = 0x0A;
  struct Case {
    const char* format;
    const void* argument;
    const char* shown;
  } const cases[] = {
      {"<%s>", hi, "<HI>"},     {"<%2x>", &ten, "< A>"},
      {"<%02x>", &ten, "<0A>"}, {"<%1s>", hi, "<HI>"},  // the width neither cuts nor pads a string
      {"5%%.", nullptr, "5%."}, {"<%q>", hi, "<q>"},
  };
  for (const Case& c : cases) {
    for (uint16_t& v : Fix_cells) v = kMarker;
    const void* const arguments[] = {c.argument};
    EXPECT_EQ(Fix_print(c.format, Fix_put, arguments, Fix_index(1, 1), kPlain), 255);
    EXPECT_EQ(row(1, 1, static_cast<int>(std::string(c.shown).size()) + 1), std::string(c.shown) + ".") << c.format;
  }

  // A 16-bit field: the pointer at the most significant byte, lower digits
  // at lower addresses.
  const uint8_t word[2] = {0x34, 0x12};
  const void* const two[] = {&word[1], hi};
  FIX_PRINTER printer;
  Fix_printer_init("%04x %s!", Fix_put, two, &printer, Fix_index(1, 3), kPlain);
  std::string typed;
  int steps = 0;
  while (Fix_printer_step(&printer) != 255) {
    ++steps;
    typed = row(1, 3, 8);
  }
  EXPECT_EQ(typed, "1234 HI!");
  EXPECT_EQ(steps, 8) << "one character per step";
  EXPECT_EQ(Fix_printer_step(&printer), 255) << "an exhausted format stays done";

  // Fields may hold escape codes; their changes stay.
  for (uint16_t& v : Fix_cells) v = kMarker;
  const char* coloured =
      "\\p\x02"
      "A";
  const void* const one[] = {coloured};
  Fix_print("%sB", Fix_put, one, Fix_index(1, 4), kPlain);
  EXPECT_EQ(at(1, 4), 0x2341);
  EXPECT_EQ(at(2, 4), 0x2342);
}

TEST_F(TextLayerTest, CharacterMapperModes) {
  kz6test::ProgDataFixture f;
  f.charModes = {"\"H\" 0 0x41 1 0x0D40", "\"K\" 0", "\"h\" 0x300 0xE1 1 0x3E1 0x80 11 0x380 0x41 1 0x341",
                 "\"k\" 0x300"};
  f.kanji = {"3072 0x8140", "3276 0x95DF", "2090 0"};
  ASSERT_EQ(f.install(), "");
  auto sjis = [](const char* text, int column, int row, uint16_t attribute) {
    return Fix_print_sjis(text, Fix_index(column, row), attribute);
  };

  // X: two-byte codes from the kanji table, others large characters.
  EXPECT_EQ(sjis("\x95\xDF", 1, 1, 'X' | 0x100), Fix_index(3, 1));
  EXPECT_EQ(at(1, 1), 0x1000 + 3276);
  EXPECT_EQ(at(2, 2), 0x1000 + 3276 + 17);
  sjis("\x88\x9F", 1, 4, 'X');
  EXPECT_EQ(at(1, 4), 2090) << "a code not in the table takes the end row's tile";
  sjis("A", 1, 7, 'X');
  EXPECT_EQ(at(1, 7), 0x800 + 2 + 128);

  // h: one cell from the table; a voicing mark joins the katakana before it.
  EXPECT_EQ(sjis("\xB6\xDE", 1, 10, 'h'), Fix_index(2, 10));
  EXPECT_EQ(at(1, 10), 0x3E1);
  EXPECT_EQ(at(2, 10), kMarker);
  // "@" mark letter: the accented vowels' entries (128 + mark for a).
  sjis("@.a@:a@`xa@?A", 1, 11, 'h' | 0x200);
  EXPECT_EQ(at(1, 11), 0x2380);
  EXPECT_EQ(at(2, 11), 0x2381);
  EXPECT_EQ(at(3, 11), 0x2382) << "the grave accent takes one more byte";
  EXPECT_EQ(at(4, 11), 0x2341) << "another letter takes its own entry";

  // H: a 2 x 2 block from the entry, the bank with it.
  sjis("A", 1, 13, 'H');
  EXPECT_EQ(at(1, 13), 0xD40);
  EXPECT_EQ(at(2, 14), 0xD40 + 17);

  // a, 1: tall characters advancing one column.
  EXPECT_EQ(sjis("\x23", 1, 16, 'a'), Fix_index(2, 16));
  EXPECT_EQ(at(1, 16), 0xA00 + 64 + 3);
  EXPECT_EQ(at(1, 17), 0xA00 + 64 + 3 + 16);
  sjis("\x05", 1, 19, '1' | 0x300);
  EXPECT_EQ(at(1, 21), 0x3000 + 0x480 + 5 + 32);

  // Plain modes below 16, '0' and unknown modes bank 3.
  sjis("\\c0Q\\cZR\\c\x04S", 1, 23, 0);
  EXPECT_EQ(at(1, 23), 0x351);
  EXPECT_EQ(at(2, 23), 0x352);
  EXPECT_EQ(at(3, 23), 0x453);
}

TEST_F(TextLayerTest, ErrorTextAndPrintf) {
  Fix_error_text(15, 16, "LOAD", "ERROR", "PRESS");
  EXPECT_EQ(row(15, 16, 4), "LOAD");
  EXPECT_EQ(row(15, 17, 5), "ERROR");
  EXPECT_EQ(row(4, 29, 5), "PRESS");
  EXPECT_EQ(at(0, 1), kFixEmpty) << "everything else transparent";
  EXPECT_EQ(at(15, 16), 0x34C);

  uint16_t copy[kFixCells];
  Fix_cells_save(copy);
  Fix_printf(1, 2, 3, "FREE:%2x %s", 0x1F, "a\\b");
  EXPECT_EQ(row(1, 2, 11), "FREE:1f a\\b") << "printf's text, backslashes as they are";
  Fix_cells_restore(copy);
  EXPECT_EQ(at(1, 2), kFixEmpty);
}

}  // namespace

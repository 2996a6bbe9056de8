// The front-end texture sets' files and the screens' list rows in the
// program data's text form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "game/data/menu_data.h"
#include "tools/mkdisc/lib/menutex.h"
#include "tools/mkdisc/lib/progdata.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

using ::testing::HasSubstr;

// Checks the texture set writer against the VQ encoder and the parser's screen list rows against
// their binary words. The first test writes set 0 from 56 pictures and compares chosen 0x4800-byte
// blocks with encodeVq's output for the same picture and format. The second parses a row and its
// end row, reads them back as words or floats, then feeds in faulty rows and matches the messages.
// The pictures made here are one flat colour with a white diagonal.
std::vector<uint32_t> picture(uint32_t color) {
  std::vector<uint32_t> p(256 * 256, color);
  for (int i = 0; i < 256; ++i) p[static_cast<size_t>(i) * 256 + i] = 0xFFFFFFFFu;
  return p;
}

TEST(MenuTexWriter, EachBlockInThePixelFormatOfItsSlot) {
  std::vector<std::vector<uint32_t>> pictures;
  // Gives each number its own colour without one channel carrying into the next: at n = 55 the
  // channels are 220, 165 and 110, and the alpha stays 0xFF.
  for (int n = 0; n < 56; ++n) pictures.push_back(picture(0xFF000000u | static_cast<uint32_t>(n) * 0x040302u));
  const std::vector<uint8_t> file = mkdisc::writeMenuTexSet(0, pictures);
  ASSERT_EQ(file.size(), 56u * 0x4800);
  struct Case {
    int number, format;  // set 0: slot 0 holds number 22, slots 7-10 numbers 29-32, slot 32 number 0
  };
  for (const Case& c : {Case{22, 1}, Case{29, 0}, Case{30, 2}, Case{32, 0}, Case{0, 1}, Case{16, 1}, Case{55, 1}}) {
    EXPECT_EQ(mkdisc::menuTexPixelFormat(0, c.number), c.format) << c.number;
    const std::vector<uint8_t> block = mkdisc::encodeVq(pictures[c.number], 256, 256, c.format);
    EXPECT_EQ(std::memcmp(file.data() + static_cast<size_t>(c.number) * 0x4800, block.data(), 0x4800), 0)
        << "block " << c.number << " at its number x 0x4800";
  }
  EXPECT_EQ(mkdisc::menuTexPixelFormat(1, 16), 2);
  EXPECT_EQ(mkdisc::menuTexPixelFormat(1, 40), 0) << "a number no slot loads";
  EXPECT_THROW(mkdisc::writeMenuTexSet(4, pictures), std::invalid_argument);
  // Set 0 is valid, so this refusal comes from picture 3, now one texel short of 256 x 256.
  pictures[3].pop_back();
  EXPECT_THROW(mkdisc::writeMenuTexSet(0, pictures), std::invalid_argument);
}

TEST(MenuTexWriter, ListRowsAndTheirFaults) {
  const mkdisc::ProgImage image = mkdisc::parseProgData(
      "[Menu_Sprite_Table]\nrating 5 1.5 -2 3 4 -2.5 9 0 0.5 1 1 0x11223344 2 -16384\nrating end\n", "t.txt");
  ASSERT_EQ(image.tables.size(), 1u);
  const std::vector<uint8_t>& rows = image.tables[0].rows;
  // Two rows of 15 words, 2 x 15 x 4 = 120 bytes, so word 15 opens the end row.
  ASSERT_EQ(rows.size(), 120u);
  auto word = [&](size_t i) { return Le_u32(rows.data() + 4 * i); };
  auto real = [&](size_t i) {
    float f;
    const uint32_t w = word(i);
    // Copies the bits; a cast would convert the integer's value instead.
    std::memcpy(&f, &w, 4);
    return f;
  };
  EXPECT_EQ(word(0), static_cast<uint32_t>(kListRating));
  EXPECT_EQ(word(1), 5u);
  EXPECT_FLOAT_EQ(real(2), 1.5f);
  EXPECT_FLOAT_EQ(real(3), -2.0f);
  EXPECT_FLOAT_EQ(real(6), -2.5f);
  EXPECT_EQ(word(7), 9u);
  EXPECT_EQ(word(12), 0x11223344u);
  EXPECT_EQ(word(13), 2u);
  EXPECT_FLOAT_EQ(real(14), -16384.0f);
  EXPECT_EQ(word(15), static_cast<uint32_t>(kListRating));
  EXPECT_EQ(static_cast<int32_t>(word(16)), static_cast<int32_t>(kMenuEnd)) << "the end row";

  struct Case {
    const char* row;
    const char* message;
  };
  for (const Case& c : {Case{"logo 0 0 0 1 1 -2.5 0 0 0 1 1 0 0 0", "no screen list is named 'logo'"},
                        Case{"rating 0 0 0 1 x -2.5 0 0 0 1 1 0 0 0", "bottom: 'x' is not a decimal number"},
                        Case{"rating 0 0 0 1 1 -2.5 0 0 0 1 1 0 0", "the row ends where"},
                        Case{"rating 0 0 0 1 1 1e99 0 0 0 1 1 0 0 0", "depth: '1e99'"}}) {
    try {
      mkdisc::parseProgData(std::string("[Menu_Sprite_Table]\n") + c.row + "\n", "t.txt");
      ADD_FAILURE() << c.row;
    } catch (const mkdisc::ProgDataError& e) {
      EXPECT_THAT(e.what(), HasSubstr("t.txt:2: ")) << c.row;
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.row;
    }
  }
}

}  // namespace

// Tests of the PNG files.
#include "handheld/display/png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/handheld/display/helpers.h"

using displaytest::tempPath;

namespace {

// The picture is filled by a small generator with a fixed seed, so each run writes the same
// pixels. The odd width of 7 rules out help from rows of a round size.
TEST(Png, RoundTripKeepsEveryChannelAndDropsTheTopByte) {
  const int w = 7, h = 5;
  std::vector<uint32_t> pixels(w * h), expected(w * h);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Unsigned arithmetic wraps at 32 bits, so the overflow here is well defined.
    seed = seed * 1103515245u + 12345u;
    pixels[i] = seed;
    expected[i] = seed & 0xFFFFFF;
  }
  std::string path = tempPath("round.png");
  ASSERT_TRUE(hh::display::writePng(path, pixels.data(), w, h));
  std::vector<uint32_t> back;
  int bw = 0, bh = 0;
  ASSERT_TRUE(hh::display::readPng(path, back, bw, bh));
  EXPECT_EQ(bw, w);
  EXPECT_EQ(bh, h);
  EXPECT_EQ(back, expected);
  std::filesystem::remove(path);
}

TEST(Png, FailuresAreReportedNotCrashed) {
  uint32_t pixel = 0;
  std::vector<uint32_t> out;
  // The -1 values are marks: a failed read must leave the width as it was, which is checked at the
  // end.
  int w = -1, h = -1;
  EXPECT_FALSE(hh::display::writePng(tempPath("no-such-dir/x.png"), &pixel, 1, 1));
  EXPECT_FALSE(hh::display::writePng(tempPath("zero.png"), &pixel, 0, 1));
  EXPECT_FALSE(hh::display::readPng(tempPath("missing.png"), out, w, h));

  std::string text = tempPath("text.png");
  std::ofstream(text) << "not a picture";
  EXPECT_FALSE(hh::display::readPng(text, out, w, h));
  // A real PNG cut short.
  std::string cut = tempPath("cut.png");
  std::vector<uint32_t> big(64 * 64);
  // Scattered values compress badly, so the file is large enough for half of it to end inside the
  // picture data.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint32_t>(i * 2654435761u);
  ASSERT_TRUE(hh::display::writePng(cut, big.data(), 64, 64));
  // The signature and the header survive the cut, so the reader has to notice the missing data
  // later on.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  EXPECT_FALSE(hh::display::readPng(cut, out, w, h));
  EXPECT_EQ(w, -1);
  std::filesystem::remove(text);
  std::filesystem::remove(cut);
}

}  // namespace

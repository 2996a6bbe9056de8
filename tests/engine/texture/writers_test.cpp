// The mkdisc writers refuse what the engine would refuse or misread, so a
// fixture cannot be wrong by accident.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tools/mkdisc/lib/bitmapfont.h"
#include "tools/mkdisc/lib/material.h"
#include "tools/mkdisc/lib/pod.h"
#include "tools/mkdisc/lib/tex.h"

namespace {

// The size is summed from its parts: a 32-byte header, 16 palette entries of 4 bytes although only
// four are given, 16 bytes for 8x4 texels at half a byte each, and 4 bytes for the one further
// level of 4x2.
TEST(TexWriter, HeaderPaletteAndLevelsAsTheLoaderReadsThem) {
  mkdisc::TexImage image = mkdisc::texFromIndices(35, 8, 4, std::vector<uint8_t>(32, 3), {0, 0, 0, 0xFF00FF00}, 1);
  std::vector<uint8_t> file = mkdisc::writeTex(image);
  ASSERT_EQ(file.size(), 32u + 64u + 16u + 4u);
  EXPECT_EQ(mkdisc::getU32(file, 0), 4u);
  EXPECT_EQ(mkdisc::getU32(file, 4), 35u);
  EXPECT_EQ(mkdisc::getU32(file, 8), 8u);
  EXPECT_EQ(mkdisc::getU32(file, 12), 4u);
  EXPECT_EQ(mkdisc::getU32(file, 20), 1u);
  EXPECT_EQ(mkdisc::getU32(file, 32 + 12), 0xFF00FF00u);  // palette entry 3
  EXPECT_EQ(file[96], 0x33);                              // two texels of index 3, low nibble first

  // An 8x8 image makes four 4x4 blocks of 16 bytes. In the first block the alpha bytes start at 0
  // and the first colour sits at bytes 8 and 9, red in its low five bits.
  mkdisc::TexImage dxt = mkdisc::texFromColors(32, 8, 8, std::vector<uint32_t>(64, 0xFF0000FF));
  ASSERT_EQ(dxt.pixels.size(), 64u);
  EXPECT_EQ(dxt.pixels[8] | dxt.pixels[9] << 8, 0x001F);  // pure red as 5650, alpha all set
  EXPECT_EQ(dxt.pixels[0], 0xFF);

  mkdisc::TexImage bad = image;
  // One byte short of the 20 that the two levels need.
  bad.pixels.pop_back();
  EXPECT_THROW(mkdisc::writeTex(bad), std::invalid_argument);
  bad = image;
  bad.palette.resize(1024);
  EXPECT_THROW(mkdisc::writeTex(bad), std::invalid_argument);
  // An 8x8 image halves three times to reach 1x1, so asking for four further levels already runs
  // past the end.
  for (auto [w, h, levels] : {std::tuple{12, 8, 0}, {8, 8, 4}, {2048, 8, 0}, {8, 8, 8}, {0, 8, 0}})
    EXPECT_THROW(mkdisc::texPixelBytes(29, w, h, levels), std::invalid_argument) << w << "x" << h << " " << levels;
  EXPECT_THROW(mkdisc::texPixelBytes(37, 8, 8, 0), std::invalid_argument);
  EXPECT_EQ(mkdisc::texPixelBytes(36, 8, 8, 0), 128u);
}

TEST(FontWriter, WritesBothVersionsAndRefusesUnwritableCodes) {
  mkdisc::BitmapFont font = mkdisc::blockFont({'A', 'B'}, {3, 4}, 5, 16, 16);
  // B starts at x 5: the left margin of 1, A's width of 3 and a one-texel gap.
  EXPECT_EQ(mkdisc::writeBitmapFont(font),
            "// bitmap font\n2\n// charSpacing, lineHeight, lineGap, shadowX, shadowY\n1,5,2,2,1\n"
            "A 1, 1, 3, 5, 0\nB 5, 1, 4, 5, 0\n");
  font.version = 1;
  std::string v1 = mkdisc::writeBitmapFont(font);
  // Version 1 adds texture coordinates, the texel edges divided by the 16-texel side: A spans 1/16
  // = 0.0625 to (1 + 3)/16 = 0.25 across, and down to (1 + 5)/16 = 0.375.
  EXPECT_NE(v1.find("\n// first, last\n65,66\n1,1, 3,5, 0, 0.0625,0.0625, 0.25,0.375\n"), std::string::npos) << v1;
  // Version 2 rows begin with the character itself, so a space or a code above one byte is
  // refused.
  font.version = 2;
  font.glyphs[0].code = ' ';
  EXPECT_THROW(mkdisc::writeBitmapFont(font), std::invalid_argument);
  font.glyphs[0].code = 256;
  EXPECT_THROW(mkdisc::writeBitmapFont(font), std::invalid_argument);
  font.version = 3;
  EXPECT_THROW(mkdisc::writeBitmapFont(font), std::invalid_argument);
  EXPECT_THROW(mkdisc::blockFont({'A'}, {40}, 5, 16, 16), std::invalid_argument);
}

TEST(MaterialWriter, LayoutAndNameLimit) {
  mkdisc::Material m;
  m.texture2 = "two.tif";
  m.alphaMode = 8;
  m.transform.keyframes = {{3, 1.5f}};
  std::vector<uint8_t> bytes = mkdisc::writeMaterial(m);
  // The last 8 bytes are the single keyframe, and the word just before them is the keyframe count,
  // which is why the checks below index back from the end.
  ASSERT_EQ(bytes.size(), 216u + 8u + 6u * 24u + 12u + 8u);
  EXPECT_EQ(mkdisc::getU32(bytes, 0), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[72])), "two.tif");
  EXPECT_EQ(mkdisc::getU32(bytes, 200), 8u);
  EXPECT_EQ(mkdisc::getU32(bytes, 216), 1u);                // the transform's version
  EXPECT_EQ(mkdisc::getU32(bytes, bytes.size() - 12), 1u);  // one keyframe
  EXPECT_EQ(mkdisc::getU32(bytes, bytes.size() - 8), 3u);
  m.texture1 = std::string(64, 'x');
  EXPECT_THROW(mkdisc::writeMaterial(m), std::invalid_argument);
}

}  // namespace

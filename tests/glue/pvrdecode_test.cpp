// Tests of the PVR decoding.
#include "glue/pvrdecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "tests/glue/glue_fixture.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

using glue_test::fatalOf;

// The result of a VQ decode: 256 palette colours as 32-bit words, and one index per output texel.
struct Decoded {
  std::vector<uint32_t> palette = std::vector<uint32_t>(256);
  std::vector<uint8_t> indices;
};

Decoded decodeVq(const std::vector<uint8_t>& data, int sourceWidth, int sourceHeight, int pixelFormat) {
  Decoded d;
  const int w = sourceWidth / 2, h = sourceHeight / 2;
  // Output has half the source's sides. An index that the decode skipped would stay 0xEE instead
  // of passing for entry 0.
  d.indices.assign(static_cast<size_t>(w) * h, 0xEE);
  std::vector<uint8_t> palette(1024);
  decodeVqTexture(d.indices.data(), palette.data(), data.data(), data.size(), w, h, pixelFormat);
  std::memcpy(d.palette.data(), palette.data(), palette.size());
  return d;
}

// The colour a decoded texel shows, as 0xAARRGGBB.
uint32_t shown(const Decoded& d, size_t i) {
  // Swaps red and blue: the stored word 0xFF563412 has red 0x12 in its low byte and is returned as
  // 0xFF123456.
  uint32_t c = d.palette[d.indices[i]];  // bytes red, green, blue, alpha
  return (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// The average that a decode gives a 2 x 2 block of the source, after the pixel
// format has quantised it.
uint32_t blockAverage(const std::vector<uint32_t>& colors, int width, int bx, int by, int pixelFormat) {
  uint32_t sum[4] = {};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      // Packing and expanding again drops the bits that the pixel format cannot hold, so the
      // average is taken from the same values that the decoder sees.
      uint32_t c = mkdisc::expandPvrTexel(
          mkdisc::packPvrTexel(colors[static_cast<size_t>(2 * by + dy) * width + 2 * bx + dx], pixelFormat),
          pixelFormat);
      for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    }
  // The four values of a channel are summed in full and then shifted, which rounds down, as the
  // decoder does: 255 + 0 + 0 + 0 gives 63.
  return (sum[3] >> 2) << 24 | (sum[2] >> 2) << 16 | (sum[1] >> 2) << 8 | (sum[0] >> 2);
}

// A picture of 8 x 8 tiles in a few colours: at most 256 different blocks.
std::vector<uint32_t> tilePicture(int width, int height) {
  // A block lies within one tile, and its two rows are alike. It depends on the tile's colour
  // offset, 7 values, and on x % 3, so there are at most 21 different blocks.
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF123456, 0xC0808080};
  std::vector<uint32_t> c(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) c[static_cast<size_t>(y) * width + x] = colours[(x / 8 + 3 * (y / 8) + x % 3) % 7];
  return c;
}

TEST(PvrDecode, TwiddleTableSpreadsTheBitsOfItsIndex) {
  uint32_t table[kTwiddleTableSize];
  buildTwiddleTable(table);
  // Bit n of the index moves to bit 2n: 3 is binary 11 and becomes 101, which is 5. In 0x2AA the
  // bits 1, 3, 5, 7 and 9 move to 2, 6, 10, 14 and 18.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},          {1, 1},         {2, 4},      {3, 5},
                                                 {31, 0x155},     {32, 0x400},    {33, 0x401}, {0x2AA, 0x44444},
                                                 {512, 1u << 18}, {1023, 0x55555}};
  for (auto [i, expected] : cases) EXPECT_EQ(table[i], expected) << i;
}

TEST(PvrDecode, PaletteEntriesAverageTheirFourTexels) {
  struct Case {
    const char* what;
    int pixelFormat;
    uint16_t texels[4];
    bool colorKey;
    uint32_t expected;  // as stored: alpha << 24 | blue << 16 | green << 8 | red
  };
  // In the first case red is (0xF8 + 0 + 0 + 0xF8) / 4 = 0x7C and green (0xFC + 0xFC) / 4 = 0x7E,
  // because fields are expanded with zeros in their low bits. The key is the ARGB1555 texel
  // 0x81A0, green 13 x 8 = 0x68; one step up, 0x81C0, is left as it is.
  const Case cases[] = {
      {"RGB565 primaries and white", kPvrRgb565, {0xF800, 0x07E0, 0x001F, 0xFFFF}, false, 0xFF7C7E7C},
      {"ARGB1555 without bit 15 is transparent", kPvrArgb1555, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}, false, 0x00F8F8F8},
      {"ARGB1555 alpha averages", kPvrArgb1555, {0xFFFF, 0x7FFF, 0x7FFF, 0x7FFF}, false, 0x3FF8F8F8},
      {"ARGB4444 channels", kPvrArgb4444, {0xF842, 0xF842, 0x0000, 0x0000}, false, 0x78102040},
      {"the colour key is off", kPvrArgb1555, {0x81A0, 0x81A0, 0x81A0, 0x81A0}, false, 0xFF006800},
      {"the colour key turns the green black", kPvrArgb1555, {0x81A0, 0x81A0, 0x81A0, 0x81A0}, true, 0xFF000000},
      {"the key leaves other greens", kPvrArgb1555, {0x81C0, 0x81C0, 0x81C0, 0x81C0}, true, 0xFF007000},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> codebook(1024, 0);
    // A codebook entry is four texels, so entry 5 starts at element 20.
    for (int t = 0; t < 4; ++t) codebook[4 * 5 + t] = c.texels[t];
    std::vector<uint8_t> index(1, 5);
    uint32_t palette[256];
    uint8_t out = 0;
    pvmColorKey = c.colorKey ? 1 : 0;
    decodeVqToIndexed8(&out, palette, index.data(), codebook.data(), 1, 1, c.pixelFormat);
    // Restored before the checks, so that the global does not leak into the next case or test.
    pvmColorKey = 0;
    EXPECT_EQ(palette[5], c.expected) << c.what;
    // Indices pass through unchanged, because palette entry n is made from codebook entry n.
    EXPECT_EQ(out, 5) << c.what;
  }
}

TEST(PvrDecode, VqImagesFromMkdiscDecodeToTheirBlockAverages) {
  struct Case {
    int width, height, pixelFormat;
  };
  const Case cases[] = {{64, 64, kPvrArgb1555},
                        {32, 32, kPvrRgb565},
                        {256, 256, kPvrArgb4444},
                        {16, 64, kPvrRgb565},
                        {64, 8, kPvrArgb1555}};
  for (const Case& c : cases) {
    std::vector<uint32_t> colors = tilePicture(c.width, c.height);
    mkdisc::VqStats stats;
    std::vector<uint8_t> data = mkdisc::encodeVq(colors, c.width, c.height, c.pixelFormat, &stats);
    // Comparing each texel with the average of its own block holds only if the encoder kept every
    // block unaltered.
    ASSERT_TRUE(stats.exact);
    Decoded d = decodeVq(data, c.width, c.height, c.pixelFormat);
    const int w = c.width / 2;
    for (int y = 0; y < c.height / 2; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(shown(d, static_cast<size_t>(y) * w + x), blockAverage(colors, c.width, x, y, c.pixelFormat))
            << c.width << "x" << c.height << " format " << c.pixelFormat << " at " << x << "," << y;
  }
}

TEST(PvrDecode, TheEncoderApproximatesPicturesWithMoreThan256Blocks) {
  const int size = 64;
  // Gradients in red and green with x ^ y in blue give 32 x 32 = 1024 blocks, more than the 256
  // entries can hold exactly.
  std::vector<uint32_t> colors(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      colors[y * size + x] = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 4) << 8 |
                             static_cast<uint32_t>((x ^ y) * 4);
  mkdisc::VqStats stats;
  std::vector<uint8_t> data = mkdisc::encodeVq(colors, size, size, kPvrRgb565, &stats);
  EXPECT_FALSE(stats.exact);
  EXPECT_GT(stats.distinctBlocks, 256u);
  EXPECT_EQ(data, mkdisc::encodeVq(colors, size, size, kPvrRgb565));  // deterministic

  Decoded d = decodeVq(data, size, size, kPvrRgb565);
  int64_t error = 0;
  const int w = size / 2;
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t got = shown(d, static_cast<size_t>(y) * w + x), want = blockAverage(colors, size, x, y, kPvrRgb565);
      // Alpha is left out, as RGB565 has none.
      for (int k = 0; k < 3; ++k)
        error += std::abs(static_cast<int>((got >> (8 * k)) & 0xFF) - static_cast<int>((want >> (8 * k)) & 0xFF));
    }
  // 256 entries for 1,024 blocks of a smooth picture: a few levels per channel.
  EXPECT_LT(static_cast<double>(error) / (w * w * 3), 8.0);
}

TEST(PvrDecode, AVqDecodeReadsExactlyItsIndexBytes) {
  EXPECT_EQ(vqIndexBytes(128, 128), 16384u);
  EXPECT_EQ(vqIndexBytes(1, 1), 1u);
  // The highest offset of an 8 x 2 image comes from x = 7 and y = 1: 42 | 1 = 43, so 44 bytes are
  // needed for just 16 texels.
  EXPECT_EQ(vqIndexBytes(8, 2), 44u);  // not square: the twiddled offsets leave gaps
  // Index byte i holds i's low byte; every output texel names its own offset.
  std::vector<uint8_t> data(kVqCodebookBytes + 16384);
  // Cut to a byte, the values within a run of 256 all differ, and each run is shifted by one
  // against the run before: byte 0 holds 0 and byte 256 holds 1.
  for (size_t i = 0; i < 16384; ++i) data[kVqCodebookBytes + i] = static_cast<uint8_t>(i * 7 + i / 256);
  std::vector<uint8_t> out(128 * 128);
  std::vector<uint8_t> palette(1024);
  setFatalHandler(throwingFatalHandler);
  decodeVqTexture(out.data(), palette.data(), data.data(), data.size(), 128, 128, kPvrRgb565);
  uint32_t table[kTwiddleTableSize];
  buildTwiddleTable(table);
  std::vector<int> reads(16384, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // The bits of y take the even places and those of x the odd ones, so x = 1, y = 0 reads byte
      // 2 and x = 0, y = 1 reads byte 1.
      uint32_t offset = table[y] | table[x] << 1;
      ASSERT_LT(offset, 16384u);
      ++reads[offset];
      ASSERT_EQ(out[y * 128 + x], data[kVqCodebookBytes + offset]);
    }
  // Together with the bound on the offsets, one read per byte shows that a square image uses its
  // index data completely and without repeats.
  for (int n : reads) ASSERT_EQ(n, 1);
  // One byte less than 2048 + 16384 is already refused.
  EXPECT_EQ(fatalOf([&] { decodeVqTexture(out.data(), palette.data(), data.data(), data.size() - 1, 128, 128, 1); }),
            "decodeVqTexture - Data too short (18431 bytes, 18432 needed)");
}

TEST(PvrDecode, FourBitImagesFromMkdiscUntwiddleIntoRows) {
  const std::pair<int, int> sizes[] = {{8, 8}, {32, 32}, {16, 4}, {4, 16}, {2, 2}};
  for (auto [w, h] : sizes) {
    std::vector<uint8_t> texels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 5 + i / 7) & 15);
    std::vector<uint8_t> data = mkdisc::twiddle4Bit(texels, w, h);
    EXPECT_EQ(data.size(), raw4Bytes(w, h)) << w << "x" << h;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h / 2, 0xEE);
    pvr2raw4(out.data(), data.data(), data.size(), w, h, 0x500);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Output rows are packed two texels to a byte without padding. The even texel is in the
        // low half and the odd one in the high half.
        uint8_t byte = out[static_cast<size_t>(y) * (w / 2) + x / 2];
        ASSERT_EQ((x & 1) ? byte >> 4 : byte & 15, texels[static_cast<size_t>(y) * w + x]) << w << "x" << h;
      }
  }
}

TEST(PvrDecode, BadFormatsSizesAndShortDataAreFatal) {
  setFatalHandler(throwingFatalHandler);
  // 2048 + 4096 = 6144 bytes: exactly enough for 64 x 64 output texels, which is the passing case,
  // and too short for 128 x 128.
  std::vector<uint8_t> data(kVqCodebookBytes + 64 * 64, 0);
  std::vector<uint8_t> out(64 * 64);
  std::vector<uint8_t> palette(1024);
  auto vq = [&](int w, int h, int format) {
    return fatalOf([&] { decodeVqTexture(out.data(), palette.data(), data.data(), data.size(), w, h, format); });
  };
  EXPECT_EQ(vq(8, 8, 3), "decodeVqTexture - Bad pixel format 3");
  EXPECT_EQ(vq(8, 8, -1), "decodeVqTexture - Bad pixel format -1");
  EXPECT_EQ(vq(0, 8, 0), "decodeVqTexture - Bad size 0x8");
  EXPECT_EQ(vq(1025, 1, 0), "decodeVqTexture - Bad size 1025x1");
  EXPECT_EQ(vq(128, 128, 0), "decodeVqTexture - Data too short (6144 bytes, 18432 needed)");
  EXPECT_EQ(vq(64, 64, 2), "");

  // The size is passed apart from the buffer, so a short input can be claimed without reading past
  // real data.
  auto raw4 = [&](size_t size, int w, int h, uint32_t attribute) {
    return fatalOf([&] { pvr2raw4(out.data(), data.data(), size, w, h, attribute); });
  };
  EXPECT_EQ(raw4(data.size(), 8, 8, 0x300), "pvr2raw4 - Bad format");
  // Bits above the data format count, so 0x1500 is refused, while the pixel format in the low byte
  // may vary, as 0x501 and 0x502 show.
  EXPECT_EQ(raw4(data.size(), 8, 8, 0x1500), "pvr2raw4 - Bad format");
  EXPECT_EQ(raw4(data.size(), 7, 8, 0x500), "pvr2raw4 - Bad size 7x8");
  EXPECT_EQ(raw4(data.size(), 8, 2048, 0x500), "pvr2raw4 - Bad size 8x2048");
  // Two texels share a byte, so 8 x 8 needs 32 bytes and 31 is the nearest failure.
  EXPECT_EQ(raw4(31, 8, 8, 0x501), "pvr2raw4 - Data too short (31 bytes, 32 needed)");
  EXPECT_EQ(raw4(32, 8, 8, 0x502), "");
}

TEST(PvrDecode, ChunkHeadersWrittenByMkdiscReadBack) {
  mkdisc::PvrTexture t;
  t.pixelFormat = 2;
  t.dataFormat = mkdisc::kPvrVq;
  t.width = 16;
  t.height = 8;
  t.data.assign(mkdisc::pvrDataBytes(t.dataFormat, 16, 8), 0);
  std::vector<uint8_t> chunk = mkdisc::writePvr(t);
  PvrChunkHeader h{};
  ASSERT_TRUE(readPvrChunkHeader(chunk.data(), chunk.size(), &h));
  // The length covers the 8 header bytes that follow it as well as the data.
  EXPECT_EQ(h.length, 8 + t.data.size());
  // The data format sits above the pixel format, which puts the 2 in the low byte.
  EXPECT_EQ(h.attribute(), 0x302u);
  EXPECT_EQ(h.width, 16);
  EXPECT_EQ(h.height, 8);
  // One byte less than the 16-byte header.
  EXPECT_FALSE(readPvrChunkHeader(chunk.data(), 15, &h));
  chunk[3] = 'X';
  EXPECT_FALSE(readPvrChunkHeader(chunk.data(), chunk.size(), &h));

  // The writer refuses what no decoder could take.
  t.pixelFormat = 3;
  EXPECT_THROW(mkdisc::writePvr(t), std::invalid_argument);
  // The fault before is undone each time, so that a single wrong field causes each exception.
  t.pixelFormat = 0;
  t.dataFormat = 4;
  EXPECT_THROW(mkdisc::writePvr(t), std::invalid_argument);
  t.dataFormat = mkdisc::kPvrVq;
  // Leaves the data one byte shorter than the format and the size call for.
  t.data.pop_back();
  EXPECT_THROW(mkdisc::writePvr(t), std::invalid_argument);
}

}  // namespace

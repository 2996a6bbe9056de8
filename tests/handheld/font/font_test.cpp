// The system font library over the host's font files: library and font
// lifecycle, metrics, the replacement glyph, clipping, and glyph pictures
// against golden files.
#include "handheld/font/font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"

namespace {

// The golden pictures were made with these files; another version of either
// draws other pixels, so the comparison is skipped rather than failed.
struct PinnedFont {
  const char* path;
  // In bytes; this is how one version of the file is told from another.
  uintmax_t size;
};
constexpr PinnedFont kDejaVuSans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 759720};
constexpr PinnedFont kIpaGothic{"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 6235344};

// Returns an empty string when both files match, otherwise a sentence that serves as the skip
// message. The calls taking an error code do not throw, and a failed file_size returns the largest
// value, which does not match either.
std::string pinnedFontProblem() {
  for (const PinnedFont& f : {kDejaVuSans, kIpaGothic}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(f.path, ec)) return std::string(f.path) + " is not installed";
    if (std::filesystem::file_size(f.path, ec) != f.size)
      return std::string(f.path) + " is not the version the golden pictures were made with";
  }
  return {};
}

// The state behind the two callbacks, reached through the library's user data. live must be back
// at 0 once the library is done, total just grows, and fail makes requests return null.
struct Allocations {
  int live = 0;
  int total = 0;
  bool fail = false;
};

void* countingAlloc(void* user, SceSize size) {
  auto* a = static_cast<Allocations*>(user);
  if (a->fail) return nullptr;
  ++a->live;
  ++a->total;
  // malloc may answer a request for 0 bytes with null, which would look like lack of memory, so at
  // least one byte is asked for.
  return std::malloc(size ? size : 1);
}

void countingFree(void* user, void* block) {
  // A null block was never counted by the allocator, so it must not lower live.
  if (!block) return;
  --static_cast<Allocations*>(user)->live;
  std::free(block);
}

// The library gets the address of the counters, so they must outlive it. numFonts is the number of
// fonts that may be open at once, and the default of 1 lets a test run into that limit.
SceFontNewLibParams libParams(Allocations* a, uint32_t fonts = 1) {
  SceFontNewLibParams p{};
  p.userData = a;
  p.numFonts = fonts;
  p.alloc = countingAlloc;
  p.free = countingFree;
  return p;
}

SceFontStyle systemStyle() {
  SceFontStyle s{};
  s.fontH = s.fontV = 12.0f;
  s.fontFamily = SCE_FONT_FAMILY_SANS_SERIF;
  s.fontLanguage = SCE_FONT_LANGUAGE_JAPANESE;
  return s;
}

// Gives each test a library with one font slot and a font already open in it. A test that ends the
// library itself must set lib to 0, and one that closes the font must open another or do without.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty list brings back the default files. A test may leave its own list behind, so this
    // comes before the library is made.
    hh::font::setFontFiles({});
    if (!std::filesystem::exists(kDejaVuSans.path)) GTEST_SKIP() << kDejaVuSans.path << " is not installed";
    SceFontNewLibParams p = libParams(&allocs);
    // Starts as a value other than 0, so that the check below proves the call has written its
    // success.
    int err = -1;
    lib = sceFontNewLib(&p, &err);
    ASSERT_NE(lib, 0u);
    ASSERT_EQ(err, 0);
    SceFontStyle style = systemStyle();
    int index = sceFontFindOptimumFont(lib, &style, &err);
    ASSERT_EQ(err, 0);
    font = sceFontOpen(lib, index, 0, &err);
    ASSERT_NE(font, 0u) << std::hex << err;
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, and lib is still 0 if no library was
    // made.
    if (lib) {
      EXPECT_EQ(sceFontDoneLib(lib), 0);
    }
    EXPECT_EQ(allocs.live, 0);
    EXPECT_EQ(hh::font::openFontCount(), 0);
  }

  SceFontCharInfo info(unsigned code) {
    // Starts from zeros, so that records compared byte by byte do not differ in fields the call
    // may leave alone.
    SceFontCharInfo ci{};
    EXPECT_EQ(sceFontGetCharInfo(font, code, &ci), 0) << code;
    return ci;
  }

  Allocations allocs;
  SceFontLibHandle lib = 0;
  SceFontHandle font = 0;
};

TEST_F(FontTest, LibraryTakesItsRecordsFromTheCallerAndGivesThemBack) {
  EXPECT_GE(allocs.total, 2);  // the library and the open font
  SceFontInfo fi{};
  ASSERT_EQ(sceFontGetFontInfo(font, &fi), 0);
  EXPECT_EQ(fi.bitsPerPixel, 4);
  EXPECT_GT(fi.maxGlyphHeight, 12);
  EXPECT_LT(fi.maxGlyphHeight, 32);
  // The values ending in 64 are in 64ths of a pixel.
  EXPECT_FLOAT_EQ(fi.maxGlyphAscenderF, fi.maxGlyphAscender64 / 64.0f);
  // The whole-pixel height is rounded up: 65 64ths give (65 + 63) / 64 = 2 pixels.
  EXPECT_EQ(fi.maxGlyphHeight, (fi.maxGlyphHeight64 + 63) / 64);

  // numFonts 1: a second font at once is refused; closing makes room again.
  int err = 0;
  EXPECT_EQ(sceFontOpen(lib, 0, 0, &err), 0u);
  EXPECT_EQ(err, hh::err::kFontTooMany);
  EXPECT_EQ(sceFontClose(font), 0);
  // The handle is dead after the first close, so closing it again is an error and does not free a
  // slot twice.
  EXPECT_EQ(sceFontClose(font), hh::err::kFontBadHandle);
  font = sceFontOpen(lib, 0, 0, &err);
  EXPECT_NE(font, 0u);
  // The library's end closes the font left open.
  EXPECT_EQ(sceFontDoneLib(lib), 0);
  // Keeps TearDown from ending the library a second time.
  lib = 0;
  EXPECT_EQ(sceFontGetFontInfo(font, &fi), hh::err::kFontBadHandle);
}

TEST(FontLibrary, RefusesBadArgumentsAndMissingFiles) {
  Allocations a;
  int err = 0;
  EXPECT_EQ(sceFontNewLib(nullptr, &err), 0u);
  EXPECT_EQ(err, hh::err::kFontBadArgument);
  SceFontNewLibParams noAlloc = libParams(&a);
  noAlloc.alloc = nullptr;
  EXPECT_EQ(sceFontNewLib(&noAlloc, &err), 0u);
  EXPECT_EQ(err, hh::err::kFontBadArgument);
  // The library's own record can now not be allocated, so making it must fail with the memory
  // error.
  a.fail = true;
  SceFontNewLibParams p = libParams(&a);
  EXPECT_EQ(sceFontNewLib(&p, &err), 0u);
  EXPECT_EQ(err, hh::err::kFontNoMemory);
  a.fail = false;

  hh::font::setFontFiles({"/nonexistent/font.ttf"});
  // Making the library does not look for the fonts: a missing file shows up when a font is
  // searched for or opened.
  SceFontLibHandle lib = sceFontNewLib(&p, &err);
  ASSERT_NE(lib, 0u);
  SceFontStyle style = systemStyle();
  // The search reports its error twice, as the return value and through err.
  EXPECT_EQ(sceFontFindOptimumFont(lib, &style, &err), hh::err::kFontNoFont);
  EXPECT_EQ(err, hh::err::kFontNoFont);
  EXPECT_EQ(sceFontFindOptimumFont(lib, nullptr, &err), hh::err::kFontBadArgument);
  EXPECT_EQ(sceFontOpen(lib, 0, 0, &err), 0u);
  EXPECT_EQ(err, hh::err::kFontNoFont);
  EXPECT_EQ(sceFontDoneLib(lib), 0);
  EXPECT_EQ(sceFontDoneLib(lib), hh::err::kFontBadHandle);
  EXPECT_EQ(a.live, 0);
  // The file list is shared by the whole process, so the default is put back for the tests that
  // follow.
  hh::font::setFontFiles({});
}

TEST_F(FontTest, CharactersTheFilesLackGetTheReplacementGlyph) {
  const SceFontCharInfo replacement = info(hh::font::kReplacementChar);
  ASSERT_GT(replacement.bitmapWidth, 0u);
  for (unsigned code : {0x10FFFDu, 0xE000u, 0x0378u}) {  // private use, private use, unassigned
    SceFontCharInfo ci = info(code);
    EXPECT_EQ(std::memcmp(&ci, &replacement, sizeof ci), 0) << std::hex << code;
  }
  // ... and draw it: the same pixels as the replacement character itself.
  std::vector<uint8_t> a(32 * 32 / 2), b(32 * 32 / 2);
  // At 4 bits a pixel, a row of 32 pixels takes 16 bytes and the picture 512.
  SceFontGlyphImage img{SCE_FONT_PIXEL_4BIT, 0, 0, 32, 32, 16, 0, a.data()};
  ASSERT_EQ(sceFontGetCharGlyphImage(font, 0x10FFFD, &img), 0);
  img.buffer = b.data();
  ASSERT_EQ(sceFontGetCharGlyphImage(font, hh::font::kReplacementChar, &img), 0);
  EXPECT_EQ(a, b);
}

TEST_F(FontTest, SymbolsComeFromDejaVuAndJapaneseFromTheJapaneseFont) {
  // The chain may name a second file that is not on this machine, so both the entry and the file
  // are checked.
  if (hh::font::fontFiles().size() < 2 || !std::filesystem::exists(hh::font::fontFiles()[1]))
    GTEST_SKIP() << "no Japanese font installed";
  const SceFontCharInfo replacement = info(hh::font::kReplacementChar);
  for (unsigned code : {0x25CBu, 0x2573u, 0x25B3u, 0x25A1u, 0x25C0u, 0x25B6u, 0x3042u, 0x6F22u, 0xFF3Cu}) {
    SceFontCharInfo ci = info(code);
    EXPECT_NE(std::memcmp(&ci, &replacement, sizeof ci), 0) << std::hex << code << " fell back to the replacement";
    EXPECT_GT(ci.advanceX64, 0);
  }
  // A font chain of DejaVu alone has no kana.
  hh::font::setFontFiles({kDejaVuSans.path});
  // The library has a single slot, so the old font must go before one can be opened with the new
  // list.
  sceFontClose(font);
  int err = 0;
  font = sceFontOpen(lib, 0, 0, &err);
  ASSERT_NE(font, 0u);
  SceFontCharInfo kana = info(0x3042);
  SceFontCharInfo dejavuReplacement = info(hh::font::kReplacementChar);
  EXPECT_EQ(std::memcmp(&kana, &dejavuReplacement, sizeof kana), 0);
}

// A glyph never writes outside its clip rectangle or the buffer, wherever the
// pen stands; the bytes around the buffer stay as they were.
TEST_F(FontTest, GlyphImagesAreClippedToTheRectangleAndTheBuffer) {
  constexpr int W = 24, H = 20, kGuard = 64;
  // The glyph's size, used below to bound where its pixels may fall.
  const SceFontCharInfo m = info('W');
  struct Case {
    int penX, penY;      // pixels
    int cx, cy, cw, ch;  // clip rectangle
  };
  const Case cases[] = {
      {-5, -7, 0, 0, W, H},            // hangs off the top-left
      {W - 4, H - 6, 0, 0, W, H},      // hangs off the bottom-right
      {2, 2, 4, 3, 8, 6},              // a clip inside the buffer
      {2, 2, -100, -100, 1000, 1000},  // a clip larger than the buffer
      {1, 1, 0, 0, W - 2, H - 2},      // the font cache's rectangle
      {2, 2, 5, 5, -3, 4},             // an empty clip
  };
  for (const Case& c : cases) {
    // A guard of 64 bytes, 24 * 20 / 2 = 240 bytes of picture, and another guard. The 0xEE bytes
    // show a write on either side of the picture.
    std::vector<uint8_t> mem(kGuard + W * H / 2 + kGuard, 0xEE);
    uint8_t* buf = mem.data() + kGuard;
    std::memset(buf, 0, W * H / 2);
    // The pen position is in 64ths of a pixel, so -5 pixels become -320; a row of 24 pixels takes
    // 12 bytes.
    SceFontGlyphImage img{SCE_FONT_PIXEL_4BIT, c.penX * 64, c.penY * 64, W, H, W / 2, 0, buf};
    ASSERT_EQ(sceFontGetCharGlyphImage_Clip(font, 'W', &img, c.cx, c.cy, c.cw, c.ch), 0);
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(mem[i], 0xEE);
      ASSERT_EQ(mem[kGuard + W * H / 2 + i], 0xEE);
    }
    int drawn = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Two pixels share a byte, the even one in the low half: x = 5 is in byte 2 of its row,
        // shifted down by 4.
        const int v = (buf[y * (W / 2) + x / 2] >> ((x & 1) * 4)) & 0xF;
        if (!v) continue;
        ++drawn;
        // For the empty clip no x is both at least 5 and below 5 - 3 = 2, so a single drawn pixel
        // fails here.
        EXPECT_TRUE(x >= c.cx && x < c.cx + c.cw && y >= c.cy && y < c.cy + c.ch) << x << "," << y;
        EXPECT_TRUE(x >= c.penX && x < c.penX + static_cast<int>(m.bitmapWidth) && y >= c.penY &&
                    y < c.penY + static_cast<int>(m.bitmapHeight));
      }
    // Clips with an area must show something, otherwise a call that draws nothing would pass the
    // checks above.
    if (c.cw > 0) {
      EXPECT_GT(drawn, 0) << "pen " << c.penX << "," << c.penY;
    }
  }
  // A row of 24 pixels needs 12 bytes and this one has 11; the buffer is null as well.
  SceFontGlyphImage bad{SCE_FONT_PIXEL_4BIT, 0, 0, W, H, W / 2 - 1, 0, nullptr};
  EXPECT_EQ(sceFontGetCharGlyphImage(font, 'W', &bad), hh::err::kFontBadArgument);
  // The image is still bad here, yet the handle's error is expected, so the handle has to be
  // checked first.
  EXPECT_EQ(sceFontGetCharGlyphImage(0x7777, 'W', &bad), hh::err::kFontBadHandle);
}

TEST_F(FontTest, FlushDropsTheRenderedGlyphs) {
  // Makes sure the glyph is in the cache before the count is taken, whether or not it was there
  // already.
  info('Q');
  const uint64_t before = hh::font::glyphsRendered();
  info('Q');
  EXPECT_EQ(hh::font::glyphsRendered(), before);
  EXPECT_EQ(sceFontFlush(font), 0);
  info('Q');
  // Exactly one more: after the flush the glyph is drawn anew, once.
  EXPECT_EQ(hh::font::glyphsRendered(), before + 1);
}

// One line of glyphs, each with its top-left at the pen and the line's top at
// the font's ascender, as the font cache lays text out.
std::vector<uint32_t> renderLine(SceFontHandle font, const std::vector<unsigned>& codes, int& width, int& height) {
  SceFontInfo fi{};
  EXPECT_EQ(sceFontGetFontInfo(font, &fi), 0);
  width = 4;
  for (unsigned c : codes) {
    SceFontCharInfo ci{};
    EXPECT_EQ(sceFontGetCharInfo(font, c, &ci), 0);
    // The whole pixels of the advance plus a gap of one: an advance of 500 64ths gives 7 + 1 = 8.
    // The drawing loop must step by the same amount, or the line would not fit its picture.
    width += ci.advanceX64 / 64 + 1;
  }
  // Rounded up to an even number, 27 to 28, so that a row fills whole bytes at two pixels each.
  width = (width + 1) & ~1;
  height = fi.maxGlyphHeight + 2;
  std::vector<uint8_t> bits(width * height / 2);
  int x = 1;
  for (unsigned c : codes) {
    SceFontCharInfo ci{};
    sceFontGetCharInfo(font, c, &ci);
    // The pen is the top-left of the bitmap, so y goes down from the line's top by the ascender
    // less the glyph's own top, plus a margin of 1. With an ascender of 11 and a top of 9 that is
    // 3 pixels, or 192; the 0.5 rounds to the nearest 64th.
    SceFontGlyphImage img{SCE_FONT_PIXEL_4BIT,
                          x * 64,
                          static_cast<int32_t>((1 - ci.bitmapTop + fi.maxGlyphAscenderF) * 64 + 0.5f),
                          static_cast<uint16_t>(width),
                          static_cast<uint16_t>(height),
                          static_cast<uint16_t>(width / 2),
                          0,
                          bits.data()};
    EXPECT_EQ(sceFontGetCharGlyphImage(font, c, &img), 0);
    x += ci.advanceX64 / 64 + 1;
  }
  std::vector<uint32_t> grey(width * height);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width; ++i) {
      // Multiplying by 17 spreads the 16 levels over a full byte, 0 to 0 and 15 to 255.
      const uint32_t v = ((bits[y * (width / 2) + i / 2] >> ((i & 1) * 4)) & 0xF) * 17;
      grey[y * width + i] = v | v << 8 | v << 16;
    }
  return grey;
}

TEST_F(FontTest, GlyphPicturesMatchTheGoldenFiles) {
  // Both files must match, since one set of pictures draws on the Latin and the Japanese font.
  const std::string problem = pinnedFontProblem();
  if (!problem.empty()) GTEST_SKIP() << problem;
  struct Golden {
    const char* file;
    std::vector<unsigned> codes;
  };
  const Golden goldens[] = {
      {"latin", {'R', 'i', 'v', 'e', 't', ' ', 'g', 'y', '!', '0', '9', 0xE9}},
      {"symbols", {0x25CB, 0x2573, 0x25B3, 0x25A1, 0x25C0, 0x25B6, 0xFFFD}},
      {"japanese", {0x3042, 0x30AB, 0x6F22, 0xFF3C, 0x3002}},
  };
  for (const Golden& g : goldens) {
    int w = 0, h = 0;
    std::vector<uint32_t> picture = renderLine(font, g.codes, w, h);
    // The grey levels fill the colour bits only, so the colour compare sees every pixel whole.
    for (uint32_t p : picture) ASSERT_EQ(p >> 24, 0u) << g.file;
    kz6test::expectGoldenPicture("tests/handheld/font", g.file, picture, w, h);
  }
}

}  // namespace

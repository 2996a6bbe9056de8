// Tests of the ".tex" files.
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "tests/engine/texture/texfixture.h"

namespace {

using namespace textest;
using TexFile = TexFixture;

// Builds small texture files with mkdisc's writers, loads them through the texture cache and
// checks the cache entry, the back-end record, the log and the error texts that result. The two
// generators give repeatable paletted input, while the colour formats use the fixture's gradient.
// Files must be added before run is called, because run writes the disc folder and then starts the
// session in which the cache and the renderer are up. Damaged files are made by patching or
// cutting the bytes of a good one.
std::vector<uint32_t> palette(int n) {
  std::vector<uint32_t> p(static_cast<size_t>(n));
  // The ramp divides by n - 1, so n must be at least 2. With n = 16, entry 1 has 255 / 15 = 17 in
  // bits 16 to 23, 97 in bits 8 to 15 and 255 - 17 = 238 in the low byte.
  for (int i = 0; i < n; ++i)
    p[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i * 255 / (n - 1)) << 16 |
                                static_cast<uint32_t>((i * 97) % 256) << 8 |
                                static_cast<uint32_t>(255 - i * 255 / (n - 1));
  return p;
}

// Each row is shifted by three against the one above, so swapped rows show up. With n = 16, texel
// (15, 1) is (15 + 3) % 16 = 2. A 16 x 16 image never gets past 15 + 45 = 60, so with 200 or 256
// colours the remainder changes nothing. n may not exceed 256, or the index would not fit its
// byte.
std::vector<uint8_t> indices(int w, int h, int n) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x + 3 * y) % n);
  return v;
}

// One image of every format the loader takes, 16 x 16 with a second level.
std::vector<mkdisc::TexImage> everyFormat() {
  std::vector<mkdisc::TexImage> images;
  // Format 31 alone gets half alpha; the other three pictures are opaque.
  for (uint32_t f : {29u, 30u, 31u, 32u})
    images.push_back(mkdisc::texFromColors(f, 16, 16, gradient(16, 16, f == 31 ? 0x80 : 0xFF), 1));
  images.push_back(mkdisc::texFromIndices(33, 16, 16, indices(16, 16, 256), palette(256), 1));
  images.push_back(mkdisc::texFromIndices(34, 16, 16, indices(16, 16, 200), palette(200), 1));
  images.push_back(mkdisc::texFromIndices(35, 16, 16, indices(16, 16, 16), palette(16), 1));
  return images;
}

// The tests ask for a .tif name although the disc holds a .tex file.
std::string nameOf(uint32_t format) { return "fmt" + std::to_string(format) + ".tif"; }

TEST_F(TexFile, EveryLoadableFormatLoadsIntoTheBackEndAndDraws) {
  std::vector<mkdisc::TexImage> images = everyFormat();
  for (const mkdisc::TexImage& image : images) addTex("fmt" + std::to_string(image.format) + ".tex", image);
  run([&] {
    std::vector<STextureRef> refs;
    for (const mkdisc::TexImage& image : images) {
      refs.push_back(ref(nameOf(image.format).c_str()));
      // This reference holds only until the next push_back, which may move the elements, so it is
      // taken anew for each image.
      STextureRef& r = refs.back();
      String error;
      CStrList warnings;
      // A failed ASSERT leaves only this lambda; run then still ends the session in the usual way.
      ASSERT_TRUE(cacheTextureNow(r, error, warnings)) << error.c_str();
      EXPECT_TRUE(logged("Texture filename : " + nameOf(image.format)));
      STextureEntry* e = findTexture(r);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->format, image.format);
      // levels counts the levels below the first, so an image of two levels has 1 here.
      EXPECT_EQ(e->levels, 1);
      EXPECT_EQ(e->pixels, nullptr);  // straight into the back end, no staging copy
      const BackEndTexture* t = geTextureRecord(e->handle);
      ASSERT_NE(t, nullptr);
      // The sizes must agree before the comparison below, which reads that many bytes from the
      // record. The size covers the texels of both levels but not the palette.
      ASSERT_EQ(t->size, static_cast<int32_t>(image.pixels.size())) << image.format;
      EXPECT_EQ(std::memcmp(t->pixels, image.pixels.data(), image.pixels.size()), 0) << image.format;
      if (!image.palette.empty()) {
        ASSERT_NE(t->palette, nullptr);
        EXPECT_EQ(std::memcmp(t->palette, image.palette.data(), image.palette.size()), 0) << image.format;
      }
    }
    drawFrame([&] {
      for (size_t i = 0; i < refs.size(); ++i) {
        selectTexture(refs[i], 0);
        // The seven sprites stand 64 pixels apart: the last starts at 16 + 64 * 6 = 400 and ends
        // at 456, inside the 480 pixel viewport.
        sprite(16, 16, 16 + 64 * static_cast<int>(i % 7), 40, 56, 56);
      }
    });
    expectGolden("formats", lastFrame());
  });
}

TEST_F(TexFile, FourBitTextureWithTwoLevelsHasTheDocumentedLayout) {
  mkdisc::TexImage image = mkdisc::texFromIndices(35, 128, 64, indices(128, 64, 16), palette(16), 1);
  std::vector<uint8_t> file = mkdisc::writeTex(image);
  // A 32 byte header, 16 palette entries of 4 bytes, then half a byte per texel: 128 * 64 / 2 =
  // 4096 for the first level and 64 * 32 / 2 = 1024 for the second.
  EXPECT_EQ(file.size(), 32u + 64u + 4096u + 1024u);
  addTex("four.tex", image);
  run([&] {
    STextureRef r = ref("four.tif");
    cacheTextureOrFail(r);
    const BackEndTexture* t = geTextureRecord(findTexture(r)->handle);
    EXPECT_EQ(t->size, 4096 + 1024);
    EXPECT_EQ(t->bitsPerTexel, 4);
  });
}

TEST_F(TexFile, TakesTheNameItWasAskedForAndReadsTheTexFile) {
  addTex("logo.tex", mkdisc::texFromColors(29, 8, 8, gradient(8, 8)));
  addTex("menus/back.tex", mkdisc::texFromColors(30, 8, 8, gradient(8, 8)));
  run([&] {
    // The extension asked for is not the file's, a backslash works as a separator, and LOGO has
    // neither an extension nor the file's case. The entry keeps the spelling of the request, so
    // LOGO and logo.tif are separate entries that both read logo.tex.
    for (const char* name : {"logo.tif", "menus\\back.png", "LOGO"}) {
      STextureRef r = ref(name);
      cacheTextureOrFail(r);
      ASSERT_NE(findTexture(r), nullptr) << name;
      EXPECT_STREQ(findTexture(r)->name, name);
    }
  });
}

// Damaged files are refused whole: the cache entry and its back-end texture go.
TEST_F(TexFile, RefusesLegacyShortAndMisSizedFiles) {
  // The good file has 32 + 1024 + 256 = 1312 bytes and no second level. The cuts below end inside
  // the header (20 bytes), inside the palette (532 bytes) and one byte short of the last texel.
  std::vector<uint8_t> good = mkdisc::writeTex(mkdisc::texFromIndices(33, 16, 16, indices(16, 16, 256), palette(256)));
  // Patches a fresh copy each time, so each patched case has one wrong word and the cases do not
  // affect one another.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    mkdisc::putU32(b, at, value);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"legacy", patched(mkdisc::TexLayout::kMarkerAt, 3)},
      {"header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"palette", std::vector<uint8_t>(good.begin(), good.begin() + 32 + 500)},
      {"pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"nolevel", patched(mkdisc::TexLayout::kLevelsAt, 1)},  // promises a level it lacks
      {"levels8", patched(mkdisc::TexLayout::kLevelsAt, 8)},
      {"levelsneg", patched(mkdisc::TexLayout::kLevelsAt, 0xFFFFFFFFu)},
      {"pastone", patched(mkdisc::TexLayout::kLevelsAt, 5)},  // 16 x 16 has five halvings
      {"width48", patched(mkdisc::TexLayout::kWidthAt, 48)},
      {"width0", patched(mkdisc::TexLayout::kWidthAt, 0)},
      {"heightneg", patched(mkdisc::TexLayout::kHeightAt, 0x80000000u)},
      {"huge", patched(mkdisc::TexLayout::kWidthAt, 2048)},
  };
  for (const Case& c : cases) addFile(std::string("art/") + c.name + ".tex", c.bytes);
  run([&] {
    for (const Case& c : cases) {
      // Without this, the log check below would also search the lines of earlier cases.
      gLog.clear();
      std::string name = std::string(c.name) + ".tif";
      STextureRef r = ref(name.c_str());
      String error;
      CStrList warnings;
      EXPECT_FALSE(cacheTextureNow(r, error, warnings)) << c.name;
      EXPECT_EQ(error.c_str(), "'" + name + "': Error loading file");
      EXPECT_TRUE(logged("TEXTURE: Optimized version of '" + name + "' - file is legacy or corrupt")) << c.name;
      EXPECT_EQ(findTexture(r), nullptr) << c.name;
      // A width of 0 marks a record that is not in use. The sweep runs after each case, so a
      // record left behind is reported with the name of the case that left it.
      for (int h = 1; h < 20; ++h) EXPECT_EQ(geTextureRecord(h)->width, 0) << c.name << " left back-end texture " << h;
    }
  });
}

TEST_F(TexFile, FormatThirtySixIsRefusedWithItsWarning) {
  addTex("fivefive.tex", mkdisc::texFromColors(36, 8, 8, gradient(8, 8)));
  run([&] {
    STextureRef r = ref("fivefive.tif");
    String error;
    CStrList warnings;
    // This refusal is an ordinary failure: the call returns false, and neither an entry nor
    // back-end record 1 stays in use. The unknown format in the next test is fatal instead.
    EXPECT_FALSE(cacheTextureNow(r, error, warnings));
    EXPECT_TRUE(logged("TEXTURE: WARNING - type 36 for 'fivefive.tif' not supported on this platform"));
    EXPECT_EQ(findTexture(r), nullptr);
    EXPECT_EQ(geTextureRecord(1)->width, 0);
  });
}

TEST_F(TexFile, AnUnknownFormatIsTheBackEndsFatalError) {
  std::vector<uint8_t> bytes = mkdisc::writeTex(mkdisc::texFromColors(29, 8, 8, gradient(8, 8)));
  // The number is patched into the bytes of a valid format 29 file, so nothing but the format is
  // wrong.
  mkdisc::putU32(bytes, mkdisc::TexLayout::kFormatAt, 50);
  addFile("art/odd.tex", bytes);
  run([&] {
    STextureRef r = ref("odd.tif");
    // The error is caught inside the body, so run still reaches its normal exit and its status
    // check holds.
    try {
      cacheTextureOrFail(r);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "APIDLLallocateTexture - Unknown format 50");
    }
  });
}

TEST_F(TexFile, MissingFilesAndSpecialNames) {
  run([&] {
    STextureRef r = ref("nothere.tif");
    String error;
    CStrList warnings;
    EXPECT_FALSE(cacheTextureNow(r, error, warnings));
    EXPECT_STREQ(error.c_str(), "'nothere.tif': Error loading file");
    try {
      // The same failure carries the same text both ways: as the error string of cacheTextureNow
      // and as the fatal message here.
      cacheTextureOrFail(r);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "'nothere.tif': Error loading file");
    }
    // A texture the back end already holds, by handle: nothing is read.
    STextureRef direct = ref("directHandle7");
    EXPECT_TRUE(cacheTextureNow(direct, error, warnings));
    STextureEntry* e = findTexture(direct);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->format, 3u);
    // The handle comes from the digits that end the name. The width stays 0 because no header was
    // read.
    EXPECT_EQ(e->handle, 7);
    EXPECT_EQ(e->width, 0);
    CInStreamMemory empty(nullptr, 0);
    EXPECT_THROW(e->loadOptimized("directHandle7", empty, false), FatalError);
  });
}

TEST_F(TexFile, LoadsFromAStreamTheCallerOpened) {
  std::vector<uint8_t> bytes = mkdisc::writeTex(mkdisc::texFromColors(29, 8, 8, gradient(8, 8)));
  run([&] {
    CInStreamMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
    loadTextureFromStream("mem.tif", in);
    STextureRef r = ref("mem.tif");
    ASSERT_NE(findTexture(r), nullptr);
    EXPECT_EQ(findTexture(r)->width, 8);
    CInStreamMemory again(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Names match without regard to case, so this finds the entry mem.tif, and the second load
    // does nothing but log.
    loadTextureFromStream("MEM.tif", again);
    EXPECT_TRUE(logged("WARNING: MEM.tif was already cached.  Not loading."));

    // Header only: a streaming texture has no memory of its own.
    CInStreamMemory header(bytes.data(), 32);
    loadStreamingTextureFromStream("streamed.tif", header);
    STextureRef s = ref("streamed.tif");
    ASSERT_TRUE(isStreamingTexture(s));
    EXPECT_EQ(geTextureRecord(findTexture(s)->handle)->pixels, nullptr);
    CInStreamMemory third(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The reverse request is refused: an ordinary texture stays ordinary, and only the log tells.
    loadStreamingTextureFromStream("mem.tif", third);
    EXPECT_TRUE(logged("Texture mem.tif already cached as non-streaming texture."));
    // A streaming texture loaded whole becomes an ordinary one.
    CInStreamMemory whole(bytes.data(), static_cast<int32_t>(bytes.size()));
    loadTextureFromStream("streamed.tif", whole);
    EXPECT_TRUE(
        logged("Texture streamed.tif already cached as streaming texture but is being changed to non-streaming."));
    // s was set up before the conversion and still finds the entry, which now has texels of its
    // own.
    EXPECT_FALSE(isStreamingTexture(s));
    EXPECT_NE(geTextureRecord(findTexture(s)->handle)->pixels, nullptr);
  });
}

}  // namespace

// Tests of the texture cache.
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/outstream.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/platform.h"
#include "tests/engine/texture/texfixture.h"

namespace {

using namespace textest;
using TexCache = TexFixture;

// Makes an 8 by 8 image. The two header words get distinct values, one of them negative, so that
// the info test can tell them apart and see that the sign survives loading.
mkdisc::TexImage small(uint32_t format = 29, int32_t transparency = 0) {
  mkdisc::TexImage image = mkdisc::texFromColors(format, 8, 8, gradient(8, 8));
  image.transparency = transparency;
  image.word5 = 55;
  image.word6 = -66;
  return image;
}

// Turns a fatal error into a string that a test can compare. The fallback text keeps a call that
// unexpectedly succeeds from matching an expected message.
std::string fatalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

// Names are matched without regard to case. Three cache calls must give one index and one log
// line, which shows that the file was read once.
TEST_F(TexCache, CachingAgainOrInAnotherCaseFindsTheSameEntry) {
  addTex("a.tex", small());
  run([&] {
    STextureRef a = ref("a.tif"), upper = ref("A.TIF");
    cacheTextureOrFail(a);
    int32_t index = a.cacheIndex;
    EXPECT_GE(index, 1);
    cacheTextureOrFail(a);
    cacheTextureOrFail(upper);
    EXPECT_EQ(a.cacheIndex, index);
    EXPECT_EQ(upper.cacheIndex, index);
    EXPECT_EQ(countLogged("Texture filename : a.tif"), 1);
    EXPECT_TRUE(isTextureLoaded(upper));

    // A stale hint is checked against the name.
    STextureRef stale = ref("a.tif");
    stale.cacheIndex = 600;
    // Index 600 does not hold a.tif, so the lookup goes by name and also writes the right index
    // back into the reference.
    EXPECT_EQ(findTexture(stale), findTexture(a));
    EXPECT_EQ(stale.cacheIndex, index);
  });
}

TEST_F(TexCache, InfoTransparencyAndTheEmptyName) {
  addTex("glass.tex", small(31, 8));
  run([&] {
    STextureRef glass = ref("glass.tif");
    STextureInfo info{};
    EXPECT_FALSE(getTextureInfo(glass, &info));
    // Before caching, the two queries differ: getTextureInfo reports failure by returning false,
    // while getTextureTransparency raises a fatal error. Callers of the latter must cache first.
    EXPECT_EQ(fatalOf([&] { getTextureTransparency(glass); }),
              "getTextureTransparency - Texture 'glass.tif' isn't cached");
    cacheTextureOrFail(glass);
    ASSERT_TRUE(getTextureInfo(glass, &info));
    EXPECT_EQ(info.format, 31u);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 8);
    EXPECT_EQ(info.transparency, 8);
    EXPECT_EQ(info.levels, 0);
    EXPECT_EQ(info.headerWord5, 55);
    EXPECT_EQ(info.headerWord6, -66);
    EXPECT_EQ(getTextureTransparency(glass), 8);

    STextureRef none{};
    String error;
    CStrList warnings;
    // An empty name counts as success, with a warning, and resolves to index 0. That index means
    // no texture: its transparency is 0, it has no info and it never counts as loaded here. Named
    // textures start at index 1.
    EXPECT_TRUE(cacheTextureNow(none, error, warnings));
    EXPECT_EQ(none.cacheIndex, 0);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_STREQ(warnings.get(0), "Tried to use a texture with no name");
    EXPECT_EQ(getTextureTransparency(none), 0);
    EXPECT_FALSE(getTextureInfo(none, &info));
    EXPECT_FALSE(isTextureLoaded(none));
  });
}

TEST_F(TexCache, NamesOfSixtyFourCharactersAreRefused) {
  run([&] {
    std::string longName(64, 'n');
    STextureRef r{};
    // The same limit is reported in two ways: setTextureName raises a fatal error, while the cache
    // functions return false and fill in the error text.
    EXPECT_EQ(fatalOf([&] { setTextureName(r, longName.c_str()); }), "Texture name '" + longName + "' is too long");
    // Copies straight into the field to get past setTextureName, so the cache functions meet a
    // name that fills all 64 characters. They must notice this without reading on for a
    // terminator.
    std::memcpy(r.name, longName.data(), 64);  // no terminator
    String error;
    CStrList warnings;
    EXPECT_FALSE(cacheTexture(r, error, warnings));
    EXPECT_EQ(error.c_str(), longName + ": texture name is too long");
    EXPECT_FALSE(cacheTextureNow(r, error, warnings));
  });
}

TEST_F(TexCache, SelectingBindsOnlyWhenTheStageChanges) {
  addTex("a.tex", small());
  addTex("b.tex", small(30));
  run([&] {
    STextureRef a = ref("a.tif"), b = ref("b.tif");
    cacheTextureOrFail(a);
    cacheTextureOrFail(b);
    int handleA = findTexture(a)->handle, handleB = findTexture(b)->handle;
    // The later counts are differences from this snapshot, so whatever was selected earlier in the
    // frame does not matter.
    SRenderStats before = CMini3D::frameStats;
    selectTexture(a, 0);
    EXPECT_EQ(geCurrentTexture(), handleA);
    selectTexture(a, 0);
    EXPECT_EQ(CMini3D::frameStats.textureSelections - before.textureSelections, 1);
    // Texels are counted with the binding, not with each request: 8 * 8 = 64 is added once for the
    // two calls.
    EXPECT_EQ(CMini3D::frameStats.texels - before.texels, 64);
    EXPECT_EQ(textureStageSelection(0), a.cacheIndex);
    EXPECT_STREQ(getStageTextureRef(0)->name, "a.tif");
    selectTexture(b, 0);
    EXPECT_EQ(geCurrentTexture(), handleB);
    int32_t clock = textureUseClock();
    selectTexture(a, 0);
    // The entry is stamped with the clock's value from before the selection, and then the clock
    // moves on by one. A later selection thus gets a higher stamp, which is what eviction
    // compares.
    EXPECT_EQ(findTexture(a)->lastUse, clock);
    EXPECT_EQ(textureUseClock(), clock + 1);
    // Anything that may change the back end's binding makes the next select bind again.
    CMini3D::selectRawTexture(3, geTextureRecord(handleB)->pixels, 8, 8);
    EXPECT_EQ(textureStageSelection(0), 0);
    // Counted so far are a, b and a again. The raw selection adds nothing to this statistic but
    // clears the stage, so selecting a once more binds and makes 4.
    EXPECT_EQ(CMini3D::frameStats.textureSelections - before.textureSelections, 3);
    selectTexture(a, 0);
    EXPECT_EQ(CMini3D::frameStats.textureSelections - before.textureSelections, 4);

    STextureRef never = ref("never.tif");
    EXPECT_EQ(fatalOf([&] { selectTexture(never, 0); }),
              "Texture 'never.tif' was selected for rendering without being cached");
    uncacheTexture(a);
    // Uncaching also resets the caller's hint to -1, so a later selection fails just as for a
    // texture that was never cached, instead of using a freed entry.
    EXPECT_EQ(a.cacheIndex, -1);
    EXPECT_EQ(fatalOf([&] { selectTexture(a, 0); }), "Texture 'a.tif' was selected for rendering without being cached");
    EXPECT_EQ(findTexture(a), nullptr);
    EXPECT_EQ(geTextureRecord(handleA)->width, 0);  // the back-end texture went with it
  });
}

// A full table reuses the entry selected longest ago; references are hints, so
// one to the evicted texture now shows the new occupant.
TEST_F(TexCache, AFullTableEvictsTheLeastRecentlySelected) {
  addTex("new.tex", small(30));
  run([&] {
    std::vector<STextureRef> refs;
    // Entry 0 is not handed out, so the table is full after one texture less than its size. The
    // directHandle names need no texture files, which keeps filling it cheap.
    for (int i = 1; i < kDefaultTextureTableSize; ++i) {
      refs.push_back(ref(("directHandle" + std::to_string(i)).c_str()));
      cacheTextureOrFail(refs.back());
    }
    EXPECT_EQ(textureHighWater(), kDefaultTextureTableSize);
    for (STextureRef& r : refs) selectTexture(r, 0);  // entry 1 selected first, so oldest
    selectTexture(refs[0], 0);                        // now entry 2 is the oldest
    STextureRef fresh = ref("new.tif");
    cacheTextureOrFail(fresh);
    // refs[i] sits in entry i + 1, so refs[1] is entry 2, the one with the oldest selection after
    // entry 1 was renewed.
    EXPECT_EQ(fresh.cacheIndex, refs[1].cacheIndex);
    // findTexture compares names and so reports the evicted texture as gone, but it leaves the old
    // index in the reference. selectTexture goes by that index, which is why the next call still
    // succeeds.
    EXPECT_EQ(findTexture(refs[1]), nullptr);
    selectTexture(refs[1], 1);  // the stale reference still selects its old index...
    EXPECT_EQ(textureStageSelection(1), fresh.cacheIndex);
    selectTexture(refs[1], 0);
    EXPECT_EQ(geCurrentTexture(), findTexture(fresh)->handle);  // ...and shows the new texture

    // A freed entry is taken before any eviction.
    uncacheTexture(refs[500]);
    STextureRef again = ref("directHandle9999");
    cacheTextureOrFail(again);
    // refs[500] was in entry 501, and the new texture lands exactly there. Had the cache evicted
    // instead, the oldest selected entry would have been lost.
    EXPECT_EQ(again.cacheIndex, 501);
  });
}

// A table of 8 has 7 usable entries, so directHandle1 to directHandle7 fill it and the next
// texture must evict one.
TEST_F(TexCache, EquallyOldEntriesEvictTheFirst) {
  run(
      [&] {
        std::vector<STextureRef> refs;
        for (int i = 1; i < 8; ++i) {
          refs.push_back(ref(("directHandle" + std::to_string(i)).c_str()));
          cacheTextureOrFail(refs.back());
        }
        selectTexture(refs[0], 0);
        selectTexture(refs[0], 0);  // entry 1 is newer; 2..7 were never selected: equally old
        STextureRef extra = ref("directHandle100");
        cacheTextureOrFail(extra);
        // Entries 2 to 7 tie as oldest, and the lowest index wins the tie.
        EXPECT_EQ(extra.cacheIndex, 2);
      },
      8);
}

TEST_F(TexCache, DirectHandlesStayWithTheirOwner) {
  run([&] {
    STextureDesc desc{29, 8, 8, 0, 0};
    // The texture is allocated directly from the render API, not by the cache. Its number goes
    // into the name, so that handle 5, for example, would be cached as directHandle5 and bind
    // texture 5.
    int handle = gRenderApi.allocateTexture(&desc, 0);
    ASSERT_GT(handle, 0);
    STextureRef r = ref(("directHandle" + std::to_string(handle)).c_str());
    cacheTextureOrFail(r);
    selectTexture(r, 0);
    EXPECT_EQ(geCurrentTexture(), handle);
    // This removes the cache entry but must not free the back-end texture, unlike a texture the
    // cache loaded from a file, whose record is emptied on uncaching.
    uncacheTexture(r);
    EXPECT_NE(geTextureRecord(handle)->pixels, nullptr);  // the port layer still owns it
  });
}

TEST_F(TexCache, ResetFreesEverythingAndIterationSkipsFreeEntries) {
  addTex("a.tex", small());
  addTex("b.tex", small());
  run([&] {
    STextureRef a = ref("a.tif"), b = ref("b.tif"), c = ref("directHandle3");
    cacheTextureOrFail(a);
    cacheTextureOrFail(c);
    cacheTextureOrFail(b);
    // The entries were filled in the order a, c, b, so removing c leaves a hole in the middle that
    // the iteration has to step over.
    uncacheTexture(c);
    std::vector<std::string> names;
    STextureRef it{};
    for (bool more = firstCachedTexture(it); more; more = nextCachedTexture(it)) names.emplace_back(it.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.tif", "b.tif"}));
    // When the iteration ends, the reference holds this index as an end mark, and asking for the
    // next texture from there returns false again.
    EXPECT_EQ(it.cacheIndex, 2147483632);
    EXPECT_FALSE(nextCachedTexture(it));
    EXPECT_TRUE(isSwfTexture(ref("movie.SWF")));
    EXPECT_FALSE(isSwfTexture(a));

    int handleA = findTexture(a)->handle;
    CMini3D::resetTextureCache();
    // A high-water mark of 1 means an empty table, since entry 0 is counted but holds no texture.
    EXPECT_EQ(textureHighWater(), 1);
    EXPECT_EQ(textureUseClock(), 0);
    EXPECT_EQ(findTexture(a), nullptr);
    // The handle was saved before the reset because the entry is gone afterwards. A width of 0
    // shows that the back-end texture was freed too.
    EXPECT_EQ(geTextureRecord(handleA)->width, 0);
    EXPECT_FALSE(firstCachedTexture(it));
  });
}

TEST_F(TexCache, TheResetKeepsTheBuiltInTexturesThatWereCached) {
  addTex("white.tex", small());
  run([&] {
    // The grey swatch has no file: it stays uncached across the reset.
    cacheDefaultTextures();
    STextureRef a = ref("a.tif"), white{};
    getWhiteTextureRef(&white);
    ASSERT_NE(findTexture(white), nullptr);
    // The reset frees the white texture and loads it again, so its file is logged twice in all.
    // Its handle may differ afterwards, which is why the test looks the entry up anew.
    CMini3D::resetTextureCache();
    EXPECT_EQ(countLogged("Texture filename : white.tif"), 2) << "read again after the reset";
    selectWhiteTexture(0);
    STextureEntry* e = findTexture(white);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(geCurrentTexture(), e->handle);
    // A built-in texture that was not cached before the reset is not cached by it either, so
    // selecting it stays fatal.
    EXPECT_EQ(fatalOf([] { selectGraySwatchTexture(0); }),
              "Texture '_swatch_gray_000.tif' was selected for rendering without being cached");
    EXPECT_EQ(findTexture(a), nullptr);
  });
}

TEST_F(TexCache, ReportListsTexturesByName) {
  addTex("zeta.tex", small());
  addTex("Alpha.tex", mkdisc::texFromIndices(35, 32, 32, std::vector<uint8_t>(32 * 32, 1), {0xFF0000FF, 0xFFFFFFFF}));
  addTex("mid.tex", small());
  run([&] {
    // Cached in the order zeta, Alpha, mid, while the report must list Alpha, mid, zeta. This
    // shows that the rows are sorted and do not follow the table.
    for (const char* n : {"zeta.tif", "Alpha.tif", "mid.tif"}) {
      STextureRef r = ref(n);
      if (std::string(n) == "mid.tif")
        CMini3D::cacheStreamingTexture(r);
      else
        cacheTextureOrFail(r);
    }
    COutStreamMemory full, brief;
    textureReport(full, false);
    textureReport(brief, true);
    // Built from pointer and length, so the stream's buffer does not have to end in a terminator.
    std::string f(reinterpret_cast<const char*>(full.buffer()), static_cast<size_t>(full.length()));
    std::string b(reinterpret_cast<const char*>(brief.buffer()), static_cast<size_t>(brief.length()));
    char line[256];
    std::string expected;
    std::snprintf(line, sizeof line, "%-45s%7s%7s%5s %-25s%10s  %s\n", "Name", "Width", "Height", "Mip", "Format",
                  "Size", "Streaming");
    expected += line;
    // The size is 32 * 32 pixels at 4 bits, 512 bytes, plus a palette of 16 colours at 4 bytes, 64
    // bytes: 576 in all. The full palette counts although the image supplies two colours.
    std::snprintf(line, sizeof line, "%-45s%7d%7d%5d %-25s%10d  %s\n", "Alpha.tif", 32, 32, 0, "PSP paletted (4)", 576,
                  "no");
    expected += line;
    std::snprintf(line, sizeof line, "%-45s%7d%7d%5d %-25s%10d  %s\n", "mid.tif", 8, 8, 0, "PSP 32-bit", 256, "yes");
    expected += line;
    std::snprintf(line, sizeof line, "%-45s%7d%7d%5d %-25s%10d  %s\n", "zeta.tif", 8, 8, 0, "PSP 32-bit", 256, "no");
    expected += line;
    // Streaming textures are totalled apart. The other two take 576 + 256 = 832 bytes, 0.8125 K at
    // 1024 bytes per K, and print as 0.8. The streaming one takes 256 bytes, 0.25 K, and prints as
    // 0.2.
    expected += "\nTOTAL: 2 textures, 0.8 K.  1 streaming, 0.2 K\n";
    EXPECT_EQ(f, expected);
    EXPECT_EQ(b, "2 textures: 0.8K  (non-streaming)\n1 streaming textures: 0.2K\n");
  });
}

TEST_F(TexCache, TexturesMadeInMemory) {
  run([&] {
    STextureRef r = ref("made.tif");
    auto* pixels = static_cast<uint8_t*>(heapAlloc(4 * 4 * 4));
    // The buffer holds 4 * 4 pixels of 4 bytes. The values run from 0 to 63 * 3 = 189, so they fit
    // in a byte without wrapping and all differ; a swapped channel or shifted row would show in
    // the comparison below.
    for (int i = 0; i < 64; ++i) pixels[i] = static_cast<uint8_t>(i * 3);
    createRgbaTexture(r, 4, pixels, true);
    STextureEntry* e = findTexture(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->format, 29u);
    EXPECT_EQ(e->transparency, 8);
    EXPECT_EQ(e->pixels, nullptr);  // uploaded, staging released
    const BackEndTexture* t = geTextureRecord(e->handle);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(t->pixels[i], static_cast<uint8_t>(i * 3));
    // createRgbaTexture also binds what it made, so it replaces whatever stage 0 had selected.
    EXPECT_EQ(geCurrentTexture(), e->handle);  // selected into stage 0

    // The back end takes none of the 8-bit memory formats.
    EXPECT_EQ(fatalOf([] { makeWhiteTexture(); }), "APIDLLallocateTexture - Unknown format 1");
  });
}

}  // namespace

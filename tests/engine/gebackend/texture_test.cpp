// The back end's texture table, binding and palettes.
#include "engine/graphics/texture.h"

#include <algorithm>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "handheld/ge/state.h"
#include "tests/engine/gebackend/backend_fixture.h"

namespace {

using namespace getest;

// Drives the texture table through its public calls inside a session and checks two results: the
// record kept for a handle, and the command words that binding adds to the scene list. Allocation
// gives a handle whose record holds size, format, palette and texels; binding turns that record
// into words, which the tests pick apart by position. Memory is either owned by the table or
// attached by a caller, and free heap bytes are compared before and after to tell the two apart.
// Each test body expects its session to end with status 0.
class Textures : public Backend {};

// `levels` counts the levels below the full-size one, so 0 means a single level and 2 means three.
STextureDesc desc(uint32_t format, int w, int h, int levels = 0) { return {format, w, h, 0, levels}; }

// The words a bind writes for a handle.
Words bindWords(int handle) {
  // The list position is taken before the bind, so only the words which the bind itself adds are
  // returned.
  uint32_t from = geSceneListBytes();
  reallySelectTexture(handle);
  return wordsSince(from);
}

TEST_F(Textures, HandlesCountUpThenReuseFromTheTop) {
  ASSERT_EQ(inSession([] {
              STextureDesc d = desc(30, 8, 8);
              // A second argument of 1 allocates the handle without texel memory, which lets the
              // test fill the whole table cheaply. Handle 0 is never handed out, since 0 is the
              // failure result.
              EXPECT_EQ(APIDLLallocateTexture(&d, 1), 1);
              for (int i = 2; i < kGeTextureCount; ++i) ASSERT_EQ(APIDLLallocateTexture(&d, 1), i);
              EXPECT_EQ(APIDLLallocateTexture(&d, 1), 0) << "all 2,999 in use";
              EXPECT_EQ(APIDLLfreeTexture(5), 1);
              // A freed handle is the next one given out once the table has been full.
              EXPECT_EQ(APIDLLallocateTexture(&d, 1), 5);
              EXPECT_EQ(APIDLLfreeTexture(0), 0);
              EXPECT_EQ(APIDLLfreeTexture(kGeTextureCount), 0);
              EXPECT_EQ(APIDLLfreeAllTextures(), 1);
              EXPECT_EQ(geCurrentTexture(), -1);
              // Freeing everything also restarts the count: the next handle is 1 again, not the
              // one freed last.
              EXPECT_EQ(APIDLLallocateTexture(&d, 1), 1);
            }),
            0);
}

TEST_F(Textures, SizesOfLevelsAndPalettes) {
  ASSERT_EQ(inSession([] {
              const struct {
                uint32_t format;
                int w, h, levels, size, bits, geFormat;
                bool palette;
              } kCases[] = {
                  {33, 64, 64, 2, 4096 + 1024 + 256, 8, 5, true},
                  {35, 64, 32, 0, 1024, 4, 4, true},
                  {29, 16, 8, 1, 512 + 128, 32, 3, false},
                  {30, 8, 8, 3, 128 + 32 + 8 + 2, 16, 0, false},
                  {36, 4, 4, 0, 32, 16, 1, false},
                  {32, 16, 16, 0, 256, 8, 9, false},
              };
              for (const auto& c : kCases) {
                STextureDesc d = desc(c.format, c.w, c.h, c.levels);
                const BackEndTexture* t = geTextureRecord(APIDLLallocateTexture(&d, 0));
                EXPECT_EQ(t->size, c.size) << c.format;
                EXPECT_EQ(t->bitsPerTexel, c.bits) << c.format;
                EXPECT_EQ(t->geFormat, c.geFormat) << c.format;
                EXPECT_EQ(t->palette != nullptr, c.palette) << c.format;
                EXPECT_EQ(t->width, c.w);
              }
              STextureDesc bad = desc(28, 8, 8);
              EXPECT_EQ(fatalOf([&] { APIDLLallocateTexture(&bad, 0); }), "APIDLLallocateTexture - Unknown format 28");
              // The first level alone is 65536 x 65536 x 4 = 2^34 bytes, which is 0 when cut to 32
              // bits. The request has to be refused, not served with a small wrapped size.
              STextureDesc huge = desc(29, 65536, 65536, 12);
              EXPECT_EQ(fatalOf([&] { APIDLLallocateTexture(&huge, 0); }),
                        "APIDLLallocateTexture - Bad texture size 65536 x 65536, levels = 12");
            }),
            0);
}

TEST_F(Textures, BindingWritesLevelsAndPalette) {
  ASSERT_EQ(inSession([] {
              STextureDesc d = desc(35, 64, 16, 1);
              int h = APIDLLallocateTexture(&d, 0);
              const BackEndTexture* t = geTextureRecord(h);
              Words w = bindWords(h);
              uint32_t pal = hh::mem::addr(t->palette), px = hh::mem::addr(t->pixels);
              // A palette is loaded before the texture words. Its address is split: the low 24
              // bits go in one word, and the top byte goes in bits 16 to 23 of the next. The load
              // count of 2 is in blocks of 32 bytes: 16 entries of 4 bytes are 64 bytes.
              Words expected = {word(cmd::kTextureFlush, 0),
                                word(cmd::kPaletteFormat, 0x00FF03),
                                word(cmd::kPaletteAddress, pal & 0xFFFFFF),
                                word(cmd::kPaletteAddressHigh, (pal >> 24) << 16),
                                word(cmd::kPaletteLoad, 2),
                                word(cmd::kTextureMode, 1 << 16),
                                word(cmd::kTextureFormat, 4),
                                word(cmd::kTextureFlush, 0)};
              // 128 / 4 = 32 is not below 64 x 4 / 8 = 32: both levels at one address and size.
              for (int i = 0; i < 2; ++i) {
                expected.push_back(word(static_cast<uint8_t>(cmd::kTextureAddress0 + i), px & 0xFFFFFF));
                expected.push_back(word(static_cast<uint8_t>(cmd::kTextureBufferWidth0 + i), (px >> 24) << 16 | 64));
                // Sides are stored as powers of two, height above width: 16 is 2^4 and 64 is 2^6,
                // giving 0x406.
                expected.push_back(word(static_cast<uint8_t>(cmd::kTextureSize0 + i), 4 << 8 | 6));
                expected.push_back(word(cmd::kTextureFlush, 0));
              }
              for (Words tail : {Words{word(cmd::kTextureFilter, 0x107), word(cmd::kTextureLevelMode, 0),
                                       word(cmd::kTextureFunction, 0x100), word(cmd::kTextureEnvColor, 0xFFFFFF)}})
                expected.insert(expected.end(), tail.begin(), tail.end());
              EXPECT_EQ(w, expected);

              STextureDesc d2 = desc(29, 64, 16, 1);
              int h2 = APIDLLallocateTexture(&d2, 0);
              Words w2 = bindWords(h2);
              uint32_t px2 = hh::mem::addr(geTextureRecord(h2)->pixels);
              // Without a palette the level words start at index 4, four words to a level:
              // address, buffer width, size, flush. Level 1 therefore starts at index 8 and its
              // size is at index 10.
              EXPECT_EQ(w2[4], word(cmd::kTextureAddress0, px2 & 0xFFFFFF));
              // The full-size level takes 64 x 16 x 4 = 4096 bytes, so level 1 lies 4096 bytes
              // after the texels' start.
              EXPECT_EQ(w2[8], word(cmd::kTextureAddress0 + 1, (px2 + 64 * 16 * 4) & 0xFFFFFF))
                  << "the next level follows";
              // Level 1 is 32 x 8, and 2^5 by 2^3 is stored as 0x305.
              EXPECT_EQ(w2[10], word(cmd::kTextureSize0 + 1, 3 << 8 | 5));

              // Binding handle 0 adds nothing to the list.
              EXPECT_EQ(bindWords(0), Words{});
              STextureDesc d3 = desc(29, 8, 8);
              int h3 = APIDLLallocateTexture(&d3, 1);
              EXPECT_EQ(bindWords(h3).size(), 4u) << "no memory: the environment only";
            }),
            0);
}

// A file's payload can be shorter than what the GE reads of the levels bound
// (DXT3 in whole blocks, levels halved to a zero side): the memory reaches
// every byte read, and what lies past the payload is cleared.
TEST_F(Textures, MemoryCoversEveryTexelTheGeReads) {
  ASSERT_EQ(inSession([] {
              const struct {
                uint32_t format;
                int w, h, levels;
              } kCases[] = {
                  {32, 16, 1, 0}, {32, 2, 2, 0}, {32, 32, 8, 3}, {33, 64, 1, 2}, {29, 1024, 1, 4}, {35, 256, 2, 3},
              };
              for (const auto& c : kCases) {
                // Memory a texture may be given dirty.
                void* dirty = hh::mem::heapAllocAligned(64, 65536);
                // The freed block leaves a pattern in the heap. Without it, fresh memory that
                // happened to be zero would let the check for cleared bytes pass by luck.
                std::memset(dirty, 0xAB, 65536);
                hh::mem::heapFree(dirty);
                const size_t freeBefore = hh::mem::heapBytesFree();
                STextureDesc d = desc(c.format, c.w, c.h, c.levels);
                int h = APIDLLallocateTexture(&d, 0);
                const BackEndTexture* t = geTextureRecord(h);
                // Palettes come from the same heap, so their bytes are taken off to leave what was
                // spent on texels: 16 entries x 4 = 64 for format 35, otherwise 256 x 4 = 1024.
                const size_t paletteBytes = t->palette ? (c.format == 35 ? 64 : 1024) : 0;
                const uint64_t held = freeBefore - hh::mem::heapBytesFree() - paletteBytes;
                Words w = bindWords(h);
                const size_t first = t->palette ? 8 : 4;  // the level words, after mode, format and flush
                const uint32_t px = hh::mem::addr(t->pixels);
                uint64_t reach = 0;
                // Runs up to and including `levels`, because the full-size level is not counted in
                // it.
                for (int i = 0; i <= c.levels; ++i) {
                  const uint32_t address = w[first + 4 * i] & 0xFFFFFF, width = w[first + 4 * i + 1] & 0xFFFF,
                                 size = w[first + 4 * i + 2] & 0xFFFF;
                  // A level reaches its offset from the texels' start plus the bytes read for its
                  // size and buffer width. The offset is a difference of low 24-bit addresses, as
                  // the address word holds no more. The largest reach counts, since a level need
                  // not lie after the one before it.
                  reach = std::max(reach, (address - (px & 0xFFFFFF)) +
                                              hh::ge::textureLevelBytes(t->geFormat, 1 << (size & 0xF),
                                                                        1 << (size >> 8), static_cast<int>(width)));
                }
                // `held` is what the heap really gave up, so this compares reads with allocated
                // memory and not with the recorded payload size.
                EXPECT_LE(reach, held) << c.format << " " << c.w << " x " << c.h;
                EXPECT_TRUE(std::all_of(t->pixels + t->size, t->pixels + reach, [](uint8_t b) { return b == 0; }))
                    << c.format << " " << c.w << " x " << c.h;
                APIDLLfreeTexture(h);
              }
            }),
            0);
}

TEST_F(Textures, SelectionAndUploadCheckTheirHandles) {
  ASSERT_EQ(inSession([] {
              STextureDesc d = desc(33, 8, 8);
              int h = APIDLLallocateTexture(&d, 0);
              // The second argument must be 0 to select, even for a valid handle. The next call
              // fails for a different reason: h + 1 was never allocated.
              EXPECT_EQ(APIDLLselectTexture(h, 1), 0);
              EXPECT_EQ(APIDLLselectTexture(h + 1, 0), 0);
              EXPECT_EQ(APIDLLselectTexture(h, 0), 1);
              EXPECT_EQ(geCurrentTexture(), h);

              uint8_t pixels[64], palette[1024];
              for (int i = 0; i < 64; ++i) pixels[i] = static_cast<uint8_t>(i);
              for (int i = 0; i < 1024; ++i) palette[i] = static_cast<uint8_t>(255 - i % 256);
              STextureEntry entry{};
              entry.format = 33;
              entry.pixels = pixels;
              entry.palette = palette;
              EXPECT_EQ(APIDLLuploadTexture(h + 1, &entry), 0);
              EXPECT_EQ(APIDLLuploadTexture(h, &entry), 1);
              const BackEndTexture* t = geTextureRecord(h);
              EXPECT_EQ(0, std::memcmp(t->pixels, pixels, 64));
              EXPECT_EQ(0, std::memcmp(t->palette, palette, 1024));

              // An 8 x 8 texture at 8 bits has 64 texel bytes behind a palette of 1024. The two
              // marker bytes show where each part begins.
              std::vector<uint8_t> file(1024 + 64, 7);
              file[0] = 1;
              file[1024] = 2;
              CInStreamMemory stream(file.data(), static_cast<int32_t>(file.size()));
              // The result counts the texel bytes alone, without the 1024 palette bytes that were
              // read as well.
              EXPECT_EQ(readTextureData(h, &stream), 64);
              EXPECT_EQ(t->palette[0], 1);
              EXPECT_EQ(t->pixels[0], 2);
              // Handle 999 was never allocated; the failure result is -1 here, where the other
              // calls return 0.
              EXPECT_EQ(readTextureData(999, &stream), -1);
            }),
            0);
}

TEST_F(Textures, AttachedMemoryStaysTheOwners) {
  ASSERT_EQ(inSession([] {
              const struct {
                uint32_t format;
                int paletteBytes;
              } kCases[] = {{33, 1024}, {34, 1024}, {35, 64}, {29, 0}};
              for (const auto& c : kCases) {
                SCOPED_TRACE(c.format);
                STextureDesc d = desc(c.format, 16, 16);
                int h = APIDLLallocateTexture(&d, 1);
                // 2048 bytes cover the largest case: a 1024-byte palette and 16 x 16 = 256 texel
                // bytes for format 33, or 1024 texel bytes and no palette for format 29.
                auto* memory = static_cast<uint8_t*>(hh::mem::heapAllocAligned(64, 2048));
                ASSERT_EQ(APIDLLsetTextureMemory(h, memory), 1);
                const BackEndTexture* t = geTextureRecord(h);
                EXPECT_TRUE(t->attached);
                // A texture file's payload: the palette first, the texels after it.
                EXPECT_EQ(t->palette, c.paletteBytes ? memory : nullptr);
                EXPECT_EQ(t->pixels, memory + c.paletteBytes);
                if (c.paletteBytes) {
                  Words w = bindWords(h);
                  EXPECT_EQ(w[2], word(cmd::kPaletteAddress, hh::mem::addr(memory) & 0xFFFFFF));
                }
                // Taken after attaching, so a release of the caller's block during the free would
                // show up as a higher number.
                size_t free = hh::mem::heapBytesFree();
                EXPECT_EQ(APIDLLfreeTexture(h), 1);
                EXPECT_EQ(hh::mem::heapBytesFree(), free) << "the owner's memory is not released";
                std::memset(memory, 0x55, 2048);  // still the owner's
                hh::mem::heapFree(memory);
              }

              // Clearing detaches; owned memory goes back to the heap.
              STextureDesc d = desc(29, 16, 16);
              int owned = APIDLLallocateTexture(&d, 0);
              size_t free = hh::mem::heapBytesFree();
              EXPECT_EQ(APIDLLclearTextureMemory(owned), 1);
              EXPECT_GT(hh::mem::heapBytesFree(), free);
              EXPECT_EQ(geTextureRecord(owned)->pixels, nullptr);
              // This handle lies inside the table but was not allocated in this test, so there is
              // nothing to clear.
              EXPECT_EQ(APIDLLclearTextureMemory(2999), 0);
            }),
            0);
}

TEST_F(Textures, PalettesTravelInsideTheList) {
  ASSERT_EQ(inSession([] {
              const struct {
                int count, format, blocks;
                uint32_t paletteFormat;
              } kCases[] = {{16, 32, 2, 0xFF03}, {256, 16, 16, 0xFF02}, {256, 32, 32, 0xFF03}};
              for (const auto& c : kCases) {
                std::vector<uint32_t> table(256, 0x11223344);
                uint32_t from = geSceneListBytes();
                EXPECT_EQ(setClut(c.count, c.format, table.data()), 1);
                Words w = wordsSince(from);
                // The load word comes last and counts 32-byte blocks: 16 x 4 / 32 = 2, 256 x 2 /
                // 32 = 16 and 256 x 4 / 32 = 32.
                EXPECT_EQ(w.back(), word(cmd::kPaletteLoad, static_cast<uint32_t>(c.blocks)));
                EXPECT_EQ(w[w.size() - 4], word(cmd::kPaletteFormat, c.paletteFormat));
                // Rebuilds the full address from the two words before the load. Bits 16 to 23 of
                // the high word become bits 24 to 31, and the low word supplies the other 24.
                uint32_t address = (w[w.size() - 2] & 0xFF0000) << 8 | (w[w.size() - 3] & 0xFFFFFF);
                EXPECT_EQ(address % 16, 0u);
                const auto* data = static_cast<const uint8_t*>(hh::mem::ptr(address, 4));
                uint32_t first;
                std::memcpy(&first, data, 4);
                EXPECT_EQ(first, 0x11223344u);
              }
              // A missing table is fatal, while an entry count that is too large only makes the
              // call return 0.
              EXPECT_EQ(fatalOf([] { setClut(16, 32, nullptr); }), "Palette not supplied for setClut()");
              EXPECT_EQ(setClut(512, 32, std::vector<uint32_t>(512).data()), 0) << "more than the GE loads";
            }),
            0);
}

TEST_F(Textures, RawAndStringTextures) {
  ASSERT_EQ(inSession([] {
              auto* pixels = static_cast<uint8_t*>(hh::mem::heapAllocAligned(64, 64 * 16));
              uint32_t a = hh::mem::addr(pixels);
              uint32_t from = geSceneListBytes();
              EXPECT_EQ(APIDLLselectRawTexture(3, pixels, 64, 16), 1);
              EXPECT_EQ(
                  wordsSince(from),
                  (Words{word(cmd::kTextureMode, 0), word(cmd::kTextureFormat, 3), word(cmd::kTextureFlush, 0),
                         word(cmd::kTextureAddress0, a & 0xFFFFFF),
                         word(cmd::kTextureBufferWidth0, (a >> 24) << 16 | 64), word(cmd::kTextureSize0, 4 << 8 | 6),
                         word(cmd::kTextureFlush, 0), word(cmd::kTextureFilter, 0), word(cmd::kTextureLevelMode, 0),
                         word(cmd::kTextureFunction, 0x100), word(cmd::kTextureEnvColor, 0xFFFFFF)}));
              from = geSceneListBytes();
              EXPECT_EQ(APIDLLselectRawTexture(3, nullptr, 64, 16), 0);
              // The refused call must leave the list untouched, without half of a texture setup in
              // it.
              EXPECT_EQ(geSceneListBytes(), from);

              SStringBitmap bitmap{64, 16, pixels};
              selectStringTexture(&bitmap, 0xFF102030);
              Words w = wordsSince(from);
              // A string texture has no handle, so both the selected and the bound handle read -1
              // afterwards.
              EXPECT_EQ(geCurrentTexture(), -1);
              EXPECT_EQ(geBoundTexture(), -1);
              Words tail(w.end() - 3, w.end());
              // The colour is passed as 0xAARRGGBB, but the environment word wants blue on top and
              // no alpha: 0xFF102030 becomes 0x302010.
              EXPECT_EQ(tail, (Words{word(cmd::kTextureFilter, 0x107), word(cmd::kTextureFunction, 0x102),
                                     word(cmd::kTextureEnvColor, 0x302010)}));
              EXPECT_NE(std::find(w.begin(), w.end(), word(cmd::kTextureWrap, 0x101)), w.end()) << "clamped";
              EXPECT_NE(std::find(w.begin(), w.end(), word(cmd::kTextureFormat, 4)), w.end());
            }),
            0);
}

}  // namespace

// Tests of the kit's texture lists.
#include "glue/kit_textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "glue/pvrdecode.h"
#include "tests/glue/fake_render.h"
#include "tests/glue/glue_fixture.h"
#include "tools/mkdisc/lib/pvr.h"

namespace {

using glue_test::FakeRender;
using glue_test::fatalOf;
using glue_test::logged;

// Colours in bands, so that a picture has few different blocks.
std::vector<uint32_t> bands(int width, int height, unsigned seed) {
  // The bands are 4 pixels wide and high, so a 2 x 2 block never straddles two of them. With 5
  // steps of red, 7 of green and one blue per seed, a picture has at most 35 different blocks, far
  // below the 256 entries of a codebook.
  std::vector<uint32_t> c(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      c[static_cast<size_t>(y) * width + x] =
          0xFF000000u | ((x / 4 + seed) % 5) * 0x330000u | ((y / 4 + seed) % 7) * 0x2400u | (seed * 40 % 256);
  return c;
}

// What the decode makes of VQ data: palette bytes then indices.
std::vector<uint8_t> decoded(const std::vector<uint8_t>& data, int width, int height, int pixelFormat,
                             bool colorKey = false) {
  // A palette of 256 four-byte colours comes first, then one index byte for each 2 x 2 block of
  // the source. A 256 x 256 picture gives 1024 + 16384 bytes.
  std::vector<uint8_t> out(1024 + static_cast<size_t>(width) * height / 4);
  // The key is a global that the decode reads, so it is switched back off right after the call;
  // left on, it would change later decodes.
  pvmColorKey = colorKey;
  decodeVqTexture(out.data() + 1024, out.data(), data.data(), data.size(), width / 2, height / 2, pixelFormat);
  pvmColorKey = 0;
  return out;
}

class KitTextures : public glue_test::GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    render.install();
  }
  void TearDown() override {
    // Done before the base class tears down and while render, a member of the fixture, is still
    // alive.
    resetKitTextures();
    GlueTest::TearDown();
  }
  // The lookup throws for a handle that the back end does not know. Freed textures stay in the
  // table with their freed flag set, so a test can still look them up after a release.
  const FakeRender::Texture& backEnd(const CDCTexture* t) { return render.textures.at(t->memory.handle()); }
  // The palette and indices the back end holds for a VQ texture.
  std::vector<uint8_t> uploaded(const CDCTexture* t) {
    const FakeRender::Texture& b = backEnd(t);
    // Palette first, then pixels: the same layout as decoded() returns, so the two can be compared
    // directly.
    std::vector<uint8_t> out = b.palette;
    out.insert(out.end(), b.pixels.begin(), b.pixels.end());
    return out;
  }
  FakeRender render;
};

TEST_F(KitTextures, TheWhiteTextureIsMadeOnce) {
  // The failed allocation must leave nothing behind, since the same call has to succeed once
  // memory is available again.
  render.refuseAllocation = true;
  EXPECT_EQ(fatalOf([] { njInitTextureEx(nullptr, 0x15F9, nullptr, 0x15F9); }), "Out of memory for a white texture");
  render.refuseAllocation = false;
  njInitTextureEx(nullptr, 0x15F9, nullptr, 0x15F9);
  EXPECT_TRUE(logged("njInitTextureEx\n"));
  const FakeRender::Texture& white = render.textures.at(kitWhiteTexture().handle());
  EXPECT_EQ(white.desc.format, 29u);
  EXPECT_EQ(white.desc.width, 32);
  EXPECT_EQ(white.desc.height, 32);
  // 32 x 32 texels of four bytes each make 4096 bytes.
  EXPECT_EQ(white.pixels, std::vector<uint8_t>(4096, 0xFF));
  // The second call is refused although its arguments differ from those of the first.
  EXPECT_EQ(fatalOf([] { njInitTextureEx(nullptr, 0, nullptr, 0); }),
            "CMemoryTexture::allocTexture - Already allocated");
}

TEST_F(KitTextures, InMemorySourcesBecomeIndexedAndFourBitTextures) {
  // The sources keep raw pointers into these buffers. When the outer vector grows it moves the
  // inner ones, which keep their storage, so pointers taken in earlier rounds stay valid. The
  // buffers must outlive both loads of the list.
  std::vector<std::vector<uint8_t>> vq;
  TextureSource sources[5];
  TextureListEntry entries[5];
  TextureList list;
  njMakeTextureList(&list, entries, sources, 5);
  const std::pair<int, int> sizes[] = {{256, 256}, {64, 64}, {32, 128}};
  for (int i = 0; i < 3; ++i) {
    auto [w, h] = sizes[i];
    // The loop counter is both the seed of the picture and its pixel format, 0 to 2. The source
    // attribute carries the same format in its low bits: 0x300, 0x301, 0x302.
    vq.push_back(mkdisc::encodeVq(bands(w, h, i), w, h, i));
    njInitTextureSource(&sources[i], nullptr, 0x300u + i, w, h);
    sources[i].vqData = vq[i].data();
    njSetTextureName(&entries[i], &sources[i], 0x20000 + i, 0x40800000);
  }
  njInitTextureSource(&sources[3], nullptr, 0x300, 64, 64);  // VQ without data yet
  njSetTextureName(&entries[3], &sources[3], 0x20003, 0x40800000);
  njInitTextureSource(&sources[4], nullptr, 0x500, 16, 8);
  njSetTextureName(&entries[4], &sources[4], 0x20004, 0x40800000);
  // The global index is merged into the flags: 0x40800000 with 0x20002 gives 0x40820002.
  EXPECT_EQ(entries[2].attribute, 0x40820002u);

  EXPECT_EQ(nuLoadTexture(&list), 0);
  EXPECT_TRUE(logged("nuLoadTexture.  count is 5\n"));
  // The logged size is already the halved one, 128 x 128 for the 256 x 256 source.
  EXPECT_TRUE(logged("Allocating 32-bit texture of 128x128\n"));
  for (int i = 0; i < 3; ++i) {
    const CDCTexture* t = entries[i].texture;
    ASSERT_NE(t, nullptr);
    auto [w, h] = sizes[i];
    EXPECT_EQ(t->depth, 8);
    // A decoded texel stands for a 2 x 2 block of the source, so both sides are halved; the 32 x
    // 128 source becomes 16 x 64.
    EXPECT_EQ(t->width, w / 2);
    EXPECT_EQ(t->height, h / 2);
    EXPECT_EQ(backEnd(t).desc.format, 33u);
    EXPECT_EQ(backEnd(t).desc.width, w / 2);
    std::vector<uint8_t> expected = decoded(vq[i], w, h, i);
    // The texture's own copy and the back end's copy are checked separately, since a correct
    // decode could still be uploaded wrongly. Palette and indices lie in one block, so a single
    // range covers both.
    EXPECT_EQ(std::vector<uint8_t>(t->pixels, t->pixels + expected.size()), expected) << i;
    EXPECT_EQ(uploaded(t), expected) << i;
  }
  // A VQ source without data still gets its texture, but nothing is uploaded for it.
  EXPECT_EQ(backEnd(entries[3].texture).uploads, 0);
  // Naming a loaded entry anew gives its texture back instead of losing it.
  const int renamed = entries[3].texture->memory.handle();
  njSetTextureName(&entries[3], &sources[3], 0x20003, 0x40800000);
  EXPECT_TRUE(render.textures.at(renamed).freed);
  EXPECT_EQ(entries[3].texture, nullptr);
  const CDCTexture* four = entries[4].texture;
  EXPECT_EQ(four->depth, 4);
  EXPECT_EQ(four->pixels, nullptr);
  EXPECT_EQ(four->memory.descriptor().format, 35u);

  // The 4-bit texels come later, in rows.
  std::vector<uint8_t> texels(64);
  // The factor 9 is odd, so the 64 bytes all differ even though they wrap at 256, and a misplaced
  // byte shows up.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 9);
  // The reload calls take an entry number, which refers to the list selected here.
  njSelectTextureList(&list);
  EXPECT_EQ(njReLoadTextureLodNum(4, texels.data(), 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(four->memory.texels4(), four->memory.texels4() + 64), texels);
  EXPECT_EQ(fatalOf([&] { njReLoadTextureLodNum(4, texels.data(), 1); }), "njReLoadTextureLodNum - Need lod of 0");
  // Entry 0 is a VQ texture, which this call does not take. Entry 5 is one past the end of the
  // list.
  EXPECT_EQ(fatalOf([&] { njReLoadTextureLodNum(0, texels.data(), 0); }), "njReLoadTextureLodNum - Shouldn't get here");
  EXPECT_EQ(fatalOf([&] { njReLoadTextureLodNum(5, texels.data(), 0); }), "njReLoadTextureLodNum - Out of range");

  // A second load without a release is refused; a release gives everything back.
  EXPECT_EQ(fatalOf([&] { nuLoadTexture(&list); }), "nuLoadTexture - Texture already loaded");
  const int handle = entries[0].texture->memory.handle();
  // Makes entry 0 the current texture, so that the release has a current list and a current
  // texture to clear.
  njSetTextureNum(0);
  EXPECT_EQ(njReleaseTexture(&list), 0);
  EXPECT_TRUE(logged("njReleaseTexture\n"));
  EXPECT_TRUE(render.textures.at(handle).freed);
  EXPECT_EQ(kitCurrentList(), nullptr);
  EXPECT_EQ(kitCurrentTexture(), nullptr);
  for (const TextureListEntry& e : entries) EXPECT_EQ(e.texture, nullptr);
  // Loading again works because the release clears the texture pointers of the entries while their
  // sources stay filled in.
  EXPECT_EQ(nuLoadTexture(&list), 0);
  njReleaseTexture(&list);
}

TEST_F(KitTextures, MisusedSourcesAndNamesAreFatal) {
  TextureSource source;
  TextureListEntry entry{};
  TextureList list{&entry, 1};
  // The flags lack 0x800000, which the accepted calls in these tests pass along with their global
  // index.
  EXPECT_EQ(fatalOf([&] { njSetTextureName(&entry, &source, 1, 0x40000000); }), "njSetTextureName - no global index\n");
  // The message prints the index in hexadecimal.
  EXPECT_EQ(fatalOf([&] { njSetTextureName(&entry, &source, 0x100000, 0x800000); }),
            "njSetTextureName - Bad global index : 100000\n");
  // Naming an entry whose source has a file name but no data merely logs the need; the file is
  // read when the list is loaded.
  njInitTextureSource(&source, "kz6_fix_256x256.pvr", 0x300, 256, 256);
  njSetTextureName(&entry, &source, 7, 0x800000);
  EXPECT_TRUE(logged("njSetTextureName - Need to load from file kz6_fix_256x256.pvr\n"));

  struct Case {
    uint32_t entryAttribute, sourceAttribute;
    int width, height;
    bool vq;
    const char* message;
  };
  // A 64 x 64 VQ picture needs 2048 bytes of codebook and 32 x 32 = 1024 of indices, so the buffer
  // is long enough and the cases fail for the reason they give.
  std::vector<uint8_t> data(4096);
  // An empty message means that the load must succeed, as it does for flags of 0x40000000 alone.
  // The two size limits differ: a VQ source fails at 4096 in the loader, a 4-bit one at 2048 in
  // the texture itself.
  const Case cases[] = {
      {0x40800000, 0x400, 64, 64, false, "Unknown type"},
      {0x40800000, 0x500, 64, 64, true, "Shouldn't get here"},
      {0x40800000, 0x303, 64, 64, true, "decodeVqTexture - Bad pixel format 3"},
      {0x40800000, 0x300, 63, 64, false, "nuLoadTexture - Bad size 63x64"},
      {0x40800000, 0x300, 4096, 64, false, "nuLoadTexture - Bad size 4096x64"},
      {0x40800000, 0x500, 2048, 8, false, "CDCTexture - Bad size 2048x8"},
      {0x40000000, 0x300, 64, 64, false, ""},
      {0x00100000, 0x300, 64, 64, false, "nuLoadTexture - Unknown attr"},
  };
  for (const Case& c : cases) {
    njInitTextureSource(&source, nullptr, c.sourceAttribute, c.width, c.height);
    source.vqData = c.vq ? data.data() : nullptr;
    // The entry is written directly, because njSetTextureName would refuse some of these flags.
    // This overwrites the texture pointer, so the release at the end of the loop has to come
    // before the next round.
    entry = TextureListEntry{&source, c.entryAttribute, nullptr};
    EXPECT_EQ(fatalOf([&] { nuLoadTexture(&list); }), c.message) << std::hex << c.sourceAttribute;
    njReleaseTexture(&list);
  }
  // No list is selected yet, so even number 0 is out of range. After the selection the single
  // entry makes 0 the one good number.
  EXPECT_EQ(fatalOf([] { njSetTextureNum(0); }), "njSetTextureNum - Out of range of context");
  njSelectTextureList(&list);
  EXPECT_EQ(fatalOf([] { njSetTextureNum(1); }), "njSetTextureNum - Out of range of context");
  EXPECT_EQ(fatalOf([] { njSetTextureNum2(-1); }), "njSetTextureNum - Out of range of context");
  EXPECT_EQ(njSetTextureNum(0), 0);
}

// Builds an archive of 256 x 256 VQ pictures, one for each format given. The encoded data is also
// appended to the caller's vector, so that a test can decode it on its own and compare.
std::vector<uint8_t> pvmFixture(const std::vector<int>& pixelFormats, std::vector<std::vector<uint8_t>>* data,
                                mkdisc::PvmLayout* layout = nullptr) {
  std::vector<mkdisc::PvmTexture> textures;
  for (size_t i = 0; i < pixelFormats.size(); ++i) {
    mkdisc::PvmTexture t;
    t.name = "tex" + std::to_string(i);
    t.texture.pixelFormat = pixelFormats[i];
    t.texture.width = t.texture.height = 256;
    std::vector<uint32_t> colors = bands(256, 256, static_cast<unsigned>(i + 1));
    // A block of the key colour: pure green 0x68 in ARGB1555.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) colors[y * 256 + x] = 0xFF006800;
    // Encoded after the key block is painted into the top left corner, so the first texel of the
    // decoded picture shows that block.
    t.texture.data = mkdisc::encodeVq(colors, 256, 256, pixelFormats[i]);
    data->push_back(t.texture.data);
    textures.push_back(t);
  }
  return mkdisc::writePvm(textures, layout);
}

TEST_F(KitTextures, PvmArchivesFromMkdiscLoadWithTheColourKey) {
  std::vector<std::vector<uint8_t>> data;
  mkdisc::PvmLayout layout;
  std::vector<uint8_t> pvm = pvmFixture({0, 1, 2}, &data, &layout);
  EXPECT_EQ(layout.chunkOffsets[1] - layout.chunkOffsets[0], static_cast<size_t>(kPvmChunkStride));
  TextureSource sources[3];
  TextureListEntry entries[3];
  TextureList list;
  njMakeTextureList(&list, entries, sources, 3);
  // The sources were not filled in beforehand: the loader takes their attributes and sizes from
  // the chunk headers, as the loop below checks.
  EXPECT_EQ(nuLoadTexturePvmMemory(pvm.data(), &list, static_cast<uint32_t>(pvm.size()), "kz6_adve.pvm"), 0);
  EXPECT_TRUE(logged("nuLoadTexturePvmMemory\n"));
  // The loader switches the key on for its own decodes and must leave it off, or textures loaded
  // later would be keyed as well.
  EXPECT_EQ(pvmColorKey, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sources[i].attribute, 0x300u + i);
    EXPECT_EQ(sources[i].width, 256);
    const CDCTexture* t = entries[i].texture;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(uploaded(t), decoded(data[i], 256, 256, i, true)) << i;
  }
  // The key applies to the ARGB1555 texture's green block, and only there.
  const CDCTexture* argb = entries[0].texture;
  uint32_t keyed;
  // The first index byte follows the 1024 palette bytes and selects a four-byte colour. The copy
  // avoids reading a 32-bit value from a byte buffer through a cast pointer.
  std::memcpy(&keyed, argb->pixels + 4 * argb->pixels[1024], 4);
  EXPECT_EQ(keyed, 0xFF000000u);
  // Without a difference here the comparisons above would pass even if the loader ignored the key.
  EXPECT_NE(decoded(data[0], 256, 256, 0, false), decoded(data[0], 256, 256, 0, true));

  EXPECT_EQ(fatalOf([&] { nuLoadTexturePvmMemory(pvm.data(), &list, static_cast<uint32_t>(pvm.size())); }),
            "nuLoadTexturePvmMemory - Texture already loaded");
  njReleaseTexture(&list);
}

TEST_F(KitTextures, CorruptPvmArchivesAreRefusedWithTheirMessages) {
  std::vector<std::vector<uint8_t>> data;
  mkdisc::PvmLayout layout;
  const std::vector<uint8_t> good = pvmFixture({0, 1, 2}, &data, &layout);
  // Most damage goes into the second chunk, so the message has to name texture 1 and not just the
  // first one it meets.
  const size_t second = layout.chunkOffsets[1];
  struct Case {
    const char* what;
    size_t at;  // SIZE_MAX: no change
    uint8_t value;
    size_t size;  // 0: all of it
    int listCount;
    const char* message;
  };
  // Offsets count from the start of the second chunk: its pixel format is at 8, its data format at
  // 9 and its width at 12, low byte first. Writing 128 at 12 turns 0x0100 into 0x0180, or 384.
  // Byte 5 belongs to the length of the archive header; 0xFF there makes it at least 65,280, while
  // the three pictures hold 3 x 18,432 = 55,296 bytes.
  const Case cases[] = {
      {"a bad magic", 3, 'X', 0, 3, "nuLoadTexturePvmMemory - Bad PVM header"},
      {"a stub", SIZE_MAX, 0, 11, 3, "nuLoadTexturePvmMemory - Bad PVM header"},
      {"fewer textures than entries", SIZE_MAX, 0, 0, 4, "nuLoadTexturePvmMemory - Size mismatch"},
      {"a chunk out of place", second + 1, 'X', 0, 3, "nuLoadTexturePvmMemory - Out of synch"},
      {"a 4-bit chunk", second + 9, 5, 0, 3,
       "nuLoadTexturePvmMemory - Bad texture 1 in kz6_adve.pvm (attribute 501, 256x256)"},
      {"pixel format 3", second + 8, 3, 0, 3,
       "nuLoadTexturePvmMemory - Bad texture 1 in kz6_adve.pvm (attribute 303, 256x256)"},
      {"a wider chunk", second + 12, 128, 0, 3,
       "nuLoadTexturePvmMemory - Bad texture 1 in kz6_adve.pvm (attribute 301, 384x256)"},
      {"a header length past the end", 5, 0xFF, 0, 3, "nuLoadTexturePvmMemory - Out of synch"},
      {"a cut last chunk", SIZE_MAX, 0, good.size() - 40, 3,
       "nuLoadTexturePvmMemory - Texture 2 runs past the end of kz6_adve.pvm"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pvm = good;
    if (c.at != SIZE_MAX) pvm[c.at] = c.value;
    // Four places, because one case asks for a list longer than the three textures of the archive.
    TextureSource sources[4];
    TextureListEntry entries[4];
    TextureList list;
    njMakeTextureList(&list, entries, sources, c.listCount);
    // Only the size passed in shrinks, not the buffer, so the loader has to go by the size.
    const uint32_t size = static_cast<uint32_t>(c.size ? c.size : pvm.size());
    EXPECT_EQ(fatalOf([&] { nuLoadTexturePvmMemory(pvm.data(), &list, size, "kz6_adve.pvm"); }), c.message) << c.what;
    // The entries end with this round, so whatever a failed load left in them is given back here.
    njReleaseTexture(&list);
  }
  // An empty archive for an empty list is fine.
  std::vector<uint8_t> empty = mkdisc::writePvm({});
  TextureList none{nullptr, 0};
  EXPECT_EQ(nuLoadTexturePvmMemory(empty.data(), &none, static_cast<uint32_t>(empty.size())), 0);
}

TEST_F(KitTextures, PartialReloadsReuseTheKeptCodebook) {
  // Both pictures use pixel format 1 and take 2048 bytes of codebook plus 128 x 128 = 16384 of
  // indices, 0x4800 in total.
  const std::vector<uint8_t> first = mkdisc::encodeVq(bands(256, 256, 1), 256, 256, 1);
  const std::vector<uint8_t> second = mkdisc::encodeVq(bands(256, 256, 4), 256, 256, 1);
  TextureSource sources[2];
  TextureListEntry entries[2];
  TextureList list;
  njMakeTextureList(&list, entries, sources, 2);
  for (int i = 0; i < 2; ++i) {
    njInitTextureSource(&sources[i], nullptr, i == 0 ? 0x301 : 0x500, 256, i == 0 ? 256 : 64);
    njSetTextureName(&entries[i], &sources[i], i, 0x40800000);
  }
  nuLoadTexture(&list);
  njSelectTextureList(&list);
  CDCTexture* t = entries[0].texture;
  // Offset 2048 with 0x4000 bytes covers the indices alone. They mean nothing without a codebook,
  // and none has been kept at this point.
  EXPECT_EQ(fatalOf([&] { njReLoadTexturePartNum(0, second.data() + 2048, 2048, 0x4000); }),
            "njReLoadTexturePartNum - No codebook kept");
  // A reload of the whole picture from offset 0 also keeps its codebook for later calls.
  njReLoadTexturePartNum(0, first.data(), 0, 0x4800);
  EXPECT_EQ(uploaded(t), decoded(first, 256, 256, 1));
  ASSERT_NE(t->codebook, nullptr);
  // The kept copy holds the raw codebook bytes, not the decoded palette.
  EXPECT_EQ(std::memcmp(t->codebook, first.data(), 2048), 0);

  // New indices over the first codebook.
  std::vector<uint8_t> mixed(first.begin(), first.begin() + 2048);
  mixed.insert(mixed.end(), second.begin() + 2048, second.end());
  njReLoadTexturePartNum(0, second.data() + 2048, 2048, 0x4000);
  EXPECT_EQ(uploaded(t), decoded(mixed, 256, 256, 1));
  const int uploads = backEnd(t).uploads;
  // Bytes 512 to 611 lie inside the codebook, so they bring neither a whole codebook nor new
  // indices.
  njReLoadTexturePartNum(0, second.data(), 512, 100);  // nothing to decode, uploaded again
  EXPECT_EQ(backEnd(t).uploads, uploads + 1);
  EXPECT_EQ(uploaded(t), decoded(mixed, 256, 256, 1));

  EXPECT_EQ(fatalOf([&] { njReLoadTexturePartNum(1, first.data(), 0, 0x4800); }), "Shouldn't get here");
  EXPECT_EQ(fatalOf([&] { njReLoadTexturePartNum(2, first.data(), 0, 0x4800); }),
            "njReLoadTexturePartNum - Out of range");
  njReleaseTexture(&list);
}

TEST_F(KitTextures, PaletteWritesConvertColoursAndStayInside) {
  std::vector<uint16_t> colors(30);
  // 0x421 is one step in each of the three 5-bit fields, and i stays below 32, so no field carries
  // into the next. Bit 15 makes the colours opaque.
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<uint16_t>(0x8000 | i * 0x421);
  // The last start allowed: 1008 + 16 = 1024 fills the palette to its end. A start of 1009 is
  // refused below even for one colour.
  njSetPaletteData(1008, 16, colors.data());
  EXPECT_EQ(kitPalette()[1008], 0xFF000000u);
  EXPECT_EQ(kitPalette()[1009], 0xFF080808u);  // one step in each field
  // Full red, green and blue without the alpha bit, then alpha alone. A field of 31 becomes 31 x 8
  // = 0xF8, and red lands in bits 16 to 23, unlike the palettes of decoded textures, which keep
  // red in the low byte.
  const uint16_t fields[] = {0x7C00, 0x03E0, 0x001F, 0x8000};
  njSetPaletteData(0, 4, fields);
  EXPECT_EQ(kitPalette()[0], 0x00F80000u);
  EXPECT_EQ(kitPalette()[1], 0x0000F800u);
  EXPECT_EQ(kitPalette()[2], 0x000000F8u);
  EXPECT_EQ(kitPalette()[3], 0xFF000000u);
  EXPECT_EQ(fatalOf([&] { njSetPaletteData(1009, 1, colors.data()); }), "njSetPaletteData - Bad index");
  EXPECT_EQ(fatalOf([&] { njSetPaletteData(-1, 1, colors.data()); }), "njSetPaletteData - Bad index");
  // 1000 + 30 = 1030 would run past the 1024 entries.
  EXPECT_EQ(fatalOf([&] { njSetPaletteData(1000, 30, colors.data()); }), "njSetPaletteData - Bad count 30 at 1000");
  EXPECT_EQ(fatalOf([&] { njSetPaletteData(0, -1, colors.data()); }), "njSetPaletteData - Bad count -1 at 0");
  // A bank is 16 colours, so bank 63 starts at 63 x 16 = 1008 and bank 64 would start past the
  // end.
  njSetPaletteBank(0, 63);
  EXPECT_EQ(kitPaletteBank(), kitPalette() + 1008);
  EXPECT_EQ(fatalOf([] { njSetPaletteBank(0, 64); }), "njSetPaletteBank - Bad bank 64");
  njSetPaletteMode(0);
  EXPECT_EQ(fatalOf([] { njSetPaletteMode(1); }), "njSetPaletteMode - Undefined mode");
  EXPECT_EQ(njGetTextureMemoryInfo(2), 0);
}

// Has no TearDown of its own: the test resets the kit's textures itself, inside the session.
class KitFixTexture : public glue_test::GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    render.install();
  }
  FakeRender render;
};

TEST_F(KitFixTexture, TheOneTextureFileIsReadAsFormat0WhateverItsHeaderSays) {
  mkdisc::PvrTexture tex;
  tex.pixelFormat = 0;
  tex.width = tex.height = 256;
  tex.data = mkdisc::encodeVq(bands(256, 256, 3), 256, 256, 0);
  std::vector<uint8_t> good = mkdisc::writePvr(tex);
  // 16 bytes of header, then the codebook and indices of a 256 x 256 picture.
  ASSERT_EQ(good.size(), 16u + 0x4800u);
  disc.addFile("kz6_fix_256x256.pvr", good);
  // Headers that claim other formats, sizes or no magic at all: only the
  // pixels after the first 16 bytes count.
  std::vector<uint8_t> rgb = good;
  rgb[mkdisc::PvrLayout::kPixelFormatAt] = 1;
  disc.addFile("rgb/kz6_fix_256x256.pvr", rgb);
  std::vector<uint8_t> fourBit = good;
  fourBit[mkdisc::PvrLayout::kDataFormatAt] = 5;
  disc.addFile("four/kz6_fix_256x256.pvr", fourBit);
  std::vector<uint8_t> noMagic = good;
  std::fill(noMagic.begin(), noMagic.begin() + 16, uint8_t{0xEE});
  disc.addFile("magic/kz6_fix_256x256.pvr", noMagic);
  std::vector<uint8_t> longer = good;
  longer.resize(good.size() + 100, 0x55);
  disc.addFile("long/kz6_fix_256x256.pvr", longer);
  // One byte short of the pixels; the next file ends inside the header.
  disc.addFile("short/kz6_fix_256x256.pvr", std::vector<uint8_t>(good.begin(), good.end() - 1));
  disc.addFile("tiny/kz6_fix_256x256.pvr", std::vector<uint8_t>(good.begin(), good.begin() + 10));
  writeDisc();
  const std::vector<uint8_t> expected = decoded(tex.data, 256, 256, 0);
  session([&] {
    TextureSource source;
    TextureListEntry entry{};
    TextureList list{&entry, 1};
    // Names and loads the one entry and returns the fatal message, empty on success. Callers
    // release the list before they load successfully again.
    auto load = [&](const char* name) {
      njInitTextureSource(&source, name, 0x300, 256, 256);
      njSetTextureName(&entry, &source, 1, 0x800000);
      std::string message = fatalOf([&] { nuLoadTexture(&list); });
      return message;
    };
    // The name is accepted in capitals too.
    EXPECT_EQ(load("KZ6_FIX_256X256.PVR"), "");
    ASSERT_NE(entry.texture, nullptr);
    EXPECT_EQ(entry.texture->width, 128);
    EXPECT_EQ(std::vector<uint8_t>(entry.texture->pixels, entry.texture->pixels + expected.size()), expected);
    njReleaseTexture(&list);
    // This path exists on the disc and is still refused, because the name is compared as a whole.
    // The damaged variants therefore have to be reached through a lookup hook.
    EXPECT_EQ(load("rgb/kz6_fix_256x256.pvr"), "Cannot load kz6_fix_256x256.pvr.  File is rgb/kz6_fix_256x256.pvr");
    EXPECT_EQ(load("other.pvr"), "Cannot load kz6_fix_256x256.pvr.  File is other.pvr");
    EXPECT_EQ(load(""), "Cannot load kz6_fix_256x256.pvr.  File is ");

    // The same file name in other folders: each found by its own hook.
    for (const char* folder : {"rgb", "four", "magic", "long", "short", "tiny", "missing"}) {
      SCOPED_TRACE(folder);
      // Drops the hook of the round before, so that one folder at most is put in front of the
      // name.
      resetFileLookup();
      // Static, so that the hook can use it without a capture.
      static std::string prefix;
      prefix = folder;
      addGetFileInfoHook([](SFileInfo& info) {
        // The new name is built in a separate string because snprintf must not read from the
        // buffer it writes to.
        std::string moved = prefix + "/" + info.name;
        std::snprintf(info.name, sizeof info.name, "%s", moved.c_str());
        return getDiscFileInfo(info);
      });
      std::string message = load("kz6_fix_256x256.pvr");
      if (prefix == "missing") {
        EXPECT_EQ(message, "nuLoadTexture - Cannot open kz6_fix_256x256.pvr");
      } else if (prefix == "short" || prefix == "tiny") {
        EXPECT_EQ(message, "nuLoadTexture - Short read of kz6_fix_256x256.pvr");
        EXPECT_EQ(entry.texture, nullptr);
      } else {
        // The long file lands here as well: the 100 bytes after the pixels change nothing.
        EXPECT_EQ(message, "");
        ASSERT_NE(entry.texture, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(entry.texture->pixels, entry.texture->pixels + expected.size()), expected);
      }
      njReleaseTexture(&list);
    }
    // Runs within the session and before the local source, entry and list go out of scope.
    resetKitTextures();
  });
}

}  // namespace

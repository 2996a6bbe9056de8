// Tests of the streamed textures.
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/platform/platform.h"
#include "handheld/memory/memory.h"
#include "tests/engine/texture/texfixture.h"

namespace {

using namespace textest;
using TexStream = TexFixture;

// Drives streaming textures, for which the cache keeps only the header while palette and texels
// stay in memory that the caller allocates, attaches and frees. The normal order is
// cacheStreamingTexture, loadStreamingTexture with a payload, drawing, freeStreamingTexture and
// last heapFree by the caller. The tests follow that order, then leave it and check the fatal
// text, the log line or that nothing changed.
mkdisc::TexImage indexed8(int w, int h) {
  std::vector<uint8_t> idx(static_cast<size_t>(w) * h);
  // Blocks two texels wide and four high share an index. In a 64 x 64 image the last texel gets 63
  // / 2 + 8 * (63 / 4) = 31 + 120 = 151, so the index still fits a byte.
  for (size_t i = 0; i < idx.size(); ++i)
    idx[i] = static_cast<uint8_t>((i % static_cast<size_t>(w)) / 2 + 8 * (i / static_cast<size_t>(w) / 4));
  std::vector<uint32_t> pal(256);
  for (int i = 0; i < 256; ++i)
    pal[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i) << 8 | static_cast<uint32_t>(255 - i);
  return mkdisc::texFromIndices(33, w, h, idx, pal);
}

// The owner's copy of a texture's payload (palette, then texels), in memory the GE reads.
uint8_t* payload(const mkdisc::TexImage& image) {
  size_t n = image.palette.size() + image.pixels.size();
  // The caller owns this block and must release it with heapFree. The 32 byte file header is not
  // part of it.
  auto* p = static_cast<uint8_t*>(heapAllocAligned(64, n));
  std::memcpy(p, image.palette.data(), image.palette.size());
  std::memcpy(p + image.palette.size(), image.pixels.data(), image.pixels.size());
  return p;
}

// If nothing is thrown it returns a text that matches no expected message, so a missing fatal
// error fails the comparison and shows why.
std::string fatalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

TEST_F(TexStream, AttachedMemoryIsDrawnAndDetached) {
  mkdisc::TexImage image = indexed8(32, 32);
  addTex("stream.tex", image);
  run([&] {
    STextureRef r = ref("stream.tif");
    CMini3D::cacheStreamingTexture(r);
    ASSERT_TRUE(isStreamingTexture(r));
    STextureEntry* e = findTexture(r);
    // The record is updated in place, so this pointer stays good through attaching and detaching
    // below.
    const BackEndTexture* t = geTextureRecord(e->handle);
    EXPECT_EQ(t->pixels, nullptr);  // the header only: no memory of its own
    EXPECT_EQ(t->width, 32);
    EXPECT_EQ(fatalOf([&] { e->selectChecked(0); }),
              "tried to select streaming texture 'stream.tif' but data wasn't loaded\n");
    EXPECT_EQ(fatalOf([&] { CMini3D::freeStreamingTexture(r); }),
              "CMini3D::freeStreamingTexture - stream.tif is not loaded");

    uint8_t* memory = payload(image);
    CMini3D::loadStreamingTexture(r, memory);
    EXPECT_EQ(e->attached, 1u);
    EXPECT_EQ(t->palette, memory);
    // Attaching copies nothing: the record points into the caller's block, with the texels after
    // 256 palette entries of 4 bytes.
    EXPECT_EQ(t->pixels, memory + 1024);
    // A second attach is fatal even with the same memory; the texture has to be detached first.
    EXPECT_EQ(fatalOf([&] { CMini3D::loadStreamingTexture(r, memory); }),
              "CMini3D::loadStreamingTexture - stream.tif is already loaded");
    drawFrame([&] {
      e->selectChecked(0);
      sprite(32, 32, 100, 50, 128, 128);
    });
    expectGolden("streamed", lastFrame());

    // Detaching comes before heapFree, since the record would otherwise still point into released
    // memory.
    CMini3D::freeStreamingTexture(r);
    EXPECT_EQ(e->attached, 0u);
    EXPECT_EQ(t->pixels, nullptr);
    CMini3D::cacheStreamingTexture(r);  // already streaming: nothing
    EXPECT_EQ(findTexture(r), e);
    heapFree(memory);
  });
}

// Freeing or converting a streaming texture never releases the owner's memory.
TEST_F(TexStream, TheOwnersMemoryOutlivesTheTexture) {
  mkdisc::TexImage image = indexed8(64, 64);
  addTex("s1.tex", image);
  addTex("s2.tex", image);
  run([&] {
    STextureRef s1 = ref("s1.tif"), s2 = ref("s2.tif");
    CMini3D::cacheStreamingTexture(s1);
    CMini3D::cacheStreamingTexture(s2);
    uint8_t* m1 = payload(image);
    uint8_t* m2 = payload(image);
    CMini3D::loadStreamingTexture(s1, m1);
    CMini3D::loadStreamingTexture(s2, m2);
    // Measured after both payloads are allocated, so an equal figure afterwards means that
    // uncaching gave neither of them back.
    size_t freeBefore = hh::mem::heapBytesFree();
    // s1 is dropped while its memory is still attached, without a call to freeStreamingTexture.
    uncacheTexture(s1);
    EXPECT_EQ(hh::mem::heapBytesFree(), freeBefore);
    EXPECT_EQ(m1[1024 + 5], image.pixels[5]);

    // Converting: the memory is detached, the file loaded whole into the same entry.
    int32_t index = s2.cacheIndex;
    cacheTextureOrFail(s2);
    EXPECT_TRUE(logged("TEXTURE: Converting texture s2.tif from streaming into non-streaming"));
    EXPECT_FALSE(isStreamingTexture(s2));
    // The entry keeps its index, so references taken before the conversion stay valid.
    EXPECT_EQ(s2.cacheIndex, index);
    const BackEndTexture* t = geTextureRecord(findTexture(s2)->handle);
    ASSERT_NE(t->pixels, nullptr);
    // The converted texture has its own copy of the texels and no longer points into m2.
    EXPECT_NE(t->pixels, m2 + 1024);
    EXPECT_EQ(std::memcmp(t->pixels, image.pixels.data(), image.pixels.size()), 0);
    // The reset frees what the cache owns and nothing else.
    size_t freeBeforeReset = hh::mem::heapBytesFree();
    CMini3D::resetTextureCache();
    // The reset returns the converted texture's own memory. m1 and m2 must survive it, because the
    // test frees them itself just below.
    EXPECT_GT(hh::mem::heapBytesFree(), freeBeforeReset);
    heapFree(m1);
    heapFree(m2);
  });
}

TEST_F(TexStream, StreamingCallsOnOrdinaryTexturesDoNothing) {
  mkdisc::TexImage image = indexed8(16, 16);
  addTex("plain.tex", image);
  run([&] {
    STextureRef r = ref("plain.tif");
    cacheTextureOrFail(r);
    const BackEndTexture* t = geTextureRecord(findTexture(r)->handle);
    uint8_t* own = t->pixels;
    uint8_t* memory = payload(image);
    // On an ordinary texture, attaching and detaching are silently ignored; the saved pointer
    // shows that its texels are neither replaced nor dropped.
    CMini3D::loadStreamingTexture(r, memory);
    EXPECT_EQ(t->pixels, own);
    CMini3D::freeStreamingTexture(r);
    EXPECT_EQ(t->pixels, own);
    CMini3D::cacheStreamingTexture(r);
    EXPECT_TRUE(logged(
        "TEXTURE: **WARNING** 'plain.tif' was requested to be streamed, but we already cached it as non-streaming"));
    EXPECT_FALSE(isStreamingTexture(r));
    STextureRef missing = ref("gone.tif");
    // Unlike the ignored calls above, a missing file is fatal here.
    EXPECT_EQ(fatalOf([&] { CMini3D::cacheStreamingTexture(missing); }),
              "CMini3D::cacheStreamingTexture - Unable to load gone.tif\n");
    heapFree(memory);
  });
}

}  // namespace

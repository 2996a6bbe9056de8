// Tests of the textures' queued loads.
#include <string>
#include <vector>

#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "handheld/io/faults.h"
#include "tests/engine/texture/texfixture.h"

namespace {

using namespace textest;
using TexAsync = TexFixture;

mkdisc::TexImage small(uint32_t format = 29) { return mkdisc::texFromColors(format, 8, 8, gradient(8, 8)); }

void queue(STextureRef& r) {
  String error;
  CStrList warnings;
  ASSERT_TRUE(cacheTexture(r, error, warnings)) << error.c_str();
}

int32_t state(STextureRef& r) {
  STextureEntry* e = findTexture(r);
  return e ? e->loadState : 12345;
}

// Lets the I/O thread finish the pending read (bounded).
void awaitRead(STextureRef& r) {
  for (int i = 0; i < 1000 && state(r) > 0 && asyncStatus(state(r)) != 3; ++i) delayMilliseconds(1);
  ASSERT_EQ(asyncStatus(state(r)), 3);
}

TEST_F(TexAsync, QueuedTexturesLoadInOrderOnePerPoll) {
  for (const char* n : {"a.tex", "b.tex", "c.tex"}) addTex(n, small());
  run(
      [&] {
        STextureRef a = ref("a.tif"), b = ref("b.tif"), c = ref("c.tif");
        queue(a);
        queue(b);
        queue(c);
        EXPECT_EQ(state(a), -1);
        EXPECT_EQ(state(b), -2);
        EXPECT_EQ(state(c), -3);
        queue(b);  // already queued: stays where it is
        EXPECT_EQ(state(b), -2);
        EXPECT_FALSE(isTextureLoaded(a));

        pollTextureStreaming();
        EXPECT_GT(state(a), 0);  // reading
        EXPECT_EQ(state(b), -2);
        pollTextureStreaming();  // the read has not run yet: nothing else happens
        EXPECT_EQ(state(b), -2);

        std::vector<STextureRef*> order = {&a, &b, &c};
        for (size_t i = 0; i < order.size(); ++i) {
          awaitRead(*order[i]);
          pollTextureStreaming();
          EXPECT_TRUE(isTextureLoaded(*order[i])) << i;
          EXPECT_NE(findTexture(*order[i])->handle, 0);
          if (i + 1 < order.size()) {
            EXPECT_GT(state(*order[i + 1]), 0) << "next started";
          }
        }
        EXPECT_EQ(countLogged("Texture filename : "), 3);
      },
      kDefaultTextureTableSize, true);
}

TEST_F(TexAsync, AMissingFileHoldsTheQueueBehindIt) {
  addTex("b.tex", small());
  run(
      [&] {
        STextureRef missing = ref("missing.tif"), b = ref("b.tif");
        queue(missing);
        queue(b);
        for (int i = 0; i < 5; ++i) pollTextureStreaming();
        EXPECT_EQ(countLogged("TEXTURE: **ERROR** 'missing.tif': Missing optimized texture file 'missing.tex'."), 5);
        EXPECT_EQ(state(missing), -1);
        EXPECT_EQ(state(b), -2);
        // Once it goes, the queue moves on.
        uncacheTexture(missing);
        pollTextureStreaming();
        awaitRead(b);
        pollTextureStreaming();
        EXPECT_TRUE(isTextureLoaded(b));
      },
      kDefaultTextureTableSize, true);
}

TEST_F(TexAsync, AQueuedTextureDrawsAsWhiteUntilItArrives) {
  addTex("white.tex", small());
  addTex("late.tex", small(30));
  run(
      [&] {
        cacheDefaultTextures();
        STextureRef white{};
        getWhiteTextureRef(&white);
        ASSERT_NE(findTexture(white), nullptr);
        int whiteHandle = findTexture(white)->handle;
        STextureRef late = ref("late.tif");
        queue(late);
        selectTexture(late, 0);
        EXPECT_EQ(geCurrentTexture(), whiteHandle);
        // The flip's platform poll does the loading.
        for (int i = 0; i < 10 && !isTextureLoaded(late); ++i) drawFrame([] {});
        ASSERT_TRUE(isTextureLoaded(late));
        selectTexture(late, 0);
        EXPECT_EQ(geCurrentTexture(), findTexture(late)->handle);
      },
      kDefaultTextureTableSize, true);
}

TEST_F(TexAsync, UncachingAPendingTextureFinishesItsReadFirst) {
  addTex("a.tex", small());
  addTex("b.tex", small());
  run(
      [&] {
        STextureRef a = ref("a.tif"), b = ref("b.tif");
        queue(a);
        queue(b);
        pollTextureStreaming();
        ASSERT_GT(state(a), 0);
        uncacheTexture(a);
        EXPECT_EQ(findTexture(a), nullptr);
        EXPECT_EQ(countLogged("Texture filename : a.tif"), 1);  // read and loaded, then freed
        pollTextureStreaming();
        awaitRead(b);
        pollTextureStreaming();
        EXPECT_TRUE(isTextureLoaded(b));
      },
      kDefaultTextureTableSize, true);
}

// Eviction may take an entry whose read is still in flight: the read is
// dropped, and its buffer is not released under the I/O thread.
TEST_F(TexAsync, EvictingAPendingTextureDropsItsRead) {
  addTex("big.tex", mkdisc::texFromColors(29, 256, 256, gradient(256, 256)));
  run(
      [&] {
        STextureRef big = ref("big.tif");
        queue(big);
        pollTextureStreaming();
        int read = state(big);
        ASSERT_GT(read, 0);
        STextureRef d1 = ref("directHandle1"), d2 = ref("directHandle2");
        cacheTextureOrFail(d1);
        cacheTextureOrFail(d2);
        selectTexture(d1, 0);
        selectTexture(d2, 0);
        STextureRef d3 = ref("directHandle3");
        cacheTextureOrFail(d3);  // evicts the pending entry (never selected)
        EXPECT_EQ(d3.cacheIndex, 1);
        for (int i = 0; i < 5; ++i) {
          pollTextureStreaming();
          delayMilliseconds(5);
        }
        EXPECT_EQ(countLogged("Texture filename : big.tif"), 0);
        EXPECT_EQ(findTexture(big), nullptr);
        EXPECT_EQ(asyncStatus(read), 0);  // the request was given back, not left to finish into a freed buffer
      },
      4, true);
}

// A read that fails ends the wait: the texture is dropped, the queue goes on.
TEST_F(TexAsync, AFailedReadDoesNotHangTheQueue) {
  addTex("bad.tex", small());
  addTex("good.tex", small());
  run(
      [&] {
        hh::io::injectFault({hh::io::FaultOp::Read, -5, -1, 0, -1, "BAD.TEX"});
        STextureRef bad = ref("bad.tif"), good = ref("good.tif");
        queue(bad);
        queue(good);
        for (int i = 0; i < 200 && !isTextureLoaded(good); ++i) {
          pollTextureStreaming();
          delayMilliseconds(5);
        }
        EXPECT_TRUE(isTextureLoaded(good));
        EXPECT_EQ(findTexture(bad), nullptr);
        EXPECT_TRUE(logged("Error loading file"));
      },
      kDefaultTextureTableSize, true);
}

}  // namespace

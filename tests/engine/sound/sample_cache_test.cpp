// Tests of the sample cache.
#include "engine/sound/sample_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/stream/outstream.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sound.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/disc_fixture.h"

namespace {

using soundtest::logHas;

// Shared setup for the cache tests: each test starts with a disc that holds four small samples and
// their list. The tests that load do so inside run(), calling filesOnly() first and then passing
// descriptions from row() to the cache. An ASSERT in such a lambda leaves only the lambda, so the
// status returned by run() is checked separately.
class SampleCacheTest : public soundtest::SoundDiscTest {
 protected:
  void SetUp() override {
    SoundDiscTest::SetUp();
    // The samples are added before writeDisc(), which puts them on the disc. At 1000 frames each
    // they take 2000 bytes once loaded, the unit of the budget sums below.
    for (const char* name : {"a", "b", "c", "d"}) addSample(name, soundtest::numberedFrames(1000));
    writeDisc();
  }

  // Files only: no device is open, so samples live in heap buffers.
  static void filesOnly() {
    // The hook goes in after the lookup is reset, and the list is loaded last because its file is
    // found on the disc through that hook.
    initStreams();
    resetFileLookup();
    addGetFileInfoHook(getDiscFileInfo);
    gSound->getSampleTable().load("samplelist.txt");
  }

  // Returns a copy, so a test can change the name, type or length to build a bad description
  // without touching the table.
  static CSampleInfo row(const char* name) {
    CSampleInfo info;
    info.reset();
    EXPECT_TRUE(gSound->getSampleTable().getSampleInfo(name, info)) << name;
    return info;
  }

  static CSampleCache& cache() { return gSound->getSampleCache(); }
};

TEST_F(SampleCacheTest, ReusingASlotTakesTheIdleOneUsedLongestAgo) {
  CSampleCache& c = cache();
  // Naming each slot makes the cache look full, so allocSlot has to reuse one.
  for (int i = 0; i < kSampleCacheSlots; ++i) std::snprintf(c.slots[i].info.name, 64, "s%03d", i);
  // Uses in the order 10, 200, 3, then every other slot.
  for (int i : {10, 200, 3}) c.slots[i].markUsed();
  // These are marked after the three above, which leaves 10, 200 and 3 as the oldest uses, in that
  // order.
  for (int i = 0; i < kSampleCacheSlots; ++i)
    if (i != 10 && i != 200 && i != 3) c.slots[i].markUsed();
  // The two oldest slots are ruled out for different reasons, a reference here and the static
  // method below, so slot 3 is the oldest that may be taken.
  c.slots[10].refCount = 1;                      // playing
  c.slots[200].info.cacheMethod = kCacheStatic;  // never reused
  gSound->lock();
  CSfxSample* got = c.allocSlot();
  EXPECT_EQ(got, &c.slots[3]);
  // A reused slot comes back with its old name cleared; the caller fills it in.
  EXPECT_STREQ(c.slots[3].info.name, "");
  std::strcpy(c.slots[3].info.name, "taken");
  // With a reference on each slot nothing is idle, so the result is null and a log line.
  for (CSfxSample& s : c.slots) s.refCount = 1;
  EXPECT_EQ(c.allocSlot(), nullptr);
  EXPECT_TRUE(logHas("CSampleCache::allocSlot - allocSlot failed, all slots taken?"));
  // The comma keeps both assignments in the loop. References and made-up names are cleared before
  // the lock is released, so nothing later meets them.
  for (CSfxSample& s : c.slots) s.refCount = 0, s.info.name[0] = '\0';
  gSound->unlock();
}

TEST_F(SampleCacheTest, TheBudgetEjectsTheFirstIdleHeapSampleAfterTheCursor) {
  ASSERT_EQ(run([&] {
              filesOnly();
              ASSERT_EQ(getSoundAccelLevel(), 0);
              CSampleCache& c = cache();
              // The second limit, 6000 bytes, holds exactly three samples of 2000 bytes, so 'a',
              // 'b' and 'c' fill it.
              c.setLimits(0x400000, 6000);
              EXPECT_EQ(c.load(nullptr, kLoadWhole, nullptr), nullptr);
              CSampleInfo ia = row("a"), ib = row("b"), ic = row("c"), id = row("d");
              CSfxSample* a = c.load(&ia, kLoadWhole, nullptr);
              CSfxSample* b = c.load(&ib, kLoadWhole, nullptr);
              CSfxSample* s = c.load(&ic, kLoadStatic, nullptr);
              ASSERT_TRUE(a && b && s);
              EXPECT_EQ(a->allocBytes, 2000);
              ASSERT_NE(a->info.data, nullptr);
              // Reading the last frame shows that the data was read to its end, not just
              // allocated.
              EXPECT_EQ(static_cast<int16_t*>(a->info.data)[999], 1001);
              EXPECT_TRUE(logHas("Caching static sound 'a' (2000 bytes)"));
              // A second load of a cached sample is the same one.
              EXPECT_EQ(c.load(&ia, kLoadWhole, nullptr), a);

              // The scan starts after the cursor: 'b' goes before 'a'.
              c.cursor = a - c.slots;
              // All 6000 bytes are in use, so 2000 more need an ejection. With the cursor on 'a'
              // the scan meets 'b' first, and its 2000 bytes are enough to stop there.
              EXPECT_TRUE(c.makeRoom(2000));
              EXPECT_TRUE(logHas("Ejecting 'b' from the sample cache"));
              EXPECT_FALSE(logHas("Ejecting 'a' from the sample cache"));
              EXPECT_EQ(c.findLoaded("b"), nullptr);

              // Busy and static samples stay: no room, the load fails.
              a->refCount = 1;
              CSfxSample* d = c.load(&id, kLoadWhole, nullptr);
              ASSERT_NE(d, nullptr);  // the room 'b' left
              d->refCount = 1;
              // 'a' and 'd' are referenced and 'c' is static, so nothing can be ejected; the load
              // gives null instead of going over the limit.
              EXPECT_EQ(c.load(&ib, kLoadWhole, nullptr), nullptr);
              EXPECT_NE(c.findLoaded("c"), nullptr);
              SampleCacheStats stats;
              // The three are 'a', 'c' and 'd': 3 x 2000 bytes use up the 6000, and only the two
              // with references count as busy.
              EXPECT_EQ(c.getStats(&stats), 3);
              EXPECT_EQ(stats.busyCount, 2);
              EXPECT_EQ(stats.budgetLeft, 0);
              a->refCount = d->refCount = 0;

              COutStreamMemory out;
              c.dump(out, true);
              // The length is passed explicitly, so the text needs no terminator in the stream's
              // buffer.
              std::string text(reinterpret_cast<const char*>(out.buffer()), static_cast<size_t>(out.length()));
              EXPECT_NE(text.find("Total: 3 samples, 6 k"), std::string::npos) << text;
              EXPECT_NE(text.find("Total Static : 2.0 Kb"), std::string::npos) << text;

              // Ejecting by pattern frees static samples too; the reset keeps them.
              c.reset();
              EXPECT_EQ(c.findLoaded("a"), nullptr);
              EXPECT_NE(c.findLoaded("c"), nullptr);
              // The pattern matches names of one letter, so it reaches the 'c' that the reset
              // left.
              c.eject("?", false);
              EXPECT_EQ(c.findLoaded("c"), nullptr);
            }),
            0);
}

TEST_F(SampleCacheTest, LoadsThatAreRefused) {
  ASSERT_EQ(run([&] {
              filesOnly();
              CSampleCache& c = cache();
              CSampleInfo mp3 = row("a");
              // Renaming the copy gives it an identity of its own in the cache and in the log.
              std::strcpy(mp3.name, "mp3");
              mp3.type = kSampleTypeMp3;
              EXPECT_EQ(c.load(&mp3, kLoadWhole, nullptr), nullptr);
              CSampleInfo empty = row("a");
              std::strcpy(empty.name, "empty");
              empty.length = 0;
              EXPECT_EQ(c.load(&empty, kLoadWhole, nullptr), nullptr);
              EXPECT_TRUE(logHas("CSampleCache::load - sample has 0 length 'empty'"));
              CSampleInfo b = row("b");
              EXPECT_EQ(c.load(&b, kLoadIfStatic, nullptr), nullptr);
              // Streams are never shared, and need the effect they play for.
              CSampleInfo stream = row("b");
              stream.cacheMethod = kCacheStream;
              EXPECT_EQ(c.load(&stream, kLoadInitialFill, nullptr), nullptr);
              EXPECT_TRUE(logHas("CSampleCache::load - cannot load streaming sample 'b' without a sfxSlot"));
              // These effects live on the lambda's stack while samples point at them, so the
              // pointers are cleared below before the effects go away.
              CSfxSlot one, two;
              CSfxSample* s1 = c.load(&stream, kLoadInitialFill, &one);
              CSfxSample* s2 = c.load(&stream, kLoadInitialFill, &two);
              ASSERT_TRUE(s1 && s2);
              EXPECT_NE(s1, s2);
              EXPECT_EQ(s1->streamState, 2);
              // The whole sample is only 1000 frames, so the stream's buffer is no longer than
              // that, and its duration prints as 0.0 seconds.
              EXPECT_EQ(s1->allocLength, 1000);
              EXPECT_TRUE(logHas("Starting continuous streaming sound 'b' using 0.0-second buffer"));
              // An initial fill is shared; the first effect to find it owns its stream.
              CSampleInfo fill = row("d");
              CSfxSample* f = c.load(&fill, kLoadInitialFill, nullptr);
              ASSERT_NE(f, nullptr);
              // State 1 marks a sample holding just its initial fill, against 2 for the continuous
              // streams above.
              EXPECT_EQ(f->streamState, 1);
              EXPECT_EQ(c.load(&fill, kLoadInitialFill, &one), f);
              EXPECT_EQ(f->streamSlot, &one);
              gSound->lock();
              // The samples are detached from their effects, under the lock, before the reset
              // runs.
              s1->streamSlot = s2->streamSlot = nullptr;
              f->streamSlot = nullptr;
              c.reset();
              gSound->unlock();
              // An unknown load mode is fatal, unlike the refusals above, which return null.
              EXPECT_THROW(c.load(&b, 7, nullptr), FatalError);
            }),
            0);
}

TEST_F(SampleCacheTest, ASampleWhoseFileIsMissingIsSaidOnceOnTheConsole) {
  // Static because the sink is a plain function pointer: its lambda can't capture, but may use a
  // static. It is cleared since it would keep its text if the test ran again in the same process.
  static std::string console;
  console.clear();
  hh::console::setSink([](const char* text) { console += text; });
  ASSERT_EQ(run([&] {
              filesOnly();
              CSampleInfo gone = row("a");
              std::strcpy(gone.name, "gone");
              for (int i = 0; i < 3; ++i) EXPECT_EQ(cache().load(&gone, kLoadWhole, nullptr), nullptr);
              CSampleInfo other = row("a");
              // A second missing name shows that the console message is held back per name, not
              // after the first one overall.
              std::strcpy(other.name, "lost");
              EXPECT_EQ(cache().load(&other, kLoadWhole, nullptr), nullptr);
              CSampleInfo there = row("a");
              EXPECT_NE(cache().load(&there, kLoadWhole, nullptr), nullptr);
            }),
            0);
  // Comparing the whole text also proves that the sample that does load prints nothing.
  EXPECT_EQ(console,
            "kz6: the sound file sound\\gone.wav is not on the disc; it stays silent\n"
            "kz6: the sound file sound\\lost.wav is not on the disc; it stays silent\n");
  EXPECT_EQ(soundtest::countLines("CSfxSample::openFileAndLoadHeader - can't find sample file for 'gone'"), 3)
      << "the log has each";
}

}  // namespace

// Effects on the handheld's own sound device: a voice plays from its key-on,
// although the sound core hears of the key-on only at the sound thread's next
// turn, so every test of "is it playing" (locked lookups, limiter groups,
// replays) sees an effect just started as playing.
#include <gtest/gtest.h>

#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sound.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "tests/engine/sound/disc_fixture.h"

namespace {

enum Group { kStep, kDoor };

constexpr int kRate = 44100;
constexpr uint64_t kFrameMicros = 16'683;  // one display frame

class VoiceTest : public soundtest::SoundDiscTest {
 protected:
  void SetUp() override {
    SoundDiscTest::SetUp();
    addSample("hum", soundtest::numberedFrames(kRate));            // one second
    addSample("blip", soundtest::numberedFrames(kRate * 3 / 10));  // 0.3 s
    addSample("step", soundtest::numberedFrames(kRate)).limiter = kStep;
    addSample("door", soundtest::numberedFrames(kRate)).limiter = kDoor;
    lists.limiters = {{0, 2}, {2, 2}};  // "age" of two, "refuse" of two
    writeDisc();
  }

  // The sound system on the handheld's device, every sample in sound memory.
  void bringUpCached() {
    bringUp();
    ASSERT_NE(getOpenSoundDevice(), nullptr);
    for (const auto& r : lists.records) ASSERT_TRUE(gSound->touchSample(r.name.c_str(), kLoadWhole)) << r.name;
  }

  // One end of frame's worth of sound: the update, then the rest of the frame.
  static void frame() {
    gSound->update();
    sceKernelDelayThread(kFrameMicros);
  }

  static bool playing(int handle) { return gSound->isSfxPlaying(handle); }
  static CSfxSlot& slotOf(int handle) { return sfxSlot(handle & 63); }
};

TEST_F(VoiceTest, AnEffectPlaysFromItsStartUntilItsEnd) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              const int hum = gSound->startSfxByName("hum");
              ASSERT_NE(hum, 0);
              EXPECT_TRUE(playing(hum)) << "right after the start";
              gSound->update();
              EXPECT_TRUE(playing(hum)) << "at the next update";
              frame();
              EXPECT_TRUE(playing(hum)) << "a frame later";

              const int blip = gSound->startSfxByName("blip");
              const uint64_t started = hh::kernel::now();
              ASSERT_NE(blip, 0);
              while (playing(blip) && hh::kernel::now() - started < 2'000'000) frame();
              const uint64_t heard = hh::kernel::now() - started;
              EXPECT_GE(heard, 280'000u) << "a 0.3 s effect ended early";
              EXPECT_LE(heard, 400'000u) << "a 0.3 s effect ended late";
              EXPECT_TRUE(playing(hum));
            }),
            0);
}

TEST_F(VoiceTest, ReplaysFollowOneAnotherToTheEnd) {
  // The end of frame's short-loop replay: a new start each frame in which the
  // last one no longer plays, ten times.
  ASSERT_EQ(run([&] {
              bringUpCached();
              int handle = gSound->startSfxByName("blip");
              int owed = 10, frames = 0;
              while (owed > 0 && frames < 1000) {
                frame();
                ++frames;
                if (!playing(handle)) {
                  --owed;
                  handle = gSound->startSfxByName("blip");
                  ASSERT_NE(handle, 0);
                }
              }
              // Eleven plays of 0.3 s back to back: about 200 frames.
              EXPECT_GE(frames, 180);
              EXPECT_LE(frames, 240);
            }),
            0);
}

TEST_F(VoiceTest, LimiterGroupsSeeTheirMembersPlaying) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              // "age" of two: the member started a frame before stays.
              const int s1 = gSound->startSfxByName("step");
              frame();
              const int s2 = gSound->startSfxByName("step");
              ASSERT_NE(s1, 0);
              ASSERT_NE(s2, 0);
              EXPECT_EQ(slotOf(s1).fadeKill, 0.0f);
              frame();
              EXPECT_TRUE(playing(s1));
              EXPECT_TRUE(playing(s2));
              // A third start takes the place of the earliest.
              const int s3 = gSound->startSfxByName("step");
              ASSERT_NE(s3, 0);
              EXPECT_EQ(slotOf(s1).fadeKill, 1.0f);
              EXPECT_EQ(slotOf(s2).fadeKill, 0.0f);

              // "refuse" of two: full, in the same frame and in the next.
              const int d1 = gSound->startSfxByName("door");
              const int d2 = gSound->startSfxByName("door");
              ASSERT_NE(d1, 0);
              ASSERT_NE(d2, 0);
              EXPECT_EQ(gSound->startSfxByName("door"), 0);
              frame();
              EXPECT_EQ(gSound->startSfxByName("door"), 0);
              EXPECT_TRUE(playing(d1));
              EXPECT_TRUE(playing(d2));
            }),
            0);
}

}  // namespace

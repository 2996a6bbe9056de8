// Tests of the effects' limiters, stops and starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "tests/engine/sound/disc_fixture.h"

namespace {

using soundtest::logHas;

enum Group { kShot, kStep, kCar, kDoor, kTick, kHum };

class EffectTest : public soundtest::SoundDiscTest {
 protected:
  void SetUp() override {
    SoundDiscTest::SetUp();
    useFakeDevice();
    auto frames = soundtest::numberedFrames(1000);
    for (const char* name : {"beep", "menu_a", "menu_b"}) addSample(name, frames);
    addSample("stereo", soundtest::numberedFrames(1000, 2), 2);
    const struct {
      const char* name;
      int group;
    } grouped[] = {{"shot", kShot}, {"step", kStep}, {"car", kCar}, {"door", kDoor}, {"tick", kTick}, {"hum", kHum}};
    for (const auto& g : grouped) addSample(g.name, frames).limiter = g.group;
    lists.limiters = {{0, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 0}, {1, 0}};
    writeDisc();
  }

  // Inside a session: the sound system up, every sample cached whole, so
  // effects start without streaming.
  void bringUpCached() {
    bringUp();
    for (const auto& r : lists.records) ASSERT_TRUE(gSound->touchSample(r.name.c_str(), kLoadWhole)) << r.name;
  }

  static int startAt(const char* name, float z) { return gSound->startSfxAt(name, SVector3{0, 0, z}); }
  static bool playing(int h) { return gSound->isSfxPlaying(h); }
  static const SfxLimiter& group(int g) { return gSound->getSampleTable().getLimiter(g); }
  // The voices start at the next update.
  static void commit() { gSound->update(); }
};

TEST_F(EffectTest, LimitersDecideWhichStartWins) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              // "age", one member: the new start wins, the old one fades out.
              int a = gSound->startSfxByName("shot");
              int b = gSound->startSfxByName("shot");
              ASSERT_NE(a, 0);
              ASSERT_NE(b, 0);
              EXPECT_EQ(slotOf(a).fadeKill, 1.0f);
              EXPECT_FLOAT_EQ(slotOf(a).fadeTimeLeft, 0.1f);
              EXPECT_EQ(group(kShot).handles[0], b);
              updateFor(300);
              EXPECT_FALSE(playing(a));
              EXPECT_TRUE(playing(b));

              // "age", two members: the earliest start goes, wherever it sits.
              int s1 = gSound->startSfxByName("step");
              int s2 = gSound->startSfxByName("step");
              int s3 = gSound->startSfxByName("step");
              EXPECT_EQ(group(kStep).handles[0], s3);
              EXPECT_EQ(group(kStep).handles[1], s2);
              EXPECT_EQ(slotOf(s1).fadeKill, 1.0f);
              updateFor(300);
              int s4 = gSound->startSfxByName("step");
              EXPECT_EQ(slotOf(s2).fadeKill, 1.0f);
              EXPECT_EQ(slotOf(s3).fadeKill, 0.0f);
              EXPECT_EQ(group(kStep).handles[1], s4);

              // "dist": a start farther than every member is refused; a nearer
              // one replaces the farthest; a non-3D start is never refused.
              int near = startAt("car", 10.0f);
              int far = startAt("car", 50.0f);
              EXPECT_EQ(startAt("car", 80.0f), 0);
              int mid = startAt("car", 30.0f);
              ASSERT_NE(mid, 0);
              EXPECT_EQ(slotOf(far).fadeKill, 1.0f);
              EXPECT_EQ(slotOf(near).fadeKill, 0.0f);
              EXPECT_EQ(group(kCar).handles[1], mid);
              updateFor(300);
              EXPECT_NE(gSound->startSfxByName("car"), 0);

              // "refuse": full means no; once a member ends its entry is free.
              int d1 = gSound->startSfxByName("door");
              int d2 = gSound->startSfxByName("door");
              EXPECT_EQ(gSound->startSfxByName("door"), 0);
              commit();
              fake->end(&slotOf(d1));
              int d3 = gSound->startSfxByName("door");
              ASSERT_NE(d3, 0);
              EXPECT_EQ(group(kDoor).handles[0], d3);
              EXPECT_EQ(group(kDoor).handles[1], d2);
              EXPECT_TRUE(playing(d2));
            }),
            0);
}

TEST_F(EffectTest, AGroupOfNoMembersRecordsNothing) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              // "age" with count 0 holds no member to replace: every start plays on.
              int t1 = gSound->startSfxByName("tick");
              int t2 = gSound->startSfxByName("tick");
              ASSERT_NE(t1, 0);
              ASSERT_NE(t2, 0);
              EXPECT_EQ(slotOf(t1).fadeKill, 0.0f);
              EXPECT_EQ(group(kTick).handles[0], 0);
              updateFor(300);
              EXPECT_TRUE(playing(t1));
              EXPECT_TRUE(playing(t2));
              // "dist" with count 0: every 3D start is farther than no member.
              EXPECT_EQ(startAt("hum", 5.0f), 0);
              int h = gSound->startSfxByName("hum");
              ASSERT_NE(h, 0);
              EXPECT_EQ(group(kHum).handles[0], 0);
            }),
            0);
}

TEST_F(EffectTest, StoppingByHandleNameUserDataAndAll) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              int menu = 0x1234;
              int beep = gSound->startSfxByName("beep");
              int a = gSound->startSfxWithUserData("menu_a", &menu);
              int b = gSound->startSfxWithUserData("menu_b", &menu);
              int untagged = gSound->startSfxByName("menu_b");
              int car = gSound->startSfxByName("car");
              EXPECT_EQ(gSound->countSfx(-1), 5);
              // Only word 0 of the user data counts.
              ASSERT_TRUE(gSound->setSfxUserData(beep, 1, &menu));
              EXPECT_THROW(gSound->setSfxUserData(beep, 2, &menu), FatalError);

              EXPECT_TRUE(gSound->stopSfx(car));
              EXPECT_FALSE(gSound->stopSfx(car));
              EXPECT_FALSE(playing(car));

              gSound->stopSfxByUserData(&menu);
              EXPECT_FALSE(playing(a));
              EXPECT_FALSE(playing(b));
              EXPECT_TRUE(playing(untagged));
              EXPECT_TRUE(playing(beep));

              int c = gSound->startSfxByName("menu_a");
              gSound->stopSfxByName("MENU_*");
              EXPECT_FALSE(playing(c));
              EXPECT_FALSE(playing(untagged));
              EXPECT_TRUE(playing(beep));

              // A voice that ended: the stop finds nothing and frees the slot.
              commit();
              fake->end(&slotOf(beep));
              EXPECT_FALSE(gSound->stopSfx(beep));
              EXPECT_EQ(slotOf(beep).serial, 0);

              for (int i = 0; i < 3; ++i) gSound->startSfxByName("beep");
              gSound->stopAllSfx();
              EXPECT_EQ(gSound->countSfx(-1), 0);
              EXPECT_EQ(gSound->getFirstSfx(), 0);
              // The samples stay cached for the next start.
              EXPECT_NE(gSound->getSampleCache().findLoaded("beep"), nullptr);
            }),
            0);
}

TEST_F(EffectTest, StartsThatDoNotHappen) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              // A blank cuts the name; what is before it plays.
              int h = gSound->startSfxByName("beep vol=0.5");
              EXPECT_NE(h, 0);
              EXPECT_TRUE(logHas(
                  "CSound::startSfx - can't start 'beep vol=0.5'; embedded control codes no longer supported, use the "
                  "CSfxOptions structure instead."));
              EXPECT_EQ(gSound->startSfxByName("nothing"), 0);
              EXPECT_EQ(gSound->startSfxByName(""), 0);
              // Beyond the sample's reach (1,280) a 3D effect does not start.
              EXPECT_EQ(startAt("beep", 1300.0f), 0);
              EXPECT_NE(startAt("beep", 1200.0f), 0);
              EXPECT_EQ(startAt("stereo", 10.0f), 0);
              EXPECT_TRUE(logHas("CSound::startSfx - can't play stereo file 'stereo' with spatialization"));
              CSfxOptions options;
              options.setDefaults();
              options.channel = 5;
              gSound->enableChannel(5, false);
              EXPECT_EQ(gSound->startSfx("beep", options), 0);

              // No voice for a second effect: the first plays on, its sample stays.
              gSound->stopAllSfx();
              fake->voicesLeft = 1;
              int first = gSound->startSfxByName("menu_a");
              EXPECT_EQ(gSound->startSfxByName("menu_a"), 0);
              EXPECT_TRUE(logHas("CSound::startSfx - can't allocate hardware voice for 'menu_a'"));
              EXPECT_TRUE(playing(first));
              EXPECT_NE(gSound->getSampleCache().findLoaded("menu_a"), nullptr);
              fake->voicesLeft = -1;

              // All 64 slots taken.
              gSound->stopAllSfx();
              for (int i = 0; i < kSfxSlotCount; ++i) ASSERT_NE(gSound->startSfxByName("beep"), 0) << i;
              EXPECT_EQ(gSound->startSfxByName("beep"), 0);
              EXPECT_TRUE(logHas("all slots in use"));
            }),
            0);
}

TEST_F(EffectTest, ALoopedStartLoopsThatEffectOnly) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              CSfxOptions looped;
              looped.setDefaults();
              looped.optflags = kSfxOptLoop;
              int a = gSound->startSfx("beep", looped);
              int b = gSound->startSfxByName("beep");
              CSfxSample* sample = gSound->getSfxSample(a);
              ASSERT_NE(sample, nullptr);
              EXPECT_EQ(gSound->getSfxSample(b), sample);
              EXPECT_EQ(sample->loopTypeFor(&slotOf(a)), kLoopSimple);
              EXPECT_EQ(sample->loopTypeFor(&slotOf(b)), kLoopNone);
              // The cached description is the row's, for every later start.
              EXPECT_EQ(sample->info.loopStart, -1);
              EXPECT_EQ(sample->info.getLoopType(), kLoopNone);
              // The looped effect's position wraps; the one-shot's stops at the end.
              slotOf(a).lastHwBufferPos = slotOf(b).lastHwBufferPos = 0;
              gSound->lock();
              slotOf(a).updatePlaybackPos(900);
              slotOf(a).updatePlaybackPos(200);
              slotOf(b).updatePlaybackPos(900);
              slotOf(b).updatePlaybackPos(200);
              gSound->unlock();
              EXPECT_EQ(slotOf(a).playPos, 200);
              EXPECT_EQ(slotOf(b).playPos, 1000);
            }),
            0);
}

TEST_F(EffectTest, SettersGettersAndTracks) {
  ASSERT_EQ(run([&] {
              bringUpCached();
              int h = startAt("beep", 100.0f);
              ASSERT_NE(h, 0);
              EXPECT_TRUE(gSound->setSfxVolume(h, 0.5f));
              EXPECT_FLOAT_EQ(gSound->getSfxVolume(h), 0.5f);
              EXPECT_TRUE(gSound->setSfxFrequency(h, 2.0f));
              EXPECT_FLOAT_EQ(gSound->getSfxFrequency(h), 2.0f);
              EXPECT_NEAR(gSound->getSfxLength(h), 1000.0f / 44100.0f, 1e-6);
              SVector3 followed = {1, 2, 3};
              EXPECT_TRUE(gSound->setSfxPositionPtr(h, &followed));
              const SVector3* ptr = nullptr;
              EXPECT_TRUE(gSound->getSfxPositionPtr(h, &ptr));
              EXPECT_EQ(ptr, &followed);
              // A change of the followed z alone is picked up at the next compute.
              followed.z = 7;
              CSfxOptions got;
              ASSERT_TRUE(gSound->getSfxOptions(h, got));
              EXPECT_EQ(got.position.z, 7.0f);
              EXPECT_TRUE(gSound->stopSfx(h));
              EXPECT_EQ(gSound->getSfxVolume(h), 0.0f);
              EXPECT_EQ(gSound->getSfxLength(h), -1.0f);
              EXPECT_FALSE(gSound->setSfxVolume(h, 1.0f));

              // Tracks: the same name keeps its effect, another fades it out.
              gSound->setMusicChannel(32);
              EXPECT_TRUE(logHas("CSound::setMusicChannel - invalid channel: 32"));
              gSound->setMusic("beep", 0);
              EXPECT_TRUE(logHas("CSound::setMusic - invalid musicChannel: -1"));
              gSound->setMusicChannel(1);
              EXPECT_STREQ(gSound->getChannelName(1), "Music");
              gSound->setMusic("beep", 0);
              int first = gSound->music.handle;
              ASSERT_NE(first, 0);
              EXPECT_EQ(slotOf(first).options.channel, 1);
              gSound->setMusic("BEEP", 0);
              EXPECT_EQ(gSound->music.handle, first);
              gSound->setMusic("menu_a", 0);
              EXPECT_NE(gSound->music.handle, first);
              EXPECT_NE(gSound->music.handle, 0);
              EXPECT_EQ(slotOf(first).fadeKill, 1.0f);
              EXPECT_FLOAT_EQ(slotOf(first).fadeTimeLeft, 0.5f);
              EXPECT_STREQ(gSound->getMusicName(), "menu_a");
              // A stop forgets the track; a start of output brings back a set one.
              gSound->stopMusic(0.1f);
              EXPECT_STREQ(gSound->getMusicName(), "");
              gSound->setAmbienceChannel(2);
              gSound->setAmbience("menu_b", 0);
              gSound->stopAllSfx();
              gSound->start(false);
              EXPECT_TRUE(playing(gSound->ambience.handle));
            }),
            0);
}

}  // namespace

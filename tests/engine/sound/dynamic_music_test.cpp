// Tests of the dynamic music's levels and cuts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/sound/music.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"
#include "tools/mkdisc/lib/samplelist.h"

namespace {

// Checks how dynamic music changes level: which changes are accepted, where the playing stream is
// cut and which sample follows the cut. The fixture fills the sample table and creates two music
// sets, and setupTransition is then handed a sample and a stream position directly, so no track
// has to play. Results are read back from the sample's info and from the music object's own
// fields. That object is shared by the tests, so each one starts from the resets in SetUp.
void ignoreConsole(const char*) {}

class DynamicMusicTest : public testing::Test {
 protected:
  void SetUp() override {
    // Makes a fatal error throw, which is what lets EXPECT_THROW see FatalError below.
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    setSoundDeviceBackendForTests(nullptr, nullptr);
    mkdisc::SampleList list;
    for (const char* name :
         {"music_dyn_x_1", "music_dyn_x_2", "music_dyn_x_3", "music_dyn_x_1-2", "music_dyn_x_1-3_2", "music_dyn_y_1"}) {
      mkdisc::SampleListRecord r;
      r.name = name;
      r.length = 100000;
      list.records.push_back(r);
    }
    std::string text = mkdisc::writeSampleList(list);
    CInStreamMemory stream(text.data(), static_cast<int32_t>(text.size()));
    gSound->getSampleTable().loadFromStream("music_samplelist.txt", stream);

    CDynamicMusic::SMusicSet x{};
    std::strcpy(x.name, "x");
    CDynamicMusic::STrack one;
    // The point at 5,000 goes in before the one at 1,000, yet a stream at 200 must still be cut at
    // the earlier point.
    MusicTransition at5000 = {5000, {}};
    // A change to level 3 here takes the track with suffix "_2", giving "music_dyn_x_1-3_2"; a
    // variant left at 0 adds no suffix.
    at5000.variant[3] = 2;
    one.addTransition(at5000);
    one.addTransition({1000, {}});
    x.addTrack(one);
    x.addTrack({});
    x.addTrack({});
    x.addTrack({});  // a level 4 without a track of its own in the table
    createMusicSet(x);
    CDynamicMusic::SMusicSet y{};
    std::strcpy(y.name, "y");
    // With a single track, this set has no level 2 to offer.
    y.addTrack({});
    createMusicSet(y);
    sample.reset();
    // The uncut length; a cut shows up as a smaller value.
    sample.info.length = 100000;
  }
  void TearDown() override { hh::console::setSink(nullptr); }

  // As if level 1 played and a change to level `to` waited.
  CDynamicMusic& requested(int to) {
    // Rearms the waiting change on every call, because a successful setupTransition leaves state 2
    // and no requested level behind.
    CDynamicMusic& m = dynamicMusic();
    EXPECT_TRUE(m.setMusicSet("x"));
    m.level = 1;
    m.requestedLevel = to;
    m.state = 1;
    return m;
  }

  CSfxSample sample;
};

TEST_F(DynamicMusicTest, TheStreamIsCutAtTheNextTransitionPoint) {
  CDynamicMusic& m = requested(2);
  EXPECT_FALSE(m.setupTransition(sample, 6000));  // none after 6,000: still waiting
  EXPECT_EQ(m.state, 1);
  EXPECT_EQ(sample.info.length, 100000);
  // At 1,200 the point at 1,000 has passed, so the cut falls at 5,000 and the length drops from
  // 100,000 to 5,000.
  ASSERT_TRUE(m.setupTransition(sample, 1200));
  EXPECT_EQ(sample.info.length, 5000);
  EXPECT_STREQ(sample.info.nextSample, "music_dyn_x_1-2");
  EXPECT_EQ(sample.info.getLoopType(), kLoopNewSample);
  EXPECT_EQ(m.state, 2);
  // The new level counts as soon as the cut is prepared, while state stays 2 until the transition
  // is disarmed.
  EXPECT_EQ(m.level, 2);
  EXPECT_EQ(m.requestedLevel, -1);
  // The stream's end of the transition brings the state back.
  m.disarmTransition();
  EXPECT_EQ(m.state, 0);
}

TEST_F(DynamicMusicTest, WhatFollowsTheCut) {
  struct Case {
    int to;
    int from;  // stream position
    const char* next;
  };
  const Case cases[] = {
      {3, 1200, "music_dyn_x_1-3_2"},  // the transition's own variant
      {3, 200, "music_dyn_x_3"},       // no "1-3" row: the level's own track
      {2, 200, "music_dyn_x_1-2"},
  };
  for (const Case& c : cases) {
    CDynamicMusic& m = requested(c.to);
    // Cleared so that the name left by the previous case cannot satisfy this one.
    sample.info.nextSample[0] = '\0';
    ASSERT_TRUE(m.setupTransition(sample, c.from)) << c.next;
    EXPECT_STREQ(sample.info.nextSample, c.next);
  }
  CDynamicMusic& m = requested(4);
  // The table holds neither a "1-4" transition nor a track for level 4, so nothing could follow
  // the cut and the call is fatal.
  EXPECT_THROW(m.setupTransition(sample, 200), FatalError);
  m.currentSet = -1;
  EXPECT_THROW(m.setupTransition(sample, 200), FatalError);
}

TEST_F(DynamicMusicTest, RequestsThatAreRefused) {
  CDynamicMusic& m = dynamicMusic();
  // The set was created as "y", so names match regardless of case.
  ASSERT_TRUE(m.setMusicSet("Y"));
  EXPECT_FALSE(m.setIntensity(2, false));
  EXPECT_TRUE(soundtest::logHas(
      "CDynamicMusic::setIntensity - request to set intensity denied, current music set does not support intensity "
      "level 2"));
  EXPECT_FALSE(m.setMusicSet("z"));
  EXPECT_TRUE(soundtest::logHas("CDynamicMusic::setMusicSet - invalid music set: 'z'"));
  // A failed lookup drops the set chosen before instead of keeping it.
  EXPECT_EQ(m.currentSet, -1);
  ASSERT_TRUE(m.setMusicSet("x"));
  // Locked: nothing changes until unlocked.
  EXPECT_TRUE(m.setIntensity(0, true));
  // The true passed in the call above took the lock, so this otherwise valid level is refused.
  EXPECT_FALSE(m.setIntensity(1, false));
  EXPECT_TRUE(soundtest::logHas(
      "CDynamicMusic::setIntensity - request to set intensity denied, it is locked or transitioning"));
  m.unlock();
  // Without output nothing plays; the level stays.
  EXPECT_TRUE(m.setIntensity(1, false));
  EXPECT_EQ(m.level, 0);
  destroyMusicSets();
  EXPECT_EQ(m.findSet("x"), -1);
  EXPECT_EQ(m.currentSet, -1) << "the index of a destroyed set";
}

TEST_F(DynamicMusicTest, WithoutACurrentSetNoLevelIsTaken) {
  CDynamicMusic& m = dynamicMusic();
  ASSERT_EQ(m.currentSet, -1);
  m.level = 1;  // left by a set that played before
  // Tries both the level already held and a different one; neither may touch level, state, lock or
  // track.
  for (int level : {0, 1}) {
    soundtest::logLines().clear();
    EXPECT_FALSE(m.setIntensity(level, false)) << level;
    EXPECT_EQ(m.level, 1);
    EXPECT_EQ(m.state, 0);
    EXPECT_EQ(m.locked, 0);
    EXPECT_EQ(m.getTrackHandle(), 0);
  }
}

}  // namespace

// Tests of the sound system's text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/timed_effect.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"

namespace {

void ignoreConsole(const char*) {}

// Nothing here opens a device or runs in a kernel session: the tests call the parsing, naming and
// mixing code directly. The sound system and options are reset for each test, so a field that a
// test leaves alone has its default value.
class SoundTextTest : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    setSoundDeviceBackendForTests(nullptr, nullptr);
    options.setDefaults();
  }
  void TearDown() override { hh::console::setSink(nullptr); }

  CSfxOptions options;
};

TEST_F(SoundTextTest, ParsingOptions) {
  char name[64] = "";
  uint32_t mask = 0;
  // The result counts the items read: the name, vol and freq make 3. The mask tells which option
  // fields the text set, and the name has no bit in it.
  EXPECT_EQ(parseSfxOptions("boom vol=0.5 freq=2", name, &options, &mask), 3);
  EXPECT_STREQ(name, "boom");
  EXPECT_EQ(options.vol, 0.5f);
  EXPECT_EQ(options.freq, 2.0f);
  EXPECT_EQ(mask, kSfxFieldVolume | kSfxFieldFrequency);

  struct Case {
    const char* text;
    int items;  // without a name buffer
    uint32_t mask;
  };
  // Without a name buffer the leading word is skipped and not counted, so items covers the options
  // alone. The key is vol, so volume=1 counts for nothing. playpostime and playposrel both set the
  // one play position, which is why two items give a single mask bit.
  const Case cases[] = {
      {"x volume=1", 0, 0},
      {"x  channel=3", 1, kSfxFieldChannel},  // two blanks: an empty token between
      {"x position=1,2,3", 1, kSfxFieldPosition},
      {"x pos=4,5,6", 1, kSfxFieldPosition},  // as the writer writes it
      {"x playpostime=1.5 playposrel=0.25", 2, kSfxFieldPlayPos},
      {"x posPtr=0x1234 velPtr=0x5678", 0, 0},  // pointers are never read from text
      {"x delay=-2 optflags=3 volmindist=5 volmaxdist=50 priority=7", 5,
       kSfxFieldDelay | kSfxFieldOptFlags | kSfxFieldMinDistance | kSfxFieldMaxDistance | kSfxFieldPriority},
  };
  for (const Case& c : cases) {
    // Options and mask start afresh in each round, so bits from one case cannot show up in the
    // next.
    CSfxOptions o;
    o.setDefaults();
    uint32_t m = 0;
    EXPECT_EQ(parseSfxOptions(c.text, nullptr, &o, &m), c.items) << c.text;
    EXPECT_EQ(m, c.mask) << c.text;
  }
  CSfxOptions o;
  o.setDefaults();
  // The pointer text must not displace the position read before it: z stays 6 and the source stays
  // 0. A null mask is accepted.
  parseSfxOptions("x pos=4,5,6 posPtr=0x1234 playposrel=0.25", nullptr, &o, nullptr);
  EXPECT_EQ(o.position.z, 6.0f);
  EXPECT_EQ(o.positionSource, 0);
  EXPECT_EQ(o.posPtr, nullptr);
  EXPECT_EQ(o.playposUnit, kPosRelative);
  // Null text gives 0 items. With null options the name is still read and counted as 1.
  EXPECT_EQ(parseSfxOptions(nullptr, name, &o, nullptr), 0);
  EXPECT_EQ(parseSfxOptions("only", name, nullptr, nullptr), 1);
}

TEST_F(SoundTextTest, WritingOptionsReadsBack) {
  SVector3 followed = {0, 0, 0};
  options.velPtr = &followed;
  // With the source at 1 the writer puts out the pointer in place of the vector's values.
  options.velocitySource = 1;
  char text[256];
  formatSfxOptions(text, sizeof text, nullptr, options, kSfxFieldVelocity);
  // The address can differ from run to run, so only the start of the text is checked. With no name
  // given, the text begins with the blank that precedes an option.
  EXPECT_EQ(std::string(text).rfind(" velPtr=", 0), 0u) << text;
  EXPECT_EQ(std::string(text).find("vel="), std::string::npos);

  options.setDefaults();
  options.channel = 4;
  options.position = {1.5f, -2, 3};
  options.vol = 0.25f;
  options.playpos = 2;
  // The unit picks the key: seconds are written as playpostime, and reading that key sets the same
  // unit again.
  options.playposUnit = kPosSeconds;
  formatSfxOptions(text, sizeof text, "boom", options,
                   kSfxFieldChannel | kSfxFieldPosition | kSfxFieldVolume | kSfxFieldPlayPos);
  EXPECT_STREQ(text, "boom channel=4 pos=1.5,-2,3 vol=0.25 playpostime=2");
  CSfxOptions back;
  back.setDefaults();
  char name[64];
  uint32_t mask = 0;
  // The name and the four options selected by the mask make 5.
  EXPECT_EQ(parseSfxOptions(text, name, &back, &mask), 5);
  EXPECT_EQ(back.position.x, 1.5f);
  EXPECT_EQ(back.channel, 4);
  EXPECT_EQ(back.playposUnit, kPosSeconds);
  // A short buffer is cut, never overrun.
  char small[12];
  formatSfxOptions(small, sizeof small, "boom", options, kSfxFieldChannel | kSfxFieldPosition);
  // Twelve bytes hold 11 characters and the terminator, so the text ends inside the first key.
  EXPECT_STREQ(small, "boom channe");
}

TEST_F(SoundTextTest, ListenersAndSpeakers) {
  // With no rotation and the listener at the origin, the half-unit offset to each side lies along
  // x.
  gSound->listenerOrientation[0].identity();
  gSound->updateSpeakerPositions();
  EXPECT_EQ(gSound->getSpeakerPosition(0).x, -0.5f);
  EXPECT_EQ(gSound->getSpeakerPosition(1).x, 0.5f);

  CSfxSlot slot;
  slot.options.position = {100, 0, 0};
  EXPECT_EQ(gSound->findNearestListener(slot), 0);
  gSound->setListenerCount(3);
  gSound->listenerPosition[1] = {90, 0, 0};
  // Listeners 1 and 2 are both 10 away from the slot at x 100, while listener 0 is 100 away.
  gSound->listenerPosition[2] = {110, 0, 0};  // as near as 1: the lower wins
  EXPECT_EQ(gSound->findNearestListener(slot), 1);
  gSound->setCurrentListener(2);
  EXPECT_EQ(gSound->getCurrentListener(), 2);
  // Listener 2 no longer exists with a count of 1, so the current listener falls back to 0.
  gSound->setListenerCount(1);
  EXPECT_EQ(gSound->getCurrentListener(), 0);
  // A count that is too high is cut to the maximum and is not an error.
  gSound->setListenerCount(9);
  EXPECT_EQ(gSound->getListenerCount(), kMaxListeners);

  // Moves of less than 0.0001 from the recorded position are ignored.
  gSound->setListenerCount(1);
  // The recorded position is what a move is measured against, so it is set along with the current
  // one. A step to 5.00005 is only 0.00005 and is dropped.
  gSound->lastListenerPosition = {5, 5, 5};
  gSound->listenerPosition[0] = {5, 5, 5};
  gSound->setListener(SVector3{5.00005f, 5, 5}, SVector3{0, 1, 0});
  EXPECT_EQ(gSound->listenerPosition[0].x, 5.0f);
  gSound->setListener(SVector3{6, 5, 5}, SVector3{0, 1, 0});
  EXPECT_EQ(gSound->listenerPosition[0].x, 6.0f);
  EXPECT_NE(gSound->listenerChanges & kChangeOrientation, 0u);
  // process() records the new position, and later moves are measured from there.
  gSound->process(0.0f);
  EXPECT_EQ(gSound->lastListenerPosition.x, 6.0f);
}

TEST_F(SoundTextTest, PresetAndCategoryNames) {
  EXPECT_EQ(findReverbPreset("ALLEY"), 13);
  EXPECT_EQ(findReverbPreset("Cathedral"), -1);
  EXPECT_STREQ(getReverbPresetName(15), "???");
  EXPECT_STREQ(getReverbPresetName(0), "none");
  EXPECT_STREQ(getSoundDebugCategoryName(3), "Sample Table");
  EXPECT_STREQ(getSoundDebugCategoryName(5), "Unknown");
  int category = 0;
  previousSoundDebugCategory(&category);
  EXPECT_EQ(category, 0);
  // Stepping stops at the ends and does not wrap: six steps from 0 end at 4, and the step back
  // from 0 stayed at 0.
  for (int i = 0; i < 6; ++i) nextSoundDebugCategory(&category);
  EXPECT_EQ(category, 4);
  // A requested preset reaches the reverb at the next process.
  setRequestedReverbPreset(13);
  gSound->process(0.0f);
  EXPECT_EQ(gSound->reverbPreset, 13);
}

TEST_F(SoundTextTest, TheTimedEffectDucksAndRestores) {
  if (!timedEffectBuilt()) buildTimedEffect();
  gSound->setChannelCount(4);  // the timed-effect channel is 4
  timedEffect().reset();
  // The levels differ, so the factor must be applied to each channel's own level, and each must
  // come back to its own.
  const float saved[] = {0.5f, 0.8f, 0.3f, 1.0f};
  for (int c = 0; c < 4; ++c) {
    gSound->setChannelMixVolume(c, saved[c]);
    gSound->setChannelFrequency(c, 1.0f);
  }
  // The factor b follows the time since the start: 1 until 0.1 s, down to 0.25 at 0.2 s, held
  // until 2.2 s, and back to 1 at 4.2 s. At 0.15 s half the fall is done: 1 - 0.5 * 0.75 = 0.625.
  // At 3.19 s the rise is at 0.99 / 2 = 0.495, so b is 0.25 + 0.495 * 0.75 = 0.62125.
  gSound->beginTimedEffect(1);
  ASSERT_TRUE(timedEffect().isActive());
  // The other channels at b of their levels, the timed channel at 1 - b.
  auto expectFactor = [&](float b, const char* when, float timed = -1.0f) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(gSound->getChannelMixVolume(c), saved[c] * b, 1e-5) << when << " " << c;
    EXPECT_NEAR(gSound->getChannelMixVolume(4), timed >= 0.0f ? timed : 1.0f - b, 1e-5) << when;
    EXPECT_EQ(gSound->getChannelFrequency(1), 1.0f) << when;
  };
  gSound->process(0.05f);
  expectFactor(1.0f, "0.05");
  gSound->process(0.10f);
  expectFactor(0.625f, "0.15");
  // A second begin while it runs changes nothing.
  gSound->startTimedEffect(0.9f, 0, 0, 0, 0);
  EXPECT_EQ(timedEffect().level, 0.25f);
  gSound->process(0.05f);
  expectFactor(0.25f, "0.2");
  gSound->process(1.99f);
  expectFactor(0.25f, "2.19");
  gSound->process(1.0f);
  expectFactor(0.62125f, "3.19");
  gSound->process(1.02f);
  expectFactor(1.0f, "4.21");
  EXPECT_FALSE(timedEffect().isActive());

  // A stop puts the channels back at once.
  gSound->beginTimedEffect(1);
  // One second in, the channels are held at 0.25, so the stop has something to restore.
  gSound->process(1.0f);
  gSound->stopTimedEffect();
  expectFactor(1.0f, "stopped", 1.0f);
  EXPECT_FALSE(timedEffect().isActive());
}

}  // namespace

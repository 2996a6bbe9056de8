// Tests of the effect slots: distance, Doppler, fades and positions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"

namespace {

// Checks what CSfxSlot::compute derives for a live effect (speaker gains, frequency ratio, fades,
// delays and box positions) and how updatePlaybackPos follows the hardware buffer. The fixture
// wires one slot to a one-second sample by hand and holds the sound lock throughout. The argument
// of compute is the seconds elapsed, so 0 evaluates the inputs without moving time on. Steps
// within a test share the slot, so later ones start from the state earlier ones left.
void ignoreConsole(const char*) {}

// A slot with a live effect on channel 0, computed under the lock with no
// device (the listener at the origin, speakers half a unit either side).
class SlotTest : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    setSoundDeviceBackendForTests(nullptr, nullptr);
    gSound->listenerOrientation[0].identity();
    // With each factor at 1, a computed volume or ratio shows just what the test itself sets.
    for (int c = 0; c < kSoundChannels; ++c) {
      gSound->channelMixVolume[c] = gSound->channelVolume[c] = gSound->channelFrequency[c] = 1.0f;
    }
    sample.reset();
    sample.info.length = sample.allocLength = 44100;
    sample.info.rate = 44100;
    sample.refCount = 1;
    slot.sample = &sample;
    // A non-zero serial marks the slot live and goes with the sample's refCount of 1; when the
    // effect ends both must drop to 0.
    slot.serial = 2;
    slot.options.volmindist = 20.0f;
    slot.options.volmaxdist = 1280.0f;
    gSound->lock();
  }
  void TearDown() override {
    while (gSound->isLocked()) gSound->unlock();
    hh::console::setSink(nullptr);
  }

  CSfxSample sample;
  CSfxSlot slot;
};

TEST_F(SlotTest, DistanceGainPerSpeaker) {
  struct Case {
    const char* what;
    bool spatial;
    SVector3 at;
    float left, right;  // speakers at x = -0.5 and 0.5
  };
  // The expected gains fit minimum / distance, less a linear part that brings it to 0 at the
  // maximum. In the worked example the right speaker is 40 away: 20/40 = 0.5, less (20/1280) *
  // (20/1260) = 0.000248, gives 0.499752. The left one is 41 away, hence quieter. Nearer than the
  // minimum the gain stays at 1.
  const Case cases[] = {
      {"at the minimum distance", true, {20.5f, 0, 0}, 0.9523686f, 1.0f},
      {"the worked example", true, {40.5f, 0, 0}, 0.4875445f, 0.4997520f},
      {"at the maximum and past it", true, {1280.5f, 0, 0}, 0.0f, 0.0f},
      {"between the speakers", true, {0.25f, 0, 0}, 1.0f, 1.0f},
      {"not 3D: the same everywhere", false, {900.0f, 0, 0}, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    slot.options.optflags = c.spatial ? kSfxOpt3D : 0;
    slot.options.position = c.at;
    ASSERT_TRUE(slot.compute(0.0f)) << c.what;
    EXPECT_NEAR(slot.speakerVolume[0], c.left, 1e-6) << c.what;
    EXPECT_NEAR(slot.speakerVolume[1], c.right, 1e-6) << c.what;
  }
  EXPECT_NEAR(distanceGain(40.0f, 20.0f, 1280.0f), 0.49975f, 5e-6);
  // The channel's mix and user volumes, the effect's and the sample's multiply.
  gSound->channelMixVolume[0] = 0.5f;
  slot.options.vol = 0.8f;
  sample.info.volume = 0.5f;
  slot.options.optflags = kSfxOpt3D;
  slot.options.position = {40.5f, 0, 0};
  slot.compute(0.0f);
  // 0.5 * 0.8 * 0.5 = 0.2, times the gain at distance 40.
  EXPECT_NEAR(slot.speakerVolume[1], 0.2f * 0.499752f, 1e-6);
}

TEST_F(SlotTest, DopplerShift) {
  // The speed of sound in units a second, at distance factor 1.
  const float c = 1116.4f;
  struct Case {
    const char* what;
    SVector3 listenerVelocity, sourceVelocity;
    float doppler, distanceFactor, freq, channelFreq;
    bool spatial;
    float ratio;
  };
  // The ratios fit 1 plus closing speed over c, raised to the doppler factor: 2 to the power 0.5
  // is the square root of 2, and to the power 0 it is 1. That shift is held between 0.25 and 4
  // before the frequency factors multiply it, and the product is held at 20: 4 * 8 = 32 becomes
  // 20.
  const Case cases[] = {
      {"at rest", {0, 0, 0}, {0, 0, 0}, 1, 1, 1, 1, true, 1.0f},
      {"listener toward the source at the speed of sound", {0, 0, c}, {0, 0, 0}, 1, 1, 1, 1, true, 2.0f},
      {"the same with doppler factor 0.5", {0, 0, c}, {0, 0, 0}, 0.5f, 1, 1, 1, true, std::sqrt(2.0f)},
      {"source toward the listener", {0, 0, 0}, {0, 0, -c}, 1, 1, 1, 1, true, 2.0f},
      {"listener away at half the speed", {0, 0, -c / 2}, {0, 0, 0}, 1, 1, 1, 1, true, 0.5f},
      {"kept at four", {0, 0, 5 * c}, {0, 0, 0}, 1, 1, 1, 1, true, 4.0f},
      {"kept at a quarter", {0, 0, -5 * c}, {0, 0, 0}, 1, 1, 1, 1, true, 0.25f},
      {"distance factor 2 halves the speed needed", {0, 0, c / 2}, {0, 0, 0}, 1, 2, 1, 1, true, 2.0f},
      {"doppler factor 0: no shift", {0, 0, c}, {0, 0, 0}, 0, 1, 1, 1, true, 1.0f},
      {"not 3D: no shift", {0, 0, c}, {0, 0, 0}, 1, 1, 1, 1, false, 1.0f},
      {"frequency and channel factor", {0, 0, 0}, {0, 0, 0}, 1, 1, 2, 1.5f, true, 3.0f},
      {"kept at twenty", {0, 0, 5 * c}, {0, 0, 0}, 1, 1, 8, 1, true, 20.0f},
  };
  for (const Case& k : cases) {
    gSound->listenerVelocity[0] = k.listenerVelocity;
    gSound->distanceFactor = k.distanceFactor;
    gSound->channelFrequency[0] = k.channelFreq;
    slot.options.vel = k.sourceVelocity;
    slot.options.dopplerFactor = k.doppler;
    slot.options.freq = k.freq;
    slot.options.optflags = k.spatial ? kSfxOpt3D : 0;
    // The source lies on positive z from the listener, so a positive listener velocity or a
    // negative source velocity closes the distance.
    slot.options.position = {0, 0, 100};
    ASSERT_TRUE(slot.compute(0.0f)) << k.what;
    EXPECT_NEAR(slot.frequencyRatio, k.ratio, 1e-5) << k.what;
  }
}

TEST_F(SlotTest, FadesAndDelays) {
  // A fade to 0 with kill: halfway after one poll, gone after the second.
  slot.fadeTarget = 0.0f;
  slot.fadeTimeLeft = 0.1f;
  slot.fadeKill = 1.0f;
  // The poll covers 0.05 of the 0.1 s left, so the volume goes half of the way from 1 to 0.
  ASSERT_TRUE(slot.compute(0.05f));
  EXPECT_NEAR(slot.options.vol, 0.5f, 1e-6);
  EXPECT_NE(slot.changes & kChangeVolume, 0u);
  // False tells the caller the effect is over: the slot is freed and its reference to the sample
  // given back.
  EXPECT_FALSE(slot.compute(0.05f));
  EXPECT_EQ(slot.serial, 0);
  EXPECT_EQ(sample.refCount, 0);

  // A 3D effect 1,116.4 away starts about a second late; -2 holds for ever.
  sample.refCount = 1;
  slot.sample = &sample;
  slot.serial = 3;
  slot.fadeTimeLeft = -1.0f;
  slot.options.setDefaults();
  slot.options.setPosition(0, 0, 1116.4f);
  ASSERT_TRUE(slot.compute(0.0f));
  EXPECT_NEAR(slot.options.delay, 1.0f, 1e-4);
  // The travel delay, 1116.4 / 1116.4 = 1 s, is not worked out anew here, only counted down by the
  // time elapsed.
  slot.compute(0.25f);
  EXPECT_NEAR(slot.options.delay, 0.75f, 1e-4);
  slot.options.delay = -2.0f;
  slot.compute(0.25f);
  EXPECT_EQ(slot.options.delay, -2.0f);

  // A box source is heard from its point nearest the listener.
  slot.options.boxEnabled = 1;
  slot.options.boxCentre = {10, 0, 0};
  slot.options.boxSize = {4, 4, 4};
  // An eighth of a turn points an edge of the box at the listener. The half size is 2, so that
  // edge is 2 * sqrt(2) from the centre, at x = 7.17.
  SVector3 turn = {0, 3.14159265f / 4, 0};
  slot.options.boxOrientation.setAngles(turn);
  // Cleared so that a position flag seen below must come from this compute.
  slot.changes = 0;
  slot.compute(0.0f);
  EXPECT_NEAR(length(slot.options.position - SVector3{10 - 2 * std::sqrt(2.0f), 0, 0}), 0.0f, 1e-4);
  EXPECT_NE(slot.changes & kChangePosition, 0u);
  // Half of 40 reaches past the origin, so the listener is inside the box and the nearest point is
  // its own position.
  slot.options.boxSize = {40, 40, 40};
  slot.compute(0.0f);
  EXPECT_NEAR(length(slot.options.position), 0.0f, 1e-6);
}

TEST_F(SlotTest, PlaybackPositionFollowsTheBuffer) {
  slot.lastHwBufferPos = 0;
  slot.updatePlaybackPos(40000);
  // 4000 after 40000 means a wrap: 4100 + 4000 more frames make 48100, cut to 44100 because the
  // sample does not loop.
  slot.updatePlaybackPos(4000);  // round the buffer
  EXPECT_EQ(slot.playPos, 44100);
  EXPECT_EQ(slot.lastHwBufferPos, 4000);
  EXPECT_THROW(slot.updatePlaybackPos(44101), FatalError);
  EXPECT_THROW(slot.updatePlaybackPos(-1), FatalError);
  sample.info.loopStart = 0;
  // Now looping: 4000 frames on from 44100 is 48100, which wraps to 4000.
  slot.updatePlaybackPos(8000);
  EXPECT_EQ(slot.playPos, 4000);
}

}  // namespace

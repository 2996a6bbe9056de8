// Tests of the sound system's start, output and lock.
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/timed_effect.h"
#include "handheld/kernel/console/console.h"
#include "handheld/kernel/kernel.h"
#include "tests/engine/sound/fake_device.h"
#include "tests/engine/sound/helpers.h"

namespace {

using soundtest::FakeDevice;

void ignoreConsole(const char*) {}

// Each test gets a freshly reset sound system and its own FakeDevice, which the backend functions
// reach through soundtest::fakeDevice(). The tests drive gSound and then read the fake's counters
// and recorded calls to see what was asked of the device.
class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    // The handler throws, so a fatal error reaches the test as a FatalError that EXPECT_THROW can
    // catch.
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    fake = std::make_unique<FakeDevice>();
    // This is a borrowed pointer: the fixture keeps ownership. TearDown therefore clears it, and
    // the backend with it, before the fixture's members are destroyed.
    soundtest::fakeDevice() = fake.get();
    setSoundDeviceBackendForTests(soundtest::describeFake, soundtest::openFake);
  }
  void TearDown() override {
    setSoundDeviceBackendForTests(nullptr, nullptr);
    soundtest::fakeDevice() = nullptr;
    hh::console::setSink(nullptr);
  }

  // A started sound system with a voice playing on channel 0 in slot 0.
  static CSfxSlot& startWithVoice(CSfxSample& sample) {
    gSound->init();
    gSound->start(false);
    // After init an unconfigured channel has a mix of 0. At 1.0 the volumes the device receives
    // follow directly from what a test sets afterwards.
    gSound->setChannelMixVolume(0, 1.0f);
    sample.reset();
    // The one reference belongs to the slot filled in below, so killing the effect must bring the
    // count back to 0.
    sample.refCount = 1;
    sample.allocLength = sample.info.length = 100;
    CSfxSlot& slot = sfxSlot(0);
    slot.sample = &sample;
    // The tests read a serial of 0 as the sign that the effect is gone, so it has to start out as
    // something else.
    slot.serial = 2;
    slot.voice = 0x01000001;
    slot.options.delay = 0.0f;
    // With the marks cleared, a change seen later comes from the test's own calls.
    slot.changes = 0;
    return slot;
  }

  // ASSERT_EQ returns only from the function it stands in, so a session that fails ends run() but
  // not the test that called it.
  static void run(const std::function<void()>& body) { ASSERT_EQ(soundtest::runSession(body), 0); }

  std::unique_ptr<FakeDevice> fake;
};

TEST_F(SoundTest, InitOpensTheDeviceAndLeavesChannelsSilent) {
  run([&] {
    // Both values are set before init, which has to carry them into the mix volumes.
    gSound->setChannelConfiguredMixVolume(3, 0.5f);
    gSound->setChannelDefaultMixVolume(4, 0.25f);
    gSound->init();
    EXPECT_TRUE(isSoundDeviceOpen());
    EXPECT_EQ(getSoundAccelLevel(), 1);
    EXPECT_EQ(fake->modeBits, 16);
    EXPECT_EQ(fake->modeChannels, 2);
    EXPECT_EQ(fake->modeRate, 44100);
    for (int c = 0; c < kSoundChannels; ++c) {
      // The effective volume is the mix times the channel volume. That volume is 1.0 here, so
      // channel 3 shows 0.5, channel 4 shows 0.25 and the others 0.
      float mix = c == 3 ? 0.5f : (c == 4 ? 0.25f : 0.0f);
      EXPECT_EQ(gSound->getChannelMixVolume(c), mix) << c;
      EXPECT_EQ(gSound->getChannelEffectiveVolume(c), mix) << c;
      EXPECT_EQ(gSound->getChannelVolume(c), 1.0f) << c;
      EXPECT_EQ(gSound->getChannelFrequency(c), 1.0f) << c;
    }
    // No lists on this disc: each load says so and the table stays empty.
    EXPECT_TRUE(soundtest::logHas("CSampleTable::load - can't open sample table file 'samplelist.txt'"));
    EXPECT_TRUE(soundtest::logHas("CSampleTable::load - can't open sample table file 'music_samplelist.txt'"));
    EXPECT_EQ(gSound->getSampleTable().getCount(), 0);
    EXPECT_FALSE(gSound->isActive());
  });
}

TEST_F(SoundTest, StartAndStopOutput) {
  run([&] {
    // Without a device nothing starts.
    gSound->start(false);
    EXPECT_TRUE(soundtest::logHas("CSound::start - failed, no device open"));
    EXPECT_FALSE(gSound->isActive());

    gSound->init();
    gSound->setMute(true);
    gSound->start(false);
    EXPECT_TRUE(soundtest::logHas("CSound::start - failed, sound is muted"));
    EXPECT_FALSE(gSound->isActive());
    // Unmuting starts the output by itself: the start above was refused, yet the device has now
    // been started once.
    gSound->setMute(false);
    EXPECT_TRUE(gSound->isActive());
    EXPECT_EQ(fake->starts, 1);
    EXPECT_TRUE(gSound->isChannelEnabled(0));
    // Mode and latency are fixed while the output runs, so both setters are fatal until stop() has
    // succeeded.
    EXPECT_THROW(gSound->setOutputMode(8, 1, 22050), FatalError);
    EXPECT_THROW(gSound->setMaxSwLatency(1.0f), FatalError);

    // Started muted: every channel is disabled.
    gSound->start(true);
    EXPECT_TRUE(gSound->isActive());
    EXPECT_FALSE(gSound->isChannelEnabled(0));
    EXPECT_FALSE(gSound->isChannelEnabled(31));

    // A device that refuses to stop keeps the system active.
    fake->stopResult = 0;
    gSound->stop();
    EXPECT_TRUE(gSound->isActive());
    fake->stopResult = 1;
    gSound->stop();
    EXPECT_FALSE(gSound->isActive());
    // The latency is held between 0.05 and 2.0: a request for 5.0 gives 2.0, and the 0.0 below
    // gives 0.05.
    EXPECT_EQ(gSound->setMaxSwLatency(5.0f), 0);
    EXPECT_EQ(gSound->getMaxSwLatency(), 2.0f);
    gSound->setMaxSwLatency(0.0f);
    EXPECT_EQ(gSound->getMaxSwLatency(), 0.05f);

    fake->startResult = 0;
    gSound->start(false);
    EXPECT_TRUE(soundtest::logHas("CSound::start - failed, can't start device"));
    EXPECT_FALSE(gSound->isActive());
    // The starts and stops above, the refused ones included, must leave the lock count balanced at
    // 0.
    EXPECT_EQ(soundLockCount(), 0);
  });
}

TEST_F(SoundTest, TheLockNests) {
  // The lock counts its depth: 99 levels are accepted and the hundredth is fatal. The reset then
  // empties the count, so an unlock straight after it is fatal too.
  for (int i = 0; i < 99; ++i) gSound->lock();
  EXPECT_THROW(gSound->lock(), FatalError);
  resetSoundForTests();
  EXPECT_THROW(gSound->unlock(), FatalError);
  gSound->lock();
  gSound->unlock();
  EXPECT_FALSE(gSound->isLocked());
  try {
    gSound->unlock();
    ADD_FAILURE() << "unlocked twice";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "CSound::unlock - sound was not locked");
  }
  // Polling requires the caller to hold the lock, and here nobody does.
  EXPECT_THROW(gSound->pollSfx(), FatalError);
}

TEST_F(SoundTest, ChangesUnderTheLockReachTheDeviceAtTheLastUnlock) {
  CSfxSample sample;
  run([&] {
    CSfxSlot& slot = startWithVoice(sample);
    sceKernelDelayThread(100000);  // past the commit throttle

    // Two levels are taken. The volume change only marks the slot, the inner unlock lowers the
    // depth to 1 and sends nothing, and the outer unlock sends the update.
    gSound->lock();
    gSound->lock();
    gSound->setChannelMixVolume(0, 0.5f);
    EXPECT_NE(slot.changes & kChangeVolume, 0u);
    gSound->unlock();
    EXPECT_TRUE(fake->voiceUpdates.empty());
    gSound->unlock();
    ASSERT_EQ(fake->voiceUpdates.size(), 1u);
    EXPECT_NE(fake->voiceUpdates[0].changes & kChangeVolume, 0u);
    EXPECT_EQ(fake->voiceUpdates[0].volume, 0.5f);
    EXPECT_EQ(slot.changes, 0u);  // handed over once

    // Within the throttle period the next change waits for the update.
    gSound->setChannelVolume(0, 0.5f);
    EXPECT_EQ(fake->voiceUpdates.size(), 1u);
    // update() delivers the waiting change although the test lets no time pass. The device gets
    // mix 0.5 times channel volume 0.5, which is 0.25.
    gSound->update();
    ASSERT_EQ(fake->voiceUpdates.size(), 2u);
    EXPECT_EQ(fake->voiceUpdates[1].volume, 0.25f);
    EXPECT_EQ(fake->updates, 1);

    // The same value again marks nothing; an update without changes sends nothing.
    gSound->setChannelVolume(0, 0.5f);
    EXPECT_EQ(slot.changes, 0u);
    gSound->update();
    EXPECT_EQ(fake->voiceUpdates.size(), 2u);

    // Another channel's volume leaves the slot alone.
    gSound->setChannelMixVolume(1, 0.7f);
    EXPECT_EQ(slot.changes, 0u);
  });
}

TEST_F(SoundTest, PendingStartsWaitForTheirDelay) {
  CSfxSample sample;
  run([&] {
    CSfxSlot& slot = startWithVoice(sample);
    slot.options.delay = -2.0f;  // held
    // startWithVoice leaves this mark out, as if the voice were already running. update() must
    // keep the mark while the delay holds and clear it once it has told the device to start the
    // voice.
    slot.changes = kChangeStartPending;
    gSound->update();
    EXPECT_TRUE(fake->voiceStarts.empty());
    slot.options.delay = 0.0f;
    gSound->update();
    ASSERT_EQ(fake->voiceStarts.size(), 1u);
    EXPECT_EQ(fake->voiceStarts[0], &slot);
    EXPECT_EQ(slot.changes & kChangeStartPending, 0u);

    // A device that refuses the volume kills the effect.
    fake->updateResult = 0;
    // The refusal can only show when something is sent, hence the volume change. Killing the
    // effect empties the slot, takes the sample's reference from 1 to 0 and stops the voice.
    gSound->setChannelMixVolume(0, 0.2f);
    gSound->update();
    EXPECT_EQ(slot.serial, 0);
    EXPECT_EQ(slot.sample, nullptr);
    EXPECT_EQ(sample.refCount, 0);
    EXPECT_EQ(fake->voiceStops.size(), 1u);
  });
}

TEST_F(SoundTest, PollingIsThrottled) {
  CSfxSample sample;
  run([&] {
    startWithVoice(sample);
    // The wait puts the first poll outside the throttle period, so it really asks the device. The
    // second follows at once and must not ask again.
    sceKernelDelayThread(150000);
    gSound->lock();
    gSound->pollSfx();
    int queries = fake->playingQueries;
    EXPECT_GT(queries, 0);
    gSound->pollSfx();
    EXPECT_EQ(fake->playingQueries, queries);
    gSound->unlock();
    // A voice that ended takes its effect with it.
    fake->playing = 0;
    // Without this wait the poll would be throttled and the ended voice would go unnoticed.
    sceKernelDelayThread(150000);
    gSound->lock();
    gSound->pollSfx();
    gSound->unlock();
    EXPECT_EQ(sfxSlot(0).serial, 0);
  });
}

TEST_F(SoundTest, Channels) {
  // One channel is added behind those asked for and serves the timed effects: asking for 31 gives
  // 32, with number 31 as the extra one. Asking for 32 is fatal.
  gSound->setChannelCount(31);
  EXPECT_EQ(gSound->getChannelCount(), 32);
  EXPECT_STREQ(gSound->getChannelName(31), "Timed effects");
  EXPECT_EQ(timedEffectChannel(), 31);
  EXPECT_THROW(gSound->setChannelCount(32), FatalError);
  EXPECT_THROW(gSound->setChannelCount(-1), FatalError);
  // Numbers out of range are not fatal in the calls below: they give the name "Undefined", a
  // volume of -1.0 or a disabled channel.
  EXPECT_STREQ(gSound->getChannelName(40), "Undefined");
  EXPECT_STREQ(gSound->getChannelName(-1), "Undefined");
  EXPECT_EQ(gSound->getChannelVolume(40), -1.0f);
  EXPECT_EQ(gSound->getChannelMixVolume(-3), -1.0f);
  EXPECT_FALSE(gSound->isChannelEnabled(32));
  gSound->setChannelName(2, "A name that runs on past thirty-one characters");
  // The stored name keeps 31 characters, so the cut falls just before the hyphen.
  EXPECT_STREQ(gSound->getChannelName(2), "A name that runs on past thirty");
  gSound->setChannelVolume(40, 1.0f);  // ignored
}

TEST_F(SoundTest, DisablingAChannelKillsItsEffects) {
  CSfxSample sample;
  run([&] {
    CSfxSlot& slot = startWithVoice(sample);
    // The voice plays on channel 0, so disabling channel 1 must leave it alone.
    gSound->enableChannel(1, false);
    EXPECT_EQ(slot.serial, 2);
    gSound->enableChannel(0, false);
    EXPECT_EQ(slot.serial, 0);
    ASSERT_EQ(fake->voiceStops.size(), 1u);
    EXPECT_EQ(fake->voiceStops[0], &slot);
  });
}

TEST_F(SoundTest, ListenerChangesAreCommitted) {
  run([&] {
    gSound->init();
    gSound->start(false);
    // init and start may already have sent positions, so only the difference is checked.
    int before = fake->listenerPositions;
    // With the throttle period over, the setter commits at once and no update() is needed.
    sceKernelDelayThread(100000);
    gSound->setListenerPosition(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(fake->listenerPositions, before + 1);
    EXPECT_EQ(fake->listenerX, 3.0f);
    EXPECT_EQ(gSound->listenerChanges, 0u);
    // The speakers stand half a unit either side of the listener.
    gSound->updateSpeakerPositions();
    // The listener stands at x 3.0, which puts the speakers at 2.5 and 3.5.
    EXPECT_EQ(gSound->speakerPosition[0].x, 2.5f);
    EXPECT_EQ(gSound->speakerPosition[1].x, 3.5f);
  });
}

}  // namespace

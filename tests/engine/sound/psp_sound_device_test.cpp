// Tests of the handheld's sound device.
#include "engine/sound/psp_sound_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/platform/filelookup.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "handheld/audio/avmodule.h"
#include "handheld/audio/mixer.h"
#include "handheld/audio/sascore.h"
#include "handheld/audio/waveaudio.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/console/console.h"
#include "handheld/kernel/kernel.h"
#include "handheld/power/power.h"
#include "tests/engine/sound/helpers.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/wav.h"

namespace {

// Runs the handheld's sound device inside bounded kernel sessions and compares the frames reaching
// the host with the samples written. Within a session, bringUp starts the sound system, load
// uploads a sample and play starts a voice, in that order. The work is done by a separate sound
// thread, so the tests sleep to give it turns before they look at flags, queue or memory. Captured
// frames collect in the fixture's out and are mostly judged after the session has ended. Device
// state outlives a session, so SetUp resets it.
std::vector<std::string>& consoleLines() {
  static std::vector<std::string> lines;
  return lines;
}
void consoleSink(const char* text) { consoleLines().emplace_back(text); }

// A sample as the sound system keeps one, with data of 16-bit frames.
struct TestSample {
  CSfxSample sample;
  std::vector<int16_t> frames;  // interleaved when stereo
  // The device's handle, with the record index in its top byte; 0 means none.
  int handle = 0;
};

class PSPSoundDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    consoleLines().clear();
    hh::console::setSink(consoleSink);
    soundtest::captureLog();
    resetPSPSoundDeviceForTests();
    resetSoundForTests();
    setSoundDeviceBackendForTests(nullptr, nullptr);
    hh::audio::resetAvModules();
    out.clear();
    // The capture keeps a pointer to out, so TearDown removes it while the fixture still exists.
    hh::host::setBackend(std::make_unique<soundtest::AudioCapture>(&out));

    // Process id and test name keep tests running at the same time out of each other's
    // directories.
    root = std::filesystem::temp_directory_path() / ("kz6-psp-sound-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    mkdisc::Disc disc;
    for (const char* name : {"beep", "hum", "ring", "big"}) {
      mkdisc::WavSound wav;
      // Silent data is enough: the files have to exist for allocateSample, while the sound that is
      // heard is written by load.
      wav.data.assign(64, 0);
      disc.addFile(std::string("sound/") + name + ".wav", mkdisc::writeWav(wav));
    }
    disc.write(root.string());
    hh::io::setDiscRoot(root.string());
  }

  void TearDown() override {
    hh::host::setBackend(nullptr);
    hh::console::setSink(nullptr);
    setDebugTap(nullptr);
    // Passing an error code keeps a failed or repeated removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Inside a session: files, then the sound system as the game main brings
  // it up, with channel 0 at full volume.
  void bringUp() {
    initStreams();
    resetFileLookup();
    addGetFileInfoHook(getDiscFileInfo);
    gSound->init();
    gSound->start(false);
    gSound->enableChannel(0, true);
    gSound->setChannelMixVolume(0, 1.0f);
    gSound->setChannelVolume(0, 1.0f);
    device = getOpenSoundDevice();
    // A failed ASSERT returns from this helper only; the calling body carries on.
    ASSERT_NE(device, nullptr);
    // Gives the sound thread 20 ms to start and acquire the sound memory checked next.
    sceKernelDelayThread(20000);
    ASSERT_NE(heldSoundMemory(), nullptr);
  }

  // Describes, allocates, writes and uploads a sample through the device.
  void load(TestSample& t, const char* name, int channels, int loopStart) {
    t.sample.reset();
    CSampleInfo& info = t.sample.info;
    std::strcpy(info.name, name);
    info.type = kSampleTypePcm;
    info.bits = 16;
    info.channels = channels;
    info.rate = 44100;
    // Counts samples per channel: 400 interleaved stereo values make a length of 200.
    info.length = static_cast<int>(t.frames.size()) / channels;
    info.loopStart = loopStart;
    info.fillLoopPoints();
    t.sample.allocLength = info.length;
    CSampleInfo desc;
    t.sample.describeBuffer(desc);
    t.handle = device->allocateSample(&desc);
    ASSERT_NE(t.handle, 0);
    t.sample.deviceSample = t.handle;
    // Two bytes for each value, so those 400 values take 800 bytes.
    int bytes = static_cast<int>(t.frames.size() * 2);
    void* p = device->lockSample(t.handle, 0, bytes, &desc);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, t.frames.data(), static_cast<size_t>(bytes));
    // 0 means the upload is only queued; the sound thread finishes it and pollUnlockSample tells
    // when.
    ASSERT_EQ(device->beginUnlockSample(t.handle, 0, bytes, &desc), 0);
    // The bound turns an upload that never completes into a failure instead of an endless loop.
    int polls = 0;
    while (device->pollUnlockSample(t.handle) == 0) ASSERT_LT(++polls, 1000);
  }

  // A slot playing the sample on a fresh voice.
  void play(CSfxSlot& slot, TestSample& t) {
    // The slot keeps a pointer into the test sample, which must therefore live as long as the
    // voice is in use.
    slot.sample = &t.sample;
    slot.serial = 1;
    slot.voice = device->allocateVoice(t.handle);
    ASSERT_NE(slot.voice, 0);
    // Set by hand in place of the sound system; startVoice has to clear it, as checked below.
    slot.changes = kChangeStartPending;
    ASSERT_EQ(device->startVoice(&slot), 1);
    EXPECT_EQ(slot.changes & kChangeStartPending, 0u);
  }

  // The device update, as CSound::update runs it: inside the sound lock.
  void deviceUpdate() {
    gSound->lock();
    device->update(0);
    gSound->unlock();
  }

  // The captured frames from the first one whose left sample is nonzero.
  std::vector<int16_t> fromFirstSound() const {
    // Output runs before the voice starts, so leading silence is of no fixed length and is
    // skipped. Test sounds must therefore begin with a nonzero left sample, or the comparison
    // would be shifted.
    for (size_t i = 0; i < out.size(); i += 2)
      if (out[i] != 0) return std::vector<int16_t>(out.begin() + static_cast<long>(i), out.end());
    // Nothing sounded; callers check the size before they index.
    return {};
  }

  // A ramp that starts at step rather than 0, so its first frame is found by fromFirstSound and a
  // dropped or repeated frame changes the values. n times step must stay within 16 bits: 300 steps
  // of 100 end at 30,000.
  static std::vector<int16_t> mono(int n, int step) {
    std::vector<int16_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>((i + 1) * step);
    return v;
  }

  // The flush has to happen inside the session, after the body, so that frames still pending reach
  // out before the process exits. Returns the session's exit code, 0 when it ended normally.
  int run(const std::function<void()>& body) {
    return soundtest::runSession([&] {
      body();
      hh::audio::mixerFlushAll();
    });
  }

  std::filesystem::path root;
  std::vector<int16_t> out;
  CSoundDevice* device = nullptr;
};

TEST_F(PSPSoundDeviceTest, AOneShotPlaysOnceThenSilence) {
  TestSample beep;
  beep.frames = mono(300, 100);
  CSfxSlot slot;
  ASSERT_EQ(run([&] {
              bringUp();
              // A loop start of -1 makes the sample play once.
              load(beep, "beep", 1, -1);
              play(slot, beep);
              // 300 frames at 44,100 Hz last about 7 ms, so the voice has long ended after 50 ms.
              sceKernelDelayThread(50000);
              // The device update reads the voice's end flag.
              gSound->update();
              EXPECT_EQ(device->isVoicePlaying(&slot), 0);
            }),
            0);
  auto heard = fromFirstSound();
  // 2,000 values are the 1,000 stereo frames compared below.
  ASSERT_GE(heard.size(), 2000u);
  for (int f = 0; f < 1000; ++f) {
    // At full volume a mono sample arrives unchanged on both sides, followed by zeros.
    int16_t want = f < 300 ? beep.frames[f] : 0;
    ASSERT_EQ(heard[f * 2], want) << "frame " << f;
    ASSERT_EQ(heard[f * 2 + 1], want) << "frame " << f;
  }
  EXPECT_TRUE(soundtest::logHas("acquiring volatile memory"));
  EXPECT_TRUE(soundtest::logHas("pollUnlockSample reports completed unlock!"));
}

TEST_F(PSPSoundDeviceTest, LoopsGoOnAcrossTheirSeam) {
  struct Case {
    const char* what;
    int loopStart;  // samples
    int restart;    // where the loop comes back to
  };
  // The sample has 200 frames, so the second case plays 0 to 199 once and then repeats 120 to 199.
  const Case cases[] = {{"whole sample", 0, 0}, {"region", 120, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once, and its TearDown still follows the last case,
    // so both must stand being repeated.
    SetUp();
    TestSample hum;
    // Stereo: the right side runs negative, so both sides are checked.
    for (int i = 0; i < 200; ++i) {
      hum.frames.push_back(static_cast<int16_t>((i + 1) * 50));
      hum.frames.push_back(static_cast<int16_t>(-(i + 1) * 50));
    }
    CSfxSlot slot;
    ASSERT_EQ(run([&] {
                bringUp();
                load(hum, "hum", 2, c.loopStart);
                play(slot, hum);
                sceKernelDelayThread(40000);
                gSound->update();
                EXPECT_EQ(device->isVoicePlaying(&slot), 1);
              }),
              0);
    auto heard = fromFirstSound();
    ASSERT_GE(heard.size(), 1200u * 2);
    for (int f = 0; f < 1200; ++f) {
      // With restart 120 the loop is 80 frames long: frame 200 reads source 120, frame 279 reads
      // 199 and frame 280 is back at 120.
      int src = f < 200 ? f : c.restart + (f - 200) % (200 - c.restart);
      ASSERT_EQ(heard[f * 2], hum.frames[src * 2]) << "frame " << f;
      ASSERT_EQ(heard[f * 2 + 1], hum.frames[src * 2 + 1]) << "frame " << f;
    }
    TearDown();
  }
}

TEST_F(PSPSoundDeviceTest, VolumesAndTheChannelMixApply) {
  TestSample ring;
  // A constant level makes the loop seam inaudible, so every change in the output comes from a
  // volume or from the music.
  ring.frames.assign(256, 8000);
  CSfxSlot slot;
  ASSERT_EQ(run([&] {
              bringUp();
              // The voice starts at channel 0's mix volume.
              gSound->setChannelMixVolume(0, 0.5f);
              load(ring, "ring", 1, 0);
              play(slot, ring);
              sceKernelDelayThread(30000);
              // The slot's first speaker volume is the voice's volume.
              slot.speakerVolume[0] = 0.25f;
              ASSERT_EQ(device->updateVoice(&slot, kChangeVolume), 1);
              sceKernelDelayThread(30000);
              // Music on output channel 1 mixes with the effects.
              std::vector<int16_t> music(512, 0);
              // Opposite signs tell the sides apart: added to 2,000 they give 3,000 on the left
              // and 1,000 on the right.
              for (int i = 0; i < 256; ++i) music[i * 2] = 1000, music[i * 2 + 1] = -1000;
              ASSERT_EQ(sceWaveAudioSetSample(1, 256), 0);
              for (int i = 0; i < 8; ++i) sceWaveAudioWriteBlocking(1, 0x8000, 0x8000, music.data());
              sceKernelDelayThread(30000);
            }),
            0);
  auto heard = fromFirstSound();
  ASSERT_FALSE(heard.empty());
  // 8,000 at the mix volume of 0.5.
  EXPECT_EQ(heard[0], 4000);
  EXPECT_EQ(heard[1], 4000);
  // The exact frame of each change depends on the sound thread's turns, so the test only asks that
  // each level occurs.
  bool quarter = false, mixed = false;
  for (size_t i = 0; i + 1 < heard.size(); i += 2) {
    quarter |= heard[i] == 2000 && heard[i + 1] == 2000;
    mixed |= heard[i] == 3000 && heard[i + 1] == 1000;
    // Only the three settled left values may appear, which rules out gaps and intermediate levels
    // after the first sound.
    ASSERT_TRUE(heard[i] == 4000 || heard[i] == 2000 || heard[i] == 3000) << "frame " << i / 2;
  }
  EXPECT_TRUE(quarter);
  EXPECT_TRUE(mixed);
}

TEST_F(PSPSoundDeviceTest, CommandsRunInPostingOrderInOneTurn) {
  TestSample beep;
  beep.frames = mono(4096, 3);
  CSfxSlot slot;
  ASSERT_EQ(run([&] {
              bringUp();
              // Looped from 0, the voice cannot end by itself, so a raised end flag must come from
              // a key off.
              load(beep, "beep", 1, 0);
              play(slot, beep);
              sceKernelDelayThread(10000);
              // A voice handle carries the voice number in its top byte, which is also the bit
              // number in the end flags.
              int v = static_cast<int>(static_cast<uint32_t>(slot.voice) >> 24);
              EXPECT_EQ(sceSasGetEndFlag() & (1u << v), 0u);
              // Key off then on in one turn: the voice sounds afterwards.
              ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOff, v, 0, 0, 0), 0);
              // Posted without a sleep in between, so both wait for the same turn; run in reverse
              // order they would leave the voice off.
              ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOn, v, 1, 0, 0), 0);
              sceKernelDelayThread(10000);
              EXPECT_EQ(sceSasGetEndFlag() & (1u << v), 0u);
              // On then off: it ends.
              ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOn, v, 1, 0, 0), 0);
              ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOff, v, 0, 0, 0), 0);
              sceKernelDelayThread(10000);
              EXPECT_NE(sceSasGetEndFlag() & (1u << v), 0u);

              // 32 entries fit before the thread's next turn; the 33rd is dropped.
              for (int i = 0; i < kSoundCommandQueueSize; ++i)
                ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOff, 0, 0, 0, 0), 0) << i;
              // The loop above never sleeps, so the sound thread had no chance to empty an entry.
              EXPECT_EQ(queueSoundCommand(kSoundCmdKeyOff, 0, 0, 0, 0), -1);
              // 0 marks an empty entry and key off is 7, so 0 and 8 lie just outside the command
              // numbers.
              EXPECT_EQ(queueSoundCommand(0, 0, 0, 0, 0), -1);
              EXPECT_EQ(queueSoundCommand(8, 0, 0, 0, 0), -1);
              sceKernelDelayThread(10000);
              // A command is set back to 0 once the thread has taken it, freeing the entry.
              EXPECT_EQ(soundCommandQueue()[0].command, 0);
            }),
            0);
  EXPECT_EQ(soundtest::countLines("Command queue full-- increase the size, or something like that. (command was 7)"),
            1);
}

TEST_F(PSPSoundDeviceTest, SamplesVoicesAndHandles) {
  ASSERT_EQ(run([&] {
              bringUp();
              TestSample a, b;
              a.frames = mono(64, 1);
              b.frames = mono(64, 1);
              load(a, "beep", 1, -1);
              load(b, "beep", 1, -1);
              // The same sample twice takes two records.
              EXPECT_NE(a.handle, b.handle);
              // The top byte is the record index, so the two loads took records 0 and 1.
              EXPECT_EQ(static_cast<uint32_t>(a.handle) >> 24, 0u);
              EXPECT_EQ(static_cast<uint32_t>(b.handle) >> 24, 1u);
              EXPECT_STREQ(pspSampleRecord(0).name, "sound\\beep.wav");
              EXPECT_GE(pspSampleRecord(0).offset, kSoundMemoryFirst);
              // 64 samples of 2 bytes are 128 bytes, and a record takes twice its data.
              EXPECT_EQ(pspSampleRecord(0).size, 256);

              // A stale serial frees nothing.
              device->freeSample(a.handle + 1);
              EXPECT_EQ(pspSampleRecord(0).handle, a.handle);
              EXPECT_TRUE(soundtest::logHas("Asked to free sample handle 0x" + [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", a.handle + 1);
                return std::string(hex);
              }() + " -- INVALID!!!"));
              EXPECT_EQ(device->lockSample(a.handle + 1, 0, 16, nullptr), nullptr);
              device->freeSample(a.handle);
              EXPECT_EQ(pspSampleRecord(0).handle, 0);

              // SetUp writes no file of this name, so the allocation fails before any memory is
              // taken.
              CSampleInfo ghost;
              ghost.reset();
              std::strcpy(ghost.name, "ghost");
              ghost.type = kSampleTypePcm;
              EXPECT_EQ(device->allocateSample(&ghost), 0);
              EXPECT_TRUE(soundtest::logHas("We were asked to allocate a sample for ghost, but it doesn't exist"));

              // The sound memory runs out: 1.5 MB of data takes 3 MB.
              CSampleInfo big;
              big.reset();
              std::strcpy(big.name, "big");
              big.type = kSampleTypePcm, big.bits = 16, big.channels = 1, big.rate = 44100;
              // 786,432 samples are 1,572,864 bytes; doubled, they need the 3,145,728 bytes named
              // in the log.
              big.length = 786432;
              int first = device->allocateSample(&big);
              EXPECT_NE(first, 0);
              // A second block of that size does not fit beside the first, and 0 reports it.
              EXPECT_EQ(device->allocateSample(&big), 0);
              EXPECT_TRUE(soundtest::logHas("Unable to allocate 3145728 bytes for sample big"));
              device->freeSample(first);

              // Voices: 32, then none; a stopped voice is taken again, past the wrap.
              CSfxSlot slots[kSoundVoices];
              for (int i = 0; i < kSoundVoices; ++i) {
                slots[i].voice = device->allocateVoice(b.handle);
                ASSERT_NE(slots[i].voice, 0) << i;
                // Sleeps after voices 7, 15, 23 and 31, so the commands posted on the way do not
                // fill the 32 entries.
                if (i % 8 == 7) sceKernelDelayThread(10000);  // the queue drains each turn
              }
              EXPECT_EQ(device->allocateVoice(b.handle), 0);
              EXPECT_TRUE(soundtest::logHas("PSPSoundDevice::allocateVoice() ran out of voices"));
              // The last voice handed out was voice 0; free it and the search wraps to it.
              EXPECT_EQ(static_cast<uint32_t>(slots[31].voice) >> 24, 0u);
              device->stopVoice(&slots[31]);
              int again = device->allocateVoice(b.handle);
              EXPECT_EQ(static_cast<uint32_t>(again) >> 24, 0u);
              // Same voice number but a new serial, so the old handle no longer matches.
              EXPECT_NE(again, slots[31].voice);
              sceKernelDelayThread(10000);
            }),
            0);
}

TEST_F(PSPSoundDeviceTest, PitchFollowsTheSampleRate) {
  struct Case {
    int rate, pitch;
    bool logged;
  };
  // 4,096 stands for 44,100 Hz. The rates that are logged as unknown are scaled from it: 48,000 *
  // 4,096 / 44,100 gives 4,458, and 8,000 gives 743.
  const Case cases[] = {{44100, 4096, false}, {22050, 2048, false}, {11025, 1792, false},
                        {48000, 4458, true},  {32000, 2972, true},  {8000, 743, true}};
  for (const Case& c : cases) {
    soundtest::logLines().clear();
    EXPECT_EQ(pitchForRate(c.rate), c.pitch) << c.rate;
    EXPECT_EQ(soundtest::logHas("unknown pitch " + std::to_string(c.rate)), c.logged) << c.rate;
  }
}

TEST_F(PSPSoundDeviceTest, StopAndStartOutput) {
  ASSERT_EQ(run([&] {
              bringUp();
              // Without the true argument the request is only logged, and the memory stays held.
              stopSoundOutput(false);
              EXPECT_TRUE(soundtest::logHas("Asked to stop sound output, but we're not going to."));
              startSoundOutput(false);
              sceKernelDelayThread(10000);
              EXPECT_NE(heldSoundMemory(), nullptr);

              stopSoundOutput(true);
              // The sound thread releases the memory, so it needs a turn before the check.
              sceKernelDelayThread(10000);
              EXPECT_EQ(heldSoundMemory(), nullptr);
              EXPECT_TRUE(soundtest::logHas("releasing volatile memory"));
              // An ordinary update must not bring output back; the stopped flag stays until
              // startSoundOutput(true).
              gSound->update();
              EXPECT_EQ(soundThreadFlags() & kSoundFlagStopped, kSoundFlagStopped);

              // A start command while stopped on request raises samples-lost only.
              deviceUpdate();
              // The update has cleared the flag, so seeing it below proves that the start command
              // raised it.
              EXPECT_EQ(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
              ASSERT_EQ(queueSoundCommand(kSoundCmdStartOutput, 0, 0, 0, 0), 0);
              sceKernelDelayThread(10000);
              EXPECT_EQ(heldSoundMemory(), nullptr);
              EXPECT_NE(soundThreadFlags() & kSoundFlagSamplesLost, 0u);

              // An upload while output is stopped still completes (without the copy).
              CSampleInfo info;
              info.reset();
              std::strcpy(info.name, "beep");
              info.type = kSampleTypePcm, info.bits = 16, info.channels = 1, info.rate = 44100, info.length = 32;
              // Allocation works without held memory, since it only fills a record.
              int handle = device->allocateSample(&info);
              ASSERT_NE(handle, 0);
              // 32 samples of 2 bytes make the 64 bytes locked.
              ASSERT_NE(device->lockSample(handle, 0, 64, &info), nullptr);
              ASSERT_EQ(device->beginUnlockSample(handle, 0, 64, &info), 0);
              // Still queued, because the sound thread has had no turn since the call.
              EXPECT_EQ(soundCommandQueue()[0].command, kSoundCmdUpload);
              int polls = 0;
              while (device->pollUnlockSample(handle) == 0) ASSERT_LT(++polls, 100);
              // The staging buffer is let go on completion even though nothing was copied.
              EXPECT_EQ(pspSampleRecord(0).staging, nullptr);

              startSoundOutput(true);
              sceKernelDelayThread(10000);
              EXPECT_NE(heldSoundMemory(), nullptr);
              EXPECT_EQ(soundThreadFlags() & kSoundFlagStopped, 0u);
              // The next device update forgets every sample.
              deviceUpdate();
              // The memory was given up in between, so a handle kept from before would point at
              // lost data.
              EXPECT_EQ(pspSampleRecord(0).handle, 0);
              EXPECT_EQ(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
            }),
            0);
}

TEST_F(PSPSoundDeviceTest, PowerSuspendAndResume) {
  TestSample hum;
  // Looped below, so the voice would sound on for ever; any later silence is due to the suspend.
  hum.frames = mono(512, 20);
  CSfxSlot slot;
  size_t heardBeforeSuspend = 0;
  ASSERT_EQ(run([&] {
              bringUp();
              load(hum, "hum", 1, 0);
              play(slot, hum);
              sceKernelDelayThread(20000);

              EXPECT_EQ(hh::power::raiseEvent(PSP_POWER_CB_SUSPENDING), 1);
              // The callback runs on this thread, inside a wait that accepts callbacks.
              sceKernelDelayThreadCB(1000);
              // The callback only raises the flag; the sound thread acts on it, hence the longer
              // sleep before the memory is checked.
              EXPECT_NE(soundThreadFlags() & kSoundFlagSuspended, 0u);
              sceKernelDelayThread(20000);
              EXPECT_EQ(heldSoundMemory(), nullptr);
              // Brings the capture up to the present moment, so that the size taken next divides
              // sound before the suspend from what follows.
              hh::audio::mixerFlush(hh::audio::frameAt(hh::kernel::now()));
              heardBeforeSuspend = out.size();

              // While suspended the thread stops output again every 10 ms.
              deviceUpdate();
              // Cleared here, so the flag's return 15 ms later shows that the thread has stopped
              // output once more.
              EXPECT_EQ(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
              sceKernelDelayThread(15000);
              EXPECT_NE(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
              // Nothing is mixed meanwhile, nor taken from the queue.
              ASSERT_EQ(queueSoundCommand(kSoundCmdKeyOff, 0, 0, 0, 0), 0);
              sceKernelDelayThread(30000);
              // Three times the thread's 10 ms interval has passed and the command is still in its
              // entry.
              EXPECT_EQ(soundCommandQueue()[1].command, kSoundCmdKeyOff);
              EXPECT_EQ(heldSoundMemory(), nullptr);

              EXPECT_EQ(hh::power::raiseEvent(PSP_POWER_CB_RESUME_COMPLETE), 1);
              sceKernelDelayThreadCB(1000);
              EXPECT_EQ(soundThreadFlags() & kSoundFlagSuspended, 0u);
              sceKernelDelayThread(20000);
              EXPECT_NE(heldSoundMemory(), nullptr);
              // Resuming lets the thread run the command that had been waiting since the suspend.
              EXPECT_EQ(soundCommandQueue()[1].command, 0);
              // The restart loses what the memory held: the next update forgets
              // even a sample written since.
              TestSample later;
              later.frames = mono(64, 1);
              load(later, "ring", 1, -1);
              // The load does not clear the flag, so the sample just written is dropped with the
              // older ones by the next update.
              EXPECT_NE(soundThreadFlags() & kSoundFlagSamplesLost, 0u);
              deviceUpdate();
              EXPECT_EQ(pspSampleRecord(0).handle, 0);

              // Standby acts as a suspend, without the console line.
              hh::power::raiseEvent(PSP_POWER_CB_STANDBY);
              sceKernelDelayThreadCB(1000);
              sceKernelDelayThread(20000);
              EXPECT_EQ(heldSoundMemory(), nullptr);
            }),
            0);
  // One line for two stops: the suspend printed it and the standby did not.
  EXPECT_EQ(std::count(consoleLines().begin(), consoleLines().end(), "suspending output\n"), 1);
  // The voice sounded before the suspend; the resumed memory is silent.
  ASSERT_GT(heardBeforeSuspend, 0u);
  // Getting the memory back does not restart the voice; it would have to be loaded and started
  // again.
  bool soundAfter = false;
  for (size_t i = heardBeforeSuspend; i < out.size(); ++i) soundAfter |= out[i] != 0;
  EXPECT_FALSE(soundAfter);
}

TEST_F(PSPSoundDeviceTest, OpenFailuresReturnNoDevice) {
  ASSERT_EQ(run([&] {
              // Failures are set before the open, which is when the modules are loaded.
              hh::audio::injectAvModuleFailure(PSP_AV_MODULE_SASCORE, 0x80110f55);
              hh::audio::injectAvModuleFailure(PSP_AV_MODULE_ATRAC3PLUS, 0x80110f66);
              CSoundDevice* d = openSoundDevice(0);
              // A missing module is logged but does not stop the device from opening.
              EXPECT_NE(d, nullptr);
              // A second open returns the existing device instead of making another.
              EXPECT_EQ(openSoundDevice(0), d);
              EXPECT_TRUE(soundtest::logHas("Could not load sas core module, sound will not work. 0x80110f55"));
              EXPECT_TRUE(soundtest::logHas("Could not load at3 module 0x80110f66"));
              // The codec module does not stay loaded once the at3 module has failed.
              EXPECT_FALSE(hh::audio::isAvModuleLoaded(PSP_AV_MODULE_AVCODEC));
              sceKernelDelayThread(10000);
              // The module never loaded, so unloading it fails with -1, whereas unloadAvModules
              // logs its error and still returns 0.
              EXPECT_EQ(unloadSasModule(), -1);
              EXPECT_TRUE(soundtest::logHas("Could not unload sas core module. 0x80110f03"));
              EXPECT_EQ(unloadAvModules(), 0);
              EXPECT_TRUE(soundtest::logHas("Error unloading at3plus module 0x80110f03"));
            }),
            0);

  // Every power-callback slot taken: the open fails, and stays failed.
  resetPSPSoundDeviceForTests();
  soundtest::logLines().clear();
  ASSERT_EQ(run([&] {
              SceUID cb = sceKernelCreateCallback(
                  "other", [](int, int, void*) { return 0; }, nullptr);
              // Fills every slot with an unrelated callback, leaving none for the device to
              // register its own.
              for (int i = 0; i < kPowerCallbackSlots; ++i) scePowerRegisterCallback(i, cb);
              EXPECT_EQ(openSoundDevice(0), nullptr);
              EXPECT_EQ(openSoundDevice(0), nullptr);
            }),
            0);
  // Two opens but one line: the second returns null without trying to register again.
  EXPECT_EQ(soundtest::countLines("PSPSoundDevice: error registering sound callback 0x80000022"), 1);
}

}  // namespace

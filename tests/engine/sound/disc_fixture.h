// A disc of sound samples for the sound tests: WAV files in "sound" with
// their rows in the sample lists, written to a temporary root, and the
// sound system brought up over it inside a session.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/filelookup.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "handheld/audio/atrac.h"
#include "handheld/audio/avmodule.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/fake_device.h"
#include "tests/engine/sound/helpers.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/samplelist.h"
#include "tools/mkdisc/lib/wav.h"

namespace soundtest {

inline void ignoreConsole(const char*) {}

// Mono 16-bit frames whose values tell them apart (never 0).
inline std::vector<int16_t> numberedFrames(int frames, int channels = 1, int base = 1) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>((c ? -1 : 1) * ((base + i) % 30000 + 1));
  return v;
}

class SoundDiscTest : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    captureLog();
    resetPSPSoundDeviceForTests();
    resetSoundForTests();
    resetBackgroundMusicForTests();
    hh::audio::resetAvModules();
    hh::audio::resetAtrac();
    lists.hasLimiters = true;
    root = std::filesystem::temp_directory_path() / ("kz6-sound-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
  }

  void TearDown() override {
    setSoundDeviceBackendForTests(nullptr, nullptr);
    fakeDevice() = nullptr;
    hh::host::setBackend(nullptr);
    hh::console::setSink(nullptr);
    setDebugTap(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // A sample file and its row in "samplelist.txt".
  mkdisc::SampleListRecord& addSample(const std::string& name, const std::vector<int16_t>& frames, int channels = 1,
                                      int rate = 44100) {
    mkdisc::WavSound wav;
    wav.channels = channels;
    wav.rate = rate;
    wav.data = mkdisc::pcm16(frames);
    disc.addFile("sound/" + name + ".wav", mkdisc::writeWav(wav));
    lists.records.push_back(mkdisc::sampleRecordFor(name, wav));
    return lists.records.back();
  }

  void writeDisc() {
    if (!lists.records.empty()) disc.addText("sound/samplelist.txt", mkdisc::writeSampleList(lists));
    if (!musicList.records.empty()) disc.addText("sound/music_samplelist.txt", mkdisc::writeSampleList(musicList));
    disc.write(root.string());
    hh::io::setDiscRoot(root.string());
  }

  // Use a fake device (from SetUp on) instead of the handheld's.
  void useFakeDevice() {
    fake = std::make_unique<FakeDevice>();
    fake->pollOnUpdate = true;
    fakeDevice() = fake.get();
    setSoundDeviceBackendForTests(describeFake, openFake);
  }

  // Inside a session: files, the I/O thread and the sound system as the game
  // main brings it up, with channels 0 and 1 at full volume.
  void bringUp() {
    initStreams();
    resetFileLookup();
    addGetFileInfoHook(getDiscFileInfo);
    initAsyncIO();
    gSound->init();
    gSound->start(false);
    for (int c : {0, 1}) {
      gSound->enableChannel(c, true);
      gSound->setChannelMixVolume(c, 1.0f);
      gSound->setChannelVolume(c, 1.0f);
    }
    // The sound thread takes the sound memory at its next turns; the update
    // after that forgets what the start of output lost.
    sceKernelDelayThread(20000);
    gSound->update();
  }

  // The end of a session body: the music and the I/O thread stop, so that no
  // request outlives the session.
  static void bringDown() {
    stopMusic();
    shutdownAsyncIO();
  }

  int run(const std::function<void()>& body, uint64_t maxMicros = 20'000'000) {
    return runSession(
        [&] {
          body();
          bringDown();
        },
        maxMicros);
  }

  // Runs CSound::update every 10 ms of virtual time for the given time.
  static void updateFor(int millis) {
    for (int t = 0; t < millis; t += 10) {
      gSound->update();
      sceKernelDelayThread(10000);
    }
  }

  static CSfxSlot& slotOf(int handle) { return sfxSlot(handle & 63); }

  std::filesystem::path root;
  mkdisc::Disc disc;
  mkdisc::SampleList lists;
  mkdisc::SampleList musicList;
  std::unique_ptr<FakeDevice> fake;
};

}  // namespace soundtest

// Tests of the wave-audio library.
#include "handheld/audio/waveaudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "handheld/audio/mixer.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"

namespace {

// Runs the wave-audio library on an emulated kernel thread and checks both what it sends out and
// when its calls return. Capture stands in for the host and appends the audio it is given to the
// fixture's out vector. session() initialises the library, runs the test's body and shuts the
// library down, which flushes the channels, so the output is compared after session() returns.
// Times are virtual microseconds, which is why the tests can expect exact values.
class Capture final : public hh::host::Backend {
 public:
  explicit Capture(std::vector<int16_t>* out) : out_(out) {}
  void present(const uint32_t*, int, int) override {}
  void queueAudio(const int16_t* frames, size_t count) override {
    // count is in stereo frames, so twice as many values are appended.
    out_->insert(out_->end(), frames, frames + count * 2);
  }
  hh::host::PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }

 private:
  std::vector<int16_t>* out_;
};

class WaveAudio : public testing::Test {
 protected:
  void SetUp() override { hh::host::setBackend(std::make_unique<Capture>(&out)); }
  // Takes the backend away while out still exists, since Capture holds only a plain pointer to it.
  void TearDown() override { hh::host::setBackend(nullptr); }

  // Runs body on a handheld thread; the channels are flushed at the end.
  void session(const std::function<void()>& body) {
    hh::kernel::Config config;
    // Ten seconds of virtual time, far more than the roughly 30 ms that the longest test here
    // plays.
    config.maxVirtualMicros = 10'000'000;
    ASSERT_EQ(hh::kernel::run(config,
                              [&] {
                                ASSERT_EQ(sceWaveInit(), 0);
                                // An ASSERT that fails inside body only returns from body, so
                                // sceWaveExit() still runs and the output checks after session()
                                // are still made.
                                body();
                                EXPECT_EQ(sceWaveExit(), 0);
                              }),
              0);
  }

  // Stereo frames of one value pair.
  static std::vector<int16_t> block(int frames, int16_t left, int16_t right) {
    std::vector<int16_t> b(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) b[i * 2] = left, b[i * 2 + 1] = right;
    return b;
  }

  std::vector<int16_t> out;
};

TEST_F(WaveAudio, BlockingOutputIsPacedByWhatTheChannelHolds) {
  std::vector<uint64_t> returned;
  session([&] {
    // 441 frames at 44,100 Hz last 10 ms, which gives round times to compare.
    ASSERT_EQ(sceWaveAudioSetSample(0, 441), 0);  // 10 ms
    for (int i = 0; i < 3; ++i) {
      auto b = block(441, static_cast<int16_t>(100 * (i + 1)), static_cast<int16_t>(-100 * (i + 1)));
      ASSERT_EQ(sceWaveAudioWriteBlocking(0, PSP_WAVE_AUDIO_VOLUME_MAX, PSP_WAVE_AUDIO_VOLUME_MAX, b.data()), 441);
      returned.push_back(hh::kernel::now());
      // The call returns when its buffer has been accepted and not when it has been played, so all
      // 441 frames are still waiting.
      EXPECT_EQ(sceWaveAudioGetRestSample(0), 441);
    }
  });
  // The first buffer is taken at once; each later one once the one before has played.
  EXPECT_EQ(returned, (std::vector<uint64_t>{0, 10000, 20000}));
  ASSERT_EQ(out.size(), 3u * 441 * 2);
  for (int f = 0; f < 3 * 441; ++f) {
    // The buffers follow each other without a gap: frame 440 is still 100, frame 441 is 200 and
    // frame 882 is 300.
    ASSERT_EQ(out[f * 2], 100 * (f / 441 + 1)) << f;
    ASSERT_EQ(out[f * 2 + 1], -100 * (f / 441 + 1)) << f;
  }
}

TEST_F(WaveAudio, ALateWriterLeavesSilence) {
  session([&] {
    ASSERT_EQ(sceWaveAudioSetSample(0, 441), 0);
    auto b = block(441, 7, 7);
    sceWaveAudioWriteBlocking(0, PSP_WAVE_AUDIO_VOLUME_MAX, PSP_WAVE_AUDIO_VOLUME_MAX, b.data());
    // The first buffer runs out at 10,000, so by 20,000 the channel has been empty for 10 ms.
    hh::kernel::sleepUntil(20000);
    EXPECT_EQ(sceWaveAudioGetRestSample(0), 0);
    sceWaveAudioWriteBlocking(0, PSP_WAVE_AUDIO_VOLUME_MAX, PSP_WAVE_AUDIO_VOLUME_MAX, b.data());
  });
  ASSERT_EQ(out.size(), 3u * 441 * 2);
  // The gap is kept in the output as 441 silent frames: 7 for frames 0 to 440, 0 for 441 to 881,
  // then 7 again.
  for (int f = 0; f < 3 * 441; ++f) ASSERT_EQ(out[f * 2], f / 441 == 1 ? 0 : 7) << f;
}

TEST_F(WaveAudio, ChannelsMixWithTheirVolumes) {
  session([&] {
    for (int c = 0; c < 3; ++c) ASSERT_EQ(sceWaveAudioSetSample(c, 256), 0);
    ASSERT_EQ(sceWaveAudioSetFormat(2, PSP_WAVE_AUDIO_FORMAT_MONO), 0);
    // This volume belongs to the channel and works together with the one passed on each write.
    // Channel 0 is written at full volume on both sides below, yet stays silent on the right.
    ASSERT_EQ(sceWaveAudioSetVolume(0, PSP_WAVE_AUDIO_VOLUME_MAX, 0), 0);
    auto effects = block(256, 1000, 1000);
    auto music = block(256, 30000, -30000);
    // A mono buffer holds one value per frame, so 256 values are enough, and each one goes to both
    // sides.
    std::vector<int16_t> voice(256, 64);
    sceWaveAudioWriteBlocking(0, PSP_WAVE_AUDIO_VOLUME_MAX, PSP_WAVE_AUDIO_VOLUME_MAX, effects.data());
    sceWaveAudioWriteBlocking(1, PSP_WAVE_AUDIO_VOLUME_MAX / 2, PSP_WAVE_AUDIO_VOLUME_MAX, music.data());
    sceWaveAudioWriteBlocking(2, PSP_WAVE_AUDIO_VOLUME_MAX, PSP_WAVE_AUDIO_VOLUME_MAX, voice.data());
    EXPECT_EQ(hh::kernel::now(), 0u);  // three idle channels take their buffers at once
  });
  // The three buffers start together and overlap, so the output is 256 frames long and not 768.
  ASSERT_EQ(out.size(), 256u * 2);
  // Left: 1000 + 15000 + 64; right: channel 0 is off on the right, and the
  // sum is clipped.
  EXPECT_EQ(out[0], 16064);
  EXPECT_EQ(out[1], -30000 + 64);
  // Value 510 is the left side of the last frame, 255, which shows that the mix holds to the end
  // of the buffers.
  EXPECT_EQ(out[510], 16064);
}

TEST_F(WaveAudio, RejectsBadCalls) {
  // These two calls come before session(), and so before sceWaveInit().
  EXPECT_EQ(sceWaveExit(), hh::audio::kErrorNotInitialised);
  EXPECT_EQ(sceWaveAudioSetSample(0, 256), hh::audio::kErrorNotInitialised);
  int16_t buffer[512] = {};
  session([&] {
    struct Case {
      const char* what;
      int result, expected;
    };
    // The calls run in row order while the table is built. The first row relies on channel 0
    // having no sample count yet, so no successful sceWaveAudioSetSample(0, ...) may come before
    // it.
    const Case cases[] = {
        {"no sample count", sceWaveAudioWriteBlocking(0, 0x8000, 0x8000, buffer), hh::audio::kErrorSampleCount},
        {"channel 3", sceWaveAudioSetSample(3, 256), hh::audio::kErrorChannel},
        {"no frames", sceWaveAudioSetSample(0, 0), hh::audio::kErrorSampleCount},
        {"too many frames", sceWaveAudioSetSample(0, PSP_WAVE_AUDIO_SAMPLE_MAX + 1), hh::audio::kErrorSampleCount},
        {"volume", sceWaveAudioSetVolume(1, 0x10000, 0), hh::audio::kErrorVolume},
        {"format", sceWaveAudioSetFormat(1, 5), hh::audio::kErrorFormat},
        {"rest of channel -1", sceWaveAudioGetRestSample(-1), hh::audio::kErrorChannel},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // With a valid sample count set, the writes below get past that check and fail on the null
    // buffer and on the negative volume.
    ASSERT_EQ(sceWaveAudioSetSample(0, 256), 0);
    EXPECT_EQ(sceWaveAudioWriteBlocking(0, 0x8000, 0x8000, nullptr), hh::audio::kErrorPointer);
    EXPECT_EQ(sceWaveAudioWriteBlocking(0, -1, 0x8000, buffer), hh::audio::kErrorVolume);
  });
}

}  // namespace

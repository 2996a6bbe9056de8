// Tests of the sound core.
#include "handheld/audio/sascore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "handheld/audio/avmodule.h"
#include "handheld/memory/memory.h"

namespace {

// Plays small sample patterns through the sound core and checks the mixed output value by value.
// put16() places data in the emulated memory, voice() points a voice at it, and after key on mix()
// renders whole grains of interleaved stereo. Voice state carries over from one grain to the next,
// so the order of key on, key off and mix() calls matters. Memory, the sound core module and
// sceSasInit() have to be set up in that order, which the fixture does; the tests without the
// fixture check the module rules themselves.
constexpr uint32_t kData = hh::mem::kVolatileBase;
constexpr int kGrain = PSP_SAS_GRAIN_SAMPLES;

class SasCore : public testing::Test {
 protected:
  void SetUp() override {
    hh::mem::init(1 << 20);
    hh::audio::resetAvModules();
    ASSERT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_SASCORE), 0);
    ASSERT_EQ(sceSasInit(kGrain, PSP_SAS_VOICES_MAX, PSP_SAS_OUTPUTMODE_STEREO, 44100), 0);
  }

  // Writes 16-bit samples at kData + offset.
  static void put16(const std::vector<int16_t>& samples, uint32_t offset = 0) {
    // Data goes to the same place unless an offset is given, so a second call overwrites what an
    // earlier voice was pointed at. Tests that do this let the old voice finish first.
    std::memcpy(hh::mem::ptr(kData + offset, samples.size() * 2), samples.data(), samples.size() * 2);
  }

  // A voice on data at kData: full volume, the 3.120-style set-up.
  static void voice(int v, int bytes, int loopMode = PSP_SAS_LOOP_MODE_ON, uint32_t offset = 0) {
    ASSERT_EQ(sceSasSetVoice(v, kData + offset, bytes, loopMode), 0);
    ASSERT_EQ(sceSasSetVolume(v, PSP_SAS_VOLUME_MAX, PSP_SAS_VOLUME_MAX, 0, 0), 0);
  }

  // Mixes n grains; returns the interleaved stereo frames.
  static std::vector<int16_t> mix(int grains) {
    // Each call to sceSasCore() fills kGrain stereo frames, so grain g starts at value g * kGrain
    // * 2.
    std::vector<int16_t> out(static_cast<size_t>(grains) * kGrain * 2);
    for (int g = 0; g < grains; ++g) EXPECT_EQ(sceSasCore(out.data() + g * kGrain * 2), 0);
    return out;
  }
};

// Neighbouring samples differ by step, so a value tells its index. The last one, base + (n - 1) *
// step, has to fit 16 bits: ramp(1000) ends at 6,994.
std::vector<int16_t> ramp(int n, int step = 7, int base = 1) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(base + i * step);
  return v;
}

TEST(SasCoreModule, InitNeedsTheSoundCoreModule) {
  hh::audio::resetAvModules();
  EXPECT_EQ(sceSasInit(kGrain, 32, 0, 44100), hh::audio::kSasErrorModule);
  // A set bit means that the voice has ended or is not playing, so before a successful init all 32
  // bits are set.
  EXPECT_EQ(sceSasGetEndFlag(), 0xFFFFFFFFu);
  ASSERT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_SASCORE), 0);
  EXPECT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_SASCORE), hh::audio::kAvErrorAlreadyLoaded);
  EXPECT_EQ(sceSasInit(kGrain, 32, 0, 44100), 0);
  // Each refused call changes one argument of the successful one above: 33 voices, a grain of 100,
  // a rate of 48,000.
  EXPECT_EQ(sceSasInit(kGrain, 33, 0, 44100), hh::audio::kSasErrorArgument);
  EXPECT_EQ(sceSasInit(100, 32, 0, 44100), hh::audio::kSasErrorArgument);
  EXPECT_EQ(sceSasInit(kGrain, 32, 0, 48000), hh::audio::kSasErrorArgument);
}

TEST(SasCoreModule, InjectedFailuresReachTheCaller) {
  hh::audio::resetAvModules();
  hh::audio::injectAvModuleFailure(PSP_AV_MODULE_ATRAC3PLUS, 0x1234);
  // An injected failure is used up by one call. The module stays unloaded after it, and the next
  // load works.
  EXPECT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_ATRAC3PLUS), 0x1234);
  EXPECT_FALSE(hh::audio::isAvModuleLoaded(PSP_AV_MODULE_ATRAC3PLUS));
  EXPECT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_ATRAC3PLUS), 0);
  // With true as the last argument the failure hits the unload instead. The module is still loaded
  // afterwards, as the following unload succeeds and only the one after that finds nothing.
  hh::audio::injectAvModuleFailure(PSP_AV_MODULE_ATRAC3PLUS, 0x99, true);
  EXPECT_EQ(sceUtilityUnloadAvModule(PSP_AV_MODULE_ATRAC3PLUS), 0x99);
  EXPECT_EQ(sceUtilityUnloadAvModule(PSP_AV_MODULE_ATRAC3PLUS), 0);
  EXPECT_EQ(sceUtilityUnloadAvModule(PSP_AV_MODULE_ATRAC3PLUS), hh::audio::kAvErrorNotLoaded);
  EXPECT_EQ(sceUtilityLoadAvModule(8), hh::audio::kAvErrorUnknownModule);
}

TEST_F(SasCore, OneShotPlaysItsLengthThenEnds) {
  auto data = ramp(300);
  put16(data);
  // Twice the length reserved, as the sound device does; only 300 frames sound.
  voice(0, 1200);
  // The last argument cuts the voice to 600 of its 1,200 bytes, which is 300 frames of 16-bit
  // mono.
  ASSERT_EQ(hh::audio::sasSetVoiceFormat(0, 16, 1, 600), 0);
  ASSERT_EQ(hh::audio::sasSetVoiceLoop(0, PSP_SAS_LOOP_MODE_OFF, 0), 0);
  EXPECT_EQ(sceSasGetEndFlag() & 1u, 1u);
  ASSERT_EQ(sceSasSetKeyOn(0), 0);
  EXPECT_EQ(sceSasGetEndFlag() & 1u, 0u);
  auto out = mix(3);
  for (int f = 0; f < 3 * kGrain; ++f) {
    // A mono voice sounds alike on both sides, and after its last frame the rest of the grain is
    // silent.
    int16_t want = f < 300 ? data[f] : 0;
    ASSERT_EQ(out[f * 2], want) << "frame " << f;
    ASSERT_EQ(out[f * 2 + 1], want) << "frame " << f;
  }
  // The end flag goes from 1 to 0 at key on and back to 1 when a one-shot has run out, without a
  // key off.
  EXPECT_EQ(sceSasGetEndFlag() & 1u, 1u);
}

TEST_F(SasCore, LoopsWrapAtTheirSeam) {
  struct Case {
    const char* name;
    bool setLoop;
    int loopStartFrames;
  };
  const Case cases[] = {{"whole data by loop mode 1", false, 0}, {"region from frame 40", true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = ramp(100, 11, -500);
    put16(data);
    voice(0, 200);
    if (c.setLoop) {
      // The loop start is given in bytes: frame 40 is byte 80. In the other case the loop comes
      // from the mode passed by voice().
      ASSERT_EQ(hh::audio::sasSetVoiceLoop(0, PSP_SAS_LOOP_MODE_ON, c.loopStartFrames * 2), 0);
    }
    ASSERT_EQ(sceSasSetKeyOn(0), 0);
    auto out = mix(2);
    int span = 100 - c.loopStartFrames;
    for (int f = 0; f < 2 * kGrain; ++f) {
      // The first pass plays from frame 0 even if the loop starts later. With the region from
      // frame 40 the span is 60, so output frame 100 is source frame 40 and output frame 165 is 40
      // + 65 % 60 = 45.
      int src = f < 100 ? f : c.loopStartFrames + (f - 100) % span;
      ASSERT_EQ(out[f * 2], data[src]) << "frame " << f;
    }
    EXPECT_EQ(sceSasGetEndFlag() & 1u, 0u);
    // The position is where the next grain starts, inside the loop.
    EXPECT_EQ(hh::audio::sasGetVoicePosition(0), c.loopStartFrames + (2 * kGrain - 100) % span);
    ASSERT_EQ(sceSasSetKeyOff(0), 0);
    // Gives the voice a grain to finish after key off, before the next case writes its data and
    // starts the voice again.
    mix(1);
  }
}

TEST_F(SasCore, PositionFollowsThePitchAndStopsAtAOneShotsEnd) {
  put16(ramp(1000));
  voice(0, 2000);
  EXPECT_EQ(hh::audio::sasGetVoicePosition(0), 0);
  ASSERT_EQ(sceSasSetPitch(0, PSP_SAS_PITCH_BASE * 3 / 2), 0);
  ASSERT_EQ(sceSasSetKeyOn(0), 0);
  mix(1);
  // At one and a half times the base pitch, each output frame moves one and a half source frames:
  // a grain of 256 ends at 384.
  EXPECT_EQ(hh::audio::sasGetVoicePosition(0), kGrain * 3 / 2);
  // Turning the loop off acts on a voice that is already sounding. The three further grains would
  // run past the 1,000 frames, so the position stops at 1000, one past the last frame.
  ASSERT_EQ(hh::audio::sasSetVoiceLoop(0, PSP_SAS_LOOP_MODE_OFF, 0), 0);
  mix(3);
  EXPECT_EQ(hh::audio::sasGetVoicePosition(0), 1000);
  EXPECT_EQ(hh::audio::sasGetVoicePosition(40), hh::audio::kSasErrorVoice);
}

TEST_F(SasCore, FormatsVolumesAndPitch) {
  // Stereo 16-bit: left and right stay apart and take their own volumes.
  put16({1000, -2000, 3000, -4000});
  voice(0, 8);
  // In stereo a frame takes 4 bytes, so these 8 bytes are two frames and output frame 2 is the
  // first one again. The right volume of one half turns -2000 into -1000.
  ASSERT_EQ(hh::audio::sasSetVoiceFormat(0, 16, 2, 8), 0);
  ASSERT_EQ(sceSasSetVolume(0, PSP_SAS_VOLUME_MAX, PSP_SAS_VOLUME_MAX / 2, 0, 0), 0);
  ASSERT_EQ(sceSasSetKeyOn(0), 0);
  auto out = mix(1);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], -1000);
  EXPECT_EQ(out[2], 3000);
  EXPECT_EQ(out[3], -2000);
  EXPECT_EQ(out[4], 1000);  // looped whole
  sceSasSetKeyOff(0);
  // The grain lets voice 0 fall silent. If it still sounded, it would add to the exact values
  // expected of voice 1 below.
  mix(1);

  // Unsigned 8-bit, as WAV data holds it: 128 is silence.
  uint8_t bytes[4] = {128, 255, 0, 192};
  std::memcpy(hh::mem::ptr(kData, 4), bytes, 4);
  voice(1, 4);
  ASSERT_EQ(hh::audio::sasSetVoiceFormat(1, 8, 1, 4), 0);
  ASSERT_EQ(sceSasSetKeyOn(1), 0);
  out = mix(1);
  EXPECT_EQ(out[0], 0);
  // An 8-bit value b becomes (b - 128) * 256: 255 gives 32,512, 0 gives -32,768 and 192 gives
  // 16,384. Even indices are the left side.
  EXPECT_EQ(out[2], 127 * 256);
  EXPECT_EQ(out[4], -128 * 256);
  EXPECT_EQ(out[6], 64 * 256);
  sceSasSetKeyOff(1);
  mix(1);

  // Half pitch walks the data at half speed, between samples by interpolation.
  put16(ramp(200, 100, 0));
  voice(2, 400);
  ASSERT_EQ(sceSasSetPitch(2, PSP_SAS_PITCH_BASE / 2), 0);
  ASSERT_EQ(sceSasSetKeyOn(2), 0);
  out = mix(1);
  // Output frame 3 falls at source position 1.5, between 100 and 200, and so gives 150.
  for (int f = 0; f < kGrain; ++f) ASSERT_EQ(out[f * 2], f * 50) << "frame " << f;
}

TEST_F(SasCore, EnvelopeShapesTheVoice) {
  // Constant data makes the output a direct picture of the envelope: each quarter of the height is
  // 4,096.
  put16(std::vector<int16_t>(512, 16384));
  voice(0, 1024);
  // Attack over four frames, decay to half in two, hold, release over two.
  ASSERT_EQ(sceSasSetADSR(0, 15, PSP_SAS_ENVELOPE_HEIGHT_MAX / 4, PSP_SAS_ENVELOPE_HEIGHT_MAX / 4, 0,
                          PSP_SAS_ENVELOPE_HEIGHT_MAX / 4),
            0);
  ASSERT_EQ(sceSasSetSL(0, PSP_SAS_ENVELOPE_HEIGHT_MAX / 2), 0);
  ASSERT_EQ(sceSasSetKeyOn(0), 0);
  auto out = mix(1);
  // The envelope moves before it is applied, so the first frame is already at a quarter and not at
  // 0. It peaks at the fourth frame, falls by quarters to the sustain level of one half, and stays
  // there because the sustain rate is 0.
  const int16_t want[] = {4096, 8192, 12288, 16384, 12288, 8192, 8192};
  for (int f = 0; f < 7; ++f) EXPECT_EQ(out[f * 2], want[f]) << "frame " << f;
  EXPECT_EQ(out[(kGrain - 1) * 2], 8192);
  ASSERT_EQ(sceSasSetKeyOff(0), 0);
  out = mix(1);
  // Release starts from the held level: one half less a quarter is 4,096, then 0, and with that
  // the voice has ended.
  EXPECT_EQ(out[0], 4096);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(sceSasGetEndFlag() & 1u, 1u);
  EXPECT_EQ(sceSasSetSL(0, PSP_SAS_ENVELOPE_HEIGHT_MAX + 1), hh::audio::kSasErrorArgument);
}

TEST_F(SasCore, VoicesSumAndClip) {
  put16(std::vector<int16_t>(256, 20000));
  for (int v = 0; v < 2; ++v) {
    voice(v, 512);
    ASSERT_EQ(sceSasSetKeyOn(v), 0);
  }
  auto out = mix(1);
  // 20,000 + 20,000 = 40,000 is above the 16-bit range and is held at 32,767 instead of wrapping
  // to a negative value.
  EXPECT_EQ(out[0], 32767);
  // Negative volume inverts; the pair then cancels.
  ASSERT_EQ(sceSasSetVolume(1, -PSP_SAS_VOLUME_MAX, -PSP_SAS_VOLUME_MAX, 0, 0), 0);
  out = mix(1);
  EXPECT_EQ(out[0], 0);
  // Both voices still play, so the zero above comes from cancelling and not from voices that
  // stopped.
  EXPECT_EQ(sceSasGetEndFlag() & 3u, 0u);
}

TEST_F(SasCore, RejectsBadArguments) {
  const uint32_t outside = hh::mem::arenaSize() + 16;
  struct Case {
    const char* name;
    int result;
    int expected;
  };
  // The calls run while the table is being built, in the order of the rows. Voice 3 must not be
  // given data in an earlier row, or its key on would no longer fail.
  const Case cases[] = {
      {"voice 32", sceSasSetPitch(32, PSP_SAS_PITCH_BASE), hh::audio::kSasErrorVoice},
      {"voice -1", sceSasSetKeyOn(-1), hh::audio::kSasErrorVoice},
      {"pitch 0", sceSasSetPitch(0, 0), hh::audio::kSasErrorPitch},
      {"pitch above 0x4000", sceSasSetPitch(0, PSP_SAS_PITCH_MAX + 1), hh::audio::kSasErrorPitch},
      {"volume above 0x1000", sceSasSetVolume(0, 0x1001, 0, 0, 0), hh::audio::kSasErrorVolume},
      {"send below -0x1000", sceSasSetVolume(0, 0, 0, -0x1001, 0), hh::audio::kSasErrorVolume},
      {"data outside the arena", sceSasSetVoice(0, outside, 64, 1), hh::audio::kSasErrorAddress},
      {"empty data", sceSasSetVoice(0, kData, 0, 1), hh::audio::kSasErrorAddress},
      {"loop mode 2", sceSasSetVoice(0, kData, 64, 2), hh::audio::kSasErrorLoop},
      {"key on without data", sceSasSetKeyOn(3), hh::audio::kSasErrorNoData},
      {"12-bit data", hh::audio::sasSetVoiceFormat(0, 12, 1, 0), hh::audio::kSasErrorFormat},
      {"null grain", sceSasCore(nullptr), hh::audio::kSasErrorArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // The length may not run past the data given.
  ASSERT_EQ(sceSasSetVoice(0, kData, 64, 1), 0);
  // 65 is one more than the 64 bytes the voice was just given.
  EXPECT_EQ(hh::audio::sasSetVoiceFormat(0, 16, 1, 65), hh::audio::kSasErrorArgument);
  EXPECT_EQ(hh::audio::sasSetVoiceLoop(0, 1, -2), hh::audio::kSasErrorArgument);
}

}  // namespace

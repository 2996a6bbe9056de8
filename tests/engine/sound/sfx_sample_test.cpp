// Tests of the effect samples' memory and formats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/sound/sample_cache.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"

namespace {

// Checks how a CSfxSample gets, locks, seeks and frees its memory, and how PCM is silenced and
// converted. The fixture resets the global sound state, installs no device backend and holds the
// sound lock through each test. Its fatal handler throws, so a refused call shows up as a
// FatalError the test can catch. The format test does without the fixture and works on local
// arrays.
void ignoreConsole(const char*) {}

// Samples in heap memory: no device is open.
class SampleMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
    resetSoundForTests();
    setSoundDeviceBackendForTests(nullptr, nullptr);
    sample.reset();
    std::strcpy(sample.info.name, "mem");
    sample.info.type = kSampleTypePcm, sample.info.bits = 16, sample.info.channels = 1;
    sample.info.rate = 44100, sample.info.length = sample.allocLength = 1000;
    gSound->lock();
  }
  // The sample is freed while SetUp's lock is still held; the loop then undoes locks of any depth,
  // so none reaches the next test.
  void TearDown() override {
    sample.freeMemory();
    while (gSound->isLocked()) gSound->unlock();
    hh::console::setSink(nullptr);
  }

  CSfxSample sample;
};

TEST_F(SampleMemoryTest, MemoryAndRegions) {
  ASSERT_TRUE(sample.allocMemory());
  // 1000 frames of 16-bit mono at 2 bytes each.
  EXPECT_EQ(sample.allocBytes, 2000);
  // A region needs at least one frame and must end within the sample: 900 + 101 is one frame past
  // 1000.
  EXPECT_THROW(sample.lock(0, 0), FatalError);
  EXPECT_THROW(sample.lock(900, 101), FatalError);
  void* p = sample.lock(0, 1000);
  ASSERT_EQ(p, sample.info.data);
  EXPECT_THROW(sample.lock(0, 10), FatalError);  // already locked
  sample.beginUnlock();
  EXPECT_EQ(sample.lockState, 0);
  EXPECT_EQ(sample.lockedCount, 0);
  // Locks again before finishUnlock, since beginUnlock alone has cleared the lock state. Offsets
  // count frames, so frame 500 is byte 1000.
  EXPECT_EQ(sample.lock(500, 10), static_cast<uint8_t*>(sample.info.data) + 1000);
  sample.finishUnlock();
  EXPECT_THROW(sample.seek(0, 0), FatalError);  // loaded whole: not streamed

  CSfxSample xbox;
  xbox.reset();
  xbox.info.type = kSampleTypeXboxAdpcm;
  xbox.info.channels = 1, xbox.info.length = xbox.allocLength = 640;
  EXPECT_FALSE(xbox.allocMemory());
}

TEST_F(SampleMemoryTest, FreeingASamplePlayedKillsItsEffectsFirst) {
  ASSERT_TRUE(sample.allocMemory());
  // The slot is made live by hand: a non-zero serial, and a refCount that matches its pointer.
  // Freeing must clear the slot too, or it would keep pointing at freed memory.
  CSfxSlot& slot = sfxSlot(5);
  slot.sample = &sample;
  slot.serial = 9;
  sample.refCount = 1;
  sample.freeMemory();
  EXPECT_EQ(slot.serial, 0);
  EXPECT_EQ(slot.sample, nullptr);
  EXPECT_STREQ(sample.info.name, "");
  EXPECT_EQ(sample.info.data, nullptr);
}

TEST_F(SampleMemoryTest, AReadOverTakenByASeekIsDropped) {
  sample.streamState = 1;
  ASSERT_TRUE(sample.allocMemory());
  sample.seek(0, 0);
  // A pending read is entered by hand, then overtaken by the seek to 300.
  sfxStreamRead() = {77, &sample, 0, 100};
  sample.seek(300, 0);
  sample.finishStreamRead();
  EXPECT_STREQ(sample.info.name, "");  // freed, nothing stale written
  EXPECT_EQ(sfxStreamRead().request, 0);
}

TEST(SampleFormats, SilenceAndConversion) {
  CSfxSample s;
  s.reset();
  s.info.type = kSampleTypePcm, s.info.bits = 8, s.info.channels = 2;
  uint8_t bytes[8];
  std::memset(bytes, 7, sizeof bytes);
  // Three 8-bit stereo frames are 6 bytes: 0 to 5 become 128, the midpoint of unsigned 8-bit, and
  // byte 6 keeps its 7.
  fillSilence(bytes, s, 3);
  EXPECT_EQ(bytes[5], 128);
  EXPECT_EQ(bytes[6], 7);
  s.info.type = kSampleTypeVag;  // left alone
  fillSilence(bytes, s, 3);
  EXPECT_EQ(bytes[0], 128);

  const int16_t stereo16[] = {1000, 3000, -2000, -4000, 256, 512, 0, 0};
  struct Case {
    const char* what;
    int dstBits, dstChannels, dstRate;
    bool dstSigned;
    std::vector<int> want;
  };
  // Worked from the first values: (1000 + 3000) / 2 = 2000; 1000 is 0x03E8, high byte 3; 1000 +
  // 32768 = 33768, which reads as -31768 in an int16_t.
  const Case cases[] = {
      {"to mono: the mean", 16, 1, 44100, true, {2000, -3000, 384, 0}},
      {"to 8-bit: the high byte", 8, 2, 44100, true, {3, 11, 248, 240, 1, 2, 0, 0}},
      {"half the rate: every other frame", 16, 2, 22050, true, {1000, 3000, 256, 512}},
      {"to unsigned 16-bit", 16, 2, 44100, false, {-31768, -29768, 30768, 28768, -32512, -32256, -32768, -32768}},
  };
  for (const Case& c : cases) {
    // convertPcm takes the count of destination frames: at half the rate 4 values over 2 channels
    // make 2 frames, drawn from 4 source frames.
    int frames = static_cast<int>(c.want.size()) / c.dstChannels;
    std::vector<int16_t> d16(8, 0);
    std::vector<uint8_t> d8(8, 0);
    void* dst = c.dstBits == 8 ? static_cast<void*>(d8.data()) : static_cast<void*>(d16.data());
    convertPcm(16, 2, 44100, true, stereo16, c.dstBits, c.dstChannels, c.dstRate, c.dstSigned, dst, frames);
    for (size_t i = 0; i < c.want.size(); ++i) {
      int got = c.dstBits == 8 ? d8[i] : d16[i];
      EXPECT_EQ(got, c.want[i]) << c.what << " " << i;
    }
  }
  // Mono 8-bit to stereo 16-bit: each side the sample shifted up.
  const uint8_t mono8[] = {0x80, 0x01};
  int16_t out[4];
  convertPcm(8, 1, 44100, false, mono8, 16, 2, 44100, false, out, 2);
  EXPECT_EQ(out[0], static_cast<int16_t>(0x8000));
  EXPECT_EQ(out[3], 0x0100);
}

}  // namespace

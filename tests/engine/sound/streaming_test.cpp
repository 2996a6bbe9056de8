// Streaming through the handheld's sound device, checked in what reaches the
// host's audio output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/sound/music.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "handheld/audio/mixer.h"
#include "tests/engine/sound/disc_fixture.h"

namespace {

using soundtest::logHas;
using soundtest::numberedFrames;

// Sounds are played through the whole chain down to AudioCapture, which collects the host's output
// in out. The tests then compare what was heard with the source data frame by frame, so a lost,
// repeated or late frame shows as a difference.
class StreamingTest : public soundtest::SoundDiscTest {
 protected:
  void SetUp() override {
    SoundDiscTest::SetUp();
    // The capture is handed the address of out, so out must stay in place while this backend is in
    // use.
    hh::host::setBackend(std::make_unique<soundtest::AudioCapture>(&out));
  }

  int run(const std::function<void()>& body) {
    return SoundDiscTest::run([&] {
      body();
      // Flushing inside the session brings out what the mixer still holds. Without it the end of a
      // sound could be missing from out.
      hh::audio::mixerFlushAll();
    });
  }

  // The left channel of what was heard, from the first sound on.
  std::vector<int16_t> heardLeft() const {
    // out holds left and right samples in turn, so steps of 2 stay on the left. Zeros at the front
    // are dropped whatever their source, so test data has to begin with a non-zero left sample.
    size_t first = 0;
    while (first < out.size() && out[first] == 0) first += 2;
    std::vector<int16_t> left;
    for (size_t i = first; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
  }

  // Where heard and want first differ over want's length (-1: nowhere).
  static long firstDifference(const std::vector<int16_t>& heard, const std::vector<int16_t>& want) {
    // If heard is the shorter one, its end counts as the difference. Anything heard beyond want's
    // length is not looked at, which is why the tests pad want with silence.
    for (size_t i = 0; i < want.size(); ++i)
      if (i >= heard.size() || heard[i] != want[i]) return static_cast<long>(i);
    return -1;
  }

  std::vector<int16_t> out;
};

TEST_F(StreamingTest, AnInitialFillStartsItsVoiceOnceASecondIsLoaded) {
  const int frames = 66150;  // 1.5 s of stereo: more than one read
  auto data = numberedFrames(frames, 2);
  addSample("long", data, 2);
  writeDisc();
  bool waited = false;
  // -1 means that the voice has not started yet. It keeps the polling loop below going.
  int loadedAtStart = -1;
  ASSERT_EQ(run([&] {
              bringUp();
              sceKernelDelayThread(20000);
              int h = gSound->startSfxByName("long");
              ASSERT_NE(h, 0);
              CSfxSlot& slot = slotOf(h);
              CSfxSample* sample = slot.sample;
              // The state is 1 while the first fill is under way and 0 once the sample is loaded
              // whole. The message gives the size: 66150 frames of 2 channels at 2 bytes are
              // 264600 bytes.
              EXPECT_EQ(sample->streamState, 1);
              EXPECT_TRUE(logHas("Starting initial fill 'long' (264600 bytes)"));
              // Each round updates and then waits 10 ms, for at most 200 rounds. While the start
              // is pending, less than one second, 44100 frames, may be loaded; the first round
              // without the mark records how much there was.
              for (int i = 0; i < 200 && loadedAtStart < 0; ++i) {
                gSound->update();
                if (slot.changes & kChangeStartPending) {
                  EXPECT_LT(sample->bufferedAhead, 44100);
                  // This records that a partly filled buffer was seen while the voice was held.
                  // Otherwise the test would also pass if the whole sample had arrived at once.
                  waited |= sample->bufferedAhead > 0;
                } else {
                  loadedAtStart = sample->bufferedAhead;
                }
                sceKernelDelayThread(10000);
              }
              updateFor(2000);
              // Loaded whole by now: a later effect neither reads nor waits.
              EXPECT_EQ(sample->streamState, 0);
              int again = gSound->startSfxByName("long");
              EXPECT_EQ(slotOf(again).sample, sample);
              gSound->stopSfx(again);
            }),
            0);
  EXPECT_TRUE(waited);
  EXPECT_GE(loadedAtStart, 44100);
  std::vector<int16_t> left;
  for (int i = 0; i < frames; ++i) left.push_back(data[i * 2]);
  // The 2000 zero frames demand silence after the last frame, so a voice that ran on or repeated
  // would be caught.
  left.resize(frames + 2000, 0);
  EXPECT_EQ(firstDifference(heardLeft(), left), -1);
  size_t first = 0;
  while (out[first] == 0) first += 2;
  EXPECT_EQ(out[first + 1], data[1]);  // the right channel stays apart
}

TEST_F(StreamingTest, ARingStreamIsContinuousAcrossRefills) {
  const int frames = 264600;  // 6 s; the ring holds 4
  auto data = numberedFrames(frames);
  mkdisc::WavSound wav;
  wav.data = mkdisc::pcm16(data);
  // Only the file goes on the disc. It gets no entry in a sample list, because the test passes its
  // own description to startSfx.
  disc.addFile("sound/ring.wav", mkdisc::writeWav(wav));
  addSample("other", numberedFrames(10));
  writeDisc();
  ASSERT_EQ(run([&] {
              bringUp();
              sceKernelDelayThread(20000);
              // A description made here: a stream whose data offset is not known yet.
              CSampleInfo info;
              info.reset();
              std::strcpy(info.name, "ring");
              info.type = kSampleTypePcm, info.bits = 16, info.channels = 1, info.rate = 44100;
              info.length = frames;
              info.cacheMethod = kCacheStream;
              ASSERT_EQ(info.dataOffset, -1);
              CSfxOptions options;
              options.setDefaults();
              int h = gSound->startSfx(info, options);
              ASSERT_NE(h, 0);
              CSfxSample* sample = slotOf(h).sample;
              // Four seconds at 44100 frames are 176400, fewer than the sound's 264600, so parts
              // of the ring must be refilled during play.
              EXPECT_EQ(sample->allocLength, 176400);
              EXPECT_TRUE(logHas("Starting continuous streaming sound 'ring' using 4.0-second buffer"));
              updateFor(3000);
              // The stream has found the offset itself: a plain PCM WAV file has 12 bytes of RIFF
              // header, 24 of format chunk and 8 of data chunk header, 44 in all.
              EXPECT_EQ(sample->info.dataOffset, 44);
              EXPECT_TRUE(gSound->isSfxPlaying(h));
              // Together with the 3 s before, this makes 7 s, enough for the 6 s sound to end.
              updateFor(4000);
              // Played to its end: the stream and its effect are gone.
              EXPECT_FALSE(gSound->isSfxPlaying(h));
              EXPECT_EQ(gSound->getSampleCache().findLoaded("ring"), nullptr);
            }),
            0);
  auto want = data;
  want.resize(frames + 4000, 0);
  EXPECT_EQ(firstDifference(heardLeft(), want), -1);
}

TEST_F(StreamingTest, DynamicMusicGoesOnThroughItsTransition) {
  auto level1 = numberedFrames(220500, 1, 0);     // 5 s, looped
  auto bridge = numberedFrames(44100, 1, 10000);  // 1 s, then level 2
  auto level2 = numberedFrames(88200, 1, 20000);  // 2 s, looped
  const struct {
    const char* name;
    const std::vector<int16_t>* frames;
    int loopStart;
    const char* next;
  } tracks[] = {{"music_dyn_t_1", &level1, 0, ""},
                {"music_dyn_t_1-2", &bridge, -1, "music_dyn_t_2"},
                {"music_dyn_t_2", &level2, 0, ""}};
  for (const auto& t : tracks) {
    mkdisc::WavSound wav;
    wav.data = mkdisc::pcm16(*t.frames);
    disc.addFile(std::string("sound/") + t.name + ".wav", mkdisc::writeWav(wav));
    mkdisc::SampleListRecord r = mkdisc::sampleRecordFor(t.name, wav);
    // The levels loop from frame 0. The bridge has -1, so it plays once and goes on to its next
    // sample.
    r.loopStart = t.loopStart;
    r.nextSample = t.next;
    r.dataOffset = -1;
    r.cacheMethod = 2;  // read back as "huge"
    musicList.records.push_back(r);
  }
  writeDisc();
  ASSERT_EQ(run([&] {
              bringUp();
              sceKernelDelayThread(20000);
              CDynamicMusic& music = dynamicMusic();
              CDynamicMusic::SMusicSet set{};
              std::strcpy(set.name, "t");
              CDynamicMusic::STrack one, two;
              // The transition points are frames of level 1. The request comes about 0.5 s in,
              // near frame 22050, so point 1000 has passed and the music leaves level 1 at 66150,
              // which is 1.5 s.
              one.addTransition({66150, {}});
              one.addTransition({1000, {}});
              set.addTrack(one);
              set.addTrack(two);
              createMusicSet(set);
              // The set was created as "t", so the lookup ignores case.
              ASSERT_TRUE(music.setMusicSet("T"));
              ASSERT_TRUE(music.setIntensity(1, false));
              int track = music.getTrackHandle();
              ASSERT_NE(track, 0);
              updateFor(500);
              ASSERT_TRUE(music.setIntensity(2, false));
              // The state goes from 1, requested, to 2, taken by the stream, and back to 0 when
              // level 2's track is reached. Another request is refused while it is 1.
              EXPECT_EQ(music.state, 1);
              EXPECT_FALSE(music.setIntensity(1, false));
              EXPECT_TRUE(logHas(
                  "CDynamicMusic::setIntensity - request to set intensity denied, it is locked or transitioning"));
              // The stream takes the request at its next poll; the state is
              // back at 0 once the stream has reached level 2's own track.
              gSound->update();
              EXPECT_EQ(music.state, 2);
              EXPECT_EQ(music.level, 2);
              // The slot's sample now describes the bridge, whose next track is level 2. The
              // std::string makes this a comparison of text and not of pointers.
              EXPECT_EQ(slotOf(track).sample->info.nextSample, std::string("music_dyn_t_2"));
              updateFor(5500);
              EXPECT_EQ(music.state, 0);
              // The same handle stays valid throughout: the stream changes tracks inside one
              // effect and does not start a new one.
              EXPECT_EQ(music.getTrackHandle(), track);
              EXPECT_TRUE(gSound->isSfxPlaying(track));
              music.stop();
            }),
            0);
  std::vector<int16_t> want(level1.begin(), level1.begin() + 66150);
  want.insert(want.end(), bridge.begin(), bridge.end());
  want.insert(want.end(), level2.begin(), level2.end());
  // The 20000 frames of a second pass show that level 2 loops without a gap.
  want.insert(want.end(), level2.begin(), level2.begin() + 20000);
  EXPECT_EQ(firstDifference(heardLeft(), want), -1);
}

}  // namespace

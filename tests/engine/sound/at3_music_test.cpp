// Tests of the ATRAC3plus music player.
#include "engine/sound/at3_music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "handheld/audio/mixer.h"
#include "handheld/audio/waveaudio.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/disc_fixture.h"
#include "tools/mkdisc/lib/music.h"

namespace {

using soundtest::countLines;
using soundtest::logHas;

// rfind with position 0 can match only at the start of the line, so this is a prefix test for
// messages whose endings vary.
bool anyLineStarts(const std::string& prefix) {
  for (const std::string& line : soundtest::logLines())
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// Puts good and unplayable tracks on the disc and collects the mixed output in out. The backend is
// given out's address; the base TearDown removes the backend before the members are destroyed.
class MusicTest : public soundtest::SoundDiscTest {
 protected:
  void SetUp() override {
    SoundDiscTest::SetUp();
    hh::host::setBackend(std::make_unique<soundtest::AudioCapture>(&out));
    // Left samples are positive and right ones negative, from 2 and -2 in frame 0. None is 0, so
    // silence can be told from music.
    song = soundtest::numberedFrames(132300, 2);  // 3 s, looped whole
    disc.addFile("at3kz6/song.at3", mkdisc::writePcmMusic({song, {}}));
    // Starts at 5001 instead of 2, so its first frame already differs from the song's.
    disc.addFile("at3kz6/other.at3", mkdisc::writePcmMusic({soundtest::numberedFrames(4410, 2, 5000), {}}));
    mkdisc::Atrac3plusMusic broken;
    broken.frames.assign(8, std::vector<uint8_t>(broken.frameBytes, 0xFF));
    disc.addFile("at3kz6/broken.at3", mkdisc::writeAtrac3plusMusic(broken));
    mkdisc::Atrac3plusMusic quiet;
    quiet.frames.assign(8, mkdisc::mutedAtrac3plusFrame(quiet.frameBytes));
    disc.addFile("at3kz6/quiet.at3", mkdisc::writeAtrac3plusMusic(quiet));
    auto slow = mkdisc::writePcmMusic({song, {}});
    // The low two bytes of the WAV header's little-endian sample rate: 0x5622 is 22050.
    slow[24] = 0x22, slow[25] = 0x56;  // 22,050 Hz
    disc.addFile("at3kz6/slow.at3", slow);
    // writeDisc leaves out samplelist.txt when there are no sample rows; this one makes sure the
    // list is written.
    addSample("beep", soundtest::numberedFrames(10));
    writeDisc();
  }

  // Flushes the mixer after the body but before the base class stops the music and the I/O thread,
  // so out is complete when the session ends.
  int run(const std::function<void()>& body) {
    return SoundDiscTest::run([&] {
      body();
      hh::audio::mixerFlushAll();
    });
  }

  // Stereo frames heard, from the first sound on.
  std::vector<int16_t> heard() const {
    // Steps by two samples to stay on a left one. If nothing was heard, the result is empty.
    size_t first = 0;
    while (first < out.size() && out[first] == 0) first += 2;
    return std::vector<int16_t>(out.begin() + static_cast<long>(first), out.end());
  }

  std::vector<int16_t> song;
  std::vector<int16_t> out;
};

TEST_F(MusicTest, ATrackLoopsAtTheMusicVolumeUntilStopped) {
  size_t halvedFrom = 0;
  ASSERT_EQ(run([&] {
              bringUp();
              setBackgroundMusic("song.at3");
              EXPECT_TRUE(logHas("Starting music song.at3"));
              EXPECT_TRUE(logHas("Music started."));
              EXPECT_TRUE(backgroundMusicThreadExists());
              sceKernelDelayThread(2000000);
              // Asked again: refused, and the track plays on.
              startMusic(nullptr, "song.at3");
              EXPECT_TRUE(logHas("Nope, I'm not going to double-start music song.at3"));
              sceKernelDelayThread(2000000);
              // Brings out up to the present moment before its size is taken; output still pending
              // would make the volume change seem to arrive late.
              hh::audio::mixerFlush(hh::audio::frameAt(hh::kernel::now()));
              halvedFrom = out.size();
              gSound->setChannelMixVolume(1, 0.5f);
              sceKernelDelayThread(1000000);
              stopBackgroundMusic();
              EXPECT_FALSE(backgroundMusicThreadExists());
              // Stopping ends the thread but keeps the name; only a null request, as in the next
              // test, clears it.
              EXPECT_STREQ(backgroundMusicName(), "song.at3");
            }),
            0);
  EXPECT_TRUE(logHas("Music finished through call. Exiting thread."));
  EXPECT_TRUE(logHas("Completed playback of at3 song.at3"));
  EXPECT_FALSE(logHas("Out of data to decode; forcing wait."));
  EXPECT_EQ(countLines("Starting music song.at3"), 1);
  auto h = heard();
  // Turns an index in h into one in out, which is what halvedFrom counts in.
  size_t offset = out.size() - h.size();
  // Asks for more than 264600 + 88200 samples, four seconds of a three-second track, so the loop
  // point is surely among them.
  ASSERT_GT(h.size(), song.size() + 44100 * 2u);
  // Whole, in order, round the loop; half as loud after the change, which is
  // heard within one output batch.
  size_t switched = 0;
  for (size_t i = 0; i + 1 < h.size(); i += 2) {
    // Wraps at the track's end: frame 132300 is compared with frame 0 again.
    size_t at = (i / 2) % (song.size() / 2);
    int16_t l = song[at * 2], r = song[at * 2 + 1];
    bool full = h[i] == l && h[i + 1] == r;
    // The shift rounds down, so 3 becomes 1 but -3 becomes -2.
    bool half = h[i] == (l >> 1) && h[i + 1] == (r >> 1);
    // Set once, at the first halved frame; from then on full volume counts as a failure.
    if (!switched && !full && half) switched = i + offset;
    // Both channels must be 0: frame 59999 holds 1 and -1, which halve to 0 and -1, so a left 0
    // alone can still be music.
    if (h[i] == 0 && h[i + 1] == 0 && i + offset > halvedFrom) break;  // drained
    ASSERT_TRUE(switched ? half : full) << "frame " << i / 2;
  }
  ASSERT_GT(switched, halvedFrom);
  // 8192 samples, or 4096 stereo frames.
  EXPECT_LE(switched - halvedFrom, 2u * 4096);
}

TEST_F(MusicTest, AMissingTrackLeavesThePlayingOneAndItsName) {
  // Static, so the sink's lambda can reach it without a capture; cleared because it would survive
  // a repeated run of the test.
  static std::string console;
  console.clear();
  hh::console::setSink([](const char* text) { console += text; });
  ASSERT_EQ(run([&] {
              bringUp();
              setBackgroundMusic("other.at3");
              sceKernelDelayThread(200000);
              // The file is looked up before the playing track is touched, so a failed request
              // changes neither the thread nor the name.
              setBackgroundMusic("missing.at3");
              EXPECT_TRUE(logHas("Could not get file info for at3kz6\\missing.at3; bail."));
              setBackgroundMusic("missing.at3");
              EXPECT_EQ(console, "kz6: the sound file at3kz6\\missing.at3 is not on the disc; it stays silent\n")
                  << "once, however often it is asked for";
              EXPECT_STREQ(backgroundMusicName(), "other.at3");
              EXPECT_TRUE(backgroundMusicThreadExists());
              // So the same name is still refused as a double start.
              startMusic(nullptr, "other.at3");
              EXPECT_TRUE(logHas("Nope, I'm not going to double-start music other.at3"));
              // Another track stops the first and starts from its beginning.
              setBackgroundMusic("song.at3");
              // Already logged when the call returns: the old track has finished before the new
              // request is done.
              EXPECT_TRUE(logHas("Completed playback of at3 other.at3"));
              sceKernelDelayThread(200000);
              setBackgroundMusic(nullptr);
              EXPECT_STREQ(backgroundMusicName(), "");
              EXPECT_FALSE(backgroundMusicThreadExists());
              setBackgroundMusic(nullptr);
            }),
            0);
  EXPECT_FALSE(anyLineStarts("Thread did not"));
  auto h = heard();
  // Also guards the std::equal below, which reads 8820 samples from h without checking its length.
  ASSERT_GT(h.size(), 4410u * 2);
  auto other = soundtest::numberedFrames(4410, 2, 5000);
  EXPECT_TRUE(std::equal(other.begin(), other.end(), h.begin()));
}

TEST_F(MusicTest, TracksTheDecoderCannotPlayEndTheirThread) {
  ASSERT_EQ(run([&] {
              bringUp();
              setBackgroundMusic("broken.at3");
              sceKernelDelayThread(300000);
              EXPECT_TRUE(logHas("AT3 decode error 0x80630030 (-1094995529): "));
              // Decoding failed on the first frame, before a sample was written.
              EXPECT_TRUE(logHas("\twrite position was 0, sample was 0"));
              EXPECT_TRUE(logHas("Completed playback of at3 broken.at3"));
              // The ended thread keeps its id until the next stop.
              EXPECT_TRUE(backgroundMusicThreadExists());
              startMusic(nullptr, "broken.at3");
              EXPECT_TRUE(logHas("Nope, I'm not going to double-start music broken.at3"));
              stopBackgroundMusic();
              EXPECT_FALSE(backgroundMusicThreadExists());

              setBackgroundMusic("slow.at3");
              sceKernelDelayThread(100000);
              EXPECT_TRUE(logHas("Unable to get atrac ID for slow.at3: 0x80630007"));

              // Muted ATRAC3plus frames go through the codec without a complaint.
              soundtest::logLines().clear();
              setBackgroundMusic("quiet.at3");
              sceKernelDelayThread(600000);
              stopBackgroundMusic();
              EXPECT_TRUE(logHas("Completed playback of at3 quiet.at3"));
              // Holds only because the log was cleared before this track; the broken one had left
              // the same line there.
              EXPECT_FALSE(logHas("AT3 decode error 0x80630030 (-1094995529): "));
            }),
            0);
  EXPECT_FALSE(anyLineStarts("Thread did not"));
  // Needs its own check: the prefix "Thread did not" does not match a line that starts with
  // "Thread flag".
  EXPECT_FALSE(anyLineStarts("Thread flag did not"));
}

}  // namespace

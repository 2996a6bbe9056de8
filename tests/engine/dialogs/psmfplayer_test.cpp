// The PSMF player over movies that tools/mkdisc writes: status, timing of the
// pictures on the virtual clock, sound blocks, the end, and files it refuses.
#include "handheld/mpeg/psmfplayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "handheld/mpeg/psmf_format.h"
#include "tests/engine/dialogs/dialogs_fixture.h"
#include "tools/mkdisc/lib/psmf.h"

namespace {

using dialogtest::PlatformTest;

// Each movie is built in memory by mkdisc, written under the disc folder, and opened by the player
// from its disc0 path. Sessions drive the player in its order of calls: sceMpegInit, create, set
// the movie, start, fetch data, stop or delete, sceMpegFinish. Time is the kernel's virtual clock,
// so what a fetch returns depends on the delays and vertical blanks waited for before it. The last
// test calls the library without a session and checks that order itself.
class PsmfPlayerTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    sceUtilityLoadAvModule(PSP_AV_MODULE_AVCODEC);
    sceUtilityLoadAvModule(PSP_AV_MODULE_MPEGBASE);
  }
  // The default name is the one startPlayer opens, so a test that writes under another name would
  // have to open it itself.
  void writeMovie(const std::vector<uint8_t>& bytes, const char* name = "MOVIE.PMF") {
    put(disc / "PSP_GAME/USRDIR" / name, std::string(bytes.begin(), bytes.end()));
  }
  // Create, set the movie and start; the player's handle.
  ScePsmfPlayer startPlayer(int* setResult = nullptr) {
    ScePsmfPlayerCreateData create{work.data(), static_cast<SceSize>(work.size()), 32};
    ScePsmfPlayer player = 0;
    EXPECT_EQ(scePsmfPlayerCreate(&player, &create), 0);
    // The result goes to the caller before the early return. A refused movie is never started, but
    // its player exists and the caller still has to delete it.
    const int rc = scePsmfPlayerSetPsmf(&player, "disc0:/PSP_GAME/USRDIR/MOVIE.PMF");
    if (setResult) *setResult = rc;
    if (rc < 0) return player;
    ScePsmfPlayerStartData start{SCE_PSMF_PLAYER_VIDEO_CODEC, 0, SCE_PSMF_PLAYER_AUDIO_CODEC, 0,
                                 SCE_PSMF_PLAYER_MODE_PLAY,   1};
    EXPECT_EQ(scePsmfPlayerStart(&player, &start, 0), 0);
    return player;
  }
  // 3 MB for the player to work in; the last test shows that 1,024 bytes are refused.
  std::vector<uint8_t> work = std::vector<uint8_t>(0x300000);
  // Rows are 512 pixels apart although the picture is 480 wide, so pixel (x, y) is at y * 512 + x.
  std::vector<uint32_t> frame = std::vector<uint32_t>(512 * 272);
};

// The lowest byte is enough, as the test pictures are grey.
int greyOf(uint32_t rgba) { return static_cast<int>(rgba & 0xFF); }

TEST_F(PsmfPlayerTest, PicturesComeOutOnTheMovieClockAndThePlayerFinishes) {
  mkdisc::PsmfMovie movie;
  movie.frames = 10;
  movie.frameRate = 30;
  writeMovie(mkdisc::writePsmf(movie));
  std::vector<int64_t> shownAt;
  std::vector<int> greys;
  int blocks = 0;
  // Two values for each sample, left and right interleaved.
  std::vector<int16_t> firstBlock(kPsmfAudioSamples * 2);
  session(
      [&] {
        ASSERT_EQ(sceMpegInit(), 0);
        ScePsmfPlayer player = startPlayer();
        ScePsmfPlayerInfo info{};
        ASSERT_EQ(scePsmfPlayerGetPsmfInfo(&player, &info), 0);
        EXPECT_EQ(info.playTime, 30000u);  // ten frames at 30 per second, in 90 kHz ticks
        EXPECT_EQ(info.videoStreams, 1);
        EXPECT_EQ(info.pcmStreams, 1);
        const uint64_t start = hh::kernel::now();
        // The limit of 200 turns ends the loop if the player never finishes. The movie lasts a
        // third of a second, about 20 blanks, so a working player stays far below it.
        for (int turn = 0; turn < 200 && scePsmfPlayerGetCurrentStatus(&player) == SCE_PSMF_PLAYER_STATUS_PLAYING;
             ++turn) {
          scePsmfPlayerUpdate(&player);
          ScePsmfPlayerVideoData video{512, frame.data(), 0};
          const int rc = scePsmfPlayerGetVideoData(&player, &video);
          if (rc == 0) {
            shownAt.push_back(static_cast<int64_t>(hh::kernel::now() - start));
            // Row 136, column 240 is the middle of the 480 by 272 picture.
            greys.push_back(greyOf(frame[136 * 512 + 240]));
            EXPECT_EQ(frame[0] >> 24, 0xFFu) << "opaque";
          } else {
            EXPECT_EQ(rc, SCE_PSMF_PLAYER_NO_DATA);
          }
          std::vector<int16_t> sound(kPsmfAudioSamples * 2);
          // The count goes up only when a block was delivered, and the copy is taken only for the
          // first. 14,700 / 2,048 is 7.2, so the eighth block is partly filled.
          if (scePsmfPlayerGetAudioData(&player, sound.data()) == 0 && blocks++ == 0) firstBlock = sound;
          // Waiting here is what moves the virtual clock on; without it the next picture would not
          // come due.
          sceDisplayWaitVblankStart();
        }
        EXPECT_EQ(scePsmfPlayerGetCurrentStatus(&player), SCE_PSMF_PLAYER_STATUS_FINISHED);
        // Stop takes the finished player back to standby with its movie still set; release and
        // delete then undo the set and create calls, and delete clears the handle.
        EXPECT_EQ(scePsmfPlayerStop(&player), 0);
        EXPECT_EQ(scePsmfPlayerGetCurrentStatus(&player), SCE_PSMF_PLAYER_STATUS_STANDBY);
        EXPECT_EQ(scePsmfPlayerReleasePsmf(&player), 0);
        EXPECT_EQ(scePsmfPlayerDelete(&player), 0);
        EXPECT_EQ(player, 0u);
        EXPECT_EQ(sceMpegFinish(), 0);
      },
      false);
  ASSERT_EQ(shownAt.size(), 10u);
  for (size_t i = 0; i < shownAt.size(); ++i) {
    // Frame i is due at i / 30 s and handed out at the first vertical blank after.
    EXPECT_GE(shownAt[i], static_cast<int64_t>(i) * 33333) << i;
    // For frame 3 the window runs from 99,999 to 117,002 microseconds. The 17,000 is a little more
    // than one refresh at 60 Hz.
    EXPECT_LT(shownAt[i], static_cast<int64_t>(i) * 33334 + 17000) << i;
    // The grey level identifies the frame: 16 for frame 0, 160 for frame 9. A skipped or repeated
    // picture would be off by 16, well beyond the tolerance of 3.
    EXPECT_NEAR(greys[i], 16 + 16 * static_cast<int>(i), 3) << i;
  }
  // 10 frames of sound: 14,700 samples in blocks of 2,048.
  EXPECT_EQ(blocks, 8);
  // The default tone: a square wave of 50-sample half periods, left and right opposed.
  EXPECT_EQ(firstBlock[0], 3000);
  EXPECT_EQ(firstBlock[1], -3000);
  // Index 100 is the left value of sample 50, the first of the second half period, so the sign has
  // turned.
  EXPECT_EQ(firstBlock[2 * 50], -3000);
  EXPECT_EQ(hh::mpeg::playerCount(), 0);
}

TEST_F(PsmfPlayerTest, PauseHoldsTheClockAndAStartedAgainMovieBeginsAgain) {
  mkdisc::PsmfMovie movie;
  movie.frames = 6;
  movie.sound = false;
  writeMovie(mkdisc::writePsmf(movie));
  session(
      [&] {
        ASSERT_EQ(sceMpegInit(), 0);
        ScePsmfPlayer player = startPlayer();
        ScePsmfPlayerVideoData video{512, frame.data(), 0};
        std::vector<int16_t> sound(kPsmfAudioSamples * 2);
        EXPECT_EQ(scePsmfPlayerGetAudioData(&player, sound.data()), SCE_PSMF_PLAYER_NO_DATA) << "a silent movie";
        ASSERT_EQ(scePsmfPlayerGetVideoData(&player, &video), 0);
        EXPECT_EQ(video.displayPts, 0);
        ASSERT_EQ(scePsmfPlayerChangePlayMode(&player, SCE_PSMF_PLAYER_MODE_PAUSE, 1), 0);
        // Half a second is longer than the whole movie of six frames, so a clock that ran on
        // during the pause would make a picture due at the next fetch.
        sceKernelDelayThread(500'000);
        EXPECT_EQ(scePsmfPlayerGetVideoData(&player, &video), SCE_PSMF_PLAYER_NO_DATA);
        ASSERT_EQ(scePsmfPlayerChangePlayMode(&player, SCE_PSMF_PLAYER_MODE_PLAY, 1), 0);
        EXPECT_EQ(scePsmfPlayerGetVideoData(&player, &video), SCE_PSMF_PLAYER_NO_DATA) << "frame 1 is 33 ms on";
        // Just over the 33.3 ms between frames, which brings frame 1 due at 3,000 ticks of 90 kHz.
        sceKernelDelayThread(34'000);
        ASSERT_EQ(scePsmfPlayerGetVideoData(&player, &video), 0);
        EXPECT_EQ(video.displayPts, 3000);

        EXPECT_EQ(scePsmfPlayerStop(&player), 0);
        // The movie is not set again: stopping keeps it, and a second start is enough.
        ScePsmfPlayerStartData start{SCE_PSMF_PLAYER_VIDEO_CODEC, 0, SCE_PSMF_PLAYER_AUDIO_CODEC, 0,
                                     SCE_PSMF_PLAYER_MODE_PLAY,   1};
        ASSERT_EQ(scePsmfPlayerStart(&player, &start, 0), 0);
        ASSERT_EQ(scePsmfPlayerGetVideoData(&player, &video), 0);
        EXPECT_EQ(video.displayPts, 0) << "from the beginning";
        EXPECT_NEAR(greyOf(frame[100 * 512 + 100]), 16, 3);

        ScePsmfPlayerStartData bad = start;
        bad.playSpeed = 2;
        EXPECT_EQ(scePsmfPlayerStart(&player, &bad, 0), hh::err::kPsmfBadStatus) << "already playing";
        video.frameWidth = 256;
        // Rows of 256 pixels cannot hold a 480 pixel picture. The argument error comes back
        // although frame 0 was just taken and no new picture is due.
        EXPECT_EQ(scePsmfPlayerGetVideoData(&player, &video), hh::err::kPsmfBadArgument);
        EXPECT_EQ(scePsmfPlayerDelete(&player), 0);
        EXPECT_EQ(sceMpegFinish(), 0);
      },
      false);
}

TEST_F(PsmfPlayerTest, DamagedMoviesAreRefused) {
  mkdisc::PsmfMovie movie;
  movie.frames = 3;
  const std::vector<uint8_t> good = mkdisc::writePsmf(movie);
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>& bytes);
  };
  // Each function spoils one thing in a good file. The two sizes become 0x7F7F7F7F, about 2.1
  // billion, which is past the end in either byte order. The last case leaves the header whole, so
  // the refusal has to come from the stream behind it.
  const Case cases[] = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"version", [](std::vector<uint8_t>& b) { b[4] = 9; }},
      {"header size past the end", [](std::vector<uint8_t>& b) { std::memset(&b[8], 0x7F, 4); }},
      {"stream size past the end", [](std::vector<uint8_t>& b) { std::memset(&b[12], 0x7F, 4); }},
      {"video codec", [](std::vector<uint8_t>& b) { b[16] = 7; }},
      {"cut header", [](std::vector<uint8_t>& b) { b.resize(40); }},
      {"no program stream",
       [](std::vector<uint8_t>& b) { std::fill(b.begin() + sizeof(hh::mpeg::PsmfHeader), b.end(), 0); }},
  };
  for (const Case& c : cases) {
    // A fresh copy, so that damage does not add up from case to case.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    writeMovie(bytes);
    int rc = 0;
    session(
        [&] {
          ASSERT_EQ(sceMpegInit(), 0);
          ScePsmfPlayer player = startPlayer(&rc);
          // A refused file leaves the player as it was after create, and it can still be deleted.
          EXPECT_EQ(scePsmfPlayerGetCurrentStatus(&player), SCE_PSMF_PLAYER_STATUS_INIT) << c.what;
          EXPECT_EQ(scePsmfPlayerDelete(&player), 0);
          sceMpegFinish();
        },
        false);
    EXPECT_EQ(rc, hh::err::kPsmfBadFile) << c.what;
  }
}

TEST_F(PsmfPlayerTest, TheLibraryNeedsItsModulesAndItsStart) {
  // Takes back the modules loaded in SetUp, so that sceMpegInit is seen to fail without them.
  hh::audio::resetAvModules();
  ScePsmfPlayerCreateData create{work.data(), static_cast<SceSize>(work.size()), 32};
  ScePsmfPlayer player = 0;
  EXPECT_EQ(sceMpegInit(), hh::err::kMpegNoModule);
  EXPECT_EQ(scePsmfPlayerCreate(&player, &create), hh::err::kMpegNotInitialised);
  sceUtilityLoadAvModule(PSP_AV_MODULE_AVCODEC);
  sceUtilityLoadAvModule(PSP_AV_MODULE_MPEGBASE);
  ASSERT_EQ(sceMpegInit(), 0);
  create.bufferSize = 1024;
  EXPECT_EQ(scePsmfPlayerCreate(&player, &create), hh::err::kPsmfNoMemory);
  // The failed create left no player behind, so the handle is still invalid.
  EXPECT_EQ(scePsmfPlayerGetCurrentStatus(&player), hh::err::kPsmfBadHandle);
  EXPECT_EQ(sceMpegFinish(), 0);
  EXPECT_EQ(sceMpegFinish(), hh::err::kMpegNotInitialised);
}

}  // namespace

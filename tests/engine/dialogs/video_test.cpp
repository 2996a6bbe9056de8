// The engine's movie player: a short movie plays to its end with its three
// threads, cross stops it, and every module is unloaded whatever happened.
#include "engine/psp/video.h"

#include <gtest/gtest.h>

#include <string>

#include "handheld/kernel/modules.h"
#include "tests/engine/dialogs/dialogs_fixture.h"
#include "tools/mkdisc/lib/psmf.h"

namespace {

using dialogtest::kPadCross;
using dialogtest::logged;
using dialogtest::PlatformTest;

// A movie of 12 frames is put on the disc as INTRO.PMF and played through playVideo in a session.
// The tests then read the frame counters, the sprites and presents the screen recorded, and the
// log. Failures are injected by module and pad presses by frame, both before the session starts.
// Each test ends with the same check that no module or player is left over.
class VideoTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    mkdisc::PsmfMovie movie;
    movie.frames = 12;
    const std::vector<uint8_t> bytes = mkdisc::writePsmf(movie);
    put(disc / "PSP_GAME/USRDIR/INTRO.PMF", std::string(bytes.begin(), bytes.end()));
  }

  // Goes through both AV modules and the whole range of network module numbers, then the player's
  // own modules: a negative id means not loaded, while the dummy module shows it with 0.
  static void expectNothingLoaded() {
    for (int m : {PSP_AV_MODULE_AVCODEC, PSP_AV_MODULE_MPEGBASE}) EXPECT_FALSE(hh::audio::isAvModuleLoaded(m)) << m;
    for (int m = PSP_NET_MODULE_COMMON; m <= PSP_NET_MODULE_SSL; ++m)
      EXPECT_FALSE(hh::utility::isNetModuleLoaded(m)) << m;
    EXPECT_LT(movieModuleId(0), 0);
    EXPECT_LT(movieModuleId(1), 0);
    EXPECT_EQ(movieDummyModuleId(), 0);
    EXPECT_EQ(hh::mpeg::playerCount(), 0);
  }
};

TEST_F(VideoTest, AShortMoviePlaysToItsEnd) {
  int result = 0;
  uint64_t took = 0;
  session(
      [&] {
        const uint64_t start = hh::kernel::now();
        result = playVideo("INTRO");
        took = hh::kernel::now() - start;
      },
      false);
  // A full playback returns -1 just as a missing movie does, so the result says nothing about
  // success; the counters below do.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(movieFramesDrawn(), 12);
  EXPECT_EQ(hh::mpeg::framesShown(), 12u);
  // 17,640 / 2,048 is 8.6, so the ninth block is partly filled.
  EXPECT_EQ(hh::mpeg::audioBlocksShown(), 9u);  // 17,640 samples
  // Twelve frames at 30 per second last 400,000 microseconds; a player that ignored the clock
  // would be done sooner.
  EXPECT_GE(took, 400'000u) << "played at its own pace";
  EXPECT_LT(took, 3'000'000u);
  // Every second frame is presented.
  EXPECT_EQ(screen.presents, 6);
  // Counts the full-screen pictures among the sprites. All 12 are drawn even though half as many
  // presents were made.
  int pictures = 0;
  for (const dialogtest::Sprite& s : screen.sprites)
    if (s.kind == dialogtest::Sprite::Raw && s.w == 480 && s.h == 272 && s.texWidth == 512) ++pictures;
  EXPECT_EQ(pictures, 12);
  expectNothingLoaded();
  for (const char* line : {"modules loaded, starting PSMF initialization\n", "avc   num = 1\n", "pcm   num = 1\n",
                           "play time = 36000\n", "starting PSMF player\n", "stopping player\n", "releasing psmf\n",
                           "deleting player\n", "ending MPEG\n", "unloading module psmf.prx\n"})
    EXPECT_TRUE(logged(line)) << line;
  EXPECT_FALSE(logged("fatal error")) << "nothing failed on the way";
}

TEST_F(VideoTest, CrossStopsTheMovie) {
  padFrom({{2, kPadCross}});  // from the second presented frame on
  int result = 0;
  session([&] { result = playVideo("INTRO"); }, false);
  EXPECT_EQ(result, -1);
  // The bounds are loose because the movie's threads may draw some frames before the press is
  // noticed.
  EXPECT_GE(movieFramesDrawn(), 2);
  EXPECT_LT(movieFramesDrawn(), 12);
  expectNothingLoaded();
}

TEST_F(VideoTest, AMissingMovieLoadsNothing) {
  int result = 0;
  session([&] { result = playVideo("NOSUCH"); }, false);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(logged("could not get file info for NOSUCH.pmf, aborting video\n"));
  // The file is looked up before any module is loaded, so there is nothing to undo.
  EXPECT_FALSE(logged("Loading relocatable module"));
  expectNothingLoaded();
}

TEST_F(VideoTest, AMovieModuleThatFailsToLoadLeavesNoneLoaded) {
  char mapped[256];
  // The failure is tied to the mapped path, so the name has to go through the same mapping as the
  // player's load.
  ASSERT_EQ(mapPlatformPath(mapped, "libpsmfplayer.prx", 0), 1);
  hh::kernel::injectModuleFailure(mapped, static_cast<int>(0x80020130u));
  session([&] { EXPECT_EQ(playVideo("INTRO"), -1); }, false);
  // Takes the failure back, so that it does not reach a later load of this module.
  hh::kernel::injectModuleFailure(mapped, 0);
  EXPECT_TRUE(logged("Could not load module libpsmfplayer.prx! video playback will not work.\n"));
  EXPECT_EQ(hh::mpeg::framesShown(), 0u);
  expectNothingLoaded();
}

TEST_F(VideoTest, ANetworkModuleFailureUnloadsTheOnesBefore) {
  hh::utility::injectNetModuleFailure(PSP_NET_MODULE_PARSEURI, static_cast<int>(0x80110a02u));
  ::testing::internal::CaptureStdout();
  session([&] { EXPECT_EQ(loadMovieNetModules(), static_cast<int>(0x80110a02u)); }, false);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // This message goes to standard output and not to the debug log, hence the capture around the
  // session.
  EXPECT_NE(out.find("sceUtilityLoadNetModule(SCE_UTILITY_NET_MODULE_PARSE_URI) failed. ret = 0x80110a02\n"),
            std::string::npos)
      << out;
  expectNothingLoaded();
}

TEST_F(VideoTest, PauseAndResumeRequests) {
  // Starts at -1, so a helper that never got to measure fails the check for 0.
  int framesWhilePaused = -1;
  session(
      [&] {
        // A helper above the movie's threads posts the requests.
        SceUID helper = sceKernelCreateThread(
            "movie remote",
            [](SceSize, void* arg) {
              // The kernel copies the argument block, and that block holds a pointer. arg
              // therefore points at an int pointer, and one dereference gives the address of
              // framesWhilePaused.
              auto* seen = *static_cast<int**>(arg);
              sceKernelDelayThread(100'000);
              setMovieControl(kMovieControlResume);  // ignored: not paused
              setMovieControl(kMovieControlPause);
              // Lets a frame that was already under way be drawn before counting starts.
              sceKernelDelayThread(50'000);
              const int before = movieFramesDrawn();
              // Longer than the whole 400 ms movie, so a pause that did not hold would show in the
              // count.
              sceKernelDelayThread(500'000);
              *seen = movieFramesDrawn() - before;
              setMovieControl(kMovieControlResume);
              return 0;
            },
            0x10, 4096, 0, nullptr);
        int* seen = &framesWhilePaused;
        // Passes the pointer variable itself as the block to copy, which is why its own address
        // and size are given.
        sceKernelStartThread(helper, sizeof seen, &seen);
        playVideo("INTRO");
      },
      false);
  EXPECT_EQ(framesWhilePaused, 0);
  EXPECT_EQ(movieFramesDrawn(), 12) << "the movie goes on after the resume";
  expectNothingLoaded();
}

}  // namespace

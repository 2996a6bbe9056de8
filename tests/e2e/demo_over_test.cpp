// The demo disc's game over on the program's real road: a pad that stops
// after the character select leaves the player standing on the ground until
// his lives and the continue offer are spent; then "GAME OVER" over the
// ground, the game over screen and the coin-check title (the credits remain,
// so the second score rank is skipped). And under a virtual X display the
// window shows the play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"

namespace {

namespace fs = std::filesystem;

// Play starts at flip 733; with nobody at the pad the lives and the continue
// offer are spent by flip 32,800, where "GAME OVER" stands on the HUD; the
// game over screen begins at 32,858 and the coin-check title at 33,180.
constexpr int kCaption = 32800, kOverScreen = 32900, kFrames = 33200;

TEST(DemoOver, LeftAloneAfterTheCharacterSelectTheGameEndsAndTheTitleReturns) {
#ifdef KZ6_SANITIZED
  GTEST_SKIP() << "33,200 flips outlast the sanitized build's time limit; the plain build plays them";
#endif
  const std::string dir = makeTempDir("demo-over");
  const std::string pad = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/demo_mission.pad";
  // Four bands: the same pictures in a fraction of the time.
  const Kz6Run run =
      runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "0x1", "--ge-threads", "4", "--input", pad, "--frames",
              std::to_string(kFrames), "--screenshot", std::to_string(kCaption) + ":" + dir + "/caption.png",
              "--screenshot", std::to_string(kOverScreen) + ":" + dir + "/over.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  size_t at = 0;
  for (const char* line : {"Scene_exec : code 4 ", "Scene_exec : code 16 ", "gsFsOpen : eset_0101.bin\n",
                           "Starting initial fill 'CNTCOUNT'", "Scene_exec : code 5 ",
                           "Starting music 14_gameover_44k.at3\n", "Scene_exec : code 11 "}) {
    const size_t next = run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  // Credits remain: the second score rank is not shown.
  EXPECT_EQ(run.out.find("Scene_exec : code 13 "), std::string::npos);
  for (const char* fault : {"OBJSET ERROR", "ETBL", "not made"})
    EXPECT_EQ(run.out.find(fault), std::string::npos) << fault;
  for (const char* shot : {"caption", "over"}) {
    SCOPED_TRACE(shot);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hh::display::readPng(dir + "/" + shot + ".png", pixels, w, h));
    // The game over screen is its caption on black, which the statistic
    // would take for blank; its golden picture holds it.
    if (std::string(shot) == "caption") {
      EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
    }
    kz6test::expectGoldenPicture("tests/e2e", std::string("demo_over_") + shot, pixels, w, h);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(DemoOver, UnderAVirtualDisplayTheWindowShowsThePlay) {
  if (!onPath("xvfb-run") || !onPath("xwd")) GTEST_SKIP() << "no xvfb-run or xwd";
  if (runKz6({"--help"}).out.find("Window controls") == std::string::npos) GTEST_SKIP() << "this build has no window";
  const std::string dir = makeTempDir("xvfb-play");
  // The mission's ground from its start; the dump comes a few seconds after
  // its event table opens (the banner over the ground, the player landing,
  // the HUD), however slow the start. The window's libraries keep memory to
  // the end, out of our reach, so the leak check is off for this run.
  const std::string log = dir + "/kz6.log";
  const std::string script = "ASAN_OPTIONS=detect_leaks=0 " + std::string(KZ6_BINARY) + " --ms " + dir +
                             "/ms --gpi 0x11 --test-stage 0 --frames 20000 --scale 2 > " + log +
                             " 2>&1 & pid=$!; i=0; until grep -q eset_0101.bin " + log +
                             " || [ $i -ge 600 ]; do sleep 0.1; i=$((i+1)); done; sleep 4; xwd -root -silent > " + dir +
                             "/root.xwd; kill $pid; wait $pid; true";
  const std::string command =
      "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 960x544x24' sh -c '" + script + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_NE(readFile(log).find("gsFsOpen : eset_0101.bin"), std::string::npos) << readFile(log);
  const std::vector<uint32_t> pixels = readXwd(dir + "/root.xwd");
  ASSERT_EQ(pixels.size(), 960u * 544u);
  EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

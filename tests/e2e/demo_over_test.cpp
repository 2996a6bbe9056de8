// The demo disc's game over on the program's real road: a pad that stops
// after the character select leaves the player standing on the ground until
// his lives and the continue offer are spent; then "GAME OVER" over the
// ground, the game over screen and the coin-check title (the credits remain,
// so the second score rank is skipped). And under a virtual X display the
// window shows the play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/notblank.h"

namespace {

namespace fs = std::filesystem;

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

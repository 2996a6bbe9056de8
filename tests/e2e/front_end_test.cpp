// The arcade game's front end on the demo disc, headless, on the real road:
// the coin-check title, the mode select and the character select after its
// entry animation at fixed flips, each a picture and the same as its golden
// one; left alone, the attract loop's round, its title and score rank; and
// under a virtual X display the window itself shows the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"

namespace {

namespace fs = std::filesystem;

// The pad of front_end.pad: the mode menu's cross starts the arcade game,
// START at 220 leaves the coin-check title, left at 290 and cross at 320 take
// the mission; the character select's entry animation is over by flip 540
// (its cross comes later: the in-process run follows it into play).
constexpr int kCoinCheck = 200, kModeSelect = 300, kCharSelect = 540;
// Flips at which the titles show their blinking credit caption (at
// kCoinCheck and kAttractTitle below it is off).
constexpr int kCoinCheckCaption = 160, kAttractCaption = 3780;

// The root mean square of the last second of a 16-bit stereo WAV at
// 44,100 Hz (0 when it has no such second).
double lastSecondLevel(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t data = b.find("data");
  const size_t frames = 44100;
  if (data == std::string::npos || b.size() < data + 8 + 4 * frames) return 0;
  double sum = 0;
  for (size_t at = b.size() - 4 * frames; at + 1 < b.size(); at += 2) {
    const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
    sum += static_cast<double>(v) * v;
  }
  return std::sqrt(sum / (2 * frames));
}

// The screenshot dir/NAME.png: a picture, and the same as its golden one.
void expectScreen(const std::string& dir, const std::string& name) {
  SCOPED_TRACE(name);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(hh::display::readPng(dir + "/" + name + ".png", pixels, w, h));
  EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
  kz6test::expectGoldenPicture("tests/e2e", "front_end_" + name, pixels, w, h);
}

// A title's credit caption blinks over the title's own pictures: where it
// stands (what differs between a flip that shows it and one that does not)
// the pictures leave the ground plain, with no text of their own under it.
void expectTheCaptionAloneInItsPlace(const std::string& shown, const std::string& hidden) {
  SCOPED_TRACE(hidden);
  const std::vector<uint32_t> on = screenshotPixels(shown), off = screenshotPixels(hidden);
  ASSERT_EQ(on.size(), 480u * 272u);
  ASSERT_EQ(off.size(), on.size());
  int x0 = 480, y0 = 272, x1 = -1, y1 = -1;
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x)
      if (on[static_cast<size_t>(y * 480 + x)] != off[static_cast<size_t>(y * 480 + x)])
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  ASSERT_GE(x1, 0) << "the caption did not blink";
  int lit = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint32_t p = off[static_cast<size_t>(y * 480 + x)];
      if (std::max({p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF}) > 160) ++lit;
    }
  EXPECT_LT(lit * 100, (x1 - x0 + 1) * (y1 - y0 + 1)) << "under the caption's box (" << x0 << ", " << y0 << ")-(" << x1
                                                      << ", " << y1 << ") the title shows " << lit << " light pixels";
}

TEST(FrontEnd, TheDemoDiscShowsItsScreensAtFixedFlips) {
  const std::string dir = makeTempDir("front-end");
  const std::string pad = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/front_end.pad";
  struct Shot {
    int flip;
    const char* name;
  };
  const Shot shots[] = {
      {kCoinCheck, "coin_check_title"}, {kModeSelect, "mode_select"}, {kCharSelect, "character_select"}};
  std::vector<std::string> args = {
      "--headless", "--ms", dir + "/ms", "--input",         pad, "--frames", std::to_string(kCharSelect),
      "--gpi",      "0x11", "--wav",     dir + "/sound.wav"};
  for (const Shot& s : shots)
    args.insert(args.end(), {"--screenshot", std::to_string(s.flip) + ":" + dir + "/" + s.name + ".png"});
  args.insert(args.end(), {"--screenshot", std::to_string(kCoinCheckCaption) + ":" + dir + "/caption.png"});
  Kz6Run run = runKz6(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The logos' set opens with the coin-check title, the select's set after it.
  const std::string log = run.out + run.err;
  const size_t adve = log.find("gsFsOpen : kz6_adve.pvm");
  ASSERT_NE(adve, std::string::npos) << log;
  EXPECT_NE(log.find("gsFsOpen : kz6_csel.pvm", adve), std::string::npos) << log;
  for (const Shot& s : shots) expectScreen(dir, s.name);
  expectTheCaptionAloneInItsPlace(dir + "/caption.png", dir + "/coin_check_title.png");
  // The select's music plays under the character select: the last second
  // of the sound is far from silent.
  EXPECT_NE(log.find("Starting music 01_select_44k.at3"), std::string::npos);
  EXPECT_GT(lastSecondLevel(dir + "/sound.wav"), 500.0);
  fs::remove_all(dir);
}

// Left alone after the mode menu, the coin-check title stands for its minute
// (to flip 3638); then the attract loop: the publisher logo, skipped the
// first time, the title, the demo from flip 4033, the score rank from 4849,
// the logo shown from 5651 and the title again from 6074. The pictures: the
// title once its fade is over, the score rank once its top three are in.
constexpr int kAttractTitle = 3800, kScoreRank = 5310, kRoundOver = 6100;

struct SceneLine {
  int code, flip;
};

// The screens as the sequencer began them, in order.
std::vector<SceneLine> scenesOf(const std::string& log) {
  std::vector<SceneLine> scenes;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int code = 0, step = 0, flip = 0;
    if (std::sscanf(line.c_str(), "Scene_exec : code %d at step %d, flip %d", &code, &step, &flip) == 3)
      scenes.push_back({code, flip});
  }
  return scenes;
}

TEST(FrontEnd, LeftAloneTheAttractLoopGoesRoundAndTwoRunsShowTheSameFrames) {
  const std::string dir = makeTempDir("attract");
  const std::string pad = padScript(dir, "pad.txt", {{30, "cross"}});
  auto args = [&](int run) {
    const std::string n = std::to_string(run);
    // Two bands each: the pictures are the same for any number, in half the time.
    std::vector<std::string> a = {"--headless", "--ms", dir + "/ms" + n, "--input", pad,
                                  "--gpi",      "0x11", "--ge-threads",  "2"};
    a.insert(a.end(), {"--frames", std::to_string(kRoundOver), "--frame-log", dir + "/frames" + n + ".log"});
    if (run == 0)
      a.insert(a.end(), {"--screenshot", std::to_string(kAttractTitle) + ":" + dir + "/attract_title.png",
                         "--screenshot", std::to_string(kScoreRank) + ":" + dir + "/score_rank.png", "--screenshot",
                         std::to_string(kAttractCaption) + ":" + dir + "/caption.png"});
    return a;
  };
  // Side by side: the two runs take the time of one.
  auto [first, second] = runKz6Pair(args(0), args(1), 280);
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;

  // Coin-check title, logo, title, demo, score rank, logo, title: codes 11,
  // 1, 2, 8, 6, 1, 2.
  const std::string log = first.out + first.err;
  const std::vector<SceneLine> scenes = scenesOf(log);
  const std::vector<int> round = {11, 1, 2, 8, 6, 1, 2};
  std::vector<int> codes;
  for (const SceneLine& s : scenes) codes.push_back(s.code);
  ASSERT_EQ(codes, round) << log;
  EXPECT_LE(scenes[2].flip - scenes[1].flip, 1) << "the first logo is skipped";
  EXPECT_GT(scenes[6].flip - scenes[5].flip, 120) << "the second logo is shown";
  // The demo plays its stage (stage 7's first area, event table 11) for
  // longer than its start.
  const size_t demoAt = log.find("Scene_exec : code 8");
  EXPECT_NE(log.find("gsFsOpen : eset_0302.bin", demoAt), std::string::npos);
  EXPECT_GT(scenes[4].flip - scenes[3].flip, 600);
  EXPECT_EQ(log.find("OBJSET ERROR"), std::string::npos);

  const std::string frames = readFile(dir + "/frames0.log");
  EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), kRoundOver);
  EXPECT_EQ(frames, readFile(dir + "/frames1.log")) << "two runs showed different frames";
  expectScreen(dir, "attract_title");
  expectTheCaptionAloneInItsPlace(dir + "/caption.png", dir + "/attract_title.png");
  expectScreen(dir, "score_rank");
  fs::remove_all(dir);
}

TEST(FrontEnd, UnderAVirtualDisplayTheWindowShowsTheTitle) {
  if (!onPath("xvfb-run") || !onPath("xwd")) GTEST_SKIP() << "no xvfb-run or xwd";
  if (runKz6({"--help"}).out.find("Window controls") == std::string::npos) GTEST_SKIP() << "this build has no window";
  const std::string dir = makeTempDir("xvfb");
  const std::string pad = padScript(dir, "pad.txt", {{30, "cross"}});
  // A screen the size of the window at scale 2, so that the dump is the
  // window. The dump comes a second after the front end's set opens (the
  // coin-check title then stands for a minute), however slow the start;
  // then the program is stopped. The window's libraries keep memory to the
  // end, out of our reach, so the leak check is off for this run.
  const std::string log = dir + "/kz6.log";
  const std::string script = "ASAN_OPTIONS=detect_leaks=0 " + std::string(KZ6_BINARY) + " --ms " + dir +
                             "/ms --gpi 0x11 --input " + pad + " --frames 20000 --scale 2 > " + log +
                             " 2>&1 & pid=$!; i=0; until grep -q kz6_adve.pvm " + log +
                             " || [ $i -ge 600 ]; do sleep 0.1; i=$((i+1)); done; sleep 1; xwd -root -silent > " + dir +
                             "/root.xwd; kill $pid; wait $pid; true";
  const std::string command =
      "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 960x544x24' sh -c '" + script + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<uint32_t> pixels = readXwd(dir + "/root.xwd");
  ASSERT_EQ(pixels.size(), 960u * 544u);
  EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
  fs::remove_all(dir);
}

}  // namespace

// A replay: the mode menu under a scripted pad, checked flip by flip against a
// stored frame log, and run twice to show that a run is repeatable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "handheld/font/font.h"
#include "run_kz6.h"
#include "shell_runs.h"

namespace {

namespace fs = std::filesystem;

TEST(Replay, ModeMenuUnderAScriptedPadMatchesItsFrameLog) {
  bool font = false;
  for (const std::string& f : hh::font::fontFiles()) font = font || fs::is_regular_file(f);
  if (!font) GTEST_SKIP() << "the frames hold text, and no system font file is installed";

  const std::string dir = makeTempDir("replay");
  // Down to "Host Network Game", down to "Join Network Game", back up.
  const std::string pad = padScript(dir, "pad.txt", {{40, "down"}, {55, "down"}, {70, "up"}});
  std::string logs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string log = dir + "/frames" + std::to_string(i) + ".log";
    Kz6Run run = runKz6(
        {"--headless", "--ms", dir + "/ms" + std::to_string(i), "--input", pad, "--frames", "90", "--frame-log", log});
    ASSERT_EQ(run.status, 0) << run.err;
    logs[i] = readFile(log);
  }
  EXPECT_EQ(logs[0], logs[1]) << "two runs of the same script showed different frames";

  const std::string golden = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/golden/mode_menu_replay.log";
  const char* update = std::getenv("KZ6_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(fs::path(golden).parent_path());
    std::ofstream(golden, std::ios::binary) << logs[0];
  }
  const std::string want = readFile(golden);
  ASSERT_FALSE(want.empty()) << "missing golden " << golden << " (run with KZ6_UPDATE_GOLDEN=1 to write it)";
  EXPECT_EQ(logs[0], want);

  // The GE's reference rasterizer, and the fast one on four bands, show the
  // same frames.
  for (const std::vector<std::string>& ge :
       {std::vector<std::string>{"--ge-reference"}, std::vector<std::string>{"--ge-threads", "4"}}) {
    const std::string log = dir + "/frames-" + ge[0].substr(2) + ".log";
    std::vector<std::string> args = {
        "--headless", "--ms", dir + "/ms-" + ge[0].substr(2), "--input", pad, "--frames", "90", "--frame-log", log};
    args.insert(args.end(), ge.begin(), ge.end());
    Kz6Run run = runKz6(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(log), want) << ge[0];
  }
  fs::remove_all(dir);
}

}  // namespace

// The demo disc played to its end: the last mission opens in the last yard,
// whose bank list streams its shield soldiers and the last result window's
// bank; its waves behind the scroll locks, its exit to the aliens' area (the
// captive alien rescued on the way), its boss (0xb7, a stand-in still),
// the stage result, the all-over screen (its tally named by the defaults)
// and, in play mode 2, the staff roll, with no bank missing on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_kz6.h"
#include "shell_runs.h"

namespace {

namespace fs = std::filesystem;

// START, the choice confirmed; a walk to the right firing through the
// yard's waves and the aliens'; then square pressed every 8 flips while the
// tally's name entry opens (about flip 2,800), which takes the name as it
// stands. The staff roll starts near flip 3,240.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f <= 1600; f += 12)
    pad += std::to_string(f) + " square+right\n" + std::to_string(f + 3) + " right\n";
  pad += "1610 -\n";
  for (int f = 2840; f <= 3000; f += 8) pad += std::to_string(f) + " square\n" + std::to_string(f + 2) + " -\n";
  return pad;
}
constexpr int kFrames = 3300;
// The all-over screen (from flip 1,961) has faded its caption in by flip
// 2,298, before the tally prints; by 3,100 the tally stands whole.
constexpr int kCaptionIn = 2298, kTallied = 3100;

TEST(DemoEnd, TheLastMissionEndsInTheAllOverScreenAndTheStaffRoll) {
#ifdef KZ6_SANITIZED
  GTEST_SKIP() << "3,300 flips of the last mission are left to the plain build";
#endif
  const std::string dir = makeTempDir("demo-end");
  std::ofstream(dir + "/pad.txt") << padScript();
  const Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "0x1", "--test-stage", "4", "--play-mode", "2",
                             "--input", dir + "/pad.txt", "--frames", std::to_string(kFrames), "--screenshot",
                             std::to_string(kCaptionIn) + ":" + dir + "/caption.png", "--screenshot",
                             std::to_string(kTallied) + ":" + dir + "/tallied.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  size_t at = 0;
  for (const char* line :
       {"ADXF_LoadPartitionNw : KZ6_0506.afs as id 0\n", "gsFsOpen : eset_0501.bin\n", "Spawning enemy: 0xd8\n",
        "Spawning enemy: 0x2a\n", "Spawning enemy: 0xd1\n", "Spawning enemy: 0x2e\n", "Spawning enemy: 0x2d\n",
        "Spawning enemy: 0xcd\n", "gsFsOpen : eset_0505.bin\n", "Horyo_count : player 1 shows 1, rescued 1\n",
        "Spawning enemy: 0xb7\n", "STAGE_BONUS_TASK : player 1 ", "Scene_exec : code 14 ", "gsFsOpen : kz6_allo.pvm\n",
        "Ranking_register : play mode 2 ", "Scene_exec : code 7 ", "gsFsOpen : kz6_stff.pvm\n"}) {
    const size_t next = run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  for (const char* fault : {"OBJSET ERROR", "ETBL", "Enemy_Task_Table"})
    EXPECT_EQ(run.out.find(fault), std::string::npos) << fault;
  // The tally prints over none of the caption: each pixel the caption lights
  // below the picture (its half-faded letters on black) stays as it was.
  const std::vector<uint32_t> caption = screenshotPixels(dir + "/caption.png"),
                              tallied = screenshotPixels(dir + "/tallied.png");
  ASSERT_EQ(caption.size(), 480u * 272u);
  ASSERT_EQ(tallied.size(), caption.size());
  int lit = 0, covered = 0;
  for (size_t i = 160 * 480; i < caption.size(); ++i) {
    const uint32_t p = caption[i];
    if (std::max({p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF}) <= 40) continue;
    ++lit;
    if (tallied[i] != p) ++covered;
  }
  EXPECT_GT(lit, 500) << "no caption below the picture";
  EXPECT_EQ(covered, 0) << "of the caption's " << lit << " pixels";
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

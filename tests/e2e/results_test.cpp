// A stage cleared on the program's real road: stage 0 is one area of flat
// ground whose event table opens with the mission's start banner, places two
// kneeling prisoners ahead of the player and, behind a scroll lock, the first
// boss, which clears the stage at once. Player 1 joins with START, walks right
// and fires: its shots free the prisoners and it walks into both; the stage
// result tallies them into its window, the mission's complete banner follows
// and the next mission's event table is read. Two runs side by side.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "handheld/display/png.h"
#include "run_kz6.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"

namespace {

// Flat ground 96 px high.
char flatGround(int, int row, int, int rows) { return 8 * (rows - row) <= 96 ? '#' : '.'; }

// Stage 0 is one area with event table 1; the players enter standing and the
// camera follows them.
std::string stageText() {
  std::string t = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), flatGround);
  return demo_variant::withFirstStageArea(demo_variant::withStandingEntryAndFollow(t),
                                          "0 3 0 0 1 0 2 \"1-01:RESULTS\" 0");
}

// The banner, two kneeling prisoners ahead of the player (facing it, running
// off to the right once rescued), then the boss a while after the scroll is
// locked.
std::string eventTable() {
  return "wait 0\n"
         "spawn id=0xd8 params=1\n"
         "spawn id=0xbc flags=3 x=200 y=200 params=0,0,1,0,0,0,1\n"
         "spawn id=0xbc flags=3 x=240 y=200 params=0,0,1,0,0,0,1\n"
         "lock 160\n"
         "frames 120\n"
         "spawn id=0xb3\n"
         "frames 0\n";
}

const std::string& disc() {
  static const std::string path = [] {
    const std::string d = demo_variant::scratchDir("results-text");
    std::ofstream(d + "/stage.txt") << stageText();
    std::ofstream(d + "/banks.txt") << demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"),
                                                               {{69, fixture_banks::prisonerBank()}},
                                                               fixture_banks::prisonerHitSets(0));
    std::ofstream(d + "/progdata.txt") << demo_variant::withRowsFirst(
        demo_variant::sourceText("progdata.txt"), "Hit_Def_Table", fixture_banks::prisonerHitRows());
    std::ofstream(d + "/events.txt") << eventTable();
    return demo_variant::writeVariant("results-disc", {{"< progdata.txt ", "< " + d + "/progdata.txt "},
                                                       {"content/banks.txt", d + "/banks.txt"},
                                                       {"content/stage.txt", d + "/stage.txt"},
                                                       {"file eset_0101.bin < content/game/eset_0101.bin",
                                                        "eset eset_0101.bin < " + d + "/events.txt"}});
  }();
  return path;
}

// The banner stands whole at flip 500; the next mission's table is read
// before 680.
constexpr int kBannerShot = 500, kFrames = 680;

// START, the choice confirmed; then a walk to the right with square pressed
// every 12 frames.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f < 400; f += 12) pad += std::to_string(f) + " square+right\n" + std::to_string(f + 3) + " right\n";
  return pad + "400 -\n";
}

void expectShot(const std::string& path, const std::string& golden) {
  SCOPED_TRACE(path);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(hh::display::readPng(path, pixels, w, h));
  EXPECT_TRUE(kz6test::looksLikeAPicture(pixels));
  kz6test::expectGoldenPicture("tests/e2e", golden, pixels, w, h);
}

TEST(Results, AClearedStageTalliesItsPrisonersAndTheNextMissionLoads) {
  const std::string shots = demo_variant::scratchDir("results-shots");
  const std::vector<std::string> more = {"--gpi", "0x1", "--screenshot",
                                         std::to_string(kBannerShot) + ":" + shots + "/banner-{run}.png"};
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(disc(), "results", padScript(), kFrames, more);
  ASSERT_EQ(run.run.status, 0);
  const std::string& out = run.run.out;

  // In this order: the start banner, both prisoners, the boss, the stage
  // result, the next mission.
  size_t at = 0;
  for (const char* line :
       {"Spawning enemy: 0xd8\n", "Spawning enemy: 0xbc\n", "Spawning enemy: 0xbc\n", "Spawning enemy: 0xb3\n",
        "STAGE_BONUS_TASK : player 1 adds 20000, prisoners left 0 and 0\n", "gsFsOpen : eset_0201.bin\n"}) {
    const size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  EXPECT_EQ(out.find("STAGE_BONUS_TASK : player 2"), std::string::npos) << "player 2 never joined";
  EXPECT_EQ(out.find("not made"), std::string::npos);
  // The prisoners were rescued and saluted before they ran off.
  EXPECT_NE(run.trace.find(" E BC rescue "), std::string::npos);
  EXPECT_NE(run.trace.find(" E BC salute "), std::string::npos);
  for (const char* n : {"1", "2"}) {
    expectShot(shots + "/banner-" + n + ".png", "results_mission_complete");
  }
}

}  // namespace

// A stage cleared on the program's real road: stage 0 is one area of flat
// ground on background area 1 (whose bank list holds the drilling machine's)
// whose event table opens with the mission's start banner, places two
// kneeling prisoners ahead of the player and, behind a scroll lock, the first
// boss on one hit point. Player 1 joins with START, walks right and fires:
// its shots free the prisoners and it walks into both, and one shot downs the
// machine, which runs its phase change and its defeat; the stage result
// tallies the prisoners into its window, the mission's complete banner
// follows and the next mission's event table is read. Two runs side by side.
// The last stage, rescued in its first area and cleared in its second, ends
// the game in play mode 2 through the mission all-over screen, whose tally
// takes the player's name, and the staff roll.
#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/game/boss/boss_banks.h"

namespace {

// Flat ground 96 px high.
char flatGround(int, int row, int, int rows) { return 8 * (rows - row) <= 96 ? '#' : '.'; }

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
         "spawn id=0xb3 flags=3 x=280 y=200\n"
         "frames 0\n";
}

// A disc with the stage text, the prisoners' bank and damage boxes, and the
// event tables (file, text) in place of the demo's; `more` further changes
// of its description.
std::string prisonerDisc(const std::string& name, const std::string& stage,
                         const std::vector<std::pair<std::string, std::string>>& events,
                         std::vector<std::pair<std::string, std::string>> more = {}) {
  const std::string d = demo_variant::scratchDir(name + "-text");
  std::ofstream(d + "/stage.txt") << stage;
  std::ofstream(d + "/banks.txt") << demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"),
                                                             {{69, fixture_banks::prisonerBank()}},
                                                             fixture_banks::prisonerHitSets(0));
  std::ofstream(d + "/progdata.txt") << demo_variant::withRowsFirst(demo_variant::sourceText("progdata.txt"),
                                                                    "Hit_Def_Table", fixture_banks::prisonerHitRows());
  more.push_back({"< progdata.txt ", "< " + d + "/progdata.txt "});
  more.push_back({"content/banks.txt", d + "/banks.txt"});
  more.push_back({"content/stage.txt", d + "/stage.txt"});
  for (const auto& [file, text] : events) {
    std::ofstream(d + "/" + file + ".txt") << text;
    more.push_back({"file " + file + " < content/game/" + file, "eset " + file + " < " + d + "/" + file + ".txt"});
  }
  return demo_variant::writeVariant(name + "-disc", more);
}

// The machine on one hit point (threshold 0): a first hit takes it through
// its phase change to its defeat.
std::string oneHitLevels() {
  return boss_test::levelsWith(boss_test::levelTableBody(demo_variant::sourceText("progdata.txt")), {{55, 1}, {56, 0}});
}

const std::string& disc() {
  static const std::string path = soldier_disc::write(
      {"results-disc", flatGround, "1-01:RESULTS", fixture_banks::machineBanks(), fixture_banks::machineHitSets(),
       fixture_banks::machineHitRows(), eventTable(), 1, oneHitLevels()});
  return path;
}

// The machine is down by flip 370; the window has tallied both prisoners at
// 490; the banner stands whole at 580; the next mission's table is read
// before 820.
constexpr int kWindowShot = 490, kBannerShot = 580, kFrames = 820;

// START, the choice confirmed; then a walk to the right with square pressed
// every 12 frames.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f < 400; f += 12) pad += std::to_string(f) + " square+right\n" + std::to_string(f + 3) + " right\n";
  return pad + "400 -\n";
}

TEST(Results, AClearedStageTalliesItsPrisonersAndTheNextMissionLoads) {
  const std::string shots = demo_variant::scratchDir("results-shots");
  const std::vector<std::string> more = {
      "--gpi",        "0x1",
      "--screenshot", std::to_string(kWindowShot) + ":" + shots + "/window-{run}.png",
      "--screenshot", std::to_string(kBannerShot) + ":" + shots + "/banner-{run}.png"};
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
    demo_variant::expectShot(shots + "/window-" + n + ".png", "results_tallied_window");
    demo_variant::expectShot(shots + "/banner-" + n + ".png", "results_mission_complete");
  }
}

// Stage 4, the last, in two areas: the first on background area 0 (whose
// banks hold the prisoners'), a kneeling prisoner by the arrival point and,
// behind a scroll lock, the step to the next area; the second on background
// area 20 (laid out as area 0, from its own page file), whose banks hold the
// code names its result shows, and the boss.
std::string lastStageText() {
  std::string t = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), flatGround);
  t = demo_variant::withStandingEntryAndFollow(t);
  t = demo_variant::replaced(t,
                             "  3 3 0 0 20 0 2 \"5-01:FIELD\" 0 \\\n  3 3 0 0 21 0 8 \"5-02:FIELD\" 0 \\\n"
                             "  3 3 0 0 22 0 8 \"5-03:FIELD\" 0 \\\n  3 3 0 0 23 0 8 \"5-04:FIELD\" 0 \\\n"
                             "  3 3 0 0 24 0 8 \"5-05:FIELD\" 0 \\\n  3 3 0 0 25 0 8 \"5-06:FIELD\" 0 \\\n"
                             "  3 1 0 0 20 0 2 \"5-01:FIELD\" 0 \\\n",
                             "  0 3 0 0 20 0 2 \"5-01:RESCUE\" 0 \\\n  3 3 0 0 21 0 2 \"5-02:LAST\" 20 \\\n");
  // Background area 20 takes area 0's row.
  const size_t table = t.find("[Bg_Area_Table]\n") + 16;
  const size_t area1 = t.find("\n0xFFFF ", table) + 1;
  const std::string area0 = t.substr(table, area1 - table);
  size_t row20 = area1;
  for (int row = 1; row < 20; ++row) row20 = t.find('\n', row20) + 1;
  return t.replace(row20, t.find('\n', row20) + 1 - row20, area0);
}

std::string rescueEventTable() {
  return "wait 0\n"
         "spawn id=0xbc flags=3 x=200 y=200 params=0,0,1,0,0,0,1\n"
         "lock 160\n"
         "frames 200\n"
         "spawn id=0xdd params=0,0,1,0\n"
         "frames 0\n";
}
std::string lastEventTable() { return "wait 0\nframes 60\nspawn id=0xb7\nframes 0\n"; }

const std::string& lastStageDisc() {
  static const std::string path = prisonerDisc(
      "last-stage", lastStageText(), {{"eset_0501.bin", rescueEventTable()}, {"eset_0502.bin", lastEventTable()}},
      {{"  file KZ6_0101.afs < content/game/KZ6_0101.afs\n",
        "  file KZ6_0101.afs < content/game/KZ6_0101.afs\n  file KZ6_0503.afs < content/game/KZ6_0101.afs\n"}});
  return path;
}

// The rescue and the clear, then the tally's name entry (open from about
// flip 1700): B, confirmed; thirteen letters on to O, confirmed; thirteen
// back to B, confirmed; the end mark confirmed. START is held once the staff
// roll runs.
std::string lastStagePad() {
  std::string pad = padScript();
  std::vector<const char*> steps = {"right", "square"};
  steps.insert(steps.end(), 13, "right");
  steps.push_back("square");
  steps.insert(steps.end(), 13, "left");
  steps.insert(steps.end(), {"square", "square"});
  int f = 1710;
  for (const char* s : steps) {
    pad += std::to_string(f) + " " + s + "\n" + std::to_string(f + 2) + " -\n";
    f += 4;
  }
  return pad + "2300 start\n2400 -\n";
}

// The last stage's result window shows the code names from its own bank; the
// game ends through the all-over screen, where the player names the score,
// and the staff roll, which START cuts short, into the game over and the
// title again (credits are in, so the second ranking screen is skipped).
TEST(Results, TheLastStageEndsTheGameThroughTheAllOverScreenAndTheStaffRoll) {
  const std::string dir = demo_variant::scratchDir("last-stage-run");
  std::ofstream(dir + "/pad.txt") << lastStagePad();
  const Kz6Run run = runKz6({"--headless", "--disc", lastStageDisc(), "--ms", dir + "/ms", "--gpi", "0x1",
                             "--test-stage", "4", "--play-mode", "2", "--input", dir + "/pad.txt", "--frames", "3650"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  size_t at = 0;
  for (const char* line :
       {"Spawning enemy: 0xbc\n", "Spawning enemy: 0xdd\n", "gsFsOpen : eset_0502.bin\n", "Spawning enemy: 0xb7\n",
        "STAGE_BONUS_TASK : player 1 adds 10000, prisoners left 0 and 0\n", "Scene_exec : code 14 ",
        "gsFsOpen : kz6_allo.pvm\n", "Ranking_register : play mode 2 place 11 holds BOB 10100\n",
        "Scene_exec : code 7 ", "gsFsOpen : kz6_stff.pvm\n", "Scene_exec : code 5 ", "Scene_exec : code 11 "}) {
    const size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  EXPECT_EQ(out.find("Scene_exec : code 13 "), std::string::npos);
  EXPECT_EQ(out.find("Ranking_register", out.find("Ranking_register") + 1), std::string::npos) << "one player, once";
  EXPECT_EQ(out.find("OBJSET ERROR"), std::string::npos);
}

}  // namespace

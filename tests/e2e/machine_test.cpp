// The drilling machine on a fixture disc: stage 0 plays background area 1,
// whose bank list holds bank 114, on flat ground with a raised floor at its
// left end where the player stands; the machine's bank is its tests' short
// animations, and its level rows are cut (hit points and threshold, the
// pause, the icicles' interval) so the player's steady fire brings the
// threshold after one round of phase 1's attacks and the defeat after one
// round of phase 2's. Player 1 joins with START, steps back onto the raised
// floor and fires. The trace shows the body through the blade's, cannon's
// and shooter's attacks, the phase change, phase 2 with its arms and
// icicles, and the defeat; the stage result follows. Two runs side by side
// give the same trace and frames, both golden.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/game/boss/boss_banks.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge: the ground 96 high, 32 more left of
// kRaisedTo, where the missile cars stop and the player stands out of the
// shells' reach.
constexpr int kRaisedTo = 120;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, height = 8 * (rows - row);
  const int top = x < kRaisedTo ? 128 : 96;
  return height <= top ? '#' : '.';
}

// The machine comes a while after the player is in, right of the view's
// middle.
std::string eventTable() { return "wait 0\nframes 200\nspawn id=0xb3 flags=0 x=352 y=200\nframes 0\n"; }

// The demo's level rows with the machine's cut: 55 hit points, 56 the
// threshold, 57 the pause, 58 the icicles' interval.
std::string levels() {
  return boss_test::levelsWith(boss_test::levelTableBody(demo_variant::sourceText("progdata.txt")),
                               {{55, 2050}, {56, 1650}, {57, 30}, {58, 40}});
}

const std::string& disc() {
  static const std::string path = soldier_disc::write({"machine-disc", cellArt, "1-02:MACHINE",
                                                       fixture_banks::machineBanks(), fixture_banks::machineHitSets(),
                                                       fixture_banks::machineHitRows(), eventTable(), 1, levels()});
  return path;
}

// The machine is down at flip 1526; the stage result opens before 1600.
constexpr int kFrames = 1600;

// START, the choice confirmed; a step back left onto the raised floor, a
// turn to the right, then square every 12 frames.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n150 left\n196 -\n200 right\n202 -\n";
  for (int f = 210; f < kFrames; f += 12) pad += std::to_string(f) + " square\n" + std::to_string(f + 3) + " -\n";
  return pad;
}

// The body's line of each frame: its step and its fight's state.
struct BodyLine {
  long frame;
  std::string step;
  int state;
};
std::vector<BodyLine> bodyLines(const std::string& trace) {
  std::vector<BodyLine> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = demo_variant::fields(line);
    if (f.size() < 16 || f[1] != "E" || f[2] != "B3" || f[11] != "hp" || f[13] != "st") continue;
    out.push_back({std::stol(f[0]), f[3], std::stoi(f[14])});
  }
  return out;
}

TEST(Machine, ThePhasesAttacksChangeArmsIciclesAndDefeatReachTheStageResult) {
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc(), "machine", padScript(), kFrames, {"--gpi", "0x1", "--play-mode", "2"});
  ASSERT_EQ(run.run.status, 0);
  const std::string& out = run.run.out;
  const size_t spawned = out.find("Spawning enemy: 0xb3\n");
  ASSERT_NE(spawned, std::string::npos);
  EXPECT_NE(out.find("STAGE_BONUS_TASK : player 1 ", spawned), std::string::npos);
  for (const char* fault : {"OBJSET ERROR", "not made", "has no animation"})
    EXPECT_EQ(out.find(fault), std::string::npos) << out.substr(out.rfind('\n', out.find(fault)) + 1, 80);

  // The body's steps and states, each change once, in order: phase 1's
  // blade, cannon and shooter; the change; phase 2's shooter, upper arm,
  // shooter, lower arm, shooter, ceiling arm with its icicles and the
  // settling after it; the defeat in the next shooter attack.
  std::vector<std::string> seen;
  for (const BodyLine& l : bodyLines(run.trace)) {
    const std::string s = l.step + " " + std::to_string(l.state);
    if (seen.empty() || seen.back() != s) seen.push_back(s);
  }
  const std::vector<std::string> want = {
      "Boss01_fight1 0",       "Boss01_fight1 7",     "Boss01_fight1 0",  "Boss01_fight1 8",  "Boss01_fight1 0",
      "Boss01_fight1 9",       "Boss01_fight1 0",     "Boss01_change 0",  "Boss01_change 16", "Boss01_change_end 17",
      "Boss01_fight2 0",       "Boss01_fight2 13",    "Boss01_fight2 0",  "Boss01_fight2 11", "Boss01_fight2 0",
      "Boss01_fight2 13",      "Boss01_fight2 0",     "Boss01_fight2 12", "Boss01_fight2 0",  "Boss01_fight2 13",
      "Boss01_fight2 0",       "Boss01_fight2 10",    "Boss01_fight2 3",  "Boss01_fight2 0",  "Boss01_fight2 13",
      "Boss01_death_start 13", "Boss01_death_step 13"};
  EXPECT_EQ(seen, want);

  // The parts in their steps on the way, and the player never hit.
  std::set<std::string> steps;
  std::istringstream in(run.trace);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = demo_variant::fields(line);
    if (f.size() > 3 && (f[1] == "E" || f[1] == "P")) steps.insert(f[3]);
  }
  for (const char* part : {"Boss01_blade_launch", "Boss01_blade_death", "Boss01_cannon_shots", "Boss01_shooter_volley",
                           "Boss01_drill_arm_h", "Boss01_arm_h_extend", "Boss01_arm_h_retract", "Boss01_drill_arm_c",
                           "Boss01_arm_c_press", "Boss01_arm_c_hold", "Boss01_arm_c_retract", "Hei_chg_hongkong"})
    EXPECT_TRUE(steps.count(part)) << part;
  for (const std::string& s : steps) EXPECT_EQ(s.rfind("Player_death", 0), std::string::npos) << s;

  kz6test::expectGoldenText("tests/e2e", "machine_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "machine_frames.log", run.frames);
}

}  // namespace

// The rideable machines on fixture discs, a stage each on flat ground 96
// px high with a wall. The donkey's stage plays background area 5: the cart
// (0x08) and the donkey (0x07) in front of it; player 1 jumps into the
// donkey, backs it into the cart's hitch, fires the cannon, drives, turns
// left to let the cart loose (it wrecks at the wall) and abandons the
// donkey. The walker's stage plays background area 9: player 1 boards the
// walker (0x06), walks, fires its cannon, jumps and abandons it, which
// charges into the wall. The machines' banks are short scripts of the
// test's on the base disc's cells. Each run's trace and frame log are
// golden and the same in a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

// The wall inside the camera's reach: past it the stage ends for a runaway.
constexpr int kWall = 400, kWallHeight = 72;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, top = 8 * (rows - row);
  const int ground = x >= kWall && x < kWall + 16 ? 96 + kWallHeight : 96;
  return top <= ground ? '#' : '.';
}

std::vector<std::string> holds(int count) {
  return std::vector<std::string>(static_cast<size_t>(count), "cell 4 0 0 0 hold");
}

// Bank 1's throwing arms, banks 22-24's shells and their bursts and smokes.
std::map<int, std::vector<std::string>> sharedBanks() {
  std::map<int, std::vector<std::string>> b;
  for (int bank : {22, 23, 24}) b[bank] = fixture_banks::soldierBank(bank);
  b[22][23] = "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next";
  b[23][11] = b[23][22] = "cell 4 2 0 0 wait 16 end";
  b[24][22] = "cell 4 0 0 0 wait 8 end";
  b[1] = holds(41);
  for (int a : {13, 14, 15, 16, 39, 40}) b[1][a] = "cell 4 0 0 0 wait 16 end";
  b[4] = holds(10);
  return b;
}

// Bank 74: the donkey stands with its gun at (10, 30) and its hitch point
// 20 px behind, crouches to 10; its stand-up and landing take 4 frames, its
// turn 30; the cart's cannon at (4, 30), its pole's pivot 26 px ahead; the
// cannon's shot (row 33) at once.
std::vector<std::string> donkeyBank() {
  std::vector<std::string> s = holds(30);
  const std::string up = "set8 0 10 set8 1 30 set8 2 8 set8 3 24 set8 6 -20 set8 7 16 ";
  const std::string low = "set8 0 10 set8 1 10 set8 2 8 set8 3 14 set8 6 -20 set8 7 16 ";
  const std::string cart = "set8 4 4 set8 5 30 set8 6 26 set8 7 16 ";
  for (int a : {1, 3, 29}) s[a] = up + "loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  s[2] = up + "cell 4 1 0 0 wait 60 end";
  s[27] = up + "cell 4 1 0 0 wait 8 end";
  s[4] = low + "cell 4 2 0 0 wait 8 end";
  s[5] = low + "cell 4 2 0 0 hold";
  s[28] = low + "cell 4 2 0 0 wait 8 end";
  for (int a : {8, 9, 10}) s[a] = cart + "cell 4 3 0 0 hold";
  s[11] = cart + "cell 4 3 0 0 wait 8 end";
  s[20] = "cell 4 1 0 0 call 33 wait 8 end";
  for (int a : {23, 24}) s[a] = "cell 4 2 0 0 wait 8 end";
  return s;
}

// Bank 73: the walker stands with its gun at (12, 40), crouches to 20; its
// turn, crouches, stand-ups, the jump's crouch and the landings take 4
// frames; the cannon pose fires at once (row 28).
std::vector<std::string> walkerBank() {
  std::vector<std::string> s = holds(20);
  const std::string up = "set8 0 12 set8 1 40 set8 2 8 set8 3 30 ";
  const std::string low = "set8 0 12 set8 1 20 set8 2 8 set8 3 20 ";
  for (int a : {1, 2, 3, 6, 7}) s[a] = up + "loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  for (int a : {4, 8, 12, 13}) s[a] = up + "cell 4 1 0 0 wait 16 end";
  s[5] = s[10] = low + "cell 4 2 0 0 wait 16 end";
  s[11] = low + "cell 4 2 0 0 hold";
  s[14] = up + "cell 4 3 0 0 call 28 wait 16 end";
  s[17] = s[18] = "cell 4 0 0 0 wait 16 end";
  return s;
}

std::string eventsOf(const std::vector<std::string>& spawns) {
  std::string t = "wait 0\n";
  for (const std::string& s : spawns) t += "  spawn " + s + "\n";
  return t + "frames 0\n";
}

const std::string& donkeyDisc() {
  static const std::string path = [] {
    auto banks = sharedBanks();
    banks[74] = donkeyBank();
    for (int bank = 51; bank <= 56; ++bank) banks[bank] = holds(6);
    return soldier_disc::write({"donkey-disc",
                                cellArt,
                                "A:DONKEY",
                                banks,
                                {},
                                "",
                                eventsOf({"id=0x08 flags=0 x=160 y=96", "id=0x07 flags=0 x=236 y=96"}),
                                5});
  }();
  return path;
}

const std::string& walkerDisc() {
  static const std::string path = [] {
    auto banks = sharedBanks();
    banks[73] = walkerBank();
    for (int bank = 45; bank <= 50; ++bank) banks[bank] = holds(15);
    return soldier_disc::write(
        {"walker-disc", cellArt, "B:WALKER", banks, {}, "", eventsOf({"id=0x06 flags=0 x=236 y=96"}), 9});
  }();
  return path;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

void expectClean(const demo_variant::TracedRun& run) {
  for (const char* fault : {"OBJSET ERROR", "not built", "has no animation"})
    EXPECT_EQ(run.run.out.find(fault), std::string::npos)
        << run.run.out.substr(run.run.out.rfind('\n', run.run.out.find(fault)) + 1, 120);
}

}  // namespace

TEST(Rides, TheDonkeyIsBoardedBackedIntoItsCartFiresTurnsItLooseAndIsAbandoned) {
  const std::string pad = demo_variant::startedPad({
      {150, "right"},
      {176, "right+cross"},
      {180, "right"},
      {196, "-"},
      {240, "left"},
      {252, "-"},
      {300, "circle"},
      {303, "-"},
      {330, "circle"},
      {333, "-"},
      {360, "right"},
      {400, "left"},
      {470, "-"},
      {520, "rtrigger"},
      {524, "-"},
  });
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(donkeyDisc(), "donkey", pad, 560, {"--gpi", "0x1", "--test-stage", "0"});
  ASSERT_EQ(run.run.status, 0) << run.run.err
                               << run.run.out.substr(run.run.out.size() > 3000 ? run.run.out.size() - 3000 : 0);
  EXPECT_NE(run.run.out.find("Spawning enemy: 0x7\n"), std::string::npos);
  EXPECT_NE(run.run.out.find("Spawning enemy: 0x8\n"), std::string::npos);
  expectClean(run);
  const std::vector<std::string> donkey = demo_variant::vehicleSteps(run.trace, "Ass_Task");
  for (const char* s :
       {"Ass_parked", "Ass_crouched", "Ass_standing_up", "Ass_idle", "Ass_drive", "Ass_hitching", "Ass_runaway"})
    EXPECT_TRUE(has(donkey, s)) << s;
  const std::vector<std::string> cart = demo_variant::vehicleSteps(run.trace, "Rover_Task");
  for (const char* s : {"Rover_loose", "Rover_hitched", "Rover_runaway"}) EXPECT_TRUE(has(cart, s)) << s;
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V CANNON_VIEW_TASK Cannon_firing ").empty()) << "the cannon fired";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V ROVER_EXP_TASK ").empty()) << "the cart wrecked";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " P 1 Player_ride ").empty());
  kz6test::expectGoldenText("tests/e2e", "rides_donkey_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "rides_donkey_frames.log", run.frames);
}

TEST(Rides, TheWalkerIsBoardedWalkedFiredJumpedAndChargedIntoTheWall) {
  const std::string pad = demo_variant::startedPad({
      {150, "right"},
      {176, "right+cross"},
      {180, "right"},
      {196, "-"},
      {240, "right"},
      {256, "-"},
      {300, "circle"},
      {303, "-"},
      {340, "cross"},
      {343, "-"},
      {420, "rtrigger"},
      {424, "-"},
  });
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(walkerDisc(), "walker", pad, 480, {"--gpi", "0x1", "--test-stage", "0"});
  ASSERT_EQ(run.run.status, 0) << run.run.err
                               << run.run.out.substr(run.run.out.size() > 3000 ? run.run.out.size() - 3000 : 0);
  EXPECT_NE(run.run.out.find("Spawning enemy: 0x6\n"), std::string::npos);
  expectClean(run);
  const std::vector<std::string> walker = demo_variant::vehicleSteps(run.trace, "Proto_Task");
  for (const char* s : {"Proto_parked", "Proto_crouched", "Proto_standing_up", "Proto_idle", "Proto_walk",
                        "Proto_cannon", "Proto_jump", "Proto_landing", "Proto_charge"})
    EXPECT_TRUE(has(walker, s)) << s;
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V PTNK_SHELL_TASK ").empty()) << "the cannon fired";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V PPRT_EXP_TASK ").empty()) << "the charge blew it up";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " P 1 Player_ride ").empty());
  kz6test::expectGoldenText("tests/e2e", "rides_walker_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "rides_walker_frames.log", run.frames);
}

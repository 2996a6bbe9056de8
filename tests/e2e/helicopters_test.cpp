// The helicopters on a stage of their own: stage 0's map 1 redrawn as flat
// ground, background area 1 (whose bank list streams bank 84); its event
// table spawns a 0x51 gunship, a 0x52 whose gun step word is 7, a low 0x54
// that two hits bring down, and a 0x53 line of five, at set frames. Player 1
// joins, aims up and fires. Each spawn is logged in order and the 0x52's
// word once; the trace shows each gunship's states in order, the 0x54 shot
// down through its fall to its crash with its hit points falling, and the
// line looping while its head dives and fires; two runs side by side give
// the same trace and frames, both golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

char flatGround(int, int row, int, int rows) { return 8 * (rows - row) <= 96 ? '#' : '.'; }

struct Spawn {
  int id;
  const char* params;
  int after;  // frames to the next spawn
};

// Placed from the view (flags 3) at its right edge. Words: the gunships'
// height, gun step, stay (x 32 frames) and skew; 0x54's height, height step,
// offset, first wait, shots, interval and hit points; the line's entry
// height, loop shape, count and spare word.
const std::vector<Spawn>& runSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x51, "128,0,10,0,1,128", 450},
      {0x52, "128,7,12,10,1,144", 500},
      {0x54, "5,20,0,20,3,6,20", 300},
      {0x53, "150,1,5,0", 0},
  };
  return spawns;
}

std::string eventTable() {
  std::string t = "wait 0\nframes 150\n";
  for (const Spawn& s : runSpawns())
    t += "spawn id=" + std::to_string(s.id) + " flags=3 x=330 y=200 params=" + s.params + "\nframes " +
         std::to_string(s.after) + "\n";
  return t + "frames 0\n";
}

constexpr int kFrames = 3000;

// START, the choice confirmed; then up held with square pressed every 12
// frames.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < kFrames; f += 12) pad += std::to_string(f) + " up+square\n" + std::to_string(f + 3) + " up\n";
  return pad;
}

using Line = EnemyLine;

// The states an id's lines enter, in order, each once per entry (the first
// task of the id on the lines, or all of them when `all`).
std::vector<std::string> statesOf(const std::vector<Line>& lines, const std::string& id) {
  std::vector<std::string> seen;
  for (const Line& l : lines)
    if (l.id == id && (seen.empty() || seen.back() != l.state)) seen.push_back(l.state);
  return seen;
}

bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& s : seen)
    if (at < wanted.size() && s == wanted[at]) ++at;
  return at == wanted.size();
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + " ";
  return s;
}

TEST(Helicopters, EachComesInOrderFightsFallsAndLoopsTheSameTwice) {
  const std::string disc = soldier_disc::write(
      {"heli-disc", flatGround, "1-01:HELI", fixture_banks::helicopterBanks(), {}, "", eventTable(), 1});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "heli", padScript(), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<std::string> spawned;
  for (const Spawn& s : runSpawns()) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", s.id);
    spawned.push_back(line);
  }
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawned);
  EXPECT_EQ(linesStarting(run.run.out, "enemy 0x52: word 1 = 7 out of range").size(), 1u);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank a helicopter binds was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);

  const std::vector<Line> lines = enemyLines(run.trace);
  // The player's shots bring the 0x51 down; the 0x52 stays its time and
  // leaves.
  EXPECT_TRUE(inOrder(statesOf(lines, "51"), {"Tk254a_fly_in", "Tk254a_hover", "Tk254a_aim", "Tk254a_burst",
                                              "Tk254a_hover", "Tk254_fall", "Tk254_crash"}))
      << joined(statesOf(lines, "51"));
  EXPECT_TRUE(
      inOrder(statesOf(lines, "52"), {"Tk254b_fly_in", "Tk254b_hover", "Tk254b_side", "Tk254b_gun_down", "Tk254b_hold",
                                      "Tk254b_cross", "Tk254b_sweep", "Tk254b_hover", "Tk254_leave"}))
      << joined(statesOf(lines, "52"));
  // The 0x54, shot down: its hit points fall to 0, it falls and crashes.
  const std::vector<std::string> d = statesOf(lines, "54");
  EXPECT_TRUE(inOrder(d, {"Tk254d_track", "Tk254d_aim", "Tk254d_fire", "Tk254d_track", "Tk254_fall", "Tk254_crash"}))
      << joined(d);
  std::vector<int> hp;
  for (const Line& l : lines)
    if (l.id == "54" && l.state.rfind("Tk254", 0) == 0 && (hp.empty() || hp.back() != l.hp)) hp.push_back(l.hp);
  ASSERT_GE(hp.size(), 2u);
  EXPECT_EQ(hp.front(), 20);
  EXPECT_TRUE(std::is_sorted(hp.rbegin(), hp.rend())) << "its hit points only fall";
  EXPECT_EQ(hp.back(), 0);
  bool crashed = false;
  for (const Line& l : lines) crashed |= l.state == "Tk254_crash";
  EXPECT_TRUE(crashed) << "the crash's explosion";
  // The line: five helicopters (id 0x53) behind their controller, looping
  // round over the view; the head dives and fires.
  const std::vector<std::string> c = statesOf(lines, "53");
  EXPECT_TRUE(inOrder(c, {"Tk254c_launch", "Tk254c_patrol"})) << joined(c);
  EXPECT_TRUE(std::find(c.begin(), c.end(), "Tk254c_dive") != c.end()) << joined(c);
  EXPECT_TRUE(std::find(c.begin(), c.end(), "Tk254c_shoot") != c.end()) << joined(c);
  std::map<long, int> helis;
  int rightwards = 0, leftwards = 0;
  for (const Line& l : lines)
    if (l.id == "53" && l.hp >= 0) {
      ++helis[l.frame];
      rightwards += l.vx > 0x10000;
      leftwards += l.vx < -0x10000;
    }
  EXPECT_GT(rightwards, 500) << "round the loop both ways";
  EXPECT_GT(leftwards, 500);
  int most = 0;
  for (const auto& [frame, n] : helis) most = std::max(most, n);
  EXPECT_EQ(most, 5);

  kz6test::expectGoldenText("tests/e2e", "helicopters_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "helicopters_frames.log", run.frames);
}

}  // namespace

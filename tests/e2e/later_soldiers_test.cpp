// The later soldiers on a stage of their own: stage 0's map 1 redrawn as
// flat ground with a 16-px step and a wall; its event table spawns each of
// the rifle soldiers', the shield soldiers', the bats' and the missile carts'
// ids at set frames, an item-carrying shield soldier, a golden flock of five
// and a column-1 cart among them; banks 77, 82, 91 and 97 are their bank
// data, 22-25 the soldiers'. Player 1 joins with START, walks right and
// fires. Each spawn is logged in order; the trace shows a rifle soldier
// climbing the step, a shield shot down and its soldier fleeing as a common
// soldier, the five flock bats, a cart braking at its stop point and a salvo
// of three missiles; two runs side by side give the same trace and frames,
// both golden. Each spawn word the game checks has a table
// of its own, its note logged once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge; the ground is 96 px high. The player
// walks up to the step and stops there; the patrolling rifle soldier comes
// over it from the right; the wall stands at the view's right.
constexpr int kStepFrom = 200, kStepTo = 232, kStepHeight = 16;
constexpr int kWall = 440, kWallHeight = 80;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, height = 8 * (rows - row);  // of the cell's top above the map's foot
  int top = 96;
  if (x >= kStepFrom && x < kStepTo) top += kStepHeight;
  if (x >= kWall && x < kWall + 16) top += kWallHeight;
  return height <= top ? '#' : '.';
}

struct Spawn {
  int id, flags, x, y;
  const char* params;
  int after;  // frames to the next spawn
};

std::string eventTable(const std::vector<Spawn>& spawns) {
  std::string t = "wait 0\n";
  for (const Spawn& s : spawns)
    t += "spawn id=" + std::to_string(s.id) + " flags=" + std::to_string(s.flags) + " x=" + std::to_string(s.x) +
         " y=" + std::to_string(s.y) + " params=" + s.params + "\nframes " + std::to_string(s.after) + "\n";
  return t + "frames 0\n";
}

// Placed from the view (flags 3); the first cart takes level column 1 (flags
// 7), and its salvo is over before the other carts come. Spawn words: the
// rifle soldiers' watch range, fire stance and patrol distance; the bats'
// golden flag and count (the swarm's flight and wake delay, the waypoint
// bat's offsets, the carrier's pot kind); the carts' parked and palette
// flags, driver kind and item.
const std::vector<Spawn>& runSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x19, 3, 300, 200, "0,0,200", 20},  // patrols left, over the step
      {0x17, 3, 310, 200, "1,0,0", 20},     {0x18, 3, 290, 200, "2,1,0", 40},
      {0x2a, 3, 300, 200, "0,1,0,0", 30},   // walks up to his range
      {0x2b, 3, 280, 200, "1,0,0,0", 30},   // a crouching ram soldier
      {0x2c, 3, 290, 200, "0,0,4,60", 30},  // posted, carrying an item
      {0x2d, 3, 310, 200, "0,0,0,0", 30},   // posted behind a high shield
      {0x2e, 3, 270, 200, "1,0,0,0", 30},   // posted behind a low shield
      {0x2f, 3, 200, 200, "1,5,0", 30},     // the golden flock
      {0x30, 3, 250, 180, "0,3,1,0", 30},   {0x31, 3, 220, 170, "0,0,-60,0,60,-20,0", 30},
      {0x32, 3, 300, 190, "0,1", 30},       {0x4b, 7, 330, 200, "0,0,0,0,0", 230},
      {0x4c, 3, -10, 200, "0,1,1,0,0", 30}, {0x4d, 3, 330, 200, "1,0,2,0,0", 30},
      {0x4e, 3, 330, 200, "0,0,0,0,0", 30}, {0x4f, 3, -10, 200, "0,1,1,0,0", 30},
      {0x50, 3, 330, 200, "0,0,2,0,0", 0},
  };
  return spawns;
}

// The stage plays background area 1, whose bank list streams the later
// soldiers' banks (stage 0's has no bats').
std::string writeDisc(const std::string& name, const std::vector<Spawn>& spawns) {
  return soldier_disc::write({name, cellArt, "1-01:LATER", fixture_banks::laterSoldierBanks(),
                              fixture_banks::laterSoldierHitSets(), fixture_banks::laterSoldierHitRows(),
                              eventTable(spawns), 1});
}

// The last cart comes at frame 731 of the trace.
constexpr int kFrames = 750;

// START, the choice confirmed; then square pressed every 12 frames, walking
// right until frame kWalkEnd.
constexpr int kWalkEnd = 400;
std::string padScript(int frames) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n150 right\n";
  for (int f = 196; f < frames; f += 12) {
    const bool walking = f < kWalkEnd;
    pad += std::to_string(f) + (walking ? " right+square\n" : " square\n") + std::to_string(f + 3) +
           (walking ? " right\n" : " -\n");
  }
  return pad;
}

// The trace's enemy lines.
using Line = EnemyLine;

TEST(LaterSoldiers, EachIdSpawnsInOrderAndClimbsFlocksBrakesAndFiresTheSameTwice) {
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(writeDisc("later-disc", runSpawns()), "later",
                                                                   padScript(kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<int> ids;
  for (const Spawn& s : runSpawns()) ids.push_back(s.id);
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawnLines(ids));
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank a soldier binds was streamed";

  const std::vector<Line> lines = enemyLines(run.trace);
  std::map<std::pair<std::string, std::string>, long> first;
  for (const Line& l : lines) first.emplace(std::make_pair(l.id, l.state), l.frame);
  const auto at = [&](const std::string& id, const std::string& state) {
    const auto f = first.find({id, state});
    return f == first.end() ? -1L : f->second;
  };

  // The patrolling rifle soldier climbs over the step on his way: from the
  // ground at its right side to the ground past its left.
  const long climbed = at("19", "Tk206_climb");
  ASSERT_GE(climbed, 0);
  const Line* start = nullptr;
  const Line* past = nullptr;
  for (const Line& l : lines) {
    if (l.id != "19") continue;
    if (l.frame == climbed) start = &l;
    if (l.frame > climbed && l.state == "Tk206_walk" && !past) past = &l;
  }
  ASSERT_TRUE(start && past);
  EXPECT_EQ(start->y, 96 << 16);
  EXPECT_GE(start->x >> 16, kStepTo);
  EXPECT_LE(start->x >> 16, kStepTo + 16) << "backed off the step's side by a cell";
  EXPECT_LT(past->x >> 16, kStepFrom);
  EXPECT_EQ(past->y, 96 << 16);

  // A shield shot down: its hit points reach 0, and the soldier behind it
  // turns into a common soldier (id 0xc), startled for the 44 units of bank
  // 25's animation 26, then fleeing.
  long shotDown = -1;
  {
    std::istringstream in(run.trace);
    for (std::string text; std::getline(in, text) && shotDown < 0;) {
      const size_t hp = text.find(" hp ");
      if (text.find(" E 2A ") != std::string::npos && hp != std::string::npos && std::stoi(text.substr(hp + 4)) <= 0)
        shotDown = std::stol(text);
    }
  }
  ASSERT_GE(shotDown, 0);
  const long startled = at("C", "Tk65_lose_shield"), fled = at("C", "Tk01_flee_run");
  EXPECT_GE(startled, shotDown);
  EXPECT_LE(startled, shotDown + 2);
  EXPECT_EQ(fled, startled + 21);
  const Line* after = nullptr;
  for (const Line& l : lines)
    if (l.frame == startled && l.state == "Tk65_lose_shield") after = &l;
  ASSERT_TRUE(after);
  bool same = false;
  for (const Line& l : lines)
    same |= l.frame == startled - 1 && l.id >= "2A" && l.id <= "2E" && l.x == after->x && l.y == after->y;
  EXPECT_TRUE(same) << "the startled soldier stands where a shield soldier stood";

  // The flock: five bats together, each diving from a slot of its own (the
  // slot sets the first frame's dive).
  std::map<long, int> flock;
  std::set<int32_t> dives;
  for (const Line& l : lines)
    if (l.id == "2F" && l.state == "Tk205a_go") {
      if (flock.empty() || flock.begin()->first == l.frame) dives.insert(l.vy);
      ++flock[l.frame];
    }
  ASSERT_FALSE(flock.empty());
  EXPECT_EQ(flock.begin()->second, 5);
  EXPECT_EQ(dives.size(), 5u);
  int most = 0;
  for (const auto& [frame, n] : flock) most = std::max(most, n);
  EXPECT_EQ(most, 5);

  // The column-1 cart drives in, brakes to a standstill at its stop point
  // (its speed falling every frame), then fires.
  const long brake = at("4B", "Tk22a_brake"), fire = at("4B", "Tk22a_fire");
  ASSERT_GT(brake, at("4B", "Tk22a_drive"));
  ASSERT_GT(fire, brake);
  int32_t speed = INT32_MAX;
  long stopped = -1;
  for (const Line& l : lines) {
    if (l.id != "4B" || l.frame < brake || l.state == "Tk22a_Shield_Task" || l.state == "Tk22a_Hei_Task") continue;
    if (l.state != "Tk22a_brake") break;
    EXPECT_LE(std::abs(l.vx), speed) << "frame " << l.frame;
    speed = std::abs(l.vx);
    if (speed == 0 && stopped < 0) stopped = l.frame;
  }
  EXPECT_GT(stopped, brake);
  // Its salvo: while it fires (and no other cart has come), three missiles
  // leave it one after another.
  long fireEnd = fire;
  for (const Line& l : lines)
    if (l.id == "4B" && l.frame > fire && l.state != "Tk22a_fire" && l.state.rfind("Tk22a_", 0) == 0 &&
        l.state != "Tk22a_Shield_Task" && l.state != "Tk22a_Hei_Task") {
      fireEnd = l.frame;
      break;
    }
  ASSERT_GT(fireEnd, fire);
  ASSERT_LT(fireEnd, at("4C", "Tk22A_Task") < 0 ? at("4C", "Tk22a_drive") : at("4C", "Tk22A_Task"));
  std::map<long, int> missiles;
  for (const Line& l : lines)
    if (l.id == "E8" && l.state == "Missile_Task" && l.frame >= fire && l.frame < fireEnd) ++missiles[l.frame];
  int births = 0, live = 0;
  for (const auto& [frame, n] : missiles) {
    births += n > live;
    live = n;
  }
  EXPECT_EQ(births, 3);

  kz6test::expectGoldenText("tests/e2e", "later_soldiers_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "later_soldiers_frames.log", run.frames);
}

// Spawn words out of range, each on a table of its own spawning the id twice
// in 600 frames: the game goes on and notes the word once.
TEST(LaterSoldiers, EachOutOfRangeSpawnWordIsNotedOnceAndTheRunGoesOn) {
  struct Case {
    const char* name;
    Spawn spawn;
    const char* note;
  };
  const Case cases[] = {
      {"flock", {0x2f, 3, 200, 200, "0,7,0", 200}, "Tk205: flock of 7, 5 made"},
      {"watch", {0x17, 3, 300, 200, "4,0,0", 200}, "enemy 0x17: word 0 = 4 out of range"},
      {"pot", {0x32, 3, 300, 190, "0,2", 200}, "enemy 0x32: word 1 = 2 out of range"},
      {"driver", {0x4b, 3, 330, 200, "0,0,3,0,0", 200}, "enemy 0x4b: word 2 = 3 out of range"},
  };
  constexpr int kMendFrames = 600;
  std::vector<std::string> args[4];
  for (size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const std::string disc = writeDisc(std::string("later-") + c.name, {c.spawn, c.spawn});
    const std::string d = demo_variant::scratchDir(std::string("later-run-") + c.name);
    std::ofstream(d + "/pad.txt") << padScript(kMendFrames);
    args[i] = demo_variant::stageRunArgs(disc, d, kMendFrames);
    args[i].insert(args[i].end(), {"--gpi", "0x1"});
  }
  for (size_t i = 0; i < 4; i += 2) {
    const auto [one, two] = runKz6Pair(args[i], args[i + 1], 240);
    for (size_t k = 0; k < 2; ++k) {
      const Case& c = cases[i + k];
      const Kz6Run& r = k ? two : one;
      SCOPED_TRACE(c.name);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(linesStarting(r.out, "Spawning enemy"), spawnLines({c.spawn.id, c.spawn.id}));
      EXPECT_EQ(linesStarting(r.out, c.note).size(), 1u);
    }
  }
}

}  // namespace

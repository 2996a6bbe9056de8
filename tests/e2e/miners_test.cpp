// The miners, the armed vehicles and the gunners on a stage of their own:
// stage 0's map 1 redrawn as ground with a class-3 patch, a ledge, a drop and
// a wall, in two areas: the mine (background area 4, whose bank list streams
// the miners' bank) with miners A dropped, dropped then leaping, leaping from
// behind the scenery and passive, and miners B keeping their distance and
// walking to a spot; the yard (background area 5, the vehicles' and gunners'
// banks) with a flame item, the three vehicles with their soldier behaviours
// 0-2, gunners dropped, warped in and descending, and a post gunner. Player
// 1 joins with START, walks right and fires. Each spawn is logged in order;
// the traces show a miner's leap, a dynamite blast, a soldier fleeing as a
// common soldier before his wreck bursts, a missile, a shot homing and
// feelers; two runs side by side give the same trace and frames, both golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge; the ground is 96 px high. The
// yard's player stands at x 280 with the class-3 patch ahead; the mine's at
// 920, above a drop of 16 px (the miners beyond it still in his line of
// fire), with a ledge and a wall further on.
constexpr int kPatchFrom = 420, kPatchTo = 470;
constexpr int kLedgeFrom = 1100, kLedgeTo = 1220, kLedgeTop = 144;
constexpr int kDrop = 1000, kDropDepth = 16;
constexpr int kWall = 1260, kWallHeight = 48;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, top = 8 * (rows - row);  // the cell's top above the map's foot
  int ground = x >= kDrop ? 96 - kDropDepth : 96;
  if (x >= kWall && x < kWall + 16) ground += kWallHeight;
  if (x >= kLedgeFrom && x < kLedgeTo && top == kLedgeTop) return '=';
  if (top > ground) return '.';
  return x >= kPatchFrom && x < kPatchTo ? '$' : '#';
}

struct Spawn {
  int id, x, y;
  const char* params;
  int after;   // frames to the next spawn
  int column;  // the level column
};

// Placed from the view (flags 3).
std::string eventTable(const std::vector<Spawn>& spawns) {
  std::string t = "wait 0\nframes 150\n";
  for (const Spawn& s : spawns)
    t += "spawn id=" + std::to_string(s.id) + " flags=" + std::to_string(3 | s.column << 2) +
         " x=" + std::to_string(s.x) + " y=" + std::to_string(s.y) + " params=" + s.params + "\nframes " +
         std::to_string(s.after) + "\n";
  return t + "frames 0\n";
}

// The mine: miners A ahead of the player, then miners B behind him, out of
// his line of fire. Miner A's words: period
// factor, stay, entry, target x, y, leap frames, passive; miner B's: period
// factor, stay, throws, preferred distance or walk target, sticks, short
// period factor, entry, leap target x, y and frames.
const std::vector<Spawn>& mineSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x68, 300, 200, "0,-1,1,100,0,0,0", 250, 0},      {0x68, 310, 200, "0,-1,2,180,100,30,0", 250, 0},
      {0x68, 330, 60, "0,-1,3,200,100,40,0", 250, 0},    {0x69, 10, 200, "20,-1,2,80,2,0,1,0,0,0", 250, 0},
      {0x69, 5, 200, "20,400,0,30,0,0,2,0,0,0", 250, 0}, {0x68, 300, 200, "0,0,1,100,0,0,-1", 0, 0},
  };
  return spawns;
}

// The yard: the vehicles in level column 2, one soldier behaviour each, the
// wrecks that stay solid last (the player's shots stop at them); a light
// gunner descending ahead of the player, gunners dropped and warped in, and
// one at its post (their deaths shed feelers). The vehicles' words:
// stationary, raised shells, soldier behaviour, palette, item kind and
// parameter; the gunners': layer option, home x, home x is a world x,
// palette row, gun kind, warp-in.
const std::vector<Spawn>& yardSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x5a, 330, 200, "0,0,0,0,4,0", 200, 2},   {0x61, 180, 250, "0,160,0,1,1,0", 250, 6},
      {0x61, 260, 200, "0,160,0,0,0,0", 250, 0}, {0x59, 330, 200, "0,1,1,1,0,0", 450, 2},
      {0x61, 250, 200, "0,160,0,2,0,1", 250, 0}, {0x58, 330, 200, "1,0,2,0,0,0", 450, 2},
      {0x62, 300, 200, "0,200,0,0,0,0", 0, 0},
  };
  return spawns;
}

constexpr int kFrames = 3000;

// START, the choice confirmed; then square pressed every 12 frames, walking
// right until frame `walkEnd`.
std::string padScript(int walkEnd) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n150 right\n";
  for (int f = 196; f < kFrames; f += 12) {
    const bool walking = f < walkEnd;
    pad += std::to_string(f) + (walking ? " right+square\n" : " square\n") + std::to_string(f + 3) +
           (walking ? " right\n" : " -\n");
  }
  return pad;
}

const std::string& disc() {
  static const std::string d = soldier_disc::write({"later-disc",
                                                    cellArt,
                                                    "1-01:MINE",
                                                    fixture_banks::minerBanks(),
                                                    fixture_banks::minerHitSets(),
                                                    fixture_banks::minerHitRows(),
                                                    eventTable(mineSpawns()),
                                                    4,
                                                    "",
                                                    {{"1-02:YARD", eventTable(yardSpawns()), 5}},
                                                    false});
  return d;
}

// The spawns' ids, in order.
std::vector<int> ids(const std::vector<Spawn>& spawns) {
  std::vector<int> out;
  for (const Spawn& s : spawns) out.push_back(s.id);
  return out;
}

// The trace's enemy lines.
using Line = EnemyLine;
long firstFrame(const std::vector<Line>& lines, const std::string& state, const std::string& id = "") {
  for (const Line& l : lines)
    if (l.state == state && (id.empty() || l.id == id)) return l.frame;
  return -1;
}

// Each area's player walks to its place and holds his ground there.
demo_variant::TracedRun areaRun(int area) {
  return demo_variant::tracedStageRun(disc(), "later-" + std::to_string(area), padScript(area ? 260 : 470), kFrames,
                                      {"--gpi", "0x1", "--test-stage", "0:" + std::to_string(area)});
}

void expectClean(const demo_variant::TracedRun& run, const std::vector<Spawn>& spawns) {
  ASSERT_EQ(run.run.status, 0);
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawnLines(ids(spawns)));
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank these enemies bind was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);
}

TEST(Miners, TheMinersLeapThrowAndDieTheSameTwice) {
  const demo_variant::TracedRun run = areaRun(0);
  expectClean(run, mineSpawns());
  const std::vector<Line> lines = enemyLines(run.trace);
  EXPECT_GE(firstFrame(lines, "Saikutu_leap_attack", "68"), 0) << "a miner leaps at the player";
  EXPECT_GE(firstFrame(lines, "Saikutu_leap_in", "68"), 0);
  EXPECT_GE(firstFrame(lines, "Dynamite_explosion"), 0) << "a stick of dynamite blasts";
  EXPECT_GE(firstFrame(lines, "Saikutu_dying"), 0);
  kz6test::expectGoldenText("tests/e2e", "later_mine_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "later_mine_frames.log", run.frames);
}

TEST(Miners, TheVehiclesAndGunnersFightAndDieTheSameTwice) {
  const demo_variant::TracedRun run = areaRun(1);
  expectClean(run, yardSpawns());
  const std::vector<Line> lines = enemyLines(run.trace);
  // A soldier out of the wreck flees as a common soldier before it bursts.
  const long fled = firstFrame(lines, "Tk21_hei_jump_off");
  const long burst = firstFrame(lines, "Tk21_burst");
  EXPECT_GE(fled, 0);
  EXPECT_GT(burst, fled);
  bool common = false;
  for (const Line& l : lines) common |= l.id == "C" && l.frame > fled && l.frame <= burst + 1;
  EXPECT_TRUE(common) << "an E C line";
  EXPECT_GE(firstFrame(lines, "Tk21_missile_flight"), 0) << "a missile";
  EXPECT_GE(firstFrame(lines, "T213_homing"), 0) << "a shot homing";
  EXPECT_GE(firstFrame(lines, "T213_feeler_flight"), 0) << "feelers";
  kz6test::expectGoldenText("tests/e2e", "later_yard_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "later_yard_frames.log", run.frames);
}

}  // namespace

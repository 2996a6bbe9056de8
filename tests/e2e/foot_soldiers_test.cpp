// The foot soldiers on a stage of their own: stage 0's map 1 redrawn as flat
// ground with a 24-px step, a layer-1 floor, a water pool and a wall, on
// background area 0 (whose bank list streams banks 77, 80 and 91); its event
// table spawns each bazooka soldier (0x1a-0x27), both paratroopers and
// support soldiers of kinds 0-3, 7 and 8 at set frames, while player 1 joins,
// walks right and fires. Each spawn is logged in order; the trace shows a
// chasing soldier's volley, a step jump, a prone volley, a walk-in going
// prone and fleeing as a common soldier, the hopper, a paratrooper sinking,
// firing down and landing as a soldier, and an ally's shot killing a bazooka
// soldier; two runs side by side give the same trace and frames, both
// golden. A shorter run on background area 20 (its list streams banks 90-92)
// does the same for the support soldiers of kinds 4 and 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

// The ground 96 px high; a step 24 px up from x 400 to 699; a layer-1 floor
// 160 px up from x 1050 to 1249; a pool 32 px deep from x 1400 to 1431; a
// wall 80 px high from x 1450 to 1465.
char course(int col, int row, int, int rows) {
  const int x = 8 * col, top = 8 * (rows - row);  // the cell's top, px up
  if (x >= 1400 && x < 1432) return top <= 64 ? '#' : top <= 96 ? '~' : '.';
  if (top <= 96) return '#';
  if (x >= 400 && x < 700 && top <= 120) return '#';
  if (x >= 1050 && x < 1250 && top == 160) return '%';
  if (x >= 1450 && x < 1466 && top <= 176) return '#';
  return '.';
}

struct Spawn {
  int frame;  // of the run, as the table's waits count
  int id;
  int x, y;  // from the view's left and bottom
  const char* params;
};

// The table waits for each spawn's frame in turn (its frames count from the
// stage's start, 120 frames before the first).
std::string eventTable(const std::vector<Spawn>& spawns) {
  std::string t = "wait 0\n";
  int at = 0;
  for (const Spawn& s : spawns) {
    t += "frames " + std::to_string(s.frame - at) + "\nspawn id=" + std::to_string(s.id) +
         " flags=3 x=" + std::to_string(s.x) + " y=" + std::to_string(s.y) + " params=" + s.params + "\n";
    at = s.frame;
  }
  return t + "frames 0\n";
}

using Line = EnemyLine;
// The states an id's lines enter, in order, each once per entry.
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
// The first frame an id's line carries the killed flag, -1 none.
long killedAt(const std::vector<Line>& lines, const std::string& id) {
  for (const Line& l : lines)
    if (l.id == id && (l.stateFlags & 0x80)) return l.frame;
  return -1;
}
long firstIn(const std::vector<Line>& lines, const std::string& id, const std::string& state) {
  for (const Line& l : lines)
    if (l.id == id && l.state == state) return l.frame;
  return -1;
}

// The pad by phases from frame 130: START, the choice confirmed, then each
// phase's keys held until the next, square pressed every 16 frames while it
// fires and cross once where it jumps.
struct Phase {
  int from;
  const char* keys;  // "-" none
  bool fire;
  bool jump;
};
std::string padScript(const std::vector<Phase>& phases, int frames) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (size_t k = 0; k < phases.size(); ++k) {
    const Phase& p = phases[k];
    const int to = k + 1 < phases.size() ? phases[k + 1].from : frames;
    for (int f = p.from; f < to; f += 8) {
      std::string keys = p.keys;
      const bool fire = p.fire && (f - p.from) % 16 == 0, jump = p.jump && f == p.from;
      for (const auto& [on, key] : {std::pair{fire, "square"}, {jump, "cross"}})
        if (on) keys = keys == "-" ? std::string(key) : keys + "+" + key;
      pad += std::to_string(f) + " " + keys + "\n";
    }
  }
  return pad;
}

}  // namespace

TEST(FootSoldiers, EachComesInOrderAndFightsTheSameTwice) {
  // Support soldiers' words: kind, stop, hit points, burst, direction 2 (+x).
  const std::vector<Spawn> spawns = {
      // The start: a chasing soldier runs in and fires at the standing
      // player; the allies hop in behind him and shoot it.
      {150, 0x84, 10, 100, "3,70,5,0,2,0"},
      {160, 0x1a, 320, 100, "1,1,1"},
      {170, 0x84, 0, 100, "0,50,5,0,2,0"},
      {300, 0x1b, 330, 100, "0,0,1"},
      {420, 0x1d, 300, 100, "0,0,1"},
      // Up on the step, a chasing soldier walking in from the low ground
      // jumps it.
      {770, 0x1c, 390, 100, "1,3,1"},
      {790, 0x84, 0, 100, "7,60,5,0,2,0"},
      // Under the layer-1 floor: the paratroopers.
      {1190, 0x28, 170, 230, "0,1,1,0,0"},
      {1210, 0x29, 120, 230, "0,1,1,0,0"},
      {1300, 0x1e, 320, 100, "0,0,1"},
      // Before the pool, crouching: a prone soldier beyond it; past the pool
      // the walk-in that goes prone, and the player coming close.
      {1560, 0x23, 240, 100, "0,0,1"},
      {1600, 0x1f, 300, 100, "0,0,1"},
      {1830, 0x26, 300, 100, "260,1,1,1"},
      {1990, 0x27, 300, 100, "0,1,1"},
      {2010, 0x84, 0, 100, "1,60,5,0,2,0"},
      {2030, 0x84, 0, 100, "2,90,5,0,2,0"},
      {2040, 0x20, 300, 100, "250,1,1"},
      {2080, 0x22, 300, 100, "260,1,1"},
      {2120, 0x21, 300, 100, "100,1,1"},
      {2160, 0x24, 300, 100, "0,0,1"},
      {2200, 0x25, 300, 100, "230,1,1,1"},
      {2240, 0x84, 0, 100, "8,90,5,0,2,0"},
  };
  const std::vector<Phase> phases = {
      {130, "-", false, false},    {480, "-", true, false},      {600, "right", true, false},
      {688, "right", false, true}, {712, "right", false, false}, {720, "-", false, false},
      {950, "-", true, false},     {1020, "right", true, false}, {1180, "-", false, false},
      {1450, "-", true, false},    {1500, "right", true, false}, {1544, "down", false, false},
      {1760, "-", true, false},    {1790, "-", false, false},    {1960, "right", false, false},
      {2000, "-", false, false},   {2100, "-", true, false},
  };
  constexpr int kFrames = 2500;
  const std::string disc = soldier_disc::write({"foot-disc",
                                                course,
                                                "1-01:FOOT",
                                                fixture_banks::footSoldierBanks(),
                                                fixture_banks::footSoldierHitSets(),
                                                fixture_banks::footSoldierHitRows(),
                                                eventTable(spawns),
                                                0,
                                                "",
                                                {},
                                                true});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "foot", padScript(phases, kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<std::string> wanted;
  for (const Spawn& sp : spawns) wanted.push_back(spawnLines({sp.id}).front());
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), wanted);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank they bind was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);

  const std::vector<Line> lines = enemyLines(run.trace);
  // A chasing soldier's volley; another jumping the step.
  EXPECT_TRUE(inOrder(statesOf(lines, "1A"), {"Tk61_run", "Tk61_stop", "Tk61_stand", "Tk61_aim", "Tk61_raise",
                                              "Tk61_volley", "Tk61_shot", "Tk61_lower", "Tk61_recover"}))
      << joined(statesOf(lines, "1A"));
  EXPECT_TRUE(
      inOrder(statesOf(lines, "1C"), {"Tk61_run", "Tk61_stop", "Tk61_walk_forward", "Tk61_step_jump", "Tk61_land"}))
      << joined(statesOf(lines, "1C"));
  // The walk-in that goes prone, fires lying and flees as a common soldier.
  EXPECT_TRUE(
      inOrder(statesOf(lines, "26"), {"Tk61_walk_in", "Tk61_arrive", "Tk61_dive", "Tk61_prone", "Tk61_prone_volley",
                                      "Tk61_prone_shot", "Tk61_get_up_flee", "Tk61_drop_flee"}))
      << joined(statesOf(lines, "26"));
  EXPECT_NE(run.trace.find(" E C Tk01_flee_run "), std::string::npos) << "fleeing as id 0xC";
  EXPECT_TRUE(
      inOrder(statesOf(lines, "27"), {"Tk61_hop", "Tk61_hop_landing", "Tk61_hop_decide", "Tk61_hop_shot", "Tk61_hop"}))
      << joined(statesOf(lines, "27"));
  // The paratroopers: sinking, firing down, landing as soldiers (0x28 on
  // the layer-1 floor, 0x29 through it).
  for (const char* id : {"28", "29"})
    EXPECT_TRUE(inOrder(statesOf(lines, id), {"Tk62_sinking", "Tk62_firing", "Tk62_sinking", "Tk62_touch_down",
                                              "Tk62_landed", "Tk61_stand", "Tk61_volley"}))
        << id << ": " << joined(statesOf(lines, id));
  // The support soldiers shoot the first bazooka soldier before the player
  // fires at all (his first shot at frame 480).
  const long killed = killedAt(lines, "1A"), fired = firstIn(lines, "84", "Ouen_hei_fire");
  EXPECT_GE(fired, 0);
  EXPECT_GT(killed, fired);
  EXPECT_LT(killed, 480) << "an ally's shot killed it";
  // Firing down (its firing animations 73-81): an aim below the horizontal.
  int firing = 0;
  for (const std::string& l : linesStarting(run.trace, "")) {
    const std::vector<std::string> f = demo_variant::fields(l);
    if (f.size() < 15 || f[1] != "E" || f[2] != "28" || f[3] != "Tk62_firing") continue;
    const int anim = std::stoi(f[10]), aim = std::stoi(f[14]);
    if (anim < 73 || anim > 81) continue;
    ++firing;
    EXPECT_GE(aim, 9) << l;
    EXPECT_LE(aim, 15) << l;
  }
  EXPECT_GE(firing, 1);

  kz6test::expectGoldenText("tests/e2e", "foot_soldiers_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "foot_soldiers_frames.log", run.frames);
}

TEST(FootSoldiers, TheMachineAndArmGunnersOfArea20ShootSoldiersTheSameTwice) {
  // Background area 20's list streams banks 90-92; the soldiers they shoot
  // are common ones (bank 25, always streamed).
  const std::vector<Spawn> spawns = {
      {140, 0x84, 0, 100, "4,80,5,0,2,0"},
      {150, 0x84, 10, 100, "5,110,5,0,2,0"},
      {200, 0x0c, 300, 100, "1,10,30,120,0,0,0"},
      {320, 0x0c, 310, 100, "1,10,30,120,0,0,0"},
  };
  constexpr int kFrames = 600;
  const std::string disc = soldier_disc::write({"foot-area20-disc", course, "1-01:FOOT",
                                                fixture_banks::footSoldierBanks(), fixture_banks::footSoldierHitSets(),
                                                fixture_banks::footSoldierHitRows(), eventTable(spawns), 20});
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(
      disc, "foot-area20", padScript({{130, "-", false, false}}, kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<std::string> wanted;
  for (const Spawn& sp : spawns) wanted.push_back(spawnLines({sp.id}).front());
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), wanted);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "banks 90 and 92 were streamed";
  const std::vector<Line> lines = enemyLines(run.trace);
  // Both kinds fire (their fire animations: the machine gun's 31, the arm
  // gun's 8); the player never does, and a soldier dies.
  std::set<int> fired;
  for (const std::string& l : linesStarting(run.trace, "")) {
    const std::vector<std::string> f = demo_variant::fields(l);
    if (f.size() > 10 && f[1] == "E" && f[2] == "84" && f[3] == "Ouen_hei_shot") fired.insert(std::stoi(f[10]));
  }
  EXPECT_TRUE(fired.count(31)) << "the machine gun";
  EXPECT_TRUE(fired.count(8)) << "the arm gun";
  EXPECT_GE(killedAt(lines, "C"), 0) << "a soldier shot down";
  EXPECT_NE(run.trace.find(" E 84 Ouen_hei_stand "), std::string::npos);
  kz6test::expectGoldenText("tests/e2e", "foot_area20_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "foot_area20_frames.log", run.frames);
}

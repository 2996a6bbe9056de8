// The bikes, fan units, gunships and birds on a stage of their own: stage
// 0's map 1 redrawn as level ground with a water pool, a rise and a wall;
// three areas, on background areas 1 (whose bank list streams the bikes'
// bank), 5 (the fan units') and 0 (the gunship's and the birds'), each with
// an event table spawning its ids at set frames. Player 1 joins, walks right
// and fires. Each spawn is logged in order, no bank is missing and nothing
// is unbuilt; the traces show a fan unit's crash, a missile running, a
// gunner's volley, a jumper's soldier as a common soldier, a tyre bouncing
// (its lifetime ends before four bounces on level ground, so the roll after
// them is left to the tyre's own test), the gunship's missile phase and a
// bird taking off; two runs side by side give the same trace and frames,
// both golden.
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

// The ground 96 px high; a pool of water 8 deep at 1,000-1,096; a rise of
// 32 px at 1,800 to a plateau and back down at 2,400; a wall 48 high at
// 3,200.
char terrain(int col, int row, int, int rows) {
  const int x = 8 * col, h = 8 * (rows - row);  // h: the cell's top above the map's foot
  int ground = 96;
  if (x >= 1800 && x < 1832) ground = 96 + (x - 1800) + 8;
  if (x >= 1832 && x < 2400) ground = 128;
  if (x >= 2400 && x < 2432) ground = 128 - (x - 2400);
  if (x >= 3200 && x < 3216) ground = 144;
  const bool slopeUp = x >= 1800 && x < 1832 && h == ground;
  const bool slopeDown = x >= 2400 && x < 2432 && h == ground;
  if (slopeUp) return '/';
  if (slopeDown) return '\\';
  // The pool's banks slope in and out.
  if (x == 1000 && h == 96) return '\\';
  if (x == 1088 && h == 96) return '/';
  if (x > 1000 && x < 1088 && h == 96) return '~';
  return h <= ground ? '#' : '.';
}

struct Spawn {
  int id;
  const char* where;  // the event's placement
  const char* params;
  int after;  // frames to the next spawn
};

// The player walks right until the view stops following him (frame 400):
// the chargers come at him from the right, the parked and jumping ones from
// behind him, where his shots do not reach.
const std::vector<Spawn>& bikeSpawns() {
  static const std::vector<Spawn> s = {
      {0x6b, "flags=3 x=330 y=200", "30,50,0", 200},
      {0x71, "flags=3 x=330 y=200", "3000,1,100,0,1,10,30,120,0,0", 200},
      {0x36, "flags=3 x=330 y=200", "0,150,0,0", 150},
      {0x6c, "flags=3 x=330 y=60", "1,10", 200},
      {0x83, "flags=3 x=330 y=200", "6,1,100,0,1,10,30,120,0,0", 350},
      {0x35, "flags=3 x=-20 y=120", "60,80,40,0", 300},
      {0x38, "flags=3 x=-20 y=120", "0,60,0,0", 250},
      {0x37, "flags=3 x=-20 y=200", "0,150,20,0", 200},
      {0x39, "flags=0 x=3360 y=104", "0,500,0,1", 200},
      {0x3a, "flags=0 x=3360 y=112", "0,100,0,1", 0},
  };
  return s;
}

const std::vector<Spawn>& fanSpawns() {
  static const std::vector<Spawn> s = {
      {0x33, "flags=3 x=330 y=180", "20,0,1536,4,240,4,3,1,128,1,1", 300},
      {0x34, "flags=3 x=330 y=100", "3,0,0,1,0", 60},
      {0x34, "flags=3 x=330 y=110", "3,0,0,1,0", 60},
      {0x34, "flags=3 x=330 y=180", "3,0,0,1,0", 60},
      {0x34, "flags=3 x=330 y=210", "3,0,0,1,0", 200},
      {0x33, "flags=3 x=330 y=130", "400,0,1024,6,120,1,1,0,0,0,3", 200},
      {0x34, "flags=3 x=330 y=170", "0,1,2,0,2", 250},
      {0x33, "flags=3 x=330 y=130", "400,0,1024,6,120,1,1,0,0,1,3", 250},
      {0x34, "flags=3 x=-20 y=130", "5,0,1,1,1", 300},
      {0x33, "flags=3 x=330 y=130", "400,0,1024,6,120,1,1,2,0,0,3", 300},
      {0x33, "flags=3 x=330 y=150", "10,600,1024,6,120,3,2,0,0,0,2", 0},
  };
  return s;
}

const std::vector<Spawn>& gunSpawns() {
  static const std::vector<Spawn> s = {
      {0xb9, "flags=0 x=420 y=96", "0,0", 0},
      {0xba, "flags=0 x=700 y=96", "1", 0},
      {0xbb, "flags=0 x=900 y=96", "1", 0},
      {0xb8, "flags=3 x=330 y=160", "0,300", 100},
      {0x45, "flags=3 x=330 y=200", "0,1,128,10,0,15,4,0,0,0", 400},
      {0x57, "flags=3 x=330 y=200", "1,1,128,0,0,15,0,0,256,120", 900},
      {0x55, "flags=3 x=330 y=200", "0,1,140,8,0,15,0,0,0,0", 300},
      {0x56, "flags=3 x=330 y=200", "1,0,120,8,0,15,5,0,0,0", 0},
  };
  return s;
}

std::string eventTable(const std::vector<Spawn>& spawns) {
  std::string t = "wait 0\nframes 150\n";
  for (const Spawn& s : spawns) {
    t.append("spawn id=").append(std::to_string(s.id)).append(" ").append(s.where);
    t.append(" params=").append(s.params).append("\n");
    if (s.after) t.append("frames ").append(std::to_string(s.after)).append("\n");
  }
  return t + "frames 0\n";
}

const std::string& disc() {
  static const std::string path =
      soldier_disc::write({"enemy-craft-disc",
                           terrain,
                           "1-01:BIKES",
                           fixture_banks::enemyCraftBanks(),
                           fixture_banks::soldierHitSets(),
                           fixture_banks::soldierHitRows(),
                           eventTable(bikeSpawns()),
                           1,
                           "",
                           {{"1-02:FANS", eventTable(fanSpawns()), 5}, {"1-03:GUNS", eventTable(gunSpawns()), 0}},
                           true});
  return path;
}

constexpr int kFrames = 3000;

// START, the choice confirmed; then right held with square pressed every 12
// frames until frame 400 (the view then follows him no longer than the
// stage's route lets it), and square alone after that.
constexpr int kWalkUntil = 400;
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < kFrames; f += 12) {
    const bool walk = f < kWalkUntil;
    pad += std::to_string(f) + (walk ? " right+square\n" : " square\n") + std::to_string(f + 3) +
           (walk ? " right\n" : " -\n");
  }
  return pad;
}

// The states on the trace's enemy lines.
std::vector<std::string> states(const std::string& trace) {
  std::vector<std::string> out;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    std::string frame, kind, id, state;
    fields >> frame >> kind >> id >> state;
    if (kind == "E") out.push_back(state);
  }
  return out;
}

bool has(const std::vector<std::string>& seen, const std::string& state) {
  return std::find(seen.begin(), seen.end(), state) != seen.end();
}

// The run's trace, after its checks.
std::string runArea(int area, const std::vector<Spawn>& spawns, const std::vector<std::string>& shown,
                    const std::string& golden) {
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc(), "enemy-craft" + std::to_string(area), padScript(), kFrames,
                                   {"--gpi", "0x1", "--test-stage", "0:" + std::to_string(area)});
  EXPECT_EQ(run.run.status, 0);
  std::vector<std::string> spawned;
  for (const Spawn& s : spawns) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", s.id);
    spawned.push_back(line);
  }
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawned);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank they bind was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);
  const std::vector<std::string> seen = states(run.trace);
  for (const std::string& s : shown) EXPECT_TRUE(has(seen, s)) << s;
  kz6test::expectGoldenText("tests/e2e", golden + "_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", golden + "_frames.log", run.frames);
  return run.trace;
}

TEST(EnemyCraft, TheBikesParkFireJumpAndWreckThrowingTyres) {
  const std::string trace = runArea(0, bikeSpawns(),
                                    {"Tk255_parked", "Tk255_gunner_fire", "tk329_jump", "jump_hei_leap", "tyre_landing",
                                     "tk328_drive", "tk330_cruise", "Tk255_jump", "Tk255_cross"},
                                    "enemy_craft_bikes");
  // The jumpers' soldiers fight on as common soldiers.
  int soldiers = 0;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    std::string frame, kind, id, state;
    fields >> frame >> kind >> id >> state;
    soldiers += kind == "E" && (id == "71" || id == "38") && state.rfind("Tk01_", 0) == 0;
  }
  EXPECT_GT(soldiers, 0);
}

TEST(EnemyCraft, TheFanUnitsKeepFormationAndTheCarriersLetTheirMissilesGo) {
  runArea(1, fanSpawns(), {"Tk271_fly", "Tk271_crash", "Tk33_flying", "Tk33_missile_cruise", "Tk33_missile_running"},
          "enemy_craft_fans");
}

TEST(EnemyCraft, TheGunshipsBombAndFireTheirPodsAndTheBirdsTakeOff) {
  runArea(2, gunSpawns(), {"Tk75_hover", "Tk75_lower_pod", "Tk75_fire_volley", "Bird_take_off", "Bird_climb"},
          "enemy_craft_guns");
}

}  // namespace

// The later enemies on a stage of their own: stage 0's map 1 redrawn as
// flat ground with a ledge, background area 8 (whose bank list streams
// banks 87, 88, 92 and 100); its event table spawns the Gatling soldiers
// (0x6d, 0x6e with an item, 0x6f driving 0 px, 0x70), two squadrons of four
// (path 1 with a group score, path 0 facing right), a hovering drone with an
// item, a passing one, each satellite, two lone gunners (course 12 firing
// one volley, course 16 out of the depth), a linked formation of five and a
// plain one of three, at set frames. Player 1 joins with START, walks right,
// aims up and fires. Each spawn is logged in order; the trace shows a
// Gatling burst with its cases, a leap, the scripted halt, the squadrons on
// their paths and the group score, aimed drone bullets, each satellite's
// beam, a gunner's volleys and leave, and a chain dying 8 frames apart; two
// runs side by side give the same trace and frames, both golden.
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

// Whole pixels from the map's left edge; the ground is 96 px high, the
// ledge 24 px more.
constexpr int kLedgeFrom = 560, kLedgeTo = 584, kLedgeHeight = 24;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, height = 8 * (rows - row);
  const int top = 96 + (x >= kLedgeFrom && x < kLedgeTo ? kLedgeHeight : 0);
  return height <= top ? '#' : '.';
}

struct Spawn {
  int id, flags, x, y;
  const char* params;
  int after;  // frames to the next spawn
};

// Placed from the view (flags 3; 19 gives level column 4, where squadron
// drones have no hit points).
const std::vector<Spawn>& runSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x6d, 3, 330, 200, "0,0", 60},
      {0x6e, 3, 330, 200, "4,512", 250},
      {0x6f, 3, 300, 200, "0,0,0,40", 60},
      {0x70, 3, 330, 200, "0,0,64,60", 250},
      {0x63, 19, 330, 180, "0,1,4,3", 200},
      {0x63, 19, 60, 170, "1,0,4,0", 200},
      {0x64, 3, 300, 150, "0,4,512,0,0", 250},
      {0x65, 3, -20, 180, "160,1,0", 150},
      {0x88, 3, -20, 200, "0,0,0,0,128", 150},
      {0x89, 3, 200, 230, "0,0,192,1,150", 200},
      {0x8a, 3, 330, 200, "0,0,128,0,128", 150},
      {0x66, 3, 160, 230, "0,0,12,1,10,0", 150},
      {0x66, 3, 200, 160, "0,0,16,2,10,1", 200},
      {0x67, 3, 330, 150, "0,0,18,1,4,0,10,4", 250},
      {0x67, 3, 100, 230, "0,0,20,0,2,1,10,4", 0},
  };
  return spawns;
}

std::string eventTable() {
  std::string t = "wait 0\nframes 150\n";
  for (const Spawn& s : runSpawns())
    t += "spawn id=" + std::to_string(s.id) + " flags=" + std::to_string(s.flags) + " x=" + std::to_string(s.x) +
         " y=" + std::to_string(s.y) + " params=" + s.params + "\nframes " + std::to_string(s.after) + "\n";
  return t + "frames 0\n";
}

constexpr int kFrames = 3000;
constexpr int kWalkEnd = 270;
// The first satellite arrives over the player then: he holds his fire so
// that it gets to fire its beam.
constexpr int kQuietFrom = 1560, kQuietTo = 1700;

// START, the choice confirmed; then up held with square pressed every 12
// frames, walking right until kWalkEnd.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < kFrames; f += 12) {
    const std::string walk = f < kWalkEnd ? "right+" : "";
    const bool quiet = f >= kQuietFrom && f < kQuietTo;
    pad += std::to_string(f) + " " + walk + (quiet ? "up" : "up+square") + "\n" + std::to_string(f + 3) + " " + walk +
           "up\n";
  }
  return pad;
}

using Line = EnemyLine;

bool any(const std::vector<Line>& lines, const std::string& id, const std::string& state,
         const std::string& field = "") {
  for (const Line& l : lines)
    if (l.id == id && l.state == state && l.text.find(field) != std::string::npos) return true;
  return false;
}

// The frames in which an id's lines in a state grow in number.
std::vector<long> newIn(const std::vector<Line>& lines, const std::string& id, const std::string& state) {
  std::map<long, int> per;
  for (const Line& l : lines)
    if (l.id == id && l.state == state) ++per[l.frame];
  std::vector<long> out;
  int before = 0;
  long last = -2;
  for (const auto& [frame, n] : per) {
    if (frame != last + 1) before = 0;
    if (n > before) out.push_back(frame);
    before = n;
    last = frame;
  }
  return out;
}

TEST(LaterEnemies, EachComesInOrderAndPlaysItsPartTheSameTwice) {
  const std::string disc =
      soldier_disc::write({"later-enemy-disc", cellArt, "1-01:LATER", fixture_banks::laterEnemyBanks(),
                           fixture_banks::soldierHitSets(), fixture_banks::soldierHitRows(), eventTable(), 8});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "later-enemy", padScript(), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<std::string> spawned;
  for (const Spawn& s : runSpawns()) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", s.id);
    spawned.push_back(line);
  }
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawned);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank they bind was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);

  const std::vector<Line> lines = enemyLines(run.trace);
  // The Gatling soldiers: a burst with its cases, a leap, the scripted halt.
  EXPECT_TRUE(any(lines, "6E", "Tk331_bullet") || any(lines, "6D", "Tk331_bullet"));
  EXPECT_TRUE(any(lines, "6E", "Tk331_case") || any(lines, "6D", "Tk331_case"));
  EXPECT_TRUE(any(lines, "6E", "Tk331_leap") || any(lines, "6D", "Tk331_leap"));
  EXPECT_TRUE(any(lines, "6F", "Tk331sz_halt"));
  EXPECT_TRUE(any(lines, "6F", "Tk331sz_hold"));
  EXPECT_TRUE(any(lines, "70", "Tk331sz_halt"));
  // The squadrons fly their paths; the first, all shot down, pays its score.
  EXPECT_TRUE(any(lines, "63", "Tk314a_fly"));
  EXPECT_TRUE(any(lines, "63", "Tk314a_lead", " im 15 am 15"));
  EXPECT_TRUE(any(lines, "63", "Tk314a_lead", " im 0 am 0")) << "every drone of a squadron shot down";
  // The hovering drone's aimed bullets; each satellite's beam.
  EXPECT_TRUE(any(lines, "64", "Tk314_bullet"));
  for (const char* id : {"88", "89", "8A"}) EXPECT_TRUE(any(lines, id, "Tk341_Laser_Task", " bo 1")) << id;
  // A lone gunner's volleys and its leave.
  EXPECT_TRUE(any(lines, "66", "Tk349a_gun"));
  EXPECT_TRUE(any(lines, "66", "Tk349_bullet"));
  EXPECT_TRUE(any(lines, "66", "Tk349a_leave"));
  // The linked line: the member behind a shot one (which flies on as a
  // relay) or behind a dead one dies 8 frames later.
  const std::vector<long> deaths = newIn(lines, "67", "Tk349_death");
  std::vector<long> downs = newIn(lines, "67", "Tk349b_relay");
  downs.insert(downs.end(), deaths.begin(), deaths.end());
  bool chain = false;
  for (long d : deaths) chain |= std::find(downs.begin(), downs.end(), d - 8) != downs.end();
  EXPECT_TRUE(chain) << deaths.size() << " deaths";

  kz6test::expectGoldenText("tests/e2e", "later_enemies_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "later_enemies_frames.log", run.frames);
}

}  // namespace

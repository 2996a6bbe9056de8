// The aliens on a stage of their own: stage 0's map 1 redrawn as a room
// (the floor at 96, a ceiling at 200 from x 400 to 544, a 32-px ledge at
// 560-720 against a wall) on background area 22, whose bank list streams
// banks 70, 88, 108 and 111; its event table spawns Ogros of modes 0-4 with
// entry kinds 1-5, the hunter beside the allies' stand-in, Ogroas on the
// floor and the ceiling and a gold one, an Ogrob walking in to its mark, and
// captive aliens in capsules of kinds 0, 1 and 6 (the floor one bringing a
// gift). Player 1 joins, walks right firing and stops at the floor capsule's
// alien, which the shots have freed: its rescue is logged, its saucer comes,
// and it escorts the player, firing while the player fires. Each spawn is
// logged in order; the trace shows a ricochet's bounce, a spat larva, an
// Ogroa clinging to the ceiling, two Ogrob shells and the escort firing; two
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

constexpr int kFloor = 96, kCeiling = 200, kLedgeTop = kFloor + 32;

// The room: a ceiling from x 400 to 544, a ledge from 560 to the wall at
// 720.
char room(int col, int row, int, int rows) {
  const int x = 8 * col, y = 8 * (rows - 1 - row);  // the cell's bottom edge
  if (y < kFloor) return '#';
  if (x >= 560 && x < 720 && y < kLedgeTop) return '#';
  if (x >= 400 && x < 544 && y >= kCeiling) return '#';
  if (x >= 720 && x < 736) return '#';
  return '.';
}

struct Spawn {
  int id;
  int x, y;  // on the map
  const char* params;
  int after;  // frames to the next spawn
};

// Words: the Ogro's facing, mode, entry kind, wander, mode-1 variant,
// palette variant, range (the bounces), launch angle and speed, mode 4's
// range, mark, ballistic frames, larvae; the Ogroa's attack timers, surface
// and movement; the Ogrob's walking direction and mark; the captive alien's
// capsule kind, walk mode, patrol, turn, rope place and pieces, pick-up and
// gift.
const std::vector<Spawn>& runSpawns() {
  static const std::vector<Spawn> spawns = {
      {0x93, 520, kFloor + 8, "0,0,40,0,0,0,0,2,4,0", 0},
      {0x93, 480, 160, "1,1,0,1,0,0,0,0,0,0", 0},
      {0x93, 300, 160, "6,1,0,0,260,170,1,1,0,0", 200},
      {0x7a, 600, kLedgeTop + 8, "0,40,60,0,2", 0},
      {0x7a, 500, 160, "0,30,50,1,0", 0},
      {0x7b, 450, kFloor + 8, "0,0,0,0", 60},
      {0x79, 600, kLedgeTop + 8, "1,0,0,0,0,0,2,4096,1792,64,100,32,0", 120},
      {0x79, 610, kLedgeTop + 8, "1,2,2,1,0,0,2,4096,1792,64,150,32,1", 120},
      {0xea, 590, kLedgeTop + 8, "", 0},
      {0xaf, 610, kLedgeTop + 8, "1,2,0,1,0,0,2,4096,1792,64,100,32,0", 120},
      {0x79, 610, kLedgeTop + 8, "1,1,1,0,0,0,2,4096,1792,64,100,32,0", 120},
      {0x79, 610, kLedgeTop + 8, "1,3,3,1,0,2,1,4096,1792,64,120,24,0", 120},
      {0x7c, 710, kLedgeTop + 8, "1,230", 240},
      {0x79, 600, kLedgeTop + 8, "1,4,4,0,0,1,3,8192,1792,64,100,32,0", 160},
      {0x79, 600, kLedgeTop + 40, "1,4,5,0,0,0,3,4096,1792,80,100,32,1", 0},
  };
  return spawns;
}

std::string eventTable() {
  std::string t = "wait 0\nframes 120\n";
  for (const Spawn& s : runSpawns()) {
    t += "spawn id=" + std::to_string(s.id) + " flags=0 x=" + std::to_string(s.x) + " y=" + std::to_string(s.y) +
         (s.params[0] ? std::string(" params=") + s.params : std::string()) + "\n";
    if (s.after) t += "frames " + std::to_string(s.after) + "\n";
  }
  return t + "frames 0\n";
}

constexpr int kFrames = 3000;
constexpr int kStop = 2000;

// START, the choice confirmed; then right held with square pressed every 8
// frames up to the alien, and square alone after it.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < kFrames; f += 8) {
    const char* walk = f < kStop ? "right" : "";
    pad += std::to_string(f) + " " + (f < kStop ? "right+square" : "square") + "\n" + std::to_string(f + 4) + " " +
           (walk[0] ? walk : "-") + "\n";
  }
  return pad;
}

using Line = EnemyLine;

TEST(Aliens, EachComesInOrderTheAlienIsRescuedAndEscortsTheSameTwice) {
  const std::string disc =
      soldier_disc::write({"alien-disc", room, "1-01:ALIENS", fixture_banks::alienBanks(),
                           fixture_banks::alienHitSets(0), fixture_banks::alienHitRows(), eventTable(), 22});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "aliens", padScript(), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  std::vector<std::string> spawned;
  for (const Spawn& s : runSpawns()) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", s.id);
    spawned.push_back(line);
  }
  EXPECT_EQ(linesStarting(run.run.out, "Spawning enemy"), spawned);
  EXPECT_EQ(linesStarting(run.run.out, "Horyo_count : player 1 shows 1, rescued 1").size(), 1u);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos) << "every bank an alien binds was streamed";
  EXPECT_EQ(run.run.out.find("not built"), std::string::npos);

  const std::vector<Line> lines = enemyLines(run.trace);
  auto any = [&](const std::string& id, const std::string& state, const std::string& part = "") {
    for (const Line& l : lines)
      if (l.id == id && l.state == state && l.text.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(any("79", "Ogro_pause")) << "a ricochet's bounce";
  EXPECT_TRUE(any("79", "Larva_airborne")) << "a spat larva";
  EXPECT_TRUE(any("7A", "Ogroa_ceiling_crawl", " sf 1 ")) << "an Ogroa on the ceiling";
  // Two shells in flight at once.
  std::map<long, int> shells;
  for (const Line& l : lines)
    if (l.id == "7C" && l.state == "Ogrob_shell") ++shells[l.frame];
  int most = 0;
  for (const auto& [frame, n] : shells) most = std::max(most, n);
  EXPECT_GE(most, 2) << "two Ogrob shells";
  EXPECT_TRUE(any("93", "Mars_fire")) << "the escort firing";

  kz6test::expectGoldenText("tests/e2e", "aliens_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "aliens_frames.log", run.frames);
}

}  // namespace

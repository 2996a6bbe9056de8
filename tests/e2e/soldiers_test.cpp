// The common soldiers on a stage of their own: stage 0's map 1 redrawn as
// flat ground with a low step, a ledge and a wall; its event table spawns one
// soldier of each id 0x0b-0x16 at set frames; banks 22-25 are the soldiers'
// bank data (their animations' lengths and events, bank 25's damage boxes).
// Player 1 joins with START, walks right and fires. Each spawn is logged in
// order; the trace shows a Tk01 throwing, one fleeing, the bazooka
// soldier's volley and the bodies of those shot; two runs side by side give
// the same trace and frames, both golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "soldier_disc.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge; the ground is 96 px high. The player
// walks up to the low step; the first soldiers come in on the level ground
// beyond it, the later ones beyond the wall and on the ledge.
constexpr int kStepFrom = 196, kStepTo = 236, kStepHeight = 8;
constexpr int kWall = 350, kWallHeight = 80;
constexpr int kLedgeFrom = 380, kLedgeTo = 440, kLedgeHeight = 40;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, height = 8 * (rows - row);  // of the cell's top above the map's foot
  int top = 96;
  if (x >= kStepFrom && x < kStepTo) top += kStepHeight;
  if (x >= kLedgeFrom && x < kLedgeTo) top += kLedgeHeight;
  if (x >= kWall && x < kWall + 16) top += kWallHeight;
  return height <= top ? '#' : '.';
}

// One soldier of each id, 20 frames apart, placed from the view.
std::string eventTable() {
  struct Spawn {
    int id, x;
    const char* params;
  };
  const Spawn spawns[] = {
      {0x0b, 310, "60,20,40,2,0,0,0"},  {0x0c, 260, "1,10,30,120,0,0,0"}, {0x0d, 250, "1,10,30,120,0,0,0"},
      {0x0e, 270, "1,10,30,120,0,0,0"}, {0x0f, 240, "1,10,30,120,0,0,0"}, {0x10, 280, "1,10,30,120,0,0,0"},
      {0x11, 260, "1,10,30,120,0,0,0"}, {0x12, 250, "1,10,30,120,0,0,0"}, {0x13, 270, "1,10,30,120,0,0,0"},
      {0x14, 230, "0,20,40,300"},       {0x15, 290, "0,20,40,300"},       {0x16, 280, "1,0,30,0"},
  };
  std::string t = "wait 0\n";
  for (const Spawn& s : spawns)
    t += "spawn id=" + std::to_string(s.id) + " flags=3 x=" + std::to_string(s.x) + " y=200 params=" + s.params +
         "\nframes 20\n";
  return t + "frames 0\n";
}

std::map<int, std::vector<std::string>> soldierBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int bank : {22, 23, 24, 25}) banks[bank] = fixture_banks::soldierBank(bank);
  return banks;
}

const std::string& disc() {
  static const std::string path =
      soldier_disc::write({"soldiers-disc", cellArt, "1-01:SOLDIERS", soldierBanks(), fixture_banks::soldierHitSets(),
                           fixture_banks::soldierHitRows(), eventTable()});
  return path;
}

// The bazooka soldier's rocket flies from frame 428 of the trace.
constexpr int kFrames = 470;

// START, the choice confirmed; then a walk to the right, and square pressed
// every 12 frames.
std::string padScript() {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n150 right\n190 -\n";
  for (int f = 196; f < kFrames; f += 12) pad += std::to_string(f) + " square\n" + std::to_string(f + 3) + " -\n";
  return pad;
}

TEST(Soldiers, EachIdSpawnsInOrderAndThrowsFleesAndFiresTheSameTwice) {
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc(), "soldiers", padScript(), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  const std::string &trace = run.trace, &frames = run.frames;
  const Kz6Run& one = run.run;

  std::vector<std::string> spawned, want;
  std::istringstream out(one.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind("Spawning enemy", 0) == 0) spawned.push_back(line);
  for (int id = 0x0b; id <= 0x16; ++id) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", id);
    want.push_back(line);
  }
  EXPECT_EQ(spawned, want);
  EXPECT_EQ(one.out.find("OBJSET ERROR"), std::string::npos) << "every bank a soldier binds was loaded";

  // The frame each (id, state) of the trace's soldier lines first shows.
  std::map<std::pair<std::string, std::string>, long> first;
  std::set<std::string> bodies;  // by the state each was killed in
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long frame = 0;
    std::string kind, id, state, x, y, vx, vy, flags, flags2;
    fields >> frame >> kind >> id >> state >> x >> y >> vx >> vy >> flags >> flags2;
    if (kind != "E") continue;
    first.emplace(std::make_pair(id, state), frame);
    // A soldier's body: its second draw flags' killed bit.
    if (id != "0" && id != "E6" && state.rfind("HEI_", 0) != 0 && state.rfind("T201_", 0) != 0 &&
        (std::stoul(flags2, nullptr, 16) & 0x80))
      bodies.insert(state);
  }
  const auto at = [&](const std::string& id, const std::string& state) {
    const auto f = first.find({id, state});
    return f == first.end() ? -1L : f->second;
  };
  // A Tk01 kind throws, and its grenade flies.
  long thrown = -1;
  for (const char* id : {"C", "D", "E", "F", "10", "11", "12", "13"})
    if (const long f = at(id, "Tk01_grenade"); f >= 0 && (thrown < 0 || f < thrown)) thrown = f;
  ASSERT_GE(thrown, 0) << "no Tk01 threw";
  EXPECT_GT(at("0", "HEI_GRENADE_Task"), thrown);
  // The walk-in soldier runs off when its patience ends.
  EXPECT_GE(at("B", "Tk01_flee_run"), 0);
  // The bazooka soldier reloads, fires: its back-blast, then the rocket and
  // its smoke.
  const long fired = at("16", "fire");
  ASSERT_GE(at("16", "reload"), 0);
  EXPECT_GT(fired, at("16", "reload"));
  EXPECT_GT(at("16", "T201_Kemuri_Task"), fired);
  EXPECT_GT(at("0", "T201_Tama_Entry"), at("16", "T201_Kemuri_Task"));
  EXPECT_GT(at("E6", "T201_Tama_Smoke_Task"), fired);
  // The player's shots kill soldiers, whatever they were doing.
  EXPECT_GE(bodies.size(), 3u);
  kz6test::expectGoldenText("tests/e2e", "soldiers_trace.txt", trace);
  kz6test::expectGoldenText("tests/e2e", "soldiers_frames.log", frames);
}

}  // namespace

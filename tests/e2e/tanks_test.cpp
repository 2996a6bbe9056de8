// The turret tanks and the small cannon on stages of their own: stage 0's
// map 1 redrawn as flat ground with a 45-degree ramp up to a ledge and down
// again and a wall at the far end. Background area 1 (whose bank list
// streams bank 78) brings the tanks 0x3b-0x42 one after another; area 0
// (bank 83) a small cannon. Player 1 joins, walks right and fires. Each
// spawn is logged in order and no bank is missing; the trace shows a tank's
// volley, a tank destroyed and its turret thrown, 0x3d firing in place and
// 0x3e silent, the chasers driving, the cannon's ball and its wreck. Area 4
// (banks 104 and 103) brings the launchers 0x47-0x4a and the jeeps
// 0xa6-0xa9: a launcher's six-missile volley, the jeeps' volleys and
// patrol. Two runs side by side give the same trace and frames, all golden.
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

// Level at 96, a 45-degree ramp up to 128 at columns 220-223 and down again
// at 236-239, a wall at column 280.
char rampGround(int col, int row, int, int rows) {
  const int y = 8 * (rows - row);  // the cell's top, from the bottom
  int top = 96;
  if (col >= 220 && col < 224) top = 96 + 8 * (col - 220);
  if (col >= 224 && col < 236) top = 128;
  if (col >= 236 && col < 240) top = 128 - 8 * (col - 235);
  if (col >= 280) top = 400;
  if (y <= top) return '#';
  if (y == top + 8 && col >= 220 && col < 224) return '/';
  if (y == top + 8 && col >= 236 && col < 240) return '\\';
  return '.';
}

struct Spawn {
  int id;
  const char* params;
  int after;  // frames to the next spawn
};

std::string eventTable(const std::vector<Spawn>& spawns) {
  std::string t = "wait 0\nframes 150\n";
  for (const Spawn& s : spawns)
    t.append("spawn id=")
        .append(std::to_string(s.id))
        .append(" flags=3 x=330 y=200 params=")
        .append(s.params)
        .append("\nframes ")
        .append(std::to_string(s.after))
        .append("\n");
  return t + "frames 0\n";
}

// START, the choice confirmed; then right held for 24 frames of every 64,
// square pressed every 8 frames.
std::string padScript(int frames) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 150; f < frames; f += 8) {
    const bool walk = (f - 150) % 64 < 24;
    pad.append(std::to_string(f)).append(walk ? " right+square\n" : " square\n");
    pad.append(std::to_string(f + 3)).append(walk ? " right\n" : " -\n");
  }
  return pad;
}

// The enemy lines' states by id ("3B", "46"), each once per entry.
std::vector<std::string> statesOf(const std::string& trace, const std::string& id) {
  std::vector<std::string> seen;
  std::istringstream in(trace);
  for (std::string text; std::getline(in, text);) {
    std::istringstream fields(text);
    std::string frame, kind, lineId, state;
    fields >> frame >> kind >> lineId >> state;
    if (kind == "E" && lineId == id && (seen.empty() || seen.back() != state)) seen.push_back(state);
  }
  return seen;
}
bool has(const std::vector<std::string>& seen, const std::string& s) {
  for (const std::string& x : seen)
    if (x == s) return true;
  return false;
}
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s.append(x).append(" ");
  return s;
}

void expectSpawned(const std::string& out, const std::vector<Spawn>& spawns) {
  std::vector<std::string> spawned;
  for (const Spawn& s : spawns) {
    char line[32];
    std::snprintf(line, sizeof line, "Spawning enemy: 0x%x", s.id);
    spawned.push_back(line);
  }
  EXPECT_EQ(linesStarting(out, "Spawning enemy"), spawned);
  EXPECT_EQ(out.find("OBJSET ERROR"), std::string::npos) << "every bank a tank binds was streamed";
  EXPECT_EQ(out.find("not built"), std::string::npos);
}

TEST(Tanks, TheTurretTanksComeInOrderFireAndAreDestroyedTheSameTwice) {
  // Pattern, facing (1 left), colour.
  const std::vector<Spawn> spawns = {
      {0x3b, "1,1,0", 240}, {0x3c, "0,1,1", 240}, {0x3d, "2,1,0", 240}, {0x3e, "0,1,0", 240},
      {0x3f, "0,1,1", 240}, {0x40, "1,1,0", 240}, {0x41, "0,1,0", 240}, {0x42, "3,1,1", 0},
  };
  constexpr int kFrames = 2400;
  const std::string disc = soldier_disc::write(
      {"tank-disc", rampGround, "1-01:TANKS", fixture_banks::tankBanks(), {}, "", eventTable(spawns), 1});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "tanks", padScript(kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  expectSpawned(run.run.out, spawns);
  // (A turret's lines carry its body's id.) The first tank fires a volley and is destroyed, its turret thrown.
  const std::vector<std::string> a = statesOf(run.trace, "3B");
  for (const char* s : {"Tk51_fire", "Tk51_shot", "Tk51_dying", "Tk51_gone", "T51_aim", "T51_fire", "T51_thrown"})
    EXPECT_TRUE(has(a, s)) << s << ": " << joined(a);
  // 0x3d fires where it stands; 0x3e stands silent until destroyed; type B
  // drives at its target, into the player's fire.
  const std::vector<std::string> parked = statesOf(run.trace, "3D"), still = statesOf(run.trace, "3E");
  EXPECT_TRUE(has(parked, "Tk51_shot") && !has(parked, "Tk51_drive")) << joined(parked);
  EXPECT_TRUE(has(still, "Tk51_dying") && !has(still, "T51_fire")) << joined(still);
  for (const char* id : {"3F", "40", "41", "42"}) {
    const std::vector<std::string> b = statesOf(run.trace, id);
    EXPECT_TRUE(has(b, "Tk51b_drive") && has(b, "Tk51_dying")) << id << ": " << joined(b);
  }
  kz6test::expectGoldenText("tests/e2e", "tanks_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "tanks_frames.log", run.frames);
}

TEST(Tanks, TheSmallCannonPatrolsFiresRollingBallsAndLeavesItsWreckTheSameTwice) {
  // The stretch from screen x 200 to 280; the wreck stays, solid.
  const std::vector<Spawn> spawns = {{0x46, "0,1,200,280,0,0", 0}};
  constexpr int kFrames = 1500;
  const std::string disc = soldier_disc::write(
      {"cannon-disc", rampGround, "1-01:CANNON", fixture_banks::tankBanks(), {}, "", eventTable(spawns), 0});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "cannon", padScript(kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  expectSpawned(run.run.out, spawns);
  const std::vector<std::string> c = statesOf(run.trace, "46");
  for (const char* s :
       {"Tk250_entry_drive", "Tk250_stop", "Tk250_idle", "Tk250_aim", "Tk250_fire", "Tk250_dying", "Tk250_wreck_a"})
    EXPECT_TRUE(has(c, s)) << s << ": " << joined(c);
  const std::vector<std::string> ball = statesOf(run.trace, "0");
  EXPECT_TRUE(has(ball, "ballFall") && has(ball, "ballRoll")) << joined(ball);
  kz6test::expectGoldenText("tests/e2e", "cannon_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "cannon_frames.log", run.frames);
}

TEST(Tanks, TheLaunchersAndMissileJeepsComeInOrderAndFireTheSameTwice) {
  // Launchers: range in screen x from 100 to 150 (or 100 to 400); jeeps:
  // the wreck that blows up, the stop at 256, the ram, the patrol bounds.
  const std::vector<Spawn> spawns = {
      {0x47, "1,100,150", 200},      {0x48, "1,100,150", 200},      {0x49, "1,100,150", 200},
      {0x4a, "0,100,400", 200},      {0xa6, "0,256,1,64,384", 200}, {0xa7, "0,256,1,64,384", 200},
      {0xa8, "0,200,1,64,300", 200}, {0xa9, "0,256,1,64,250", 0},
  };
  constexpr int kFrames = 1900;
  const std::string disc = soldier_disc::write(
      {"launcher-disc", rampGround, "1-01:LAUNCHERS", fixture_banks::launcherBanks(), {}, "", eventTable(spawns), 4});
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc, "launchers", padScript(kFrames), kFrames, {"--gpi", "0x1"});
  ASSERT_EQ(run.run.status, 0);
  expectSpawned(run.run.out, spawns);
  // (Missiles' lines: the launchers' carry id 0, the jeeps' their jeep's.)
  EXPECT_TRUE(has(statesOf(run.trace, "0"), "missileStep"));
  const std::vector<std::string> launcher = statesOf(run.trace, "47");
  for (const char* s : {"Tk252_load", "Tk252_fire"}) EXPECT_TRUE(has(launcher, s)) << s << ": " << joined(launcher);
  const std::vector<std::string> jeep = statesOf(run.trace, "A6");
  for (const char* s : {"Tk251_drive", "Tk251_brake", "Tk251_halt", "Tk251_raise", "Tk251_aim", "Tk251_launch",
                        "missileStep", "Tk251_destroyed"})
    EXPECT_TRUE(has(jeep, s)) << s << ": " << joined(jeep);
  const std::vector<std::string> patrol = statesOf(run.trace, "A9");
  EXPECT_GE(std::count(patrol.begin(), patrol.end(), "Tk251_drive"), 2) << joined(patrol);
  kz6test::expectGoldenText("tests/e2e", "launchers_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "launchers_frames.log", run.frames);
}

}  // namespace

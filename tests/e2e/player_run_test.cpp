// A player's whole kit on a stage of its own: ground with three dry pits, a
// ledge and a wall; the area's first point enters by parachute (kind 1), its
// route points by walking in from the left (7), from the right (8) and by the
// drop-in (30), by the stage's progress. Player 1 joins, falls into each pit
// and comes back by the next point, continues as character 5 and drops in by
// the wall, where the event table drops weapons 4, 6, 13, 14 and 15 on it one
// after another; it fires each, throws grenades, and grabs and throws a
// common soldier (0x0b) spawned beside it. Two runs side by side give the
// same trace and frames, both golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deaths_disc.h"
#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "tests/game/player/upper_scripts.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge; the ground is 96 px high. The
// third pit lies beyond the right edge of the view the second death's rejoin
// comes in at.
constexpr int kGround = 96;
constexpr int kPits[] = {480, 864, 1440};
constexpr int kPitWidth = 128;
constexpr int kLedgeFrom = 1680, kLedgeTo = 1728, kLedgeHeight = 24;
constexpr int kWall = 1776, kWallHeight = 80;
// The scroll that runs while nobody plays stops here, with the ledge and the
// wall in view.
constexpr int kScrollStop = 1510;

char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, height = 8 * (rows - row);  // of the cell's top above the map's foot
  for (int pit : kPits)
    if (x >= pit && x < pit + kPitWidth) return '.';
  int top = kGround;
  if (x >= kLedgeFrom && x < kLedgeTo) top += kLedgeHeight;
  if (x >= kWall && x < kWall + 16) top += kWallHeight;
  return height <= top ? '#' : '.';
}

// The progress from which each route point holds: the first death's rejoin
// comes before the first, the second's between them, the continue's after.
constexpr int kRightFrom = 750, kDropFrom = 1150;

std::string stageText() {
  std::string t = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), cellArt);
  t = demo_variant::replaced(t, "\n72 256 3 16 0 2\n", "\n72 256 3 0 0 1\n");
  t = demo_variant::replaced(t, "\n0xFFFF 0 0  96 256 3 8 0 11\n",
                             "\n0 0 0  96 120 3 0 0 7 \\\n  " + std::to_string(kRightFrom) +
                                 " 0 0  224 120 3 0 0 8 \\\n  " + std::to_string(kDropFrom) +
                                 " 0 0  96 256 3 0 0 30 \\\n  0xFFFF 0 0  96 256 3 0 0 30\n");
  t = demo_variant::replaced(t, " 11 4200 0 2 0 512 ", " 11 " + std::to_string(kScrollStop) + " 0 2 0 512 ");
  // The route stays level: the camera keeps the ground in view.
  return demo_variant::replaced(t, "4241  0 5 0 0  1280 4 0 0  2304 3 0 0  2816 5 0 0", "4241  0 5 0 0");
}

// Once the progress reaches the wall's view, after kFirstItem frames (the
// continue's drop-in has landed), the weapons appear on the player one every
// kItemGap frames, the walk-in soldier beside it after them.
constexpr int kItemsFrom = 1480, kFirstItem = 60, kItemGap = 50;
// Items by kind: weapons 4, 6, 13, 14, 15.
constexpr int kItemKinds[] = {4, 5, 6, 9, 8};

std::string eventTable() {
  std::string t = "wait 0\nwait " + std::to_string(kItemsFrom) + "\nframes " + std::to_string(kFirstItem) + "\n";
  for (int kind : kItemKinds)
    t += "spawn id=0xC8 flags=3 x=96 y=110 params=" + std::to_string(kind) + ",0,0,0,1\nframes " +
         std::to_string(kItemGap) + "\n";
  return t + "spawn id=0x0b flags=3 x=116 y=73 params=0,20,40,2,0,0,0\nframes 0\n";
}

// Bank 27's animations: the upper-body tests' and, after them, the beam row's
// (eight renewals) and the special move's rows.
enum RunAnim : int { kBeam = 6, kStrike, kGrab };
std::vector<std::string> playerScripts() {
  std::vector<std::string> s = player_test::kUpperScripts;
  std::string beam;
  for (int i = 0; i < 8; ++i) beam += "call 4 0 0 0 16 0 16 wait 2 ";
  s.push_back(beam + "set8 0 1 wait 4 end");
  s.push_back("wait 4 set8 0 1 wait 8 end");
  s.push_back("wait 4 end");
  return s;
}

int animOfRow(int row) {
  if (row == 69) return kBeam;
  if (row == 31 || row == 32 || row == 34 || row == 35) return kStrike;
  if (row == 33 || row == 36) return kGrab;
  // The parachute's, the cut's and the drop-in's rows hold.
  if (row == 27 || row == 43 || row == 46) return player_test::kHold;
  return player_test::animOfRow(row);
}

// Motion_Row_Table as the upper-body tests', with the strike, grab and
// special rows 31-36.
std::string motionRows() {
  std::string rows;
  std::istringstream in(player_test::upperMotionRows());
  int r = 0;
  for (std::string line; std::getline(in, line); ++r) {
    if (r >= 31 && r <= 36) {
      const std::string m = std::to_string(player_test::motionOf(static_cast<uint32_t>(r)));
      line = m + " " + m + " " + m + " " + m + " " + m + " 0 0 0 0 0";
    }
    rows += line + "\n";
  }
  return rows;
}

std::string motionMaps() {
  std::string map = " -", maps;
  for (int m = 1; m <= 112; ++m) map.append(" ").append(std::to_string(animOfRow(m - 1)));
  for (int c = 0; c < 6; ++c) maps += std::to_string(c) + map + "\n";
  return maps;
}

std::map<int, std::vector<std::string>> banks() {
  std::map<int, std::vector<std::string>> b = deaths_disc::fixtureBanks();
  // The parachute's and the grenades' banks: every animation holds, seen.
  for (int bank : {16, 18, 19, 20}) b[bank] = std::vector<std::string>(200, "cell 4 0 0 0 hold");
  // The beam's, the flame's, the runner's, the bomb's and the shell's: every
  // animation plays 8 frames (the flame's trail and the runner's walk end).
  for (int bank : {10, 12, 13, 15, 17}) b[bank] = std::vector<std::string>(200, "cell 4 0 0 0 wait 16 end");
  b[22] = fixture_banks::soldierBank(22);
  // The walk-in soldier's stand and turn set its standing damage box, so the
  // grab finds it.
  for (int a : {200, 209}) b[25][a] = "hitbox 1 " + b[25][a];
  // Each sets the player's damage box first: the items take it for the
  // pick-up box.
  std::vector<std::string> player = playerScripts();
  for (std::string& s : player) s = "hitbox 0 cell 4 0 0 0 " + s;
  for (int c = 0; c < 6; ++c) b[27 + c] = player;
  return b;
}

const std::string& disc() {
  static const std::string path = [] {
    // The players' damage box goes after the soldiers' rows.
    const int row = static_cast<int>(fixture_banks::soldierHitSets().at(25).size());
    std::string tables = deaths_disc::tablesText(fixture_banks::soldierHitRows() + "4 1 0 0  -12 0 24 40\n");
    tables = demo_variant::withTableBody(tables, "Motion_Row_Table", motionRows());
    tables = demo_variant::withTableBody(tables, "Player_Motion_Map", motionMaps());
    std::map<int, std::vector<int>> hitSets;
    for (int c = 0; c < 6; ++c) hitSets[27 + c] = {row};
    return demo_variant::writeStageDisc(
        "player-run",
        {stageText(), deaths_disc::banksText(banks(), hitSets), tables, {{"eset_0101.bin", eventTable()}}});
  }();
  return path;
}

// The last grenade bursts at frame 1202 of the trace (the trace's frames run
// 8 behind the flips).
constexpr int kFrames = 1212;

// START, the choice confirmed; cross cuts the parachute. Right walks the
// player into each pit, released before each rejoin, so the walk-ins walk by
// themselves. START continues, left picks character 5 and square confirms.
// By the wall square fires each weapon twice after it falls; the modifier
// with up and fire grabs the soldier; circle throws two grenades.
std::string padScript() {
  std::string pad =
      "60 start\n66 -\n90 square\n96 -\n"
      "150 cross\n153 -\n"
      "200 right\n330 -\n400 right\n460 -\n540 right\n680 -\n"
      "760 start\n766 -\n775 left\n778 -\n790 square\n793 -\n";
  for (int i = 0; i < 5; ++i)
    for (int f : {850 + 50 * i, 865 + 50 * i}) pad += std::to_string(f) + " square\n" + std::to_string(f + 3) + " -\n";
  return pad + "1098 up+square+rtrigger\n1104 -\n1160 circle\n1163 -\n1180 circle\n1183 -\n";
}

// One stay of player 1 in play: its frames' steps and x (whole pixels), from
// the frame it appears to the frame its record is cleared.
struct Stay {
  std::vector<long> frame;
  std::vector<std::string> step;
  std::vector<int> x;
  // The frame of the first of these steps, or -1.
  long first(const std::string& s) const {
    for (size_t i = 0; i < step.size(); ++i)
      if (step[i] == s) return frame[i];
    return -1;
  }
};

// The frame of the first sound s heard in [from, to), or -1.
long heard(const std::vector<std::pair<long, int>>& sounds, int s, long from, long to) {
  for (const auto& [f, n] : sounds)
    if (n == s && f >= from && f < to) return f;
  return -1;
}

TEST(PlayerRun, EntersByEachKindFiresEachWeaponThrowsGrenadesAndASoldier) {
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(disc(), "player-run", padScript(), kFrames);
  ASSERT_EQ(run.run.status, 0);
  const std::string &trace = run.trace, &frames = run.frames;

  std::vector<Stay> stays;
  std::vector<std::pair<long, int>> sounds;
  bool cleared = true;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = demo_variant::fields(line);
    if (f.size() > 2 && f[1] == "S")
      for (size_t i = 2; i < f.size(); ++i) sounds.emplace_back(std::stol(f[0]), std::stoi(f[i]));
    if (f.size() != 20 || f[1] != "P" || f[2] != "1") continue;
    if (f[4] == "00000000" && f[5] == "00000000") {
      cleared = true;
      continue;
    }
    if (cleared) stays.emplace_back();
    cleared = false;
    stays.back().frame.push_back(std::stol(f[0]));
    stays.back().step.push_back(f[3]);
    stays.back().x.push_back(static_cast<int>(std::stoul(f[4], nullptr, 16) >> 16));
  }
  // Two lives and a continue: the area's first point, then the route's
  // three points as the progress passes them.
  ASSERT_EQ(stays.size(), 4u);
  // Kind 1: the parachute, cut by the jump.
  EXPECT_EQ(stays[0].step[0], "Player_parachute");
  EXPECT_GT(stays[0].first("Player_parachute_cut"), stays[0].frame[0]);
  // Kinds 7 and 8: in from the left edge walking right, from the right edge
  // walking left (against the held right), by the override alone.
  const Stay &left = stays[1], &right = stays[2];
  const long stop = left.first("Player_pose");
  ASSERT_GT(stop, left.frame[0]);
  EXPECT_GE(left.x[static_cast<size_t>(stop - left.frame[0])] - left.x[0], 64) << "kind 7 walks in from the left";
  EXPECT_LE(*std::min_element(right.x.begin(), right.x.end()) - right.x[0], -64) << "kind 8 walks in from the right";
  // Kind 30: the drop-in.
  EXPECT_EQ(stays[3].step[0], "Player_drop_in");

  // By the wall each weapon is picked up (its pick-up sound) and its shot
  // task heard before the next falls (the flame, the beam, the runner, the
  // bouncing bomb, the shell), then what the shot does after: the runner's
  // dash, the bomb's bounce and burst, the shell's blast.
  struct Weapon {
    int weapon, pickup, shot;
    std::vector<int> after;
  };
  const Weapon weapons[] = {
      {4, 10, 101, {}}, {6, 11, 106, {}}, {13, 14, 99, {97}}, {14, 15, 99, {98, 62}}, {15, 16, 110, {100}},
  };
  std::vector<long> picked;
  long from = stays[3].frame[0];
  for (const Weapon& w : weapons) {
    picked.push_back(heard(sounds, w.pickup, from, kFrames));
    ASSERT_GE(picked.back(), 0) << "weapon " << w.weapon << " is not picked up";
    from = picked.back();
  }
  for (size_t i = 0; i < picked.size(); ++i) {
    SCOPED_TRACE(weapons[i].weapon);
    const long shot = heard(sounds, weapons[i].shot, picked[i], i + 1 < picked.size() ? picked[i + 1] : kFrames);
    ASSERT_GE(shot, 0) << "not fired";
    for (int s : weapons[i].after) EXPECT_GE(heard(sounds, s, shot, kFrames), 0) << "no sound " << s;
  }
  // Character 5 grabs the soldier and throws it for the combo's points
  // (sound 36), then two hand grenades burst.
  const long grab = stays[3].first("Player_grab_release");
  ASSERT_GT(grab, picked.back());
  EXPECT_GT(stays[3].first("Player_follow_through"), grab);
  EXPECT_GE(heard(sounds, 36, grab, grab + 1), 0);
  long bursts = 0;
  for (const auto& [f, n] : sounds) bursts += n == 91 && f > grab;
  EXPECT_EQ(bursts, 2);

  kz6test::expectGoldenText("tests/e2e", "player_kit_trace.txt", trace);
  kz6test::expectGoldenText("tests/e2e", "player_kit_frames.log", frames);
}

}  // namespace

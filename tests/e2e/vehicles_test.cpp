// The tank and the jet on stages of their own. Stage 0's first area, A
// (background area 0), is map 1 redrawn: level ground, a 45-degree rise and
// fall, a one-cell gap and a wall; its event table places an empty tank
// (0x00), common soldiers, a left-facing tank (0x03) and, once the soldiers
// are gone, the exit before the wall. Its second area, B, is the same ground
// entered by arrival kind 13 by the wall, with the boss stand-in behind a
// wait. Stage 1, C, plays background area 17, whose players' list streams
// the pilots: a parked jet (0x05) and soldiers. The vehicles' banks
// (71 the tank, 72 the jet, 4 the gun, 39-44 the pilots) are scripts of the
// test's that call the vehicles' routines (rows 17-22, 30-32) on the base
// disc's cells; banks 1, 22-24 and 27-32 get the animations the vehicles
// play.
//
// From A, player 1 boards the tank, drives over the rise firing the cannon
// and the vulcan, crouches and throws, jumps, crushes a soldier and leaves
// the area seated; in B the tank comes back under him and he charges it into
// the wall, then the stand-in clears the stage. From C he boards the jet, takes off,
// hovers, fires missiles, lands, throws a grenade and dives. Each run's
// trace and frame log are golden and the same in a second run.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "tests/support/golden.h"

namespace {

// Whole pixels from the map's left edge; the ground is 96 px high.
constexpr int kRiseFrom = 400, kPlateauFrom = 432, kFallFrom = 560, kFallTo = 592, kPlateau = 128;
constexpr int kGap = 704, kWall = 1040, kWallHeight = 72;

// The ground's top at x (its cell's, for the slopes the cell below theirs).
char cellArt(int col, int row, int, int rows) {
  const int x = 8 * col, top = 8 * (rows - row), bottom = top - 8;
  if (x >= kGap && x < kGap + 8) return '.';
  int ground = 96;
  if (x >= kPlateauFrom && x < kFallFrom) ground = kPlateau;
  if (x >= kWall && x < kWall + 16) ground = 96 + kWallHeight;
  if (x >= kRiseFrom && x < kPlateauFrom) {
    const int base = 96 + (x - kRiseFrom);
    return top <= base ? '#' : bottom == base ? '/' : '.';
  }
  if (x >= kFallFrom && x < kFallTo) {
    const int base = kPlateau - 8 - (x - kFallFrom);
    return top <= base ? '#' : bottom == base ? '\\' : '.';
  }
  return top <= ground ? '#' : '.';
}

std::vector<std::string> holds(int count, const std::string& hold = "cell 4 0 0 0 hold") {
  return std::vector<std::string>(static_cast<size_t>(count), hold);
}

// The tank: the hatch and the exit take 4 frames, the stand-up and the crouch
// set the crouch level (variable 1), the jump takes off after 2 frames (rows
// 17, 18), the recoil clears its flag (variable 0) after 4; the idle and
// driving poses store mount record 0 (rows 19, 20), the crouched one record
// 1 (row 21).
std::vector<std::string> tankBank() {
  std::vector<std::string> s = holds(150);
  s[4] = s[5] = "cell 4 1 0 0 wait 8 end";
  s[10] = "set8 1 0 cell 4 1 0 0 wait 6 end";
  s[42] = "set8 1 7 call 19 0 1 cell 4 2 0 0 wait 6 end";
  s[75] = "call 19 0 0 cell 4 0 0 0 hold";
  s[80] = "call 21 0 1 cell 4 2 0 0 hold";
  for (int a = 86; a <= 97; ++a) s[a] = "call 20 0 0 loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  for (int a : {102, 103, 104, 105, 112, 133, 134, 136, 139, 142, 144, 146}) s[a] = "cell 4 3 0 0 wait 8 end";
  s[110] = "cell 4 1 0 0 wait 4 call 17 call 18 wait 40 end";
  s[118] = "set8 0 255 cell 4 3 0 0 wait 8 set8 0 0 wait 4 end";
  s[90] = "loop 0 cell 4 0 0 0 wait 2 cell 4 3 0 0 wait 2 next";
  return s;
}

// The jet: the hatch opens over 4 frames with its effect (rows 32, then the
// hatch variable 1 to 0); the parked and landed poses set anchor 0 (row 30),
// the flying ones anchor 0 plus the sprite index (row 31).
std::vector<std::string> jetBank() {
  std::vector<std::string> s = holds(30);
  s[2] = "call 32 set8 1 0 cell 4 1 0 0 wait 8 end";
  s[9] = s[10] = "call 30 0 12 cell 4 0 0 0 hold";
  for (int a : {17, 18, 19, 20}) s[a] = "call 31 0 0 loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  s[23] = s[24] = "cell 4 2 0 0 wait 8 end";
  return s;
}

std::vector<std::string> gunBank() {
  std::vector<std::string> s = holds(10);
  s[2] = "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next";
  s[8] = "cell 4 2 0 0 wait 4 end";
  return s;
}

// A player bank's own seven, the climb into the tank (173-175) after them.
std::vector<std::string> riderBank() {
  std::vector<std::string> s = holds(176);
  s[0] = "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  s[1] = "cell 4 2 0 0 hold";
  s[2] = "cell 4 3 0 0 wait 16 end";
  s[3] = "loop 0 cell 4 0 0 0 wait 4 call 0 next";
  s[4] = "cell 4 3 0 0 call 3 0 0 0 16 0 20 wait 4 set8 0 255 wait 12 end";
  s[5] = "cell 4 3 0 0 call 3 0 64 0 4 0 40 wait 4 set8 0 255 wait 12 end";
  s[6] = "cell 4 3 0 0 call 3 0 192 0 4 0 4 wait 4 set8 0 255 wait 12 end";
  for (int a : {173, 174, 175}) s[a] = "cell 4 1 0 0 wait 8 end";
  return s;
}

std::map<int, std::vector<std::string>> banks() {
  std::map<int, std::vector<std::string>> b;
  for (int bank : {22, 23, 24, 25}) b[bank] = fixture_banks::soldierBank(bank);
  // The shells and missiles, their bursts, the flash (its zoom by pose, row
  // 22), smokes, the jet's effects.
  b[22][23] = b[22][88] = "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next";
  b[23][11] = b[23][22] = "cell 4 2 0 0 wait 16 end";
  b[24][22] = "call 22 cell 4 0 0 0 wait 8 end";
  for (int a : {28, 33, 34, 93, 193, 194, 195, 196, 197, 199}) b[24][a] = "cell 4 1 0 0 wait 12 end";
  b[24][197] = "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next";
  b[1] = holds(41);
  for (int a : {13, 14, 15, 16, 39, 40}) b[1][a] = "cell 4 0 0 0 wait 16 end";
  for (int a : {6, 7, 10, 19, 21, 22}) b[1][a] = "cell 4 1 0 0 wait 16 end";
  b[4] = gunBank();
  b[71] = tankBank();
  b[72] = jetBank();
  for (int bank = 39; bank <= 44; ++bank) b[bank] = holds(7);
  for (int bank = 27; bank <= 32; ++bank) b[bank] = riderBank();
  return b;
}

// Ramps for the palettes the vehicles set that the base disc's banks lack:
// the tank's looks and fire, the gun's, the shells', the effects'.
std::string vehiclePalettes(const std::string& banksText) {
  std::string rows;
  for (int p : {515, 979,  925,  924,  926, 918, 919, 920, 921, 922, 2170, 2173,
                982, 2194, 2171, 2174, 600, 888, 516, 520, 867, 892, 205}) {
    const std::string head = std::to_string(p >> 9).append(" ").append(std::to_string(p & 511));
    if (banksText.find(std::string("\n").append(head).append(" ")) != std::string::npos) continue;
    rows.append(head).append(" 0");
    for (int i = 1; i < 16; ++i) {
      const int r = (p * 7 + i) % 32, g = (p * 3 + 2 * i) % 32, b = i * 2;
      rows.append(" ").append(std::to_string(0x8000 | r << 10 | g << 5 | b));
    }
    rows += "\n";
  }
  return rows;
}

struct Spawn {
  int id;
  const char* where;
  const char* params;
  int group;
};
std::string spawnLine(const Spawn& s) {
  return "  spawn id=" + std::to_string(s.id) + (s.group >= 0 ? " group=" + std::to_string(s.group) : "") + " " +
         s.where + " params=" + s.params + "\n";
}

const char* kCommon = "1,10,30,120,0,0,0";

// A: the empty tank, soldiers on the rise and beyond the gap, the
// left-facing tank past the wall; the exit before the wall once the
// soldiers are gone.
std::string tableA() {
  std::string t = "wait 0\n";
  for (const Spawn& s : {Spawn{0x00, "flags=0 x=200 y=96", "0", -1}, Spawn{0x0c, "flags=0 x=500 y=128", kCommon, 1},
                         Spawn{0x0c, "flags=0 x=640 y=96", kCommon, 1}, Spawn{0x0c, "flags=0 x=820 y=96", kCommon, 1},
                         Spawn{0x03, "flags=0 x=1200 y=96", "0", -1}})
    t += spawnLine(s);
  return t + "wait 600\n  until g1 0 ==\n  spawn id=0xcd flags=0 x=960 y=96 params=2,-24,-32,48,192\nframes 0\n";
}
// B: a soldier past the wall; the stand-in when the charge is over (the last
// boss's id, which still clears its stage at once: the first is the drilling
// machine now, which this ground's bank list lacks).
std::string tableB() {
  return "wait 0\n" + spawnLine({0x0c, "flags=0 x=1160 y=96", kCommon, -1}) + "frames 300\n  spawn id=0xb7\nframes 0\n";
}
std::string tableC() {
  std::string t = "wait 0\n";
  for (const Spawn& s : {Spawn{0x05, "flags=0 x=190 y=96", "0", -1}, Spawn{0x0c, "flags=0 x=520 y=96", kCommon, 1},
                         Spawn{0x0c, "flags=0 x=600 y=96", kCommon, 1}})
    t += spawnLine(s);
  return t + "frames 0\n";
}

// The stage text: map 1 redrawn, the players entering standing with the
// camera following, the stage table's first records (A and B, then C), a
// first point of kind 13 for B, background area 17 drawn as area 0.
std::string stageText() {
  std::string t = demo_variant::withStandingEntryAndFollow(
      demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), cellArt));
  t = demo_variant::replaced(t, "[Route_Point_Table]\n72 256 3 16 0 6\n",
                             "[Route_Point_Table]\n72 256 3 16 0 6\n72 256 3 16 0 13\n");
  const std::string heading = "[Stage_Table]\n";
  const size_t at = t.find(heading) + heading.size();
  size_t end = at;
  for (int record = 0; record < 2; ++record) {
    while (t[t.find('\n', end) - 1] == '\\') end = t.find('\n', end) + 1;
    end = t.find('\n', end) + 1;
  }
  t = t.substr(0, at) + "0 \\\n  0 3 0 0 1 0 2 \"A:TANK\" 0 \\\n  3 3 0 1 2 760 2 \"B:RETURN\" 0\n" +
      "0  0 3 0 0 6 0 2 \"C:JET\" 17\n" + t.substr(end);
  // Area 17's row: area 0's, one line.
  const std::string areas = "[Bg_Area_Table]\n";
  const size_t first = t.find(areas) + areas.size();
  size_t area0End = first;
  while (t[t.find('\n', area0End) - 1] == '\\') area0End = t.find('\n', area0End) + 1;
  area0End = t.find('\n', area0End) + 1;
  std::string area0 = t.substr(first, area0End - first);
  for (size_t k; (k = area0.find("\\\n")) != std::string::npos;) area0.replace(k, 2, "");
  size_t row = area0End;
  for (int k = 1; k < 17; ++k) row = t.find('\n', row) + 1;
  const size_t rowEnd = t.find('\n', row) + 1;
  return t.substr(0, row) + area0 + t.substr(rowEnd);
}

std::string writeDisc() {
  const std::string d = demo_variant::scratchDir("vehicles-text");
  std::ofstream(d + "/stage.txt") << stageText();
  std::string bankText =
      demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"), banks(), fixture_banks::soldierHitSets());
  std::ofstream(d + "/banks.txt") << demo_variant::withRowsFirst(bankText, "Palette_Bank_Table",
                                                                 vehiclePalettes(bankText));
  std::string progdata = demo_variant::withRowsFirst(demo_variant::sourceText("progdata.txt"), "Hit_Def_Table",
                                                     fixture_banks::soldierHitRows());
  std::ofstream(d + "/progdata.txt") << progdata;
  std::ofstream(d + "/a.txt") << tableA();
  std::ofstream(d + "/b.txt") << tableB();
  std::ofstream(d + "/c.txt") << tableC();
  return demo_variant::writeVariant(
      "vehicles-disc",
      {{"file KZ6_0101.afs < content/game/KZ6_0101.afs",
        "file KZ6_0101.afs < content/game/KZ6_0101.afs\n  file KZ6_0404.afs < content/game/KZ6_0101.afs"},
       {"< progdata.txt ", "< " + d + "/progdata.txt "},
       {"content/banks.txt", d + "/banks.txt"},
       {"content/stage.txt", d + "/stage.txt"},
       {"file eset_0101.bin < content/game/eset_0101.bin", "eset eset_0101.bin < " + d + "/a.txt"},
       {"file eset_0102.bin < content/game/eset_0102.bin", "eset eset_0102.bin < " + d + "/b.txt"},
       {"file eset_0201.bin < content/game/eset_0201.bin", "eset eset_0201.bin < " + d + "/c.txt"}});
}

const std::string& disc() {
  static const std::string d = writeDisc();
  return d;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(Vehicles, TheTankIsBoardedDrivenFiredJumpedKeptAndChargedIntoAWall) {
  const std::string pad = demo_variant::startedPad({
      {150, "right"},
      {184, "cross"},
      {187, "-"},
      {240, "right"},
      {300, "right+circle"},
      {303, "right"},
      {330, "right+square"},
      {360, "right"},
      {380, "-"},
      {392, "down"},
      {412, "down+circle"},
      {415, "down"},
      {430, "-"},
      {440, "cross"},
      {443, "-"},
      {490, "right"},
      {700, "right+square"},
      {704, "right"},
      {786, "left"},
      {812, "-"},
      {820, "rtrigger"},
      {824, "-"},
  });
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc(), "tank", pad, 1000, {"--gpi", "0x1", "--test-stage", "0"});
  ASSERT_EQ(run.run.status, 0) << run.run.err
                               << run.run.out.substr(run.run.out.size() > 3000 ? run.run.out.size() - 3000 : 0);
  EXPECT_NE(run.run.out.find("Spawning enemy: 0x0\n"), std::string::npos);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos);
  const std::vector<std::string> tank = demo_variant::vehicleSteps(run.trace, "Ptank_Task");
  for (const char* s :
       {"Ptank_empty", "Ptank_boarding", "Ptank_hatch", "Ptank_idle", "Ptank_drive_plus", "Ptank_recoil",
        "Ptank_crouching", "Ptank_crouched", "Ptank_jump", "Ptank_airborne", "Ptank_landing"})
    EXPECT_TRUE(has(tank, s)) << s;
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " P 1 Player_ride ").empty());
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V PTNK_SHELL_TASK ").empty()) << "the cannon fired";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V VEHICLE_VALCAN_TASK ").empty());
  // In B the kept tank comes back under its rider, who charges it.
  EXPECT_TRUE(has(tank, "Ptank_charge"));
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V TANK_EXP_TASK Tank_exp ").empty()) << "the charge blew it up";
  kz6test::expectGoldenText("tests/e2e", "vehicles_tank_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "vehicles_tank_frames.log", run.frames);
}

TEST(Vehicles, TheJetIsBoardedFlownHoveredFiredLandedAndDived) {
  const std::string pad = demo_variant::startedPad({
      {150, "right"},
      {192, "cross"},
      {195, "-"},
      {260, "up"},
      {280, "-"},
      {330, "circle"},
      {333, "-"},
      {360, "square"},
      {363, "-"},
      {380, "down"},
      {440, "down+circle"},
      {443, "down"},
      {470, "-"},
      {520, "rtrigger"},
      {523, "-"},
  });
  const demo_variant::TracedRun run =
      demo_variant::tracedStageRun(disc(), "jet", pad, 700, {"--gpi", "0x1", "--test-stage", "1"});
  ASSERT_EQ(run.run.status, 0) << run.run.err
                               << run.run.out.substr(run.run.out.size() > 3000 ? run.run.out.size() - 3000 : 0);
  EXPECT_NE(run.run.out.find("Spawning enemy: 0x5\n"), std::string::npos);
  EXPECT_EQ(run.run.out.find("OBJSET ERROR"), std::string::npos);
  const std::vector<std::string> jet = demo_variant::vehicleSteps(run.trace, "Hary_Task");
  for (const char* s :
       {"Hary_parked", "Hary_boarding", "Hary_take_off", "Hary_flying", "Hary_hovering", "Hary_landing", "Hary_dive"})
    EXPECT_TRUE(has(jet, s)) << s;
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V MISSILE_TASK ").empty()) << "a missile";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " V EXP_TASK Jet_exp ").empty()) << "the dive blew it up";
  EXPECT_FALSE(demo_variant::linesWith(run.trace, " P 1 Player_ride ").empty());
  kz6test::expectGoldenText("tests/e2e", "vehicles_jet_trace.txt", run.trace);
  kz6test::expectGoldenText("tests/e2e", "vehicles_jet_frames.log", run.frames);
}

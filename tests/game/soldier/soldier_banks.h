// Banks 22-25 and 69 of the soldiers and prisoners (and 77, 82, 91 and 97 of
// the later soldiers) as program data in mkdisc's text form: every
// animation that carries behaviour, at its length, with its events (palette
// and weapon calls, flips, the ladder moves, variables and damage-box sets),
// bank 25's nine damage-box variants and bank 69's two. Cells are placeholders; what the
// sprites look like is the demo content's.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace tk01_test {

// "wait" runs of at most 100 units.
inline std::string waitUnits(int n) {
  std::string s;
  for (; n > 0; n -= 100) s += " wait " + std::to_string(n > 100 ? 100 : n);
  return s;
}
// One shot: hit-box set `box` (-1 keeps it), a cell, then the run.
inline std::string shot(int box, const std::string& run) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + "cell 4 0 0 0" + run + " end";
}
inline std::string cycle(int box, int units) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + "loop 0 cell 4 0 0 0" + waitUnits(units) +
         " next";
}

// An animation of n script units (two pass per frame) that then ends.
inline std::string units(int n) {
  std::string s;
  for (; n > 0; n -= 100) s += "wait " + std::to_string(n > 100 ? 100 : n) + " ";
  return s + "end";
}

// Bank 91, the rifle soldier's, at the lengths the states wait on (two units
// a frame), with the variables and routines the code reads back.
inline std::vector<std::string> rifleBank91() {
  std::vector<std::string> s(45, "loop 0 wait 80 next");
  s[5] = "wait 2 end";
  s[6] = "call 135 loop 0 wait 96 call 135 next";
  s[11] = units(24);
  s[12] = "loop 0 call 129 call 136 wait 2 next";
  s[15] = s[17] = s[21] = units(144);
  s[18] = s[20] = units(404);
  s[23] = units(344);
  s[25] = "wait 20 set8 6 1 call 138 wait 80 end";
  s[27] = "wait 20 call 138 wait 80 end";
  s[28] = "wait 44 set8 0 0 end";
  s[31] = "call 133 wait 8 call 134 set8 0 1 wait 12 end";
  s[32] = "wait 36 set8 0 0 set8 6 1 call 138 wait 80 end";
  s[34] = "wait 32 call 0 wait 24 end";
  s[37] = "set8 0 1 loop 0 wait 64 next";
  s[39] = "wait 24 set8 0 1 end";
  s[41] =
      "wait 12 call 131 wait 12 call 131 wait 12 call 132 wait 12 call 131 wait 12 call 131 wait 12 call 131 wait "
      "12 call 131 end";
  s[42] = "wait 12 call 130 wait 76 end";
  return s;
}

// Bank 82, the missile cart's: the lengths its states wait on, the cannon's
// routines, and the plate's strikes (low, raised while the cannon is up, none
// and no box once destroyed). Its one damage box is cartHitRow().
inline std::vector<std::string> cartBank82() {
  std::vector<std::string> s(70, "loop 0 wait 8 next");
  s[17] = units(24);  // braked to a stop, 12 frames
  s[21] = units(20);  // the pause, 10 frames
  s[41] = units(20);
  s[44] = "wait 4 call 118 wait 110 end";
  s[51] = s[55] = units(20);
  s[59] = "call 119 set8 0 20 set8 4 0 wait 24 call 120 call 121 sound 61 wait 102 end";
  s[63] = "call 119 set8 4 0 wait 24 call 120 call 121 sound 61 wait 102 end";
  for (int n : {4, 9, 14, 18, 25}) s[n] = "hitbox 0 set8 1 1 loop 0 wait 8 next";
  s[35] = "hitbox 0 wait 12 set8 1 2 loop 0 wait 8 next";
  s[45] = "hitbox 0 set8 1 2 loop 0 wait 8 next";
  s[42] = "hitbox 0 wait 36 set8 1 1 loop 0 wait 8 next";
  s[60] = s[65] = "set8 1 0 set8 4 0 wait 20 end";
  return s;
}
inline const std::string& cartHitRow() {
  static const std::string row = "2 2 0 0 -40 0 16 64";
  return row;
}
// The cart driver's animations in the soldiers' bank 25 and the smoke's in
// bank 24, by bank and number.
inline std::map<int, std::map<int, std::string>> cartDriverScripts() {
  return {{25, {{174, units(8)}, {175, units(20)}, {176, units(20)}, {92, units(20)}}}, {24, {{14, units(10)}}}};
}

// Bank 77, the shield soldier's: the body's animations at their lengths with
// the poses, guard and ram phases they set and the routines that pick the
// damage boxes and fire the gun; the shield's, the hand's and the flashes'.
inline std::vector<std::string> shieldBank77() {
  std::vector<std::string> s(60, "hold");
  auto loop = [](const std::string& head, int units) {
    return head + " loop 0 cell 4 0 0 0 wait " + std::to_string(units) + " next";
  };
  s[1] = loop("call 79 set8 0 0", 36);
  s[2] = loop("call 80 set8 0 1", 24);
  s[3] = "call 79 set8 0 0 cell 4 0 0 0 wait 10 end";
  s[4] = loop("call 80 set8 0 0", 14);
  s[5] = "call 79 cell 4 0 0 0 wait 16 call 0 wait 12 end";
  s[7] = "call 79 set8 0 0 cell 4 0 0 0 wait 36 end";
  s[8] = "call 79 cell 4 0 0 0 wait 12 set8 1 1 wait 6 set8 1 0 call 81 wait 30 end";
  s[10] = "call 83 cell 4 0 0 0 wait 22 end";
  s[11] = "set8 0 1 cell 4 0 0 0 wait 10 set8 1 1 wait 6 set8 1 0 call 79 wait 12 end";
  s[14] = "call 87 set8 0 7 cell 4 0 0 0 wait 12 end";
  s[16] = "call 85 set8 0 0 cell 4 0 0 0 wait 12 end";
  s[18] = loop("call 87 set8 0 9", 36);
  s[20] = loop("call 85 set8 0 10", 36);
  s[22] = "call 79 set8 0 11 cell 4 0 0 0 wait 12 end";
  s[24] = "call 79 set8 0 12 cell 4 0 0 0 wait 12 end";
  s[26] = "call 88 set8 0 13 cell 4 0 0 0 wait 20 end";
  s[27] = "call 89 set8 0 13 cell 4 0 0 0 wait 20 end";
  s[28] = "call 90 cell 4 0 0 0 wait 18 end";
  s[29] = "call 91 cell 4 0 0 0 wait 22 end";
  s[30] = s[31] = "set8 0 13 cell 4 0 0 0 wait 24 end";
  s[33] = "set8 0 4 cell 4 0 0 0 wait 6 set8 1 1 wait 20 end";
  s[35] =
      "set8 0 5 set8 1 1 cell 4 0 0 0 wait 4 set8 1 0 call 81 wait 8 set8 2 1 wait 4 set8 2 2 wait 6 set8 2 0 "
      "wait 26 call 79 set8 1 1 wait 10 end";
  s[37] = "set8 0 6 cell 4 0 0 0 wait 8 set8 1 0 wait 6 end";
  s[39] = "sound 107 cell 4 0 0 0 wait 30 end";
  s[40] = s[41] = "sound 107 cell 4 0 0 0 wait 24 end";
  s[42] = "cell 4 0 0 0 wait 6 end";
  s[43] = s[44] = "cell 4 0 0 0 wait 8 end";
  // The shield by pose: its damage box, none while ramming from 4 to 48.
  for (int n : {47, 34, 38}) s[n] = loop("call 82", 36);
  s[48] = loop("call 92", 24);
  for (int n : {15, 23, 49}) s[n] = loop("call 84", 36);
  for (int n : {25, 50}) s[n] = loop("call 86", 36);
  s[36] = "loop 0 call 82 cell 4 0 0 0 wait 4 set8 3 0 wait 44 call 82 wait 10 next";
  s[51] = loop("set8 3 0", 36);
  s[45] = loop("set8 3 0", 8);
  // The hand and the flashes.
  s[19] = s[21] = loop("", 36);
  s[55] = s[56] = s[57] = "cell 4 0 0 0 wait 22 end";
  return s;
}

// The animations of banks 22-25 the shield soldier's tasks start, by bank.
inline std::map<int, std::map<int, std::string>> shieldScripts() {
  return {
      {22, {{44, "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next"}}},
      {23, {{14, "cell 4 0 0 0 wait 10 end"}}},
      {24, {{142, "cell 4 0 0 0 wait 12 end"}, {51, "cell 4 0 0 0 wait 12 end"}, {52, "cell 4 0 0 0 wait 12 end"}}},
      {25, {{92, "sound 127 cell 4 0 0 0 wait 24 end"}}},
  };
}

// Bank 97, the bats', with the lengths the bats wait on; the flapping and
// flying animations loop.
inline std::vector<std::string> batBank97() {
  std::vector<std::string> s(22, "loop 0 wait 8 next");
  s[5] = units(32);  // hit, 16 frames
  s[8] = units(48);  // hit by an explosion, 24 frames
  s[6] = s[9] = s[7] = s[10] = "hold";
  s[11] = "loop 0 wait 100 wait 28 next";  // roosting, 64 frames
  s[12] = units(64);
  s[13] = units(188);
  s[18] = units(96);  // the carrier shot down, 48 frames
  s[21] = units(84);  // the pot breaking, 42 frames
  return s;
}

// Bank 25's damage-box variants: Hit_Def_Table rows (key 6, side flags 2,
// fixed damage 0, mode 0, one box).
inline const std::vector<std::string>& soldierHitRows() {
  static const std::vector<std::string> rows = {
      "6 2 0 0 -24 0 48 48",  "6 2 0 0 -10 4 20 32",  "6 2 0 0 -10 0 20 24",
      "6 2 0 0 -16 16 32 12", "6 2 0 0 -16 0 32 10",  "6 2 0 0 -10 10 20 34",
      "6 2 0 0 -8 -10 8 10",  "6 2 0 0 -12 16 24 20", "6 2 0 0 -16 0 32 32",
  };
  return rows;
}

// The animations of bank 25 by number.
inline std::map<int, std::string> soldierBank25() {
  std::map<int, std::string> a;
  a[0] = cycle(1, 48);
  a[1] = shot(1, waitUnits(34));
  a[2] = cycle(1, 42);
  a[3] = cycle(2, 40);  // the grenadier's crouched idle
  a[5] = "hitbox 2 cell 4 0 0 0 wait 5 hitbox 3 wait 6 hitbox 4 wait 6 end";
  a[6] = shot(4, waitUnits(10));
  a[7] = shot(4, waitUnits(10));
  a[8] = "hitbox 1 cell 4 0 0 0 call 59 wait 10 call 72 wait 19 end";
  a[9] = "hitbox 1 cell 4 0 0 0 call 60 wait 24 call 69 wait 16 end";
  a[10] = "hitbox 4 cell 4 0 0 0 call 60 wait 24 hitbox 2 call 70 wait 4 hitbox 4 wait 14 end";
  a[11] = "hitbox 2 cell 4 0 0 0 call 60 wait 36 call 70 wait 8 end";
  a[12] = "hitbox 1 cell 4 0 0 0 call 62 wait 38 call 73 wait 4 end";
  a[13] = "hitbox 1 cell 4 0 0 0 call 62 wait 22 call 74 wait 27 end";
  a[14] = "hitbox 2 cell 4 0 0 0 wait 6 hitbox 1 wait 6 end";
  a[15] = "hitbox 4 cell 4 0 0 0 wait 8 hitbox 2 wait 6 hitbox 1 wait 2 end";
  a[17] = shot(1, waitUnits(36));
  a[18] = shot(1, waitUnits(53));
  a[19] = shot(1, waitUnits(84));
  a[20] = shot(1, waitUnits(32));
  a[23] = "cell 4 0 0 0 wait 4 call 0 wait 2 end";
  a[24] = "cell 4 0 0 0 wait 4 call 0 wait 4 call 0 wait 8 end";
  a[26] = "hitbox 1 cell 4 0 0 0 call 61 wait 44 end";
  a[28] = shot(-1, waitUnits(24));
  a[30] = shot(4, waitUnits(2));
  a[31] = shot(1, waitUnits(12));
  a[32] = "hitbox 1 pick 6 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 24 end";
  a[33] = "hitbox 1 pick 6 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 12 end";
  a[36] = "hitbox 1 cell 4 0 0 0 wait 60 loop 0 cell 4 1 0 0 wait 68 next";
  a[40] = shot(1, waitUnits(22));
  a[42] = cycle(1, 48);
  a[44] = "hitbox 5 cell 4 0 0 0 call 54 wait 18 end";
  a[45] = "hitbox 5 cell 4 0 0 0 call 54 wait 20 end";
  a[46] = "cell 4 0 0 0 call 54 call 55 set32 8 -1 set8 9 0 wait 28 hitbox 1 wait 6 end";
  a[47] = "hitbox 5 cell 4 0 0 0 call 54 wait 12 set8 9 0 wait 30 call 56 wait 2 end";
  a[48] = shot(5, waitUnits(20));
  a[49] = shot(1, waitUnits(20));
  a[52] = "hitbox 1 cell 4 0 0 0 call 60 wait 52 call 71 wait 28 end";
  a[64] = cycle(1, 24);
  a[65] = "hitbox 1 cell 4 0 0 0 wait 32 loop 0 wait 4 next";
  a[67] = "hitbox 1 cell 4 0 0 0 wait 4 loop 0 wait 4 next";
  a[68] = "hitbox 1 cell 4 0 0 0 wait 12 call 57 wait 38 end";
  a[70] = "hitbox 1 cell 4 0 0 0 wait 36 call 57 wait 55 end";
  a[72] = "hitbox 4 cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[73] = shot(2, waitUnits(72));
  a[74] = shot(1, waitUnits(58));
  a[75] = "hitbox 1 cell 4 0 0 0 wait 24 loop 0 wait 36 next";
  a[76] = "hitbox 1 cell 4 0 0 0 call 0 wait 24 end";
  // The later soldiers: frames are two units.
  a[190] = cycle(-1, 88);
  a[191] = "cell 4 0 0 0 wait 44 call 0 wait 44 end";
  a[192] = shot(-1, waitUnits(220));  // the fire routine runs from the state at frame 86
  a[193] = cycle(-1, 64);
  a[196] = cycle(1, 24);
  a[198] = cycle(2, 24);
  a[200] = "loop 0 branch 1 1 206 cell 4 0 0 0 wait 24 next";
  a[201] = "cell 4 0 0 0 wait 8 switch 2 4 0 202 1 203 2 204 3 205";
  a[202] = "call 69 wait 24 end";
  a[203] = "call 74 wait 24 end";
  a[204] = "call 73 wait 24 end";
  a[205] = "call 72 set8 1 255 wait 24 end";
  a[206] = cycle(2, 24);  // the crouched stand
  a[208] = "cell 4 0 0 0 wait 16 call 57 wait 24 end";
  a[209] = "cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[212] = cycle(1, 40);
  a[213] = "hitbox 1 cell 4 0 0 0 call 60 wait 36 call 69 wait 30 end";
  a[214] = shot(1, waitUnits(12));
  a[215] = shot(1, waitUnits(12));
  a[216] = cycle(2, 24);
  return a;
}

// Bank 69's damage-box variants: the kneeling and the stake prisoner's.
inline const std::vector<std::string>& prisonerHitRows() {
  static const std::vector<std::string> rows = {"7 2 0 0 -12 0 24 40", "7 2 0 0 -12 0 24 56"};
  return rows;
}

// Bank 69, the prisoners and the ally. The hanging pose writes the rope
// cell + 1 into variable 6; the ladder ends move 36 pixels (calls 48, 49),
// the hand-over hands the reward (50), the ally's fire and strike throw and
// hit (47, 46), its turn flips.
inline std::map<int, std::string> prisonerBank69() {
  std::map<int, std::string> a;
  a[2] = "hitbox 0 loop 0 cell 4 0 0 0 wait 40 next";
  a[4] = shot(-1, waitUnits(20));
  a[5] = "set32 6 5 loop 0 cell 4 0 0 0 wait 8 next";
  a[6] = cycle(-1, 8);
  a[7] = cycle(-1, 8);
  a[8] = cycle(-1, 8);
  a[10] = cycle(-1, 8);
  a[11] = shot(-1, waitUnits(16));
  a[12] = shot(-1, waitUnits(16));
  a[13] = "hitbox 1 loop 0 cell 4 0 0 0 wait 40 next";
  a[15] = shot(-1, waitUnits(24));
  a[16] = shot(-1, waitUnits(20));
  a[17] = cycle(-1, 16);
  a[18] = cycle(-1, 16);
  a[19] = "cell 4 0 0 0 wait 8 call 0 wait 8 end";
  a[20] = shot(-1, waitUnits(40));
  a[21] = "cell 4 0 0 0 wait 12 call 50 wait 12 end";
  a[22] = shot(-1, waitUnits(8));
  a[23] = shot(-1, waitUnits(16));
  a[24] = "cell 4 0 0 0 call 48 wait 8 end";
  a[25] = cycle(-1, 8);
  a[26] = "cell 4 0 0 0 call 49 wait 8 end";
  a[27] = shot(-1, waitUnits(16));
  a[28] = shot(-1, waitUnits(8));
  a[30] = cycle(-1, 16);
  a[32] = "cell 4 0 0 0 wait 20 call 51 wait 20 end";
  a[36] = cycle(-1, 32);
  a[37] = "cell 4 0 0 0 wait 16 call 47 wait 16 end";
  a[39] = "cell 4 0 0 0 wait 8 call 46 wait 8 end";
  return a;
}

// The stage objects' banks: the GO sign's (21; each animation plays
// kSignFrames), the signs' (128; idle animations hold, nods play kNodFrames),
// the crates' (6; standing holds, breaking gives the item after a frame and
// lasts kBreakFrames), and the carrier's animations of bank 69 (a stride of 1
// pixel a frame, her reactions kReactFrames).
constexpr int kSignFrames = 10;
constexpr int kNodFrames = 4;
constexpr int kBreakFrames = 6;
constexpr int kReactFrames = 5;
inline std::vector<std::string> stageObjectBank(int bank) {
  if (bank == 21) return std::vector<std::string>(15, "wait " + std::to_string(2 * kSignFrames) + " end");
  if (bank == 128) {
    std::vector<std::string> signs(21, "wait " + std::to_string(2 * kNodFrames) + " end");
    for (int n = 12; n <= 20; ++n) signs[n] = "hold";
    return signs;
  }
  std::vector<std::string> crates(6, "hold");
  crates[4] = crates[5] = "wait 2 call 93 wait " + std::to_string(2 * kBreakFrames) + " end";
  return crates;
}
inline std::map<int, std::string> carrierScripts() {
  std::map<int, std::string> a;
  a[43] = "loop 0 set32 5 -65536 call 53 wait 2 next";
  for (int n : {60, 61, 62}) a[n] = "wait " + std::to_string(2 * kReactFrames) + " end";
  return a;
}

// Banks 22-24: the projectiles, the explosions they leave and the smoke.
inline std::map<int, std::string> soldierBank(int bank) {
  std::map<int, std::string> a;
  if (bank == 22) {
    a[76] = "loop 0 pick 11 3 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 wait 4 next";
    a[78] =
        "loop 0 pick 10 8 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 cell 4 3 0 0 cell 4 0 0 0 cell 4 1 0 0 "
        "cell 4 2 0 0 cell 4 3 0 0 wait 2 next";
    a[79] = cycle(-1, 8);
    a[80] = cycle(-1, 8);
    a[81] = shot(-1, waitUnits(2));
    a[82] = shot(-1, waitUnits(20));
    a[85] = "loop 0 cell 4 0 0 0 wait 2 next";
    a[69] = "loop 0 cell 4 0 0 0 wait 2 next";  // the ally's wave
  } else if (bank == 23) {
    a[20] = shot(-1, waitUnits(40));
    a[29] = shot(-1, waitUnits(40));
    a[41] = shot(-1, waitUnits(30));
  } else if (bank == 24) {
    a[177] = shot(-1, waitUnits(20));
    a[178] = shot(-1, waitUnits(20));
  } else if (bank == 69) {
    a = prisonerBank69();
  }
  return a;
}

}  // namespace tk01_test

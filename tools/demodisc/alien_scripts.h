// The aliens' animations as their objects need them, in mkdisc's assembler
// text with cell 0 for every frame: bank 26 (the Ogro: its moves, curled and
// spinning forms, deaths, parts and larvae, with their calls, variables and
// damage-box sets), 70 (the captive alien, its capsules and saucer), 88 (the
// escort), 108 (the Ogroa), 111 (the Ogrob), and in banks 22 and 24 the
// escort's bullet and muzzle flash; every animation no object names holds a
// frame. The demo disc draws its frames into these scripts and the aliens'
// tests play them as they stand. And the damage-box sets: bank 26's 0-13 and
// bank 70's 0-6 as the design gives them, banks 108 and 111 the disc's own.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demodisc::alien_scripts {

// n frames of a cell (two script units a frame).
inline std::string frames(int n, int cell = 0) {
  std::string s = "cell 4 " + std::to_string(cell) + " 0 0";
  for (int units = 2 * n; units > 0; units -= 100) s += " wait " + std::to_string(units > 100 ? 100 : units);
  return s;
}
inline std::string oneShot(int n, int box = -1) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + frames(n) + " end";
}
inline std::string looping(int n, int box = -1) {
  return (box >= 0 ? "hitbox " + std::to_string(box) + " " : std::string()) + "loop 0 " + frames(n) + " next";
}

// Bank 26's damage-box sets 0-13: class key 6 for the body, 1 for the
// curled ball (10, 11), side flags 2.
inline const std::vector<std::string>& ogroHitRows() {
  static const std::vector<std::string> rows = {
      "6 2 0 0 -22 0 40 40", "6 2 0 0 -18 0 36 40", "6 2 0 0 -22 4 40 52",   "6 2 0 0 -22 11 40 57",
      "6 2 0 0 -6 -1 16 16", "6 2 0 0 -6 0 36 40",  "6 2 0 0 -49 0 36 40",   "6 2 0 0 -65 0 36 40",
      "6 2 0 0 -97 5 36 40", "6 2 0 0 -31 9 40 40", "1 2 0 0 -20 -18 40 40", "1 2 0 0 -22 0 40 40",
      "6 2 0 0 -8 -8 16 16", "6 2 0 0 -8 0 16 8",
  };
  return rows;
}
// Bank 70's: the capsules of kinds 0-6, class key 7.
inline const std::vector<std::string>& marsHitRows() {
  static const std::vector<std::string> rows = {
      "7 2 0 0 -16 -1 32 45", "7 2 0 0 -16 -45 32 45", "7 2 0 0 -13 -1 32 45",  "7 2 0 0 -14 -51 32 51",
      "7 2 0 0 -15 -1 32 45", "7 2 0 0 -15 -52 32 52", "7 2 0 0 -15 -65 32 49",
  };
  return rows;
}
// Banks 108 and 111 (the Ogroa on the floor and on the ceiling; the Ogrob).
inline const std::vector<std::string>& ogroaHitRows() {
  static const std::vector<std::string> rows = {"6 2 0 0 -12 0 24 24", "6 2 0 0 -12 -24 24 24"};
  return rows;
}
inline const std::vector<std::string>& ogrobHitRows() {
  static const std::vector<std::string> rows = {"6 2 0 0 -32 0 56 56"};
  return rows;
}

inline std::vector<std::string> bank26() {
  std::vector<std::string> a(80, "cell 4 0 0 0 hold");
  for (int n : {1, 52, 53}) a[n] = "sound_rand 209 210 2 " + oneShot(20, 0);
  a[3] = looping(4, 0);
  a[5] = looping(4, 1);
  a[6] = "hitbox 0 " + frames(3) + " call 0 " + frames(3) + " end";
  a[7] = oneShot(4, 2);
  a[58] = oneShot(4, 3);
  a[8] = looping(4, 3);
  a[9] = oneShot(4, 0);
  a[40] = oneShot(4, 2);
  a[41] = looping(4, 2);
  a[42] = oneShot(4, 0);
  a[59] = oneShot(3, 0);
  a[60] = oneShot(4, 2);
  a[55] = looping(4, 0);
  a[56] = oneShot(4, 0);
  // The spit makes its larva at its fourth frame.
  a[30] = "hitbox 0 " + frames(3) + " call 217 sound 211 " + frames(6) + " end";
  // The claw: variable 0 is 1, 2, 1, 0, two frames each.
  a[44] = "hitbox 0 " + frames(2) + " set8 0 1 " + frames(2) + " set8 0 2 " + frames(2) + " set8 0 1 " + frames(2) +
          " set8 0 0 " + frames(2) + " end";
  for (int n : {46, 62}) a[n] = oneShot(6, 0);
  a[47] = looping(2, 10);
  a[48] = looping(2, 10);
  a[49] = oneShot(4, 11);
  a[50] = oneShot(4, 0);
  a[57] = looping(4, 0);
  a[64] = looping(2, 10);
  a[65] = oneShot(4, 0);
  a[72] = oneShot(4);
  a[63] = "sound 212 " + oneShot(4);
  // The deaths; the burst makes its six parts at its second frame.
  a[11] = "sound 213 " + oneShot(12);
  a[12] = "sound_rand 213 214 2 " + oneShot(8);
  a[13] = oneShot(6);
  a[14] = frames(1) + " call 216 sound_rand 213 214 2 " + frames(6) + " end";
  a[27] = "sound 215 " + looping(4);
  a[28] = oneShot(10);
  for (int n = 15; n <= 26; ++n) a[n] = n % 3 == 0 ? looping(2) : oneShot(6);
  // The larva: its bite window (variable 1) opens at the burst's second frame
  // for two frames.
  a[31] = looping(2, 12);
  a[32] = oneShot(4, 13);
  a[33] = oneShot(4, 13);
  a[34] = oneShot(6);
  a[35] = looping(4, 13);
  a[36] = oneShot(6);
  a[37] = oneShot(6);
  a[38] = frames(1) + " set8 1 1 sound 216 " + frames(2) + " set8 1 0 " + frames(2) + " end";
  for (int n = 67; n <= 70; ++n) a[n] = looping(4);
  return a;
}

inline std::vector<std::string> bank108() {
  std::vector<std::string> a(48, "cell 4 0 0 0 hold");
  a[1] = looping(4, 0);
  a[11] = looping(4, 1);
  a[2] = looping(4, 0);
  a[12] = looping(4, 1);
  a[3] = looping(4, 0);
  a[4] = oneShot(4, 0);
  a[13] = oneShot(4, 1);
  a[5] = "hitbox 0 " + frames(2) + " call 0 " + frames(2) + " end";
  a[14] = "hitbox 1 " + frames(2) + " call 0 " + frames(2) + " end";
  for (int n : {7, 34, 9, 35}) a[n] = looping(4, n < 30 ? 0 : 1);
  a[8] = oneShot(4, 0);
  a[33] = oneShot(4, 1);
  a[16] = "hitbox 1 " + frames(2) + " call 209 " + frames(4) + " end";
  a[20] = "hitbox 0 " + frames(2) + " call 210 " + frames(4) + " end";
  a[21] = "hitbox 0 " + frames(2) + " call 210 sound 237 " + frames(2) + " goto 22";
  a[22] = frames(2) + " call 210 sound 237 " + frames(2) + " branch 1 1 22 end";
  a[25] = looping(4);
  a[26] = oneShot(3);
  a[17] = looping(4);
  a[18] = "sound 238 " + oneShot(3);
  a[28] = frames(3) + " set16 0 7 " + frames(30) + " end";
  a[30] = a[28];
  for (int n = 42; n <= 45; ++n) a[n] = looping(4);
  return a;
}

// The body's stand, walk, hop and turn put the gun at (8, 44).
inline std::vector<std::string> bank111() {
  const std::string gun = "set8 0 8 set8 1 -44 ";
  std::vector<std::string> a(48, "cell 4 0 0 0 hold");
  a[1] = "hitbox 0 " + gun + "loop 0 " + frames(4) + " next";
  a[2] = "hitbox 0 " + gun + "loop 0 " + frames(4) + " next";
  a[3] = "hitbox 0 " + gun + "loop 0 " + frames(4) + " next";
  a[4] = "hitbox 0 " + gun + frames(6) + " end";
  a[6] = "hitbox 0 " + frames(4) + " end";
  a[8] = frames(6) + " set8 2 7 " + frames(2) + " end";
  a[9] = looping(4);
  a[10] = frames(4) + " set8 2 7 " + frames(2) + " end";
  a[11] = "cell 4 0 0 0 hold";
  a[13] = looping(4);
  // The gun fires its two shells three frames apart.
  a[14] = frames(2) + " call 212 sound 217 " + frames(3) + " call 212 sound 217 " + frames(4) + " end";
  a[16] = "hitbox 0 sound 218 " + frames(4) + " end";
  a[17] = "hitbox 0 " + frames(4) + " end";
  a[19] = "hitbox 0 " + frames(2) + " call 213 sound 219 " + frames(4) + " end";
  a[21] = "hitbox 0 " + frames(6) + " end";
  a[33] = "hitbox 0 sound 221 " + frames(4) + " end";
  for (int n : {18, 20, 22}) a[n] = oneShot(4);
  a[24] = looping(4);
  a[25] = oneShot(4);
  a[26] = frames(2) + " call 214 sound 220 " + frames(4) + " end";
  a[27] = looping(4);
  a[28] = oneShot(3);
  a[30] = looping(4);
  a[31] = looping(4);
  a[35] = "hitbox 0 " + gun + frames(3) + " call 0 " + frames(3) + " end";
  for (int n = 38; n <= 43; ++n) a[n] = looping(4);
  return a;
}

// Touch box k while the script shows it (animation variable 0).
inline std::string touch(int k, int n) { return "set8 0 " + std::to_string(k) + " " + frames(n); }

inline std::vector<std::string> bank70() {
  std::vector<std::string> a(52, "cell 4 0 0 0 hold");
  for (int k = 0; k < 7; ++k) a[1 + k] = "hitbox " + std::to_string(k) + " " + touch(0, 1) + " hold";
  for (int n : {10, 11, 14, 15, 18, 19, 21, 9, 12, 13, 16, 17, 20, 22, 23, 24}) a[n] = looping(4);
  a[26] = oneShot(4);
  a[29] = "loop 0 " + touch(1, 2) + " next";
  a[30] = touch(2, 2) + " " + touch(3, 2) + " " + touch(4, 2) + " " + touch(5, 2) + " end";
  for (int n : {31, 32, 33}) a[n] = "loop 0 " + touch(6, 4) + " next";
  a[34] = touch(6, 2) + " call 0 " + frames(2) + " end";
  a[35] = touch(6, 1) + " " + touch(7, 1) + " " + touch(8, 1) + " " + touch(7, 1) + " " + touch(6, 1) + " end";
  a[36] = "loop 0 " + touch(9, 4) + " next";
  a[37] = touch(6, 2) + " " + touch(7, 2) + " " + touch(6, 2) + " " + touch(7, 2) + " " + touch(6, 2) + " end";
  a[38] = "sound 296 loop 0 " + frames(4) + " next";
  a[39] = looping(4);
  a[42] = looping(4);
  a[43] = oneShot(96);
  a[46] = oneShot(10);
  a[47] = oneShot(10);
  a[50] = looping(8);
  return a;
}

inline std::vector<std::string> bank88() {
  std::vector<std::string> a(8, "cell 4 0 0 0 hold");
  a[5] = looping(4);
  return a;
}

// The banks by number; banks 22 and 24 hold only the escort's animations
// here (the enemy tests' banks give the rest).
inline std::map<int, std::vector<std::string>> alienBanks() {
  return {{26, bank26()}, {70, bank70()}, {88, bank88()}, {108, bank108()}, {111, bank111()}};
}
inline std::map<int, std::map<int, std::string>> alienEffectScripts() {
  return {{24, {{60, frames(2) + " call 228 " + frames(3) + " end"}, {59, oneShot(4)}}}, {22, {{47, looping(2)}}}};
}

// The damage-box rows in Hit_Def_Table's order (26, 70, 108, 111) and each
// bank's sets.
inline std::string alienHitRows() {
  std::string t;
  for (const auto* rows : {&ogroHitRows(), &marsHitRows(), &ogroaHitRows(), &ogrobHitRows()})
    for (const std::string& r : *rows) t += r + "\n";
  return t;
}
inline std::map<int, std::vector<int>> alienHitSets(int firstRow = 0) {
  std::map<int, std::vector<int>> sets;
  int row = firstRow;
  for (const auto& [bank, rows] : std::vector<std::pair<int, const std::vector<std::string>*>>{
           {26, &ogroHitRows()}, {70, &marsHitRows()}, {108, &ogroaHitRows()}, {111, &ogrobHitRows()}})
    for (size_t k = 0; k < rows->size(); ++k) sets[bank].push_back(row++);
  return sets;
}

}  // namespace demodisc::alien_scripts

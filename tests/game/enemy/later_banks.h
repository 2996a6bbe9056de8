// The later enemies' banks as the enemy tests hold them, in mkdisc's
// assembler text. laterScripts: bank 92 (the Gatling soldier: every
// animation the states play, the turns flipping him through row 0 at their
// end), 88 (the drones: flight calling row 183 and picking its pose by
// variable 1, the death calling 184), 100 (the satellite), 87 (the gunners:
// flight, turns back to flight, 21 + v and 58 + v for v 0 and 1); and the
// effects they play in banks 22 (the bullets by orientation in variable 0,
// the beams holding variable 0 at 1 in their middle) and 24 (the sparks, the
// case, the glitters, the charge glitter calling 185 and the gun's shots
// calling 186). minerScripts: bank 105 (the miners: walks, turns with their
// flip, the swing's blow, the throw that spends the dynamite count, the
// scripted speeds, deaths that set their blink delay, the stick), bank 81
// (the vehicle: drives, brakes, the rev with its sand and scripted ram, the
// volley's shots, the death that wrecks it and lets the soldier out, the
// bursts that rush and drop the item), bank 79 (the gunner, its flash and
// feelers, its ground shot and its ground-flag call), bank 25's soldier
// (158-163, with the missile's call and the death's blink) and these
// families' animations of banks 22-24; with the damage-box rows that banks
// 105 and 25 select.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/vehicle_banks.h"

namespace enemy_test {

// A one-frame animation of `units` and its end, or a loop of it.
inline std::string once(int units, const std::string& tail = "") {
  return "cell 4 0 0 0 wait " + std::to_string(units) + " " + tail + "end";
}

// The later enemies' animations by bank and number.
inline std::map<int, std::map<int, std::string>> laterScripts() {
  std::map<int, std::map<int, std::string>> s;
  // The Gatling soldier: runs and steps loop; stances and turns are short.
  auto& g = s[92];
  for (int a : {2, 4, 5, 8, 11, 12, 13, 17, 18}) g[a] = looping(4);
  for (int a : {3, 6, 7, 9, 10, 16, 19}) g[a] = once(8);
  g[14] = g[15] = once(8, "call 0 ");
  // The drones: the flight's pose by the hit (variable 1), the death.
  auto& d = s[88];
  d[2] = d[3] = "loop 0 call 183 pick 1 2 cell 4 0 0 0 cell 4 1 0 0 wait 4 next";
  d[4] = "cell 4 2 0 0 wait 4 call 184 cell 4 3 0 0 wait 8 end";
  s[100][2] = "loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  // The gunners: flight, and the turns back into it.
  auto& f = s[87];
  f[3] = f[40] = looping(4);
  for (int a : {21, 22, 58, 59}) f[a] = "cell 4 1 0 0 wait 4 goto " + std::to_string(a < 40 ? 3 : 40);
  // The bullets: the Gatling's, the drone's by orientation (variable 0), the
  // gunners'; the beams, hurting while variable 0 is 1.
  auto& b = s[22];
  b[44] = looping(2);
  b[47] = "loop 0 pick 0 5 cell 4 0 0 0 cell 4 1 0 0 cell 4 2 0 0 cell 4 3 0 0 cell 4 0 0 0 wait 2 next";
  b[50] = looping(2);
  b[92] = b[93] = "set8 0 0 cell 4 0 0 0 wait 8 set8 0 1 cell 4 1 0 0 wait 40 set8 0 0 cell 4 2 0 0 wait 8 end";
  auto& e = s[24];
  for (int a : {79, 142, 59, 56}) e[a] = once(8);
  e[80] = looping(2);
  e[58] = "cell 4 0 0 0 wait 8 call 185 cell 4 1 0 0 wait 8 end";
  e[62] = e[63] = "cell 4 0 0 0 wait 4 call 186 cell 4 1 0 0 wait 4 end";
  return s;
}

// The enemy vehicles' banks with the later enemies' in them (banks 87, 88, 92
// and 100 of 64 animations, the others playing a short frame and ending),
// and the items' banks 2 and 3 for the items they drop.
inline std::map<int, std::vector<std::string>> enemyAndLaterBanks() {
  std::map<int, std::vector<std::string>> banks = allEnemyBanks();
  for (int b : {2, 3}) banks[b].assign(64, once(8));
  for (const auto& [bank, rows] : laterScripts()) {
    std::vector<std::string>& b = banks[bank];
    if (b.empty()) b.assign(64, once(8));
    for (const auto& [n, text] : rows) b[static_cast<size_t>(n)] = text;
  }
  return banks;
}

inline const std::vector<std::string>& minerHitRows() {
  // 0: the miner; 1: the vehicle's soldier.
  static const std::vector<std::string> rows = {"6 2 0 0 -12 0 24 40", "6 2 0 0 -8 0 16 24"};
  return rows;
}

// The miners', vehicle's and gunner's scripts by bank and animation number.
inline std::map<int, std::map<int, std::string>> minerScripts() {
  std::map<int, std::map<int, std::string>> b;
  const std::string walk = "hitbox 0 loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  const std::string air = "hitbox 0 loop 0 cell 4 2 0 0 wait 8 next";
  // A dead body: its blink starts 30 frames on and lasts 30 more.
  const std::string dead = "cell 4 2 0 0 set8 1 30 wait 100 wait 100 wait 100 wait 100 end";
  auto& m = b[105];
  m[0] = "hitbox 0 loop 0 cell 4 0 0 0 wait 16 cell 4 1 0 0 wait 16 next";
  m[1] = walk;
  m[2] = "hitbox 0 cell 4 0 0 0 wait 8 call 0 wait 8 end";
  m[3] = air;
  m[5] = "hitbox 0 cell 4 2 0 0 wait 12 end";
  m[7] = "hitbox 0 cell 4 1 0 0 wait 12 call 152 wait 8 end";
  m[8] = air;
  m[9] = "hitbox 0 cell 4 2 0 0 wait 20 end";
  // One stick a pass while the dynamite count lasts.
  m[12] = "hitbox 0 cell 4 1 0 0 wait 12 call 153 wait 12 branch 2 1 12 end";
  m[14] = "loop 0 cell 4 3 0 0 wait 4 cell 4 2 0 0 wait 4 next";
  for (int n : {35, 40, 45, 61, 71}) m[n] = dead;
  m[38] = "cell 4 2 0 0 wait 60 end";
  m[57] = "hitbox 0 cell 4 0 0 0 wait 16 end";
  m[58] = "hitbox 0 call 154 2 loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  m[59] = "hitbox 0 call 154 1 loop 0 cell 4 1 0 0 wait 8 cell 4 0 0 0 wait 8 next";
  m[68] = "hitbox 0 cell 4 1 0 0 wait 12 end";

  auto& v = b[81];
  const std::string drive = "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next";
  for (int n : {2, 3}) v[n] = drive;
  v[4] = "cell 4 0 0 0 call 175 wait 8 set8 3 1 wait 16 set8 3 0 call 175 wait 8 end";
  v[5] = "cell 4 0 0 0 wait 24 end";
  for (int n : {6, 7, 9, 14}) v[n] = "cell 4 1 0 0 wait 16 end";
  v[21] = "cell 4 0 0 0 call 176 wait 16 end";
  v[22] = "cell 4 2 0 0 wait 4 call 177 wait 16 end";
  v[23] = "cell 4 2 0 0 wait 4 call 177 wait 6 end";
  v[29] = "cell 4 1 0 0 wait 24 end";
  v[30] = "cell 4 3 0 0 wait 8 call 178 wait 8 call 179 wait 32 end";
  v[31] = "cell 4 3 0 0 call 180 wait 24 call 182 wait 24 end";
  v[32] = "cell 4 3 0 0 call 178 wait 8 call 180 wait 24 call 182 wait 24 end";

  auto& s = b[25];
  s[158] = "hitbox 1 cell 4 0 0 0 wait 24 end";
  s[159] = "hitbox 1 cell 4 1 0 0 wait 16 end";
  s[160] = "hitbox 1 cell 4 2 0 0 wait 20 end";
  s[161] = "hitbox 1 cell 4 2 0 0 wait 8 call 181 wait 16 end";
  for (int n : {162, 163}) s[n] = "hitbox 1 cell 4 3 0 0 wait 16 call 174 wait 32 end";

  auto& g = b[79];
  g[2] = "cell 4 0 0 0 wait 40 end";
  g[3] = "loop 0 cell 4 0 0 0 wait 16 cell 4 1 0 0 wait 16 next";
  for (int n : {4, 5}) g[n] = "loop 0 cell 4 1 0 0 wait 8 cell 4 0 0 0 wait 8 next";
  for (int n : {6, 7, 10, 11, 14}) g[n] = "cell 4 1 0 0 wait 12 end";
  g[8] = "cell 4 2 0 0 call 172 wait 8 end";
  g[12] = "loop 0 cell 4 2 0 0 call 171 wait 8 next";
  g[13] = "cell 4 3 0 0 wait 8 end";
  for (int n : {18, 19, 22}) g[n] = "cell 4 3 0 0 wait 40 end";
  g[20] = "cell 4 3 0 0 wait 60 end";
  g[21] = "loop 0 cell 4 3 0 0 call 171 wait 8 next";
  g[26] = "loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  g[27] = "cell 4 1 0 0 wait 40 end";

  b[22][2] = "loop 0 cell 4 0 0 0 wait 4 next";
  b[22][3] = "cell 4 1 0 0 wait 12 end";
  for (int n : {4, 5}) b[22][n] = "loop 0 cell 4 2 0 0 wait 4 next";
  b[22][6] = "loop 0 cell 4 3 0 0 wait 4 next";
  b[22][9] = "loop 0 cell 4 0 0 0 wait 4 cell 4 1 0 0 wait 4 next";
  b[22][11] = "cell 4 2 0 0 wait 16 end";
  b[23][8] = "cell 4 0 0 0 wait 16 end";
  for (int n : {2, 10, 11, 93}) b[24][n] = "cell 4 1 0 0 wait 12 end";
  return b;
}

// The banks' hit-box sets: rows of minerHitRows, counted from `first`.
inline std::map<int, std::vector<int>> minerHitSets(int first) { return {{105, {first}}, {25, {0, first + 1}}}; }

}  // namespace enemy_test

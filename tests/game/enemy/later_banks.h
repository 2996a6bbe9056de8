// The miners', armed vehicle's and gunner's banks as the enemy tests hold
// them, in mkdisc's assembler text: bank 105 (the miners: walks, turns with
// their flip, the swing's blow, the throw that spends the dynamite count,
// the scripted speeds, deaths that set their blink delay, the stick), bank
// 81 (the vehicle: drives, brakes, the rev with its sand and scripted ram,
// the volley's shots, the death that wrecks it and lets the soldier out, the
// bursts that rush and drop the item), bank 79 (the gunner, its flash and
// feelers, its ground shot and its ground-flag call), bank 25's soldier
// (158-163, with the missile's call and the death's blink) and these
// families' animations of banks 22-24; with the damage-box rows that banks
// 105 and 25 select.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace enemy_test {

inline const std::vector<std::string>& laterHitRows() {
  // 0: the miner; 1: the vehicle's soldier.
  static const std::vector<std::string> rows = {"6 2 0 0 -12 0 24 40", "6 2 0 0 -8 0 16 24"};
  return rows;
}

// The banks' own scripts by bank and animation number.
inline std::map<int, std::map<int, std::string>> laterScripts() {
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

// The banks' hit-box sets: rows of laterHitRows, counted from `first`.
inline std::map<int, std::vector<int>> laterHitSets(int first) { return {{105, {first}}, {25, {0, first + 1}}}; }

}  // namespace enemy_test

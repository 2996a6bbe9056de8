// The later enemies' banks as the enemy tests hold them, in mkdisc's
// assembler text: bank 92 (the Gatling soldier: every animation the states
// play, the turns flipping him through row 0 at their end), 88 (the drones:
// flight calling row 183 and picking its pose by variable 1, the death
// calling 184), 100 (the satellite), 87 (the gunners: flight, turns back to
// flight, 21 + v and 58 + v for v 0 and 1); and the effects they play in
// banks 22 (the bullets by orientation in variable 0, the beams holding
// variable 0 at 1 in their middle) and 24 (the sparks, the case, the
// glitters, the charge glitter calling 185 and the gun's shots calling 186).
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

}  // namespace enemy_test

// The helicopters' banks as the enemy tests hold them, in mkdisc's
// assembler text: bank 84 (the body's eight frames by animation variable 0
// at animation 2, the rotor at 4), bank 24's gun flash (46, calling row 139
// on its second frame), spark (47) and shell (48), bank 22's bullet (44); the
// other animations of banks 21-24 and 84 play one short frame and end. And
// the demo disc's program-data rows the helicopters read. Bank 78 (the
// turret tank) drives and stands in loops; its other animations end after 8
// ticks, the death after 20. Bank 83 (the small cannon) and 104 (the
// missile launcher) as their calls need; 103 (the missile jeep) loops
// where it stands or drives.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace enemy_test {

// A section of the demo disc's program data, as its text holds it.
inline std::string demoSection(const std::string& name) {
  const std::string text = kz6test::readFile(std::string(KZ6_SOURCE_DIR) + "/tools/demodisc/progdata.txt");
  const std::string heading = "[" + name + "]\n";
  const size_t from = text.find(heading);
  if (from == std::string::npos) return "";
  const size_t start = from + heading.size();
  return text.substr(start, text.find("\n[", start) + 1 - start);
}

// Eight frames of the body by variable 0, on the four cells a drawn bank
// holds at the least.
inline std::string bodyScript() {
  std::string s = "loop 0 pick 0 8";
  for (int f = 0; f < 8; ++f) s += " cell 4 " + std::to_string(f & 3) + " 0 " + std::to_string(f);
  return s + " wait 2 next";
}

// The banks' animations by bank.
inline std::map<int, std::vector<std::string>> enemyBanks() {
  std::map<int, std::vector<std::string>> banks;
  for (int b : {21, 22, 23, 24}) banks[b] = std::vector<std::string>(200, "cell 4 0 0 0 wait 8 end");
  banks[84] = std::vector<std::string>(16, "cell 4 0 0 0 wait 8 end");
  banks[84][2] = bodyScript();
  banks[84][4] = "loop 0 cell 4 0 0 16 wait 2 cell 4 1 0 16 wait 2 next";
  banks[24][46] = "cell 4 0 0 0 wait 2 call 139 cell 4 1 0 0 wait 2 end";
  banks[24][47] = "cell 4 2 0 0 wait 4 end";
  banks[24][48] = "loop 0 cell 4 3 0 0 wait 2 next";
  banks[22][44] = "loop 0 cell 4 0 0 0 wait 2 next";
  // The turret tank's: driving and standing loop, the rest end.
  banks[78] = std::vector<std::string>(110, "cell 4 0 0 0 wait 8 end");
  for (int a : {3, 6, 9}) banks[78][a] = "loop 0 cell 4 0 0 0 wait 4 next";
  banks[78][37] = "cell 4 0 0 0 wait 20 end";
  // The small cannon's: its drives and idle loop; the turn flips it halfway,
  // the fire shoots on its second frame, the wrecks drop their item (B after
  // throwing its pieces); the cannon ball rolls in a loop.
  banks[83] = std::vector<std::string>(40, "cell 4 0 0 0 wait 8 end");
  for (int a : {4, 8, 11}) banks[83][a] = "loop 0 cell 4 0 0 0 wait 4 next";
  banks[83][13] = "cell 4 0 0 0 wait 4 call 0 cell 4 1 0 0 wait 4 end";
  banks[83][19] = "cell 4 0 0 0 wait 10 call 124 cell 4 1 0 0 wait 2 end";
  banks[83][20] = "cell 4 0 0 0 wait 2 call 126 cell 4 1 0 0 wait 8 call 124 cell 4 2 0 0 wait 2 end";
  banks[83][34] = "cell 4 0 0 0 wait 2 call 125 cell 4 1 0 0 wait 6 end";
  banks[22][20] = "loop 0 cell 4 0 0 0 wait 2 next";
  // The missile launcher's: idle and drives loop; the tube flash launches
  // its missile on its first frame, the glows loop, the missile flies in a
  // loop.
  banks[104] = std::vector<std::string>(30, "cell 4 0 0 0 wait 8 end");
  for (int a : {2, 3, 4, 5, 6, 7}) banks[104][a] = "loop 0 cell 4 0 0 0 wait 4 next";
  banks[24].resize(240, "cell 4 0 0 0 wait 8 end");
  for (int a : {227, 228}) banks[24][a] = "cell 4 0 0 0 wait 1 call 207 cell 4 1 0 0 wait 4 end";
  for (int a = 229; a <= 236; ++a) banks[24][a] = "loop 0 cell 4 2 0 0 wait 2 next";
  banks[22][108] = "loop 0 cell 4 0 0 0 wait 2 next";
  // The missile jeep's: drive, halt and aim loop, the rest end; its
  // missiles light their engines on their second frame and fly in a loop.
  banks[103] = std::vector<std::string>(30, "cell 4 0 0 0 wait 8 end");
  for (int a : {10, 12, 16, 18, 20, 22}) banks[103][a] = "loop 0 cell 4 0 0 0 wait 4 next";
  // The skid outlasts the stop from top speed: the brake waits for both.
  banks[103][14] = "cell 4 0 0 0 wait 24 end";
  banks[24].resize(243, "cell 4 0 0 0 wait 8 end");
  for (int a : {240, 242}) banks[24][a] = "cell 4 0 0 0 wait 2 call 206 loop 0 cell 4 1 0 0 wait 4 next";
  return banks;
}

// The scripts of the helicopters' own animations alone, by bank and number.
inline std::map<int, std::map<int, std::string>> heliScripts() {
  const auto banks = enemyBanks();
  return {{84, {{2, banks.at(84)[2]}, {4, banks.at(84)[4]}}},
          {24, {{46, banks.at(24)[46]}, {47, banks.at(24)[47]}, {48, banks.at(24)[48]}}},
          {22, {{44, banks.at(22)[44]}}}};
}

}  // namespace enemy_test

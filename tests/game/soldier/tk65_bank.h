// Bank 77 of the shield soldier as mkdisc script text: the body's animations
// at their lengths with the poses, guard and ram phases they set and the
// routines that pick the damage boxes and fire the gun; the shield's, the
// hand's and the flashes' animations; and the animations of banks 22-25 the
// shield soldier's tasks start. Cells are placeholders.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace tk01_test {

// Animation n of bank 77 (every other one holds).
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
inline std::map<int, std::map<int, std::string>> shieldOtherScripts() {
  return {
      {22, {{44, "loop 0 cell 4 0 0 0 wait 2 cell 4 1 0 0 wait 2 next"}}},
      {23, {{14, "cell 4 0 0 0 wait 10 end"}}},
      {24, {{142, "cell 4 0 0 0 wait 12 end"}, {51, "cell 4 0 0 0 wait 12 end"}, {52, "cell 4 0 0 0 wait 12 end"}}},
      {25, {{92, "sound 127 cell 4 0 0 0 wait 24 end"}}},
  };
}

}  // namespace tk01_test

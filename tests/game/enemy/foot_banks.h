// The foot soldiers' banks as the enemy tests hold them, in mkdisc's
// assembler text: bank 80 (the bazooka soldiers and paratroopers: each
// animation at a length of its own, the turns flipping halfway, the raises
// picking the barrel by variable 0, the kneeling and prone shots calling rows
// 115-117), bank 1's parachute, bank 77's allied shield soldier (the poses
// its shield follows in variable 0, the bash in variable 2, the rifle's row
// 170), and their animations in banks 22-24 (shells, bullets, smoke,
// flashes, sparks). Lengths are in frames (two script units a frame).
#pragma once
#include <map>
#include <string>
#include <vector>

namespace enemy_test {

// A shot of `frames` frames on cell `cell`, ending.
inline std::string shotFor(int frames, int cell = 0) {
  std::string s = "cell 4 " + std::to_string(cell) + " 0 0";
  for (int units = 2 * frames; units > 0; units -= 100) s += " wait " + std::to_string(units > 100 ? 100 : units);
  return s + " end";
}
inline std::string loopOn(int cell = 0) { return "loop 0 cell 4 " + std::to_string(cell) + " 0 0 wait 8 next"; }
// `n` frames picked by variable 0, for ever.
inline std::string pickedBy0(int n) {
  std::string s = "loop 0 pick 0 " + std::to_string(n);
  for (int k = 0; k < n; ++k) s += " cell 4 " + std::to_string(k & 3) + " 0 " + std::to_string(k);
  return s + " wait 2 next";
}

// Bank 80's animations.
inline std::vector<std::string> bazookaBank80() {
  std::vector<std::string> s(106, loopOn());
  s[4] = shotFor(6);                      // stop
  s[10] = s[13] = s[16] = shotFor(6);     // crouch down, stand up, kneel down
  s[14] = "cell 4 1 0 0 wait 8 goto 15";  // the kneel rising into the shot
  s[15] = "call 115 call 117 " + shotFor(8, 2);
  s[17] = shotFor(8);  // the prone aim, the dive
  s[19] = "call 116 " + shotFor(8, 3);
  s[20] = shotFor(8);  // the get-up
  s[26] = shotFor(4);  // the landing
  s[30] = s[31] = "cell 4 0 0 0 wait 8 call 0 cell 4 1 0 0 wait 8 end";
  s[35] = s[36] = shotFor(4);  // the aims
  s[38] = s[39] = shotFor(6);  // the recovers
  s[41] = pickedBy0(17);
  s[43] = pickedBy0(13);
  for (int n = 48; n <= 64; ++n) s[n] = shotFor(6);
  for (int n = 73; n <= 81; ++n) s[n] = shotFor(6);
  s[82] = shotFor(8);   // the touch-down
  s[104] = shotFor(8);  // the pop-up
  return s;
}

// Bank 1's parachute: open, firing by pose, collapsing, dropping away.
inline std::map<int, std::string> chuteScripts() {
  std::map<int, std::string> s{{25, loopOn()}, {35, shotFor(8)}, {36, shotFor(12)}};
  for (int n = 26; n <= 34; ++n) s[n] = loopOn(1);
  return s;
}

// The shell (22: 57) and its back-blast smoke (23: 5).
inline std::map<int, std::map<int, std::string>> bazookaPartScripts() {
  return {{22, {{57, loopOn()}}}, {23, {{5, shotFor(6)}}}};
}

// Bank 77's allied shield soldier: `pose` is variable 0 (his shield's pose).
inline std::map<int, std::string> shieldAllyScripts() {
  auto posed = [](int pose, const std::string& rest) { return "set8 0 " + std::to_string(pose) + " " + rest; };
  std::map<int, std::string> s{
      {6, posed(0, loopOn())},
      {7, posed(1, loopOn())},
      {14, posed(0, shotFor(6))},
      {18, posed(0, loopOn())},
      {22, posed(2, shotFor(4))},
      {5, posed(2, "cell 4 0 0 0 wait 8 call 0 cell 4 1 0 0 wait 8 end")},
      {33, posed(5, shotFor(4))},
      // The swing: the low strike, then the high one, then none.
      {35, posed(6, "set8 2 1 cell 4 0 0 0 wait 8 set8 2 2 wait 8 set8 2 0 wait 8 end")},
      {37, posed(7, shotFor(8))},
      {26, posed(4, shotFor(4))},
      {85, "call 170 " + shotFor(4)},
      {30, posed(0, shotFor(6))},
      {40, shotFor(6)},
      {43, shotFor(6)},
      {45, loopOn(2)},
      {19, loopOn(3)},
      {56, shotFor(4)},
  };
  for (int n : {47, 48, 9, 12, 34, 36, 38, 15, 49, 50, 23, 51}) s[n] = loopOn(1);
  return s;
}
// The support soldiers' animations by bank (25, 77, 90, 91, 92), binding
// hit-box set `body` of their bank (the soldier's box, the players' side)
// and, for the shields of bank 77, set `shield`: each kind's stand, hop,
// walk, aim, ready, fire and recover, the fire rows calling their weapons'
// routines (189-195) and the walks setting their pace (187, 188) or
// stepping (193); the shield's poses and flight, the arm, the dropped rifle.
inline std::map<int, std::map<int, std::string>> supportScripts(int body, int shield) {
  const std::string b = "hitbox " + std::to_string(body) + " ";
  const std::string sh = "hitbox " + std::to_string(shield) + " ";
  auto posed = [](int pose, const std::string& rest) { return "set8 0 " + std::to_string(pose) + " " + rest; };
  std::map<int, std::map<int, std::string>> s;
  s[25] = {{179, b + loopOn()},
           {180, b + "loop 0 cell 4 0 0 0 call 187 wait 8 next"},
           {182, b + loopOn(1)},
           {183, shotFor(4)},
           {184, "call 195 " + shotFor(6, 2)},
           {185, b + loopOn(3)},
           {187, b + loopOn(2)}};
  s[77] = {{65, b + posed(0, loopOn())},
           {67, b + posed(1, loopOn())},
           {68, b + posed(2, "loop 0 cell 4 0 0 0 call 187 wait 8 next")},
           {70, posed(3, shotFor(4))},
           {71, posed(4, shotFor(4))},
           {73, posed(5, "call 194 " + shotFor(6))},
           {74, posed(3, shotFor(4))},
           {76, posed(4, shotFor(4))},
           {78, posed(6, "set8 2 1 cell 4 0 0 0 wait 8 set8 2 2 wait 8 set8 2 0 wait 8 end")},
           {80, posed(3, shotFor(6))},
           {84, loopOn(1)}};
  for (int n : {82, 83, 72, 75, 77, 79, 81}) s[77][n] = sh + loopOn(2);
  s[91] = {{48, b + loopOn()},
           {50, b + "loop 0 cell 4 0 0 0 call 187 wait 8 next"},
           {52, b + loopOn(1)},
           {53, "call 189 " + shotFor(6)},
           {54, loopOn(3)}};
  s[92] = {{24, b + loopOn()}, {26, b + loopOn(1)}, {27, b + "loop 0 cell 4 0 0 0 call 188 wait 8 next"},
           {29, shotFor(4)},   {30, shotFor(4)},    {31, "call 190 " + shotFor(4)},
           {32, shotFor(6)}};
  s[90] = {{3, b + loopOn()},
           {2, b + loopOn(1)},
           {5, b + "call 191 loop 0 cell 4 0 0 0 wait 4 call 193 4 next"},
           {7, loopOn(2)},
           {8, "set8 3 16 call 192 cell 4 3 0 0 wait 4 set8 3 17 wait 4 set8 3 0 end"}};
  return s;
}
// ... their weapons' in the shared banks: the bullets and the grenade (22:
// 63-66), the flashes and the spent case (24: 83-85).
inline std::map<int, std::map<int, std::string>> supportPartScripts() {
  return {{22, {{63, loopOn()}, {64, loopOn(1)}, {65, loopOn(2)}, {66, loopOn(3)}}},
          {24, {{83, shotFor(4)}, {84, shotFor(4)}, {85, loopOn()}}}};
}
// The support soldiers' damage boxes: the body, the shield (Hit_Def_Table
// rows in mkdisc's text).
inline const char* kSupportBodyRow = "6 1 0 0 -8 0 16 32";
inline const char* kSupportShieldRow = "8 1 0 0 -24 0 24 40";

// Its parts in the shared banks: the bullet (22: 44), the item's flash (23:
// 14), the bullet's sparks (24: 142 on a body, 51 and 52 on the map).
inline std::map<int, std::map<int, std::string>> shieldAllyPartScripts() {
  return {
      {22, {{44, loopOn()}}}, {23, {{14, shotFor(10)}}}, {24, {{142, shotFor(6)}, {51, shotFor(6)}, {52, shotFor(6)}}}};
}

// The foot soldiers' own banks (1 at the parachute's length, 80)...
inline std::map<int, std::vector<std::string>> footBanks() {
  std::vector<std::string> chute(37, loopOn());
  for (const auto& [n, text] : chuteScripts()) chute[n] = text;
  std::map<int, std::vector<std::string>> banks{{1, chute}, {80, bazookaBank80()}};
  banks[77] = std::vector<std::string>(86, "hold");
  for (const auto& [n, text] : shieldAllyScripts()) banks[77][n] = text;
  for (int b : {90, 91, 92}) banks[b] = std::vector<std::string>(60, loopOn());
  for (const auto& [bank, rows] : supportScripts(0, 1))
    for (const auto& [n, text] : rows) {
      if (bank == 25) continue;
      banks[bank][n] = text;
    }
  return banks;
}
// ... their animations in the shared banks 22-25...
inline std::map<int, std::map<int, std::string>> footPartScripts() {
  std::map<int, std::map<int, std::string>> parts = bazookaPartScripts();
  for (const auto& scripts : {shieldAllyPartScripts(), supportPartScripts()})
    for (const auto& [bank, rows] : scripts)
      for (const auto& [n, text] : rows) parts[bank][n] = text;
  parts[25] = supportScripts(0, 1).at(25);
  return parts;
}
// ... and the damage boxes their animations bind: the banks' hit-box sets
// (rows of Hit_Def_Table) and those rows.
inline std::map<int, std::vector<int>> footHitSets() {
  return {{25, {0}}, {77, {0, 1}}, {90, {0}}, {91, {0}}, {92, {0}}};
}
inline std::string footHitRows() { return std::string(kSupportBodyRow) + "\n" + kSupportShieldRow + "\n"; }

}  // namespace enemy_test

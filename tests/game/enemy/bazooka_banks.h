// The foot soldiers' banks as the enemy tests hold them, in mkdisc's
// assembler text: bank 80 (the bazooka soldiers and paratroopers: each
// animation at a length of its own, the turns flipping halfway, the raises
// picking the barrel by variable 0, the kneeling and prone shots calling rows
// 115-117), bank 1's parachute, and the shells' and smoke's animations of
// banks 22 and 23. Lengths are in frames (two script units a frame).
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

// The foot soldiers' own banks (1 at the parachute's length, 80)...
inline std::map<int, std::vector<std::string>> footBanks() {
  std::vector<std::string> chute(37, loopOn());
  for (const auto& [n, text] : chuteScripts()) chute[n] = text;
  return {{1, chute}, {80, bazookaBank80()}};
}
// ... their animations in the shared banks 22-25...
inline std::map<int, std::map<int, std::string>> footPartScripts() { return bazookaPartScripts(); }
// ... and the damage boxes their animations bind: the banks' hit-box sets
// (rows of Hit_Def_Table) and those rows.
inline std::map<int, std::vector<int>> footHitSets() { return {}; }
inline std::string footHitRows() { return ""; }

}  // namespace enemy_test

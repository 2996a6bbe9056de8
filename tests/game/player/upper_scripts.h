// The upper-body tests' scripts of bank 27 and the motion tables that reach
// them, and their effect banks 23 and 24, as program-data text: the idle aims
// hold, aim changes and rests play 4 frames, each fire row makes one shot in
// its first frame and reaches its cut point in its 3rd and its end in its 5th,
// the knife rows hit in their first frame and the throw row throws.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace player_test {

// Animations of bank 27 (a wait of 2 is one frame at normal speed).
enum FixtureAnim : int { kHold, kFour, kLowerAction, kFire, kKnife, kThrow };
inline const std::vector<std::string> kUpperScripts = {
    "hold",
    "wait 8 end",
    "wait 4 set8 0 1 wait 8 end",
    "call 3 0 0 0 16 0 10 wait 4 set8 0 1 wait 4 end",
    "call 7 wait 8 end",
    "call 5 0 32 0 8 0 20 wait 8 end",
};

// Row r plays motion r + 1 in conditions 0-4.
constexpr uint16_t motionOf(uint32_t row) { return static_cast<uint16_t>(row + 1); }

inline int animOfRow(int row) {
  static const std::set<int> held = {6, 9, 39, 40, 41, 43, 44, 47, 49, 54, 55, 57, 60, 63, 64};
  static const std::set<int> lowerActions = {15, 16, 17, 18, 19, 20, 21, 29, 30, 37, 38};
  if (held.count(row)) return kHold;
  if (lowerActions.count(row)) return kLowerAction;
  if (row >= 65 && row <= 82) return kFire;
  if (row == 50 || row == 51) return kKnife;
  if (row == 52) return kThrow;
  return kFour;
}

// The effect banks: every animation plays 4 frames.
inline std::vector<std::string> upperEffectScripts() { return std::vector<std::string>(143, "wait 8 end"); }

// Motion_Row_Table: row r gives motion r + 1 in conditions 0-4 but for the
// rows no condition reaches (the idle fidget 48 among them).
// No strike or special rows (31-36): the body never strikes, so the upper
// body knifes.
inline std::string upperMotionRows() {
  static const std::set<int> absent = {11, 42, 45, 22, 23, 24, 25, 28, 31, 32, 33, 34, 35, 36, 48};
  std::string rows;
  for (int r = 0; r < 111; ++r) {
    const std::string m = absent.count(r) ? "0" : std::to_string(motionOf(r));
    rows += m + " " + m + " " + m + " " + m + " " + m + " 0 0 0 0 0\n";
  }
  return rows;
}

// Player_Motion_Map: every character's motions play the rows' animations.
inline std::string upperMotionMaps() {
  std::string map = " -", maps;
  for (int m = 1; m <= 112; ++m) map.append(" ").append(std::to_string(animOfRow(m - 1)));
  for (int c = 0; c < 6; ++c) maps += std::to_string(c) + map + "\n";
  return maps;
}

}  // namespace player_test

// The strike tests' scripts of the players' strike, grab, release and
// follow-through rows (31-35): the strikes and the grab play two frames, the
// release and the follow-through six with their cut point (variable 0) in the
// third. Other rows hold.
#pragma once
#include <string>

namespace player_test {

inline std::string strikeRowScript(int row) {
  if (row >= 31 && row <= 33) return "wait 4 end";
  if (row == 34 || row == 35) return "wait 4 set8 0 1 wait 8 end";
  return "hold";
}

}  // namespace player_test

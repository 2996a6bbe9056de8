// Bank 114, the drilling machine, as a mkdisc fixture of short animations:
// the body's moves write variable 0 (-4 a step while charging, +3 while
// retreating), the parts' calls sit where the machine's art has them (the
// maker's 94, the cannon's 95, the arm sparks' 96 and 97, the shooter's 98
// and 99), and three damage boxes (the body's, the missile car's, the landed
// rock's) come from its hit-box list. The unit tests and the end-to-end
// fixture discs share it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace boss_test {

// Bank 114's animations by number.
inline std::vector<std::string> bank114() {
  std::vector<std::string> s(126, "cell 4 0 0 0 wait 8 end");
  const std::string body = "hitbox 0 cell 4 0 0 0 ";
  s[1] = "loop 0 " + body + "wait 8 next";
  s[2] = body + "wait 8 end";
  s[3] = body + "set8 0 -4 wait 2 " + body + "set8 0 -4 wait 2 end";
  s[4] = body + "set8 0 -2 wait 4 end";
  s[6] = body + "set8 0 3 wait 2 " + body + "set8 0 3 wait 2 end";
  s[7] = body + "set8 0 2 wait 4 end";
  s[120] = "loop 0 cell 4 0 0 0 wait 8 next";
  // The drill: its closing is longer; the arm sequences' steps are short,
  // with the sparks where the arms come out.
  s[39] = "cell 4 0 0 0 wait 16 end";
  for (int a : {68, 70, 73, 74, 63, 64, 66, 49, 51, 54}) s[a] = "cell 4 0 0 0 wait 4 end";
  // The extended arm's loop outlasts the arm's way to the ceiling, so the
  // press sees the arming its report gave.
  s[71] = "call 97 cell 4 0 0 0 wait 48 end";
  s[65] = s[52] = "call 96 cell 4 0 0 0 wait 4 end";
  // The blade's launch, the maker with its one car, the car.
  for (int a : {24, 25, 26}) s[a] = "cell 4 0 0 0 wait 4 end";
  s[28] = "cell 4 0 0 0 wait 4 call 94 cell 4 0 0 0 wait 4 end";
  s[29] = "loop 0 hitbox 1 cell 4 0 0 0 wait 4 next";
  s[118] = "loop 0 cell 4 0 0 0 wait 8 next";
  // The cannon: one shell an animation.
  for (int a : {31, 34}) s[a] = "cell 4 0 0 0 wait 4 end";
  s[32] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[33] = "cell 4 0 0 0 wait 2 call 95 cell 4 0 0 0 wait 4 end";
  s[36] = "loop 0 cell 4 0 0 0 wait 4 next";
  // The shooter: a throw an animation; the rock, landed, registers.
  s[93] = s[94] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[95] = "cell 4 0 0 0 wait 2 call 98 call 99 cell 4 0 0 0 wait 4 end";
  s[99] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[100] = "hitbox 2 cell 4 0 0 0 wait 4 end";
  s[101] = "loop 0 hitbox 2 cell 4 0 0 0 wait 4 next";
  for (int a = 88; a <= 91; ++a) s[a] = "loop 0 cell 4 0 0 0 wait 4 next";
  // The arms reach on at each end.
  for (int a : {77, 78, 79, 57, 58, 59, 60, 61, 72, 53, 84, 85, 86, 81, 82, 97}) s[a] = "cell 4 0 0 0 wait 4 end";
  return s;
}

// The body's, the car's and the landed rock's damage boxes, on side 2,
// which the players' shots strike and the machine's own attacks do not.
inline std::vector<std::string> bank114HitRows() {
  return {"2 4 0 0 -64 0 128 120", "2 4 0 0 -12 0 24 16", "2 4 0 0 -16 0 32 16"};
}

// The body of a program-data text's Level_Table.
inline std::string levelTableBody(const std::string& progdata) {
  const std::string heading = "[Level_Table]\n";
  const size_t at = progdata.find(heading);
  if (at == std::string::npos) return "";
  const size_t from = at + heading.size(), next = progdata.find("\n[", from);
  return progdata.substr(from, next == std::string::npos ? std::string::npos : next + 1 - from);
}

// A Level_Table body (its tables in order, each from its mode line to its
// end key) with some tables replaced by plain tables (mode 0) of one value,
// for every difficulty and column.
inline std::string levelsWith(const std::string& demo, const std::map<uint32_t, int>& values) {
  // The tables in order: each starts at a line holding only its mode.
  std::vector<std::string> tables;
  std::string current;
  size_t at = 0;
  while (at < demo.size()) {
    const size_t end = demo.find('\n', at);
    const size_t stop = end == std::string::npos ? demo.size() : end + 1;
    const std::string line = demo.substr(at, stop - at);
    at = stop;
    if (line.empty() || line[0] == '#') continue;
    current += line;
    if (line.find("0xFFFF") != std::string::npos) {
      tables.push_back(current);
      current.clear();
    }
  }
  std::string out;
  for (size_t n = 0; n < tables.size(); ++n) {
    const auto it = values.find(static_cast<uint32_t>(n));
    if (it == values.end()) {
      out += tables[n];
      continue;
    }
    std::string row = "0 \\\n  0";
    for (int c = 0; c < 16; ++c) row.append(" ").append(std::to_string(it->second));
    out.append(row).append(" \\\n  0xFFFF\n");
  }
  return out;
}

}  // namespace boss_test

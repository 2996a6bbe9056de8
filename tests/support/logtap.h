// The engine's debug log as a test captures it: setDebugTap(kz6test::tapLine).
#pragma once
#include <string>
#include <vector>

namespace kz6test {

inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void tapLine(const char* line) { logLines().emplace_back(line); }

// Whether a captured line contains text.
inline bool logged(const std::string& text) {
  for (const std::string& line : logLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// How many captured lines contain text.
inline int timesLogged(const std::string& text) {
  int n = 0;
  for (const std::string& line : logLines()) n += line.find(text) != std::string::npos;
  return n;
}

}  // namespace kz6test

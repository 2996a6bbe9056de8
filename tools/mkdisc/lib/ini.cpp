// Writing ini files.
#include "tools/mkdisc/lib/ini.h"

#include <stdexcept>

namespace mkdisc {

namespace {

// Builds the text of an ini file in memory, section by section, and stops with an exception at the
// first text that breaks a rule. A finished line, header or pair, goes through checkLine before it
// is appended with its line feed, so the 255 limit covers brackets, key, '=' and value together.
void checkLine(const std::string& line) {
  if (line.size() > 255)
    throw std::invalid_argument("ini line longer than 255 characters: " + line.substr(0, 40) + "...");
  for (char c : line) {
    if (c == '\n' || c == '\r' || c == '\0') throw std::invalid_argument("ini text holds a line break or NUL");
  }
}

}  // namespace

std::string writeIni(const std::vector<IniSection>& sections) {
  std::string out;
  for (const IniSection& section : sections) {
    const std::string header = "[" + section.name + "]";
    checkLine(header);
    out += header + "\n";
    for (const auto& [key, value] : section.entries) {
      if (key.empty()) throw std::invalid_argument("ini key is empty");
      // Keys alone are tested for '='; a value may hold one.
      if (key.find('=') != std::string::npos) throw std::invalid_argument("ini key holds '=': " + key);
      if (key[0] == '[') throw std::invalid_argument("ini key starts with '[': " + key);
      const std::string line = key + "=" + value;
      checkLine(line);
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace mkdisc

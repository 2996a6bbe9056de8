// Ini file writer: "[Section]" lines, each followed by its key=value lines.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace mkdisc {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // written as key=value, blanks kept
};

// Throws std::invalid_argument for what the reader cannot find again: a line
// break in any text, a key holding '=' or starting with '[', an empty key, or a
// line longer than 255 characters.
std::string writeIni(const std::vector<IniSection>& sections);

}  // namespace mkdisc

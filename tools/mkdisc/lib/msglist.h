// Message list writer ("msglist_%s.txt"): six header lines, then one quoted
// key and value pair per line.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace mkdisc {

struct MessageList {
  int version = 0;  // the engine accepts only 0
  int number = 0;   // line 4; stored by the engine, not used
  std::string fontName = "Sans";
  std::vector<std::pair<std::string, std::string>> pairs;  // English key, localized value
};

// The text in double quotes with the list's escapes (\\ \n \t \'). Throws
// std::invalid_argument for what the list cannot hold: a double quote, a control
// character other than line feed and tab, or more than 1,023 characters.
std::string quoteMessage(const std::string& text);

// Throws std::invalid_argument as quoteMessage does, and for a font name holding
// a double quote or a control character.
std::string writeMessageList(const MessageList& list);

}  // namespace mkdisc

// Writing message lists.
#include "tools/mkdisc/lib/msglist.h"

#include <stdexcept>

namespace mkdisc {

// Produces the text of a message list: a six-line header, then a line per pair. writeMessageList
// checks the font name itself and sends each key and value through quoteMessage, whose exception
// abandons the whole list.
std::string quoteMessage(const std::string& text) {
  // Counts bytes before escaping, so the quoted form can be longer.
  if (text.size() > 1023) throw std::invalid_argument("message longer than 1,023 characters");
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would fail the control character
    // test without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') throw std::invalid_argument("a message cannot hold a double quote: " + text);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 32 || u == 127) {
      throw std::invalid_argument("a message cannot hold control characters: " + text);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string writeMessageList(const MessageList& list) {
  // The font name bypasses quoteMessage and gets no escapes, so tab and line feed are refused too.
  for (char c : list.fontName) {
    if (c == '"' || static_cast<unsigned char>(c) < 32) throw std::invalid_argument("bad font name: " + list.fontName);
  }
  if (list.fontName.empty() || list.fontName.size() > 255)
    throw std::invalid_argument("font name must be 1 to 255 characters");
  // Lines 1, 3 and 5 are skipped by the reader but must not be empty.
  std::string out = "Localized message list\n";
  out += std::to_string(list.version) + "\n";
  out += "Number\n";
  out += std::to_string(list.number) + "\n";
  out += "Font\n";
  out += "\"" + list.fontName + "\"\n";
  for (const auto& [key, value] : list.pairs) out += quoteMessage(key) + ", " + quoteMessage(value) + "\n";
  return out;
}

}  // namespace mkdisc

// Writing an attract demo's input stream from a pad script.
#include "tools/mkdisc/lib/demo_pad.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "game/data/demo_data.h"

namespace mkdisc {

namespace {

// The board's bits of a port, as the demo word holds them (port 0 in the
// high half, port 1 in the low half).
uint32_t buttons(const std::string& names, const std::string& where) {
  static const std::map<std::string, uint32_t> kBits = {{"up", 0x1},  {"down", 0x2},    {"left", 0x4}, {"right", 0x8},
                                                        {"a", 0x10},  {"b", 0x20},      {"c", 0x40},   {"d", 0x80},
                                                        {"e", 0x100}, {"start", 0x8000}};
  if (names == "-") return 0;
  uint32_t bits = 0;
  std::istringstream in(names);
  for (std::string name; std::getline(in, name, '+');) {
    const auto it = kBits.find(name);
    if (it == kBits.end()) throw DemoPadError(where + "no button '" + name + "'");
    bits |= it->second;
  }
  return bits;
}

// One toggle of bit `bit`, `wait` frames after the one before it: a mark
// byte holds the bit and a wait of up to 6, a wait of 7 goes on in the bytes
// after it (255 going further, the remainder closing it, 0 when none).
void putToggle(std::vector<uint8_t>& out, int bit, int wait) {
  if (wait < 7) {
    out.push_back(static_cast<uint8_t>(bit << 3 | wait));
    return;
  }
  out.push_back(static_cast<uint8_t>(bit << 3 | 7));
  int rest = wait - 7;
  while (rest >= 255) {
    out.push_back(255);
    rest -= 255;
  }
  out.push_back(static_cast<uint8_t>(rest));
}

}  // namespace

DemoPad demoStreamFromPad(const std::string& script, const std::string& sourceName) {
  DemoPad pad;
  std::istringstream in(script);
  uint32_t held = 0;
  int last = 0, previous = -1, lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const std::string where = sourceName + ":" + std::to_string(lineNumber) + ": ";
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string frameText, one, two = "-", extra;
    if (!(words >> frameText)) continue;
    if (!(words >> one) || (words >> two && words >> extra)) throw DemoPadError(where + "expected: FRAME P1 [P2]");
    int frame = 0;
    try {
      size_t used = 0;
      frame = std::stoi(frameText, &used);
      if (used != frameText.size()) throw std::invalid_argument("");
    } catch (const std::exception&) {
      throw DemoPadError(where + "bad frame '" + frameText + "'");
    }
    if (frame <= previous) throw DemoPadError(where + "frames rise line by line from 0");
    const uint32_t now = buttons(one, where) << 16 | buttons(two, where);
    int wait = frame - last;
    for (int bit = 0; bit < 32; ++bit)
      if (((now ^ held) >> bit) & 1) {
        putToggle(pad.stream, bit, wait);
        wait = 0;
      }
    // A line that changes nothing is kept out of the stream.
    if (wait == 0) last = frame;
    held = now;
    previous = frame;
  }
  // The padding's marks toggle bit 0 in the last change's frame, so they
  // come in an even count; an odd one takes a blip of a bit no button has
  // (port 1's 0x200) first, three bytes.
  if ((kDemoStreamBytes - pad.stream.size()) % 2) {
    putToggle(pad.stream, 9, 0);
    putToggle(pad.stream, 9, 7);
    last += 7;
  }
  pad.lastFrame = last;
  if (pad.stream.size() > kDemoStreamBytes)
    throw DemoPadError(sourceName + ": the stream takes " + std::to_string(pad.stream.size()) + " bytes, more than " +
                       std::to_string(kDemoStreamBytes));
  pad.stream.resize(kDemoStreamBytes, 0);
  return pad;
}

std::string demoStreamText(const std::vector<uint8_t>& stream) {
  size_t end = stream.size();
  while (end > 0 && stream[end - 1] == 0) --end;
  std::string text = "{";
  char hex[8];
  for (size_t i = 0; i < end; ++i) {
    std::snprintf(hex, sizeof hex, "%s%02X", i ? (i % 32 ? " " : " \\\n ") : "", stream[i]);
    text += hex;
  }
  if (end < stream.size()) text += (end ? " 00*" : "00*") + std::to_string(stream.size() - end);
  return text + "}";
}

}  // namespace mkdisc

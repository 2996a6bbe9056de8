// An attract demo's input stream written from a pad script: one line per
// change of the held buttons, "FRAME P1 [P2]", each side the names of the
// buttons held from that frame on joined by '+' (up down left right a b c d
// e start) or '-' for none; player 2 holds nothing unless given. Frames
// count from the area start, rise line by line and start at 0 or later.
// The stream toggles the demo word's bits at those frames and is padded to
// its full length with marks that change nothing.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdisc {

struct DemoPadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct DemoPad {
  std::vector<uint8_t> stream;  // kDemoStreamBytes long
  int lastFrame = 0;            // the frame of the last change
};

// Throws DemoPadError ("source:line: ...") for a bad line or a script whose
// stream does not fit.
DemoPad demoStreamFromPad(const std::string& script, const std::string& sourceName);

// The stream as a byte run of the program-data text ("{98 A7 ... 00*1486}").
std::string demoStreamText(const std::vector<uint8_t>& stream);

}  // namespace mkdisc

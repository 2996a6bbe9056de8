// A stage area's event table ("eset_MMAA.bin") from its text form: one event
// a line, blocks in braces; lengths, block sizes, the opening length and the
// seek chain's distances are computed. The syntax is in tools/mkdisc/README.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdisc {

// A bad line: the message starts "source:line: ".
struct EsetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// kSafe refuses the spawn words that run an object into a fault: an exit
// (0xcd-0xcf, 0xe5) whose word 0 is 0, a fade (0xe0) shorter than a frame, a
// timed map effect (0xda variants 0, 3-6) with a period of 0, a carrier's
// (0xc0, 0xc1) item row other than 0 and 2-5, a bridge (0xdf) type above 2.
// kAny keeps them, for tables that only the game's own check judges.
enum class SpawnWords { kSafe, kAny };

std::vector<uint8_t> writeEset(const std::string& text, const std::string& sourceName,
                               SpawnWords forms = SpawnWords::kSafe);

// The event table buffer of the stage flow.
constexpr size_t kEsetMostBytes = 8192;
// Throws EsetError ("sourceName: ...") for a table the game would refuse: one
// larger than its buffer, or one its check finds a fault in (the offset and
// the rule named).
void checkEset(const std::vector<uint8_t>& table, const std::string& sourceName);

// One postfix expression ("g1 2 <") as its byte codes, 0xA0 added unless the
// words end with "noend".
std::vector<uint8_t> esetExpression(const std::string& words);

}  // namespace mkdisc

// The animation-script assembler: one mnemonic per opcode, and raw bytes, into
// the script format of game/data/anime_script.h (see README.md, "Animation
// scripts"). It checks only what it needs to lay the bytes out (operand
// ranges, a known operand count for `call`); the program's load check judges
// the rest, so raw bytes can build the scripts it must refuse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

// A call whose six-byte block has an offset that the program reads otherwise
// than it is written (Anim_block_offset, game/data/anim_calls.h).
struct AnimeBlockFault {
  uint32_t offset;   // of the call in the script
  std::string text;  // which offset, as written and as read
};

// Assembles the rest of the row; block faults go to `faults`, or without it
// fail the row at once.
std::vector<uint8_t> assembleAnimeScript(RowReader& in, std::vector<AnimeBlockFault>* faults = nullptr);
// The same from a text of mnemonics ("cell 4 0 0 0 wait 1 end").
std::vector<uint8_t> assembleAnimeScript(const std::string& text);

}  // namespace mkdisc

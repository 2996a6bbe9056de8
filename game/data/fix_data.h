// The text layer's character tables.
//
// Fix_Char_Table: the mapper's four tables of 256 16-bit cell values, one row
// per character mode ('H', 'K', 'h', 'k', each exactly once). Row: the mode
// byte, a spare byte, then the 256 values by character code.
//
// Fix_Kanji_Table: the two-byte codes the mapper draws as 2 x 2 blocks. Row:
// the block's first tile, then the code (16-bit each). The last row holds
// code 0; its tile serves for every code that is not in the table.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kFixCharTable;
extern const TableDef kFixKanjiTable;

constexpr uint32_t kFixCharModes = 4;
constexpr uint32_t kFixCharCodes = 256;
constexpr uint32_t kFixCharRowSize = 2 + 2 * kFixCharCodes;
constexpr uint32_t kFixKanjiMaxRows = 1024;

// The mode's value for code c; 0xFF (an empty cell) when the mode has no
// table or the program data is not loaded.
uint16_t Fix_char_value(uint8_t mode, uint8_t c);
// The tile of a two-byte code: its row's, else the end row's; 0xFF without
// the table.
uint16_t Fix_kanji_tile(uint16_t code);

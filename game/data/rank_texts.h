// What the ranking name entry shows besides the letters: the names it refuses,
// the ordinal text of each place and the big digits of the time left.
//
// Table Rank_Text_Table, a row per item (10 bytes): kind (8-bit, below),
// index (8-bit), length (8-bit), 8 bits of 0, then 6 bytes: the text padded
// with zeros, or for a digit its top and bottom text-layer cells (16-bit
// each) and two zero bytes. The load refuses a count other than each kind's,
// an index twice, a refused name of other than three bytes or a list without
// the three blanks, "AAA" and the end mark before two blanks; an ordinal of
// places 1-11 other than four bytes, or of places 12-21 other than a
// two-byte tile code and three characters; a zero byte inside a text and
// anything but zeros after it.
#pragma once
#include <cstdint>
#include <string>

#include "game/data/progdata.h"

enum RankTextKind : uint8_t {
  kRankRefused,  // 10 names, three bytes each
  kRankOrdinal,  // places 1-21 (21: not ranked) at indexes 0-20
  kRankDigit,    // 0-9, then the blank tile at 10
  kRankTextKinds
};
constexpr uint8_t kRankTextCounts[kRankTextKinds] = {10, 21, 11};
constexpr uint32_t kRankTextBytes = 6;
constexpr uint8_t kRankBlankDigit = 10;
// The ordinals from this place on start with a two-byte tile code.
constexpr int kRankWidePlace = 12;

extern const TableDef kRankTextTable;

// Refused name i (three bytes), ordinal of place 1-21: "" without program data.
std::string Rank_refused_name(uint8_t index);
std::string Rank_ordinal(int place);
// A big digit's top and bottom cells (digit 10 the blank); both kFixEmpty-like
// 0xFF without program data.
struct RANK_DIGIT {
  uint16_t top, bottom;
};
RANK_DIGIT Rank_digit(uint8_t digit);

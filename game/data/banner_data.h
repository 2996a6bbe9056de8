// The mission banners' letter lists: where each letter of "MISSION 1 START",
// "MISSION 1 COMPLETE" and the FINAL forms comes to rest.
//
// Table Banner_Letter_Table, a row per letter (little-endian, 12 bytes):
//   banner (8-bit: 0 complete, 1 start), row (8-bit), cell (16-bit, a letter
//   cell of object bank 21), line (16-bit, 0 or 1), x, y (signed 16-bit, the
//   resting point in view coordinates, y up), 16 bits of 0.
// A banner row's letters are its rows in table order. The load refuses a
// banner other than 0 and 1, a row outside the banner's rows (complete 0-4,
// start 0-5), a cell outside 178-197, a line other than 0 and 1, a resting
// point off the view, and a banner row without letters.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

enum : uint8_t { kBannerComplete = 0, kBannerStart = 1, kBanners = 2 };
constexpr int kBannerRows[kBanners] = {5, 6};

// The letter cells of bank 21: the digits 1-5, then A and the rest.
constexpr uint16_t kBannerNumberCell = 178;  // the row's mission digit goes here
constexpr uint16_t kBannerCellFirst = 178, kBannerCellLast = 197;
constexpr uint16_t kBannerMarkCell = 187;  // the closing mark after START and COMPLETE
// The cell of a capital letter of the banners, 0 for any other character.
uint16_t Banner_letter_cell(char letter);

struct BANNER_LETTER {
  uint16_t cell;
  uint16_t line;
  int16_t x, y;
};

extern const TableDef kBannerLetterTable;

// The number of letters of a banner row (0 without program data or for a
// row the banner has not), and letter i of it.
uint16_t Banner_letter_count(uint8_t banner, uint8_t row);
BANNER_LETTER Banner_letter(uint8_t banner, uint8_t row, uint16_t i);

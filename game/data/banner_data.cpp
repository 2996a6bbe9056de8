// Banner_Letter_Table: the banners' letters, read and checked at load.
#include "game/data/banner_data.h"

namespace {

// Checks the letter rows once at load, then answers lookups by scanning them in table order.
// Banner_letter_count and Banner_letter pick rows with the same test, ours, so an index below the
// count finds a letter. The scans rely on validate for the ranges of cell, line and position.
constexpr uint32_t kBannerAt = 0, kRowAt = 1, kCellAt = 2, kLineAt = 4, kXAt = 6, kYAt = 8, kZeroAt = 10;
constexpr uint32_t kRowSize = 12;

bool ours(const TableView& t, uint32_t r, uint8_t banner, uint8_t row) {
  return t.u8(r, kBannerAt) == banner && t.u8(r, kRowAt) == row;
}

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  int letters[kBanners][6] = {};
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint8_t banner = t.u8(r, kBannerAt), row = t.u8(r, kRowAt);
    if (banner >= kBanners) return check.fail(r, "banner %u: the banners are 0 (complete) and 1 (start)", banner);
    // The banner has to be in range first because it indexes kBannerRows; both values then index
    // letters, whose second dimension is the larger row count, 6.
    if (row >= kBannerRows[banner])
      return check.fail(r, "row %u of the %s banner, which has rows 0-%d", row, banner ? "start" : "complete",
                        kBannerRows[banner] - 1);
    const uint16_t cell = t.u16(r, kCellAt);
    if (cell < kBannerCellFirst || cell > kBannerCellLast)
      return check.fail(r, "cell %u: the letters are cells %u-%u", cell, kBannerCellFirst, kBannerCellLast);
    if (t.u16(r, kLineAt) > 1) return check.fail(r, "line %u: a banner has lines 0 and 1", t.u16(r, kLineAt));
    const int16_t x = t.s16(r, kXAt), y = t.s16(r, kYAt);
    if (x < 0 || x > 320 || y < 0 || y > 240) return check.fail(r, "resting point (%d, %d) lies off the view", x, y);
    if (t.u16(r, kZeroAt) != 0) return check.fail(r, "the last halfword is %u, not 0", t.u16(r, kZeroAt));
    ++letters[banner][row];
  }
  // Gaps show only after all rows are counted, so this failure is charged to the whole table.
  for (uint8_t b = 0; b < kBanners; ++b)
    for (int row = 0; row < kBannerRows[b]; ++row)
      if (letters[b][row] == 0)
        return check.fail(TableCheck::kWholeTable, "row %d of the %s banner has no letters", row,
                          b ? "start" : "complete");
}

}  // namespace

const TableDef kBannerLetterTable{0x58, "Banner_Letter_Table", kRowSize, validate};

uint16_t Banner_letter_cell(char letter) {
  static const char kLetters[] = "ACE!FILMNOPRST";
  // The string's order is the cell order from 184: '!' at index 3 gives 187, kBannerMarkCell, and
  // 'T' at index 13 gives 197, kBannerCellLast.
  for (int i = 0; kLetters[i]; ++i)
    if (kLetters[i] == letter) return static_cast<uint16_t>(184 + i);
  return 0;
}

uint16_t Banner_letter_count(uint8_t banner, uint8_t row) {
  const TableView& t = Prog_data().table(kBannerLetterTable);
  uint16_t n = 0;
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (ours(t, r, banner, row)) ++n;
  return n;
}

BANNER_LETTER Banner_letter(uint8_t banner, uint8_t row, uint16_t i) {
  const TableView& t = Prog_data().table(kBannerLetterTable);
  for (uint32_t r = 0; r < t.rows(); ++r) {
    if (!ours(t, r, banner, row)) continue;
    // i counts down on matching rows only: with i = 2, two matches are passed over and the third
    // is returned.
    if (i-- == 0) return {t.u16(r, kCellAt), t.u16(r, kLineAt), t.s16(r, kXAt), t.s16(r, kYAt)};
  }
  // An index past the row's letters gets a drawable default, not an error.
  return {kBannerNumberCell, 0, 160, 128};
}

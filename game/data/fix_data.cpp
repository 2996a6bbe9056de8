// The text layer's character tables, read and checked at load.
#include "game/data/fix_data.h"

namespace {

// Turns characters into cell values by mode, and two-byte codes into tiles by a search that ends
// on a catch-all row. The checks at load fix the shape both lookups rely on: one row per mode, and
// a code of 0 in the last kanji row and in no other.
constexpr uint8_t kModes[kFixCharModes] = {'H', 'K', 'h', 'k'};
constexpr uint16_t kEmptyCell = 0xFF;

void validateChars(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != kFixCharModes)
    return check.fail(TableCheck::kWholeTable, "%u rows, the mapper has %u modes (H, K, h, k)", t.rows(),
                      kFixCharModes);
  // Four rows with no repeat among four modes means that none is missing.
  bool seen[kFixCharModes] = {};
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint8_t mode = t.u8(r, 0);
    uint32_t m = 0;
    while (m < kFixCharModes && kModes[m] != mode) ++m;
    if (m == kFixCharModes) return check.fail(r, "mode byte 0x%02x is none of H, K, h, k", mode);
    if (seen[m]) return check.fail(r, "mode '%c' given twice", mode);
    seen[m] = true;
  }
}

void validateKanji(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() == 0 || t.rows() > kFixKanjiMaxRows)
    return check.fail(TableCheck::kWholeTable, "%u rows, the table holds 1 to %u", t.rows(), kFixKanjiMaxRows);
  for (uint32_t r = 0; r + 1 < t.rows(); ++r)
    if (t.u16(r, 2) == 0) return check.fail(r, "code 0 before the last row");
  if (t.u16(t.rows() - 1, 2) != 0) return check.fail(t.rows() - 1, "the last row's code is not 0");
}

}  // namespace

const TableDef kFixCharTable{0x40, "Fix_Char_Table", kFixCharRowSize, validateChars};
const TableDef kFixKanjiTable{0x41, "Fix_Kanji_Table", 4, validateKanji};

uint16_t Fix_char_value(uint8_t mode, uint8_t c) {
  const TableView& t = Prog_data().table(kFixCharTable);
  // The values start after the mode and spare bytes, so code 65 is read at byte 2 + 130 = 132.
  for (uint32_t r = 0; r < t.rows(); ++r)
    if (t.u8(r, 0) == mode) return t.u16(r, 2 + 2u * c);
  return kEmptyCell;
}

uint16_t Fix_kanji_tile(uint16_t code) {
  const TableView& t = Prog_data().table(kFixKanjiTable);
  // With no rows the search would stop at once and the read after it would ask for a row that does
  // not exist.
  if (t.rows() == 0) return kEmptyCell;
  uint32_t r = 0;
  // The end row (code 0) stops the search whatever code was asked for.
  while (r + 1 < t.rows() && t.u16(r, 2) != code) ++r;
  return t.u16(r, 0);
}

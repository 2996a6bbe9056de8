// Motion_Row_Table and Player_Motion_Map, read and checked at load.
#include "game/data/player_motion.h"

#include "game/data/objdata.h"

namespace {

// Answers which motion a row and column select and which animation a character plays for it,
// reading straight from the loaded program data. The validators run during the load and establish
// the bounds that the two lookups then rely on. With no data loaded the views have no rows, so
// both lookups fall through to their "none" values.
constexpr uint32_t kCharacterAt = 0, kCountAt = 2, kOffsetAt = 4;

void validateRows(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != kMotionRows) check.fail(TableCheck::kWholeTable, "%u rows, there must be %u", t.rows(), kMotionRows);
}

void validateMaps(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint8_t c = t.u8(n, kCharacterAt);
    if (c >= kPlayerCharacters) return check.fail(n, "character %u, there are %d", c, kPlayerCharacters);
    // Player_motion_anim stops at the first row of a character, so a second one would never be
    // read.
    for (uint32_t m = 0; m < n; ++m)
      if (t.u8(m, kCharacterAt) == c) return check.fail(n, "character %u again (row %u has it)", c, m);
    const uint32_t offset = t.u32(n, kOffsetAt), count = t.u16(n, kCountAt);
    // Entries are two bytes each; a 16-bit count keeps count * 2 within 131070.
    if (!t.blobHas(offset, count * 2))
      return check.fail(n, "entries %u-%u past the blob's %u bytes", offset, offset + count * 2, t.blobSize());
  }
}

}  // namespace

const TableDef kMotionRowTable{0x60, "Motion_Row_Table", kMotionColumns * 2, validateRows};
const TableDef kPlayerMotionMapTable{0x61, "Player_Motion_Map", 8, validateMaps};

uint16_t Motion_row_entry(uint32_t row, uint32_t column) {
  const TableView& t = Prog_data().table(kMotionRowTable);
  if (row >= t.rows() || column >= kMotionColumns) return 0;
  return t.u16(row, column * 2);
}

uint16_t Player_motion_anim(uint32_t character, uint32_t motion) {
  const TableView& t = Prog_data().table(kPlayerMotionMapTable);
  for (uint32_t n = 0; n < t.rows(); ++n) {
    if (t.u8(n, kCharacterAt) != character) continue;
    // Past this test the entry lies in the range validateMaps checked. With a count of 3 at offset
    // 10, motion 2 reads bytes 14-15 and motion 3 has no animation.
    if (motion >= t.u16(n, kCountAt)) return kNoMotionAnim;
    return Le_u16(t.blob() + t.u32(n, kOffsetAt) + motion * 2);
  }
  return kNoMotionAnim;
}

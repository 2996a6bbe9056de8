// Level_Table: the objects' difficulty tables, read and checked at load.
#include "game/data/level_data.h"

namespace {

// Checks each difficulty table once at load, then hands out views straight into the blob without
// copying. The load check runs every row through a single walk over its values and reports the
// first fault with the index it stopped at. The lookups do no checking of their own beyond the row
// number, so they lean on that walk having passed.
constexpr uint32_t kOffsetAt = 0, kCountAt = 4;
constexpr uint32_t kRowLength = 1 + kLevelColumns;
constexpr uint32_t kGroupSize = 8;

// The first fault of one table, or null.
const char* tableFault(const LevelTableView& v, uint32_t* at) {
  *at = 0;
  if (v.count == 0) return "empty";
  const uint16_t mode = v.at(0);
  if (mode > 2) return "mode above 2";
  uint32_t i = 1;
  // Wider than a key, so -1 can mean that no row has been read yet.
  int32_t lastKey = -1;
  while (true) {
    *at = i;
    if (i >= v.count) return "no end key 0xFFFF";
    const uint16_t key = v.at(i);
    if (key == kLevelEndKey) break;
    if (lastKey < 0 && key != 0) return "the first key is not 0";
    if (int32_t(key) <= lastKey) return "keys do not rise";
    // A row that ends exactly at the last value passes here; the next turn then finds no end key.
    if (i + kRowLength > v.count) return "a row runs past the table";
    lastKey = key;
    i += kRowLength;
  }
  if (lastKey < 0) return "no rows";
  const uint32_t end = i;
  if (mode != 2) {
    *at = end + 1;
    return end + 1 == v.count ? nullptr : "values after the end key";
  }
  *at = end + 1;
  if (end + 1 >= v.count) return "no group mode after the end key";
  if (v.at(end + 1) > 1) return "group mode above 1";
  // Cannot wrap, since end + 1 < count was just checked. With one row the end key is at 18, the
  // group mode at 19 and the groups start at 20, so a count of 28 gives one group and all 16
  // values must be 0.
  const uint32_t groupValues = v.count - (end + 2);
  if (groupValues == 0 || groupValues % kGroupSize != 0) return "the groups are not whole groups of 8";
  const uint32_t groups = groupValues / kGroupSize;
  for (uint32_t r = 1; r < end; r += kRowLength) {
    for (uint32_t c = 1; c <= kLevelColumns; ++c) {
      *at = r + c;
      if (v.at(r + c) >= groups) return "a value names no group";
    }
  }
  return nullptr;
}

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint32_t offset = t.u32(n, kOffsetAt), count = t.u32(n, kCountAt);
    // The 64-bit product comes first: a count of 0x80000000 doubled in 32 bits would wrap to 0 and
    // pass as an empty range.
    if (uint64_t{count} * 2 > t.blobSize() || !t.blobHas(offset, count * 2))
      return check.fail(n, "%u values at %u run past the table's %u bytes", count, offset, t.blobSize());
    uint32_t at = 0;
    if (const char* fault = tableFault(LevelTableView{t.blobAt(offset, count * 2), count}, &at))
      return check.fail(n, "value %u: %s", at, fault);
  }
}

}  // namespace

const TableDef kLevelTable{8, "Level_Table", 8, validate};

uint32_t Level_tables() { return Prog_data().table(kLevelTable).rows(); }

LevelTableView Level_table(uint32_t n) {
  const TableView& t = Prog_data().table(kLevelTable);
  if (n >= t.rows()) return {};
  const uint32_t count = t.u32(n, kCountAt);
  return LevelTableView{t.blobAt(t.u32(n, kOffsetAt), count * 2), count};
}

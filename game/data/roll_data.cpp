// The staff roll's credit, chain and texture tables, checked at load.
#include "game/data/roll_data.h"

#include "game/data/menu_data.h"

namespace {

// Checks the staff roll's tables at load and hands their contents to the roll. The credit check
// also reads the menu sprite table, because a credit's entry must lie inside the roll's template
// list there. With an empty table the getters still answer: a lone end record, the tile itself, or
// null.
constexpr uint32_t kEntryAt = 0, kGapAt = 2;

void validateCredits(const TableView& t, const ProgData& data, TableCheck& check) {
  if (t.rows() != kRollCredits + 1)
    return check.fail(TableCheck::kWholeTable, "%u records, the roll has %d credits and an end record", t.rows(),
                      kRollCredits);
  const int entries = Menu_list_rows(data.table(kMenuSpriteTable), kListStaffRoll);
  uint32_t sum = 0;
  for (uint32_t r = 0; r < t.rows(); ++r) {
    const uint16_t entry = t.u16(r, kEntryAt);
    // Added before the end record branches off, so the end record's gap counts towards the sum as
    // well.
    sum += t.u16(r, kGapAt);
    if (r == kRollCredits) {
      if (entry != 0) return check.fail(r, "the end record names entry %u, it must name 0", entry);
      continue;
    }
    if (entry == 0) return check.fail(r, "credit %u names entry 0, which ends the schedule", r);
    if (entry >= entries)
      return check.fail(r, "credit %u names entry %u, the roll's template has %d", r, entry, entries);
  }
  if (sum == 0) return check.fail(TableCheck::kWholeTable, "the gaps add up to 0: the credits would not move");
}

void validateChains(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != kRollBandTiles)
    return check.fail(TableCheck::kWholeTable, "%u chains, the bands have %d tiles", t.rows(), kRollBandTiles);
  for (uint32_t r = 0; r < t.rows(); ++r) {
    // Rows 0-3 stand for tiles 8-11 and rows 4-7 for tiles 12-15. Row 5 is tile 13, so it may only
    // chain to 12-15; a tile chained to itself passes.
    const int first = kRollFirstBandTile + (r < 4 ? 0 : 4);
    const int next = t.u8(r, 0);
    if (next < first || next > first + 3)
      return check.fail(r, "tile %d is chained to %d, outside its band %d-%d", kRollFirstBandTile + static_cast<int>(r),
                        next, first, first + 3);
  }
}

void validateBlock(const TableView& t, const ProgData&, TableCheck& check) {
  Menu_blocks_check(t, 1, "the staff roll", check);
}

}  // namespace

const TableDef kRollCreditTable{0x53, "Roll_Credit_Table", 4, validateCredits};
const TableDef kRollChainTable{0x54, "Roll_Chain_Table", 1, validateChains};
const TableDef kRollTexTable{0x55, "Roll_Tex_Table", 8, validateBlock};

int Roll_schedule_fetch(ROLL_CREDIT* out) {
  const TableView& t = Prog_data().table(kRollCreditTable);
  int n = 0;
  for (; n < static_cast<int>(t.rows()) && n < kRollCredits; ++n)
    out[n] = ROLL_CREDIT{t.u16(static_cast<uint32_t>(n), kEntryAt), t.u16(static_cast<uint32_t>(n), kGapAt)};
  // Written in every case, at index 58 for a full table, which is why out needs one slot more than
  // the credits. With no rows n is 0 and the gap is 0 too.
  out[n] = ROLL_CREDIT{0, n < static_cast<int>(t.rows()) ? t.u16(static_cast<uint32_t>(n), kGapAt) : uint16_t{0}};
  return n;
}

int Roll_chain(int tile) {
  const TableView& t = Prog_data().table(kRollChainTable);
  const int row = tile - kRollFirstBandTile;
  // The row is signed so that a tile below the first band tile gives a negative number and is
  // caught here.
  if (row < 0 || row >= static_cast<int>(t.rows())) return tile;
  return t.u8(static_cast<uint32_t>(row), 0);
}

const uint8_t* Roll_tex_block() {
  const TableView& t = Prog_data().table(kRollTexTable);
  if (t.rows() == 0) return nullptr;
  return t.blobAt(t.u32(0, 0), kTitleTexBlockBytes);
}

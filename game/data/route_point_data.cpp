// The route points' tables, read and checked at load.
#include "game/data/route_point_data.h"

#include "game/data/data_lists.h"

namespace {

// Checks and serves the item kinds, the single route points and the numbered threshold lists. The
// lists name items by index, so their check also needs the row count of the item kind list. Single
// points are indexed from 0, while the lists are numbered from 1.
constexpr uint32_t kOffsetAt = 0, kCountAt = 4;
constexpr uint32_t kMaxRows = 256;
constexpr uint32_t kItemAt = 4;

// The item kinds are 0-91.
constexpr int16_t kItemKinds = 92;

void validateItemKinds(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n)
    if (t.s16(n, 0) < 0 || t.s16(n, 0) >= kItemKinds) return check.fail(n, "item kind %d, not 0-91", t.s16(n, 0));
}

// Flags bit 1: x relative to the camera, bit 0: y; no others.
void validatePoints(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n)
    if (t.u16(n, 4) > 3) return check.fail(n, "flags 0x%x, only bits 0 and 1 mean something", t.u16(n, 4));
}

void validateSets(const TableView& t, const ProgData& data, TableCheck& check) {
  const uint32_t kinds = data.table(kItemKindList).rows();
  for (uint32_t n = 0; n < t.rows(); ++n) {
    if (!Blob_list_check(t, n, kOffsetAt, kCountAt, kRoutePointRowBytes, 1, kMaxRows, check)) return;
    const BlobList list = Blob_list(t, n, kOffsetAt, kCountAt, kRoutePointRowBytes);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
      const uint16_t threshold = Le_u16(list.entry(i)), item = Le_u16(list.entry(i) + kItemAt);
      // Equal neighbours pass and only a fall is refused: 100, 100, 0xFFFF is accepted, 100, 90
      // fails at row 1.
      if (threshold < previous)
        return check.fail(n, "route-point table %u: row %u's threshold %u falls below %u", n + 1, i, threshold,
                          previous);
      previous = threshold;
      if (item >= kinds)
        return check.fail(n, "route-point table %u: row %u names item %u, the item kind list has %u", n + 1, i, item,
                          kinds);
    }
    // As thresholds never fall, a last one of 0xFFFF means that any 16-bit value has a row whose
    // threshold is at least as large.
    if (previous != 0xFFFF)
      return check.fail(n, "route-point table %u: the last row's threshold is %u, not 0xFFFF", n + 1, previous);
  }
}

}  // namespace

const TableDef kItemKindList{27, "Item_Kind_List", 2, validateItemKinds};
const TableDef kRoutePointTable{28, "Route_Point_Table", kRoutePointBytes, validatePoints};
const TableDef kRoutePointSetTable{29, "Route_Point_Set_Table", 8, validateSets};

uint32_t Item_kinds() { return Prog_data().table(kItemKindList).rows(); }

// An index past the list gives 0, which is also a valid kind, so a caller that must tell them
// apart compares with Item_kinds() first.
int16_t Item_kind(uint32_t index) {
  const TableView& t = Prog_data().table(kItemKindList);
  return index < t.rows() ? t.s16(index, 0) : 0;
}

uint32_t Route_points() { return Prog_data().table(kRoutePointTable).rows(); }

const uint8_t* Route_point_record(uint32_t n) {
  const TableView& t = Prog_data().table(kRoutePointTable);
  return n < t.rows() ? t.row(n) : nullptr;
}

uint32_t Route_point_sets() { return Prog_data().table(kRoutePointSetTable).rows(); }

// Number 0 returns before *rows is written, so the caller must not read the count then. For other
// numbers the count is stored without a null test, so rows must point somewhere.
const uint8_t* Route_point_set(uint32_t n, uint32_t* rows) {
  if (n == 0) return nullptr;
  const BlobList list =
      Blob_list(Prog_data().table(kRoutePointSetTable), n - 1, kOffsetAt, kCountAt, kRoutePointRowBytes);
  *rows = list.count;
  return list.at;
}

// Stage_Table: the stage records and their areas, read and checked at load.
#include "game/data/stage_data.h"

#include <cstring>

#include "game/data/data_lists.h"
#include "game/data/route_point_data.h"
#include "game/data/script_data.h"

namespace {

// Checks the stage table when it is loaded and decodes its entries on request. The validator and
// Stage_record_area both read an entry through areaOf, so the fields that were range checked are
// the ones callers later receive. Nothing is cached: each accessor goes back to the loaded table.
// Stage_record_flags tests its record number, while Stage_record_area relies on its caller for
// both indexes.
constexpr uint32_t kFlagsAt = 0, kCountAt = 2, kOffsetAt = 4;
constexpr uint32_t kAreaBytes = 44;
constexpr uint32_t kMaxAreas = 32;
constexpr uint32_t kCopyOf6 = 8;

// The label fills bytes 12 to 41 (12 + 30 = 42), so the background area ends the 44-byte entry.
// The label is copied raw, and its closing zero is proved only by the validator.
STAGE_AREA areaOf(const uint8_t* e) {
  STAGE_AREA a{};
  a.closeKind = e[0];
  a.revealKind = e[1];
  a.scrollScript = Le_u16(e + 2);
  a.routePoint = Le_u16(e + 4);
  a.eventTable = Le_u16(e + 6);
  a.startPosition = Le_u16(e + 8);
  a.music = Le_u16(e + 10);
  std::memcpy(a.label, e + 12, kStageLabelBytes);
  a.backgroundArea = Le_u16(e + 42);
  return a;
}

// A reference to a table's row, or none.
bool refOk(uint16_t index, uint32_t rows) { return index == kStageNone || index < rows; }

// Stops at the first fault. The script and point row counts are taken from other tables, so those
// tables must come earlier in the registry.
void validate(const TableView& t, const ProgData& data, TableCheck& check) {
  if (!Stage_rows_check(t, kStageRecords, "stage records", check)) return;
  const uint32_t scripts = data.table(kScrollScriptTable).rows();
  const uint32_t points = data.table(kRoutePointTable).rows();
  for (uint32_t n = 0; n < t.rows(); ++n) {
    // The list has to pass this check, with 1 to 32 entries, before the loop reads through its
    // offset.
    if (!Blob_list_check(t, n, kOffsetAt, kCountAt, kAreaBytes, 1, kMaxAreas, check)) return;
    const BlobList list = Blob_list(t, n, kOffsetAt, kCountAt, kAreaBytes);
    for (uint32_t i = 0; i < list.count; ++i) {
      const STAGE_AREA a = areaOf(list.entry(i));
      if (a.closeKind > 5) return check.fail(n, "area %u: close kind %u, not 0-5", i, a.closeKind);
      if (a.revealKind > 7) return check.fail(n, "area %u: reveal kind %u, not 0-7", i, a.revealKind);
      if (!refOk(a.scrollScript, scripts))
        return check.fail(n, "area %u: scroll script %u, the table has %u", i, a.scrollScript, scripts);
      if (!refOk(a.routePoint, points))
        return check.fail(n, "area %u: route point %u, the table has %u", i, a.routePoint, points);
      if (a.eventTable > 25) return check.fail(n, "area %u: event table %u, not 0-25", i, a.eventTable);
      if (a.music > 19) return check.fail(n, "area %u: music %u, not 0-19", i, a.music);
      if (a.backgroundArea > 23) return check.fail(n, "area %u: background area %u, not 0-23", i, a.backgroundArea);
      // A zero must lie within the 30 bytes themselves, so that the label can be read as a C
      // string.
      if (!std::memchr(a.label, 0, kStageLabelBytes))
        return check.fail(n, "area %u: the label is longer than %d characters", i, kStageLabelBytes - 1);
    }
  }
  // With no rows the loop above did nothing, and there are no records 6 and 8 to compare.
  if (t.rows() == 0) return;
  const BlobList six = Blob_list(t, 6, kOffsetAt, kCountAt, kAreaBytes);
  const BlobList eight = Blob_list(t, kCopyOf6, kOffsetAt, kCountAt, kAreaBytes);
  // The counts are compared before the bytes, so memcmp runs only over a length both lists have: 3
  // areas each compare 132 bytes.
  if (t.u8(6, kFlagsAt) != t.u8(kCopyOf6, kFlagsAt) || six.count != eight.count ||
      std::memcmp(six.at, eight.at, six.count * kAreaBytes) != 0)
    check.fail(kCopyOf6, "record 8 is record 6 again, and differs from it");
}

}  // namespace

const TableDef kStageTable{32, "Stage_Table", 8, validate};

bool Stage_table_present() { return Prog_data().table(kStageTable).rows() == kStageRecords; }

// A record past the end, or a table with no rows, answers 0, which a caller cannot tell from a
// record whose flags are 0.
uint8_t Stage_record_flags(uint32_t record) {
  const TableView& t = Prog_data().table(kStageTable);
  return record < t.rows() ? t.u8(record, kFlagsAt) : 0;
}

uint32_t Stage_record_areas(uint32_t record) {
  return Blob_list(Prog_data().table(kStageTable), record, kOffsetAt, kCountAt, kAreaBytes).count;
}

STAGE_AREA Stage_record_area(uint32_t record, uint32_t i) {
  return areaOf(Blob_list(Prog_data().table(kStageTable), record, kOffsetAt, kCountAt, kAreaBytes).entry(i));
}

// The vehicles' mount and anchor records: the program-data tables and their lookups.
#include "game/data/mount_data.h"

namespace {

// Holds the load check and the lookups of two small tables of signed byte coordinates. Each lookup
// clears the caller's record first, so a missing row leaves zeros rather than old values.
void validate(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.blobSize() != 0)
    check.fail(TableCheck::kWholeTable, "a blob of %u bytes: the records hold no offsets", t.blobSize());
}

}  // namespace

// The row size is taken from the struct, so a field added there changes the table's row format
// too.
const TableDef kMountRecordTable{0x70, "Mount_Record_Table", sizeof(MOUNT_RECORD), validate};
const TableDef kAnchorRecordTable{0x71, "Anchor_Record_Table", sizeof(ANCHOR_RECORD), validate};

bool Mount_record_get(uint32_t n, MOUNT_RECORD* out) {
  *out = MOUNT_RECORD{};
  const TableView& t = Prog_data().table(kMountRecordTable);
  if (n >= t.rows()) return false;
  // Bytes are read in field order and reinterpreted as signed, so 0xF8 becomes -8.
  const uint8_t* r = t.row(n);
  *out = MOUNT_RECORD{static_cast<int8_t>(r[0]), static_cast<int8_t>(r[1]), static_cast<int8_t>(r[2]),
                      static_cast<int8_t>(r[3]), static_cast<int8_t>(r[4]), static_cast<int8_t>(r[5])};
  return true;
}

bool Anchor_record_get(uint32_t n, ANCHOR_RECORD* out) {
  *out = ANCHOR_RECORD{};
  const TableView& t = Prog_data().table(kAnchorRecordTable);
  if (n >= t.rows()) return false;
  *out = ANCHOR_RECORD{static_cast<int8_t>(t.u8(n, 0)), static_cast<int8_t>(t.u8(n, 1))};
  return true;
}

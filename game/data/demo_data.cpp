// Demo_Data_Table: the attract demos' recorded input, read and checked at load.
#include "game/data/demo_data.h"

namespace {

// The check at load admits exactly two full-length streams that lie inside the blob, so the lookup
// need only test the row number before it hands out a pointer.
constexpr uint32_t kOffsetAt = 0;
constexpr uint32_t kLengthAt = 4;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  if (t.rows() != kDemoStreams) {
    check.fail(TableCheck::kWholeTable, "%u streams, the demos need %u", t.rows(), kDemoStreams);
    return;
  }
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint32_t offset = t.u32(n, kOffsetAt), length = t.u32(n, kLengthAt);
    if (length != kDemoStreamBytes)
      return check.fail(n, "a stream of %u bytes, a demo stream holds %u", length, kDemoStreamBytes);
    if (!t.blobHas(offset, length))
      return check.fail(n, "stream at %u runs past the table's %u bytes", offset, t.blobSize());
  }
}

}  // namespace

const TableDef kDemoDataTable{1, "Demo_Data_Table", 8, validate};

const uint8_t* Demo_Data_Table(uint32_t n) {
  const TableView& t = Prog_data().table(kDemoDataTable);
  if (n >= t.rows()) return nullptr;
  // The constant can stand for the row's own length because validate refuses a row with any other.
  return t.blobAt(t.u32(n, kOffsetAt), kDemoStreamBytes);
}

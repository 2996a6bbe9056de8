// Demo_Data_Table: a row is one demo's input stream, a byte run; it goes
// into the blob and the row holds its offset and length.
#include "game/data/demo_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void demoRow(RowReader& in, TableOut& out) {
  const std::vector<uint8_t> stream = in.bytes();
  out.put32(out.blobAdd(stream));
  out.put32(static_cast<uint32_t>(stream.size()));
}

}  // namespace

extern const ProgTableWriter kDemoDataWriter{&kDemoDataTable, demoRow};

}  // namespace mkdisc

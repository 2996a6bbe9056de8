// The world objects' tables.
//
// Geo_Map_Table: "x0 y0 width height high {cells}": the cells a byte run of
// width x height shape codes, top row first; the row records their count.
// Level_Table: a table's 16-bit values as they stand, mode first (for
// instance "1  0 130 ... 130  7 60 ... 70  0xFFFF"); a line ending in '\'
// goes on on the next line.
#include "game/data/geo_map_data.h"
#include "game/data/level_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

void geoMapRow(RowReader& in, TableOut& out) {
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(static_cast<uint16_t>(in.s16()));
  out.put16(in.u16());
  out.put16(0);
  const std::vector<uint8_t> cells = in.bytes();
  out.put32(out.blobAdd(cells));
  out.put32(static_cast<uint32_t>(cells.size()));
}

void levelRow(RowReader& in, TableOut& out) {
  std::vector<uint8_t> bytes;
  while (!in.done()) {
    const uint16_t v = in.u16();
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  out.put32(out.blobAdd(bytes));
  out.put32(static_cast<uint32_t>(bytes.size() / 2));
}

}  // namespace

extern const ProgTableWriter kGeoMapWriter{&kGeoMapTable, geoMapRow};
extern const ProgTableWriter kLevelWriter{&kLevelTable, levelRow};

}  // namespace mkdisc

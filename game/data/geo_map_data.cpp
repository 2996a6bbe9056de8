// Geo_Map_Table: the moving solids' cell maps, read and checked at load.
#include "game/data/geo_map_data.h"

namespace {

// Checks that each map's cell count matches its width and height and that its cells lie inside the
// blob, then serves rows decoded into a struct whose cell pointer leads into the blob.
constexpr uint32_t kX0At = 0, kY0At = 2, kWidthAt = 4, kHeightAt = 6, kHighAt = 8, kCellsAt = 12, kCountAt = 16;

void validate(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const int16_t width = t.s16(n, kWidthAt), height = t.s16(n, kHeightAt);
    if (width < 0 || height < 0) return check.fail(n, "a map of %d x %d cells", width, height);
    const uint32_t offset = t.u32(n, kCellsAt), count = t.u32(n, kCountAt);
    // The sign test above must come first: a negative size would turn into a huge unsigned one. A
    // 20 x 3 map needs a count of 60, and a map with a zero side needs 0.
    if (count != uint32_t(width) * uint32_t(height))
      return check.fail(n, "%u cells, a map of %d x %d holds %d", count, width, height, width * height);
    if (!t.blobHas(offset, count))
      return check.fail(n, "cells at %u run past the table's %u bytes", offset, t.blobSize());
  }
}

}  // namespace

const TableDef kGeoMapTable{7, "Geo_Map_Table", 20, validate};

uint32_t Geo_map_rows() { return Prog_data().table(kGeoMapTable).rows(); }

bool Geo_map_row(uint32_t n, GeoMapRow* row) {
  const TableView& t = Prog_data().table(kGeoMapTable);
  // On false the caller's row is left untouched.
  if (n >= t.rows()) return false;
  row->x0 = t.s16(n, kX0At);
  row->y0 = t.s16(n, kY0At);
  row->width = t.s16(n, kWidthAt);
  row->height = t.s16(n, kHeightAt);
  row->highBits = t.u16(n, kHighAt);
  row->cells = t.blobAt(t.u32(n, kCellsAt), t.u32(n, kCountAt));
  return true;
}

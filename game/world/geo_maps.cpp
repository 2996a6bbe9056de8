// The moving solids' cell maps over a writable copy, and their restore.
#include "game/world/geo_maps.h"

#include <cstring>
#include <vector>

#include "game/data/geo_map_data.h"
#include "game/data/progdata.h"
#include "game/world/map_cell.h"

namespace {

std::vector<GEO_MAP> gMaps;
std::vector<uint8_t> gCells;
// The program-data generation the copy was built from, plus one (0: none).
uint32_t gBuiltFrom = 0;

}  // namespace

GEO_MAP* Geo_map_get(uint32_t n) {
  if (gBuiltFrom != Prog_data().generation() + 1) Geo_maps_restore();
  return n < gMaps.size() ? &gMaps[n] : nullptr;
}

void Geo_maps_restore() {
  gBuiltFrom = Prog_data().generation() + 1;
  const uint32_t rows = Geo_map_rows();
  size_t total = 0;
  GeoMapRow row{};
  for (uint32_t n = 0; n < rows; ++n)
    if (Geo_map_row(n, &row)) total += size_t(row.width) * size_t(row.height);
  // Same data, same sizes: the records keep their addresses for the solids
  // that hold them.
  if (gMaps.size() != rows) gMaps.resize(rows);
  if (gCells.size() != total) gCells.resize(total);
  size_t at = 0;
  for (uint32_t n = 0; n < rows; ++n) {
    if (!Geo_map_row(n, &row)) row = GeoMapRow{};  // counted as empty above
    const size_t count = size_t(row.width) * size_t(row.height);
    if (count) std::memcpy(gCells.data() + at, row.cells, count);
    gMaps[n] = GEO_MAP{row.x0, row.y0, row.width, row.height, row.highBits, gCells.data() + at};
    at += count;
  }
}

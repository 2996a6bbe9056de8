#include "game/world/geo_maps.h"

#include <cstring>
#include <vector>

#include "game/data/geo_map_data.h"
#include "game/world/map_cell.h"

namespace {

std::vector<GEO_MAP> gMaps;
std::vector<uint8_t> gCells;

}  // namespace

GEO_MAP* Geo_map_get(uint32_t n) { return n < gMaps.size() ? &gMaps[n] : nullptr; }

void Geo_maps_restore() {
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
    Geo_map_row(n, &row);
    const size_t count = size_t(row.width) * size_t(row.height);
    if (count) std::memcpy(gCells.data() + at, row.cells, count);
    gMaps[n] = GEO_MAP{row.x0, row.y0, row.width, row.height, row.highBits, gCells.data() + at};
    at += count;
  }
}

// Geo_Map_Table: the cell maps of the moving solids (GEO_MAP). Rows: x0, y0,
// width, height (signed 16-bit, cells), high bits (class and layer, 16-bit),
// a spare 16-bit 0, then the cells' blob offset and count (32-bit each): width
// × height shape codes, row by row from the top row down.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kGeoMapTable;

struct GeoMapRow {
  int16_t x0, y0, width, height;
  uint16_t highBits;
  const uint8_t* cells;  // width × height bytes in the loaded file
};

uint32_t Geo_map_rows();
// Row n, or false when n is not a row (or nothing is loaded).
bool Geo_map_row(uint32_t n, GeoMapRow* row);

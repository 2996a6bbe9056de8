// Collision_Map_Table: the cell maps of the collision layers; map number n is
// row n - 1 (number 0 is no map). Row: width and height in
// 16-pixel units (16-bit each), the cell data's blob offset and its number of
// 16-bit entries (32-bit each). The cell data begins with one entry per
// 8-pixel column (2 x width of them): entry c is the distance, in entries,
// from itself to the first cell of column c; every column's 2 x height cells
// follow in row order, row 0 under the map's origin line. Cells are stored
// with their shape biased (stored low byte = shape - 88, so 0 is empty).
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kCollisionMapTable;

struct CollisionMap {
  uint16_t width = 0, height = 0;  // 16-pixel units
  const uint8_t* cells = nullptr;  // the entries, little-endian
  uint32_t entries = 0;
  // Entry i (i below entries).
  uint16_t entry(uint32_t i) const { return static_cast<uint16_t>(cells[2 * i] | cells[2 * i + 1] << 8); }
};

uint32_t Collision_maps();
// Map n, or false for map 0, a number past the table or no program data.
bool Collision_map(uint32_t n, CollisionMap* map);

// Map cells: the 16-bit MAP_CELL, the cell maps of moving solids (GEO_MAP),
// reading the cell under the collision registers' point, digging, and the
// debug drawing of shapes.
//
// MAP_CELL: bits 0-7 the shape (geo_shapes.h), bits 8-12 the class (1
// passable for player-controlled movers that ask, 4 water, 8 slippery, 9
// diggable), bits 14-15 the layer (0-3).
#pragma once
#include <cstdint>

struct TASK;
struct GEO_OBJ;

constexpr uint16_t kCellClassMask = 0x1F00;
constexpr uint16_t kClassDiggable = 0x0900;

// A moving solid's cell map. Cells are width × height shape codes, row by row
// from the top row down; they are writable, since digging replaces codes.
struct GEO_MAP {
  int16_t x0;  // column of the left edge, in cells, from the solid's position
  int16_t y0;  // row of the bottom edge, in cells (y up)
  int16_t width, height;
  uint16_t highBits;  // class and layer bits of every cell
  uint8_t* cells;
};

// A collision layer's stored value as a MAP_CELL: the layers keep the shape
// biased by -88, so that a stored 0 is the empty shape.
constexpr uint16_t Map_cell_from_stored(uint16_t stored) {
  return static_cast<uint16_t>((stored & 0xFF00) | ((stored + 88) & 0xFF));
}

// Reads the cell under the registers' point in the registers' frame (a
// collision layer or a geo object) into their shape, class and layer, with
// the pass-class-1 and layer options applied.
void Map_cell_read();

// The cell of the object's map at (x, y), whole pixels in the object's frame;
// 88 outside the map.
uint16_t Geo_cell_get(const GEO_OBJ* obj, int16_t x, int16_t y);

// Replaces a cell of a diggable map with code and makes the dig effects;
// 255 dug, 0 not (a map of another class, a point outside the map).
uint8_t Geo_dig(GEO_OBJ* obj, int16_t x, int16_t y, uint8_t code);

// Geo_Draw_Table: one shape's debug line (a box for 93) for the cell whose
// top-left corner is (x, y), screen pixels with y up.
void Geo_shape_draw(uint16_t shape, int32_t x, int32_t y, uint32_t colour);
// Every cell of a map, the map's bottom-left at (x, y) on the screen.
void Geo_map_draw(int32_t x, int32_t y, const GEO_MAP* map);
// Every live geo object's map (the debug geometry view's bit 4).
void GeoObj_debug_draw();

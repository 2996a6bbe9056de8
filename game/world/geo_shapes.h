// The geometry of the 96 cell shapes, through six answers per shape. Each is
// a pure function of its arguments (no registers, no state), so this header
// is also the whole interface a geometric check of the shapes needs.
//
// Shape codes 0-87 are straight slopes: code = family's first code + 4 x band
// + orientation (orientation 0 floor rising to the right, 1 floor falling to
// the right, 2 and 3 the ceilings of 0 and 1 turned upside down). Families:
// 0-31 gentle 1:8, 36-51 steep 4:1, 52-59 steep 2:1, 60-63 45 degrees, 64-71
// gentle 1:2, 72-87 gentle 1:4. Then 32-35 thin walls, 88 empty, 89 one-way
// floor on the bottom edge, 90 one-way ceiling on the top edge, 91 one-way
// floor at half height, 92 one-way floor on the top edge, 93 solid block,
// 94 and 95 markers (empty here). Codes of 96 and more answer as 88.
//
// Units: 16.16 fixed point, a cell 0x80000 wide and high, y up. In-cell
// offsets xi and yi lie in 0..0x7FFFF (0, 0 the cell's bottom-left corner).
// Every result wraps as signed 32-bit arithmetic.
#pragma once
#include <cstdint>

constexpr int32_t kGeoNone = INT32_MIN;  // no surface on this axis
constexpr uint16_t kShapeEmpty = 88;
constexpr int kShapeCount = 96;

// The shape's signed x-distance at (xi, yi): xi minus the surface's x at that
// height, or kGeoNone. dx is the move's x (shape 93 measures from its right
// edge when dx < 0); noWalls makes 32-35 and 93 give none.
int32_t Shape_xdist(uint16_t shape, int32_t xi, int32_t yi, int32_t dx, bool noWalls);
// The y-distance as every user reads it: the shape's routine, then a result
// of exactly 0x10000 (one pixel above the surface) becomes 0. dy is the
// move's y (shape 93 measures from its top edge when dy <= 0).
int32_t Shape_ydist(uint16_t shape, int32_t xi, int32_t yi, int32_t dy, bool noWalls);
// The hit rule: the shape when it blocks the move (dx, dy), 88 when the move
// points away from the surface and passes. A move along a surface is blocked.
uint16_t Shape_hit(uint16_t shape, int32_t dx, int32_t dy);
// The slide after a blocked hit: (dx, dy) turned along the surface. rounding
// is 0 (toward zero) or -1 (away from zero). Shape 93 clears dx (the vertical
// case is the movement's own).
void Shape_slide(uint16_t shape, int32_t* dx, int32_t* dy, int32_t rounding);
// The contact: result flags ORed in (0x2 touched, 0x4 wall, 0x8 ceiling) and
// the contact attribute, which is the shape's angle word.
struct ShapeContact {
  uint16_t flags;
  uint16_t attribute;
};
ShapeContact Shape_contact(uint16_t shape);
// Shape_Angle_Table: the surface's outward direction in 256ths of a turn (0
// right, 64 up) in the high byte, the low byte 0.
uint16_t Shape_angle(uint16_t shape);

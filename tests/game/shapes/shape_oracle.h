// The cell shapes as plain geometry, sharing no formula with the shape
// routines or with the reference: every slope is one straight line across
// its cells, built from its two ends as exact rationals, with an integer
// outward normal; the special shapes are faces on a cell edge or at half
// height. The shape check measures the routines' answers against it.
#pragma once
#include <cstdint>
#include <vector>

namespace shape_oracle {

struct Vec {
  int64_t x, y;
};

// num / den with den > 0.
struct Rat {
  int64_t num, den;
};
int64_t Floor(Rat r);

// One slope: its line across n cells side by side (gentle) or stacked
// (steep), in units from the slope's bottom-left corner.
struct Slope {
  struct Cell {
    int col, row;
    uint16_t code;
  };
  int n;
  bool steep;
  int orient;
  Vec p0, p1;               // the line's ends
  Vec normal;               // outward, away from the solid
  std::vector<Cell> cells;  // band c at index c

  Rat YAt(int64_t x) const;
  Rat XAt(int64_t y) const;
  int64_t Width() const;
  int64_t Height() const;
  const Cell* CellAt(int64_t col, int64_t row) const;
};

// The 28 slopes: seven families in four orientations.
const std::vector<Slope>& Slopes();
// The slope whose cell the code is, with the cell; null for other shapes.
const Slope* SlopeOf(uint16_t code, const Slope::Cell** cell);

// What the geometry says of one distance: none required (no face on that
// axis), none allowed (the line at this height or column runs through a
// neighbouring cell of the same slope), else the exact signed distance from
// the point to the face, to within tolerance units.
struct Expect {
  bool noneRequired;
  bool noneAllowed;
  Rat exact;
  int64_t tolerance;
};
Expect ExpectX(uint16_t code, int32_t xi, int32_t yi, int32_t dx, bool noWalls);
Expect ExpectY(uint16_t code, int32_t xi, int32_t yi, int32_t dy, bool noWalls);

// The outward normal; (0, 0) for the shapes without one face (88, 93, 94, 95).
Vec Normal(uint16_t code);
// The normal's direction in 256ths of a turn, rounded to nearest.
int AngleOf(Vec normal);

}  // namespace shape_oracle

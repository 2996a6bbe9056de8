// The cell shapes as plain geometry, for the shape check.
#include "tests/game/shapes/shape_oracle.h"

#include <array>
#include <cmath>

#include "tests/game/shapes/shape_reference.h"

namespace shape_oracle {
namespace {

constexpr int64_t C = shape_ref::kCell;

Rat Make(int64_t num, int64_t den) { return den < 0 ? Rat{-num, -den} : Rat{num, den}; }

// v - r as a rational.
Rat Minus(int64_t v, Rat r) { return {v * r.den - r.num, r.den}; }

Rat Exact(int64_t v) { return {v, 1}; }

// Orientation 0 of a family is a floor rising to the right from the slope's
// bottom-left corner to its top-right one, solid below; band c is the c-th
// cell along it. The other orientations are its mirror images, cells and all.
Slope Build(const shape_ref::Family& f, int orient) {
  Slope s;
  s.n = f.n;
  s.steep = f.steep;
  s.orient = orient;
  const int cols = f.steep ? 1 : f.n, rows = f.steep ? f.n : 1;
  const int64_t w = cols * C, h = rows * C;
  s.p0 = {0, 0};
  s.p1 = {w, h};
  s.normal = f.steep ? Vec{-f.n, 1} : Vec{-1, f.n};
  for (int c = 0; c < f.n; ++c)
    s.cells.push_back({f.steep ? 0 : c, f.steep ? c : 0, static_cast<uint16_t>(f.first + 4 * c + orient)});
  if (orient == 1 || orient == 3) {  // mirrored left to right
    s.p0.x = w - s.p0.x;
    s.p1.x = w - s.p1.x;
    s.normal.x = -s.normal.x;
    for (auto& cell : s.cells) cell.col = cols - 1 - cell.col;
  }
  if (orient >= 2) {  // turned upside down
    s.p0.y = h - s.p0.y;
    s.p1.y = h - s.p1.y;
    s.normal.y = -s.normal.y;
    for (auto& cell : s.cells) cell.row = rows - 1 - cell.row;
  }
  return s;
}

// A face on a cell edge or across the cell: at x = at (vertical) or y = at.
struct Face {
  bool vertical;
  int64_t at;
};

// Where the special shapes' faces lie for a move of sign d on that axis;
// false when the shape has no face on the axis.
bool SpecialFace(uint16_t code, bool xAxis, int32_t d, bool noWalls, Face* face) {
  if (code >= 96) code = 88;
  if (xAxis) {
    if (code == 32 || code == 35)
      *face = {true, 0};
    else if (code == 33 || code == 34)
      *face = {true, C};
    else if (code == 93)
      *face = {true, d < 0 ? C : 0};  // a leftward mover meets the right face
    else
      return false;
    return !noWalls;
  }
  switch (code) {
    case 89: *face = {false, 0}; return true;
    case 90:
    case 92: *face = {false, C}; return true;
    case 91: *face = {false, C / 2}; return true;
    case 93: *face = {false, d <= 0 ? C : 0}; return !noWalls;  // a faller meets the top face
    default: return false;
  }
}

Expect SpecialExpect(uint16_t code, bool xAxis, int32_t point, int32_t d, bool noWalls) {
  Face face{};
  if (!SpecialFace(code, xAxis, d, noWalls, &face)) return {true, true, {0, 1}, 0};
  return {false, false, Exact(point - face.at), 0};
}

// Whether the line, at coordinate at on the axis of the distance, runs
// through another cell of the slope than the one at index own (a column or
// a row; cellAt finds the slope's cell at an index). A point exactly on a cell edge belongs to both cells beside it.
template <class CellAt>
bool InOtherCell(Rat at, int64_t own, CellAt cellAt) {
  const int64_t index = Floor({at.num, at.den * C});
  const bool onEdge = at.num % (at.den * C) == 0;
  return (index != own && cellAt(index)) || (onEdge && index - 1 != own && cellAt(index - 1));
}

}  // namespace

int64_t Floor(Rat r) {
  const int64_t q = r.num / r.den;
  return q * r.den > r.num ? q - 1 : q;
}

Rat Slope::YAt(int64_t x) const { return Make(p0.y * (p1.x - p0.x) + (x - p0.x) * (p1.y - p0.y), p1.x - p0.x); }
Rat Slope::XAt(int64_t y) const { return Make(p0.x * (p1.y - p0.y) + (y - p0.y) * (p1.x - p0.x), p1.y - p0.y); }
int64_t Slope::Width() const { return steep ? C : n * C; }
int64_t Slope::Height() const { return steep ? n * C : C; }

const Slope::Cell* Slope::CellAt(int64_t col, int64_t row) const {
  for (const Cell& c : cells)
    if (c.col == col && c.row == row) return &c;
  return nullptr;
}

const std::vector<Slope>& Slopes() {
  static const std::vector<Slope> all = [] {
    std::vector<Slope> v;
    for (const auto& f : shape_ref::kFamilies)
      for (int o = 0; o < 4; ++o) v.push_back(Build(f, o));
    return v;
  }();
  return all;
}

const Slope* SlopeOf(uint16_t code, const Slope::Cell** cell) {
  struct Entry {
    const Slope* slope = nullptr;
    const Slope::Cell* cell = nullptr;
  };
  static const std::array<Entry, 256> byCode = [] {
    std::array<Entry, 256> t{};
    for (const Slope& s : Slopes())
      for (const Slope::Cell& c : s.cells) t[c.code] = {&s, &c};
    return t;
  }();
  const Entry& e = byCode[code & 0xFF];
  if (code > 0xFF || !e.slope) return nullptr;
  *cell = e.cell;
  return e.slope;
}

Expect ExpectX(uint16_t code, int32_t xi, int32_t yi, int32_t dx, bool noWalls) {
  const Slope::Cell* cell = nullptr;
  const Slope* s = SlopeOf(code, &cell);
  if (!s) return SpecialExpect(code, true, xi, dx, noWalls);
  const Rat lineX = s->XAt(cell->row * C + yi);
  return {false, InOtherCell(lineX, cell->col, [&](int64_t col) { return s->CellAt(col, cell->row); }),
          Minus(cell->col * C + xi, lineX), 1};
}

Expect ExpectY(uint16_t code, int32_t xi, int32_t yi, int32_t dy, bool noWalls) {
  const Slope::Cell* cell = nullptr;
  const Slope* s = SlopeOf(code, &cell);
  if (!s) return SpecialExpect(code, false, yi, dy, noWalls);
  const Rat lineY = s->YAt(cell->col * C + xi);
  // A steep line climbs n units per unit across: its y-distance may miss by n.
  return {false, InOtherCell(lineY, cell->row, [&](int64_t row) { return s->CellAt(cell->col, row); }),
          Minus(cell->row * C + yi, lineY), s->steep ? s->n : 1};
}

Vec Normal(uint16_t code) {
  const Slope::Cell* cell = nullptr;
  if (const Slope* s = SlopeOf(code, &cell)) return s->normal;
  switch (code) {
    case 32:
    case 34: return {-1, 0};
    case 33:
    case 35: return {1, 0};
    case 89:
    case 91:
    case 92: return {0, 1};
    case 90: return {0, -1};
    default: return {0, 0};
  }
}

int AngleOf(Vec normal) {
  const double turn = std::atan2(static_cast<double>(normal.y), static_cast<double>(normal.x)) * 128.0 / M_PI;
  return static_cast<int>(((std::lround(turn) % 256) + 256) % 256);
}

}  // namespace shape_oracle

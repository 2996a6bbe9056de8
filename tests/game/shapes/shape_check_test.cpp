// The independent check of the 96 cell shapes: the game's routines against a
// reference written from their definition in another form (exact agreement
// on all six answers), and against plain geometry (distances on the line,
// the hit rule by the normal, slides that never grow, angles).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "game/world/geo_shapes.h"
#include "game/world/map_cell.h"
#include "tests/game/shapes/shape_oracle.h"
#include "tests/game/shapes/shape_reference.h"

namespace {

using shape_oracle::Vec;
using shape_ref::kCell;

constexpr int kMaxMove = 0x200000;  // 32 pixels, the longest move the terrain makes

std::string Show(int32_t v) {
  if (v == kGeoNone) return "none";
  char buf[16];
  std::snprintf(buf, sizeof buf, v < 0 ? "-0x%X" : "0x%X", v < 0 ? 0u - static_cast<uint32_t>(v) : uint32_t(v));
  return buf;
}

// Gathers disagreements; the first few print with their inputs and answers,
// the test fails with the count.
class Disagreements {
 public:
  explicit Disagreements(const char* what) : what_(what) {}
  ~Disagreements() { EXPECT_EQ(count_, 0) << what_ << ": disagreements in all"; }
  void Note(const std::string& line) {
    if (++count_ <= 12) ADD_FAILURE() << what_ << ": " << line;
  }

 private:
  const char* what_;
  int count_ = 0;
};

// In-cell offsets: a 0x4000 grid, the cell's first and last units, and every
// band edge (a multiple of 1, 2, 4 or 8 pixels) with its neighbours.
const std::vector<int32_t>& Offsets() {
  static const std::vector<int32_t> offsets = [] {
    std::vector<int32_t> v{0, 1, kCell - 1};
    for (int32_t o = 0; o < kCell; o += 0x4000) v.push_back(o);
    for (int32_t edge = 0; edge <= kCell; edge += 0x10000)
      for (int32_t d = -1; d <= 1; ++d)
        if (edge + d >= 0 && edge + d < kCell) v.push_back(edge + d);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }();
  return offsets;
}

struct Point {
  int32_t xi, yi, dx, dy;
  bool noWalls;
};

// Every grid point with moves of each sign, then 10,000 seeded random points
// with random moves.
template <class Fn>
void ForEachPoint(uint16_t code, Fn fn) {
  for (int32_t xi : Offsets())
    for (int32_t yi : Offsets())
      for (int32_t d = -1; d <= 1; ++d)
        for (bool noWalls : {false, true}) fn(Point{xi, yi, d, d, noWalls});
  std::mt19937 rng(1000 + code);
  std::uniform_int_distribution<int32_t> offset(0, kCell - 1), any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 10000; ++i) fn(Point{offset(rng), offset(rng), any(rng), any(rng), (rng() & 1) != 0});
}

struct Move {
  int32_t dx, dy;
};

// Moves in 32 directions at several lengths, along the surface both ways,
// zero, and seeded random moves up to 32 pixels; with wide, the random moves
// and extremes cover the whole 32-bit range too.
std::vector<Move> Moves(uint16_t code, bool wide) {
  std::vector<Move> v{{0, 0}};
  for (int32_t len : {1, 0x100, 0x10000, kMaxMove})
    for (int k = 0; k < 32; ++k) {
      const double a = k * M_PI / 16;
      v.push_back(
          {static_cast<int32_t>(std::lround(std::cos(a) * len)), static_cast<int32_t>(std::lround(std::sin(a) * len))});
    }
  const Vec n = shape_oracle::Normal(code);
  for (int32_t len : {1, 0x1000, 0x10000})
    for (int32_t sign : {-1, 1})
      v.push_back({static_cast<int32_t>(n.y * len * sign), static_cast<int32_t>(-n.x * len * sign)});
  std::mt19937 rng(2000 + code);
  std::uniform_int_distribution<int32_t> near(-kMaxMove, kMaxMove), any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 2000; ++i) v.push_back({near(rng), near(rng)});
  if (wide) {
    for (int i = 0; i < 2000; ++i) v.push_back({any(rng), any(rng)});
    for (int32_t e : {INT32_MIN, INT32_MIN + 1, INT32_MAX})
      for (int32_t f : {INT32_MIN, -1, 0, 1, INT32_MAX}) v.push_back({e, f}), v.push_back({f, e});
  }
  return v;
}

std::string Where(uint16_t code, const Point& p, const char* moveName, int32_t move) {
  return "shape " + std::to_string(code) + " at (" + Show(p.xi) + ", " + Show(p.yi) + ") " + moveName + " " +
         Show(move) + (p.noWalls ? " no walls" : "");
}

// ---- production against the reference ----

TEST(ShapeCheck, DistancesAgreeWithTheReference) {
  Disagreements x("x-distance"), y("y-distance");
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const shape_ref::Params s = shape_ref::Decode(code);
    ForEachPoint(code, [&](const Point& p) {
      const int32_t gx = Shape_xdist(code, p.xi, p.yi, p.dx, p.noWalls);
      const int32_t rx = shape_ref::Xdist(s, p.xi, p.yi, p.dx, p.noWalls);
      if (gx != rx) x.Note(Where(code, p, "dx", p.dx) + ": reference " + Show(rx) + ", game " + Show(gx));
      const int32_t gy = Shape_ydist(code, p.xi, p.yi, p.dy, p.noWalls);
      const int32_t ry = shape_ref::Ydist(s, p.xi, p.yi, p.dy, p.noWalls);
      if (gy != ry) y.Note(Where(code, p, "dy", p.dy) + ": reference " + Show(ry) + ", game " + Show(gy));
    });
  }
}

std::string MoveText(uint16_t code, Move m) {
  return "shape " + std::to_string(code) + " move (" + Show(m.dx) + ", " + Show(m.dy) + ")";
}

TEST(ShapeCheck, HitAndSlideAgreeWithTheReference) {
  Disagreements hit("hit rule"), slide("slide");
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const shape_ref::Params s = shape_ref::Decode(code);
    for (const Move& m : Moves(code, true)) {
      const uint16_t g = Shape_hit(code, m.dx, m.dy), r = shape_ref::Hit(s, m.dx, m.dy);
      if (g != r) hit.Note(MoveText(code, m) + ": reference " + std::to_string(r) + ", game " + std::to_string(g));
      for (int32_t rounding : {0, -1}) {
        int32_t gx = m.dx, gy = m.dy, rx = m.dx, ry = m.dy;
        Shape_slide(code, &gx, &gy, rounding);
        shape_ref::Slide(s, &rx, &ry, rounding);
        if (gx != rx || gy != ry)
          slide.Note(MoveText(code, m) + " rounding " + std::to_string(rounding) + ": reference (" + Show(rx) + ", " +
                     Show(ry) + "), game (" + Show(gx) + ", " + Show(gy) + ")");
      }
    }
  }
}

TEST(ShapeCheck, AngleAndContactAgreeWithTheReference) {
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const shape_ref::Params s = shape_ref::Decode(code);
    const shape_ref::Contact r = shape_ref::ContactOf(s);
    const ShapeContact g = Shape_contact(code);
    EXPECT_EQ(Shape_angle(code), shape_ref::Angle(s)) << "shape " << code;
    EXPECT_EQ(g.flags, r.flags) << "shape " << code << " contact flags";
    EXPECT_EQ(g.attribute, r.attribute) << "shape " << code << " contact attribute";
  }
}

// The cell reader ignores codes of 96 and more; the routines answer for them
// as for the empty shape, whatever the inputs.
TEST(ShapeCheck, CodesAbove95AnswerAsTheEmptyShape) {
  Disagreements d("code above 95");
  for (int code = kShapeCount; code < 256; ++code) {
    const auto c = static_cast<uint16_t>(code);
    if (Shape_angle(c) != Shape_angle(kShapeEmpty)) d.Note("shape " + std::to_string(code) + " angle");
    const ShapeContact g = Shape_contact(c), e = Shape_contact(kShapeEmpty);
    if (g.flags != e.flags || g.attribute != e.attribute) d.Note("shape " + std::to_string(code) + " contact");
    for (const Move& m : Moves(c, false)) {
      int32_t dx = m.dx, dy = m.dy;
      Shape_slide(c, &dx, &dy, -1);
      if (Shape_hit(c, m.dx, m.dy) != kShapeEmpty || dx != m.dx || dy != m.dy) d.Note(MoveText(c, m));
    }
    for (int32_t o : Offsets())
      if (Shape_xdist(c, o, o, -1, false) != kGeoNone || Shape_ydist(c, o, o, -1, false) != kGeoNone)
        d.Note("shape " + std::to_string(code) + " distance at " + Show(o));
  }
}

// ---- production against the geometry ----

// A y-distance of exactly one pixel is read as 0, so a 0 may stand for either.
bool Fits(int32_t got, const shape_oracle::Expect& e, bool yAxis) {
  if (got == kGeoNone) return e.noneRequired || e.noneAllowed;
  if (e.noneRequired) return false;
  auto near = [&](int64_t v) { return std::llabs(v * e.exact.den - e.exact.num) <= e.tolerance * e.exact.den; };
  return near(got) || (yAxis && got == 0 && near(0x10000));
}

std::string ExactText(const shape_oracle::Expect& e) {
  if (e.noneRequired) return "none";
  const int64_t g = std::gcd(e.exact.num, e.exact.den), num = e.exact.num / g, den = e.exact.den / g;
  const int64_t whole = shape_oracle::Floor({num, den});
  std::string text = Show(static_cast<int32_t>(whole));
  if (den > 1) text += " + " + std::to_string(num - whole * den) + "/" + std::to_string(den);
  return text + " (within " + std::to_string(e.tolerance) + ")" + (e.noneAllowed ? " or none" : "");
}

TEST(ShapeGeometry, DistancesLieOnTheSurface) {
  Disagreements x("x-distance off the surface"), y("y-distance off the surface");
  for (uint16_t code = 0; code < kShapeCount; ++code)
    ForEachPoint(code, [&](const Point& p) {
      const int32_t gx = Shape_xdist(code, p.xi, p.yi, p.dx, p.noWalls);
      const auto ex = shape_oracle::ExpectX(code, p.xi, p.yi, p.dx, p.noWalls);
      if (!Fits(gx, ex, false)) x.Note(Where(code, p, "dx", p.dx) + ": line " + ExactText(ex) + ", game " + Show(gx));
      const int32_t gy = Shape_ydist(code, p.xi, p.yi, p.dy, p.noWalls);
      const auto ey = shape_oracle::ExpectY(code, p.xi, p.yi, p.dy, p.noWalls);
      if (!Fits(gy, ey, true)) y.Note(Where(code, p, "dy", p.dy) + ": line " + ExactText(ey) + ", game " + Show(gy));
    });
}

// Walking a slope's whole length, the cell the line runs through at each
// step reports the surface there (never none), and next to a cell boundary
// the surface seen from both sides steps by at most one unit.
TEST(ShapeGeometry, CellsOfOneSlopeJoinAlongTheLine) {
  Disagreements d("slope join");
  for (const shape_oracle::Slope& s : shape_oracle::Slopes()) {
    const int64_t length = s.steep ? s.Height() : s.Width();
    std::vector<int64_t> at;
    for (int64_t u = 0; u < length; u += 0x400) at.push_back(u);
    for (int64_t edge = kCell; edge < length; edge += kCell)
      for (int64_t e = edge - 2; e <= edge + 1; ++e) at.push_back(e);
    std::sort(at.begin(), at.end());
    int64_t lastU = -2, lastSurface = 0;
    for (int64_t u : at) {
      // The surface's cross coordinate at u, as the cell holding u reports it.
      const int64_t cellIndex = u / kCell, inCell = u % kCell;
      const auto* cell = s.steep ? s.CellAt(0, cellIndex) : s.CellAt(cellIndex, 0);
      int64_t surface = 0;
      std::string where = "slope of shape " + std::to_string(s.cells[0].code) + " at " + std::to_string(u);
      if (!cell) {
        d.Note(where + ": no cell");
        continue;
      }
      if (s.steep) {
        const int32_t dist = Shape_xdist(cell->code, 0, static_cast<int32_t>(inCell), 0, false);
        if (dist == kGeoNone) {
          d.Note(where + ": x-distance none in shape " + std::to_string(cell->code));
          continue;
        }
        surface = cell->col * kCell - dist;
        const shape_oracle::Rat line = s.XAt(u);
        if (std::llabs(surface * line.den - line.num) > line.den) d.Note(where + ": surface x " + Show(surface));
      } else {
        // Probe two pixels off the line, clear of the one-pixel reading.
        const int64_t lineY = shape_oracle::Floor(s.YAt(u));
        const int64_t yi = lineY < kCell / 2 ? lineY + 0x20000 : lineY - 0x20000;
        const int32_t dist = Shape_ydist(cell->code, static_cast<int32_t>(inCell), static_cast<int32_t>(yi), 0, false);
        if (dist == kGeoNone) {
          d.Note(where + ": y-distance none in shape " + std::to_string(cell->code));
          continue;
        }
        surface = yi - dist;
        const shape_oracle::Rat line = s.YAt(u);
        if (std::llabs(surface * line.den - line.num) > line.den) d.Note(where + ": surface y " + Show(surface));
      }
      if (u == lastU + 1 && std::llabs(surface - lastSurface) > 1)
        d.Note(where + ": the surface jumps from " + Show(lastSurface) + " to " + Show(surface));
      lastU = u;
      lastSurface = surface;
    }
  }
}

int64_t Dot(Vec a, int64_t x, int64_t y) { return a.x * x + a.y * y; }

TEST(ShapeGeometry, HitBlocksExactlyWhenTheMoveDoesNotLeaveTheSurface) {
  Disagreements d("hit rule against the normal");
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const Vec n = shape_oracle::Normal(code);
    const bool face = n.x != 0 || n.y != 0;  // 88, 93, 94 and 95 block every move
    for (const Move& m : Moves(code, false)) {
      const bool blocks = !face || Dot(n, m.dx, m.dy) <= 0;
      const uint16_t got = Shape_hit(code, m.dx, m.dy);
      if (got != (blocks ? code : kShapeEmpty))
        d.Note(MoveText(code, m) + ": normal (" + std::to_string(n.x) + ", " + std::to_string(n.y) + ") says " +
               (blocks ? "blocked" : "passes") + ", game " + std::to_string(got));
    }
  }
}

// The slide keeps the part of the move along the surface: the result runs
// along it, the same way as the move, and toward-zero rounding never makes
// it longer (|t| (n^2 + 1) <= |s| with s the move's projection).
TEST(ShapeGeometry, SlideRunsAlongTheSurfaceAndNeverGrowsRoundingTowardZero) {
  Disagreements d("slide against the surface");
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const Vec n = shape_oracle::Normal(code);
    if (n.x == 0 && n.y == 0) continue;  // no one face to slide along
    const Vec along{n.y, -n.x};
    for (const Move& m : Moves(code, false)) {
      const int64_t s = Dot(along, m.dx, m.dy);
      int64_t length[2] = {0, 0};
      for (int32_t rounding : {0, -1}) {
        int32_t dx = m.dx, dy = m.dy;
        Shape_slide(code, &dx, &dy, rounding);
        const int64_t t = Dot(along, dx, dy);  // t (n^2 + 1)
        const char* fault = along.x * dy - along.y * dx != 0                 ? "off the surface"
                            : (t < 0 && s > 0) || (t > 0 && s < 0)           ? "turned back"
                            : rounding == 0 && std::llabs(t) > std::llabs(s) ? "grew"
                                                                             : nullptr;
        if (fault)
          d.Note(MoveText(code, m) + " rounding " + std::to_string(rounding) + " gives (" + Show(dx) + ", " + Show(dy) +
                 "): " + fault);
        length[rounding == 0 ? 0 : 1] = std::llabs(t);
      }
      if (length[1] < length[0]) d.Note(MoveText(code, m) + ": rounding away from zero gives the shorter slide");
    }
  }
}

TEST(ShapeGeometry, AngleIsTheOutwardNormalExceptTheSteepTwoToOne) {
  for (uint16_t code = 0; code < kShapeCount; ++code) {
    const Vec n = shape_oracle::Normal(code);
    const int angle = Shape_angle(code) >> 8;
    EXPECT_EQ(Shape_angle(code) & 0xFF, 0) << "shape " << code;
    if (n.x == 0 && n.y == 0) {
      EXPECT_EQ(angle, 64) << "shape " << code << " has no face and reads as level ground";
      continue;
    }
    const int geometric = shape_oracle::AngleOf(n);
    if (code >= 52 && code < 60) {
      // The game's table keeps 107, 21, 149 and 235 for the 2:1 slopes, two
      // steps off their geometry; the ground movement walks by them.
      static constexpr int kKept[4] = {107, 21, 149, 235}, kGeometry[4] = {109, 19, 147, 237};
      EXPECT_EQ(geometric, kGeometry[code % 4]) << "shape " << code;
      EXPECT_EQ(angle, kKept[code % 4]) << "shape " << code;
    } else {
      EXPECT_EQ(angle, geometric) << "shape " << code;
    }
    // Touching raises 0x2; a face turned downward is a ceiling, a level one a wall.
    const uint16_t flags = 0x2 | (n.y < 0 ? 0x8 : 0) | (n.y == 0 ? 0x4 : 0);
    EXPECT_EQ(Shape_contact(code).flags, flags) << "shape " << code;
    EXPECT_EQ(Shape_contact(code).attribute, Shape_angle(code)) << "shape " << code;
  }
}

// ---- the named edge cases ----

struct DistanceRow {
  const char* name;
  bool yAxis;
  uint16_t code;
  int32_t xi, yi, move;
  bool noWalls;
  int32_t expected;
};

TEST(ShapeEdgeCases, Distances) {
  static const DistanceRow kRows[] = {
      {"shape 0 at its corner lies one unit below the line", true, 0, 0, 0, 0, false, -1},
      {"shape 0 one pixel above the line reads as touching", true, 0, 0, 0x10001, 0, false, 0},
      {"shape 0 just past one pixel above", true, 0, 0, 0x10002, 0, false, 0x10001},
      {"shape 0 x-distance where the line leaves band 0", false, 0, 0, 0x10000, 0, false, kGeoNone},
      {"shape 0 x-distance just below that", false, 0, 0, 0xFFFF, 0, false, -8 * 0xFFFF},
      {"shape 28 x-distance at the top of band 7", false, 28, 0, kCell - 1, 0, false, -8 * 0xFFFF},
      {"shape 93 moving left measures from the right edge", false, 93, 0x100, 0, -1, false, 0x100 - kCell},
      {"shape 93 standing still measures from the left edge", false, 93, 0x100, 0, 0, false, 0x100},
      {"shape 93 moving right measures from the left edge", false, 93, 0x100, 0, 1, false, 0x100},
      {"shape 93 without walls has no x-distance", false, 93, 0x100, 0, -1, true, kGeoNone},
      {"shape 93 falling measures from the top", true, 93, 0, 0x100, -1, false, 0x100 - kCell},
      {"shape 93 rising measures from the bottom", true, 93, 0, 0x100, 1, false, 0x100},
      {"shape 89 one pixel above its floor reads as touching", true, 89, 0, 0x10000, 0, false, 0},
      {"shape 91 at half height", true, 91, 0, 0x40000, 0, false, 0},
  };
  for (const DistanceRow& row : kRows) {
    const shape_ref::Params s = shape_ref::Decode(row.code);
    const int32_t game = row.yAxis ? Shape_ydist(row.code, row.xi, row.yi, row.move, row.noWalls)
                                   : Shape_xdist(row.code, row.xi, row.yi, row.move, row.noWalls);
    const int32_t ref = row.yAxis ? shape_ref::Ydist(s, row.xi, row.yi, row.move, row.noWalls)
                                  : shape_ref::Xdist(s, row.xi, row.yi, row.move, row.noWalls);
    EXPECT_EQ(Show(game), Show(row.expected)) << row.name;
    EXPECT_EQ(Show(ref), Show(row.expected)) << row.name << " (reference)";
  }
}

TEST(ShapeEdgeCases, TheTopBandOfAGentleOneInEightHasNoNone) {
  int nones = 0;
  for (int32_t yi = 0; yi < kCell; ++yi) nones += Shape_xdist(28, 0, yi, 0, false) == kGeoNone;
  EXPECT_EQ(nones, 0);
}

struct SlideRow {
  const char* name;
  uint16_t code;
  int32_t dx, dy, rounding, endDx, endDy;
};

TEST(ShapeEdgeCases, Slides) {
  static const SlideRow kRows[] = {
      {"shape 0, one pixel right, toward zero", 0, 0x10000, 0, 0, 0xE000, 0x1C00},
      {"shape 0, one pixel right, away from zero", 0, 0x10000, 0, -1, 0x10000, 0x2000},
      {"thin wall keeps only the vertical part", 32, 0x10000, -0x8000, 0, 0, -0x8000},
      {"one-way floor keeps only the level part", 89, 0x10000, -0x8000, 0, 0x10000, 0},
      {"solid block clears the level part", 93, 0x10000, -0x8000, 0, 0, -0x8000},
      {"empty changes nothing", 88, 0x10000, -0x8000, -1, 0x10000, -0x8000},
  };
  for (const SlideRow& row : kRows) {
    int32_t dx = row.dx, dy = row.dy, rx = row.dx, ry = row.dy;
    Shape_slide(row.code, &dx, &dy, row.rounding);
    shape_ref::Slide(shape_ref::Decode(row.code), &rx, &ry, row.rounding);
    EXPECT_EQ(Show(dx) + ", " + Show(dy), Show(row.endDx) + ", " + Show(row.endDy)) << row.name;
    EXPECT_EQ(Show(rx) + ", " + Show(ry), Show(row.endDx) + ", " + Show(row.endDy)) << row.name << " (reference)";
  }
}

// A step of s crosses a surface when the distance after it lies in [0, s)
// moving right or [s, 0) moving left. 34 and 35 measure from the edge
// opposite the one they block, so every crossing is one they let pass and
// they never report a contact; 32 and 33 do block theirs.
TEST(ShapeEdgeCases, WallsMeasuredFromTheFarEdgeNeverReportAContact) {
  for (uint16_t code : {32, 33, 34, 35}) {
    int crossings = 0, blocked = 0;
    for (const Move& m : Moves(code, false))
      for (int32_t xi : Offsets()) {
        const int32_t d = Shape_xdist(code, xi, 0, m.dx, false);
        const bool crosses = d != kGeoNone && (m.dx > 0 ? d >= 0 && d < m.dx : m.dx < 0 && d >= m.dx && d < 0);
        crossings += crosses;
        blocked += crosses && Shape_hit(code, m.dx, m.dy) == code;
      }
    EXPECT_GT(crossings, 0) << "shape " << code;
    if (code >= 34)
      EXPECT_EQ(blocked, 0) << "shape " << code;
    else
      EXPECT_EQ(blocked, crossings) << "shape " << code;
  }
}

TEST(ShapeEdgeCases, StoredLayerBytes) {
  EXPECT_EQ(Map_cell_from_stored(0), kShapeEmpty);  // an unset cell is empty
  EXPECT_EQ(Map_cell_from_stored(0xA8), 0);         // shape 0
  EXPECT_EQ(Map_cell_from_stored(8), 96);           // past the last shape: ignored
  EXPECT_EQ(Map_cell_from_stored(0xC9A8), 0xC900);  // class and layer stay
  EXPECT_EQ(Map_cell_from_stored(0x4105), 0x415D);  // shape 93 in layer 1, class 1
  EXPECT_EQ(Shape_ydist(Map_cell_from_stored(8), 0, 0, 0, false), kGeoNone);
  EXPECT_EQ(Shape_hit(Map_cell_from_stored(8), 1, 1), kShapeEmpty);
}

}  // namespace

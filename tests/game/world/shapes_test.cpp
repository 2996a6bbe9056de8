// The 96 cell shapes against a geometric oracle that shares no formula with
// the routines: each slope's line is built as exact rationals from its
// description (a slope of 1/n or n, the band's slice of it, mirrored per
// orientation), each shape's outward normal as integers, and the answers are
// checked against them on a grid of offsets, the band edges, seeded random
// points and moves in every direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/world/geo_shapes.h"
#include "game/world/map_cell.h"
#include "tests/game/world/world_fixture.h"

namespace {

constexpr int64_t C = 0x80000;  // a cell

// ---- the oracle ----
struct Oracle {
  bool slope = false, steep = false;
  int64_t n = 0;  // rise per pixel (steep) or run per pixel of rise (gentle)
  int64_t band = 0;
  int orientation = 0;
  int64_t nx = 0, ny = 0;  // outward normal
};

Oracle oracleOf(int code) {
  struct Family {
    int first, bands;
    bool steep;
    int64_t n;
  };
  static const Family kFamilies[] = {{0, 8, false, 8},  {36, 4, true, 4},  {52, 2, true, 2},
                                     {60, 1, false, 1}, {64, 2, false, 2}, {72, 4, false, 4}};
  Oracle o;
  for (const Family& f : kFamilies) {
    if (code < f.first || code >= f.first + 4 * f.bands) continue;
    o.slope = true;
    o.steep = f.steep;
    o.n = f.n;
    o.band = (code - f.first) / 4;
    o.orientation = (code - f.first) % 4;
    // Orientation 0: a floor rising to the right, solid below the line.
    int64_t nx = f.steep ? -f.n : -1, ny = f.steep ? 1 : f.n;
    if (o.orientation == 1 || o.orientation == 3) nx = -nx;  // mirrored left to right
    if (o.orientation >= 2) ny = -ny;                        // turned upside down
    o.nx = nx;
    o.ny = ny;
    return o;
  }
  switch (code) {
    case 32:
    case 34: o.nx = -1; break;
    case 33:
    case 35: o.nx = 1; break;
    case 90: o.ny = -1; break;
    default: o.ny = 1; break;  // 88, 89, 91-95 count as floors
  }
  return o;
}

// The line of a slope shape in its cell, times n so that it stays integral:
// for a gentle slope the surface height at x, for a steep one the surface's x
// at height y. Orientation 0's line passes through the band's slice of the
// whole slope; the others mirror it.
int64_t lineTimesN(const Oracle& o, int64_t t) {
  const bool mirrorX = o.orientation == 1 || o.orientation == 3, flipY = o.orientation >= 2;
  if (!o.steep) {
    const int64_t x = mirrorX ? C - t : t;
    const int64_t h = o.band * C + x;  // rises C / n over the cell, from band × C / n
    return flipY ? C * o.n - h : h;
  }
  const int64_t y = flipY ? C - t : t;
  const int64_t w = o.band * C + y;  // moves C / n right over the cell's height
  return mirrorX ? C * o.n - w : w;
}

// The exact distances, times n: of a point from the line along y (the
// point's height minus the surface's there) and along x.
int64_t yDistanceTimesN(const Oracle& o, int64_t xi, int64_t yi) {
  if (!o.steep) return yi * o.n - lineTimesN(o, xi);
  // y of the steep line at x: invert x(y) = lineTimesN / n, which is linear
  // in y with slope ±1/n.
  const int64_t x0 = lineTimesN(o, 0), x1 = lineTimesN(o, C);  // n·x at y = 0 and y = C
  // n·x(y) = x0 + (x1 - x0)·y / C, so y(x) = (n·x - x0)·C / (x1 - x0).
  const int64_t num = (xi * o.n - x0) * C, den = x1 - x0;
  // y-distance × n = (yi - num / den) × n
  return (yi * den - num) * o.n / den;
}

int64_t xDistanceTimesN(const Oracle& o, int64_t xi, int64_t yi) {
  if (o.steep) return xi * o.n - lineTimesN(o, yi);
  const int64_t h0 = lineTimesN(o, 0), h1 = lineTimesN(o, C);
  const int64_t num = (yi * o.n - h0) * C, den = h1 - h0;
  return (xi * den - num) * o.n / den;
}

// Where a slope has no distance: where its line, followed on along the slope,
// has left the cell through its far side, that is right of the cell at the
// point's height (a gentle slope's x-distance) or above it in the point's
// column (a steep slope's y-distance). -1 below that, 0 exactly on the edge
// (either answer holds), 1 beyond.
int farSide(const Oracle& o, int64_t t) {
  const int64_t a = lineTimesN(o, 0), b = lineTimesN(o, C);
  // The other coordinate of the line at t is (t·n - a)·C / (b - a).
  const int64_t num = (t * o.n - a) * C, den = b - a;
  const int64_t lhs = den > 0 ? num : -num, rhs = den > 0 ? C * den : -C * den;
  return lhs > rhs ? 1 : lhs == rhs ? 0 : -1;
}

// ---- the inputs ----
std::vector<int32_t> gridOffsets() {
  std::set<int32_t> s = {0, 1, 0x7FFFF};
  for (int32_t v = 0; v < C; v += 0x4000) s.insert(v);
  // Every band edge (multiples of an eighth of a cell for all families) ±1.
  for (int32_t m = 0; m <= 8; ++m)
    for (int32_t d = -1; d <= 1; ++d) {
      const int32_t v = m * 0x10000 + d;
      if (v >= 0 && v < C) s.insert(v);
    }
  return {s.begin(), s.end()};
}

struct Point {
  int32_t xi, yi;
};
std::vector<Point> pointsFor(int code) {
  std::vector<Point> points;
  const std::vector<int32_t> grid = gridOffsets();
  for (int32_t x : grid)
    for (int32_t y : grid) points.push_back({x, y});
  std::mt19937 rng(1000u + static_cast<unsigned>(code));
  std::uniform_int_distribution<int32_t> offset(0, 0x7FFFF);
  for (int i = 0; i < 10000; ++i) points.push_back({offset(rng), offset(rng)});
  return points;
}

struct Move {
  int32_t dx, dy;
};
// Moves in 32 directions, along the surface both ways, zero, and random;
// small enough that the routines' 32-bit products do not wrap.
std::vector<Move> movesFor(const Oracle& o, unsigned seed) {
  std::vector<Move> moves = {{0, 0}};
  for (int k = 0; k < 32; ++k) {
    const double a = 2 * M_PI * k / 32;
    moves.push_back({int32_t(std::lround(0x40000 * std::cos(a))), int32_t(std::lround(0x40000 * std::sin(a)))});
  }
  for (int32_t f : {1, 0x100, 0x3000, -1, -0x100, -0x3000}) moves.push_back({int32_t(o.ny * f), int32_t(-o.nx * f)});
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> d(-(1 << 21), 1 << 21);
  for (int i = 0; i < 200; ++i) moves.push_back({d(rng), d(rng)});
  return moves;
}

std::string where(int code, int32_t a, int32_t b) {
  char text[96];
  std::snprintf(text, sizeof text, "shape %d at (0x%x, 0x%x)", code, a, b);
  return text;
}

TEST(CellShapes, DistancesLieOnTheOraclesLines) {
  for (int code = 0; code < kShapeCount; ++code) {
    const Oracle o = oracleOf(code);
    if (!o.slope) continue;
    int failures = 0;
    for (const Point& p : pointsFor(code)) {
      const int32_t yd = Shape_ydist(uint16_t(code), p.xi, p.yi, -1, false);
      const int32_t xd = Shape_xdist(uint16_t(code), p.xi, p.yi, -1, false);
      // A steep y-distance may lie n units off; everything else one unit.
      const int64_t yTol = (o.steep ? o.n : 1) * o.n + (o.steep ? 0 : 1);
      if (yd != kGeoNone) {
        const int64_t exact = yDistanceTimesN(o, p.xi, p.yi);
        const bool onPixelRule = yd == 0 && std::llabs(exact - 0x10000 * o.n) <= yTol;
        if (std::llabs(int64_t{yd} * o.n - exact) > yTol && !onPixelRule && failures++ < 5)
          ADD_FAILURE() << where(code, p.xi, p.yi) << ": y-distance " << yd << ", the line gives " << exact / o.n;
      }
      if (o.steep && farSide(o, p.xi) != 0 && (yd == kGeoNone) != (farSide(o, p.xi) > 0) && failures++ < 5)
        ADD_FAILURE() << where(code, p.xi, p.yi) << ": y-distance " << (yd == kGeoNone ? "none" : "given")
                      << " where the line " << (farSide(o, p.xi) > 0 ? "is above the cell" : "crosses this column");
      if (xd != kGeoNone) {
        const int64_t exact = xDistanceTimesN(o, p.xi, p.yi);
        if (std::llabs(int64_t{xd} * o.n - exact) > o.n + 1 && failures++ < 5)
          ADD_FAILURE() << where(code, p.xi, p.yi) << ": x-distance " << xd << ", the line gives " << exact / o.n;
      }
      if (!o.steep && farSide(o, p.yi) != 0 && (xd == kGeoNone) != (farSide(o, p.yi) > 0) && failures++ < 5)
        ADD_FAILURE() << where(code, p.xi, p.yi) << ": x-distance " << (xd == kGeoNone ? "none" : "given")
                      << " where the line " << (farSide(o, p.yi) > 0 ? "is right of the cell" : "crosses this height");
    }
  }
}

// Along the slope, band c + 1 takes up where band c ends: the surfaces meet
// at the shared cell edge (within the rounding of one unit and one step).
TEST(CellShapes, TheCellsOfOneSlopeJoinAlongIt) {
  for (int code = 0; code < 88; ++code) {
    const Oracle o = oracleOf(code);
    if (!o.slope || o.band + 1 >= o.n) continue;
    const uint16_t next = uint16_t(code + 4);
    const bool mirrorX = o.orientation == 1 || o.orientation == 3, flipY = o.orientation >= 2;
    for (int32_t t = 0; t < C; t += 0x1000) {
      if (!o.steep) {
        // Side by side: this cell's far edge meets the next cell's near edge.
        const int32_t here = mirrorX ? 0 : 0x7FFFF, there = mirrorX ? 0x7FFFF : 0;
        // A distance of 0 may be the one-pixel rule's: such a probe says
        // nothing about where the surface is.
        const int32_t d1 = Shape_ydist(uint16_t(code), here, t, -1, false), d2 = Shape_ydist(next, there, t, -1, false);
        if (d1 == 0 || d2 == 0) continue;
        EXPECT_LE(std::abs((t - d1) - (t - d2)), 2) << where(code, here, t);
      } else {
        // Stacked: this cell's top (bottom when flipped) meets the next's
        // bottom (top) one cell further along y.
        const int32_t here = flipY ? 0 : 0x7FFFF, there = flipY ? 0x7FFFF : 0;
        const int32_t x1 = t - Shape_xdist(uint16_t(code), t, here, -1, false);
        const int32_t x2 = t - Shape_xdist(next, t, there, -1, false);
        EXPECT_LE(std::abs(x1 - x2), 2) << where(code, t, here);
      }
    }
  }
}

TEST(CellShapes, TheHitRuleBlocksExactlyTheMovesIntoTheSurface) {
  for (int code = 0; code < kShapeCount; ++code) {
    if (code == 88 || code == 94 || code == 95) continue;  // empty: nothing to hit
    const Oracle o = oracleOf(code);
    for (const Move& m : movesFor(o, 7u + unsigned(code))) {
      const uint16_t hit = Shape_hit(uint16_t(code), m.dx, m.dy);
      const bool blocks = code == 93 || int64_t{m.dx} * o.nx + int64_t{m.dy} * o.ny <= 0;
      EXPECT_EQ(hit, blocks ? code : 88) << "shape " << code << " move (" << m.dx << ", " << m.dy << ")";
    }
  }
}

TEST(CellShapes, SlidesRunAlongTheSurfaceAndNeverGrowTowardZero) {
  for (int code = 0; code < 88; ++code) {
    const Oracle o = oracleOf(code);
    if (!o.slope) continue;
    // Along the surface, and the slide's own approximation of 1 / (n² + 1).
    const int64_t p = o.ny, q = -o.nx, n2 = o.n * o.n + 1;
    struct Factor {
      int64_t k;
      int m, s;
    };
    const Factor f = o.n == 8   ? Factor{63, 22, 12}
                     : o.n == 4 ? Factor{15, 19, 8}
                     : o.n == 2 ? Factor{3, 15, 4}
                                : Factor{1, 10, 1};
    const double quantum = std::ldexp(1.0, f.m - f.s), error = std::fabs(double(f.k) / std::ldexp(1.0, f.s) - 1.0 / n2);
    for (int32_t rounding : {0, -1}) {
      for (const Move& m : movesFor(o, 99u + unsigned(code))) {
        int32_t dx = m.dx, dy = m.dy;
        Shape_slide(uint16_t(code), &dx, &dy, rounding);
        ASSERT_EQ(int64_t{dx} * q - int64_t{dy} * p, 0) << "shape " << code << ": the slide leaves the surface";
        const int64_t s = p * m.dx + q * m.dy;
        const int64_t t = p != 0 ? dx / p : dy / q;
        if (rounding == 0) {
          EXPECT_LE(std::llabs(t) * n2, std::llabs(s)) << "shape " << code << " grows";
        }
        EXPECT_LE(std::fabs(double(t) - double(s) / n2), quantum + std::fabs(double(s)) * error + 1)
            << "shape " << code << " move (" << m.dx << ", " << m.dy << ")";
      }
    }
  }
}

TEST(CellShapes, AnglesAndContactsFollowTheNormals) {
  for (int code = 0; code < kShapeCount; ++code) {
    const Oracle o = oracleOf(code);
    int expected = int(std::lround(std::atan2(double(o.ny), double(o.nx)) * 128 / M_PI)) & 255;
    // Steep 2:1 keeps the table's own values (geometry gives 109, 19, 147,
    // 237): the ground movement and every object reading the angle use them.
    static const int kSteep2[4] = {107, 21, 149, 235};
    if (code >= 52 && code < 60) expected = kSteep2[o.orientation];
    EXPECT_EQ(Shape_angle(uint16_t(code)), expected << 8) << "shape " << code;
    const ShapeContact c = Shape_contact(uint16_t(code));
    EXPECT_EQ(c.attribute, Shape_angle(uint16_t(code))) << "shape " << code;
    const uint16_t flags = o.ny > 0 ? 0x2 : o.ny < 0 ? 0xA : 0x6;
    EXPECT_EQ(c.flags, flags) << "shape " << code;
  }
}

// The routines' own corners, one named row each.
TEST(CellShapes, NamedEdgeCases) {
  struct Row {
    const char* name;
    bool (*holds)();
  } rows[] = {
      {"shape 0 at (0, 0): y-distance -1", [] { return Shape_ydist(0, 0, 0, -1, false) == -1; }},
      {"shape 0 at yi 0x10001: 0x10000 reads 0", [] { return Shape_ydist(0, 0, 0x10001, -1, false) == 0; }},
      {"shape 0 x-distance at yi 0x10000 is none", [] { return Shape_xdist(0, 0, 0x10000, 1, false) == kGeoNone; }},
      {"shape 28 (band 7) has no none",
       [] {
         for (int32_t y = 0; y < C; y += 0x400)
           if (Shape_xdist(28, 0x1234, y, 1, false) == kGeoNone) return false;
         return true;
       }},
      {"93 measures from the right edge when dx < 0",
       [] {
         return Shape_xdist(93, 0x3000, 0, -1, false) == 0x3000 - C && Shape_xdist(93, 0x3000, 0, 0, false) == 0x3000 &&
                Shape_xdist(93, 0x3000, 0, 1, false) == 0x3000;
       }},
      {"93 and the walls give nothing with no-walls",
       [] {
         for (uint16_t s : {32, 33, 34, 35, 93})
           if (Shape_xdist(s, 0x100, 0x100, 1, true) != kGeoNone) return false;
         return Shape_ydist(93, 0x100, 0x100, -1, true) == kGeoNone &&
                Shape_ydist(0, 0x100, 0x100, -1, true) != kGeoNone;
       }},
      {"34 and 35 find a crossing only for moves they let pass",
       [] {
         for (uint16_t s : {34, 35})
           for (int32_t xi = 0; xi < C; xi += 0x800)
             for (int32_t step : {-0x80000, -0x10000, -1, 1, 0x10000, 0x80000}) {
               const int32_t v = Shape_xdist(s, xi, 0x100, step, false);
               const bool crosses = step > 0 ? (v >= 0 && v < step) : (v >= step && v < 0);
               if (crosses && Shape_hit(s, step, 0) != 88) return false;
             }
         return true;
       }},
      {"slide on 0 of (0x10000, 0), toward zero: (0xE000, 0x1C00)",
       [] {
         int32_t dx = 0x10000, dy = 0;
         Shape_slide(0, &dx, &dy, 0);
         return dx == 0xE000 && dy == 0x1C00;
       }},
      {"the same away from zero: (0x10000, 0x2000)",
       [] {
         int32_t dx = 0x10000, dy = 0;
         Shape_slide(0, &dx, &dy, -1);
         return dx == 0x10000 && dy == 0x2000;
       }},
      {"a long slide's K·s wraps as on the handheld",
       [] {
         // s = 8 × 0x800000; 63·s passes 2^31 and turns negative.
         int32_t dx = 0x800000, dy = 0;
         Shape_slide(0, &dx, &dy, 0);
         return dx == -0x20000 && dy == -0x4000;
       }},
      {"walls and the block clear dx, one-way shapes dy, empty ones nothing",
       [] {
         for (uint16_t s : {32, 33, 34, 35, 93, 89, 90, 91, 92, 88, 94, 95}) {
           int32_t dx = 0x1234, dy = -0x5678;
           Shape_slide(s, &dx, &dy, -1);
           const bool clearsX = s < 36 || s == 93, clearsY = s >= 89 && s <= 92;
           if (dx != (clearsX ? 0 : 0x1234) || dy != (clearsY ? 0 : -0x5678)) return false;
         }
         return true;
       }},
      {"stored 0 reads 88, 0xA8 reads 0, 8 reads 96",
       [] {
         return Map_cell_from_stored(0) == 88 && Map_cell_from_stored(0xA8) == 0 &&
                Map_cell_from_stored(0x0908) == 0x0960;
       }},
      {"codes of 96 and more answer as empty",
       [] { return Shape_hit(96, 1, 1) == 88 && Shape_ydist(200, 0, 0, -1, false) == kGeoNone; }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.name;
}

}  // namespace

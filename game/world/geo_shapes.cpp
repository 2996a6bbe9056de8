// The 96 cell shapes' six answers each.
#include "game/world/geo_shapes.h"

#include "game/common/wrap.h"

namespace {

// Answers distance, hit, slide and contact questions for a cell shape by looking its code up in a
// table built at compile time. Each row holds the routines and constants of one shape, and the
// public functions only pick the row and call through it. The slope routines are shared by whole
// families, so they first decode the code into slope, band and orientation with slopeOf. The
// family ranges there and in makeTables must therefore agree.
constexpr int32_t kCell = 0x80000;

// What a slope code is made of.
struct Slope {
  bool steep;
  int32_t n;  // 8, 4, 2, 1 (gentle and 45 degrees) or 4, 2 (steep)
  int k;      // log2 n
  int32_t c;  // band
  int o;      // orientation
};

// Code 77 falls in the family starting at 72: n is 4, band (77 - 72) / 4 = 1 and orientation 5 % 4
// = 1. Codes outside the slope families give a zeroed Slope, so only slope rows may use the
// routines that call this.
Slope slopeOf(uint16_t code) {
  struct Family {
    uint16_t first, last;
    bool steep;
    int32_t n;
    int k;
  };
  static constexpr Family kFamilies[] = {
      {0, 31, false, 8, 3},  {36, 51, true, 4, 2},  {52, 59, true, 2, 1},
      {60, 63, false, 1, 0}, {64, 71, false, 2, 1}, {72, 87, false, 4, 2},
  };
  for (const Family& f : kFamilies)
    if (code >= f.first && code <= f.last) return Slope{f.steep, f.n, f.k, (code - f.first) / 4, (code - f.first) % 4};
  return Slope{};
}

// ---- the routines, one per formula, indexed by code in the tables below ----
using DistFn = int32_t (*)(uint16_t code, int32_t xi, int32_t yi, int32_t d, bool noWalls);
using HitFn = bool (*)(uint16_t code, int32_t dx, int32_t dy);  // true: passes
using SlideFn = void (*)(uint16_t code, int32_t* dx, int32_t* dy, int32_t rounding);

// Each band is b high, and the line crosses the full cell width within it. There is no answer at
// heights where the line would be met beyond the cell's right edge; one met left of the cell still
// gives a distance. For code 76 (n 4, band 1, b 0x20000) at yi 0x30000 the surface is at x
// 0x40000, so xi 0x50000 gives 0x10000, while yi 0x40000 gives kGeoNone.
int32_t gentleX(uint16_t code, int32_t xi, int32_t yi, int32_t, bool) {
  const Slope s = slopeOf(code);
  const int32_t n = s.n, c = s.c, b = kCell >> s.k;
  switch (s.o) {
    case 0:
      if (c < n - 1 && yi >= (c + 1) * b) return kGeoNone;
      return xi - n * (yi - c * b);
    case 1:
      if (c > 0 && yi < c * b) return kGeoNone;
      return xi - n * ((c + 1) * b - yi);
    case 2:
      if (c < n - 1 && yi < (n - 1 - c) * b) return kGeoNone;
      return xi - n * ((n - c) * b - yi);
    default:
      if (c > 0 && yi >= (n - c) * b) return kGeoNone;
      return xi - n * (yi - (n - 1 - c) * b);
  }
}

// The shift rounds run down, which would put a rising line (orientations 0 and 3) slightly low;
// the extra -1 keeps it from falling below its true height. A point exactly on such a line
// therefore measures -1, not 0.
int32_t gentleY(uint16_t code, int32_t xi, int32_t yi, int32_t, bool) {
  const Slope s = slopeOf(code);
  const int32_t n = s.n, c = s.c, b = kCell >> s.k, run = xi >> s.k;
  switch (s.o) {
    case 0: return yi - c * b - run - 1;
    case 1: return yi - (c + 1) * b + run;
    case 2: return yi - (n - c) * b + run;
    default: return yi - (n - 1 - c) * b - run - 1;
  }
}

// No kGeoNone case is needed, since a steep line crosses the cell from bottom to top and so has an
// x at each height.
int32_t steepX(uint16_t code, int32_t xi, int32_t yi, int32_t, bool) {
  const Slope s = slopeOf(code);
  const int32_t c = s.c, w = kCell >> s.k;
  switch (s.o) {
    case 0: return xi - c * w - (yi >> s.k);
    case 1: return xi - (kCell - c * w) + (yi >> s.k);
    case 2: return xi - c * w + ((yi - kCell) >> s.k);
    default: return xi - (kCell - (c + 1) * w) - (yi >> s.k);
  }
}

// There is no answer where the line runs above the cell at this xi. For code 40 (n 4, band 1) the
// line climbs from x 0x20000 to 0x40000: at xi 0x30000 its height is 0x40000, and from xi 0x40000
// on the result is kGeoNone. The -n on rising lines is the steep counterpart of the -1 in gentleY.
int32_t steepY(uint16_t code, int32_t xi, int32_t yi, int32_t, bool) {
  const Slope s = slopeOf(code);
  const int32_t n = s.n, c = s.c, w = kCell >> s.k, cc = n - 1 - c;
  switch (s.o) {
    case 0:
      if (c < n - 1 && xi >= (c + 1) * w) return kGeoNone;
      return yi - (n * xi - c * kCell) - n;
    case 1:
      if (c < n - 1 && xi < kCell - (c + 1) * w) return kGeoNone;
      return yi - (n * (kCell - xi) - c * kCell);
    case 2:
      if (cc < n - 1 && xi < kCell - (cc + 1) * w) return kGeoNone;
      return yi - (kCell - n * xi + c * kCell);
    default:
      if (cc < n - 1 && xi >= (cc + 1) * w) return kGeoNone;
      return yi - (kCell - n * (kCell - xi) + c * kCell) - n;
  }
}

int32_t noDist(uint16_t, int32_t, int32_t, int32_t, bool) { return kGeoNone; }
int32_t wallLeftX(uint16_t, int32_t xi, int32_t, int32_t, bool noWalls) { return noWalls ? kGeoNone : xi; }
int32_t wallRightX(uint16_t, int32_t xi, int32_t, int32_t, bool noWalls) { return noWalls ? kGeoNone : xi - kCell; }
int32_t edgeBottomY(uint16_t, int32_t, int32_t yi, int32_t, bool) { return yi; }
int32_t edgeTopY(uint16_t, int32_t, int32_t yi, int32_t, bool) { return yi - kCell; }
int32_t halfY(uint16_t, int32_t, int32_t yi, int32_t, bool) { return yi - kCell / 2; }
int32_t blockX(uint16_t, int32_t xi, int32_t, int32_t dx, bool noWalls) {
  if (noWalls) return kGeoNone;
  return dx < 0 ? xi - kCell : xi;
}
// A move with dy 0 counts as downward, so a purely horizontal move is measured from the top edge.
int32_t blockY(uint16_t, int32_t, int32_t yi, int32_t dy, bool noWalls) {
  if (noWalls) return kGeoNone;
  return dy <= 0 ? yi - kCell : yi;
}

// Multiplying dy by n compares the move with the slope without a rounding division. The
// comparisons are strict, so a move along the surface is blocked: with n 4 and orientation 0, (4,
// 1) gives 4 > 4 and stays blocked, while (4, 2) passes.
bool gentlePasses(uint16_t code, int32_t dx, int32_t dy) {
  const Slope s = slopeOf(code);
  const int32_t ndy = Mul32(s.n, dy);
  switch (s.o) {
    case 0: return ndy > dx;
    case 1: return Add32(dx, ndy) > 0;
    case 2: return Add32(dx, ndy) < 0;
    default: return ndy < dx;
  }
}
bool steepPasses(uint16_t code, int32_t dx, int32_t dy) {
  const Slope s = slopeOf(code);
  const int32_t ndx = Mul32(s.n, dx);
  switch (s.o) {
    case 0: return dy > ndx;
    case 1: return Add32(ndx, dy) > 0;
    case 2: return Add32(ndx, dy) < 0;
    default: return dy < ndx;
  }
}
bool passesLeft(uint16_t, int32_t dx, int32_t) { return dx < 0; }
bool passesRight(uint16_t, int32_t dx, int32_t) { return dx > 0; }
bool passesUp(uint16_t, int32_t, int32_t dy) { return dy > 0; }
bool passesDown(uint16_t, int32_t, int32_t dy) { return dy < 0; }
bool neverPasses(uint16_t, int32_t, int32_t) { return false; }

// t approximates s / (n² + 1) as K·s / 2^S, quantised to M.
void slopeSlide(uint16_t code, int32_t* dx, int32_t* dy, int32_t rounding) {
  // K / 2^S stands in for 1/2, 1/5, 1/17 and 1/65 as 1/2, 3/16, 15/256 and 63/4096, none of them
  // larger than the exact value.
  struct Factor {
    int32_t k;
    int m, shift;  // log2 M, S
  };
  static constexpr Factor kByLog2N[] = {{1, 10, 1}, {3, 15, 4}, {15, 19, 8}, {63, 22, 12}};
  const Slope sl = slopeOf(code);
  int32_t p, q;
  if (!sl.steep) {
    p = (sl.o == 0 || sl.o == 3) ? sl.n : -sl.n;
    q = 1;
  } else {
    p = 1;
    q = (sl.o == 0 || sl.o == 3) ? sl.n : -sl.n;
  }
  const Factor f = kByLog2N[sl.k];
  const uint32_t mask = (1u << f.m) - 1;
  // (p, q) is a direction along the slope and s the move's dot product with it. Scaling both
  // components by one t keeps the result exactly on the slope.
  const int32_t s = Add32(Mul32(p, *dx), Mul32(q, *dy));
  // Masking rounds toward minus infinity, so the bias is inverted for negative s to make rounding
  // act alike in both directions. With code 72 and a move of (0x10000, 0), rounding 0 gives
  // (0xE000, 0x3800) and rounding -1 gives (0x10000, 0x4000).
  const uint32_t bias = static_cast<uint32_t>(s < 0 ? ~rounding : rounding) & mask;
  const int32_t t = static_cast<int32_t>((static_cast<uint32_t>(Mul32(f.k, s)) + bias) & ~mask) >> f.shift;
  *dx = Mul32(p, t);
  *dy = Mul32(q, t);
}
void clearX(uint16_t, int32_t* dx, int32_t*, int32_t) { *dx = 0; }
void clearY(uint16_t, int32_t*, int32_t* dy, int32_t) { *dy = 0; }
void noSlide(uint16_t, int32_t*, int32_t*, int32_t) {}

struct ShapeRow {
  DistFn xdist, ydist;
  HitFn passes;
  SlideFn slide;
  uint16_t contact;  // flags
  uint8_t angle;
};

constexpr uint16_t kFloor = 0x2, kCeiling = 0x2 | 0x8, kWall = 0x2 | 0x4;

// The outward angles by family and orientation.
constexpr uint8_t kGentle8[4] = {69, 59, 187, 197};
// A 1:4 slope tilts about 10/256 of a turn, so the floors lie at 64 + 10 and 64 - 10 and the
// ceilings at 192 - 10 and 192 + 10.
constexpr uint8_t kGentle4[4] = {74, 54, 182, 202};
constexpr uint8_t kGentle2[4] = {83, 45, 173, 211};
constexpr uint8_t kDiagonal[4] = {96, 32, 160, 224};
constexpr uint8_t kSteep2[4] = {107, 21, 149, 235};
constexpr uint8_t kSteep4[4] = {118, 10, 138, 246};

struct Tables {
  ShapeRow rows[kShapeCount];
};

// Together the calls and single rows must fill all 96 entries, because an unfilled row would hold
// null routine pointers.
constexpr Tables makeTables() {
  Tables t{};
  auto slopes = [&](int first, int bands, bool steep, const uint8_t* angles) {
    for (int code = first; code < first + 4 * bands; ++code) {
      const int o = (code - first) % 4;
      t.rows[code] = ShapeRow{steep ? steepX : gentleX,           steep ? steepY : gentleY,
                              steep ? steepPasses : gentlePasses, slopeSlide,
                              o < 2 ? kFloor : kCeiling,          angles[o]};
    }
  };
  slopes(0, 8, false, kGentle8);
  slopes(36, 4, true, kSteep4);
  slopes(52, 2, true, kSteep2);
  slopes(60, 1, false, kDiagonal);
  slopes(64, 2, false, kGentle2);
  slopes(72, 4, false, kGentle4);
  // Each thin wall lets a move through in the direction its angle faces and blocks the opposite
  // one; 32 and 34 differ only in the edge they stand on, as do 33 and 35.
  t.rows[32] = ShapeRow{wallLeftX, noDist, passesLeft, clearX, kWall, 128};
  t.rows[33] = ShapeRow{wallRightX, noDist, passesRight, clearX, kWall, 0};
  t.rows[34] = ShapeRow{wallRightX, noDist, passesLeft, clearX, kWall, 128};
  t.rows[35] = ShapeRow{wallLeftX, noDist, passesRight, clearX, kWall, 0};
  t.rows[88] = ShapeRow{noDist, noDist, neverPasses, noSlide, kFloor, 64};
  t.rows[89] = ShapeRow{noDist, edgeBottomY, passesUp, clearY, kFloor, 64};
  t.rows[90] = ShapeRow{noDist, edgeTopY, passesDown, clearY, kCeiling, 192};
  t.rows[91] = ShapeRow{noDist, halfY, passesUp, clearY, kFloor, 64};
  t.rows[92] = ShapeRow{noDist, edgeTopY, passesUp, clearY, kFloor, 64};
  t.rows[93] = ShapeRow{blockX, blockY, neverPasses, clearX, kFloor, 64};
  t.rows[94] = ShapeRow{noDist, noDist, neverPasses, noSlide, kFloor, 64};
  t.rows[95] = ShapeRow{noDist, noDist, neverPasses, noSlide, kFloor, 64};
  return t;
}

constexpr Tables kTables = makeTables();

const ShapeRow& rowOf(uint16_t shape) { return kTables.rows[shape < kShapeCount ? shape : kShapeEmpty]; }

}  // namespace

int32_t Shape_xdist(uint16_t shape, int32_t xi, int32_t yi, int32_t dx, bool noWalls) {
  return rowOf(shape).xdist(shape, xi, yi, dx, noWalls);
}

int32_t Shape_ydist(uint16_t shape, int32_t xi, int32_t yi, int32_t dy, bool noWalls) {
  const int32_t d = rowOf(shape).ydist(shape, xi, yi, dy, noWalls);
  // Only the exact value is changed; 0xFFFF and 0x10001 pass through as they are.
  return d == 0x10000 ? 0 : d;
}

uint16_t Shape_hit(uint16_t shape, int32_t dx, int32_t dy) {
  // Without this test a code of 96 or more would come back as a hit, since row 88 uses neverPasses
  // and the function would return the code itself. Markers 94 and 95 do return their own codes.
  if (shape >= kShapeCount) return kShapeEmpty;
  return rowOf(shape).passes(shape, dx, dy) ? kShapeEmpty : shape;
}

void Shape_slide(uint16_t shape, int32_t* dx, int32_t* dy, int32_t rounding) {
  rowOf(shape).slide(shape, dx, dy, rounding);
}

ShapeContact Shape_contact(uint16_t shape) {
  const ShapeRow& row = rowOf(shape);
  return ShapeContact{row.contact, static_cast<uint16_t>(row.angle << 8)};
}

uint16_t Shape_angle(uint16_t shape) { return static_cast<uint16_t>(rowOf(shape).angle << 8); }

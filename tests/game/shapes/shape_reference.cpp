// The cell shapes' answers stated a second way, for the shape check.
#include "tests/game/shapes/shape_reference.h"

namespace shape_ref {
namespace {

// Every answer is signed 32-bit arithmetic that wraps; the sums are formed
// exactly in 64 bits and cut back, which keeps UBSan quiet.
int32_t W(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The shift that divides by n. A right shift rounds towards minus infinity where a division would
// round towards zero, and the two differ as soon as a coordinate is negative. For n = 1 the shift
// is 0.
int Log2(int n) { return n == 8 ? 3 : n == 4 ? 2 : n == 2 ? 1 : 0; }

constexpr int32_t C = kCell;

// Solves the surface line for x and subtracts it from xi. In orientation 0 with n = 4 and c = 1, b
// is 0x20000, so yi = 0x30000 puts the surface at x = 4 * 0x10000 = 0x40000. kNone is given only
// past the height of the line's right end, and not when that end lies in a corner of the cell;
// elsewhere the line is taken as running on beyond the cell.
int32_t GentleX(const Params& s, int32_t xi, int32_t yi) {
  const int n = s.n, c = s.band;
  const int32_t b = C / n;
  switch (s.orient) {
    case 0: return c < n - 1 && yi >= (c + 1) * b ? kNone : W(xi - int64_t{n} * (yi - c * b));
    case 1: return c > 0 && yi < c * b ? kNone : W(xi - int64_t{n} * ((c + 1) * b - yi));
    case 2: return c < n - 1 && yi < (n - 1 - c) * b ? kNone : W(xi - int64_t{n} * ((n - c) * b - yi));
    default: return c > 0 && yi >= (n - c) * b ? kNone : W(xi - int64_t{n} * (yi - (n - 1 - c) * b));
  }
}

// The rising orientations 0 and 3 take off one unit more than the falling ones. With n = 2, c = 1
// and xi = 0x20000 the surface is at 0x40000 + 0x10000 + 1, so yi = 0x60001 gives 0x10000, which
// Ydist then reads as touching.
int32_t GentleY(const Params& s, int32_t xi, int32_t yi) {
  const int n = s.n, c = s.band, k = Log2(n);
  const int32_t b = C / n;
  switch (s.orient) {
    case 0: return W(int64_t{yi} - c * b - (xi >> k) - 1);
    case 1: return W(int64_t{yi} - (c + 1) * b + (xi >> k));
    case 2: return W(int64_t{yi} - (n - c) * b + (xi >> k));
    default: return W(int64_t{yi} - (n - 1 - c) * b - (xi >> k) - 1);
  }
}

int32_t SteepX(const Params& s, int32_t xi, int32_t yi) {
  const int n = s.n, c = s.band, k = Log2(n);
  const int32_t w = C / n;
  switch (s.orient) {
    case 0: return W(int64_t{xi} - c * w - (yi >> k));
    case 1: return W(int64_t{xi} - (C - c * w) + (yi >> k));
    // yi - C is negative inside the cell, so this shift rounds the quotient down: yi = C - 1 gives
    // -1 and not 0.
    case 2: return W(int64_t{xi} - c * w + ((yi - C) >> k));
    default: return W(int64_t{xi} - (C - (c + 1) * w) - (yi >> k));
  }
}

int32_t SteepY(const Params& s, int32_t xi, int32_t yi) {
  // Orientations 2 and 3 test their band through its mirror image cp. With n = 4 and c = 1, cp is
  // 2 and C - (cp + 1) * w is 2 pixels, which is c * w, where that band's line meets the cell's
  // top.
  const int n = s.n, c = s.band, cp = n - 1 - c;
  const int32_t w = C / n;
  const int64_t cC = int64_t{c} * C;
  switch (s.orient) {
    case 0: return c < n - 1 && xi >= (c + 1) * w ? kNone : W(yi - (int64_t{n} * xi - cC) - n);
    case 1: return c < n - 1 && xi < C - (c + 1) * w ? kNone : W(yi - (int64_t{n} * (C - xi) - cC));
    case 2: return cp < n - 1 && xi < C - (cp + 1) * w ? kNone : W(yi - (C - int64_t{n} * xi + cC));
    default: return cp < n - 1 && xi >= (cp + 1) * w ? kNone : W(yi - (C - int64_t{n} * (C - xi) + cC) - n);
  }
}

int32_t RawYdist(const Params& s, int32_t xi, int32_t yi, int32_t dy, bool noWalls) {
  switch (s.kind) {
    case Kind::Gentle: return GentleY(s, xi, yi);
    case Kind::Steep: return SteepY(s, xi, yi);
    case Kind::OneWay:
      switch (s.code) {
        case 89: return yi;
        case 91: return yi - 0x40000;
        default: return yi - C;  // 90 and 92 lie on the top edge
      }
    // A dy of 0 counts as falling and is measured from the top edge. Xdist treats a dx of 0 as
    // moving right and measures from the left edge.
    case Kind::Block: return noWalls ? kNone : dy <= 0 ? yi - C : yi;
    default: return kNone;  // thin walls, empty and markers
  }
}

// True when the move (dx, dy) points away from the shape's surface.
bool Passes(const Params& s, int32_t dx, int32_t dy) {
  const int64_t n = s.n;
  switch (s.kind) {
    case Kind::Gentle: {
      // Scaling dy by n compares the two slopes without a division. With n = 4 and dx = 8, dy = 2
      // gives 8, which runs along the surface and does not pass in orientation 0; dy = 3 gives 12
      // and passes.
      const int32_t ndy = W(n * dy);
      switch (s.orient) {
        case 0: return ndy > dx;
        case 1: return W(int64_t{dx} + ndy) > 0;
        case 2: return W(int64_t{dx} + ndy) < 0;
        default: return ndy < dx;
      }
    }
    case Kind::Steep: {
      const int32_t ndx = W(n * dx);
      switch (s.orient) {
        case 0: return dy > ndx;
        case 1: return W(int64_t{ndx} + dy) > 0;
        case 2: return W(int64_t{ndx} + dy) < 0;
        default: return dy < ndx;
      }
    }
    case Kind::Wall: return s.code == 32 || s.code == 34 ? dx < 0 : dx > 0;
    case Kind::OneWay: return s.code == 90 ? dy < 0 : dy > 0;
    default: return false;
  }
}

// The slide's fixed-point factor K / 2^S approximating 1 / (n^2 + 1), with
// results quantised to the low log2(M) bits of K * s.
struct SlideScale {
  int32_t k;
  int32_t m;
  int shift;
};
// 63/4096 is close to 1/65, 15/256 to 1/17, 3/16 stands for 1/5, and 1/2 is exact. Each m is a
// multiple of 1 << shift, so the last shift in Slide loses no set bits and its factor moves in
// steps of m >> shift, 1024 for n = 8.
SlideScale ScaleOf(int n) {
  switch (n) {
    case 8: return {63, 1 << 22, 12};
    case 4: return {15, 1 << 19, 8};
    case 2: return {3, 1 << 15, 4};
    default: return {1, 1 << 10, 1};
  }
}

}  // namespace

Params Decode(uint16_t code) {
  if (code >= 96) code = 88;
  for (const Family& f : kFamilies) {
    if (code >= f.first && code < f.first + 4 * f.n) {  // n bands of four orientations
      // Code 45 lies in the family starting at 36: rel is 9, hence band 2 and orientation 1.
      const int rel = code - f.first;
      return {code, f.steep ? Kind::Steep : Kind::Gentle, f.n, rel / 4, rel % 4};
    }
  }
  Kind kind = Kind::Empty;
  if (code >= 32 && code <= 35) kind = Kind::Wall;
  if (code >= 89 && code <= 92) kind = Kind::OneWay;
  if (code == 93) kind = Kind::Block;
  // n is 0 here, so no formula with C / n may be reached for these kinds; the switches on kind see
  // to that.
  return {code, kind, 0, 0, 0};
}

int32_t Xdist(const Params& s, int32_t xi, int32_t yi, int32_t dx, bool noWalls) {
  switch (s.kind) {
    case Kind::Gentle: return GentleX(s, xi, yi);
    case Kind::Steep: return SteepX(s, xi, yi);
    case Kind::Wall: return noWalls ? kNone : s.code == 32 || s.code == 35 ? xi : xi - C;
    case Kind::Block: return noWalls ? kNone : dx < 0 ? xi - C : xi;
    default: return kNone;
  }
}

int32_t Ydist(const Params& s, int32_t xi, int32_t yi, int32_t dy, bool noWalls) {
  const int32_t d = RawYdist(s, xi, yi, dy, noWalls);
  // Only the exact value is changed; 0x10001 stays a distance.
  return d == 0x10000 ? 0 : d;
}

// 88 decodes to Empty, so a move away from the surface meets nothing.
uint16_t Hit(const Params& s, int32_t dx, int32_t dy) { return Passes(s, dx, dy) ? 88 : s.code; }

// Projects the move onto the surface direction (p, q): t is (p * dx + q * dy) / (n^2 + 1), and the
// result is t times that direction. At 45 degrees in orientation 0, a move of (0x10000, 0) with
// rounding 0 gives t = 0x8000 and becomes (0x8000, 0x8000).
void Slide(const Params& s, int32_t* dx, int32_t* dy, int32_t rounding) {
  switch (s.kind) {
    case Kind::Wall:
    case Kind::Block: *dx = 0; return;
    case Kind::OneWay: *dy = 0; return;
    case Kind::Empty: return;
    default: break;
  }
  // The surface's direction: floors of orientation 0 and their upside-down
  // orientation 3 rise to the right, the other two fall.
  const bool rising = s.orient == 0 || s.orient == 3;
  const int32_t p = s.kind == Kind::Gentle ? (rising ? s.n : -s.n) : 1;
  const int32_t q = s.kind == Kind::Gentle ? 1 : (rising ? s.n : -s.n);
  const SlideScale sc = ScaleOf(s.n);
  const int32_t sum = W(int64_t{p} * *dx + int64_t{q} * *dy);
  // The mask below rounds down, so a negative sum gets the complement as its bias. With rounding 0
  // both signs are then cut towards zero.
  const int32_t bias = (sum < 0 ? ~rounding : rounding) & (sc.m - 1);
  const int32_t scaled = W(W(int64_t{sc.k} * sum) + int64_t{bias});
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(scaled) & ~static_cast<uint32_t>(sc.m - 1)) >> sc.shift;
  *dx = W(int64_t{p} * t);
  *dy = W(int64_t{q} * t);
}

// A full turn is 256 steps, kept in the high byte: 0 points right, 64 up, 128 left and 192 down.
// The 45-degree floor rising to the right faces up and left, which is 96.
uint16_t Angle(const Params& s) {
  // Outward directions per family, orientations 0-3.
  static constexpr struct {
    int n;
    bool steep;
    uint8_t angle[4];
  } kSlopeAngles[] = {
      {8, false, {69, 59, 187, 197}}, {4, false, {74, 54, 182, 202}}, {2, false, {83, 45, 173, 211}},
      {1, false, {96, 32, 160, 224}}, {2, true, {107, 21, 149, 235}}, {4, true, {118, 10, 138, 246}},
  };
  int angle = 64;
  switch (s.kind) {
    case Kind::Gentle:
    case Kind::Steep:
      for (const auto& row : kSlopeAngles)
        if (row.n == s.n && row.steep == (s.kind == Kind::Steep)) angle = row.angle[s.orient];
      break;
    case Kind::Wall: angle = s.code == 32 || s.code == 34 ? 128 : 0; break;
    default: angle = s.code == 90 ? 192 : 64; break;
  }
  return static_cast<uint16_t>(angle << 8);
}

Contact ContactOf(const Params& s) {
  uint16_t flags = 0x2;
  const bool slope = s.kind == Kind::Gentle || s.kind == Kind::Steep;
  if ((slope && s.orient >= 2) || s.code == 90) flags |= 0x8;
  if (s.kind == Kind::Wall) flags |= 0x4;
  return {flags, Angle(s)};
}

}  // namespace shape_ref

// The canvas and its strokes for the front-end pictures.
#include "tools/demodisc/canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/demodisc/glyphs.h"

namespace demodisc {

// Blends each of the four bytes on its own, so no channel carries into the next as long as t stays
// within 0 to 1. Bytes 0 and 255 at t 0.5 give 127.5, which rounds to 128.
uint32_t mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

void Canvas::put(int x, int y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < kSide && y < kSide) px_[static_cast<size_t>(y) * kSide + x] = c;
}

// Does not clip as put does: x and y must both lie in 0 to kSide - 1.
uint32_t Canvas::at(int x, int y) const { return px_[static_cast<size_t>(y) * kSide + x]; }

// x1 and y1 are exclusive. Clamping the bounds first lets callers pass rectangles partly or wholly
// off the canvas.
void Canvas::fill(int x0, int y0, int x1, int y1, uint32_t c) {
  for (int y = std::max(0, y0); y < std::min(kSide, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(kSide, x1); ++x) px_[static_cast<size_t>(y) * kSide + x] = c;
}

void Canvas::vgradient(int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom, int steps) {
  const int h = std::max(1, y1 - y0);
  for (int y = y0; y < y1; ++y) {
    // Bands run from 0 to steps - 1, and dividing by steps - 1 makes the last one exactly
    // `bottom`. With 8 rows and 4 steps, rows 2 and 3 are band 1, a third of the way.
    const int band = (y - y0) * steps / h;
    fill(x0, y, x1, y + 1, mix(top, bottom, steps > 1 ? static_cast<double>(band) / (steps - 1) : 0));
  }
}

void Canvas::frame(int x0, int y0, int x1, int y1, int width, uint32_t c) {
  fill(x0, y0, x1, y0 + width, c);
  fill(x0, y1 - width, x1, y1, c);
  fill(x0, y0, x0 + width, y1, c);
  fill(x1 - width, y0, x1, y1, c);
}

void Canvas::disc(int cx, int cy, int r, uint32_t c) { ring(cx, cy, -1, r, c); }

void Canvas::ring(int cx, int cy, int r0, int r1, uint32_t c) {
  for (int y = cy - r1; y <= cy + r1; ++y)
    for (int x = cx - r1; x <= cx + r1; ++x) {
      const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      // The outer radius is inclusive and the inner exclusive, so rings that share a radius meet
      // without overlapping.
      if (d <= r1 * r1 && d > r0 * r0) put(x, y, c);
    }
}

void Canvas::glow(int cx, int cy, int r, uint32_t centre, uint32_t edge, int steps) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      const double d = std::sqrt(static_cast<double>((x - cx) * (x - cx) + (y - cy) * (y - cy))) / r;
      // Rounding down makes flat rings: with 4 steps, a distance of 0.6 takes the colour for 0.5.
      if (d <= 1) put(x, y, mix(centre, edge, std::floor(d * steps) / steps));
    }
}

void Canvas::line(int x0, int y0, int x1, int y1, int width, uint32_t c) {
  // Stepping along the longer axis leaves no gaps. When both ends coincide n is 0, and the tests
  // below avoid dividing by it and stamp one square.
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i) {
    const int x = x0 + (n ? (x1 - x0) * i / n : 0), y = y0 + (n ? (y1 - y0) * i / n : 0);
    fill(x - width / 2, y - width / 2, x - width / 2 + width, y - width / 2 + width, c);
  }
}

// Each glyph takes 5 columns and a gap, less the final gap: two characters at sx 2 measure 22.
int Canvas::textWidth(const std::string& s, int sx) { return static_cast<int>(s.size()) * 6 * sx - sx; }

int Canvas::text(int x, int y, const std::string& s, int sx, int sy, uint32_t c, uint32_t shadow) {
  // The whole string's shadow goes down first, so it cannot cover a neighbouring letter. A shadow
  // of 0 skips that pass.
  for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
    const int dx = pass ? 0 : std::max(1, sx / 2), dy = pass ? 0 : std::max(1, sy / 2);
    int left = x;
    for (char ch : s) {
      if (const Glyph* g = findGlyph(ch))
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g->rows[row] & (0x10 >> col))
              fill(left + col * sx + dx, y + row * sy + dy, left + (col + 1) * sx + dx, y + (row + 1) * sy + dy,
                   pass ? c : shadow);
      // Advances even when no glyph was found, leaving a blank that keeps textWidth right.
      left += 6 * sx;
    }
  }
  return x + textWidth(s, sx);
}

void Canvas::centred(int x, int y, const std::string& s, int sx, int sy, uint32_t c, uint32_t shadow) {
  text(x - textWidth(s, sx) / 2, y, s, sx, sy, c, shadow);
}

void Canvas::speckle(int x0, int y0, int x1, int y1, int count, uint32_t c, uint32_t seed) {
  uint32_t s = seed * 2654435761u + 1;
  for (int i = 0; i < count; ++i) {
    s = s * 1664525u + 1013904223u;
    // The low bits of such a generator repeat quickly, so they are shifted out. The same seed
    // always gives the same dots.
    const int x = x0 + static_cast<int>((s >> 8) % static_cast<uint32_t>(std::max(1, x1 - x0)));
    s = s * 1664525u + 1013904223u;
    const int y = y0 + static_cast<int>((s >> 8) % static_cast<uint32_t>(std::max(1, y1 - y0)));
    put(x, y, c);
  }
}

}  // namespace demodisc

// The rasterizers' shared set-up arithmetic: screen coordinates, depth and
// colour as both the reference and the fast path turn them into pixels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "handheld/ge/raster.h"
#include "handheld/ge/texture.h"

namespace hh::ge::rastermath {

// Screen coordinates beyond this are held to it; the geometry keeps its own
// output far inside, so only absurd through-mode vertices meet it.
constexpr float kCoordLimit = 4194304.0f;

inline float clampCoord(float f) { return std::clamp(f, -kCoordLimit, kCoordLimit); }

// 1/16 pixel.
inline int64_t toFixed(float f) { return static_cast<int64_t>(std::floor(static_cast<double>(f) * 16.0 + 0.5)); }

inline int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

inline int ceilToInt(float f) { return -floorToInt(-f); }

inline uint16_t toDepth(float z) {
  if (!(z > 0.0f)) return 0;
  if (z >= 65535.0f) return 65535;
  return static_cast<uint16_t>(z + 0.5f);
}

inline uint32_t toChannel(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 255.0f) return 255;
  return static_cast<uint32_t>(c + 0.5f);
}

inline uint32_t packColor(float r, float g, float b, float a) {
  return toChannel(r) | toChannel(g) << 8 | toChannel(b) << 16 | toChannel(a) << 24;
}

inline bool finite2(const ScreenVertex& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// An attribute's plane over the triangle: value = base + gx * x + gy * y,
// x and y measured from the first vertex.
struct Plane {
  double gx = 0, gy = 0, base = 0;
  float start(double fx, double fy) const { return static_cast<float>(base + gx * fx + gy * fy); }
  float stepX() const { return static_cast<float>(gx); }
};

enum Attr { kZ, kW, kR, kG, kB, kA, kS, kT, kQ, kAttrs };

}  // namespace hh::ge::rastermath

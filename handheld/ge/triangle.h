// A triangle as both rasterizers set it up: its edges, the rows and columns
// it may cover, and its attributes' planes; then per row the span it covers
// and the attributes of that span's pixels.
#pragma once
#include <cstdint>

#include "handheld/ge/rastermath.h"

namespace hh::ge {

struct TriangleSetup {
  struct Edge {
    int64_t dx, dy, xa, ya, threshold;
  } edge[3];
  int px0 = 0, px1 = 0, py0 = 0, py1 = 0;  // ends inclusive
  bool perspective = false, needZ = false, textured = false, colorConst = false, lodPerPixel = false;
  uint32_t constColor = 0;  // flat colour and the clear's: the last vertex's
  float lodConst = 0, levelBias = 0;
  double fx0 = 0, fy0 = 0;  // the first vertex
  rastermath::Plane plane[rastermath::kAttrs];
};

// False when the triangle covers no pixel of the clip rectangle's box.
// ts: the texture, when the state is textured.
bool setUpTriangle(const RenderState& rs, const TextureState* ts, const ScreenVertex& a, const ScreenVertex& b,
                   const ScreenVertex& c, bool through, TriangleSetup& out);

// The pixels x .. x + n - 1 of row py it covers (n is 0 for none).
void triangleRow(const TriangleSetup& t, int py, int& x, int& n);

// Of the span of row py from x: depths, colours (unless colorConst) and
// texture coordinates, the level of detail per pixel when lodPerPixel.
void triangleDepths(const TriangleSetup& t, int x, int py, int n, uint16_t* z);
void triangleColors(const TriangleSetup& t, int x, int py, int n, uint32_t* color);
void triangleTexCoords(const TriangleSetup& t, int x, int py, int n, float* u, float* v, float* lod);

}  // namespace hh::ge

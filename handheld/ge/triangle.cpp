// A triangle's set-up, and its spans and attributes row by row.
#include "handheld/ge/triangle.h"

#include <algorithm>

#include "handheld/ge/texture.h"

namespace hh::ge {

using namespace rastermath;

// Turns three screen vertices into edge functions, a clipped pixel box and a linear plane per
// attribute, then evaluates them one row at a time. The row functions need a setup for which
// setUpTriangle returned true: triangleRow gives the span x, n of a row, and the attribute
// functions fill n entries from that x. Coverage is integer arithmetic in 1/16 pixel with pixel
// centres at 16 * p + 8; attributes are floating point.
bool setUpTriangle(const RenderState& rs, const TextureState* ts, const ScreenVertex& a, const ScreenVertex& b,
                   const ScreenVertex& c, bool through, TriangleSetup& out) {
  const ScreenVertex* v[3] = {&a, &b, &c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!finite2(*v[i])) return false;
    X[i] = toFixed(clampCoord(v[i]->x));
    Y[i] = toFixed(clampCoord(v[i]->y));
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Swapping the last two vertices makes the area positive, so the inside of each edge is its
  // positive side. The attributes are read through v and follow the swap.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  TriangleSetup& t = out;
  t = TriangleSetup{};
  // The first pixel whose centre is not left of minX: for minX = 24 (1.5 pixels) ceilDiv(16, 16)
  // gives 1, whose centre is at 24. The clip's far ends are exclusive, hence the - 1 below.
  t.px0 = static_cast<int>(std::max<int64_t>(rs.clipX0, ceilDiv(minX - 8, 16)));
  t.px1 = static_cast<int>(std::min<int64_t>(rs.clipX1 - 1, floorDiv(maxX - 8, 16)));
  t.py0 = static_cast<int>(std::max<int64_t>(rs.clipY0, ceilDiv(minY - 8, 16)));
  t.py1 = static_cast<int>(std::min<int64_t>(rs.clipY1 - 1, floorDiv(maxY - 8, 16)));
  if (t.px0 > t.px1 || t.py0 > t.py1) return false;

  for (int k = 0; k < 3; ++k) {
    int p = k, q = (k + 1) % 3;
    TriangleSetup::Edge& e = t.edge[k];
    e.dx = X[q] - X[p];
    e.dy = Y[q] - Y[p];
    e.xa = X[p];
    e.ya = Y[p];
    // Top-left rule: pixels on a top or left edge belong to this triangle.
    e.threshold = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 0 : 1;
  }

  t.perspective = !through;
  t.needZ = rs.depthTest || rs.clearDepth || t.perspective;
  t.textured = rs.textured;
  float attr[3][kAttrs];
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& s = *v[i];
    // Under perspective it is the values times rhw that are linear across the screen, so the
    // planes hold those and each pixel divides the factor out again. Depth goes in unscaled.
    float w = t.perspective ? s.rhw : 1.0f;
    float* o = attr[i];
    o[kZ] = s.z;
    o[kW] = w;
    o[kR] = s.r * w;
    o[kG] = s.g * w;
    o[kB] = s.b * w;
    o[kA] = s.a * w;
    o[kS] = s.s * w;
    o[kT] = s.t * w;
    o[kQ] = s.q * w;
  }
  t.colorConst =
      a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a && a.a == c.a;
  t.constColor = packColor(c.r, c.g, c.b, c.a);

  t.fx0 = static_cast<double>(X[0]) / 16.0;
  t.fy0 = static_cast<double>(Y[0]) / 16.0;
  double ex1 = static_cast<double>(X[1]) / 16.0 - t.fx0, ey1 = static_cast<double>(Y[1]) / 16.0 - t.fy0;
  double ex2 = static_cast<double>(X[2]) / 16.0 - t.fx0, ey2 = static_cast<double>(Y[2]) / 16.0 - t.fy0;
  double inv = 1.0 / (ex1 * ey2 - ex2 * ey1);
  for (int k = 0; k < kAttrs; ++k) {
    if ((k >= kR && k <= kA && t.colorConst) || (k >= kS && !t.textured) || (k == kZ && !t.needZ)) continue;
    double d1 = static_cast<double>(attr[1][k]) - attr[0][k], d2 = static_cast<double>(attr[2][k]) - attr[0][k];
    // Solves gx * ex + gy * ey = d for both edges from the first vertex. With edges (4, 0) and (0,
    // 4), d1 = 8 and d2 = 4, inv is 1/16, gx is 2 and gy is 1.
    t.plane[k].gx = (d1 * ey2 - d2 * ey1) * inv;
    t.plane[k].gy = (d2 * ex1 - d1 * ex2) * inv;
    t.plane[k].base = attr[0][k];
  }

  if (t.textured && ts) {
    t.levelBias = ts->levelBias;
    if (ts->levelMode == tfx::kLevelConst) {
      t.lodConst = ts->levelBias;
    } else if (needsLod(*ts)) {
      // Without perspective the texture step is the same at every pixel, so one level serves the
      // whole triangle; with it triangleTexCoords works the level out per pixel.
      if (t.perspective) {
        t.lodPerPixel = true;
      } else {
        const Plane* p = t.plane;
        double rx = p[kS].gx * p[kS].gx + p[kT].gx * p[kT].gx;
        double ry = p[kS].gy * p[kS].gy + p[kT].gy * p[kT].gy;
        t.lodConst = lodFromRho2(static_cast<float>(std::max(rx, ry))) + ts->levelBias;
      }
    }
  }
  return true;
}

void triangleRow(const TriangleSetup& t, int py, int& x, int& n) {
  int64_t Py = 16 * static_cast<int64_t>(py) + 8;
  int64_t lo = t.px0, hi = t.px1;
  for (const TriangleSetup::Edge& e : t.edge) {
    // C is the edge function at pixel 0 of the row and k its change per pixel; a pixel is inside
    // when C + k * x >= threshold. With C = -40, k = 16 and threshold 0 the span starts at ceil(40
    // / 16) = 3.
    int64_t C = e.dx * (Py - e.ya) - e.dy * (8 - e.xa);
    int64_t k = -16 * e.dy;
    if (k > 0) {
      lo = std::max(lo, ceilDiv(e.threshold - C, k));
    } else if (k < 0) {
      hi = std::min(hi, floorDiv(C - e.threshold, -k));
    } else if (C < e.threshold) {
      // A level edge with the row outside it empties the span for good: later edges only raise lo
      // or lower hi.
      lo = hi + 1;
    }
  }
  x = static_cast<int>(lo);
  n = lo > hi ? 0 : static_cast<int>(hi - lo + 1);
}

void triangleDepths(const TriangleSetup& t, int x, int py, int n, uint16_t* z) {
  double fx = x + 0.5 - t.fx0, fy = py + 0.5 - t.fy0;
  float z0 = t.plane[kZ].start(fx, fy), dz = t.plane[kZ].stepX();
  for (int i = 0; i < n; ++i) z[i] = toDepth(z0 + static_cast<float>(i) * dz);
}

void triangleColors(const TriangleSetup& t, int x, int py, int n, uint32_t* color) {
  const Plane* plane = t.plane;
  double fx = x + 0.5 - t.fx0, fy = py + 0.5 - t.fy0;
  float w0 = plane[kW].start(fx, fy), dw = plane[kW].stepX();
  float r0 = plane[kR].start(fx, fy), dr = plane[kR].stepX();
  float g0 = plane[kG].start(fx, fy), dg = plane[kG].stepX();
  float b0 = plane[kB].start(fx, fy), db = plane[kB].stepX();
  float a0 = plane[kA].start(fx, fy), da = plane[kA].stepX();
  for (int i = 0; i < n; ++i) {
    float fi = static_cast<float>(i);
    float w = t.perspective ? 1.0f / (w0 + fi * dw) : 1.0f;
    color[i] = packColor((r0 + fi * dr) * w, (g0 + fi * dg) * w, (b0 + fi * db) * w, (a0 + fi * da) * w);
  }
}

void triangleTexCoords(const TriangleSetup& t, int x, int py, int n, float* u, float* v, float* lod) {
  const Plane* plane = t.plane;
  double fx = x + 0.5 - t.fx0, fy = py + 0.5 - t.fy0;
  float s0 = plane[kS].start(fx, fy), ds = plane[kS].stepX();
  float t0 = plane[kT].start(fx, fy), dt = plane[kT].stepX();
  if (!t.perspective) {
    for (int i = 0; i < n; ++i) {
      u[i] = s0 + static_cast<float>(i) * ds;
      v[i] = t0 + static_cast<float>(i) * dt;
    }
    return;
  }
  float q0 = plane[kQ].start(fx, fy), dq = plane[kQ].stepX();
  float sy = static_cast<float>(plane[kS].gy), ty = static_cast<float>(plane[kT].gy);
  float qy = static_cast<float>(plane[kQ].gy);
  for (int i = 0; i < n; ++i) {
    float fi = static_cast<float>(i);
    float invQ = 1.0f / (q0 + fi * dq);
    float uu = (s0 + fi * ds) * invQ, vv = (t0 + fi * dt) * invQ;
    u[i] = uu;
    v[i] = vv;
    if (t.lodPerPixel) {
      // The quotient rule for u = s / q: with s = 6, q = 2, ds = 1 and dq = 0.5, u is 3 and dudx
      // is (1 - 1.5) / 2 = -0.25.
      float dudx = (ds - uu * dq) * invQ, dvdx = (dt - vv * dq) * invQ;
      float dudy = (sy - uu * qy) * invQ, dvdy = (ty - vv * qy) * invQ;
      float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
      lod[i] = lodFromRho2(rho2) + t.levelBias;
    }
  }
}

}  // namespace hh::ge

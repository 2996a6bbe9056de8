#include "handheld/ge/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "handheld/ge/rastermath.h"
#include "handheld/ge/texture.h"

namespace hh::ge {
using namespace rastermath;

void Rasterizer::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) {
  const RenderState& rs = *rs_;
  const ScreenVertex* v[3] = {&a, &b, &c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!finite2(*v[i])) return;
    X[i] = toFixed(clampCoord(v[i]->x));
    Y[i] = toFixed(clampCoord(v[i]->y));
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  int px0 = static_cast<int>(std::max<int64_t>(rs.clipX0, ceilDiv(minX - 8, 16)));
  int px1 = static_cast<int>(std::min<int64_t>(rs.clipX1 - 1, floorDiv(maxX - 8, 16)));
  int py0 = static_cast<int>(std::max<int64_t>(rs.clipY0, ceilDiv(minY - 8, 16)));
  int py1 = static_cast<int>(std::min<int64_t>(rs.clipY1 - 1, floorDiv(maxY - 8, 16)));
  if (px0 > px1 || py0 > py1) return;

  struct Edge {
    int64_t dx, dy, xa, ya, threshold;
  } edge[3];
  for (int k = 0; k < 3; ++k) {
    int p = k, q = (k + 1) % 3;
    Edge& e = edge[k];
    e.dx = X[q] - X[p];
    e.dy = Y[q] - Y[p];
    e.xa = X[p];
    e.ya = Y[p];
    // Top-left rule: pixels on a top or left edge belong to this triangle.
    e.threshold = (e.dy < 0 || (e.dy == 0 && e.dx > 0)) ? 0 : 1;
  }

  bool perspective = !through;
  bool needZ = rs.depthTest || rs.clearDepth || perspective;
  bool textured = rs.textured;
  float attr[3][kAttrs];
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& s = *v[i];
    float w = perspective ? s.rhw : 1.0f;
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
  bool colorConst =
      a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a && a.a == c.a;
  // Flat colour (and the clear's colour) is the last vertex's.
  uint32_t constColor = packColor(c.r, c.g, c.b, c.a);

  double fx0 = static_cast<double>(X[0]) / 16.0, fy0 = static_cast<double>(Y[0]) / 16.0;
  double ex1 = static_cast<double>(X[1]) / 16.0 - fx0, ey1 = static_cast<double>(Y[1]) / 16.0 - fy0;
  double ex2 = static_cast<double>(X[2]) / 16.0 - fx0, ey2 = static_cast<double>(Y[2]) / 16.0 - fy0;
  double inv = 1.0 / (ex1 * ey2 - ex2 * ey1);
  Plane plane[kAttrs];
  for (int k = 0; k < kAttrs; ++k) {
    if ((k >= kR && k <= kA && colorConst) || (k >= kS && !textured) || (k == kZ && !needZ)) continue;
    double d1 = static_cast<double>(attr[1][k]) - attr[0][k], d2 = static_cast<double>(attr[2][k]) - attr[0][k];
    plane[k].gx = (d1 * ey2 - d2 * ey1) * inv;
    plane[k].gy = (d2 * ex1 - d1 * ex2) * inv;
    plane[k].base = attr[0][k];
  }

  const TextureState* ts = textured ? ts_ : nullptr;
  bool lodPerPixel = false;
  float lodConst = 0.0f;
  if (ts) {
    if (ts->levelMode == tfx::kLevelConst) {
      lodConst = ts->levelBias;
    } else if (needsLod(*ts)) {
      if (perspective) {
        lodPerPixel = true;
      } else {
        double rx = plane[kS].gx * plane[kS].gx + plane[kT].gx * plane[kT].gx;
        double ry = plane[kS].gy * plane[kS].gy + plane[kT].gy * plane[kT].gy;
        lodConst = lodFromRho2(static_cast<float>(std::max(rx, ry))) + ts->levelBias;
      }
    }
  }

  for (int py = py0; py <= py1; ++py) {
    int64_t Py = 16 * static_cast<int64_t>(py) + 8;
    int64_t lo = px0, hi = px1;
    for (const Edge& e : edge) {
      int64_t C = e.dx * (Py - e.ya) - e.dy * (8 - e.xa);
      int64_t k = -16 * e.dy;
      if (k > 0) {
        lo = std::max(lo, ceilDiv(e.threshold - C, k));
      } else if (k < 0) {
        hi = std::min(hi, floorDiv(C - e.threshold, -k));
      } else if (C < e.threshold) {
        lo = hi + 1;
      }
    }
    if (lo > hi) continue;
    int x = static_cast<int>(lo), n = static_cast<int>(hi - lo + 1);
    fragments_ += static_cast<uint64_t>(n);
    double fx = x + 0.5 - fx0, fy = py + 0.5 - fy0;

    if (needZ) {
      float z0 = plane[kZ].start(fx, fy), dz = plane[kZ].stepX();
      for (int i = 0; i < n; ++i) z_[i] = toDepth(z0 + static_cast<float>(i) * dz);
    }
    if (rs.clearMode) {
      // Colour is flat here; depth may vary along the span.
      if (!rs.clearDepth) {
        writeClearSpan(rs, py, x, n, constColor, 0);
      } else {
        for (int i = 0; i < n; ++i) writeClearSpan(rs, py, x + i, 1, constColor, z_[i]);
      }
      continue;
    }

    float w0 = plane[kW].start(fx, fy), dw = plane[kW].stepX();
    if (!colorConst) {
      float r0 = plane[kR].start(fx, fy), dr = plane[kR].stepX();
      float g0 = plane[kG].start(fx, fy), dg = plane[kG].stepX();
      float b0 = plane[kB].start(fx, fy), db = plane[kB].stepX();
      float a0 = plane[kA].start(fx, fy), da = plane[kA].stepX();
      for (int i = 0; i < n; ++i) {
        float fi = static_cast<float>(i);
        float w = perspective ? 1.0f / (w0 + fi * dw) : 1.0f;
        color_[i] = packColor((r0 + fi * dr) * w, (g0 + fi * dg) * w, (b0 + fi * db) * w, (a0 + fi * da) * w);
      }
    }

    const uint32_t* out = color_;
    if (ts) {
      float s0 = plane[kS].start(fx, fy), ds = plane[kS].stepX();
      float t0 = plane[kT].start(fx, fy), dt = plane[kT].stepX();
      if (perspective) {
        float q0 = plane[kQ].start(fx, fy), dq = plane[kQ].stepX();
        float sy = static_cast<float>(plane[kS].gy), ty = static_cast<float>(plane[kT].gy);
        float qy = static_cast<float>(plane[kQ].gy);
        for (int i = 0; i < n; ++i) {
          float fi = static_cast<float>(i);
          float invQ = 1.0f / (q0 + fi * dq);
          float u = (s0 + fi * ds) * invQ, vv = (t0 + fi * dt) * invQ;
          u_[i] = u;
          v_[i] = vv;
          if (lodPerPixel) {
            float dudx = (ds - u * dq) * invQ, dvdx = (dt - vv * dq) * invQ;
            float dudy = (sy - u * qy) * invQ, dvdy = (ty - vv * qy) * invQ;
            float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
            lod_[i] = lodFromRho2(rho2) + ts->levelBias;
          }
        }
      } else {
        for (int i = 0; i < n; ++i) {
          u_[i] = s0 + static_cast<float>(i) * ds;
          v_[i] = t0 + static_cast<float>(i) * dt;
        }
      }
      sampleSpan(*ts, u_, v_, lodPerPixel ? lod_ : nullptr, lodConst, n, texel_);
      if (colorConst) {
        applyTextureFunctionConst(*ts, constColor, texel_, n);
        out = texel_;
      } else {
        applyTextureFunction(*ts, color_, texel_, n);
      }
    } else if (colorConst) {
      std::fill_n(color_, n, constColor);
    }
    writeSpan(rs, py, x, n, out, needZ ? z_ : nullptr, perspective);
  }
}

void Rasterizer::sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) {
  const RenderState& rs = *rs_;
  if (!finite2(a) || !finite2(b)) return;
  float xa = clampCoord(std::min(a.x, b.x)), xb = clampCoord(std::max(a.x, b.x));
  float ya = clampCoord(std::min(a.y, b.y)), yb = clampCoord(std::max(a.y, b.y));
  int px0 = std::max(rs.clipX0, ceilToInt(xa - 0.5f)), px1 = std::min(rs.clipX1, ceilToInt(xb - 0.5f));
  int py0 = std::max(rs.clipY0, ceilToInt(ya - 0.5f)), py1 = std::min(rs.clipY1, ceilToInt(yb - 0.5f));
  if (px0 >= px1 || py0 >= py1) return;
  int n = px1 - px0;
  fragments_ += static_cast<uint64_t>(n) * static_cast<uint64_t>(py1 - py0);
  uint32_t color = packColor(b.r, b.g, b.b, b.a);
  uint16_t z = toDepth(b.z);
  if (rs.clearMode) {
    for (int py = py0; py < py1; ++py) writeClearSpan(rs, py, px0, n, color, z);
    return;
  }
  bool needZ = rs.depthTest || !through;
  if (needZ) std::fill_n(z_, n, z);
  if (rs.textured) {
    spriteTextured(a, b, px0, px1, py0, py1, color, through);
    return;
  }
  std::fill_n(color_, n, color);
  for (int py = py0; py < py1; ++py) writeSpan(rs, py, px0, n, color_, needZ ? z_ : nullptr, !through);
}

void Rasterizer::spriteTextured(const ScreenVertex& a, const ScreenVertex& b, int px0, int px1, int py0, int py1,
                                uint32_t color, bool through) {
  const RenderState& rs = *rs_;
  const TextureState& t = *ts_;
  int n = px1 - px0;
  bool needZ = rs.depthTest || !through;
  const uint16_t* z = needZ ? z_ : nullptr;
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double dudx = dx != 0 ? (static_cast<double>(b.s) - a.s) / dx : 0.0;
  double dvdy = dy != 0 ? (static_cast<double>(b.t) - a.t) / dy : 0.0;
  float lod = 0.0f;
  if (t.levelMode == tfx::kLevelConst) {
    lod = t.levelBias;
  } else if (needsLod(t)) {
    lod = lodFromRho2(static_cast<float>(std::max(dudx * dudx, dvdy * dvdy))) + t.levelBias;
  }

  int level;
  bool linear;
  if (singleLevel(t, lod, level, linear)) {
    double su = std::ldexp(1.0, t.level[level].log2w - t.level[0].log2w);
    double sv = std::ldexp(1.0, t.level[level].log2h - t.level[0].log2h);
    double uc = (a.s + ((px0 + 0.5) - a.x) * dudx) * su, du = dudx * su;
    double vc = (a.t + ((py0 + 0.5) - a.y) * dvdy) * sv, dv = dvdy * sv;
    // Linear filtering that lands on texel centres, one texel per pixel,
    // reads single texels: the common case of a sprite blitted 1:1.
    bool centred = std::fabs(du) == 1.0 && std::fabs(dv) == 1.0 && uc - 0.5 == std::floor(uc - 0.5) &&
                   vc - 0.5 == std::floor(vc - 0.5);
    bool inRange = std::fabs(uc) < 1e9 && std::fabs(uc + du * n) < 1e9 && std::fabs(vc) < 1e9 &&
                   std::fabs(vc + dv * (py1 - py0)) < 1e9;
    if ((!linear || centred) && inRange) {
      int64_t u0 = static_cast<int64_t>(std::floor(uc * 65536.0));
      int64_t ustep = static_cast<int64_t>(std::floor(du * 65536.0 + 0.5));
      const TexLevel& tl = t.level[level];
      // An opaque 5650 picture copied 1:1 into a 5650 screen: the background.
      bool copy = t.format == psm::k5650 && rs.frameFormat == psm::k5650 && !rs.blend && !rs.alphaTest && !rs.dither &&
                  !rs.depthTest && through && t.function == tfx::kModulate && color == 0xFFFFFFFFu && !t.doubling &&
                  ustep == 65536 && (u0 >> 16) >= 0 && (u0 >> 16) + n <= tl.width;
      if (copy) {
        for (int py = py0; py < py1; ++py) {
          int y = static_cast<int>(std::floor(vc + (py - py0) * dv));
          y = t.clampV ? std::clamp(y, 0, tl.height - 1) : (y & (tl.height - 1));
          const uint8_t* src = tl.data + (static_cast<size_t>(y) * tl.bufferWidth + static_cast<size_t>(u0 >> 16)) * 2;
          std::memcpy(rs.frame + (static_cast<size_t>(py) * rs.frameStride + px0) * 2, src, static_cast<size_t>(n) * 2);
        }
        return;
      }
      // The game's sprite: indexed texels shown as their palette colours.
      bool fused = t.format == psm::kIndex8 && rs.fast != RenderState::kFastNone && through &&
                   t.function == tfx::kModulate && t.rgba && color == 0xFFFFFFFFu && !t.doubling &&
                   std::min(u0, u0 + ustep * (n - 1)) >= 0 && std::max(u0, u0 + ustep * (n - 1)) >> 16 < tl.width;
      if (fused) {
        for (int py = py0; py < py1; ++py) {
          int y = static_cast<int>(std::floor(vc + (py - py0) * dv));
          y = t.clampV ? std::clamp(y, 0, tl.height - 1) : (y & (tl.height - 1));
          writeIndexedRow5650(rs, t, tl.data + static_cast<size_t>(y) * tl.bufferWidth, u0, ustep, py, px0, n);
        }
        return;
      }
      for (int py = py0; py < py1; ++py) {
        int y = static_cast<int>(std::floor(vc + (py - py0) * dv));
        fetchRowNearest(t, level, y, u0, ustep, n, texel_);
        applyTextureFunctionConst(t, color, texel_, n);
        writeSpan(rs, py, px0, n, texel_, z, !through);
      }
      return;
    }
  }
  for (int py = py0; py < py1; ++py) {
    float vrow = static_cast<float>(a.t + ((py + 0.5) - a.y) * dvdy);
    for (int i = 0; i < n; ++i) {
      u_[i] = static_cast<float>(a.s + ((px0 + i + 0.5) - a.x) * dudx);
      v_[i] = vrow;
    }
    sampleSpan(t, u_, v_, nullptr, lod, n, texel_);
    applyTextureFunctionConst(t, color, texel_, n);
    writeSpan(rs, py, px0, n, texel_, z, !through);
  }
}

}  // namespace hh::ge

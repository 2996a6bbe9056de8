// The reference rasterizer's scan conversion of triangles and sprites.
#include "handheld/ge/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "handheld/ge/rastermath.h"
#include "handheld/ge/texture.h"
#include "handheld/ge/triangle.h"

namespace hh::ge {
using namespace rastermath;

// Draws row by row. Each row refills the member span buffers from index 0 in the order the stages
// need them: depths, colours, texture coordinates, texels, then the fragment stage. The rows run
// to t.py1 inclusive, unlike the half-open ranges in sprite().
void Rasterizer::triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, bool through) {
  const RenderState& rs = *rs_;
  // A null ts stands for untextured from here on, so the row loop tests the pointer and not
  // rs.textured.
  const TextureState* ts = rs.textured ? ts_ : nullptr;
  TriangleSetup t;
  if (!setUpTriangle(rs, ts, a, b, c, through, t)) return;
  for (int py = t.py0; py <= t.py1; ++py) {
    int x, n;
    triangleRow(t, py, x, n);
    if (n == 0) continue;
    // Counted before the fragment stage runs, so pixels that a test later rejects are in the total
    // as well.
    fragments_ += static_cast<uint64_t>(n);
    if (t.needZ) triangleDepths(t, x, py, n, z_);
    if (rs.clearMode) {
      // Colour is flat here; depth may vary along the span.
      if (!rs.clearDepth) {
        writeClearSpan(rs, py, x, n, t.constColor, 0);
      } else {
        // writeClearSpan takes one depth for its whole span, so a varying depth goes out one pixel
        // at a time.
        for (int i = 0; i < n; ++i) writeClearSpan(rs, py, x + i, 1, t.constColor, z_[i]);
      }
      continue;
    }
    if (!t.colorConst) triangleColors(t, x, py, n, color_);
    const uint32_t* out = color_;
    if (ts) {
      triangleTexCoords(t, x, py, n, u_, v_, lod_);
      sampleSpan(*ts, u_, v_, t.lodPerPixel ? lod_ : nullptr, t.lodConst, n, texel_);
      if (t.colorConst) {
        applyTextureFunctionConst(*ts, t.constColor, texel_, n);
        // With a constant colour color_ was not filled for this row and must not be read; the
        // result is in texel_. In the other branch out still points at color_, where that form has
        // to leave its result.
        out = texel_;
      } else {
        applyTextureFunction(*ts, color_, texel_, n);
      }
    } else if (t.colorConst) {
      std::fill_n(color_, n, t.constColor);
    }
    writeSpan(rs, py, x, n, out, t.needZ ? z_ : nullptr, t.perspective);
  }
}

// The corners may come in either order; colour and depth are flat and taken from b. A pixel is
// covered when its centre lies in [low edge, high edge): x from 10 to 12 gives ceil(9.5) = 10 and
// ceil(11.5) = 12, so pixels 10 and 11. Sprites sharing an edge therefore never draw a pixel
// twice.
void Rasterizer::sprite(const ScreenVertex& a, const ScreenVertex& b, bool through) {
  const RenderState& rs = *rs_;
  // NaN and infinity must go before the clamping and the conversion to int.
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
  // spriteTextured works out the same condition again and reads the z_ filled here, so the two
  // must change together.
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
  // Taken from the corners as given, not sorted, so a mirrored sprite gets a negative step: a.x =
  // 20, b.x = 10 with s from 0 to 10 gives dudx = -1, and pixel 10 samples u = (10.5 - 20) * -1 =
  // 9.5.
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double dudx = dx != 0 ? (static_cast<double>(b.s) - a.s) / dx : 0.0;
  double dvdy = dy != 0 ? (static_cast<double>(b.t) - a.t) / dy : 0.0;
  float lod = 0.0f;
  if (t.levelMode == tfx::kLevelConst) {
    lod = t.levelBias;
  } else if (needsLod(t)) {
    // u changes only along x and v only along y, so the larger squared step is enough.
    lod = lodFromRho2(static_cast<float>(std::max(dudx * dudx, dvdy * dvdy))) + t.levelBias;
  }

  int level;
  bool linear;
  if (singleLevel(t, lod, level, linear)) {
    // Level-0 texels to this level's: 256 wide at level 0 and 64 here gives 2^(6 - 8) = 0.25.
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
      // 16.16 fixed point; a step of half a texel is 32768. inRange keeps these products well
      // inside int64_t and the row numbers below inside int.
      int64_t u0 = static_cast<int64_t>(std::floor(uc * 65536.0));
      int64_t ustep = static_cast<int64_t>(std::floor(du * 65536.0 + 0.5));
      const TexLevel& tl = t.level[level];
      // An opaque 5650 picture copied 1:1 into a 5650 screen: the background.
      bool copy = t.format == psm::k5650 && rs.frameFormat == psm::k5650 && !rs.blend && !rs.alphaTest && !rs.dither &&
                  !rs.depthTest && through && t.function == tfx::kModulate && color == 0xFFFFFFFFu && !t.doubling &&
                  ustep == 65536 && (u0 >> 16) >= 0 && (u0 >> 16) + n <= tl.width;
      if (copy) {
        for (int py = py0; py < py1; ++py) {
          // Each row is computed from vc afresh, so no rounding error builds up down the sprite.
          int y = static_cast<int>(std::floor(vc + (py - py0) * dv));
          // The mask repeats the texture and needs a power-of-two height: with 64 rows, -1 becomes
          // 63.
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
      // The column bounds are checked at both ends because ustep may be negative; the row writer
      // is given no width or clamp choice of its own.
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
  // The general path, for linear filtering off the texel centres, for a lod that singleLevel does
  // not settle on one level, and for coordinates out of range.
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

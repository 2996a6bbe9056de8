#include "handheld/ge/fragment.h"

#include <algorithm>
#include <cstring>

#include "handheld/ge/texture.h"

namespace hh::ge {
namespace {

bool compare(int func, int a, int b) {
  switch (func) {
    case test::kNever: return false;
    case test::kAlways: return true;
    case test::kEqual: return a == b;
    case test::kNotEqual: return a != b;
    case test::kLess: return a < b;
    case test::kLessEqual: return a <= b;
    case test::kGreater: return a > b;
    default: return a >= b;
  }
}

uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }

uint16_t pack5650(uint32_t c) {
  return static_cast<uint16_t>((c & 0xFF) >> 3 | ((c >> 8) & 0xFF) >> 2 << 5 | ((c >> 16) & 0xFF) >> 3 << 11);
}

// The destination as 0xAABBGGRR; the alpha is the stencil bits widened.
uint32_t readPixel(const RenderState& rs, const uint8_t* p) {
  if (rs.frameFormat == psm::k8888) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  uint32_t v = static_cast<uint32_t>(p[0] | p[1] << 8);
  if (rs.frameFormat == psm::k5650) return decodeColor(psm::k5650, v) & 0xFFFFFF;
  return decodeColor(rs.frameFormat, v);
}

// Stores colour; the stencil (alpha) bits of the target stay as they were.
void storeColor(const RenderState& rs, uint8_t* p, uint32_t c) {
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (rs.frameFormat) {
    case psm::k8888: {
      uint32_t old;
      std::memcpy(&old, p, 4);
      uint32_t v = (old & 0xFF000000u) | (c & 0xFFFFFF);
      std::memcpy(p, &v, 4);
      return;
    }
    case psm::k5650: {
      uint16_t v = pack5650(c);
      std::memcpy(p, &v, 2);
      return;
    }
    case psm::k5551: {
      uint16_t v = static_cast<uint16_t>((p[0] | p[1] << 8) & 0x8000);
      v = static_cast<uint16_t>(v | r >> 3 | (g >> 3) << 5 | (b >> 3) << 10);
      std::memcpy(p, &v, 2);
      return;
    }
    default: {
      uint16_t v = static_cast<uint16_t>((p[0] | p[1] << 8) & 0xF000);
      v = static_cast<uint16_t>(v | r >> 4 | (g >> 4) << 4 | (b >> 4) << 8);
      std::memcpy(p, &v, 2);
      return;
    }
  }
}

uint32_t factor(int code, uint32_t other, uint32_t sa, uint32_t da, uint32_t fixed) {
  switch (code) {
    case blend::kOtherColor: return other;
    case blend::kOneMinusOtherColor: return 255 - other;
    case blend::kSrcAlpha: return sa;
    case blend::kOneMinusSrcAlpha: return 255 - sa;
    case blend::kDstAlpha: return da;
    case blend::kOneMinusDstAlpha: return 255 - da;
    case blend::kDoubleSrcAlpha: return 2 * sa;
    case blend::kDoubleOneMinusSrcAlpha: return 2 * (255 - sa);
    case blend::kDoubleDstAlpha: return 2 * da;
    case blend::kDoubleOneMinusDstAlpha: return 2 * (255 - da);
    default: return fixed;
  }
}

uint32_t blendPixel(const RenderState& rs, uint32_t s, uint32_t d) {
  uint32_t sa = s >> 24, da = d >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    int64_t v;
    switch (rs.blendOp) {
      case blend::kMin: v = std::min(sc, dc); break;
      case blend::kMax: v = std::max(sc, dc); break;
      case blend::kAbs: v = sc > dc ? sc - dc : dc - sc; break;
      default: {
        int64_t fs = factor(rs.blendSrc, dc, sa, da, (rs.fixA >> shift) & 0xFF);
        int64_t fd = factor(rs.blendDst, sc, sa, da, (rs.fixB >> shift) & 0xFF);
        int64_t ts = sc * fs, td = dc * fd;
        int64_t total = rs.blendOp == blend::kSubtract ? ts - td : rs.blendOp == blend::kReverseSubtract ? td - ts : ts + td;
        v = div255(static_cast<uint32_t>(std::clamp<int64_t>(total, 0, 255 * 255)));
        break;
      }
    }
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out | (s & 0xFF000000u);
}

uint32_t ditherPixel(const RenderState& rs, uint32_t c, int x, int y) {
  int d = rs.ditherMatrix[(y & 3) * 4 + (x & 3)];
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    int v = static_cast<int>((c >> shift) & 0xFF) + d;
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// The common sprite blend, source alpha over the destination, into 5650.
void blendOver5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint32_t s = color[i];
    uint32_t a = s >> 24;
    if (a == 0) continue;
    if (a == 255) {
      row[i] = pack5650(s);
      continue;
    }
    uint32_t d = row[i];
    uint32_t dr = widen5(d & 0x1F), dg = widen6((d >> 5) & 0x3F), db = widen5(d >> 11);
    uint32_t ia = 255 - a;
    uint32_t r = div255((s & 0xFF) * a + dr * ia);
    uint32_t g = div255(((s >> 8) & 0xFF) * a + dg * ia);
    uint32_t b = div255(((s >> 16) & 0xFF) * a + db * ia);
    row[i] = static_cast<uint16_t>(r >> 3 | (g >> 2) << 5 | (b >> 3) << 11);
  }
}

}  // namespace

void writeSpan(const RenderState& rs, int y, int x0, int n, const uint32_t* color, const uint16_t* z,
               bool checkRange) {
  uint8_t pass[kMaxSpan];
  std::memset(pass, 1, static_cast<size_t>(n));
  if (rs.alphaTest) {
    int ref = rs.alphaRef & rs.alphaMask;
    for (int i = 0; i < n; ++i) pass[i] = compare(rs.alphaFunc, static_cast<int>(color[i] >> 24) & rs.alphaMask, ref);
  }
  if (checkRange && z) {
    for (int i = 0; i < n; ++i)
      if (z[i] < rs.depthMin || z[i] > rs.depthMax) pass[i] = 0;
  }
  if (rs.depthTest && z) {
    uint16_t* zrow = rs.depth + static_cast<size_t>(y) * rs.depthStride + x0;
    for (int i = 0; i < n; ++i) {
      if (!pass[i]) continue;
      if (!compare(rs.depthFunc, z[i], zrow[i])) {
        pass[i] = 0;
      } else if (rs.depthWrite) {
        zrow[i] = z[i];
      }
    }
  }

  int bpp = rs.frameFormat == psm::k8888 ? 4 : 2;
  uint8_t* row = rs.frame + (static_cast<size_t>(y) * rs.frameStride + x0) * bpp;
  if (rs.frameFormat == psm::k5650 && !rs.dither) {
    uint16_t* row16 = reinterpret_cast<uint16_t*>(row);
    if (!rs.blend) {
      for (int i = 0; i < n; ++i)
        if (pass[i]) row16[i] = pack5650(color[i]);
      return;
    }
    if (rs.blendOp == blend::kAdd && rs.blendSrc == blend::kSrcAlpha && rs.blendDst == blend::kOneMinusSrcAlpha) {
      blendOver5650(row16, color, pass, n);
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint8_t* p = row + static_cast<size_t>(i) * bpp;
    uint32_t c = color[i];
    if (rs.blend) c = blendPixel(rs, c, readPixel(rs, p));
    if (rs.dither) c = ditherPixel(rs, c, x0 + i, y);
    storeColor(rs, p, c);
  }
}

void writeClearSpan(const RenderState& rs, int y, int x0, int n, uint32_t color, uint16_t z) {
  if (rs.clearDepth && rs.depth) {
    uint16_t* zrow = rs.depth + static_cast<size_t>(y) * rs.depthStride + x0;
    for (int i = 0; i < n; ++i) zrow[i] = z;
  }
  if (!rs.clearColor && !rs.clearStencil) return;
  int bpp = rs.frameFormat == psm::k8888 ? 4 : 2;
  uint8_t* row = rs.frame + (static_cast<size_t>(y) * rs.frameStride + x0) * bpp;
  uint32_t a = color >> 24;
  if (rs.frameFormat == psm::k8888) {
    uint32_t keep = (rs.clearColor ? 0 : 0xFFFFFF) | (rs.clearStencil ? 0 : 0xFF000000u);
    uint32_t put = (rs.clearColor ? color & 0xFFFFFF : 0) | (rs.clearStencil ? color & 0xFF000000u : 0);
    for (int i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, row + 4 * i, 4);
      v = (v & keep) | put;
      std::memcpy(row + 4 * i, &v, 4);
    }
    return;
  }
  uint16_t rgb, stencil, stencilMask;
  uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  switch (rs.frameFormat) {
    case psm::k5650:
      rgb = pack5650(color);
      stencil = stencilMask = 0;
      break;
    case psm::k5551:
      rgb = static_cast<uint16_t>(r >> 3 | (g >> 3) << 5 | (b >> 3) << 10);
      stencil = static_cast<uint16_t>((a >> 7) << 15);
      stencilMask = 0x8000;
      break;
    default:
      rgb = static_cast<uint16_t>(r >> 4 | (g >> 4) << 4 | (b >> 4) << 8);
      stencil = static_cast<uint16_t>((a >> 4) << 12);
      stencilMask = 0xF000;
      break;
  }
  uint16_t rgbMask = static_cast<uint16_t>(~stencilMask);
  uint16_t keep = static_cast<uint16_t>((rs.clearColor ? 0 : rgbMask) | (rs.clearStencil ? 0 : stencilMask));
  uint16_t put = static_cast<uint16_t>((rs.clearColor ? rgb : 0) | (rs.clearStencil ? stencil : 0));
  uint16_t* row16 = reinterpret_cast<uint16_t*>(row);
  for (int i = 0; i < n; ++i) row16[i] = static_cast<uint16_t>((row16[i] & keep) | put);
}

}  // namespace hh::ge

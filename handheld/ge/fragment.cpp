// The per-fragment tests, blending, dithering and stores of the rasterizer.
#include "handheld/ge/fragment.h"

#include <algorithm>
#include <cstring>

#include "handheld/ge/texture.h"

namespace hh::ge {
namespace {

// Copies the top bits into the freed low ones so the scale runs from 0 to 255 exactly: 31 gives
// 248 | 7 = 255 and 16 gives 128 | 4 = 132. Shifting the result back down returns the original
// value, so a channel that is read, left unchanged and packed again does not drift.
uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// Red goes to the low five bits, green to the middle six and blue to the top five. The low bits
// are cut off, not rounded, and the alpha is dropped. For 0xFF8040FF the fields are 31, 16 and 16,
// which makes 0x821F.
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
  // This format stores no alpha, so the mask forces it to 0; blend factors taken from destination
  // alpha then see 0, and their complements see 255.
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
      // The alpha in c, which blendPixel carries over from the source, is discarded here in favour
      // of the old one.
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
      // Only the top bit survives from the old pixel; the three five-bit channels are then or-ed
      // into the cleared bits below it.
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

// One channel's blend factor. other is that channel of the opposite operand: blendPixel passes the
// destination's for the source factor and the source's for the destination factor. The doubled
// codes reach 510, so products may exceed 255 * 255 and the caller has to clamp. Codes not listed
// take the fixed colour's channel.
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

// Blends the three colour channels one at a time and passes the source alpha through unblended.
// Minimum, maximum and absolute difference work on the raw channels and ignore both factors.
uint32_t blendPixel(const RenderState& rs, uint32_t s, uint32_t d) {
  uint32_t sa = s >> 24, da = d >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    int64_t v;
    switch (rs.blendOp) {
      case blend::kMin: v = std::min(sc, dc); break;
      case blend::kMax: v = std::max(sc, dc); break;
      // The channels are unsigned, so the larger must come first or the difference would wrap.
      case blend::kAbs: v = sc > dc ? sc - dc : dc - sc; break;
      default: {
        // Signed 64-bit arithmetic lets a subtraction go below zero, where the clamp can catch it
        // instead of it wrapping to a huge value.
        int64_t fs = factor(rs.blendSrc, dc, sa, da, (rs.fixA >> shift) & 0xFF);
        int64_t fd = factor(rs.blendDst, sc, sa, da, (rs.fixB >> shift) & 0xFF);
        int64_t ts = sc * fs, td = dc * fd;
        int64_t total = rs.blendOp == blend::kSubtract          ? ts - td
                        : rs.blendOp == blend::kReverseSubtract ? td - ts
                                                                : ts + td;
        // Clamping before the division limits the quotient to 0..255, so it cannot spill into the
        // next channel. A source channel of 200 with factor 510 gives 102000, which is held to
        // 65025 and becomes 255.
        v = div255(static_cast<uint32_t>(std::clamp<int64_t>(total, 0, 255 * 255)));
        break;
      }
    }
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out | (s & 0xFF000000u);
}

uint32_t ditherPixel(const RenderState& rs, uint32_t c, int x, int y) {
  // Indexed by the low two bits of the screen position, row first, so the 4x4 pattern stays fixed
  // to the screen however a primitive is cut into spans.
  int d = rs.ditherMatrix[(y & 3) * 4 + (x & 3)];
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    int v = static_cast<int>((c >> shift) & 0xFF) + d;
    // Without the clamp a sum past either end would corrupt the neighbouring channel: 250 + 7 must
    // give 255, not 257.
    out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return out;
}

// Alpha test of a whole span, the function chosen once.
void alphaTest(const RenderState& rs, const uint32_t* color, int n, uint8_t* pass) {
  // Both sides are masked, the reference once here and each pixel's alpha in the loop, so bits
  // outside the mask never affect the comparison.
  uint32_t mask = static_cast<uint32_t>(rs.alphaMask), ref = static_cast<uint32_t>(rs.alphaRef) & mask;
  // The lambda is generic, so each comparison gets its own loop and the switch is not repeated per
  // pixel.
  auto run = [&](auto op) {
    for (int i = 0; i < n; ++i) pass[i] = op((color[i] >> 24) & mask, ref);
  };
  switch (rs.alphaFunc) {
    case test::kNever: std::memset(pass, 0, static_cast<size_t>(n)); break;
    case test::kAlways: std::memset(pass, 1, static_cast<size_t>(n)); break;
    case test::kEqual: run([](uint32_t a, uint32_t b) { return a == b; }); break;
    case test::kNotEqual: run([](uint32_t a, uint32_t b) { return a != b; }); break;
    case test::kLess: run([](uint32_t a, uint32_t b) { return a < b; }); break;
    case test::kLessEqual: run([](uint32_t a, uint32_t b) { return a <= b; }); break;
    case test::kGreater: run([](uint32_t a, uint32_t b) { return a > b; }); break;
    default: run([](uint32_t a, uint32_t b) { return a >= b; }); break;
  }
}

// Source alpha over a 5650 destination, red, green and blue in 16-bit
// fields of one word: the same rounding as div255 on each channel.
inline __attribute__((always_inline)) uint16_t over5650(uint32_t s, uint16_t d) {
  uint64_t a = s >> 24, ia = 255 - a;
  uint64_t src =
      (s & 0xFF) | static_cast<uint64_t>((s >> 8) & 0xFF) << 16 | static_cast<uint64_t>((s >> 16) & 0xFF) << 32;
  uint64_t dst = widen5(d & 0x1F) | static_cast<uint64_t>(widen6((d >> 5) & 0x3F)) << 16 |
                 static_cast<uint64_t>(widen5(d >> 11)) << 32;
  constexpr uint64_t kLow = 0x000000FF00FF00FFull;
  // Each field holds at most 255 * 255 + 128 = 65153, because the two weights sum to 255, so
  // nothing carries into the field above and one multiplication serves three channels.
  uint64_t t = src * a + dst * ia + 0x0000008000800080ull;
  // Adding the field's own high byte before the shift turns a division by 256 into a rounded one
  // by 255. Red 255 at alpha 128 over black: 32640 + 128 = 32768, plus 128 is 32896, and the high
  // byte is 128.
  t = ((t + ((t >> 8) & kLow)) >> 8) & kLow;
  return static_cast<uint16_t>((t & 0xFF) >> 3 | ((t >> 16) & 0xFF) >> 2 << 5 | ((t >> 32) & 0xFF) >> 3 << 11);
}

// The common sprite blend, source alpha over the destination, into 5650.
void blendOver5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint32_t s = color[i];
    uint32_t a = s >> 24;
    // A shortcut that does not change the result: at alpha 0 the blend would give back the
    // destination, just as at 255 it gives the source.
    if (a == 0) continue;
    row[i] = a == 255 ? pack5650(s) : over5650(s, row[i]);
  }
}

// Twice source alpha against twice its complement, added, into 5650: the
// clamp and rounding of blendPixel on each channel.
void blendDoubleOver5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  // Alpha 0 cannot be skipped here as in blendOver5650, since the destination is then doubled
  // rather than kept.
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint32_t s = color[i];
    uint32_t sa = s >> 24, ia = 255 - sa;
    uint16_t d = row[i];
    // The sum is at most 130050 before the clamp, well within 32 bits. Source and destination both
    // 100 at alpha 64 give 2 * (6400 + 19100) = 51000, which divides to 200: equal colours come
    // out twice as bright.
    auto channel = [&](uint32_t sc, uint32_t dc) { return div255(std::min(2 * (sc * sa + dc * ia), 255u * 255u)); };
    uint32_t r = channel(s & 0xFF, widen5(d & 0x1F));
    uint32_t g = channel((s >> 8) & 0xFF, widen6((d >> 5) & 0x3F));
    uint32_t b = channel((s >> 16) & 0xFF, widen5(d >> 11));
    row[i] = pack5650(r | g << 8 | b << 16);
  }
}

// Source alpha over an 8888 destination, three channels in 16-bit fields:
// the same rounding as div255 on each; the destination keeps its alpha
// (stencil).
void blendOver8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  constexpr uint64_t kLow = 0x000000FF00FF00FFull;
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint32_t s = color[i];
    uint32_t a = s >> 24;
    if (a == 0) continue;
    uint8_t* p = row + static_cast<size_t>(i) * 4;
    uint32_t d;
    std::memcpy(&d, p, 4);
    uint32_t v;
    if (a == 255) {
      v = (d & 0xFF000000u) | (s & 0xFFFFFF);
    } else {
      // Green moves up 8 bits and blue 16, to start at bits 16 and 32; the casts come before the
      // shifts because blue would otherwise fall off a 32-bit word.
      uint64_t src = (s & 0xFF) | static_cast<uint64_t>(s & 0xFF00) << 8 | static_cast<uint64_t>(s & 0xFF0000) << 16;
      uint64_t dst = (d & 0xFF) | static_cast<uint64_t>(d & 0xFF00) << 8 | static_cast<uint64_t>(d & 0xFF0000) << 16;
      uint64_t t = src * a + dst * (255 - a) + 0x0000008000800080ull;
      t = ((t + ((t >> 8) & kLow)) >> 8) & kLow;
      v = (d & 0xFF000000u) | static_cast<uint32_t>(t & 0xFF) | static_cast<uint32_t>((t >> 16) & 0xFF) << 8 |
          static_cast<uint32_t>((t >> 32) & 0xFF) << 16;
    }
    std::memcpy(p, &v, 4);
  }
}

// Handles the two modes that rs.fast can name, replacing or blending by source alpha, in a single
// pass without a pass mask. A false return means nothing was written and writeSpan must do the
// span itself. It reads and writes no depth.
bool writeSpanFast5650(const RenderState& rs, int y, int x0, int n, const uint32_t* color) {
  if (rs.fast == RenderState::kFastNone) return false;
  uint16_t* row = reinterpret_cast<uint16_t*>(rs.frame) + static_cast<size_t>(y) * rs.frameStride + x0;
  bool tested = rs.fastTested;
  uint32_t threshold = rs.fastThreshold;
  if (rs.fast == RenderState::kFastReplace) {
    for (int i = 0; i < n; ++i) {
      uint32_t s = color[i];
      // The flag is needed as well as the threshold: the comparison includes equality, so even a
      // threshold of 0 would drop pixels of alpha 0 when no test is wanted.
      if (tested && (s >> 24) <= threshold) continue;
      row[i] = pack5650(s);
    }
    return true;
  }
  for (int i = 0; i < n; ++i) {
    uint32_t s = color[i];
    uint32_t a = s >> 24;
    // No flag is needed when blending, since a threshold of 0 drops only pixels that would leave
    // the destination as it is.
    if (a <= threshold) continue;
    row[i] = a == 255 ? pack5650(s) : over5650(s, row[i]);
  }
  return true;
}

}  // namespace

// Tests narrow a per-pixel mask in the order alpha, depth range, depth; then the surviving pixels
// are stored by the first loop that fits the format and blend, or by the general one. n must not
// exceed kMaxSpan, the size of the mask. A null z skips both depth steps.
void writeSpan(const RenderState& rs, int y, int x0, int n, const uint32_t* color, const uint16_t* z, bool checkRange) {
  // A range check needs the mask, which the fast path does not have, so such spans take the long
  // way.
  if (!(checkRange && z) && writeSpanFast5650(rs, y, x0, n, color)) return;
  uint8_t pass[kMaxSpan];
  if (rs.alphaTest) {
    alphaTest(rs, color, n, pass);
  } else {
    std::memset(pass, 1, static_cast<size_t>(n));
  }
  if (checkRange && z) {
    for (int i = 0; i < n; ++i)
      if (z[i] < rs.depthMin || z[i] > rs.depthMax) pass[i] = 0;
  }
  if (rs.depthTest && z) {
    uint16_t* zrow = rs.depth + static_cast<size_t>(y) * rs.depthStride + x0;
    for (int i = 0; i < n; ++i) {
      if (!pass[i]) continue;
      if (!passesTest(rs.depthFunc, z[i], zrow[i])) {
        pass[i] = 0;
      } else if (rs.depthWrite) {
        // Stored depth changes only for pixels that also passed the earlier tests, and only while
        // the depth test is on, because this write sits inside it.
        zrow[i] = z[i];
      }
    }
  }

  int bpp = rs.frameFormat == psm::k8888 ? 4 : 2;
  // The stride counts pixels, so the whole offset is scaled by the pixel size.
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
    if (rs.blendOp == blend::kAdd && rs.blendSrc == blend::kDoubleSrcAlpha &&
        rs.blendDst == blend::kDoubleOneMinusSrcAlpha) {
      blendDoubleOver5650(row16, color, pass, n);
      return;
    }
  }
  if (rs.frameFormat == psm::k8888 && !rs.dither && rs.blend && rs.blendOp == blend::kAdd &&
      rs.blendSrc == blend::kSrcAlpha && rs.blendDst == blend::kOneMinusSrcAlpha) {
    blendOver8888(row, color, pass, n);
    return;
  }
  // The general case: blend against the stored pixel, then dither, then reduce to the target
  // format. Dithering has to come before the reduction, which cuts off the low bits it acts on.
  for (int i = 0; i < n; ++i) {
    if (!pass[i]) continue;
    uint8_t* p = row + static_cast<size_t>(i) * bpp;
    uint32_t c = color[i];
    if (rs.blend) c = blendPixel(rs, c, readPixel(rs, p));
    if (rs.dither) c = ditherPixel(rs, c, x0 + i, y);
    storeColor(rs, p, c);
  }
}

void writeIndexedRow5650(const RenderState& rs, const TextureState& t, const uint8_t* texels, int64_t u0, int64_t du,
                         int y, int x0, int n) {
  uint16_t* row = reinterpret_cast<uint16_t*>(rs.frame) + static_cast<size_t>(y) * rs.frameStride + x0;
  bool tested = rs.fastTested;
  uint32_t threshold = rs.fastThreshold;
  if (rs.fast == RenderState::kFastReplace) {
    for (int i = 0; i < n; ++i, u0 += du) {
      uint8_t v = texels[u0 >> 16];
      if (tested && (t.lut[v] >> 24) <= threshold) continue;
      row[i] = t.lut5650[v];
    }
    return;
  }
  auto over = [&](int i, uint8_t v) {
    uint32_t s = t.lut[v];
    uint32_t a = s >> 24;
    if (a <= threshold) return;
    row[i] = a == 255 ? t.lut5650[v] : over5650(s, row[i]);
  };
  if (du == 65536) {  // one texel per pixel, the usual case
    // With a step of exactly one the fraction never changes, so the whole part can be taken once
    // and the indices read in sequence.
    const uint8_t* p = texels + (u0 >> 16);
    for (int i = 0; i < n; ++i) over(i, p[i]);
    return;
  }
  for (int i = 0; i < n; ++i, u0 += du) over(i, texels[u0 >> 16]);
}

// Reduces a clear to two masks, applied as (old & keep) | put. The two never share a bit: whatever
// is not cleared is in keep and is zero in put. Clearing only the colour of a 5551 target gives a
// keep of 0x8000 and the packed colour as put.
ClearWord clearWord(const RenderState& rs, uint32_t color) {
  if (rs.frameFormat == psm::k8888) {
    uint32_t keep = (rs.clearColor ? 0 : 0xFFFFFF) | (rs.clearStencil ? 0 : 0xFF000000u);
    uint32_t put = (rs.clearColor ? color & 0xFFFFFF : 0) | (rs.clearStencil ? color & 0xFF000000u : 0);
    return {keep, put};
  }
  uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF, a = color >> 24;
  uint32_t rgb, stencil, stencilMask;
  switch (rs.frameFormat) {
    case psm::k5650:
      rgb = pack5650(color);
      // With no stencil bits, a colour clear always has keep 0, and a stencil-only clear keeps all
      // 16 bits and changes nothing.
      stencil = stencilMask = 0;
      break;
    case psm::k5551:
      rgb = r >> 3 | (g >> 3) << 5 | (b >> 3) << 10;
      stencil = (a >> 7) << 15;
      stencilMask = 0x8000;
      break;
    default:
      rgb = r >> 4 | (g >> 4) << 4 | (b >> 4) << 8;
      stencil = (a >> 4) << 12;
      stencilMask = 0xF000;
      break;
  }
  uint32_t rgbMask = 0xFFFF & ~stencilMask;
  uint32_t keep = (rs.clearColor ? 0 : rgbMask) | (rs.clearStencil ? 0 : stencilMask);
  uint32_t put = (rs.clearColor ? rgb : 0) | (rs.clearStencil ? stencil : 0);
  return {keep, put};
}

void writeClearSpan(const RenderState& rs, int y, int x0, int n, uint32_t color, uint16_t z) {
  // Depth is filled before the early return below, so a clear of depth alone still takes effect.
  if (rs.clearDepth && rs.depth) {
    std::fill_n(rs.depth + static_cast<size_t>(y) * rs.depthStride + x0, n, z);
  }
  if (!rs.clearColor && !rs.clearStencil) return;
  ClearWord w = clearWord(rs, color);
  if (rs.frameFormat == psm::k8888) {
    uint8_t* row = rs.frame + (static_cast<size_t>(y) * rs.frameStride + x0) * 4;
    // Nothing of the old pixels is kept, so they need not be read and a plain fill will do.
    if (w.keep == 0) {
      std::fill_n(reinterpret_cast<uint32_t*>(row), n, w.put);
      return;
    }
    for (int i = 0; i < n; ++i) {
      uint32_t v;
      std::memcpy(&v, row + 4 * i, 4);
      v = (v & w.keep) | w.put;
      std::memcpy(row + 4 * i, &v, 4);
    }
    return;
  }
  uint16_t* row16 = reinterpret_cast<uint16_t*>(rs.frame) + static_cast<size_t>(y) * rs.frameStride + x0;
  if (w.keep == 0) {
    std::fill_n(row16, n, static_cast<uint16_t>(w.put));
    return;
  }
  for (int i = 0; i < n; ++i) row16[i] = static_cast<uint16_t>((row16[i] & w.keep) | w.put);
}

}  // namespace hh::ge

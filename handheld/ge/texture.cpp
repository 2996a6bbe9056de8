// Texel fetching, filtering and the texture functions.
#include "handheld/ge/texture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "handheld/ge/spans.h"

namespace hh::ge {
namespace {

// Turns texel coordinates into colours and mixes them with fragment colours, working from a
// decoded TextureState that it only reads. sampleSpan asks singleLevel whether one level and
// filter serve a run of pixels; if so the run goes to a loop or kernel specialised by format,
// otherwise sampleOne handles pixels singly and may blend two levels. Both routes read texels
// through the same layouts and weights, so a change to one must be matched in the other. The
// texture functions are a separate step, run on sampled texels. Levels in repeat mode need
// power-of-two sizes, because wrap masks with size - 1.
int bitsOf(int format) {
  switch (format) {
    case psm::k8888:
    case psm::kIndex32: return 32;
    case psm::kIndex4: return 4;
    case psm::kIndex8: return 8;
    default: return 16;
  }
}

// Built byte by byte, so p may have any alignment and the low byte comes first on any host.
uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// memcpy allows any alignment but keeps the host's byte order, so 8888 texels come out as
// 0xAABBGGRR on a little-endian host.
uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Byte offset of the byte holding texel (x, y); for 4-bit texels the byte
// holds x and its neighbour.
size_t texelByte(const TexLevel& l, int x, int y, int bits) {
  // The index is widened to size_t before it is scaled to bits. With 4-bit texels and a buffer
  // width of 16, texel (5, 1) is number 21, and 21 * 4 / 8 gives byte 10, which holds texels 20
  // and 21. Callers then pick the half by whether x is odd.
  return (static_cast<size_t>(y) * l.bufferWidth + static_cast<size_t>(x)) * static_cast<size_t>(bits) / 8;
}

// decodeColor sets the alpha of a 5650 colour to 255; it is masked off so that the block's own
// alpha can be ORed in.
uint32_t rgb5650(uint32_t v) { return decodeColor(psm::k5650, v) & 0xFFFFFF; }

// Each 4x4 block takes 16 bytes: 8 of 4-bit alphas, two 5650 colours, then 32 bits of 2-bit codes.
// Texel (5, 2) lies in the second block of its row with i = 2 * 4 + 1 = 9, so its alpha is bits
// 36-39 and its code bits 18-19.
uint32_t fetchDxt3(const TexLevel& l, int x, int y) {
  size_t blocksPerRow = (static_cast<size_t>(l.bufferWidth) + 3) / 4;
  const uint8_t* b = l.data + ((static_cast<size_t>(y) / 4) * blocksPerRow + static_cast<size_t>(x) / 4) * 16;
  int i = (y & 3) * 4 + (x & 3);
  uint64_t alpha;
  std::memcpy(&alpha, b, 8);
  uint32_t a = static_cast<uint32_t>((alpha >> (4 * i)) & 0xF) * 17;
  uint32_t c0 = rgb5650(load16(b + 8)), c1 = rgb5650(load16(b + 10));
  uint32_t code = (load32(b + 12) >> (2 * i)) & 3;
  uint32_t c;
  if (code < 2) {
    c = code == 0 ? c0 : c1;
  } else {
    c = 0;
    for (int s = 0; s < 24; s += 8) {
      uint32_t p = (c0 >> s) & 0xFF, q = (c1 >> s) & 0xFF;
      // Codes 2 and 3 lie a third and two thirds of the way from c0 to c1, rounded down: for p =
      // 255 and q = 0 they give 170 and 85. The order of c0 and c1 makes no difference to the
      // codes' meaning.
      uint32_t m = code == 2 ? (2 * p + q) / 3 : (p + 2 * q) / 3;
      c |= m << s;
    }
  }
  return c | a << 24;
}

// u, v in texels of level k.
uint32_t sampleNearest(const TextureState& t, int k, float u, float v) {
  const TexLevel& l = t.level[k];
  return fetchTexel(t, l, wrap(floorToInt(u), l.width, t.clampU), wrap(floorToInt(v), l.height, t.clampV));
}

// Bilinear weights in 1/256, two channels per 64-bit word in 32-bit lanes:
// each lane stays below 2^24, so no lane carries into the next.
inline uint32_t lerp4(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
  auto even = [](uint32_t c) { return static_cast<uint64_t>(c & 0xFF) | static_cast<uint64_t>(c & 0xFF0000) << 16; };
  auto odd = [](uint32_t c) {
    return static_cast<uint64_t>((c >> 8) & 0xFF) | static_cast<uint64_t>((c >> 24) & 0xFF) << 32;
  };
  uint64_t gx = 256 - fx, gy = 256 - fy;
  // Rows are blended across first, then down. The weights of each pair add up to 256, so a lane
  // holds at most 255 * 256 after the first step and 255 * 65536 after the second. Values 200 and
  // 100 with fx = 64 and fy = 0 give 44800, then 44800 * 256 >> 16 = 175.
  uint64_t te = even(c00) * gx + even(c10) * fx, be = even(c01) * gx + even(c11) * fx;
  uint64_t to = odd(c00) * gx + odd(c10) * fx, bo = odd(c01) * gx + odd(c11) * fx;
  uint64_t re = (te * gy + be * fy) >> 16, ro = (to * gy + bo * fy) >> 16;
  // The shift by 16 moves the high lane's fraction bits into the upper half of the low lane, so
  // each channel must be masked before it is put back in place.
  return static_cast<uint32_t>((re & 0xFF) | ((re >> 32) & 0xFF) << 16 | (ro & 0xFF) << 8 | ((ro >> 32) & 0xFF) << 24);
}

uint32_t sampleLinear(const TextureState& t, int k, float u, float v) {
  const TexLevel& l = t.level[k];
  // Texel centres lie at .5, so half a texel is taken off: u = 3.5 gives texel 3 with weight 0 for
  // its neighbour, and u = 4.0 gives x0 = 3 with fx = 128, an even mix of texels 3 and 4.
  float uu = u - 0.5f, vv = v - 0.5f;
  int x0 = floorToInt(uu), y0 = floorToInt(vv);
  uint32_t fx = fraction256(uu, x0), fy = fraction256(vv, y0);
  // The two neighbours are wrapped separately. In a repeating level of width 8, u = 0.25 gives x0
  // = -1, which blends texel 7 with texel 0; when clamped, both become texel 0.
  int xa = wrap(x0, l.width, t.clampU), xb = wrap(x0 + 1, l.width, t.clampU);
  int ya = wrap(y0, l.height, t.clampV), yb = wrap(y0 + 1, l.height, t.clampV);
  return lerp4(fetchTexel(t, l, xa, ya), fetchTexel(t, l, xb, ya), fetchTexel(t, l, xa, yb), fetchTexel(t, l, xb, yb),
               fx, fy);
}

uint32_t sampleLevel(const TextureState& t, int k, bool linear, float u, float v) {
  // Levels need not halve (a level may repeat the one before), so scale by
  // each level's own size.
  float su = u, sv = v;
  // The differences of the logarithms give the scale as a power of two: from a level 0 of width
  // 256 to a level of width 64, dw = 6 - 8 = -2 and u is multiplied by 0.25.
  int dw = t.level[k].log2w - t.level[0].log2w, dh = t.level[k].log2h - t.level[0].log2h;
  if (dw) su = u * (dw > 0 ? static_cast<float>(1 << dw) : 1.0f / static_cast<float>(1 << -dw));
  if (dh) sv = v * (dh > 0 ? static_cast<float>(1 << dh) : 1.0f / static_cast<float>(1 << -dh));
  return linear ? sampleLinear(t, k, su, sv) : sampleNearest(t, k, su, sv);
}

uint32_t sampleOne(const TextureState& t, float u, float v, float lod) {
  // Written as a negation so that a NaN also takes this branch. Magnification stays on level 0 and
  // uses magFilter, whatever minFilter says.
  if (!(lod > 0.0f)) return sampleLevel(t, 0, t.magFilter != 0, u, v);
  bool linear = (t.minFilter & 1) != 0;
  if (t.minFilter < tfx::kNearestMipNearest || t.levels == 1) return sampleLevel(t, 0, linear, u, v);
  int last = t.levels - 1;
  if (t.minFilter <= tfx::kLinearMipNearest) {
    // Rounds to the nearest level: 1.4 samples level 1 and 1.5 level 2, held to the last level
    // there is.
    int k = std::min(last, floorToInt(lod + 0.5f));
    return sampleLevel(t, k, linear, u, v);
  }
  // With four levels and lod = 2.25, k is 2 and f is 64, so the result is three quarters of level
  // 2 and one quarter of level 3. From the last level on there is nothing to blend with.
  int k = floorToInt(lod);
  if (k >= last) return sampleLevel(t, last, linear, u, v);
  uint32_t f = fraction256(lod, k);
  uint32_t a = sampleLevel(t, k, linear, u, v), b = sampleLevel(t, k + 1, linear, u, v);
  // The pair is passed as both rows with fy = 0, which makes lerp4 a plain blend from a to b.
  return lerp4(a, b, a, b, f, 0);
}

// Fn is the texture function, fixed per span; any value the switch below
// does not name modulates.
template <int Fn>
inline uint32_t combine(const TextureState& t, uint32_t f, uint32_t x) {
  uint32_t fr = f & 0xFF, fg = (f >> 8) & 0xFF, fb = (f >> 16) & 0xFF, fa = f >> 24;
  uint32_t tr = x & 0xFF, tg = (x >> 8) & 0xFF, tb = (x >> 16) & 0xFF, ta = x >> 24;
  uint32_t r, g, b, a;
  switch (Fn) {
    case tfx::kDecal:
      if (t.rgba) {
        // The two weights add up to 255, so the sum never exceeds 255 * 255, the range in which
        // div255 is exact. The fragment's alpha is kept.
        r = div255(tr * ta + fr * (255 - ta));
        g = div255(tg * ta + fg * (255 - ta));
        b = div255(tb * ta + fb * (255 - ta));
      } else {
        r = tr, g = tg, b = tb;
      }
      a = fa;
      break;
    case tfx::kBlend: {
      // The texel's colour serves as a weight per channel: 0 keeps the fragment's channel and 255
      // replaces it with the environment colour's.
      uint32_t er = t.envColor & 0xFF, eg = (t.envColor >> 8) & 0xFF, eb = (t.envColor >> 16) & 0xFF;
      r = div255(fr * (255 - tr) + er * tr);
      g = div255(fg * (255 - tg) + eg * tg);
      b = div255(fb * (255 - tb) + eb * tb);
      a = t.rgba ? div255(ta * fa) : fa;
      break;
    }
    case tfx::kReplace:
      r = tr, g = tg, b = tb;
      a = t.rgba ? ta : fa;
      break;
    case tfx::kAdd:
      r = std::min(255u, fr + tr);
      g = std::min(255u, fg + tg);
      b = std::min(255u, fb + tb);
      a = t.rgba ? div255(ta * fa) : fa;
      break;
    default:  // modulate
      r = div255(tr * fr);
      g = div255(tg * fg);
      b = div255(tb * fb);
      a = t.rgba ? div255(ta * fa) : fa;
      break;
  }
  // Doubling comes after the function and leaves alpha alone: a channel of 100 becomes 200, one of
  // 140 is held at 255.
  if (t.doubling) {
    r = std::min(255u, 2 * r);
    g = std::min(255u, 2 * g);
    b = std::min(255u, 2 * b);
  }
  return r | g << 8 | b << 16 | a << 24;
}

// Calls body with the texture function as a constant.
template <class Body>
void withFunction(const TextureState& t, Body body) {
  // The value is passed as a type, so body can use fn() as a template argument and the switch runs
  // once per span instead of once per pixel.
  switch (t.function) {
    case tfx::kDecal: body(std::integral_constant<int, tfx::kDecal>{}); return;
    case tfx::kBlend: body(std::integral_constant<int, tfx::kBlend>{}); return;
    case tfx::kReplace: body(std::integral_constant<int, tfx::kReplace>{}); return;
    case tfx::kAdd: body(std::integral_constant<int, tfx::kAdd>{}); return;
    default: body(std::integral_constant<int, tfx::kModulate>{}); return;
  }
}

// fetchTexel with the format fixed; F < 0 leaves it to fetchTexel.
template <int F>
inline uint32_t fetchAs(const TextureState& t, const TexLevel& l, int x, int y) {
  size_t i = static_cast<size_t>(y) * l.bufferWidth + static_cast<size_t>(x);
  if constexpr (F == psm::k8888) {
    return load32(l.data + i * 4);
  } else if constexpr (F == psm::k5650 || F == psm::k5551 || F == psm::k4444) {
    return decodeColor(F, load16(l.data + i * 2));
  } else if constexpr (F == psm::kIndex8) {
    return t.lut[l.data[i]];
  } else if constexpr (F == psm::kIndex4) {
    // Even x is the low half of the byte and odd x the high half, as in fetchTexel; both must
    // agree or spans and single pixels would differ.
    uint8_t b = l.data[i * 4 / 8];
    return t.lut[(x & 1) ? b >> 4 : b & 0xF];
  } else {
    return fetchTexel(t, l, x, y);
  }
}

// sampleLevel over a span, one level and filter for all of it.
// fast: the fast path's, which may hand the span to a kernel.
template <int F, bool Linear>
void sampleLevelSpan(const TextureState& t, int k, const float* u, const float* v, int n, uint32_t* out, bool fast) {
  const TexLevel& l = t.level[k];
  int dw = l.log2w - t.level[0].log2w, dh = l.log2h - t.level[0].log2h;
  float mu = dw > 0 ? static_cast<float>(1 << dw) : 1.0f / static_cast<float>(1 << -dw);
  float mv = dh > 0 ? static_cast<float>(1 << dh) : 1.0f / static_cast<float>(1 << -dh);
  bool clampU = t.clampU, clampV = t.clampV;
  if constexpr (F >= 0) {
    // The kernel pointer may be null, and then the loops below do the work. Formats that come in
    // as F = -1 are not offered to a kernel.
    if (auto kernel = fast ? spanKernels().sampleLevel : nullptr) {
      // A scale of 1 leaves a coordinate as it is: the kernel always scales.
      SampleLevel s{l.data, t.lut, F, l.width, l.height, l.bufferWidth, clampU, clampV, dw ? mu : 1.0f, dh ? mv : 1.0f};
      kernel(s, Linear, u, v, n, out);
      return;
    }
  }
  if constexpr (Linear) {
    // A sprite's row shares one v: its rows and weight are found once.
    bool rowV = n > 0;
    // An empty span leaves rowV false, so v[0] is not read below. A NaN after the first pixel
    // compares unequal and sends the span to the general loop.
    for (int i = 1; i < n && rowV; ++i) rowV = v[i] == v[0];
    if (rowV) {
      float vv = (dh ? v[0] * mv : v[0]) - 0.5f;
      int y0 = floorToInt(vv);
      uint32_t fy = fraction256(vv, y0);
      int ya = wrap(y0, l.height, clampV), yb = wrap(y0 + 1, l.height, clampV);
      for (int i = 0; i < n; ++i) {
        float uu = (dw ? u[i] * mu : u[i]) - 0.5f;
        int x0 = floorToInt(uu);
        uint32_t fx = fraction256(uu, x0);
        int xa = wrap(x0, l.width, clampU);
        uint32_t c00 = fetchAs<F>(t, l, xa, ya);
        // With both weights 0, lerp4 would return c00 unchanged (c00 * 256 * 256 >> 16), so the
        // other three fetches can be left out.
        if ((fx | fy) == 0) {
          out[i] = c00;
          continue;
        }
        int xb = wrap(x0 + 1, l.width, clampU);
        uint32_t c10 = fetchAs<F>(t, l, xb, ya);
        // With no weight on the second row its texels do not count.
        out[i] = fy == 0 ? lerp4(c00, c10, c00, c10, fx, 0)
                         : lerp4(c00, c10, fetchAs<F>(t, l, xa, yb), fetchAs<F>(t, l, xb, yb), fx, fy);
      }
      return;
    }
  }
  for (int i = 0; i < n; ++i) {
    float su = dw ? u[i] * mu : u[i], sv = dh ? v[i] * mv : v[i];
    if constexpr (!Linear) {
      out[i] = fetchAs<F>(t, l, wrap(floorToInt(su), l.width, clampU), wrap(floorToInt(sv), l.height, clampV));
    } else {
      float uu = su - 0.5f, vv = sv - 0.5f;
      int x0 = floorToInt(uu), y0 = floorToInt(vv);
      uint32_t fx = fraction256(uu, x0), fy = fraction256(vv, y0);
      int xa = wrap(x0, l.width, clampU), ya = wrap(y0, l.height, clampV);
      uint32_t c00 = fetchAs<F>(t, l, xa, ya);
      if ((fx | fy) == 0) {  // on a texel centre: the weights keep c00 alone
        out[i] = c00;
        continue;
      }
      int xb = wrap(x0 + 1, l.width, clampU), yb = wrap(y0 + 1, l.height, clampV);
      out[i] = lerp4(c00, fetchAs<F>(t, l, xb, ya), fetchAs<F>(t, l, xa, yb), fetchAs<F>(t, l, xb, yb), fx, fy);
    }
  }
}

template <bool Linear>
void sampleLevelSpanAny(const TextureState& t, int k, const float* u, const float* v, int n, uint32_t* out, bool fast) {
  // Turns the run-time format into a template argument once per span. DXT3 and the 16- and 32-bit
  // indices fall to -1, which reads through fetchTexel.
  switch (t.format) {
    case psm::k8888: sampleLevelSpan<psm::k8888, Linear>(t, k, u, v, n, out, fast); return;
    case psm::k5650: sampleLevelSpan<psm::k5650, Linear>(t, k, u, v, n, out, fast); return;
    case psm::k5551: sampleLevelSpan<psm::k5551, Linear>(t, k, u, v, n, out, fast); return;
    case psm::k4444: sampleLevelSpan<psm::k4444, Linear>(t, k, u, v, n, out, fast); return;
    case psm::kIndex8: sampleLevelSpan<psm::kIndex8, Linear>(t, k, u, v, n, out, fast); return;
    case psm::kIndex4: sampleLevelSpan<psm::kIndex4, Linear>(t, k, u, v, n, out, fast); return;
    default: sampleLevelSpan<-1, Linear>(t, k, u, v, n, out, fast); return;
  }
}

// The one-level sampler for a filter known only at run time.
void sampleLevelSpanOf(bool linear, const TextureState& t, int k, const float* u, const float* v, int n, uint32_t* out,
                       bool fast) {
  if (linear) {
    sampleLevelSpanAny<true>(t, k, u, v, n, out, fast);
  } else {
    sampleLevelSpanAny<false>(t, k, u, v, n, out, fast);
  }
}

}  // namespace

uint32_t fetchTexel(const TextureState& t, const TexLevel& l, int x, int y) {
  switch (t.format) {
    case psm::kDxt3: return fetchDxt3(l, x, y);
    case psm::kIndex4: {
      uint8_t b = l.data[texelByte(l, x, y, 4)];
      return t.lut[(x & 1) ? b >> 4 : b & 0xF];
    }
    case psm::kIndex8: return t.lut[l.data[texelByte(l, x, y, 8)]];
    case psm::kIndex16:
    case psm::kIndex32: {
      const uint8_t* p = l.data + texelByte(l, x, y, bitsOf(t.format));
      uint32_t raw = t.format == psm::kIndex16 ? load16(p) : load32(p);
      // The start is ORed in as a multiple of 16, not added: with shift 0, mask 0xFF and start 1,
      // a raw value of 3 picks entry 19, and so does 19 itself. The final mask keeps the index
      // within the 512 entries of clutColor.
      return t.clutColor[(((raw >> t.clutShift) & static_cast<uint32_t>(t.clutMask)) | t.clutStart << 4) & 511];
    }
    case psm::k8888: return load32(l.data + texelByte(l, x, y, 32));
    default: return decodeColor(t.format, load16(l.data + texelByte(l, x, y, 16)));
  }
}

void fetchRowNearest(const TextureState& t, int level, int y, int64_t u0, int64_t du, int n, uint32_t* out) {
  const TexLevel& l = t.level[level];
  y = wrap(y, l.height, t.clampV);
  // The coordinate moves in one direction, so if the first and last texels lie inside the level,
  // those between do too and need no wrapping. The shift rounds down, so -0x8000 becomes texel -1,
  // not 0.
  int64_t first = u0 >> 16, last = (u0 + du * (n - 1)) >> 16;
  bool inside = std::min(first, last) >= 0 && std::max(first, last) < l.width;
  if (!inside) {
    for (int i = 0; i < n; ++i, u0 += du) {
      int64_t x = u0 >> 16;
      // Limits the 64-bit coordinate before it is narrowed to int, to the same range as
      // floorToInt.
      int xi = static_cast<int>(std::clamp<int64_t>(x, -(1 << 24), 1 << 24));
      out[i] = fetchTexel(t, l, wrap(xi, l.width, t.clampU), y);
    }
    return;
  }
  auto rowOf = [&](int bits) { return l.data + static_cast<size_t>(y) * l.bufferWidth * bits / 8; };
  const uint8_t* row;
  switch (t.format) {
    case psm::kIndex8:
      row = rowOf(8);
      for (int i = 0; i < n; ++i, u0 += du) out[i] = t.lut[row[u0 >> 16]];
      return;
    case psm::kIndex4:
      row = rowOf(4);
      for (int i = 0; i < n; ++i, u0 += du) {
        int64_t x = u0 >> 16;
        // Counts bytes from the start of the row, which matches texelByte as long as the row
        // starts on a whole byte, that is, y * bufferWidth is even.
        uint8_t b = row[x >> 1];
        out[i] = t.lut[(x & 1) ? b >> 4 : b & 0xF];
      }
      return;
    case psm::k5650:
      row = rowOf(16);
      for (int i = 0; i < n; ++i, u0 += du) out[i] = decodeColor(psm::k5650, load16(row + 2 * (u0 >> 16)));
      return;
    case psm::k8888:
      row = rowOf(32);
      for (int i = 0; i < n; ++i, u0 += du) out[i] = load32(row + 4 * (u0 >> 16));
      return;
    default:
      for (int i = 0; i < n; ++i, u0 += du) out[i] = fetchTexel(t, l, static_cast<int>(u0 >> 16), y);
      return;
  }
}

// Makes the same choices in the same order as sampleOne, and sampleSpan relies on that: change
// both together. level and linear are set even when the result is false.
bool singleLevel(const TextureState& t, float lod, int& level, bool& linear) {
  level = 0;
  if (!(lod > 0.0f)) {
    linear = t.magFilter != 0;
    return true;
  }
  linear = (t.minFilter & 1) != 0;
  if (t.minFilter < tfx::kNearestMipNearest || t.levels == 1) return true;
  int last = t.levels - 1;
  if (t.minFilter <= tfx::kLinearMipNearest) {
    level = std::min(last, floorToInt(lod + 0.5f));
    return true;
  }
  int k = floorToInt(lod);
  if (k >= last) {
    level = last;
    return true;
  }
  level = k;
  // A weight that rounds down to 0 counts as one level, since the blend would return level k
  // unchanged: lod = 2.001 samples level 2 alone, while 2.25 has weight 64 and needs two.
  return fraction256(lod, k) == 0;
}

bool needsLod(const TextureState& t) {
  if (t.levelMode == tfx::kLevelConst) return false;
  // With a single level, the level of detail only decides between minFilter and magFilter, which
  // matters when one is linear and the other is not.
  return t.levels > 1 || (t.minFilter & 1) != t.magFilter;
}

float lodFromRho2(float rho2) {
  // Zero, negative and NaN steps give -50, huge ones 50: far outside the at most 8 levels, yet
  // finite, so later arithmetic on them stays well behaved.
  if (!(rho2 > 0.0f) || rho2 > 1e30f) return rho2 > 1e30f ? 50.0f : -50.0f;
  uint32_t bits;
  std::memcpy(&bits, &rho2, 4);
  // Splits the float into its exponent e and fraction m, so that rho2 = 2^e * (1 + m). For rho2 =
  // 4, a step of two texels per pixel, e = 2 and m = 0, and the result is 1.
  int e = static_cast<int>((bits >> 23) & 0xFF) - 127;
  float m = static_cast<float>(bits & 0x7FFFFF) / 8388608.0f;
  // A quadratic through log2 at 1, 1.5 and 2: within 0.005 of it.
  float log2 = static_cast<float>(e) + m * (1.3465557f - 0.3465557f * m);
  // Halving the logarithm stands in for the square root.
  return 0.5f * log2;
}

void sampleSpan(const TextureState& t, const float* u, const float* v, const float* lod, float lodConst, int n,
                uint32_t* out, bool fast) {
  int level;
  bool linear;
  // One level for the whole span: the level and filter are chosen once.
  if (!lod && singleLevel(t, lodConst, level, linear)) {
    sampleLevelSpanOf(linear, t, level, u, v, n, out, fast);
    return;
  }
  // Without lod this is reached only when lodConst falls between two levels. The reference path
  // also comes here for lod per pixel.
  if (!lod || !fast) {
    for (int i = 0; i < n; ++i) out[i] = sampleOne(t, u[i], v[i], lod ? lod[i] : lodConst);
    return;
  }
  // A level of detail per pixel: the pixels in a row that sample one level
  // with one filter (as sampleOne would) are sampled as a span; the others,
  // between two levels, one by one.
  for (int i = 0; i < n;) {
    if (!singleLevel(t, lod[i], level, linear)) {
      out[i] = sampleOne(t, u[i], v[i], lod[i]);
      ++i;
      continue;
    }
    int end = i + 1, nextLevel;
    bool nextLinear;
    // singleLevel must run before the comparisons, as it fills nextLevel and nextLinear. When
    // rounding to the nearest level, lods of 0.2, 0.4 and 0.6 give a run of two pixels on level 0,
    // then one on level 1.
    while (end < n && singleLevel(t, lod[end], nextLevel, nextLinear) && nextLevel == level && nextLinear == linear)
      ++end;
    sampleLevelSpanOf(linear, t, level, u + i, v + i, end - i, out + i, true);
    i = end;
  }
}

void applyTextureFunction(const TextureState& t, uint32_t* color, const uint32_t* texel, int n) {
  withFunction(t, [&](auto fn) {
    for (int i = 0; i < n; ++i) color[i] = combine<fn()>(t, color[i], texel[i]);
  });
}

void applyTextureFunctionConst(const TextureState& t, uint32_t color, uint32_t* texel, int n) {
  // Modulating by opaque white changes nothing, because div255(t * 255) is t, so the texels can
  // stay as they are. Doubling would still alter them and takes the full route.
  if (t.function == tfx::kModulate && color == 0xFFFFFFFFu && !t.doubling) {
    // Without texture alpha the result takes the fragment's, which is 255 here.
    if (!t.rgba)
      for (int i = 0; i < n; ++i) texel[i] |= 0xFF000000u;
    return;
  }
  withFunction(t, [&](auto fn) {
    // The result replaces the texel, whereas applyTextureFunction writes over the fragment
    // colours.
    for (int i = 0; i < n; ++i) texel[i] = combine<fn()>(t, color, texel[i]);
  });
}

}  // namespace hh::ge

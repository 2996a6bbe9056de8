// The fast rasterizer's rows: each job's pixels exactly as the reference
// (raster.cpp, texture.cpp, fragment.cpp) finds them, through the span
// kernels wherever the state has one and through the reference's own span
// functions where it has none.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "handheld/ge/fastjob.h"
#include "handheld/ge/spans.h"
#include "handheld/ge/texture.h"

namespace hh::ge::fast {
namespace {

using namespace rastermath;

const SpanKernels& kernels() { return spanKernels(); }

// Calls f(y) for the rows y0 <= y < y1 the band owns. One band owns one
// stripe of all rows: f is called from one place, to be inlined there.
template <class F>
void forRows(const Band& b, int y0, int y1, F f) {
  constexpr int kAllRows = 1 << 30;
  int rows = b.count == 1 ? kAllRows : b.rows;
  int stripe = y0 / rows;
  stripe += ((b.index - stripe % b.count) + b.count) % b.count;
  for (; stripe * rows < y1; stripe += b.count) {
    int lo = std::max(y0, stripe * rows), hi = std::min(y1, (stripe + 1) * rows);
    for (int y = lo; y < hi; ++y) f(y);
  }
}

// Calls body with the test function as a constant.
template <class Body>
void withTest(int func, Body body) {
  switch (func) {
    case test::kNever: body(std::integral_constant<int, test::kNever>{}); return;
    case test::kAlways: body(std::integral_constant<int, test::kAlways>{}); return;
    case test::kEqual: body(std::integral_constant<int, test::kEqual>{}); return;
    case test::kNotEqual: body(std::integral_constant<int, test::kNotEqual>{}); return;
    case test::kLess: body(std::integral_constant<int, test::kLess>{}); return;
    case test::kLessEqual: body(std::integral_constant<int, test::kLessEqual>{}); return;
    case test::kGreater: body(std::integral_constant<int, test::kGreater>{}); return;
    default: body(std::integral_constant<int, test::kGreaterEqual>{}); return;
  }
}

// The alpha test, depth range and depth test of a span as writeSpan does
// them; null when every pixel passes. passing: how many pass (-1: not
// known). alphaPassed: every pixel is known to pass the alpha test.
const uint8_t* passOf(const RenderState& rs, int y, int x0, int n, const uint32_t* color, const uint16_t* z,
                      bool checkRange, bool alphaPassed, uint8_t* pass, int& passing) {
  const SpanKernels& k = kernels();
  bool any = false;
  passing = n;
  if (rs.alphaTest && !alphaPassed) {
    uint32_t mask = static_cast<uint32_t>(rs.alphaMask), ref = static_cast<uint32_t>(rs.alphaRef) & mask;
    passing = k.alphaTest(rs.alphaFunc, ref, mask, color, n, pass);
    if (passing == 0) return pass;
    any = passing < n;
  }
  if (checkRange && z) {
    if (!any) std::memset(pass, 1, static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      if (z[i] < rs.depthMin || z[i] > rs.depthMax) pass[i] = 0;
    any = true;
    passing = -1;
  }
  if (rs.depthTest && z) {
    if (!any) std::memset(pass, 1, static_cast<size_t>(n));
    uint16_t* zrow = rs.depth + static_cast<size_t>(y) * rs.depthStride + x0;
    passing = k.depthTest(rs.depthFunc, rs.depthWrite, z, zrow, n, pass);
    any = passing < n;
  }
  return any ? pass : nullptr;
}

uint16_t pack5650(uint32_t c) {
  return static_cast<uint16_t>((c & 0xFF) >> 3 | ((c >> 8) & 0xFF) >> 2 << 5 | ((c >> 16) & 0xFF) >> 3 << 11);
}

// The rows a span's row is followed by are read soon: their lines are asked
// for now.
void prefetchRowsBelow(const RenderState& rs, const uint8_t* row, int n) {
  size_t bpp = rs.frameFormat == psm::k8888 ? 4 : 2, bytes = static_cast<size_t>(n) * bpp;
  const uint8_t* ahead = row + 2 * bpp * static_cast<size_t>(rs.frameStride);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(ahead + at, 1);
  __builtin_prefetch(ahead + bytes - 1, 1);
}

// writeSpan's result, its choices made once for a job: kTriangle spans all
// have depths or none, and sprite spans share theirs.
class Fragments {
 public:
  Fragments(const RenderState& rs, bool depths, bool checkRange) : rs_(rs), k_(kernels()), checkRange_(checkRange) {
    if (!(checkRange && depths) && rs.fast != RenderState::kFastNone) {
      bool replace = rs.fast == RenderState::kFastReplace;
      store_ = replace ? kFastReplace : kFastOver;
      skip_ = replace && !rs.fastTested ? -1 : static_cast<int>(rs.fastThreshold);
      return;
    }
    bool over = rs.blendOp == blend::kAdd && rs.blendSrc == blend::kSrcAlpha && rs.blendDst == blend::kOneMinusSrcAlpha;
    bool doubleOver = rs.blendOp == blend::kAdd && rs.blendSrc == blend::kDoubleSrcAlpha &&
                      rs.blendDst == blend::kDoubleOneMinusSrcAlpha;
    if (rs.dither) return;
    if (rs.frameFormat == psm::k5650)
      store_ = !rs.blend ? kReplace5650 : over ? kOver5650 : doubleOver ? kDouble5650 : kReference;
    if (rs.frameFormat == psm::k8888) store_ = !rs.blend ? kReplace8888 : over ? kOver8888 : kReference;
    // With no range to hold depths to, the 5650 stores test as they go.
    if ((store_ == kReplace5650 || store_ == kOver5650) && !(checkRange && depths)) {
      store_ = store_ == kOver5650 ? kTestedOver : kTestedReplace;
      tests_.alpha = rs.alphaTest;
      tests_.alphaFunc = rs.alphaFunc;
      tests_.alphaMask = static_cast<uint32_t>(rs.alphaMask);
      tests_.alphaRef = static_cast<uint32_t>(rs.alphaRef) & tests_.alphaMask;
      tests_.depth = rs.depthTest && depths;
      tests_.depthFunc = rs.depthFunc;
      tests_.depthWrite = rs.depthWrite;
    }
  }

  // The one-pass 5650 store (RenderState::fast) is in force.
  bool fastOver() const { return store_ == kFastOver; }

  // Whether write() stores into 5650 by tested5650 or the one-pass store,
  // and so its tests as FragmentTests (z and zrow left out) and its blend.
  bool tested(FragmentTests& t, bool& over) const {
    over = store_ == kTestedOver || store_ == kFastOver;
    if (store_ == kTestedReplace || store_ == kTestedOver) {
      t = tests_;
      return true;
    }
    if (store_ != kFastReplace && store_ != kFastOver) return false;
    // Its fragments at or below the threshold are left alone.
    t = FragmentTests{};
    t.alpha = skip_ >= 0;
    t.alphaFunc = test::kGreater;
    t.alphaRef = static_cast<uint32_t>(skip_);
    return true;
  }
  int skip() const { return skip_; }

  void write(int y, int x0, int n, const uint32_t* color, const uint16_t* z, uint8_t* passBuffer,
             bool alphaPassed = false) const {
    const RenderState& rs = rs_;
    size_t bpp = rs.frameFormat == psm::k8888 ? 4 : 2;
    uint8_t* row = rs.frame + (static_cast<size_t>(y) * rs.frameStride + x0) * bpp;
    prefetchRowsBelow(rs, row, n);
    auto* row16 = reinterpret_cast<uint16_t*>(row);
    switch (store_) {
      case kFastReplace: k_.replace5650(row16, color, nullptr, skip_, n); return;
      case kFastOver: k_.over5650(row16, color, nullptr, skip_, n); return;
      case kReference: writeSpan(rs, y, x0, n, color, z, checkRange_); return;
      case kTestedReplace:
      case kTestedOver: {
        FragmentTests t = tests_;
        t.alpha = t.alpha && !alphaPassed;
        if (t.depth) {
          t.z = z;
          t.zrow = rs.depth + static_cast<size_t>(y) * rs.depthStride + x0;
        }
        k_.tested5650(row16, color, t, store_ == kTestedOver, n);
        return;
      }
      default: break;
    }
    int passing;
    const uint8_t* pass = passOf(rs, y, x0, n, color, z, checkRange_, alphaPassed, passBuffer, passing);
    if (passing == 0) return;
    switch (store_) {
      case kReplace8888: k_.replace8888(row, color, pass, n); return;
      case kOver8888: k_.over8888(row, color, pass, n); return;
      case kReplace5650: k_.replace5650(row16, color, pass, -1, n); return;
      case kOver5650: k_.over5650(row16, color, pass, -1, n); return;
      default: k_.doubleOver5650(row16, color, pass, n); return;
    }
  }

  // write() of one colour c for every pixel: its alpha tested once, and rows
  // that only replace filled. colors: room for n colours.
  void writeConst(int y, int x0, int n, uint32_t c, const uint16_t* z, uint32_t* colors, uint8_t* passBuffer) const {
    const RenderState& rs = rs_;
    if (rs.alphaTest) {
      uint32_t mask = static_cast<uint32_t>(rs.alphaMask);
      if (!passesTest(rs.alphaFunc, static_cast<int>((c >> 24) & mask), static_cast<int>(rs.alphaRef & mask))) return;
    }
    bool tested = (checkRange_ && z) || (rs.depthTest && z);
    auto alpha = static_cast<int>(c >> 24);
    size_t at = static_cast<size_t>(y) * rs.frameStride + x0;
    auto* row16 = reinterpret_cast<uint16_t*>(rs.frame) + at;
    switch (store_) {
      case kFastReplace:
        if (alpha <= skip_) return;
        k_.fill16(row16, 0, pack5650(c), n);
        return;
      case kFastOver:
        if (alpha <= skip_) return;
        if (alpha == 255) {
          k_.fill16(row16, 0, pack5650(c), n);
          return;
        }
        break;
      case kReplace5650:
      case kTestedReplace:
        if (tested) break;
        k_.fill16(row16, 0, pack5650(c), n);
        return;
      case kReplace8888:
        if (tested) break;
        k_.fill32(reinterpret_cast<uint32_t*>(rs.frame) + at, 0xFF000000u, c & 0xFFFFFFu, n);
        return;
      default: break;
    }
    std::fill_n(colors, n, c);
    write(y, x0, n, colors, z, passBuffer, true);
  }

 private:
  enum Store {
    kReference,
    kFastReplace,
    kFastOver,
    kReplace8888,
    kOver8888,
    kReplace5650,
    kOver5650,
    kDouble5650,
    kTestedReplace,
    kTestedOver,
  };
  const RenderState& rs_;
  const SpanKernels& k_;
  bool checkRange_;
  Store store_ = kReference;
  int skip_ = -1;
  FragmentTests tests_;
};

// writeClearSpan's result.
// w: clearWord(rs, color), found once for the many rows of a clear.
void clearSpan(const RenderState& rs, int y, int x0, int n, const ClearWord& w, uint16_t z) {
  const SpanKernels& k = kernels();
  if (rs.clearDepth && rs.depth) k.fill16(rs.depth + static_cast<size_t>(y) * rs.depthStride + x0, 0, z, n);
  if (!rs.clearColor && !rs.clearStencil) return;
  if (w.keep != 0)
    prefetchRowsBelow(
        rs, rs.frame + (static_cast<size_t>(y) * rs.frameStride + x0) * (rs.frameFormat == psm::k8888 ? 4 : 2), n);
  if (rs.frameFormat == psm::k8888) {
    k.fill32(reinterpret_cast<uint32_t*>(rs.frame) + static_cast<size_t>(y) * rs.frameStride + x0, w.keep, w.put, n);
  } else {
    k.fill16(reinterpret_cast<uint16_t*>(rs.frame) + static_cast<size_t>(y) * rs.frameStride + x0,
             static_cast<uint16_t>(w.keep), static_cast<uint16_t>(w.put), n);
  }
}

bool functionIsIdentity(const TextureState& t, uint32_t color) {
  return t.function == tfx::kModulate && color == 0xFFFFFFFFu && !t.doubling && t.rgba;
}

// applyTextureFunctionConst's result.
void textureConst(const TextureState& t, uint32_t color, uint32_t* texel, int n) {
  if (functionIsIdentity(t, color)) return;
  TextureFunction f;
  f.function = t.function;
  f.rgba = t.rgba;
  f.doubling = t.doubling;
  f.color = color;
  f.env = t.envColor;
  kernels().textureConst(f, texel, n);
}

const uint8_t* rowBytes(const TexLevel& l, int y, int bits) {
  return l.data + static_cast<size_t>(y) * l.bufferWidth * bits / 8;
}

// fetchRowNearest's texels: x = wrap((u0 + i * du) >> 16), y wrapped, with
// what does not change from row to row found once.
class NearestRows {
 public:
  NearestRows(const TextureState& t, int level, int64_t u0, int64_t du, int n, bool inPlace)
      : t_(t), l_(t.level[level]), u0_(u0), du_(du), n_(n) {
    int64_t last = (u0 + du * (n - 1)) >> 16;
    first_ = u0 >> 16;
    inside_ = std::min(first_, last) >= 0 && std::max(first_, last) < l_.width;
    contiguous_ = du == 65536;
    inPlace_ = inPlace && inside_ && contiguous_ && t.format == psm::k8888;
  }

  bool insideContiguous() const { return inside_ && contiguous_; }
  // The first texel of row y (wrapped) for an 8-bit texture.
  const uint8_t* indices(int y) const { return rowBytes(l_, wrap(y, l_.height, t_.clampV), 8) + first_; }

  // May answer with the texture's own row when inPlace allowed it.
  const uint32_t* row(int y, Scratch& s) const {
    const TextureState& t = t_;
    const TexLevel& l = l_;
    uint32_t* out = s.texel;
    int n = n_;
    int64_t u0 = u0_, du = du_;
    y = wrap(y, l.height, t.clampV);
    if (!inside_) {
      for (int i = 0; i < n; ++i, u0 += du) {
        int64_t x = u0 >> 16;
        int xi = static_cast<int>(std::clamp<int64_t>(x, -(1 << 24), 1 << 24));
        out[i] = fetchTexel(t, l, wrap(xi, l.width, t.clampU), y);
      }
      return out;
    }
    switch (t.format) {
      case psm::kIndex8: {
        const uint8_t* row = rowBytes(l, y, 8);
        if (contiguous_) {
          kernels().lookup8(row + first_, t.lut, n, out);
        } else {
          for (int i = 0; i < n; ++i, u0 += du) out[i] = t.lut[row[u0 >> 16]];
        }
        return out;
      }
      case psm::kIndex4: {
        const uint8_t* row = rowBytes(l, y, 4);
        for (int i = 0; i < n; ++i, u0 += du) {
          int64_t x = u0 >> 16;
          uint8_t b = row[x >> 1];
          out[i] = t.lut[(x & 1) ? b >> 4 : b & 0xF];
        }
        return out;
      }
      case psm::k5650:
      case psm::k5551:
      case psm::k4444: {
        const uint8_t* row = rowBytes(l, y, 16);
        if (contiguous_) {
          kernels().decode16(t.format, row + 2 * first_, n, out);
        } else {
          for (int i = 0; i < n; ++i, u0 += du) std::memcpy(&s.raw[i], row + 2 * (u0 >> 16), 2);
          kernels().decode16(t.format, reinterpret_cast<const uint8_t*>(s.raw), n, out);
        }
        return out;
      }
      case psm::k8888: {
        const uint8_t* row = rowBytes(l, y, 32);
        if (inPlace_ && (reinterpret_cast<uintptr_t>(row) & 3) == 0)
          return reinterpret_cast<const uint32_t*>(row) + first_;
        if (contiguous_) {
          std::memcpy(out, row + 4 * first_, static_cast<size_t>(n) * 4);
        } else {
          for (int i = 0; i < n; ++i, u0 += du) std::memcpy(&out[i], row + 4 * (u0 >> 16), 4);
        }
        return out;
      }
      default:
        for (int i = 0; i < n; ++i, u0 += du) out[i] = fetchTexel(t, l, static_cast<int>(u0 >> 16), y);
        return out;
    }
  }

 private:
  const TextureState& t_;
  const TexLevel& l_;
  int64_t u0_, du_, first_;
  int n_;
  bool inside_, contiguous_, inPlace_;
};

// The texel row of sprite row py: floor(vc + (py - py0) * dv), in integers
// when the set-up found that exact.
int texelRow(const Job& j, int py) {
  if (j.rowsFixed) return static_cast<int>((j.vcFixed + (py - j.py0) * j.dvFixed) >> kRowFraction);
  return static_cast<int>(std::floor(j.vc + (py - j.py0) * j.dv));
}

// Texels (x[i], y) of a level, x and y within it, as fetchTexel reads them.
void texelsAt(const TextureState& t, const TexLevel& l, int y, const int32_t* x, int n, Scratch& s, uint32_t* out) {
  switch (t.format) {
    case psm::kIndex8: {
      const uint8_t* row = rowBytes(l, y, 8);
      for (int i = 0; i < n; ++i) out[i] = t.lut[row[x[i]]];
      return;
    }
    case psm::k5650:
    case psm::k5551:
    case psm::k4444: {
      const uint8_t* row = rowBytes(l, y, 16);
      for (int i = 0; i < n; ++i) std::memcpy(&s.raw[i], row + 2 * x[i], 2);
      kernels().decode16(t.format, reinterpret_cast<const uint8_t*>(s.raw), n, out);
      return;
    }
    case psm::k8888: {
      const uint8_t* row = rowBytes(l, y, 32);
      for (int i = 0; i < n; ++i) std::memcpy(&out[i], row + 4 * x[i], 4);
      return;
    }
    default:
      for (int i = 0; i < n; ++i) out[i] = fetchTexel(t, l, x[i], y);
      return;
  }
}

// The first filtering pass of texel row y, kept while the job lasts unless
// the job draws into its own texture; its slot in s.filtered. keep: a slot
// not to take.
int filteredRow(const Job& j, int y, int keep, Scratch& s) {
  const Sampled& m = *j.sampled;
  if (s.filteredJob != m.id) {
    s.filteredJob = m.id;
    s.filteredRow[0] = s.filteredRow[1] = -1;
  }
  for (int k = 0; k < 2; ++k)
    if (s.filteredRow[k] == y && !j.selfRead) return k;
  int slot = keep == 0 ? 1 : 0;
  const TextureState& t = *j.ts;
  const TexLevel& l = t.level[j.level];
  int n = j.px1 - j.px0, w = m.xMax - m.xMin + 1;
  bool direct = t.format == psm::kIndex8 || t.format == psm::k8888 || t.format == psm::k5650 ||
                t.format == psm::k5551 || t.format == psm::k4444;
  if (direct && w <= n) {
    // Fewer texels than pixels (a magnified row): each decoded once.
    switch (t.format) {
      case psm::kIndex8: kernels().lookup8(rowBytes(l, y, 8) + m.xMin, t.lut, w, s.decoded); break;
      case psm::k8888:
        std::memcpy(s.decoded, rowBytes(l, y, 32) + 4 * static_cast<size_t>(m.xMin), 4 * static_cast<size_t>(w));
        break;
      default: kernels().decode16(t.format, rowBytes(l, y, 16) + 2 * static_cast<size_t>(m.xMin), w, s.decoded); break;
    }
    const uint32_t* d = s.decoded - m.xMin;
    for (int i = 0; i < n; ++i) {
      s.ca[i] = d[m.xa[i]];
      s.cb[i] = d[m.xb[i]];
    }
  } else {
    texelsAt(t, l, y, m.xa, n, s, s.ca);
    texelsAt(t, l, y, m.xb, n, s, s.cb);
  }
  kernels().filterRow(s.ca, s.cb, m.fx, n, s.filtered[slot][0], s.filtered[slot][1]);
  s.filteredRow[slot] = y;
  return slot;
}

void drawLinear(const Job& j, const Band& band, Scratch& s) {
  const TextureState& t = *j.ts;
  const TexLevel& l = t.level[j.level];
  int dh = l.log2h - t.level[0].log2h;
  float mv = dh > 0 ? static_cast<float>(1 << dh) : 1.0f / static_cast<float>(1 << -dh);
  int n = j.px1 - j.px0;
  const uint16_t* z = j.needZ ? s.z : nullptr;
  const Sampled& m = *j.sampled;
  Fragments out(*j.rs, j.needZ, j.checkRange);
  forRows(band, j.py0, j.py1, [&](int py) {
    float vrow = static_cast<float>(m.at + ((py + 0.5) - m.ay) * m.dvdy);
    float vv = (dh ? vrow * mv : vrow) - 0.5f;
    int y0 = floorToInt(vv);
    uint32_t fy = fraction256(vv, y0);
    int top = filteredRow(j, wrap(y0, l.height, t.clampV), -1, s);
    int bottom = fy == 0 ? top : filteredRow(j, wrap(y0 + 1, l.height, t.clampV), top, s);
    kernels().filterColumns(s.filtered[top][0], s.filtered[top][1], s.filtered[bottom][0], s.filtered[bottom][1], fy, n,
                            s.texel);
    textureConst(t, j.color, s.texel, n);
    out.write(py, j.px0, n, s.texel, z, s.pass);
  });
}

// writeIndexedRow5650's pixels in its order, for a texture the row draws into.
void indexedInPlace(const Job& j, const Fragments& out, const uint8_t* texels, int py) {
  const TextureState& t = *j.ts;
  uint16_t* row = reinterpret_cast<uint16_t*>(j.rs->frame) + static_cast<size_t>(py) * j.rs->frameStride + j.px0;
  int skip = out.skip();
  for (int i = 0; i < j.px1 - j.px0; ++i) {
    uint32_t c = t.lut[texels[i]];
    if (static_cast<int>(c >> 24) <= skip) continue;
    uint32_t packed[1] = {c};
    if (out.fastOver()) {
      kernels().over5650(row + i, packed, nullptr, skip, 1);
    } else {
      kernels().replace5650(row + i, packed, nullptr, skip, 1);
    }
  }
}

void drawNearest(const Job& j, const Band& band, Scratch& s) {
  const TextureState& t = *j.ts;
  int n = j.px1 - j.px0;
  if (j.planes) {
    // The game's sprite from its texels decoded ahead (only ever for an
    // indexedSprite job that does not read what it draws): each band draws
    // some rows of each of hundreds, so nothing else is looked at.
    const TexLevel& l = t.level[j.level];
    auto first = static_cast<size_t>(j.u0 >> 16), rowPlanes = 4 * static_cast<size_t>(l.width);
    int rows = 0;
    forRows(band, j.py0, j.py1, [&](int py) {
      s.dstRows[rows] = reinterpret_cast<uint16_t*>(j.rs->frame) + static_cast<size_t>(py) * j.rs->frameStride + j.px0;
      auto y = static_cast<size_t>(wrap(texelRow(j, py), l.height, t.clampV));
      s.planeRows[rows++] = j.planes + y * rowPlanes + first;
    });
    if (rows > 0) kernels().planes5650(s.dstRows, s.planeRows, rows, n, l.width);
    return;
  }
  const uint16_t* z = j.needZ ? s.z : nullptr;
  bool identity = functionIsIdentity(t, j.color);
  NearestRows texels(t, j.level, j.u0, j.ustep, n, identity && !j.selfRead);
  Fragments out(*j.rs, j.needZ, j.checkRange);
  if (indexedSprite(j)) {
    // The game's sprite, which the reference draws texel by texel, each
    // stored before the next is read.
    if (j.selfRead) {
      forRows(band, j.py0, j.py1, [&](int py) { indexedInPlace(j, out, texels.indices(texelRow(j, py)), py); });
      return;
    }
    int rows = 0;
    forRows(band, j.py0, j.py1, [&](int py) {
      s.dstRows[rows] = reinterpret_cast<uint16_t*>(j.rs->frame) + static_cast<size_t>(py) * j.rs->frameStride + j.px0;
      s.srcRows[rows++] = texels.indices(texelRow(j, py));
    });
    kernels().indexedRows5650(s.dstRows, s.srcRows, rows, n, t.lut, out.fastOver(), out.skip());
    return;
  }
  forRows(band, j.py0, j.py1, [&](int py) {
    const uint32_t* texel = texels.row(texelRow(j, py), s);
    if (!identity) textureConst(t, j.color, s.texel, n);
    out.write(py, j.px0, n, texel, z, s.pass);
  });
}

void drawCopy5650(const Job& j, const Band& band) {
  const RenderState& rs = *j.rs;
  const TextureState& t = *j.ts;
  const TexLevel& tl = t.level[j.level];
  int n = j.px1 - j.px0;
  forRows(band, j.py0, j.py1, [&](int py) {
    int y = texelRow(j, py);
    y = t.clampV ? std::clamp(y, 0, tl.height - 1) : (y & (tl.height - 1));
    const uint8_t* src = tl.data + (static_cast<size_t>(y) * tl.bufferWidth + static_cast<size_t>(j.u0 >> 16)) * 2;
    std::memmove(rs.frame + (static_cast<size_t>(py) * rs.frameStride + j.px0) * 2, src, static_cast<size_t>(n) * 2);
  });
}

void drawGeneral(const Job& j, const Band& band, Scratch& s) {
  const TextureState& t = *j.ts;
  int n = j.px1 - j.px0;
  const uint16_t* z = j.needZ ? s.z : nullptr;
  const Sampled& m = *j.sampled;
  for (int i = 0; i < n; ++i) s.u[i] = static_cast<float>(m.as + ((j.px0 + i + 0.5) - m.ax) * m.dudx);
  Fragments out(*j.rs, j.needZ, j.checkRange);
  forRows(band, j.py0, j.py1, [&](int py) {
    float vrow = static_cast<float>(m.at + ((py + 0.5) - m.ay) * m.dvdy);
    std::fill_n(s.v, n, vrow);
    sampleSpan(t, s.u, s.v, nullptr, m.lod, n, s.texel, true);
    textureConst(t, j.color, s.texel, n);
    out.write(py, j.px0, n, s.texel, z, s.pass);
  });
}

// Columns lo .. hi of texel row y of a level as colours, into out[lo ..].
void decodeRow(const TextureState& t, const TexLevel& l, int y, int lo, int hi, uint32_t* out) {
  int w = hi - lo + 1;
  uint32_t* o = out + lo;
  switch (t.format) {
    case psm::kIndex8: kernels().lookup8(rowBytes(l, y, 8) + lo, t.lut, w, o); return;
    case psm::k8888:
      std::memcpy(o, rowBytes(l, y, 32) + 4 * static_cast<size_t>(lo), 4 * static_cast<size_t>(w));
      return;
    case psm::k5650:
    case psm::k5551:
    case psm::k4444: kernels().decode16(t.format, rowBytes(l, y, 16) + 2 * static_cast<size_t>(lo), w, o); return;
    case psm::kIndex4: {
      size_t at = static_cast<size_t>(y) * l.bufferWidth;
      for (int x = lo; x <= hi; ++x) {
        uint8_t b = l.data[(at + static_cast<size_t>(x)) / 2];
        out[x] = t.lut[(x & 1) ? b >> 4 : b & 0xF];
      }
      return;
    }
    default:
      for (int x = lo; x <= hi; ++x) out[x] = fetchTexel(t, l, x, y);
      return;
  }
}

// Texel row y of the triangle's level with columns lo .. hi decoded, kept
// for the job's next rows unless it reads what it draws; slot: where, and
// not to be taken for the other row (keep).
const uint32_t* texelRow(const Job& j, const TextureState& t, int y, int lo, int hi, int keep, int& slot, Scratch& s) {
  const TriangleJob& tj = *j.tri;
  constexpr int kSlots = static_cast<int>(std::extent_v<decltype(Scratch::texelRows)>);
  static_assert(Scratch::kMaxWidth >= 1 << 10);  // the widest level
  for (int k = 0; k < kSlots && !j.selfRead; ++k) {
    const Scratch::TexelRow& r = s.texelRows[k];
    if (r.job == tj.id && r.y == y && r.lo <= lo && hi <= r.hi) {
      slot = k;
      return r.texel;
    }
  }
  slot = s.nextTexelRow == keep ? (keep + 1) % kSlots : s.nextTexelRow;
  s.nextTexelRow = (slot + 1) % kSlots;
  Scratch::TexelRow& r = s.texelRows[slot];
  decodeRow(t, t.level[tj.level], y, lo, hi, r.texel);
  r.job = tj.id;
  r.y = y;
  r.lo = lo;
  r.hi = hi;
  return r.texel;
}

// The texels of a triangle's span as sampleSpan gives them for
// triangleTexCoords' coordinates, into s.texel.
// Of an affine triangle's row from pixel x: its texture coordinates.
inline __attribute__((always_inline)) RowCoords rowCoords(const TriangleSetup& ts, int x, int py) {
  const Plane* p = ts.plane;
  double fx = x + 0.5 - ts.fx0, fy = py + 0.5 - ts.fy0;
  RowCoords c{p[kS].start(fx, fy), p[kS].stepX(), p[kT].start(fx, fy), p[kT].stepX(), 1.0f, ts.perspective};
  // q + i * dq with dq 0 (of either sign) is q + 0 * dq for every i.
  if (ts.perspective) c.invQ = 1.0f / (p[kQ].start(fx, fy) + 0.0f * p[kQ].stepX());
  return c;
}

// u of pixel i of a row as texCoords finds it.
float uAt(const RowCoords& c, int i) {
  float u = c.s0 + static_cast<float>(i) * c.ds;
  return c.perspective ? u * c.invQ : u;
}

// Whether a row whose columns are at most `most` from 0, `step` apart from
// pixel to pixel, samples as RowSample::tame says: below 1e5 each column is
// found to within 0.01, so seven steps short of 5.9 columns keep eight
// pixels' columns and the next within eight.
bool tameSteps(float most, float step) { return most < 1e5f && 7.0f * step <= 5.9f; }

// The columns pixels 0 .. last of a row read, lo .. hi, and whether they
// sample as RowSample::tame says: u runs one way along an affine row, so its
// ends bound them.
bool columnsOf(RowSample& r, const RowCoords& c, int last, int& lo, int& hi) {
  lo = 0;
  hi = r.width - 1;
  float a = uAt(c, 0) * r.scaleU, b = uAt(c, last) * r.scaleU;
  if (r.linear) a -= 0.5f, b -= 0.5f;
  if (!(std::fabs(a) < 1e6f && std::fabs(b) < 1e6f)) return false;
  r.descending = b < a;
  int x0 = floorToInt(std::min(a, b)), x1 = floorToInt(std::max(a, b)) + (r.linear ? 1 : 0);
  bool inside = x0 >= 0 && x1 < r.width;
  if (r.clampU) {
    lo = wrap(x0, r.width, true);
    hi = wrap(x1, r.width, true);
  } else if (inside) {
    lo = x0;
    hi = x1;
  } else if (x1 - x0 < r.width - 1 && wrap(x0, r.width, false) <= wrap(x1, r.width, false)) {
    lo = wrap(x0, r.width, false);
    hi = wrap(x1, r.width, false);
  }
  if (!r.clampU && !inside) return false;
  return tameSteps(std::max(std::fabs(a), std::fabs(b)), std::fabs(c.ds * (c.perspective ? c.invQ : 1.0f) * r.scaleU));
}

// A row's coordinates stored word by word: copied whole, the flag and the
// float beside it were put together through memory, and read back as one
// word the processor cannot forward from the two stores (a stall a row).
inline __attribute__((always_inline)) void putCoords(RowCoords& to, const RowCoords& c) {
  to.s0 = c.s0;
  to.ds = c.ds;
  to.t0 = c.t0;
  to.dt = c.dt;
  to.invQ = c.invQ;
  to.perspective = c.perspective;
}

// Of a row of one v (rowV, single) at coordinates c: the texel rows it
// samples, ya and yb, and the weight of the second (linear).
struct RowsOfV {
  int ya, yb;
  uint32_t fy;
};
// Always inlined: returned through memory, its three words were stored apart
// and read back as one, which the processor cannot forward (a stall a row).
inline __attribute__((always_inline)) RowsOfV rowsOfV(const TriangleJob& tj, const TextureState& t,
                                                      const RowCoords& c) {
  float v = c.t0 + 0.0f * c.dt;
  if (c.perspective) v *= c.invQ;
  const TexLevel& l = t.level[tj.level];
  // A scale of 1 leaves v as it is.
  float sv = v * tj.scaleV;
  if (!tj.linear) {
    int y = wrap(floorToInt(sv), l.height, t.clampV);
    return {y, y, 0};
  }
  float vv = sv - 0.5f;
  int y0 = floorToInt(vv);
  return {wrap(y0, l.height, t.clampV), wrap(y0 + 1, l.height, t.clampV), fraction256(vv, y0)};
}

// Of a row of one v (rowV, single): the texel rows it samples, for kernels
// that read pixels 0 .. last.
// Always inlined, for the reason of rowsOfV.
inline __attribute__((always_inline)) RowSample rowSample(const Job& j, const TextureState& t, const RowCoords& c,
                                                          int last, Scratch& s) {
  const TriangleJob& tj = *j.tri;
  const TexLevel& l = t.level[tj.level];
  RowSample r{nullptr, nullptr, l.width, t.clampU, tj.linear, tj.scaleU, 0};
  RowsOfV rv = rowsOfV(tj, t, c);
  int ya = rv.ya, yb = rv.yb;
  r.fy = rv.fy;
  if (tj.texels) {
    r.top = tj.texels + static_cast<size_t>(ya) * l.width;
    r.bottom = tj.texels + static_cast<size_t>(yb) * l.width;
    if (tj.tame) {
      r.tame = true;
      r.descending = tj.descending;
    } else {
      int lo, hi;
      r.tame = columnsOf(r, c, last, lo, hi);
    }
    return r;
  }
  int lo, hi, top, bottom;
  r.tame = columnsOf(r, c, last, lo, hi);
  r.top = texelRow(j, t, ya, lo, hi, -1, top, s);
  r.bottom = r.fy == 0 ? r.top : texelRow(j, t, yb, lo, hi, top, bottom, s);
  return r;
}

// The texels of a triangle's span as sampleSpan gives them for
// triangleTexCoords' coordinates, into s.texel (and, for whole vectors of
// pixels, beyond).
void triangleTexels(const Job& j, const TextureState& t, int x, int py, int n, Scratch& s) {
  const TriangleJob& tj = *j.tri;
  const TriangleSetup& ts = tj.setup;
  if (!tj.affine) {
    triangleTexCoords(ts, x, py, n, s.u, s.v, s.lod);
    sampleSpan(t, s.u, s.v, ts.lodPerPixel ? s.lod : nullptr, ts.lodConst, n, s.texel, true);
    return;
  }
  RowCoords c = rowCoords(ts, x, py);
  const SpanKernels& k = kernels();
  if (!tj.rowV || !tj.single) {
    k.texCoords(c, n, s.u, s.v);
    sampleSpan(t, s.u, s.v, nullptr, ts.lodConst, n, s.texel, true);
    return;
  }
  // The kernels that write only into the band's buffers take whole vectors.
  int m = (n + 7) & ~7;
  k.texCoords(c, m, s.u, nullptr);
  k.sampleRow(rowSample(j, t, c, m - 1, s), s.u, m, s.texel);
}

// The colour of every pixel of a triangle that samples one texel with one
// fragment colour: that of its first pixel.
uint32_t uniformColor(const Job& j, const TextureState& t, Scratch& s) {
  const TriangleJob& tj = *j.tri;
  const TriangleSetup& ts = tj.setup;
  int row = 0;
  while (tj.n[row] <= 0) ++row;
  triangleTexCoords(ts, tj.x[row], ts.py0 + row, 1, s.u, s.v, s.lod);
  sampleSpan(t, s.u, s.v, ts.lodPerPixel ? s.lod : nullptr, ts.lodConst, 1, s.texel, true);
  textureConst(t, ts.constColor, s.texel, 1);
  return s.texel[0];
}

// rowCoords and rowsOfV of a tame triangle's spans, whose first pixels and
// rows are xs and ys: their coordinates and texel rows. Four rows at a time
// where the processor has SSE2, lane by lane the same operations in the same
// order: one row's chain of roundings is long, and rows of their own lanes
// wait on no other.
void tameRowsOf(const TriangleJob& tj, const TextureState& ts, const int* xs, const int* ys, int count,
                ShadedSpan* spans) {
  const TriangleSetup& t = tj.setup;
  const TexLevel& l = ts.level[tj.level];
  auto put = [&](ShadedSpan& span, const RowsOfV& rv) {
    span.top = tj.texels + static_cast<size_t>(rv.ya) * l.width;
    span.bottom = tj.texels + static_cast<size_t>(rv.yb) * l.width;
    span.fy = rv.fy;
  };
  int i = 0;
#if defined(__SSE2__)
  const Plane* p = t.plane;
  const __m128d half = _mm_set1_pd(0.5), fx0 = _mm_set1_pd(t.fx0), fy0 = _mm_set1_pd(t.fy0);
  // An attribute's plane at the pixels' centres (Plane::start), two rows a half.
  auto start = [&](const Plane& a, __m128d fxLo, __m128d fyLo, __m128d fxHi, __m128d fyHi) {
    __m128d base = _mm_set1_pd(a.base), gx = _mm_set1_pd(a.gx), gy = _mm_set1_pd(a.gy);
    __m128d lo = _mm_add_pd(_mm_add_pd(base, _mm_mul_pd(gx, fxLo)), _mm_mul_pd(gy, fyLo));
    __m128d hi = _mm_add_pd(_mm_add_pd(base, _mm_mul_pd(gx, fxHi)), _mm_mul_pd(gy, fyHi));
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
  };
  // floorToInt's clamps, then its floor.
  auto floorOf = [](__m128 f) {
    f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-16777216.0f)), _mm_set1_ps(16777216.0f));
    __m128i v = _mm_cvttps_epi32(f);
    return _mm_add_epi32(v, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(v), f)));
  };
  const float ds = p[kS].stepX(), dt = p[kT].stepX(), zdt = 0.0f * dt, zdq = 0.0f * p[kQ].stepX();
  for (; i + 4 <= count; i += 4) {
    const int* x = xs + i;
    const int* y = ys + i;
    auto centre = [&](int a, int b, __m128d at) {
      return _mm_sub_pd(_mm_add_pd(_mm_set_pd(static_cast<double>(b), static_cast<double>(a)), half), at);
    };
    __m128d fxLo = centre(x[0], x[1], fx0), fxHi = centre(x[2], x[3], fx0);
    __m128d fyLo = centre(y[0], y[1], fy0), fyHi = centre(y[2], y[3], fy0);
    __m128 s0 = start(p[kS], fxLo, fyLo, fxHi, fyHi), t0 = start(p[kT], fxLo, fyLo, fxHi, fyHi);
    __m128 invQ = _mm_set1_ps(1.0f);
    if (t.perspective) invQ = _mm_div_ps(invQ, _mm_add_ps(start(p[kQ], fxLo, fyLo, fxHi, fyHi), _mm_set1_ps(zdq)));
    __m128 v = _mm_add_ps(t0, _mm_set1_ps(zdt));
    if (t.perspective) v = _mm_mul_ps(v, invQ);
    __m128 sv = _mm_mul_ps(v, _mm_set1_ps(tj.scaleV));
    alignas(16) float ls0[4], lt0[4], lq[4];
    alignas(16) int32_t ly[4];
    alignas(16) uint32_t lf[4] = {};
    _mm_store_ps(ls0, s0);
    _mm_store_ps(lt0, t0);
    _mm_store_ps(lq, invQ);
    if (tj.linear) {
      __m128 vv = _mm_sub_ps(sv, _mm_set1_ps(0.5f));
      __m128i y0 = floorOf(vv);
      // fraction256: (vv - y0) * 256 held to 0 .. 255, NaN to 0.
      __m128 d = _mm_mul_ps(_mm_sub_ps(vv, _mm_cvtepi32_ps(y0)), _mm_set1_ps(256.0f));
      d = _mm_min_ps(_mm_max_ps(d, _mm_setzero_ps()), _mm_set1_ps(255.0f));
      _mm_store_si128(reinterpret_cast<__m128i*>(ly), y0);
      _mm_store_si128(reinterpret_cast<__m128i*>(lf), _mm_cvttps_epi32(d));
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(ly), floorOf(sv));
    }
    for (int k = 0; k < 4; ++k) {
      ShadedSpan& span = spans[i + k];
      span.c.s0 = ls0[k];
      span.c.ds = ds;
      span.c.t0 = lt0[k];
      span.c.dt = dt;
      span.c.invQ = lq[k];
      span.c.perspective = t.perspective;
      int ya = wrap(ly[k], l.height, ts.clampV);
      int yb = tj.linear ? wrap(ly[k] + 1, l.height, ts.clampV) : ya;
      put(span, RowsOfV{ya, yb, lf[k]});
    }
  }
#endif
  for (; i < count; ++i) {
    RowCoords c = rowCoords(t, xs[i], ys[i]);
    putCoords(spans[i].c, c);
    put(spans[i], rowsOfV(tj, ts, c));
  }
}

// The fused rows of a triangle whose rows all sample as RowSample::tame
// says, from its texels decoded ahead: each row's span found apart from
// the kernel's, which draws them together.
void drawTameRows(const Job& j, const Band& band, Scratch& s, ShadedRow& shaded) {
  const RenderState& rs = *j.rs;
  const TriangleJob& tj = *j.tri;
  const TriangleSetup& t = tj.setup;
  const TextureState& ts = *j.ts;
  const TexLevel& l = ts.level[tj.level];
  shaded.sample = RowSample{tj.texels, tj.texels, l.width, ts.clampU, tj.linear, tj.scaleU, 0};
  shaded.sample.tame = true;
  shaded.sample.descending = tj.descending;
  const SpanKernels& k = kernels();
  auto* frame = reinterpret_cast<uint16_t*>(rs.frame);
  int spans = 0;
  int xs[Scratch::kSpans], ys[Scratch::kSpans];
  auto drawSpans = [&] {
    tameRowsOf(tj, ts, xs, ys, spans, s.spans);
    k.shadeRows5650(shaded, s.spans, spans);
    spans = 0;
  };
  forRows(band, t.py0, t.py1 + 1, [&](int py) {
    int x = tj.x[py - t.py0], n = tj.n[py - t.py0];
    if (n <= 0) return;
    xs[spans] = x;
    ys[spans] = py;
    ShadedSpan& span = s.spans[spans++];
    span.n = n;
    span.row = frame + static_cast<size_t>(py) * rs.frameStride + x;
    span.zrow = shaded.tests.depth ? rs.depth + static_cast<size_t>(py) * rs.depthStride + x : nullptr;
    if (spans == Scratch::kSpans) drawSpans();
  });
  if (spans > 0) drawSpans();
}

void drawTriangle(const Job& j, const Band& band, Scratch& s) {
  const RenderState& rs = *j.rs;
  const TriangleJob& tj = *j.tri;
  const TriangleSetup& t = tj.setup;
  const TextureState* ts = rs.textured ? j.ts : nullptr;
  Fragments fragments(rs, tj.depths, tj.checkRange);
  const uint16_t* z = tj.depths ? s.z : nullptr;
  if (tj.depths && tj.zConst) std::fill_n(s.z, tj.widest, tj.zValue);
  ClearWord clear = rs.clearMode ? clearWord(rs, t.constColor) : ClearWord{};
  // One colour for every pixel: flat and untextured, or of one texel.
  bool constant = !rs.clearMode && t.colorConst && (!ts || tj.uniform);
  uint32_t color = constant && ts ? uniformColor(j, *ts, s) : t.constColor;
  // Rows of one v drawn in one pass into 5650, through the one texture
  // function that modulates and at one depth.
  const SpanKernels& k = kernels();
  ShadedRow shaded;
  bool fused = !rs.clearMode && !constant && ts && k.shadeRows5650 && tj.affine && tj.rowV && tj.single &&
               t.colorConst && (!tj.depths || tj.zConst) && fragments.tested(shaded.tests, shaded.over) &&
               (ts->function == tfx::kModulate || functionIsIdentity(*ts, t.constColor)) && !ts->doubling;
  if (fused) {
    shaded.modulate = !functionIsIdentity(*ts, t.constColor);
    shaded.rgba = ts->rgba;
    shaded.color = t.constColor;
    shaded.tests.depth = shaded.tests.depth && tj.depths;
    shaded.z = tj.zValue;
  }
  if (fused && tj.texels && tj.tame) {
    drawTameRows(j, band, s, shaded);
    return;
  }
  // Fused rows go to the kernel together while they sample alike; one by
  // one when their texel rows are decoded into the band's few (texelRow).
  int spans = 0;
  auto drawSpans = [&] {
    if (spans > 0) k.shadeRows5650(shaded, s.spans, spans);
    spans = 0;
  };
  forRows(band, t.py0, t.py1 + 1, [&](int py) {
    int x = tj.x[py - t.py0], n = tj.n[py - t.py0];
    if (n <= 0) return;
    if (tj.depths && !tj.zConst) triangleDepths(t, x, py, n, s.z);
    if (rs.clearMode) {
      if (!rs.clearDepth || tj.zConst) {
        clearSpan(rs, py, x, n, clear, tj.zValue);
      } else {
        for (int i = 0; i < n; ++i) clearSpan(rs, py, x + i, 1, clear, s.z[i]);
      }
      return;
    }
    if (constant) {
      fragments.writeConst(py, x, n, color, z, s.color, s.pass);
      return;
    }
    if (fused) {
      ShadedSpan& span = s.spans[spans];
      RowCoords c = rowCoords(t, x, py);
      putCoords(span.c, c);
      // The kernel reads sixteen pixels at least.
      RowSample r = rowSample(j, *ts, c, std::max(n, 16) - 1, s);
      if (spans > 0 && (r.tame != shaded.sample.tame || r.descending != shaded.sample.descending)) {
        ShadedSpan next = span;
        drawSpans();
        s.spans[0] = next;
      }
      shaded.sample = r;
      ShadedSpan& at = s.spans[spans++];
      at.top = r.top;
      at.bottom = r.bottom;
      at.fy = r.fy;
      at.n = n;
      at.row = reinterpret_cast<uint16_t*>(rs.frame) + static_cast<size_t>(py) * rs.frameStride + x;
      at.zrow = shaded.tests.depth ? rs.depth + static_cast<size_t>(py) * rs.depthStride + x : nullptr;
      if (!tj.texels || spans == Scratch::kSpans) drawSpans();
      return;
    }
    if (!t.colorConst) triangleColors(t, x, py, n, s.color);
    const uint32_t* out = s.color;
    if (ts) {
      triangleTexels(j, *ts, x, py, n, s);
      if (t.colorConst) {
        textureConst(*ts, t.constColor, s.texel, (n + 7) & ~7);
        out = s.texel;
      } else {
        applyTextureFunction(*ts, s.color, s.texel, n);
      }
    }
    fragments.write(py, x, n, out, z, s.pass);
  });
  drawSpans();
}

}  // namespace

bool indexedSprite(const Job& j) {
  if (!j.ts) return false;  // an untextured sprite
  const TextureState& t = *j.ts;
  const RenderState& rs = *j.rs;
  if (j.kind != Kind::kNearest || t.format != psm::kIndex8 || !functionIsIdentity(t, j.color)) return false;
  if ((j.checkRange && j.needZ) || rs.fast == RenderState::kFastNone || j.ustep != 65536) return false;
  int64_t first = j.u0 >> 16, last = (j.u0 + j.ustep * (j.px1 - j.px0 - 1)) >> 16;
  return first >= 0 && last < t.level[j.level].width;
}

bool indexedOver(const Job& j) { return j.rs->fast == RenderState::kFastOver; }

int indexedSkip(const Job& j) {
  const RenderState& rs = *j.rs;
  return rs.fast == RenderState::kFastReplace && !rs.fastTested ? -1 : static_cast<int>(rs.fastThreshold);
}

// Stripes of at least 4 rows: finer ones cost each bilinear sprite a row
// filtered twice too often, coarser ones leave a band the busy part of the
// menu (threads take over waiting bands, so eight bands of 8.5 stripes each
// even out). Rows are never negative (clipping), so division is floor.
Band bandOf(int index, int count) {
  constexpr int kScreenRows = 272, kStripesEach = 17, kMinRows = 4;
  int per = kStripesEach * count;
  return Band{index, count, std::max(kMinRows, (kScreenRows + per - 1) / per)};
}

void prepareTriangle(const RenderState& rs, const TextureState* ts, TriangleJob& tj) {
  const TriangleSetup& t = tj.setup;
  // A depth held to 0 .. 65535 is never out of range.
  tj.checkRange = t.perspective && !(rs.depthMin == 0 && rs.depthMax == 65535);
  tj.depths = t.needZ && (rs.clearMode ? rs.clearDepth : rs.depthTest || tj.checkRange);
  // A plane of no slope (so of a finite base) is its base everywhere; a
  // zero's sign makes no depth apart.
  const Plane* p = t.plane;
  tj.zConst = p[kZ].gx == 0 && p[kZ].gy == 0;
  tj.zValue = tj.zConst ? toDepth(static_cast<float>(p[kZ].base)) : 0;
  if (!rs.textured || !ts) return;
  tj.single = !t.lodPerPixel && singleLevel(*ts, t.lodConst, tj.level, tj.linear);
  if (tj.single) {
    const TexLevel& l = ts->level[tj.level];
    int dw = l.log2w - ts->level[0].log2w, dh = l.log2h - ts->level[0].log2h;
    tj.scaleU = dw > 0 ? static_cast<float>(1 << dw) : 1.0f / static_cast<float>(1 << -dw);
    tj.scaleV = dh > 0 ? static_cast<float>(1 << dh) : 1.0f / static_cast<float>(1 << -dh);
  }
  tj.affine = !t.lodPerPixel && (!t.perspective || p[kQ].stepX() == 0.0f);
  tj.rowV = tj.affine && p[kT].stepX() == 0.0f;
  // Coordinates of no slope are one texel for every pixel (the sampler
  // tells no zero from its negative); in perspective, so is 1 / q unless q
  // is a zero, whose sign then matters.
  auto flat = [](const Plane& q) { return q.gx == 0 && q.gy == 0 && std::isfinite(q.base); };
  tj.uniform = flat(p[kS]) && flat(p[kT]) && (!t.perspective || (flat(p[kQ]) && p[kQ].base != 0));
  if (!tj.single || !tj.rowV || !ts->clampU || !tj.linear) return;
  // One 1 / q for every row, as rowCoords finds it, then u at the corners of
  // the rows and the sixteen pixels kernels may read past them.
  float invQ = 1.0f;
  if (t.perspective) {
    if (!flat(p[kQ]) || p[kQ].base == 0) return;
    invQ = 1.0f / (static_cast<float>(p[kQ].base) + 0.0f * p[kQ].stepX());
  }
  float du = p[kS].stepX() * invQ * tj.scaleU;
  double most = 0;
  for (int y : {t.py0, t.py1})
    for (int x : {t.px0 - 16, t.px1 + 16}) {
      double u = p[kS].base + p[kS].gx * (x + 0.5 - t.fx0) + p[kS].gy * (y + 0.5 - t.fy0);
      most = std::max(most, std::fabs(u * invQ * tj.scaleU));
    }
  tj.descending = du < 0;
  // Twice as far from the line, as u is found here in other arithmetic.
  tj.tame = most < 5e4 && tameSteps(static_cast<float>(most), std::fabs(du));
}

void draw(const Job& j, const Band& band, Scratch& s) {
  if (j.kind == Kind::kRows) {
    forRows(band, j.py0, j.py1, [&](int py) { j.call->rows(j.call->context, py, py + 1); });
    return;
  }
  const RenderState& rs = *j.rs;
  int n = j.px1 - j.px0;
  if (j.kind != Kind::kTriangle && j.needZ) std::fill_n(s.z, n, j.z);
  switch (j.kind) {
    case Kind::kClear: {
      ClearWord w = clearWord(rs, j.color);
      forRows(band, j.py0, j.py1, [&](int py) { clearSpan(rs, py, j.px0, n, w, j.z); });
      return;
    }
    case Kind::kFlat: {
      std::fill_n(s.color, n, j.color);
      Fragments out(rs, j.needZ, j.checkRange);
      forRows(band, j.py0, j.py1, [&](int py) { out.write(py, j.px0, n, s.color, j.needZ ? s.z : nullptr, s.pass); });
      return;
    }
    case Kind::kCopy5650: drawCopy5650(j, band); return;
    case Kind::kNearest: drawNearest(j, band, s); return;
    case Kind::kLinear: drawLinear(j, band, s); return;
    case Kind::kGeneral: drawGeneral(j, band, s); return;
    case Kind::kTriangle: drawTriangle(j, band, s); return;
    case Kind::kRows: return;
  }
}

}  // namespace hh::ge::fast

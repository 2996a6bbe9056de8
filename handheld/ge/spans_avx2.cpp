// The span kernels for processors with AVX2, chosen at run time: the shared
// ones built for AVX2, and the 5650 stores the sprites spend most of their
// time in written for it by hand.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "handheld/ge/commands.h"
#include "handheld/ge/spans.h"

// After every header: only the kernels below are built for AVX2.
// (clang ignores the GCC form and needs the attribute on each function.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define KZ6_SPAN_BYTES 32
#define KZ6_SPAN_NS avx2
#define KZ6_SPAN_NAME "avx2"
#define KZ6_SPAN_OWN_TABLE
#include "handheld/ge/spans_impl.h"

namespace hh::ge::avx2 {
namespace {

#define KZ6_INLINE inline __attribute__((always_inline))
#define KZ6_INLINE_LAMBDA __attribute__((always_inline))

// Sixteen pixels a step. _mm256_packus_epi32 leaves them in the order 0-3,
// 8-11, 4-7, 12-15; the destination is put in that order and back.
constexpr int kOrder = 0xD8;

KZ6_INLINE __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

struct Planar {
  __m256i r, g, b, a;
};
// c0 and c1: pixels 0-7 and 8-15.
KZ6_INLINE Planar planar(__m256i c0, __m256i c1) {
  __m256i low = _mm256_set1_epi32(0xFFFF), byte = _mm256_set1_epi16(0xFF);
  __m256i gr = _mm256_packus_epi32(_mm256_and_si256(c0, low), _mm256_and_si256(c1, low));
  __m256i ab = _mm256_packus_epi32(_mm256_srli_epi32(c0, 16), _mm256_srli_epi32(c1, 16));
  return {_mm256_and_si256(gr, byte), _mm256_srli_epi16(gr, 8), _mm256_and_si256(ab, byte), _mm256_srli_epi16(ab, 8)};
}
KZ6_INLINE Planar planar(const uint32_t* c) { return planar(load256(c), load256(c + 8)); }

KZ6_INLINE __m256i pack(__m256i r, __m256i g, __m256i b) {
  return _mm256_or_si256(_mm256_srli_epi16(r, 3), _mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(g, 2), 5),
                                                                  _mm256_slli_epi16(_mm256_srli_epi16(b, 3), 11)));
}

KZ6_INLINE __m256i div255(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

KZ6_INLINE __m256i blend(__m256i s, __m256i d, __m256i a, __m256i ia) {
  return div255(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)));
}

// Which of the sixteen pixels are stored: they pass, and their alpha is above
// skipAtOrBelow.
KZ6_INLINE __m256i kept(const uint8_t* pass, __m256i a, int skipAtOrBelow) {
  __m256i keep = skipAtOrBelow >= 0 ? _mm256_cmpgt_epi16(a, _mm256_set1_epi16(static_cast<int16_t>(skipAtOrBelow)))
                                    : _mm256_set1_epi16(-1);
  if (pass) {
    __m256i p = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pass)));
    p = _mm256_permute4x64_epi64(p, kOrder);
    keep = _mm256_andnot_si256(_mm256_cmpeq_epi16(p, _mm256_setzero_si256()), keep);
  }
  return keep;
}

KZ6_INLINE void store256(uint16_t* row, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), v); }

// Sixteen pixels replaced, or source alpha over them, where keep says.
template <bool Over>
KZ6_INLINE void group5650(uint16_t* row, const Planar& s, __m256i keep) {
  if (_mm256_testz_si256(keep, keep)) return;
  const __m256i opaque = _mm256_set1_epi16(255);
  bool all = _mm256_movemask_epi8(keep) == -1;
  // Opaque sources cover the destination: the blend would give them back,
  // and a run of them stored whole need not read it.
  bool opaque16 = !Over || _mm256_movemask_epi8(_mm256_cmpeq_epi16(s.a, opaque)) == -1;
  if (opaque16 && all) {
    store256(row, _mm256_permute4x64_epi64(pack(s.r, s.g, s.b), kOrder));
    return;
  }
  __m256i d = _mm256_permute4x64_epi64(load256(row), kOrder);
  __m256i v;
  if (opaque16) {
    v = pack(s.r, s.g, s.b);
  } else {
    __m256i ia = _mm256_sub_epi16(opaque, s.a);
    __m256i five = _mm256_set1_epi16(0x1F), six = _mm256_set1_epi16(0x3F);
    __m256i dr = _mm256_and_si256(d, five), dg = _mm256_and_si256(_mm256_srli_epi16(d, 5), six);
    __m256i db = _mm256_srli_epi16(d, 11);
    dr = _mm256_or_si256(_mm256_slli_epi16(dr, 3), _mm256_srli_epi16(dr, 2));
    dg = _mm256_or_si256(_mm256_slli_epi16(dg, 2), _mm256_srli_epi16(dg, 4));
    db = _mm256_or_si256(_mm256_slli_epi16(db, 3), _mm256_srli_epi16(db, 2));
    v = pack(blend(s.r, dr, s.a, ia), blend(s.g, dg, s.a, ia), blend(s.b, db, s.a, ia));
  }
  store256(row, _mm256_permute4x64_epi64(_mm256_blendv_epi8(d, v, keep), kOrder));
}

template <bool Over>
void rows5650Avx2(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    Planar s = planar(color + i);
    group5650<Over>(row + i, s, kept(pass ? pass + i : nullptr, s.a, skipAtOrBelow));
  }
  if (i == n) return;
  const uint8_t* rest = pass ? pass + i : nullptr;
  if (Over) {
    over5650(row + i, color + i, rest, skipAtOrBelow, n - i);
  } else {
    replace5650(row + i, color + i, rest, skipAtOrBelow, n - i);
  }
}

void replace5650Avx2(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  rows5650Avx2<false>(row, color, pass, skipAtOrBelow, n);
}
void over5650Avx2(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  rows5650Avx2<true>(row, color, pass, skipAtOrBelow, n);
}

KZ6_INLINE __m256i lookup(const uint8_t* x, const uint32_t* lut) {
  return _mm256_setr_epi32(static_cast<int>(lut[x[0]]), static_cast<int>(lut[x[1]]), static_cast<int>(lut[x[2]]),
                           static_cast<int>(lut[x[3]]), static_cast<int>(lut[x[4]]), static_cast<int>(lut[x[5]]),
                           static_cast<int>(lut[x[6]]), static_cast<int>(lut[x[7]]));
}

// Eight texels a store: the kernels after it load whole vectors, which a
// store of each texel alone would hold up.
void lookup8Avx2(const uint8_t* index, const uint32_t* lut, int n, uint32_t* out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), lookup(index + i, lut));
  if (i < n) lookup8(index + i, lut, n - i, out + i);
}

template <bool Over>
void indexedAs(uint16_t* const* dst, const uint8_t* const* src, int rows, int n, const uint32_t* lut,
               int skipAtOrBelow) {
  for (int r = 0; r < rows; ++r) {
    uint16_t* row = dst[r];
    const uint8_t* x = src[r];
    int i = 0;
    for (; i + 16 <= n; i += 16) {
      Planar s = planar(lookup(x + i, lut), lookup(x + i + 8, lut));
      group5650<Over>(row + i, s, kept(nullptr, s.a, skipAtOrBelow));
    }
    if (i < n) indexedRow5650(row, x, i, n, lut, Over, skipAtOrBelow);
  }
}

void indexedRows5650Avx2(uint16_t* const* dst, const uint8_t* const* src, int rows, int n, const uint32_t* lut,
                         bool over, int skipAtOrBelow) {
  if (over) {
    indexedAs<true>(dst, src, rows, n, lut, skipAtOrBelow);
  } else {
    indexedAs<false>(dst, src, rows, n, lut, skipAtOrBelow);
  }
}

// ---- sampling a level, eight pixels a step ----

// floorToInt: held to +-2^24, NaN to -2^24 (vmaxps gives its second operand
// back when either is NaN).
KZ6_INLINE __m256i floorToInt8(__m256 f) {
  f = _mm256_max_ps(f, _mm256_set1_ps(-16777216.0f));
  f = _mm256_min_ps(f, _mm256_set1_ps(16777216.0f));
  return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}

// fraction256: (f - i) * 256 truncated into 0..255, NaN and below 0 giving 0.
KZ6_INLINE __m256i fraction8(__m256 f, __m256i i) {
  __m256 d = _mm256_mul_ps(_mm256_sub_ps(f, _mm256_cvtepi32_ps(i)), _mm256_set1_ps(256.0f));
  __m256 positive = _mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ);
  __m256i w = _mm256_cvttps_epi32(_mm256_min_ps(d, _mm256_set1_ps(255.0f)));
  return _mm256_and_si256(w, _mm256_castps_si256(positive));
}

KZ6_INLINE __m256i wrap8(__m256i x, int size, bool clamp) {
  if (clamp) return _mm256_max_epi32(_mm256_min_epi32(x, _mm256_set1_epi32(size - 1)), _mm256_setzero_si256());
  return _mm256_and_si256(x, _mm256_set1_epi32(size - 1));
}

// The texels' bytes read as words within the aligned words that hold them,
// which never reach a page no texel byte is in: a texel at the end of
// memory is read safely. A 16-bit texel across two aligned words is read
// with the two bytes before it.
struct Texels {
  const uint8_t* base;  // data rounded down to 4 bytes
  int skew;             // data - base
  const uint32_t* lut;
};

// The texels at byte offsets `at` from data, 8 or 16 bits (mask) wide.
template <bool Wide>
KZ6_INLINE __m256i bytesAt(const Texels& t, __m256i at, int mask) {
  at = _mm256_add_epi32(at, _mm256_set1_epi32(t.skew));
  __m256i three = _mm256_set1_epi32(3), back = _mm256_and_si256(at, three);
  if constexpr (Wide)
    back = _mm256_sub_epi32(back, _mm256_and_si256(_mm256_cmpeq_epi32(back, three), _mm256_set1_epi32(2)));
  __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.base), _mm256_sub_epi32(at, back), 1);
  return _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_slli_epi32(back, 3)), _mm256_set1_epi32(mask));
}

// Texels i = y * bufferWidth + x of format F as colours.
template <int F>
KZ6_INLINE __m256i fetch8(const Texels& t, __m256i i, __m256i x) {
  if constexpr (F == psm::k8888) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.base + t.skew), i, 4);
  } else if constexpr (F == psm::kIndex8) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.lut), bytesAt<false>(t, i, 0xFF), 4);
  } else if constexpr (F == psm::kIndex4) {
    __m256i b = bytesAt<false>(t, _mm256_srli_epi32(i, 1), 0xFF);
    // The nibble by x, as the texel's column says, whatever the row's start.
    __m256i shift = _mm256_slli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(1)), 2);
    b = _mm256_and_si256(_mm256_srlv_epi32(b, shift), _mm256_set1_epi32(0xF));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.lut), b, 4);
  } else {
    return (__m256i)decodeTexels(F, (U32)bytesAt<true>(t, _mm256_slli_epi32(i, 1), 0xFFFF));
  }
}

// (t * wt + b * wb) >> 16 per 16-bit half, from the halves of the products.
KZ6_INLINE P16 weigh(P16 t, P16 wt, P16 b, P16 wb) {
  P16 lo1 = t * wt, lo = lo1 + b * wb;
  return mulhi(t, wt) + mulhi(b, wb) - (P16)(lo < lo1);
}

// lerp4 of eight pixels: the rows weighed by fx, then the two rows by fy.
KZ6_INLINE __m256i lerp8(__m256i c00, __m256i c10, __m256i c01, __m256i c11, __m256i fx, __m256i fy) {
  P16 fw = (P16)halves((U32)fx), gw = (P16)(0x01000100u - (U32)fw);
  P16 hw = (P16)halves((U32)fy), iw = (P16)(0x01000100u - (U32)hw);
  U32 a = (U32)c00, b = (U32)c10, c = (U32)c01, d = (U32)c11;
  P16 te = (P16)even(a) * gw + (P16)even(b) * fw, to = (P16)odd(a) * gw + (P16)odd(b) * fw;
  P16 be = (P16)even(c) * gw + (P16)even(d) * fw, bo = (P16)odd(c) * gw + (P16)odd(d) * fw;
  return (__m256i)join(weigh(te, iw, be, hw), weigh(to, iw, bo, hw));
}

template <int F, bool Linear>
KZ6_INLINE __m256i sample8(const SampleLevel& l, const Texels& t, const float* u, const float* v) {
  __m256 su = _mm256_mul_ps(_mm256_loadu_ps(u), _mm256_set1_ps(l.scaleU));
  __m256 sv = _mm256_mul_ps(_mm256_loadu_ps(v), _mm256_set1_ps(l.scaleV));
  __m256i stride = _mm256_set1_epi32(l.bufferWidth);
  if constexpr (!Linear) {
    __m256i x = wrap8(floorToInt8(su), l.width, l.clampU), y = wrap8(floorToInt8(sv), l.height, l.clampV);
    return fetch8<F>(t, _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x), x);
  } else {
    __m256 half = _mm256_set1_ps(0.5f);
    __m256 uu = _mm256_sub_ps(su, half), vv = _mm256_sub_ps(sv, half);
    __m256i x0 = floorToInt8(uu), y0 = floorToInt8(vv), one = _mm256_set1_epi32(1);
    __m256i fx = fraction8(uu, x0), fy = fraction8(vv, y0);
    __m256i xa = wrap8(x0, l.width, l.clampU), xb = wrap8(_mm256_add_epi32(x0, one), l.width, l.clampU);
    __m256i ra = _mm256_mullo_epi32(wrap8(y0, l.height, l.clampV), stride);
    __m256i rb = _mm256_mullo_epi32(wrap8(_mm256_add_epi32(y0, one), l.height, l.clampV), stride);
    return lerp8(fetch8<F>(t, _mm256_add_epi32(ra, xa), xa), fetch8<F>(t, _mm256_add_epi32(ra, xb), xb),
                 fetch8<F>(t, _mm256_add_epi32(rb, xa), xa), fetch8<F>(t, _mm256_add_epi32(rb, xb), xb), fx, fy);
  }
}

template <int F, bool Linear>
void sampleAs(const SampleLevel& l, const Texels& t, const float* u, const float* v, int n, uint32_t* out) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sample8<F, Linear>(l, t, u + i, v + i));
  if (i == n) return;
  // The last pixels from copies; those beyond n sample texel 0.
  float cu[8] = {}, cv[8] = {};
  uint32_t o[8];
  __builtin_memcpy(cu, u + i, 4 * static_cast<size_t>(n - i));
  __builtin_memcpy(cv, v + i, 4 * static_cast<size_t>(n - i));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), sample8<F, Linear>(l, t, cu, cv));
  __builtin_memcpy(out + i, o, 4 * static_cast<size_t>(n - i));
}

template <bool Linear>
void sampleWith(const SampleLevel& l, const float* u, const float* v, int n, uint32_t* out) {
  auto at = reinterpret_cast<uintptr_t>(l.data);
  Texels t{l.data - (at & 3), static_cast<int>(at & 3), l.lut};
  switch (l.format) {
    case psm::k8888: sampleAs<psm::k8888, Linear>(l, t, u, v, n, out); return;
    case psm::k5650: sampleAs<psm::k5650, Linear>(l, t, u, v, n, out); return;
    case psm::k5551: sampleAs<psm::k5551, Linear>(l, t, u, v, n, out); return;
    case psm::k4444: sampleAs<psm::k4444, Linear>(l, t, u, v, n, out); return;
    case psm::kIndex8: sampleAs<psm::kIndex8, Linear>(l, t, u, v, n, out); return;
    default: sampleAs<psm::kIndex4, Linear>(l, t, u, v, n, out); return;
  }
}

void sampleLevelAvx2(const SampleLevel& l, bool linear, const float* u, const float* v, int n, uint32_t* out) {
  if (linear) {
    sampleWith<true>(l, u, v, n, out);
  } else {
    sampleWith<false>(l, u, v, n, out);
  }
}

// ---- a row of one v from its texel rows decoded ----

// How a row's columns are found: near each other (RowSample::tame) and
// clamped or all inside the level, or else clamped or repeated.
enum Columns { kTameClamped, kTameInside, kClamped, kRepeated };

// Eight colours as two words a pixel (spans_impl.h).
struct Halves {
  P16 e, o;
};

// Eight texels of a row of one v at columns u (level 0), set up once a row
// (or once for rows of one triangle, then its texel rows each row).
template <bool Linear, bool Bottom, int Mode>
struct RowSampler {
  const int* top;
  const int* bottom;
  int width;
  bool descending, scaled;
  __m256 scale, half, most;
  __m256i one, seven, fy;
  P16 wt, wb;

  explicit RowSampler(const RowSample& r)
      : width(r.width),
        descending(r.descending),
        // A scale of 1 leaves u as it is.
        scaled(r.scaleU != 1.0f),
        scale(_mm256_set1_ps(r.scaleU)),
        half(_mm256_set1_ps(0.5f)),
        most(_mm256_set1_ps(255.0f)),
        one(_mm256_set1_epi32(1)),
        seven(_mm256_set1_epi32(7)) {
    rows(r.top, r.bottom, r.fy);
  }

  KZ6_INLINE void rows(const uint32_t* t, const uint32_t* b, uint32_t weight) {
    top = reinterpret_cast<const int*>(t);
    bottom = reinterpret_cast<const int*>(b);
    fy = _mm256_set1_epi32(static_cast<int>(weight));
    wt = P16{} + static_cast<uint16_t>(256 - weight);
    wb = P16{} + static_cast<uint16_t>(weight);
  }

  static constexpr bool kTame = Mode == kTameClamped || Mode == kTameInside;

  KZ6_INLINE __m256i column(__m256i x) const {
    if constexpr (Mode == kTameInside) return x;
    return wrap8(x, width, Mode != kRepeated);
  }

  // A row's eight pixels up to the texels they read: where those lie, or
  // the texels themselves where the path found them at once (done).
  struct Window {
    __m256i oa, ob, fx, texels;
    U32 a, b;
    bool done;
  };

  KZ6_INLINE Window window(__m256 u) const {
    Window w;
    w.done = true;
    __m256 su = scaled ? _mm256_mul_ps(u, scale) : u;
    if constexpr (!Linear) {
      __m256i x = kTame ? _mm256_cvttps_epi32(_mm256_floor_ps(su)) : floorToInt8(su);
      w.texels = _mm256_i32gather_epi32(top, column(x), 4);
      return w;
    } else {
      __m256 uu = _mm256_sub_ps(su, half);
      __m256i x0;
      if constexpr (kTame) {
        // floor and fraction256 of values far from where they would clamp.
        __m256 f = _mm256_floor_ps(uu);
        x0 = _mm256_cvttps_epi32(f);
        w.fx = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(uu, f), _mm256_set1_ps(256.0f)), most));
      } else {
        x0 = floorToInt8(uu);
        w.fx = fraction8(uu, x0);
      }
      __m256i xa = column(x0), xb = column(_mm256_add_epi32(x0, one));
      // A magnified row reads eight pixels from eight columns or fewer.
      int base;
      if constexpr (kTame) {
        // The first pixel's column, or the last's if u falls.
        base = descending ? _mm256_extract_epi32(xa, 7) : _mm256_cvtsi256_si32(xa);
      } else {
        int first = _mm256_cvtsi256_si32(xa), last = _mm256_extract_epi32(xa, 7);
        base = first < last ? first : last;
      }
      __m256i at = _mm256_set1_epi32(base);
      w.oa = _mm256_sub_epi32(xa, at);
      w.ob = _mm256_sub_epi32(xb, at);
      if constexpr (!kTame) {
        __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(w.oa, seven), w.oa),
                                          _mm256_cmpeq_epi32(_mm256_min_epu32(w.ob, seven), w.ob));
        if (_mm256_movemask_epi8(inside) != -1) {
          __m256i c00 = _mm256_i32gather_epi32(top, xa, 4), c10 = _mm256_i32gather_epi32(top, xb, 4);
          // With no weight on the bottom row its texels do not count.
          w.texels = Bottom ? lerp8(c00, c10, _mm256_i32gather_epi32(bottom, xa, 4),
                                    _mm256_i32gather_epi32(bottom, xb, 4), w.fx, fy)
                            : lerp8(c00, c10, c00, c10, w.fx, fy);
          return w;
        }
      }
      w.done = false;
      w.a = load<U32>(top + base);
      w.b = Bottom ? load<U32>(bottom + base) : w.a;
      return w;
    }
  }

  // Every texel the window reads has alpha 0 (so has what it samples).
  KZ6_INLINE bool clear(const Window& w) const {
    if (w.done) return false;
    return _mm256_testz_si256((__m256i)(w.a | w.b), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  }

  // The eight texels as their halves: red and blue (e), green and alpha (o).
  KZ6_INLINE Halves split(const Window& w) const {
    if (w.done) return {(P16)even((U32)w.texels), (P16)odd((U32)w.texels)};
    // The rows weighed first, texel by texel: the same integer sums as the
    // columns first (lerp4 rounds only at the end), in 16-bit halves.
    P16 ve = (P16)(even(w.a) << 8), vo = (P16)(odd(w.a) << 8);
    if constexpr (Bottom) {
      ve = (P16)even(w.a) * wt + (P16)even(w.b) * wb;
      vo = (P16)odd(w.a) * wt + (P16)odd(w.b) * wb;
    }
    auto pick = [](P16 v, __m256i o) { return (P16)_mm256_permutevar8x32_epi32((__m256i)v, o); };
    P16 fw = (P16)halves((U32)w.fx), gw = (P16)(0x01000100u - (U32)fw);
    return {weigh(pick(ve, w.oa), gw, pick(ve, w.ob), fw), weigh(pick(vo, w.oa), gw, pick(vo, w.ob), fw)};
  }

  KZ6_INLINE __m256i texels(const Window& w) const {
    if (w.done) return w.texels;
    Halves h = split(w);
    return (__m256i)join(h.e, h.o);
  }

  KZ6_INLINE __m256i operator()(__m256 u) const { return texels(window(u)); }
};

// Calls body with the row's sampler type: filter, bottom row and columns;
// anyWeight: with the bottom row whatever the row's weight fy (for rows of
// a triangle, each of its own).
template <class Body>
KZ6_INLINE void withSampler(const RowSample& r, Body body, bool anyWeight = false) {
  auto columns = [&](auto linear, auto bottom) {
    constexpr bool L = decltype(linear)::value, B = decltype(bottom)::value;
    if (r.tame) {
      if (r.clampU) {
        body(RowSampler<L, B, kTameClamped>(r));
      } else {
        body(RowSampler<L, B, kTameInside>(r));
      }
    } else if (r.clampU) {
      body(RowSampler<L, B, kClamped>(r));
    } else {
      body(RowSampler<L, B, kRepeated>(r));
    }
  };
  using Yes = std::integral_constant<bool, true>;
  using No = std::integral_constant<bool, false>;
  if (!r.linear) {
    columns(No{}, No{});
  } else if (r.fy == 0 && !anyWeight) {
    columns(Yes{}, No{});
  } else {
    columns(Yes{}, Yes{});
  }
}

template <class Sampler>
void sampleRowAs(const Sampler& sample, const float* u, int n, uint32_t* out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sample(_mm256_loadu_ps(u + i)));
  if (i == n) return;
  // The last pixels from copies of their coordinates, those beyond n on the
  // last one's.
  float cu[8];
  uint32_t o[8];
  for (int k = 0; k < 8; ++k) cu[k] = u[i + k < n ? i + k : n - 1];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), sample(_mm256_loadu_ps(cu)));
  __builtin_memcpy(out + i, o, 4 * static_cast<size_t>(n - i));
}

void sampleRowAvx2(const RowSample& r, const float* u, int n, uint32_t* out) {
  withSampler(r, [&](const auto& sample) { sampleRowAs(sample, u, n, out); });
}

// ---- fragment tests and the 5650 store in one pass ----

// a func b (test::k...) on unsigned 16-bit lanes: all ones where it holds.
KZ6_INLINE __m256i holds16(int func, __m256i a, __m256i b) {
  __m256i eq = _mm256_cmpeq_epi16(a, b), ge = _mm256_cmpeq_epi16(_mm256_max_epu16(a, b), a);
  __m256i all = _mm256_set1_epi16(-1);
  switch (func) {
    case test::kNever: return _mm256_setzero_si256();
    case test::kAlways: return all;
    case test::kEqual: return eq;
    case test::kNotEqual: return _mm256_xor_si256(eq, all);
    case test::kLess: return _mm256_xor_si256(ge, all);
    case test::kLessEqual: return _mm256_or_si256(_mm256_xor_si256(ge, all), eq);
    case test::kGreater: return _mm256_andnot_si256(eq, ge);
    default: return ge;
  }
}

template <bool Over>
KZ6_INLINE void tested16(uint16_t* row, const uint32_t* color, const FragmentTests& t, const uint16_t* z,
                         uint16_t* zrow) {
  Planar s = planar(color);
  __m256i keep = _mm256_set1_epi16(-1);
  if (t.alpha) {
    __m256i a = _mm256_and_si256(s.a, _mm256_set1_epi16(static_cast<int16_t>(t.alphaMask)));
    keep = holds16(t.alphaFunc, a, _mm256_set1_epi16(static_cast<int16_t>(t.alphaRef)));
  }
  if (t.depth && !_mm256_testz_si256(keep, keep)) {
    // In the order planar() leaves the pixels.
    __m256i want = _mm256_permute4x64_epi64(load256(z), kOrder), have = _mm256_permute4x64_epi64(load256(zrow), kOrder);
    keep = _mm256_and_si256(keep, holds16(t.depthFunc, want, have));
    if (t.depthWrite)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(zrow),
                          _mm256_permute4x64_epi64(_mm256_blendv_epi8(have, want, keep), kOrder));
  }
  group5650<Over>(row, s, keep);
}

template <bool Over>
void tested5650As(uint16_t* row, const uint32_t* color, const FragmentTests& t, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) tested16<Over>(row + i, color + i, t, t.z + i, t.zrow + i);
  if (i == n) return;
  // The last pixels on copies, of which only theirs are put back.
  int k = n - i;
  uint16_t r[16] = {}, zr[16] = {}, zz[16] = {};
  uint32_t c[16] = {};
  __builtin_memcpy(r, row + i, 2 * static_cast<size_t>(k));
  __builtin_memcpy(c, color + i, 4 * static_cast<size_t>(k));
  if (t.depth) {
    __builtin_memcpy(zz, t.z + i, 2 * static_cast<size_t>(k));
    __builtin_memcpy(zr, t.zrow + i, 2 * static_cast<size_t>(k));
  }
  tested16<Over>(r, c, t, zz, zr);
  __builtin_memcpy(row + i, r, 2 * static_cast<size_t>(k));
  if (t.depth && t.depthWrite) __builtin_memcpy(t.zrow + i, zr, 2 * static_cast<size_t>(k));
}

void tested5650Avx2(uint16_t* row, const uint32_t* color, const FragmentTests& t, bool over, int n) {
  if (over) {
    tested5650As<true>(row, color, t, n);
  } else {
    tested5650As<false>(row, color, t, n);
  }
}

// ---- a triangle's row in one pass ----

// n < 16 values, in copies of fixed sizes (no call).
template <int Part>
KZ6_INLINE void copyPart(uint16_t* to, const uint16_t* from, int n, int& at) {
  if (!(n & Part)) return;
  __builtin_memcpy(to + at, from + at, 2 * Part);
  at += Part;
}
KZ6_INLINE void copyShort(uint16_t* to, const uint16_t* from, int n) {
  int at = 0;
  copyPart<8>(to, from, n, at);
  copyPart<4>(to, from, n, at);
  copyPart<2>(to, from, n, at);
  copyPart<1>(to, from, n, at);
}

// a func b (test::k...).
bool holdsFor(int func, int a, int b) {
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

// A test function as masks, for a test without branches: a func b holds
// where (a == b and eq) or (a > b and gt) or (a < b and lt). The functions a
// row mostly has, "always", "greater" and "greater or equal", are tested
// apart, as one branch the processor soon foresees.
struct TestMasks {
  enum Kind { kAll, kAbove, kAtLeast, kAny };
  Kind kind;
  __m256i eq, gt, lt;
  explicit TestMasks(int func) {
    kind = func == test::kAlways         ? kAll
           : func == test::kGreater      ? kAbove
           : func == test::kGreaterEqual ? kAtLeast
                                         : kAny;
    bool e = func == test::kAlways || func == test::kEqual || func == test::kLessEqual || func == test::kGreaterEqual;
    bool g = func == test::kAlways || func == test::kNotEqual || func == test::kGreater || func == test::kGreaterEqual;
    bool l = func == test::kAlways || func == test::kNotEqual || func == test::kLess || func == test::kLessEqual;
    eq = _mm256_set1_epi16(static_cast<int16_t>(e ? -1 : 0));
    gt = _mm256_set1_epi16(static_cast<int16_t>(g ? -1 : 0));
    lt = _mm256_set1_epi16(static_cast<int16_t>(l ? -1 : 0));
  }
  // On unsigned 16-bit lanes: all ones where it holds.
  KZ6_INLINE __m256i holds(__m256i a, __m256i b) const {
    if (kind == kAll) return _mm256_set1_epi16(-1);
    __m256i ges = _mm256_cmpeq_epi16(_mm256_max_epu16(a, b), a);
    if (kind == kAtLeast) return ges;
    __m256i eqs = _mm256_cmpeq_epi16(a, b);
    if (kind == kAbove) return _mm256_andnot_si256(eqs, ges);
    __m256i r = _mm256_and_si256(eqs, eq);
    r = _mm256_or_si256(r, _mm256_and_si256(_mm256_andnot_si256(eqs, ges), gt));
    return _mm256_or_si256(r, _mm256_andnot_si256(ges, lt));
  }
  // The same of lanes below 2^15 (alphas), where a signed test serves.
  KZ6_INLINE __m256i holdsSmall(__m256i a, __m256i b) const {
    return kind == kAbove ? _mm256_cmpgt_epi16(a, b) : holds(a, b);
  }
};

// Where planar() puts pixel k of sixteen: 0-3, 8-11, 4-7, 12-15.
KZ6_INLINE __m256i planarLanes() { return _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15); }

// planar() of sixteen pixels given as the halves of pixels 0-7 and 8-15.
KZ6_INLINE Planar planar(const Halves& h0, const Halves& h1) {
  // Each 128-bit lane's low halves of its words first, then the high ones.
  const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13,
                                         2, 3, 6, 7, 10, 11, 14, 15);
  __m256i e0 = _mm256_shuffle_epi8((__m256i)h0.e, split), e1 = _mm256_shuffle_epi8((__m256i)h1.e, split);
  __m256i o0 = _mm256_shuffle_epi8((__m256i)h0.o, split), o1 = _mm256_shuffle_epi8((__m256i)h1.o, split);
  return {_mm256_unpacklo_epi64(e0, e1), _mm256_unpacklo_epi64(o0, o1), _mm256_unpackhi_epi64(e0, e1),
          _mm256_unpackhi_epi64(o0, o1)};
}

// Triangles' rows in one pass, with every choice but the sampler's and the
// blend made into data: no test is an "always" one, no perspective a q of
// 1. Products by 255 are left out: div255(255 * c) is c.
template <bool Over, class Sampler>
class RowShader {
 public:
  RowShader(const Sampler& sample, const ShadedRow& r)
      : sample_(sample),
        lane_(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)),
        fr_(_mm256_set1_epi16(static_cast<int16_t>(r.color & 0xFF))),
        fg_(_mm256_set1_epi16(static_cast<int16_t>((r.color >> 8) & 0xFF))),
        fb_(_mm256_set1_epi16(static_cast<int16_t>((r.color >> 16) & 0xFF))),
        fa_(_mm256_set1_epi16(static_cast<int16_t>(r.modulate ? r.color >> 24 : 255))),
        alpha_(r.tests.alpha ? r.tests.alphaFunc : test::kAlways),
        alphaMask_(_mm256_set1_epi16(static_cast<int16_t>(r.tests.alphaMask))),
        alphaRef_(_mm256_set1_epi16(static_cast<int16_t>(r.tests.alphaRef))),
        depth_(r.tests.depthFunc),
        z_(_mm256_set1_epi16(static_cast<int16_t>(r.z))),
        // The texture shown as it is a modulation by white.
        colored_(r.modulate && (r.color & 0xFFFFFF) != 0xFFFFFF),
        alphaTimes_(r.rgba && r.modulate && (r.color >> 24) != 255),
        ownAlpha_(!r.rgba),
        depthTested_(r.tests.depth),
        depthWritten_(r.tests.depth && r.tests.depthWrite),
        skipClear_(r.rgba && r.tests.alpha && !holdsFor(r.tests.alphaFunc, 0, static_cast<int>(r.tests.alphaRef))) {}

  // A row's coordinates.
  KZ6_INLINE void row(const RowCoords& c) {
    s0v_ = _mm256_set1_ps(c.s0);
    dsv_ = _mm256_set1_ps(c.ds);
    qv_ = _mm256_set1_ps(c.invQ);
    // A q of 1 leaves u as it is.
    perspective_ = c.perspective && c.invQ != 1.0f;
  }

  // Sixteen pixels from i, into out and zout, the first `skip` of them left
  // as they are; of the halves of eight, First to Last sampled (a half not
  // sampled is not kept either).
  template <int First, int Last>
  KZ6_INLINE void sixteen(int i, uint16_t* out, uint16_t* zout, int skip) const {
    typename Sampler::Window w[2];
    if constexpr (First == 0) w[0] = sample_.window(uOf(i));
    if constexpr (Last == 1) w[1] = sample_.window(uOf(i + 8));
    // Pixels of no alpha that the alpha test drops are left as they are,
    // their depths too.
    if (skipClear_ && (First > 0 || sample_.clear(w[0])) && (Last < 1 || sample_.clear(w[1]))) return;
    Halves h[2];
    if constexpr (First == 0) h[0] = sample_.split(w[0]);
    if constexpr (Last == 1) h[1] = sample_.split(w[1]);
    if constexpr (First == 1) h[0] = h[1];
    if constexpr (Last == 0) h[1] = h[0];
    Planar px = planar(h[0], h[1]);
    shade(px);
    __m256i keep = alpha_.holdsSmall(_mm256_and_si256(px.a, alphaMask_), alphaRef_);
    if (skip)
      keep =
          _mm256_and_si256(keep, _mm256_cmpgt_epi16(planarLanes(), _mm256_set1_epi16(static_cast<int16_t>(skip - 1))));
    if (depthTested_) {
      // In the order planar() leaves the pixels.
      __m256i have = _mm256_permute4x64_epi64(load256(zout), kOrder);
      keep = _mm256_and_si256(keep, depth_.holds(z_, have));
      if (depthWritten_)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(zout),
                            _mm256_permute4x64_epi64(_mm256_blendv_epi8(have, z_, keep), kOrder));
    }
    group5650<Over>(out, px, keep);
  }

  bool depthTested() const { return depthTested_; }
  bool depthWritten() const { return depthWritten_; }

 private:
  // u at pixels i ..: (s0 + i * ds) * invQ, each step rounded as the
  // reference's.
  KZ6_INLINE __m256 uOf(int i) const {
    __m256 u = _mm256_add_ps(s0v_, _mm256_mul_ps(_mm256_add_ps(lane_, _mm256_set1_ps(static_cast<float>(i))), dsv_));
    return perspective_ ? _mm256_mul_ps(u, qv_) : u;
  }

  // The texture function (textureConst's modulate): alpha the fragment's
  // unless rgba.
  KZ6_INLINE void shade(Planar& px) const {
    if (colored_) {
      px.r = (__m256i)div255((P16)_mm256_mullo_epi16(px.r, fr_));
      px.g = (__m256i)div255((P16)_mm256_mullo_epi16(px.g, fg_));
      px.b = (__m256i)div255((P16)_mm256_mullo_epi16(px.b, fb_));
    }
    if (alphaTimes_) px.a = (__m256i)div255((P16)_mm256_mullo_epi16(px.a, fa_));
    if (ownAlpha_) px.a = fa_;
  }

  const Sampler& sample_;
  __m256 lane_, s0v_, dsv_, qv_;
  __m256i fr_, fg_, fb_, fa_;
  TestMasks alpha_;
  __m256i alphaMask_, alphaRef_;
  TestMasks depth_;
  __m256i z_;
  bool perspective_ = false;
  bool colored_, alphaTimes_, ownAlpha_, depthTested_, depthWritten_, skipClear_;
};

template <bool Over, class Sampler>
KZ6_INLINE void shadeSpan(const RowShader<Over, Sampler>& shade, uint16_t* row, uint16_t* zrow, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16) shade.template sixteen<0, 1>(i, row + i, zrow + i, 0);
  if (i == n) return;
  if (n >= 16) {
    // The last sixteen again, those already drawn left as they are.
    int skip = 16 - (n - i);
    if (skip >= 8) {
      shade.template sixteen<1, 1>(n - 16, row + n - 16, zrow + n - 16, skip);
    } else {
      shade.template sixteen<0, 1>(n - 16, row + n - 16, zrow + n - 16, skip);
    }
    return;
  }
  // A row of fewer: on copies, of which only its own are put back.
  uint16_t pr[16] = {}, pz[16] = {};
  copyShort(pr, row, n);
  if (shade.depthTested()) copyShort(pz, zrow, n);
  if (n > 8) {
    shade.template sixteen<0, 1>(0, pr, pz, 0);
  } else {
    shade.template sixteen<0, 0>(0, pr, pz, 0);
  }
  copyShort(row, pr, n);
  if (shade.depthWritten()) copyShort(zrow, pz, n);
}

template <bool Over, class Sampler>
void shadeRowsAs(const Sampler& first, const ShadedRow& r, const ShadedSpan* spans, int count) {
  // A copy of its own, which no store of pixels can be taken to change.
  Sampler sample = first;
  RowShader<Over, Sampler> shade(sample, r);
  for (int k = 0; k < count; ++k) {
    const ShadedSpan& span = spans[k];
    // Rows two on, in the screen's memory, asked for ahead.
    if (k + 2 < count) {
      const ShadedSpan& ahead = spans[k + 2];
      for (int at = 0; at < ahead.n; at += 32) __builtin_prefetch(ahead.row + at, 1);
      __builtin_prefetch(ahead.row + ahead.n - 1, 1);
    }
    sample.rows(span.top, span.bottom, span.fy);
    shade.row(span.c);
    // A row tested against no depth is given one it never reads.
    shadeSpan(shade, span.row, shade.depthTested() ? span.zrow : span.row, span.n);
  }
}

void shadeRows5650Avx2(const ShadedRow& r, const ShadedSpan* spans, int count) {
  withSampler(
      r.sample,
      [&](const auto& sample) {
        if (r.over) {
          shadeRowsAs<true>(sample, r, spans, count);
        } else {
          shadeRowsAs<false>(sample, r, spans, count);
        }
      },
      true);
}

}  // namespace

extern const SpanKernels kKernels;
const SpanKernels kKernels = {
    KZ6_SPAN_NAME,
    sampleLevelAvx2,
    lookup8Avx2,
    decode16,
    texCoords,
    sampleRowAvx2,
    filterRow,
    filterColumns,
    textureConst,
    alphaTest,
    depthTest,
    replace8888,
    over8888,
    replace5650Avx2,
    over5650Avx2,
    tested5650Avx2,
    shadeRows5650Avx2,
    doubleOver5650,
    indexedRows5650Avx2,
    planes5650,
    fill32,
    fill16,
};

}  // namespace hh::ge::avx2
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

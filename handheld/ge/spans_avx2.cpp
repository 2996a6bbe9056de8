// The span kernels for processors with AVX2, chosen at run time: the shared
// ones built for AVX2, and the 5650 stores the sprites spend most of their
// time in written for it by hand.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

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

}  // namespace

extern const SpanKernels kKernels;
const SpanKernels kKernels = {
    KZ6_SPAN_NAME,  lookup8Avx2,         decode16,   filterRow,       filterColumns,
    textureConst,   replace8888,         over8888,   replace5650Avx2, over5650Avx2,
    doubleOver5650, indexedRows5650Avx2, planes5650, fill32,          fill16,
};

}  // namespace hh::ge::avx2
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

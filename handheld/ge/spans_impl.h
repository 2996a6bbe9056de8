// The span kernels of spans.h, written once over the compiler's vector types
// and compiled once per instruction set: the including file defines
// KZ6_SPAN_BYTES (the vector width), KZ6_SPAN_NS (its namespace) and
// KZ6_SPAN_NAME, and may switch the target first. Nothing here may be a
// template or inline function with external linkage, so that no copy built
// for one instruction set stands in for another; hence no standard library.
//
// Every step is the reference's integer arithmetic on each channel. Colours
// are worked on as two words a pixel, red and blue (even) or green and alpha
// (odd) in their 16-bit halves, where no product of 8-bit values leaves its
// half; 5650 pixels as one 16-bit lane each, channel by channel.
#include <cstdint>

#include "handheld/ge/commands.h"
#include "handheld/ge/spans.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Vectors wider than the instruction set are passed between functions here
// only, all of them internal and inlined: their calling convention is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hh::ge::KZ6_SPAN_NS {
namespace {

constexpr int kBytes = KZ6_SPAN_BYTES;
constexpr int G = kBytes / 4;   // 32-bit pixels a step
constexpr int G2 = kBytes / 2;  // 16-bit pixels a step

typedef uint32_t U32 __attribute__((vector_size(kBytes)));      // G pixels
typedef int32_t I32 __attribute__((vector_size(kBytes)));       // their masks
typedef uint16_t P16 __attribute__((vector_size(kBytes)));      // 16-bit halves, or G2 5650 pixels
typedef int16_t I16 __attribute__((vector_size(kBytes)));       // their masks
typedef uint32_t Q32 __attribute__((vector_size(2 * kBytes)));  // G2 32-bit pixels
typedef uint16_t H16 __attribute__((vector_size(kBytes / 2)));  // G 16-bit texels
typedef uint8_t B8 __attribute__((vector_size(G)));             // a byte for each of G pixels
typedef uint8_t B16 __attribute__((vector_size(G2)));           // a byte for each of G2 pixels
typedef float F32 __attribute__((vector_size(kBytes)));         // G coordinates

constexpr uint32_t kLow = 0x00FF00FFu;
constexpr int kTestRun = 256;  // pixels tested at a time apart from their store

// A test function (test::k...) as a type.
template <int F>
struct Func {
  static constexpr int value = F;
};

template <class V>
V load(const void* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
void store(void* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

P16 div255(P16 x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
P16 at255(P16 x) { return (I16)x > 255 ? P16{} + 255 : x; }
U32 halves(U32 v) { return v | v << 16; }  // an 8-bit value into both halves

// (a * b) >> 16 of 16-bit lanes.
P16 mulhi(P16 a, P16 b) {
#if defined(__x86_64__) && KZ6_SPAN_BYTES == 32
  return (P16)_mm256_mulhi_epu16((__m256i)a, (__m256i)b);
#elif defined(__x86_64__)
  return (P16)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
#else
  typedef uint32_t W __attribute__((vector_size(2 * kBytes)));
  return __builtin_convertvector((__builtin_convertvector(a, W) * __builtin_convertvector(b, W)) >> 16, P16);
#endif
}

U32 even(U32 c) { return c & kLow; }
U32 odd(U32 c) { return (c >> 8) & kLow; }
U32 join(P16 e, P16 o) { return (U32)e | (U32)o << 8; }

// Masks of -1 or 0 stored as pass bytes of 1 or 0, G (bytes8) or G2
// (bytes16) of them.
void bytes8(I32 m, uint8_t* out) {
#if defined(__x86_64__) && KZ6_SPAN_BYTES == 32
  __m256i v = _mm256_and_si256((__m256i)m, _mm256_set1_epi32(1));
  __m128i p = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi16(p, p));
#elif defined(__x86_64__)
  __m128i p = _mm_packs_epi32((__m128i)(m & 1), (__m128i)(m & 1));
  int32_t four = _mm_cvtsi128_si32(_mm_packs_epi16(p, p));
  __builtin_memcpy(out, &four, 4);
#else
  for (int k = 0; k < G; ++k) out[k] = static_cast<uint8_t>(m[k] & 1);
#endif
}
void bytes16(I16 m, uint8_t* out) {
#if defined(__x86_64__) && KZ6_SPAN_BYTES == 32
  __m256i v = _mm256_and_si256((__m256i)m, _mm256_set1_epi16(1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packs_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
#elif defined(__x86_64__)
  __m128i p = _mm_packs_epi16((__m128i)(m & 1), (__m128i)(m & 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), p);
#else
  for (int k = 0; k < G2; ++k) out[k] = static_cast<uint8_t>(m[k] & 1);
#endif
}

I32 passOf(const uint8_t* pass) { return __builtin_convertvector(load<B8>(pass), I32) != 0; }
I16 passOf16(const uint8_t* pass) { return __builtin_convertvector(load<B16>(pass), I16) != 0; }

// Runs step on every G (32-bit pixels) or G2 (16-bit pixels) of n; the last,
// short step works on copies, the pixels beyond n passing none.
template <int Step, class Dst, class F>
void rows(Dst* row, const uint32_t* color, const uint8_t* pass, int n, F step) {
  int i = 0;
  for (; i + Step <= n; i += Step) step(row + i, color + i, pass ? pass + i : nullptr);
  if (i == n) return;
  int k = n - i;
  Dst dt[Step] = {};
  uint32_t ct[Step] = {};
  uint8_t pt[Step] = {};
  __builtin_memcpy(dt, row + i, sizeof(Dst) * k);
  __builtin_memcpy(ct, color + i, 4 * k);
  for (int j = 0; j < k; ++j) pt[j] = pass ? pass[i + j] : 1;
  step(dt, ct, pt);
  __builtin_memcpy(row + i, dt, sizeof(Dst) * k);
}

// ---- texels ----

void lookup8(const uint8_t* index, const uint32_t* lut, int n, uint32_t* out) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t a = lut[index[i]], b = lut[index[i + 1]], c = lut[index[i + 2]], d = lut[index[i + 3]];
    out[i] = a, out[i + 1] = b, out[i + 2] = c, out[i + 3] = d;
  }
  for (; i < n; ++i) out[i] = lut[index[i]];
}

// 16-bit texels of a format as colours.
inline __attribute__((always_inline)) U32 decodeTexels(int format, U32 v) {
  auto w5 = [](U32 c) { return (c << 3) | (c >> 2); };
  auto w4 = [](U32 c) { return (c << 4) | c; };
  switch (format) {
    case psm::k5650:
      return w5(v & 0x1F) | (((v >> 3) & 0xFC) | ((v >> 9) & 3)) << 8 | w5((v >> 11) & 0x1F) << 16 | 0xFF000000u;
    case psm::k5551:
      return w5(v & 0x1F) | w5((v >> 5) & 0x1F) << 8 | w5((v >> 10) & 0x1F) << 16 | ((v & 0x8000) ? 0xFF000000u : 0);
    default: return w4(v & 0xF) | w4((v >> 4) & 0xF) << 8 | w4((v >> 8) & 0xF) << 16 | w4(v >> 12) << 24;
  }
}

void decode16(int format, const uint8_t* texels, int n, uint32_t* out) {
  auto one = [&](uint32_t* o, const uint8_t* t) {
    U32 c = decodeTexels(format, __builtin_convertvector(load<H16>(t), U32));
    store(o, c);
  };
  int i = 0;
  for (; i + G <= n; i += G) one(out + i, texels + 2 * i);
  if (i == n) return;
  uint8_t t[2 * G] = {};
  uint32_t o[G];
  __builtin_memcpy(t, texels + 2 * i, 2 * (n - i));
  one(o, t);
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

void filterRow(const uint32_t* a, const uint32_t* b, const uint8_t* fx, int n, uint32_t* even_, uint32_t* odd_) {
  auto one = [](const uint32_t* pa, const uint32_t* pb, const uint8_t* pf, uint32_t* pe, uint32_t* po) {
    U32 ca = load<U32>(pa), cb = load<U32>(pb);
    U32 w = halves(__builtin_convertvector(load<B8>(pf), U32));
    P16 fw = (P16)w, gw = (P16)(0x01000100u - w);
    store(pe, (P16)even(ca) * gw + (P16)even(cb) * fw);
    store(po, (P16)odd(ca) * gw + (P16)odd(cb) * fw);
  };
  int i = 0;
  for (; i + G <= n; i += G) one(a + i, b + i, fx + i, even_ + i, odd_ + i);
  if (i == n) return;
  uint32_t ta[G] = {}, tb[G] = {}, te[G], to[G];
  uint8_t tf[G] = {};
  __builtin_memcpy(ta, a + i, 4 * (n - i));
  __builtin_memcpy(tb, b + i, 4 * (n - i));
  __builtin_memcpy(tf, fx + i, n - i);
  one(ta, tb, tf, te, to);
  __builtin_memcpy(even_ + i, te, 4 * (n - i));
  __builtin_memcpy(odd_ + i, to, 4 * (n - i));
}

void filterColumns(const uint32_t* te, const uint32_t* to, const uint32_t* be, const uint32_t* bo, uint32_t fy, int n,
                   uint32_t* out) {
  const P16 wt = P16{} + static_cast<uint16_t>(256 - fy), wb = P16{} + static_cast<uint16_t>(fy);
  // (t * wt + b * wb) >> 16 from the halves of the two products.
  auto field = [&](P16 t, P16 b) {
    P16 lo1 = t * wt, lo = lo1 + b * wb;
    return mulhi(t, wt) + mulhi(b, wb) - (P16)(lo < lo1);
  };
  auto one = [&](uint32_t* o, const uint32_t* pte, const uint32_t* pto, const uint32_t* pbe, const uint32_t* pbo) {
    if (fy == 0) {  // top * 256 >> 16
      store(o, ((load<U32>(pte) >> 8) & kLow) | ((load<U32>(pto) >> 8) & kLow) << 8);
      return;
    }
    store(o, join(field(load<P16>(pte), load<P16>(pbe)), field(load<P16>(pto), load<P16>(pbo))));
  };
  int i = 0;
  for (; i + G <= n; i += G) one(out + i, te + i, to + i, be + i, bo + i);
  if (i == n) return;
  uint32_t a[G] = {}, b[G] = {}, c[G] = {}, d[G] = {}, o[G];
  __builtin_memcpy(a, te + i, 4 * (n - i));
  __builtin_memcpy(b, to + i, 4 * (n - i));
  __builtin_memcpy(c, be + i, 4 * (n - i));
  __builtin_memcpy(d, bo + i, 4 * (n - i));
  one(o, a, b, c, d);
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

// ---- a triangle's rows ----

void texCoords(const RowCoords& c, int n, float* u, float* v) {
  F32 lane;
  for (int k = 0; k < G; ++k) lane[k] = static_cast<float>(k);
  const F32 s0 = F32{} + c.s0, ds = F32{} + c.ds, t0 = F32{} + c.t0, dt = F32{} + c.dt, q = F32{} + c.invQ;
  // The reference's own steps, each rounded as there: (s0 + i * ds) * invQ.
  auto one = [&](float* pu, float* pv, int i) __attribute__((always_inline)) {
    F32 fi = lane + static_cast<float>(i);
    F32 uu = s0 + fi * ds;
    if (c.perspective) uu = uu * q;
    store(pu, uu);
    if (!pv) return;
    F32 vv = t0 + fi * dt;
    if (c.perspective) vv = vv * q;
    store(pv, vv);
  };
  int i = 0;
  for (; i + G <= n; i += G) one(u + i, v ? v + i : nullptr, i);
  if (i == n) return;
  float tu[G], tv[G];
  one(tu, v ? tv : nullptr, i);
  __builtin_memcpy(u + i, tu, 4 * (n - i));
  if (v) __builtin_memcpy(v + i, tv, 4 * (n - i));
}

// texture.h's floorToInt, wrap, fraction256 and bilinear weighing, of
// this file's own.
int floorOf(float f) {
  if (!(f >= -16777216.0f)) f = -16777216.0f;
  if (f > 16777216.0f) f = 16777216.0f;
  int i = static_cast<int>(f);
  return i > f ? i - 1 : i;
}
int wrapOf(int x, int size, bool clamp) {
  if (clamp) return x < 0 ? 0 : (x >= size ? size - 1 : x);
  return x & (size - 1);
}
uint32_t weightOf(float f, int i) {
  float d = (f - static_cast<float>(i)) * 256.0f;
  if (!(d > 0.0f)) return 0;
  return d >= 255.0f ? 255u : static_cast<uint32_t>(d);
}
uint32_t lerpOf(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
  auto even = [](uint32_t c) { return static_cast<uint64_t>(c & 0xFF) | static_cast<uint64_t>(c & 0xFF0000) << 16; };
  auto odd = [](uint32_t c) {
    return static_cast<uint64_t>((c >> 8) & 0xFF) | static_cast<uint64_t>((c >> 24) & 0xFF) << 32;
  };
  uint64_t gx = 256 - fx, gy = 256 - fy;
  uint64_t te = even(c00) * gx + even(c10) * fx, be = even(c01) * gx + even(c11) * fx;
  uint64_t to = odd(c00) * gx + odd(c10) * fx, bo = odd(c01) * gx + odd(c11) * fx;
  uint64_t re = (te * gy + be * fy) >> 16, ro = (to * gy + bo * fy) >> 16;
  return static_cast<uint32_t>((re & 0xFF) | ((re >> 32) & 0xFF) << 16 | (ro & 0xFF) << 8 | ((ro >> 32) & 0xFF) << 24);
}

[[maybe_unused]] void sampleRow(const RowSample& r, const float* u, int n, uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    float su = u[i] * r.scaleU;
    if (!r.linear) {
      out[i] = r.top[wrapOf(floorOf(su), r.width, r.clampU)];
      continue;
    }
    float uu = su - 0.5f;
    int x0 = floorOf(uu);
    uint32_t fx = weightOf(uu, x0);
    int xa = wrapOf(x0, r.width, r.clampU), xb = wrapOf(x0 + 1, r.width, r.clampU);
    out[i] = lerpOf(r.top[xa], r.top[xb], r.bottom[xa], r.bottom[xb], fx, r.fy);
  }
}

// a func b (test::k...) on every lane: -1 where it holds.
template <int Fn, class V, class M>
M holds(V a, V b) {
  switch (Fn) {
    case test::kNever: return M{};
    case test::kAlways: return M{} - 1;
    case test::kEqual: return (M)(a == b);
    case test::kNotEqual: return (M)(a != b);
    case test::kLess: return (M)(a < b);
    case test::kLessEqual: return (M)(a <= b);
    case test::kGreater: return (M)(a > b);
    default: return (M)(a >= b);
  }
}

template <class Body>
void withFunc(int func, Body body) {
  switch (func) {
    case test::kNever: body(Func<test::kNever>{}); return;
    case test::kAlways: body(Func<test::kAlways>{}); return;
    case test::kEqual: body(Func<test::kEqual>{}); return;
    case test::kNotEqual: body(Func<test::kNotEqual>{}); return;
    case test::kLess: body(Func<test::kLess>{}); return;
    case test::kLessEqual: body(Func<test::kLessEqual>{}); return;
    case test::kGreater: body(Func<test::kGreater>{}); return;
    default: body(Func<test::kGreaterEqual>{}); return;
  }
}

int alphaTest(int func, uint32_t ref, uint32_t mask, const uint32_t* color, int n, uint8_t* pass) {
  int passing = 0;
  withFunc(func, [&](auto fn) {
    // Alphas and references are 8-bit: signed lanes compare them alike.
    const I32 m = I32{} + static_cast<int32_t>(mask), r = I32{} + static_cast<int32_t>(ref);
    I32 count = {};
    auto one = [&](const uint32_t* c, uint8_t* p) __attribute__((always_inline)) {
      I32 ok = holds<decltype(fn)::value, I32, I32>((I32)(load<U32>(c) >> 24) & m, r);
      count -= ok;
      bytes8(ok, p);
    };
    int i = 0;
    for (; i + G <= n; i += G) one(color + i, pass + i);
    if (i < n) {
      uint32_t c[G] = {};
      uint8_t p[G];
      __builtin_memcpy(c, color + i, 4 * (n - i));
      one(c, p);
      __builtin_memcpy(pass + i, p, n - i);
      // The lanes past n count no pixel.
      for (int k = n - i; k < G; ++k) passing -= p[k];
    }
    for (int k = 0; k < G; ++k) passing += count[k];
  });
  return passing;
}

int depthTest(int func, bool write, const uint16_t* z, uint16_t* zrow, int n, uint8_t* pass) {
  int passing = 0;
  withFunc(func, [&](auto fn) {
    I16 count = {};
    auto one = [&](const uint16_t* pz, uint16_t* pr, uint8_t* p) __attribute__((always_inline)) {
      P16 want = load<P16>(pz), have = load<P16>(pr);
      I16 ok = passOf16(p) & holds<decltype(fn)::value, P16, I16>(want, have);
      count -= ok;
      if (write) store(pr, ok ? want : have);
      bytes16(ok, p);
    };
    int i = 0;
    // Counts stay within a lane for spans of up to 32767 steps.
    for (; i + G2 <= n; i += G2) one(z + i, zrow + i, pass + i);
    if (i < n) {
      uint16_t tz[G2] = {}, tr[G2] = {};
      uint8_t tp[G2] = {};
      __builtin_memcpy(tz, z + i, 2 * (n - i));
      __builtin_memcpy(tr, zrow + i, 2 * (n - i));
      __builtin_memcpy(tp, pass + i, n - i);
      one(tz, tr, tp);
      __builtin_memcpy(zrow + i, tr, 2 * (n - i));
      __builtin_memcpy(pass + i, tp, n - i);
    }
    for (int k = 0; k < G2; ++k) passing += count[k];
  });
  return passing;
}

// ---- the texture function ----

template <int Fn, bool Rgba, bool Doubling>
void textureAs(const TextureFunction& f, uint32_t* texel, int n) {
  const U32 fe = U32{} + (f.color & kLow), fo = U32{} + ((f.color >> 8) & kLow);
  const U32 ee = U32{} + (f.env & kLow), eo = U32{} + ((f.env >> 8) & kLow);
  constexpr uint32_t kRgb = 0x0000FFFFu;  // green's half of the odd word
  auto one = [&](uint32_t* p) {
    U32 c = load<U32>(p);
    P16 te = (P16)even(c), to = (P16)odd(c);
    // The alpha of modulate, blend and add.
    U32 product = (U32)div255(to * (P16)fo);
    U32 alpha = Rgba ? product : fo;
    U32 re, ro;
    switch (Fn) {
      case tfx::kDecal: {
        if (Rgba) {
          P16 ta = (P16)halves(c >> 24);
          re = (U32)div255(te * ta + (P16)fe * (255 - ta));
          ro = (U32)div255(to * ta + (P16)fo * (255 - ta));
        } else {
          re = (U32)te, ro = (U32)to;
        }
        alpha = fo;
        break;
      }
      case tfx::kBlend:
        re = (U32)div255((P16)fe * (255 - te) + (P16)ee * te);
        ro = (U32)div255((P16)fo * (255 - to) + (P16)eo * to);
        break;
      case tfx::kReplace:
        re = (U32)te, ro = (U32)to;
        alpha = Rgba ? (U32)to : fo;
        break;
      case tfx::kAdd:
        re = (U32)at255((P16)fe + te);
        ro = (U32)at255((P16)fo + to);
        break;
      default:
        re = (U32)div255(te * (P16)fe);
        ro = product;
        break;
    }
    if (Doubling) {
      re = (U32)at255((P16)re * 2);
      ro = (U32)at255((P16)ro * 2);
    }
    store(p, join((P16)re, (P16)((ro & kRgb) | (alpha & ~kRgb))));
  };
  int i = 0;
  for (; i + G <= n; i += G) one(texel + i);
  if (i == n) return;
  uint32_t t[G] = {};
  __builtin_memcpy(t, texel + i, 4 * (n - i));
  one(t);
  __builtin_memcpy(texel + i, t, 4 * (n - i));
}

template <int Fn>
void textureWith(const TextureFunction& f, uint32_t* texel, int n) {
  if (f.rgba) {
    f.doubling ? textureAs<Fn, true, true>(f, texel, n) : textureAs<Fn, true, false>(f, texel, n);
  } else {
    f.doubling ? textureAs<Fn, false, true>(f, texel, n) : textureAs<Fn, false, false>(f, texel, n);
  }
}

void textureConst(const TextureFunction& f, uint32_t* texel, int n) {
  switch (f.function) {
    case tfx::kDecal: textureWith<tfx::kDecal>(f, texel, n); return;
    case tfx::kBlend: textureWith<tfx::kBlend>(f, texel, n); return;
    case tfx::kReplace: textureWith<tfx::kReplace>(f, texel, n); return;
    case tfx::kAdd: textureWith<tfx::kAdd>(f, texel, n); return;
    default: textureWith<tfx::kModulate>(f, texel, n); return;
  }
}

// ---- stores into 8888 ----

template <class Op>
void rows8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n, Op op) {
  rows<G>(reinterpret_cast<uint32_t*>(row), color, pass, n, [&](uint32_t* r, const uint32_t* c, const uint8_t* p) {
    U32 d = load<U32>(r), v = op(load<U32>(c), d);
    store(r, p ? (passOf(p) ? v : d) : v);
  });
}

void replace8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  rows8888(row, color, pass, n, [](U32 s, U32 d) { return (d & 0xFF000000u) | (s & 0xFFFFFFu); });
}

// Every lane of v equal to x.
bool allOf(U32 v, uint32_t x) {
#if defined(__x86_64__) && KZ6_SPAN_BYTES == 32
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32((__m256i)v, _mm256_set1_epi32(static_cast<int>(x)))) == -1;
#elif defined(__x86_64__)
  return _mm_movemask_epi8(_mm_cmpeq_epi32((__m128i)v, _mm_set1_epi32(static_cast<int>(x)))) == 0xFFFF;
#else
  for (int k = 0; k < G; ++k)
    if (v[k] != x) return false;
  return true;
#endif
}

inline __attribute__((always_inline)) U32 overOf8888(U32 s, U32 d) {
  U32 a = halves(s >> 24);
  P16 sa = (P16)a, da = (P16)(kLow - a);
  P16 e = div255((P16)even(s) * sa + (P16)even(d) * da), o = div255((P16)odd(s) * sa + (P16)odd(d) * da);
  return (d & 0xFF000000u) | (join(e, o) & 0xFFFFFFu);
}

// Source alpha 255 gives the source back and 0 the destination, exactly:
// runs of either skip the arithmetic, and clear runs leave the row unread.
void over8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  auto* r32 = reinterpret_cast<uint32_t*>(row);
  int i = 0;
  for (; i + G <= n; i += G) {
    U32 s = load<U32>(color + i), a = s >> 24;
    if (allOf(a, 0)) continue;
    U32 d = load<U32>(r32 + i), v;
    if (allOf(a, 255)) {
      v = (d & 0xFF000000u) | (s & 0xFFFFFFu);
    } else {
      v = overOf8888(s, d);
    }
    store(r32 + i, pass ? (passOf(pass + i) ? v : d) : v);
  }
  if (i == n) return;
  rows8888(row + 4 * i, color + i, pass ? pass + i : nullptr, n - i, overOf8888);
}

// ---- stores into 5650 ----

struct Channels {
  P16 r, g, b, a;
};
Channels channels(const uint32_t* color) {
  Q32 s = load<Q32>(color);
  return {__builtin_convertvector(s & 0xFF, P16), __builtin_convertvector((s >> 8) & 0xFF, P16),
          __builtin_convertvector((s >> 16) & 0xFF, P16), __builtin_convertvector(s >> 24, P16)};
}
P16 pack5650(P16 r, P16 g, P16 b) { return (r >> 3) | (g >> 2) << 5 | (b >> 3) << 11; }

// op(colour, destination, its channels) on G2 pixels; pixels that do not pass,
// or whose alpha is at or below skipAtOrBelow, keep their destination.
template <class Op>
void rows5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n, Op op) {
  rows<G2>(row, color, pass, n, [&](uint16_t* r, const uint32_t* c, const uint8_t* p) {
    P16 d = load<P16>(r);
    Channels s = channels(c);
    P16 v = op(s, d);
    if (skipAtOrBelow >= 0) v = (I16)s.a <= static_cast<int16_t>(skipAtOrBelow) ? d : v;
    store(r, p ? (passOf16(p) ? v : d) : v);
  });
}

P16 widen5(P16 v) { return (v << 3) | (v >> 2); }
P16 widen6(P16 v) { return (v << 2) | (v >> 4); }

void replace5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  rows5650(row, color, pass, skipAtOrBelow, n, [](const Channels& s, P16) { return pack5650(s.r, s.g, s.b); });
}

void over5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  rows5650(row, color, pass, skipAtOrBelow, n, [](const Channels& s, P16 d) {
    P16 ia = 255 - s.a;
    P16 r = div255(s.r * s.a + widen5(d & 0x1F) * ia);
    P16 g = div255(s.g * s.a + widen6((d >> 5) & 0x3F) * ia);
    P16 b = div255(s.b * s.a + widen5(d >> 11) * ia);
    return pack5650(r, g, b);
  });
}

[[maybe_unused]] void tested5650(uint16_t* row, const uint32_t* color, const FragmentTests& t, bool over, int n) {
  uint8_t pass[kTestRun];
  for (int i = 0; i < n; i += kTestRun) {
    int k = n - i < kTestRun ? n - i : kTestRun;
    const uint8_t* p = nullptr;
    int passing = k;
    if (t.alpha) {
      passing = alphaTest(t.alphaFunc, t.alphaRef, t.alphaMask, color + i, k, pass);
      p = pass;
    }
    if (t.depth && passing > 0) {
      if (!p) __builtin_memset(pass, 1, k);
      passing = depthTest(t.depthFunc, t.depthWrite, t.z + i, t.zrow + i, k, pass);
      p = pass;
    }
    if (passing == 0) continue;
    if (passing == k) p = nullptr;
    if (over) {
      over5650(row + i, color + i, p, -1, k);
    } else {
      replace5650(row + i, color + i, p, -1, k);
    }
  }
}

void doubleOver5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  rows5650(row, color, pass, -1, n, [](const Channels& s, P16 d) {
    P16 ia = 255 - s.a;
    // div255(min(2 * x, 255 * 255)) without leaving 16 bits.
    auto twice = [](P16 x) { return div255(x > 32512 ? P16{} + 65025 : x * 2); };
    P16 r = twice(s.r * s.a + widen5(d & 0x1F) * ia);
    P16 g = twice(s.g * s.a + widen6((d >> 5) & 0x3F) * ia);
    P16 b = twice(s.b * s.a + widen5(d >> 11) * ia);
    return pack5650(r, g, b);
  });
}

// Pixels from .. n - 1 of a row of 8-bit texels through their palette into
// 5650.
void indexedRow5650(uint16_t* row, const uint8_t* x, int from, int n, const uint32_t* lut, bool over,
                    int skipAtOrBelow) {
  uint32_t color[256];
  for (int i = from; i < n; i += 256) {
    int k = n - i < 256 ? n - i : 256;
    lookup8(x + i, lut, k, color);
    if (over) {
      over5650(row + i, color, nullptr, skipAtOrBelow, k);
    } else {
      replace5650(row + i, color, nullptr, skipAtOrBelow, k);
    }
  }
}

[[maybe_unused]] void indexedRows5650(uint16_t* const* dst, const uint8_t* const* src, int rows, int n,
                                      const uint32_t* lut, bool over, int skipAtOrBelow) {
  for (int r = 0; r < rows; ++r) indexedRow5650(dst[r], src[r], 0, n, lut, over, skipAtOrBelow);
}

constexpr int kRowsAhead = 4;

// G2 pixels of planes5650, the planes `plane` apart from p.
inline __attribute__((always_inline)) void planeGroup5650(uint16_t* row, const uint16_t* p, int plane) {
  P16 ia = load<P16>(p + 3 * plane);
  if (allOf((U32)ia, 0x00FF00FFu)) return;  // every pixel left alone
  P16 r = load<P16>(p), g = load<P16>(p + plane), b = load<P16>(p + 2 * plane);
  if (!allOf((U32)ia, 0)) {  // some pixels show the destination
    P16 d = load<P16>(row);
    r += widen5(d & 0x1F) * ia;
    g += widen6((d >> 5) & 0x3F) * ia;
    b += widen5(d >> 11) * ia;
  }
  store(row, pack5650(div255(r), div255(g), div255(b)));
}

void planes5650(uint16_t* const* dst, const uint16_t* const* src, int rows, int n, int plane) {
  for (int k = 0; k < rows; ++k) {
    uint16_t* row = dst[k];
    const uint16_t* p = src[k];
    // Rows a sprite goes on to are far apart: theirs are asked for ahead.
    if (k + kRowsAhead < rows) {
      __builtin_prefetch(dst[k + kRowsAhead], 1);
      __builtin_prefetch(dst[k + kRowsAhead] + n - 1, 1);
    }
    int i = 0;
    for (; i + G2 <= n; i += G2) planeGroup5650(row + i, p + i, plane);
    if (i == n) continue;
    // The last pixels on copies, those beyond n left alone.
    int m = n - i;
    uint16_t d[G2] = {}, t[4 * G2];
    __builtin_memcpy(d, row + i, 2 * m);
    for (int c = 0; c < 4; ++c)
      for (int x = 0; x < G2; ++x) t[c * G2 + x] = x < m ? p[c * plane + i + x] : (c == 3 ? 255 : 0);
    planeGroup5650(d, t, G2);
    __builtin_memcpy(row + i, d, 2 * m);
  }
}

// ---- clears ----

template <class T, class V>
void fill(T* p, T keep, T put, int n) {
  constexpr int k = kBytes / sizeof(T);
  int i = 0;
  // A row of k or more ends on its last k again: a pixel filled twice is
  // filled alike, (p & keep | put) & keep | put being p & keep | put.
  if (keep == 0) {
    V v = V{} + put;
    for (; i + k <= n; i += k) store(p + i, v);
    if (i < n && n >= k) store(p + n - k, v);
  } else {
    for (; i + k <= n; i += k) store(p + i, (load<V>(p + i) & keep) | put);
    if (i < n && n >= k) store(p + n - k, (load<V>(p + n - k) & keep) | put);
  }
  if (n >= k) return;
  for (; i < n; ++i) p[i] = static_cast<T>((p[i] & keep) | put);
}

void fill32(uint32_t* p, uint32_t keep, uint32_t put, int n) { fill<uint32_t, U32>(p, keep, put, n); }
void fill16(uint16_t* p, uint16_t keep, uint16_t put, int n) { fill<uint16_t, P16>(p, keep, put, n); }

}  // namespace

// A file with kernels of its own for this instruction set makes the table.
#ifndef KZ6_SPAN_OWN_TABLE
extern const SpanKernels kKernels;
const SpanKernels kKernels = {
    KZ6_SPAN_NAME, nullptr,        lookup8,         decode16,    texCoords, sampleRow,   filterRow, filterColumns,
    textureConst,  alphaTest,      depthTest,       replace8888, over8888,  replace5650, over5650,  tested5650,
    nullptr,       doubleOver5650, indexedRows5650, planes5650,  fill32,    fill16,
};
#endif

}  // namespace hh::ge::KZ6_SPAN_NS

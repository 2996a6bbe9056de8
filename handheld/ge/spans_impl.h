// The span kernels of spans.h, written once over the compiler's vector types
// and compiled once per instruction set: the including file defines
// KZ6_SPAN_BYTES (the vector width) and KZ6_SPAN_NS (its namespace) and may
// switch the target first. Nothing here may be a template or inline function
// with external linkage, so no copy built for one instruction set can stand
// in for another; hence no standard library either.
//
// Every step is the reference's integer arithmetic on each channel: 8-bit
// channels widened to 16-bit lanes never exceed 255 * 256.
#include <cstdint>

#include "handheld/ge/commands.h"
#include "handheld/ge/spans.h"

// Vectors wider than the instruction set are passed between functions here
// only, all of them internal and inlined: their calling convention is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hh::ge::KZ6_SPAN_NS {
namespace {

constexpr int kBytes = KZ6_SPAN_BYTES;
constexpr int G = kBytes / 4;  // pixels a step

typedef uint8_t P8 __attribute__((vector_size(G)));             // a byte per pixel
typedef uint32_t U32 __attribute__((vector_size(kBytes)));      // a pixel per lane
typedef int32_t I32 __attribute__((vector_size(kBytes)));       // its masks
typedef uint8_t U8 __attribute__((vector_size(kBytes)));        // a channel per lane
typedef uint16_t U16 __attribute__((vector_size(2 * kBytes)));  // a widened channel per lane
typedef int16_t I16 __attribute__((vector_size(2 * kBytes)));   // its masks
typedef uint32_t W32 __attribute__((vector_size(4 * kBytes)));  // a channel in 32 bits per lane
typedef uint16_t H16 __attribute__((vector_size(kBytes / 2)));  // a 16-bit pixel per lane
typedef int16_t HI16 __attribute__((vector_size(kBytes / 2)));  // its masks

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

U16 widen(U32 p) { return __builtin_convertvector((U8)p, U16); }
U32 narrow(U16 v) {
  U8 b = __builtin_convertvector(v, U8);
  return (U32)b;
}
U16 div255(U16 x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
U32 splat(uint32_t v) { return U32{} + v; }
// Each pixel's alpha in all four of its channels.
U32 alphaOf(U32 p) {
  U32 a = p >> 24;
  return a | a << 8 | a << 16 | a << 24;
}
// True in the alpha lane of each pixel.
I16 alphaLanes() { return widen(splat(0xFF000000u)) != 0; }

I32 passOf(const uint8_t* pass) {
  P8 p = load<P8>(pass);
  return __builtin_convertvector(p, I32) != 0;
}
HI16 passOf16(const uint8_t* pass) {
  P8 p = load<P8>(pass);
  return __builtin_convertvector(p, HI16) != 0;
}
// Pixels at or below the alpha threshold (none for -1).
I32 atOrBelow(U32 s, int threshold) {
  if (threshold < 0) return I32{};
  return (s >> 24) <= static_cast<uint32_t>(threshold);
}

U32 widen5(U32 v) { return (v << 3) | (v >> 2); }
U32 widen6(U32 v) { return (v << 2) | (v >> 4); }
U32 rgb5650(H16 d) {
  U32 v = __builtin_convertvector(d, U32);
  return widen5(v & 0x1F) | widen6((v >> 5) & 0x3F) << 8 | widen5(v >> 11) << 16;
}
H16 pack5650(U32 c) {
  U32 v = (c & 0xFF) >> 3 | ((c >> 8) & 0xFF) >> 2 << 5 | ((c >> 16) & 0xFF) >> 3 << 11;
  return __builtin_convertvector(v, H16);
}

// Runs op on G pixels at a time of a row of Dst (uint32_t or uint16_t), the
// pixels whose pass is 0 keeping their destination; the last, short group
// works on copies.
template <class Dst, class DV, class Op, class Mask>
void eachGroup(Dst* row, const uint32_t* color, const uint8_t* pass, int n, Op op, Mask maskOf) {
  int i = 0;
  for (; i + G <= n; i += G) {
    DV d = load<DV>(row + i);
    DV r = op(load<U32>(color + i), d);
    if (pass) r = maskOf(pass + i) ? r : d;
    store(row + i, r);
  }
  if (i == n) return;
  int k = n - i;
  Dst dt[G] = {};
  uint32_t ct[G] = {};
  uint8_t pt[G] = {};
  __builtin_memcpy(dt, row + i, sizeof(Dst) * k);
  __builtin_memcpy(ct, color + i, 4 * k);
  for (int j = 0; j < k; ++j) pt[j] = pass ? pass[i + j] : 1;
  DV d = load<DV>(dt);
  DV r = op(load<U32>(ct), d);
  r = maskOf(pt) ? r : d;
  store(dt, r);
  __builtin_memcpy(row + i, dt, sizeof(Dst) * k);
}

template <class Op>
void eachGroup32(uint32_t* row, const uint32_t* color, const uint8_t* pass, int n, Op op) {
  eachGroup<uint32_t, U32>(row, color, pass, n, op, passOf);
}
template <class Op>
void eachGroup16(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n, Op op) {
  eachGroup<uint16_t, H16>(row, color, pass, n, op, passOf16);
}

// Source alpha over the destination on widened channels: div255 of
// s * a + d * (255 - a), which never exceeds 255 * 255.
U16 over(U16 s, U16 d, U16 a) { return div255(s * a + d * (255 - a)); }

void decode16(int format, const uint8_t* texels, int n, uint32_t* out) {
  auto one = [format](H16 raw) {
    U32 v = __builtin_convertvector(raw, U32);
    switch (format) {
      case psm::k5650: return rgb5650(raw) | 0xFF000000u;
      case psm::k5551:
        return widen5(v & 0x1F) | widen5((v >> 5) & 0x1F) << 8 | widen5((v >> 10) & 0x1F) << 16 |
               ((v & 0x8000) != 0 ? splat(0xFF000000u) : splat(0));
      default:
        return (v & 0xF) * 17 | ((v >> 4) & 0xF) * 17 << 8 | ((v >> 8) & 0xF) * 17 << 16 | ((v >> 12) & 0xF) * 17 << 24;
    }
  };
  int i = 0;
  for (; i + G <= n; i += G) store(out + i, one(load<H16>(texels + 2 * i)));
  if (i == n) return;
  uint16_t t[G] = {};
  uint32_t o[G];
  __builtin_memcpy(t, texels + 2 * i, 2 * (n - i));
  store(o, one(load<H16>(t)));
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

void filterRow(const uint32_t* a, const uint32_t* b, const uint8_t* fx, int n, uint16_t* out) {
  auto one = [](U32 ca, U32 cb, P8 f) {
    U32 w = __builtin_convertvector(f, U32);
    U16 fw = widen(w | w << 8 | w << 16 | w << 24);
    return widen(ca) * (256 - fw) + widen(cb) * fw;
  };
  int i = 0;
  for (; i + G <= n; i += G) store(out + 4 * i, one(load<U32>(a + i), load<U32>(b + i), load<P8>(fx + i)));
  if (i == n) return;
  uint32_t ta[G] = {}, tb[G] = {};
  uint8_t tf[G] = {};
  uint16_t o[4 * G];
  __builtin_memcpy(ta, a + i, 4 * (n - i));
  __builtin_memcpy(tb, b + i, 4 * (n - i));
  __builtin_memcpy(tf, fx + i, n - i);
  store(o, one(load<U32>(ta), load<U32>(tb), load<P8>(tf)));
  __builtin_memcpy(out + 4 * i, o, 8 * (n - i));
}

void filterColumns(const uint16_t* top, const uint16_t* bottom, uint32_t fy, int n, uint32_t* out) {
  if (fy == 0) {  // the bottom row has no weight: top * 256 >> 16
    auto one = [](U16 t) { return narrow(t >> 8); };
    int i = 0;
    for (; i + G <= n; i += G) store(out + i, one(load<U16>(top + 4 * i)));
    if (i == n) return;
    uint16_t tt[4 * G] = {};
    uint32_t o[G];
    __builtin_memcpy(tt, top + 4 * i, 8 * (n - i));
    store(o, one(load<U16>(tt)));
    __builtin_memcpy(out + i, o, 4 * (n - i));
    return;
  }
  uint32_t gy = 256 - fy;
  auto one = [gy, fy](U16 t, U16 b) {
    W32 v = (__builtin_convertvector(t, W32) * gy + __builtin_convertvector(b, W32) * fy) >> 16;
    return narrow(__builtin_convertvector(v, U16));
  };
  int i = 0;
  for (; i + G <= n; i += G) store(out + i, one(load<U16>(top + 4 * i), load<U16>(bottom + 4 * i)));
  if (i == n) return;
  uint16_t tt[4 * G] = {}, tb[4 * G] = {};
  uint32_t o[G];
  __builtin_memcpy(tt, top + 4 * i, 8 * (n - i));
  __builtin_memcpy(tb, bottom + 4 * i, 8 * (n - i));
  store(o, one(load<U16>(tt), load<U16>(tb)));
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

void textureConst(const TextureFunction& f, uint32_t* texel, int n) {
  const I16 isAlpha = alphaLanes();
  const U16 fc = widen(splat(f.color));
  const U16 env = widen(splat(f.env));
  const int fn = f.function;
  const bool rgba = f.rgba, doubling = f.doubling;
  auto one = [&](U32 p) {
    U16 t = widen(p);
    U16 rgb, a;
    // The alpha of modulate, blend and add.
    U16 product = div255(t * fc);
    switch (fn) {
      case tfx::kDecal: {
        U16 ta = widen(alphaOf(p));
        rgb = rgba ? div255(t * ta + fc * (255 - ta)) : t;
        a = fc;
        break;
      }
      case tfx::kBlend:
        rgb = div255(fc * (255 - t) + env * t);
        a = rgba ? product : fc;
        break;
      case tfx::kReplace:
        rgb = t;
        a = rgba ? t : fc;
        break;
      case tfx::kAdd: {
        U16 sum = fc + t;
        rgb = sum > 255 ? U16{} + 255 : sum;
        a = rgba ? product : fc;
        break;
      }
      default:
        rgb = product;
        a = rgba ? product : fc;
        break;
    }
    if (doubling) {
      U16 twice = rgb * 2;
      rgb = twice > 255 ? U16{} + 255 : twice;
    }
    return narrow(isAlpha ? a : rgb);
  };
  int i = 0;
  for (; i + G <= n; i += G) store(texel + i, one(load<U32>(texel + i)));
  if (i == n) return;
  uint32_t t[G] = {};
  __builtin_memcpy(t, texel + i, 4 * (n - i));
  store(t, one(load<U32>(t)));
  __builtin_memcpy(texel + i, t, 4 * (n - i));
}

void replace8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  eachGroup32(reinterpret_cast<uint32_t*>(row), color, pass, n,
              [](U32 s, U32 d) { return (d & 0xFF000000u) | (s & 0xFFFFFFu); });
}

void over8888(uint8_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  eachGroup32(reinterpret_cast<uint32_t*>(row), color, pass, n, [](U32 s, U32 d) {
    U32 blended = narrow(over(widen(s), widen(d), widen(alphaOf(s))));
    return (d & 0xFF000000u) | (blended & 0xFFFFFFu);
  });
}

void replace5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  eachGroup16(row, color, pass, n, [skipAtOrBelow](U32 s, H16 d) {
    HI16 skip = __builtin_convertvector(atOrBelow(s, skipAtOrBelow), HI16);
    return skip ? d : pack5650(s);
  });
}

void over5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int skipAtOrBelow, int n) {
  eachGroup16(row, color, pass, n, [skipAtOrBelow](U32 s, H16 d) {
    HI16 skip = __builtin_convertvector(atOrBelow(s, skipAtOrBelow), HI16);
    H16 blended = pack5650(narrow(over(widen(s), widen(rgb5650(d)), widen(alphaOf(s)))));
    return skip ? d : blended;
  });
}

void doubleOver5650(uint16_t* row, const uint32_t* color, const uint8_t* pass, int n) {
  eachGroup16(row, color, pass, n, [](U32 s, H16 d) {
    U16 a = widen(alphaOf(s));
    U16 sum = widen(s) * a + widen(rgb5650(d)) * (255 - a);
    // min(2 * sum, 255 * 255) without leaving 16 bits.
    U16 twice = sum > 32512 ? U16{} + 65025 : sum * 2;
    return pack5650(narrow(div255(twice)));
  });
}

template <class T, class V>
void fill(T* p, T keep, T put, int n) {
  constexpr int k = kBytes / sizeof(T);
  int i = 0;
  if (keep == 0) {
    V v = V{} + put;
    for (; i + k <= n; i += k) store(p + i, v);
  } else {
    for (; i + k <= n; i += k) store(p + i, (load<V>(p + i) & keep) | put);
  }
  for (; i < n; ++i) p[i] = static_cast<T>((p[i] & keep) | put);
}

typedef uint16_t F16 __attribute__((vector_size(kBytes)));
void fill32(uint32_t* p, uint32_t keep, uint32_t put, int n) { fill<uint32_t, U32>(p, keep, put, n); }
void fill16(uint16_t* p, uint16_t keep, uint16_t put, int n) { fill<uint16_t, F16>(p, keep, put, n); }

}  // namespace

extern const SpanKernels kKernels;
const SpanKernels kKernels = {
    KZ6_SPAN_NAME, decode16,    filterRow, filterColumns,  textureConst, replace8888,
    over8888,      replace5650, over5650,  doubleOver5650, fill32,       fill16,
};

}  // namespace hh::ge::KZ6_SPAN_NS

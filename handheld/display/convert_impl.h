// The display's rows of pixels as 0x00BBGGRR, several pixels at a time:
// compiled once per instruction set like the GE's span kernels (the
// including file defines KZ6_CONVERT_BYTES and KZ6_CONVERT_NS). The same
// widening as the display's reference conversion (display.cpp).
#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace hh::display::KZ6_CONVERT_NS {
namespace {

constexpr int kBytes = KZ6_CONVERT_BYTES;
constexpr int G = kBytes / 4;  // pixels a step

typedef uint16_t H16 __attribute__((vector_size(kBytes / 2)));
typedef uint32_t U32 __attribute__((vector_size(kBytes)));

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

// G pixels of a 16-bit format (0 5650, 1 5551, 2 4444), zero-extended, as
// 0x00BBGGRR: each channel moved to its byte with its top bits repeated
// below it, the widening written out shift by shift.
template <int Format>
U32 widen(U32 v) {
  if (Format == 0) {
    U32 v3 = v << 3;
    return (v3 & 0xF8) | ((v >> 2) & 0x07) | ((v << 5) & 0xFC00) | ((v >> 1) & 0x300) | ((v << 8) & 0xF80000) |
           (v3 & 0x070000);
  }
  if (Format == 1) {
    U32 r = v & 0x1F, g = (v >> 5) & 0x1F, b = (v >> 10) & 0x1F;
    return ((r << 3) | (r >> 2)) | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2)) << 16;
  }
  U32 c = (v & 0xF) | (v & 0xF0) << 4 | (v & 0xF00) << 8;
  return c | c << 4;
}

template <int Format>
void rows16(const uint8_t* src, int n, uint32_t* out) {
  int i = 0;
  for (; i + G <= n; i += G) store(out + i, widen<Format>(__builtin_convertvector(load<H16>(src + 2 * i), U32)));
  if (i == n) return;
  uint16_t t[G] = {};
  uint32_t o[G];
  __builtin_memcpy(t, src + 2 * i, 2 * (n - i));
  store(o, widen<Format>(__builtin_convertvector(load<H16>(t), U32)));
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

// format: 0 5650, 1 5551, 2 4444, 3 8888.
void convertRow(const uint8_t* src, int format, int n, uint32_t* out) {
  switch (format) {
    case 0: rows16<0>(src, n, out); return;
    case 1: rows16<1>(src, n, out); return;
    case 2: rows16<2>(src, n, out); return;
    default: break;
  }
  int i = 0;
  for (; i + G <= n; i += G) store(out + i, load<U32>(src + 4 * i) & 0xFFFFFFu);
  for (; i < n; ++i) out[i] = (src[4 * i] | src[4 * i + 1] << 8 | src[4 * i + 2] << 16) & 0xFFFFFFu;
}

}  // namespace

extern void (*const kConvertRow)(const uint8_t*, int, int, uint32_t*);
void (*const kConvertRow)(const uint8_t*, int, int, uint32_t*) = convertRow;

}  // namespace hh::display::KZ6_CONVERT_NS

// The display's rows of pixels as 0x00BBGGRR, several pixels at a time:
// compiled once per instruction set like the GE's span kernels (the
// including file defines KZ6_CONVERT_BYTES and KZ6_CONVERT_NS). The same
// widening as the display's reference conversion (display.cpp).
#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace hh::display::KZ6_CONVERT_NS {
namespace {

constexpr int kBytes = KZ6_CONVERT_BYTES;
constexpr int G2 = kBytes / 2;  // 16-bit pixels a step

typedef uint16_t P16 __attribute__((vector_size(kBytes)));
typedef uint32_t Q32 __attribute__((vector_size(2 * kBytes)));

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

Q32 w5(Q32 c) { return (c << 3) | (c >> 2); }
Q32 w6(Q32 c) { return (c << 2) | (c >> 4); }
Q32 w4(Q32 c) { return (c << 4) | c; }

// format: 0 5650, 1 5551, 2 4444, 3 8888.
void convertRow(const uint8_t* src, int format, int n, uint32_t* out) {
  int i = 0;
  if (format == 3) {
    for (; i + G2 <= n; i += G2) store(out + i, load<Q32>(src + 4 * i) & 0xFFFFFFu);
    for (; i < n; ++i) out[i] = (src[4 * i] | src[4 * i + 1] << 8 | src[4 * i + 2] << 16) & 0xFFFFFFu;
    return;
  }
  auto one = [format](uint32_t* o, const void* p) {
    Q32 v = __builtin_convertvector(load<P16>(p), Q32);
    switch (format) {
      case 0: store(o, w5(v & 0x1F) | w6((v >> 5) & 0x3F) << 8 | w5((v >> 11) & 0x1F) << 16); return;
      case 1: store(o, w5(v & 0x1F) | w5((v >> 5) & 0x1F) << 8 | w5((v >> 10) & 0x1F) << 16); return;
      default: store(o, w4(v & 0xF) | w4((v >> 4) & 0xF) << 8 | w4((v >> 8) & 0xF) << 16); return;
    }
  };
  for (; i + G2 <= n; i += G2) one(out + i, src + 2 * i);
  if (i == n) return;
  uint16_t t[G2] = {};
  uint32_t o[G2];
  __builtin_memcpy(t, src + 2 * i, 2 * (n - i));
  one(o, t);
  __builtin_memcpy(out + i, o, 4 * (n - i));
}

}  // namespace

extern void (*const kConvertRow)(const uint8_t*, int, int, uint32_t*);
void (*const kConvertRow)(const uint8_t*, int, int, uint32_t*) = convertRow;

}  // namespace hh::display::KZ6_CONVERT_NS

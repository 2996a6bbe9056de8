// The display's row conversion for every processor of the architecture, and
// the choice between it, the AVX2 one and the reference.
#include "handheld/display/convert.h"

#include <atomic>

#define KZ6_CONVERT_BYTES 16
#define KZ6_CONVERT_NS base
#include "handheld/display/convert_impl.h"

namespace hh::display {

#if defined(__x86_64__)
namespace avx2 {
extern void (*const kConvertRow)(const uint8_t*, int, int, uint32_t*);
}
#endif

namespace {
std::atomic<bool> gReference{false};
}  // namespace

void useReferenceConversion(bool on) { gReference.store(on, std::memory_order_relaxed); }

int rowConverters(RowConverter* out, int max) {
  int n = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (n < max && __builtin_cpu_supports("avx2")) out[n++] = avx2::kConvertRow;
#endif
  if (n < max) out[n++] = base::kConvertRow;
#endif
  (void)out;
  (void)max;
  return n;  // none: the vector rows would read the buffer in the host's byte order
}

RowConverter rowConverter() {
  static const RowConverter chosen = [] {
    RowConverter c[2];
    return rowConverters(c, 2) > 0 ? c[0] : nullptr;
  }();
  return gReference.load(std::memory_order_relaxed) ? nullptr : chosen;
}

}  // namespace hh::display

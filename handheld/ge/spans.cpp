// The span kernels for the instruction set every processor of the build's
// architecture has (SSE2 on x86-64), and the choice of table at run time.
#include "handheld/ge/spans.h"

#include <atomic>

#define KZ6_SPAN_BYTES 16
#define KZ6_SPAN_NS base
#if defined(__x86_64__)
#define KZ6_SPAN_NAME "sse2"
#else
#define KZ6_SPAN_NAME "generic"
#endif
#include "handheld/ge/spans_impl.h"

namespace hh::ge {

#if defined(__x86_64__)
namespace avx2 {
extern const SpanKernels kKernels;
}
#endif

int spanKernelTables(const SpanKernels** out, int max) {
  int n = 0;
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (n < max && __builtin_cpu_supports("avx2")) out[n++] = &avx2::kKernels;
#endif
  if (n < max) out[n++] = &base::kKernels;
  return n;
}

namespace {
const SpanKernels* chooseKernels() {
  const SpanKernels* t[2];
  spanKernelTables(t, 2);
  return t[0];
}
std::atomic<const SpanKernels*> gKernels{nullptr};
}  // namespace

const SpanKernels& spanKernels() {
  const SpanKernels* k = gKernels.load(std::memory_order_relaxed);
  if (!k) {
    k = chooseKernels();
    gKernels.store(k, std::memory_order_relaxed);
  }
  return *k;
}

void selectSpanKernels(const SpanKernels* kernels) {
  gKernels.store(kernels ? kernels : chooseKernels(), std::memory_order_relaxed);
}

}  // namespace hh::ge

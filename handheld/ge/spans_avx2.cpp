// The span kernels for processors with AVX2, chosen at run time.
#if defined(__x86_64__)
#include <cstdint>

#include "handheld/ge/commands.h"
#include "handheld/ge/spans.h"

// After every header: only the kernels below are built for AVX2.
#pragma GCC target("avx2")

#define KZ6_SPAN_BYTES 32
#define KZ6_SPAN_NS avx2
#define KZ6_SPAN_NAME "avx2"
#include "handheld/ge/spans_impl.h"
#endif

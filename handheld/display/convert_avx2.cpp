// The display's row conversion for processors with AVX2, chosen at run time.
#if defined(__x86_64__)
#include <cstdint>

// After every header: only the conversion below is built for AVX2.
// (clang ignores the GCC form and needs the attribute on each function.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#define KZ6_CONVERT_BYTES 32
#define KZ6_CONVERT_NS avx2
#include "handheld/display/convert_impl.h"
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

// The display's row conversion for processors with AVX2, chosen at run time.
#if defined(__x86_64__)
#include <cstdint>

// After every header: only the conversion below is built for AVX2.
#pragma GCC target("avx2")

#define KZ6_CONVERT_BYTES 32
#define KZ6_CONVERT_NS avx2
#include "handheld/display/convert_impl.h"
#endif

// Inside the display: its pictures' rows converted several pixels at a time.
#pragma once
#include <cstdint>

namespace hh::display {

// n pixels of a frame buffer row in the display's pixel format (0 5650, 1 5551,
// 2 4444, 3 8888) as 0x00BBGGRR.
using RowConverter = void (*)(const uint8_t* src, int format, int n, uint32_t* out);
// The fastest this processor has; null for the reference, pixel by pixel.
RowConverter rowConverter();
// Every vector conversion this build and processor can run (tests).
int rowConverters(RowConverter* out, int max);

}  // namespace hh::display

// Between the display calls and the capture; not for other services.
#pragma once
#include <cstddef>
#include <cstdint>

#include "handheld/display/display.h"

namespace hh::display::detail {

// Records flip n showing frame buffer fb, whose 480x272 0x00BBGGRR picture is
// picture0BGR when it was made (null: not made yet). True when the flip limit
// has been reached and the program must end.
bool recordFlip(uint64_t n, const FrameBuf& fb, const uint32_t* picture0BGR);
// zlib's crc32(crc, p, n), faster where the processor allows.
uint32_t crc32Of(uint32_t crc, const uint8_t* p, size_t n);
// Whether recording flip n needs its picture (a screenshot is due).
bool flipNeedsPicture(uint64_t n);
// The first row of fb when it is a 5650 buffer the fast road may read row by
// row (rowBytes apart), else null.
const uint8_t* rows5650(const FrameBuf& fb, size_t& rowBytes);

}  // namespace hh::display::detail

namespace hh::display::detail {

// A 0x00BBGGRR pixel as 5650, each channel truncated.
inline uint16_t to5650(uint32_t p) {
  return static_cast<uint16_t>(((p & 0xff) >> 3) | ((((p >> 8) & 0xff) >> 2) << 5) | ((((p >> 16) & 0xff) >> 3) << 11));
}

}  // namespace hh::display::detail

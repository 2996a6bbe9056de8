// Between the display calls and the capture; not for other services.
#pragma once
#include <cstdint>

namespace hh::display::detail {

// Records flip n showing the 480x272 0x00BBGGRR picture. True when the flip
// limit has been reached and the program must end.
bool recordFlip(uint64_t n, const uint32_t* picture0BGR);

}  // namespace hh::display::detail

namespace hh::display::detail {

// A 0x00BBGGRR pixel as 5650, each channel truncated.
inline uint16_t to5650(uint32_t p) {
  return static_cast<uint16_t>(((p & 0xff) >> 3) | ((((p >> 8) & 0xff) >> 2) << 5) | ((((p >> 16) & 0xff) >> 3) << 11));
}

}  // namespace hh::display::detail

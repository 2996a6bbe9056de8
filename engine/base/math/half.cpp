// Conversions between 32-bit floats and the engine's 16-bit float.
#include "engine/base/math/half.h"

#include <cstring>

// Converts by shifting bit fields and moving the exponent by 112, the difference between the
// biases 127 and 15.
uint16_t floatToHalf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  uint32_t sign = (bits >> 16) & 0x8000u;
  uint32_t a = bits & 0x7FFFFFFFu;
  // From the next value up, rounding would carry out of 0x7FFF into the sign bit.
  if (a > 0x47FFEFFFu) return static_cast<uint16_t>(sign | 0x7FFFu);
  uint32_t m;
  if (a >= 0x38800000u) {  // 2^-14, the smallest ordinary half
    m = a - (112u << 23);
  } else {
    uint32_t e = a >> 23;
    uint32_t shift = 113u - e;
    m = shift >= 24u ? 0u : ((a & 0x7FFFFFu) | 0x800000u) >> shift;
  }
  // Adding 0xFFF plus the lowest kept bit carries on a remainder above half, or exactly half when
  // that bit is odd.
  return static_cast<uint16_t>(sign | (((m + ((m >> 13) & 1u) + 0xFFFu) >> 13) & 0xFFFFu));
}

float halfToFloat(uint16_t h) {
  uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  uint32_t e = (h >> 10) & 0x1Fu;
  uint32_t m = h & 0x3FFu;
  uint32_t bits;
  if (e != 0) {
    bits = sign | ((e + 112u) << 23) | (m << 13);
  } else if (m == 0) {
    bits = sign;
  } else {
    uint32_t shifts = 0;
    // Shifts a subnormal's leading bit into the implicit place: 0x0001 takes 10 shifts, giving
    // exponent 103, or 2^-24.
    while ((m & 0x400u) == 0) {
      m <<= 1;
      ++shifts;
    }
    bits = sign | ((113u - shifts) << 23) | ((m & 0x3FFu) << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

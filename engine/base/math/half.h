// The engine's 16-bit float: sign, 5-bit exponent (bias 15), 10-bit fraction.
// Every exponent is an ordinary number (0x7C00 is 2^16, 0x7FFF the largest);
// there are no infinities and no NaNs.
#pragma once
#include <cstdint>

// Rounds to nearest, ties to even; magnitudes of 2^17 - 32 and above, the
// infinities and NaNs give sign | 0x7FFF.
uint16_t floatToHalf(float f);
// Exact.
float halfToFloat(uint16_t h);

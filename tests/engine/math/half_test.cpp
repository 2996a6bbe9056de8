// Tests of the 16-bit float.
#include "engine/base/math/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// In this format the top exponent holds ordinary numbers instead of infinity and NaN, so values
// run up to 131008; anything larger saturates to 0x7FFF or 0xFFFF, and NaN becomes 0x7FFF. At
// 100000 the step is 64: (100000 - 65536) / 64 = 538.5 ties to the even 538, giving 0x7E1A.
TEST(Half, FromFloat) {
  struct Case {
    float f;
    uint16_t h;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.1f, 0x2E66},
      {65504.0f, 0x7BFF},
      {65536.0f, 0x7C00},
      {100000.0f, 0x7E1A},
      {131008.0f, 0x7FFF},
      {131039.0f, 0x7FFF},
      {200000.0f, 0x7FFF},
      {-200000.0f, 0xFFFF},
      {INFINITY, 0x7FFF},
      {-INFINITY, 0xFFFF},
      {NAN, 0x7FFF},
      {0x1p-14f, 0x0400},
      {0x1p-24f, 0x0001},
      {0x1p-25f, 0x0000},
      {0x1.8p-25f, 0x0001},
      {-1e-30f, 0x8000},
      {0x1p-15f, 0x0200},
      {1e-45f, 0x0000},
      // Ties go to the even neighbour.
      {1.0f + 0x1p-11f, 0x3C00},
      {1.0f + 0x3p-11f, 0x3C02},
      {1.0f + 0x1.2p-11f, 0x3C01},
  };
  for (const Case& c : cases) EXPECT_EQ(c.h, floatToHalf(c.f)) << c.f;
}

TEST(Half, ToFloat) {
  struct Case {
    uint16_t h;
    float f;
  };
  for (Case c : {Case{0x3C00, 1.0f}, Case{0x7C00, 65536.0f}, Case{0x7FFF, 131008.0f}, Case{0x7BFF, 65504.0f},
                 Case{0x0001, 0x1p-24f}, Case{0x03FF, 1023 * 0x1p-24f}, Case{0x0200, 0x1p-15f}, Case{0xC000, -2.0f},
                 Case{0x7E1A, 99968.0f}}) {
    EXPECT_EQ(c.f, halfToFloat(c.h)) << std::hex << c.h;
  }
  // 0.0f == -0.0f is true, so the sign needs its own check.
  float negZero = halfToFloat(0x8000);
  EXPECT_EQ(0.0f, negZero);
  EXPECT_TRUE(std::signbit(negZero));
}

TEST(Half, EveryHalfSurvivesTheRoundTrip) {
  // The counter is wider than 16 bits because a uint16_t would wrap to 0 and never end the loop.
  for (uint32_t h = 0; h <= 0xFFFF; ++h) {
    float f = halfToFloat(static_cast<uint16_t>(h));
    ASSERT_TRUE(std::isfinite(f)) << h;
    ASSERT_EQ(h, floatToHalf(f)) << std::hex << h;
  }
}

}  // namespace

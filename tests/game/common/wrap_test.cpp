// The register arithmetic at the ends of its types, where a plain signed
// expression would be undefined or would keep bits the hardware drops.
#include "game/common/wrap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks 32-bit and 16-bit helper arithmetic against literal answers, mostly at the ends of the
// types. The calls run while the table is built, so the loop only compares finished numbers and a
// failure is known by its row's label. The rows expect a 32-bit result to be kept modulo 2^32 and
// a 16-bit one modulo 2^16.
constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

TEST(Wrap, ResultsWrapAtTheTypesEnds) {
  struct Case {
    const char* what;
    int32_t got, want;
  };
  // Mul32(0x10000, 0x10001) is 0x100010000 in full, of which the low word 0x10000 stays.
  // Int16of(-0x10001) shifts to -2, since the fraction rounds down and not towards zero.
  const Case cases[] = {
      {"Add32 past the top", Add32(kMax, 1), kMin},
      {"Add32 past the bottom", Add32(kMin, -1), kMax},
      {"Sub32 past the bottom", Sub32(kMin, 1), kMax},
      {"Sub32 of the ends", Sub32(kMax, kMin), -1},
      {"Mul32 keeps the low word", Mul32(0x10000, 0x10001), 0x10000},
      {"Mul32 of the bottom by -1", Mul32(kMin, -1), kMin},
      {"Neg32 of the bottom", Neg32(kMin), kMin},
      {"Shl32 into the sign", Shl32(0x8000, 16), kMin},
      {"Shl32 of a negative", Shl32(-1, 16), -0x10000},
      {"Px of the halfword's top + 1", Px(32768), kMin},
      {"Px of a negative", Px(-3), -0x30000},
      {"Wrap32 of 2^31", Wrap32(int64_t{1} << 31), kMin},
      {"Wrap32 below the bottom", Wrap32(int64_t{kMin} - 1), kMax},
      {"Wrap32 drops the high word", Wrap32((int64_t{1} << 32) + 5), 5},
      {"Wrap16 of 32768", Wrap16(32768), -32768},
      {"Wrap16 of -32769", Wrap16(-32769), 32767},
      {"Wrap16 of 65536", Wrap16(65536), 0},
      {"Int16of floors a negative fraction", Int16of(-1), -1},
      {"Int16of of -1.0", Int16of(-0x10000), -1},
      {"Int16of just below -1.0", Int16of(-0x10001), -2},
      {"Int16of of the top", Int16of(kMax), 32767},
      {"Int16of of the bottom", Int16of(kMin), -32768},
      {"Abs32 of the bottom", Abs32(kMin), kMin},
      {"Abs32 of a negative", Abs32(-7), 7},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace

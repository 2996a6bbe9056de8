// The easing forms side by side on the same gaps: where each rounds on a
// negative gap, on a half and on a gap smaller than one step, which is where
// a motion that uses the wrong form drifts or never arrives.
#include "game/common/ease.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;

TEST(Ease, EachFormRoundsItsStepAsItsNameSays) {
  // The gap's part 1/2^shift for the floored forms, 1/n = 1/2^shift for the
  // one rounded away from zero.
  struct Case {
    const char* what;
    int32_t v, target;
    int shift;
    int32_t floor, floorMin1, away;
  };
  const Case cases[] = {
      {"there already", 5, 5, 4, 5, 5, 5},
      {"a gap under one step from below", 0, 15, 4, 0, 1, 1},
      {"a gap under one step from above", 0, -15, 4, -1, -1, -1},
      {"one whole step up", 0, 16, 4, 1, 1, 1},
      {"one whole step down", 0, -16, 4, -1, -1, -1},
      {"a step and a half up", 0, 24, 4, 1, 1, 2},
      {"a step and a half down", 0, -24, 4, -2, -2, -2},
      {"half a unit up", 0, 1, 1, 0, 1, 1},
      {"half a unit down", 1, 0, 1, 0, 0, 0},
      {"one and a half units up", 0, 3, 1, 1, 1, 2},
      {"one and a half units down", 0, -3, 1, -2, -2, -2},
      {"between negatives, up", -20, -4, 4, -19, -19, -19},
      {"between negatives, down", -4, -20, 4, -5, -5, -5},
      {"the gap wraps as the registers did", kMin, kMax, 1, kMax, kMax, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ease_floor(c.v, c.target, c.shift), c.floor) << c.what;
    EXPECT_EQ(Ease_floor_min1(c.v, c.target, c.shift), c.floorMin1) << c.what;
    EXPECT_EQ(Ease_away(c.v, c.target, 1 << c.shift), c.away) << c.what;
  }
}

TEST(Ease, DecaysAndTheDivisionRoundAsTheirNamesSay) {
  struct Case {
    const char* what;
    int32_t v;
    int shift;
    int32_t divAway, decayFloor, decayAway;
  };
  const Case cases[] = {
      {"zero", 0, 3, 0, 0, 0},
      {"one unit above zero", 1, 3, 1, 1, 0},
      {"one unit below zero", -1, 3, -1, 0, 0},
      {"a whole part", 16, 3, 2, 14, 14},
      {"a whole part, negative", -16, 3, -2, -14, -14},
      {"a part and a half", 12, 3, 2, 11, 10},
      {"a part and a half, negative", -12, 3, -2, -10, -10},
      {"just over a whole part", 17, 3, 3, 15, 14},
      {"just over a whole part, negative", -17, 3, -3, -14, -14},
      {"the top", kMax, 1, 0x40000000, 0x40000000, 0x3FFFFFFF},
      {"the bottom", kMin, 1, -0x40000000, -0x40000000, -0x40000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Div_away(c.v, 1 << c.shift), c.divAway) << c.what;
    EXPECT_EQ(Decay_floor(c.v, c.shift), c.decayFloor) << c.what;
    EXPECT_EQ(Decay_away(c.v, 1 << c.shift), c.decayAway) << c.what;
  }
}

}  // namespace

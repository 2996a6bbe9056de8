// Tests of the engine's random numbers.
#include "engine/base/core/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>

namespace {

// The state whose next step draws s (the step is invertible modulo 2^31).
uint32_t stateBefore(uint32_t s) {
  // Newton's iteration for an inverse modulo 2^32. An odd number is its own inverse modulo 8, so
  // the start has 3 correct low bits and each round doubles them: 6, 12, 24, 48. Unsigned
  // wraparound does the reduction.
  uint32_t inverse = kRandomMul;
  for (int i = 0; i < 5; ++i) inverse *= 2 - kRandomMul * inverse;
  return ((s - kRandomAdd) * inverse) & 0x7FFFFFFFu;
}

// Repeats the generator's step without touching gRandomState, so a test can tell how many draws a
// call took by comparing states.
uint32_t stepped(uint32_t state, int steps) {
  for (int i = 0; i < steps; ++i) state = (state * kRandomMul + kRandomAdd) & 0x7FFFFFFFu;
  return state;
}

TEST(RandomTest, StepSequenceAndFolding) {
  gRandomState = 0;
  EXPECT_EQ(randomStep(), 12345u);
  EXPECT_EQ(randomStep(), 1406932606u);
  EXPECT_EQ(randomStep(), 654583775u);
  EXPECT_EQ(gRandomState, 654583775u);

  gRandomState = 43033;
  randomStep();
  randomStep();
  randomStep();
  // kRandomMul3 and kRandomAdd3 fold three steps into one, which must land on the same state as
  // three single calls.
  EXPECT_EQ(gRandomState, (43033u * kRandomMul3 + kRandomAdd3) & 0x7FFFFFFFu);

  // Bit 31 of a seed never matters.
  gRandomState = 0x80000000u | 43033;
  EXPECT_EQ(randomStep(), stepped(43033, 1));
  EXPECT_EQ(stepped(stateBefore(777), 1), 777u);
}

TEST(RandomTest, UnitValuesOfADraw) {
  struct Case {
    uint32_t draw;
    float unit;
    float signedUnit;
  };
  // The unit value is draw / 2^31, the signed one draw / 2^30 - 1. Floats just below 2^31 are 128
  // apart, so 0x7FFFFFFF rounds up to 2^31 and gives exactly 1. 0x7FFFFFBF is 65 below 2^31, just
  // past the midpoint, and is the largest draw that rounds down and stays under 1.
  for (Case c : {Case{0, 0.0f, -1.0f}, Case{1u << 30, 0.5f, 0.0f}, Case{0x7FFFFFFFu, 1.0f, 1.0f},
                 Case{0x7FFFFFBFu, 0x1.fffffep-1f, 0x1.fffffcp-1f}}) {
    SCOPED_TRACE(c.draw);
    gRandomState = stateBefore(c.draw);
    EXPECT_EQ(randomUnit(), c.unit);
    EXPECT_EQ(gRandomState, c.draw);
    gRandomState = stateBefore(c.draw);
    EXPECT_EQ(randomSignedUnit(), c.signedUnit);
  }
}

TEST(RandomTest, RandomIntCoversTheRange) {
  gRandomState = 7;
  EXPECT_EQ(randomInt(7, 7), 7);
  EXPECT_EQ(gRandomState, stepped(7, 1)) << "one draw even for a single value";

  std::map<int, int> seen;
  gRandomState = 201527;
  for (int i = 0; i < 2000; ++i) ++seen[randomInt(0, 9)];
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.begin()->first, 0);
  EXPECT_EQ(seen.rbegin()->first, 9);

  struct Case {
    int lo, hi;
    uint32_t draw;
    int expected;
  };
  // Draw 2^20 is 1/2048 of the way up, so the value lies just above -3 and truncates to -2. The 5,
  // 2 cases pin what reversed bounds give, and the INT_MIN to INT_MAX cases a span of 2^32, too
  // wide for an int.
  for (Case c : {Case{-3, 3, 0, -3}, Case{-3, 3, 1u << 20, -2}, Case{-3, 3, 1u << 30, 0}, Case{-3, 3, 0x7FFFFFFFu, 3},
                 Case{0, 9, 0x7FFFFFFFu, 9}, Case{5, 2, 0, 2}, Case{5, 2, 1u << 30, 5},
                 Case{INT_MIN, INT_MAX, 0, INT_MIN}, Case{INT_MIN, INT_MAX, 0x7FFFFFFFu, INT_MAX}}) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " draw " << c.draw);
    gRandomState = stateBefore(c.draw);
    EXPECT_EQ(randomInt(c.lo, c.hi), c.expected);
  }
}

TEST(RandomTest, RandomIntTruncatesTowardZero) {
  // Every v in (-1, 1) gives 0, so 0 comes up about twice as often as the
  // others, and -3 almost never.
  std::map<int, int> seen;
  gRandomState = 43033;
  constexpr int kDraws = 70000;
  for (int i = 0; i < kDraws; ++i) ++seen[randomInt(-3, 3)];
  // Only a value of exactly -3 truncates to -3, so nearly all draws miss it.
  EXPECT_LT(seen[-3], kDraws / 1000);
  for (int v : {-2, -1, 1, 2}) {
    // Expect about 20000 zeros against 10000 of each neighbour; the bounds allow ratios from 1.7
    // to 2.3.
    EXPECT_GT(seen[0], seen[v] * 17 / 10) << v;
    EXPECT_LT(seen[0], seen[v] * 23 / 10) << v;
  }
  EXPECT_EQ(seen.count(4), 0u);
}

TEST(RandomTest, WeightedIndex) {
  struct Case {
    std::vector<float> weights;
    int draws;     // steps taken
    int expected;  // -1: not fixed
  };
  // The first entry costs no draw, and neither does a later weight of zero or less; each later
  // positive weight costs one. So 1, 2, 3 takes two steps, and 1, -2, 0 takes none.
  const Case cases[] = {
      {{}, 0, 0},
      {{5.0f}, 0, 0},
      {{0.0f, 1.0f}, 1, 1},
      {{1.0f, 0.0f, 0.0f}, 0, 0},
      {{1.0f, -2.0f, 0.0f}, 0, 0},
      {{1.0f, 1.0f}, 1, -1},
      {{1.0f, 2.0f, 3.0f}, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.weights));
    for (uint32_t seed : {1u, 43033u, 201527u, 0x7FFFFFF0u}) {
      gRandomState = seed;
      int got = randomWeightedIndex(static_cast<int>(c.weights.size()), c.weights.data());
      EXPECT_EQ(gRandomState, stepped(seed, c.draws));
      if (c.expected >= 0) {
        EXPECT_EQ(got, c.expected);
      }
      EXPECT_GE(got, 0);
      // An empty list still answers 0, hence the upper bound of at least 1.
      EXPECT_LT(got, std::max<int>(1, static_cast<int>(c.weights.size())));
    }
  }
  EXPECT_EQ(randomWeightedIndex(3, nullptr), 0);
}

TEST(RandomTest, WeightedIndexFollowsTheWeights) {
  const float weights[] = {1.0f, 0.0f, 3.0f};
  int counts[3] = {};
  gRandomState = 201527;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) ++counts[randomWeightedIndex(3, weights)];
  EXPECT_EQ(counts[1], 0);
  // The expected share is 3 / (1 + 0 + 3). The standard deviation over 20000 draws is about 0.003,
  // so 0.02 leaves ample room.
  EXPECT_NEAR(counts[2] / double{kDraws}, 0.75, 0.02);
}

TEST(RandomTest, DirectionsFromConsecutiveDraws) {
  gRandomState = 43033;
  uint32_t d1 = stepped(43033, 1), d2 = stepped(43033, 2), d3 = stepped(43033, 3);
  auto signedOf = [](uint32_t s) { return static_cast<float>(s) * 0x1p-30f - 1.0f; };
  float v[3];
  randomInBall(v);
  float x = signedOf(d1) * signedOf(d1) * signedOf(d1);
  EXPECT_EQ(v[0], x) << "x comes from the first draw";
  float r2 = signedOf(d2);
  // The second draw is squared with its sign kept, then scaled by the radius left at x, which
  // keeps the point inside the ball.
  EXPECT_FLOAT_EQ(v[1], r2 * std::fabs(r2) * std::sqrt(1.0f - x * x));
  EXPECT_EQ(gRandomState, d3);

  gRandomState = 43033;
  randomUnitVector(v);
  EXPECT_EQ(v[0], signedOf(d1));
  // The third draw only picks the side: z is negative when its unit value is below one half.
  EXPECT_EQ(std::signbit(v[2]), static_cast<float>(d3) * 0x1p-31f < 0.5f);
  EXPECT_EQ(gRandomState, d3);

  int negativeZ = 0;
  for (int i = 0; i < 2000; ++i) {
    randomUnitVector(v);
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-5f);
    negativeZ += v[2] < 0;
    randomInBall(v);
    EXPECT_LE(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f + 1e-6f);
  }
  EXPECT_GT(negativeZ, 800);
  EXPECT_LT(negativeZ, 1200);
}

}  // namespace

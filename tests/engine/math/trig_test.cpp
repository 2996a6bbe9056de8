// Tests of the engine's sine, cosine and angle functions.
#include "engine/base/math/trig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/math/math_test_util.h"

namespace {

// Measures the fast sine and cosine against the standard library, then checks the angle helpers
// built around wrapping, approaching, limiting and directions. Error bounds apply inside the fast
// range, while exact equality with std::sin or std::cos shows that the library was used outside
// it. Moving a branch limit or changing how an angle is reduced can therefore fail a test even
// when accuracy is kept. In the direction tests, positive pitch points down and yaw 0 faces +z.
TEST(FastTrig, SineWithinBoundOnQuarterTurns) {
  double worst = 0.0;
  for (int i = 0; i <= 20000; ++i) {
    float x = -kHalfPi + static_cast<float>(i) * (kPi / 20000.0f);
    // Rounding in the last step could carry x past pi/2 and onto another branch.
    if (x > kHalfPi) x = kHalfPi;
    // The reference is computed in double precision, so that its own rounding doesn't count toward
    // the measured error.
    double err = std::fabs(static_cast<double>(fastSin(x)) - std::sin(static_cast<double>(x)));
    if (err > worst) worst = err;
  }
  EXPECT_LE(worst, 8.5e-6);
}

TEST(FastTrig, CosineWithinItsThreeBounds) {
  struct Band {
    float limit;
    double bound;
  };
  // The cosine error grows toward pi/2: up to 3e-6 within 1 radian, 2.5e-5 within 1.4, and about
  // 0.00409 at pi/2 itself, where the true value is nearly 0.
  for (Band band : {Band{1.0f, 3e-6}, Band{1.4f, 2.5e-5}}) {
    for (int i = 0; i <= 4000; ++i) {
      float y = -band.limit + static_cast<float>(i) * (2.0f * band.limit / 4000.0f);
      double err = std::fabs(static_cast<double>(fastCos(y)) - std::cos(static_cast<double>(y)));
      ASSERT_LE(err, band.bound) << "at " << y;
    }
  }
  EXPECT_NEAR(fastCos(kHalfPi), 0.00409f, 1e-5f);
  EXPECT_NEAR(fastCos(-kHalfPi), 0.00409f, 1e-5f);
}

TEST(FastTrig, ExactValues) {
  EXPECT_EQ(0.0f, fastSin(0.0f));
  EXPECT_EQ(1.0f, fastCos(0.0f));
  // This is 8.34e-6 below the true value 1, just inside the 8.5e-6 bound above.
  EXPECT_FLOAT_EQ(0.99999166f, fastSin(kHalfPi));
  EXPECT_EQ(0.0f, fastSin(kPi));  // pi - pi on the second branch
  EXPECT_EQ(-1.0f, fastCos(kPi));
  // 3pi/2 reduces to just below -pi/2: the library answers.
  EXPECT_EQ(std::sin(kThreeHalfPi - kTwoPi), fastSin(kThreeHalfPi));
  // The fast value at a quarter turn would miss -1 by about 8e-6, too much for this comparison.
  EXPECT_FLOAT_EQ(-1.0f, fastSin(kThreeHalfPi));
}

TEST(FastTrig, OutsideTheFastRangeTheLibraryAnswers) {
  EXPECT_EQ(std::sin(-2.0f), fastSin(-2.0f));
  EXPECT_EQ(std::cos(-2.0f), fastCos(-2.0f));
  // One turn is removed before the library call, so the exact match is with the sine of about
  // 5.717. The sine of 12 itself agrees only within rounding.
  EXPECT_EQ(std::sin(12.0f - kTwoPi), fastSin(12.0f));
  EXPECT_NEAR(std::sin(12.0f), fastSin(12.0f), 1e-6f);
  EXPECT_TRUE(std::isnan(fastSin(NAN)));
  EXPECT_TRUE(std::isnan(fastCos(NAN)));
  // 5 - 2pi is about -1.28, back inside the fast range, so both calls take the same path.
  EXPECT_EQ(fastSin(5.0f - kTwoPi), fastSin(5.0f));
}

TEST(FastTrig, SinCosMatchesTheSingleFunctionsOnEveryBranch) {
  for (float a : {-3.0f, -kHalfPi, -0.7f, 0.0f, 0.4f, kHalfPi, 2.0f, kPi, 4.0f, kThreeHalfPi, 5.0f, 10.0f, 12.0f}) {
    // 2 is no possible sine or cosine, so an output left unwritten shows up.
    float s = 2.0f, c = 2.0f;
    fastSinCos(a, &s, &c);
    EXPECT_EQ(fastSin(a), s) << a;
    EXPECT_EQ(fastCos(a), c) << a;
  }
}

TEST(AngleWrap, Pi) {
  struct Case {
    float in, expected;
  };
  // 3pi must come out as -pi, although pi itself is left as it is.
  for (Case c : {Case{4.0f, 4.0f - kTwoPi}, Case{kPi, kPi}, Case{-kPi, -kPi}, Case{-7.0f, -7.0f + kTwoPi},
                 Case{3.0f * kPi, -kPi}, Case{0.5f, 0.5f}}) {
    EXPECT_NEAR(c.expected, wrapAnglePi(c.in), 2e-6f) << c.in;
  }
  EXPECT_EQ(kPi, wrapAnglePi(kPi));  // unchanged, not mapped to -pi
}

TEST(AngleWrap, TwoPi) {
  struct Case {
    float in, expected;
  };
  // The range includes 0 but not 2pi, which maps to 0. -20 needs four turns to reach 5.13, since
  // three would leave it at -1.15.
  for (Case c : {Case{-0.5f, kTwoPi - 0.5f}, Case{7.0f, 7.0f - kTwoPi}, Case{kTwoPi, 0.0f}, Case{1.0f, 1.0f},
                 Case{-20.0f, -20.0f + 4.0f * kTwoPi}}) {
    EXPECT_NEAR(c.expected, wrapAngle2Pi(c.in), 4e-6f) << c.in;
  }
  SVector3 out;
  wrapAngles2Pi(&out, {-0.5f, 7.0f, 1.0f});
  EXPECT_TRUE(vecNear(out, {kTwoPi - 0.5f, 7.0f - kTwoPi, 1.0f}, 2e-6f));
  wrapAnglesPi(&out, {4.0f, -7.0f, 1.0f});
  EXPECT_TRUE(vecNear(out, {4.0f - kTwoPi, -7.0f + kTwoPi, 1.0f}, 2e-6f));
}

TEST(Approach, Value) {
  EXPECT_EQ(10.0f, approachValue(10.0f, 2.0f, 0.0f, 0.5f));  // rate * step = 1
  // The arguments are target, rate, current value and step: 0 + (10 - 0) * 1 * 0.5 = 5.
  EXPECT_EQ(5.0f, approachValue(10.0f, 1.0f, 0.0f, 0.5f));
  // A rate of zero or less jumps straight to the target instead of staying at 3.
  EXPECT_EQ(10.0f, approachValue(10.0f, 0.0f, 3.0f, 0.5f));
  EXPECT_EQ(10.0f, approachValue(10.0f, -1.0f, 3.0f, 0.5f));
}

TEST(Approach, AnglesTakeTheShorterWay) {
  // From 6.2 to 0.1 the short way is 0.183 forward. Half of that reaches 6.292, which wraps to
  // about 0.008, where plain averaging would give 3.15.
  float a = approachAngle2Pi(0.1f, 1.0f, 6.2f, 0.5f);
  EXPECT_GT(a, 0.0f);  // forward across 2pi
  EXPECT_LT(a, 0.1f);
  float b = approachAnglePi(-3.0f, 1.0f, 2.9f, 0.9f);  // forward across pi
  EXPECT_NEAR(2.9f + (-5.9f + kTwoPi) * 0.9f - kTwoPi, b, 1e-5f);
  // The rate times the step is 2 here and the rate is 0 in the next check. Both return the target,
  // but wrapped into range: -1 becomes about 5.28.
  EXPECT_NEAR(wrapAngle2Pi(-1.0f), approachAngle2Pi(-1.0f, 4.0f, 2.0f, 0.5f), 1e-6f);
  EXPECT_NEAR(wrapAnglePi(5.0f), approachAnglePi(5.0f, 0.0f, 2.0f, 0.5f), 1e-6f);
}

TEST(Approach, LimitAngle) {
  EXPECT_EQ(0.5f, limitAngle(0.5f, 1.0f));
  EXPECT_EQ(-1.0f, limitAngle(-1.5f, 1.0f));
  EXPECT_EQ(-1.0f, limitAngle(4.0f, 1.0f));  // wraps to -2.28 first
  // The wrap comes before the limit, so a whole extra turn doesn't cause clamping.
  EXPECT_NEAR(0.5f, limitAngle(0.5f + kTwoPi, 1.0f), 1e-5f);
}

TEST(AngleAtan2, ExactOnTheAxes) {
  struct Case {
    float y, x, expected;
  };
  for (Case c : {Case{0, -1, kPi}, Case{0, 1, 0}, Case{0, 0, 0}, Case{-1, 0, -kHalfPi}, Case{1, 0, kHalfPi},
                 Case{1, 1, 0.78539819f}, Case{-1, -1, -2.3561945f}}) {
    EXPECT_FLOAT_EQ(c.expected, angleAtan2(c.y, c.x)) << c.y << "," << c.x;
  }
}

TEST(DirectionAngles, Table) {
  struct Case {
    SVector3 d;
    float pitch, yaw;
  };
  // Vertical directions have no heading and get yaw 0. The zero vector is treated like straight
  // down, with pitch pi/2, while (0, 1, 1) points up and so has a negative pitch.
  for (Case c :
       {Case{{0, 1, 0}, -kHalfPi, 0}, Case{{0, -1, 0}, kHalfPi, 0}, Case{{0, 0, 0}, kHalfPi, 0}, Case{{0, 0, 1}, 0, 0},
        Case{{1, 0, 0}, 0, kHalfPi}, Case{{0, 0, -2}, 0, kPi}, Case{{0, 1, 1}, -0.78539819f, 0}}) {
    SVector3 a = {9, 9, 9};
    EXPECT_EQ(&a, directionToAngles(&a, c.d));
    EXPECT_FLOAT_EQ(c.pitch, a.x);
    EXPECT_FLOAT_EQ(c.yaw, a.y);
    EXPECT_EQ(0.0f, a.z);
  }
}

TEST(DirectionAngles, RoundTripGivesTheNormalisedDirection) {
  // Angles hold no length, so these vectors come back scaled to unit length.
  for (SVector3 d : {SVector3{1, 2, 3}, SVector3{-4, 0.5f, 1}, SVector3{0.2f, -3, -0.1f}, SVector3{0, 0, -1},
                     SVector3{-1, -1, -1}}) {
    SVector3 angles, back;
    directionToAngles(&angles, d);
    anglesToDirection(&back, angles);
    // The fast cosine loses accuracy toward pi/2, which steep directions reach.
    EXPECT_TRUE(vecNear(back, normalizedOrZero(d), 1e-4f));
  }
}

}  // namespace

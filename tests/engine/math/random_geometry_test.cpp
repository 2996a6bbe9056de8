// Tests of the random directions and rotations.
#include "engine/base/math/random_geometry.h"

#include <gtest/gtest.h>

#include "engine/base/math/trig.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Seeds the process-wide gRandomState, calls randomDeflect or randomRotate, and checks both the
// resulting vector and how far the generator advanced. randomDeflect takes two draws, while
// randomRotate takes four, or none when the angle is zero or negative. The state carries over
// between tests, so each test sets its own seed first, and stepsFrom predicts the states that
// follow.
float angleBetween(const SVector3& a, const SVector3& b) {
  // Rounding can push the ratio slightly past 1 or -1, where acos returns NaN, hence the clamp
  // below. Neither vector may have zero length.
  float c = dot(a, b) / (length(a) * length(b));
  return std::acos(c > 1 ? 1 : c < -1 ? -1 : c);
}

TEST(RandomDeflect, TwoDrawsYawThenPitch) {
  gRandomState = 0;
  uint32_t first = stepsFrom(0, 1), second = stepsFrom(0, 2);
  SVector3 d = {3, 1, 4}, out;
  randomDeflect(&out, d, 0.5f, 0.8f);
  EXPECT_EQ(second, gRandomState);
  // A 31-bit state times 2^-30, less 1, spans -1 to 1. The first state, 12345, gives about
  // -0.99999 and so a yaw near -0.8.
  float yaw = (static_cast<float>(first) * 0x1p-30f - 1) * 0.8f;
  float pitch = (static_cast<float>(second) * 0x1p-30f - 1) * 0.5f;
  // Compare with the same turn made through the angles.
  SVector3 angles, expected;
  directionToAngles(&angles, d);
  anglesToDirection(&expected, {angles.x + pitch, angles.y + yaw, 0});
  EXPECT_TRUE(vecNear(out, expected * length(d), 2e-4f));
}

TEST(RandomDeflect, KeepsLengthAndStaysInItsRanges) {
  gRandomState = 43033;
  const float pitchRange = 0.3f, yawRange = 0.6f;
  for (SVector3 d : {SVector3{1, 0, 0}, SVector3{0.2f, 2, -1}, SVector3{-3, -1, 0.5f}}) {
    SVector3 base;
    directionToAngles(&base, d);
    for (int i = 0; i < 50; ++i) {
      SVector3 out, a;
      randomDeflect(&out, d, pitchRange, yawRange);
      EXPECT_NEAR(length(d), length(out), 1e-4f * length(d));
      directionToAngles(&a, out);
      // The two yaws may lie on either side of pi, so their difference is wrapped first. Pitch
      // needs no wrap: the steepest direction has pitch near -1.10, and 0.3 more still stops short
      // of -pi/2.
      EXPECT_LE(std::fabs(wrapAnglePi(a.y - base.y)), yawRange + 1e-4f);
      EXPECT_LE(std::fabs(a.x - base.x), pitchRange + 1e-4f);
    }
  }
  SVector3 out;
  randomDeflect(&out, {1, 2, 3}, 0, 0);  // no range: unchanged, draws still taken
  EXPECT_TRUE(vecNear(out, {1, 2, 3}, 1e-5f));
}

TEST(RandomDeflect, VerticalDirectionTiltsByThePitch) {
  gRandomState = 43033;
  for (float dy : {2.0f, -1.0f}) {
    for (int i = 0; i < 20; ++i) {
      SVector3 out;
      // A vertical direction has no heading, so even a yaw range of 3 only chooses which way it
      // leans. The tilt stays bounded by the pitch range.
      randomDeflect(&out, {0, dy, 0}, 0.4f, 3.0f);
      EXPECT_NEAR(std::fabs(dy), length(out), 1e-4f);
      EXPECT_LE(angleBetween(out, {0, dy, 0}), 0.4f + 1e-4f);
    }
  }
}

TEST(RandomRotate, NoAngleNoDraw) {
  gRandomState = 43033;
  SVector3 out;
  randomRotate(&out, {1, 2, 3}, 0);
  EXPECT_TRUE(vecNear(out, {1, 2, 3}, 0.0f));
  randomRotate(&out, {1, 2, 3}, -1);
  EXPECT_TRUE(vecNear(out, {1, 2, 3}, 0.0f));
  EXPECT_EQ(43033u, gRandomState);
  // A zero vector stays zero but still takes its four draws, unlike the calls without an angle
  // above.
  randomRotate(&out, {0, 0, 0}, 1.0f);
  EXPECT_TRUE(vecNear(out, {0, 0, 0}, 0.0f));
  EXPECT_EQ(stepsFrom(43033, 4), gRandomState);
}

TEST(RandomRotate, TurnsWithinTheLargestAngle) {
  gRandomState = 201527;
  const SVector3 v = {1, -2, 0.5f};
  float largestSeen = 0;
  for (int i = 0; i < 200; ++i) {
    uint32_t before = gRandomState;
    SVector3 out;
    randomRotate(&out, v, 0.7f);
    ASSERT_EQ(stepsFrom(before, 4), gRandomState);
    EXPECT_NEAR(length(v), length(out), 1e-4f);
    // About an axis perpendicular to v: the turn is the angle between them,
    // the fourth draw's unit value times the largest angle.
    float expected = static_cast<float>(stepsFrom(before, 4)) * 0x1p-31f * 0.7f;
    float turn = angleBetween(v, out);
    // acos magnifies rounding near 1: an error of 6e-8 in the cosine of a tiny turn reads as about
    // 3.5e-4 radians.
    EXPECT_NEAR(expected, turn, 2e-3f);
    if (turn > largestSeen) largestSeen = turn;
  }
  // Guards against turns that keep within the limit but never come near it.
  EXPECT_GT(largestSeen, 0.6f);
  SVector3 inPlace = v;
  gRandomState = 5;
  randomRotate(&inPlace, inPlace, 0.7f);
  SVector3 fresh;
  // The same seed gives both calls the same draws, so any difference would come from writing over
  // the input.
  gRandomState = 5;
  randomRotate(&fresh, v, 0.7f);
  EXPECT_TRUE(vecNear(inPlace, fresh, 0.0f));
}

}  // namespace

// Tests of the launch velocities and elevations.
#include "engine/base/math/ballistic.h"

#include <gtest/gtest.h>

#include "engine/base/math/trig.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Where a body launched from start with velocity v is after time t under the
// downward pull g.
SVector3 flight(const SVector3& start, const SVector3& v, float t, float g) {
  // The path is computed here independently of the solvers, so a test can fly a returned velocity
  // and check that it reaches the target, whatever arc was chosen. g is a positive number pulling
  // down, whereas aimRandomElevation takes a signed pull, -32 for down.
  return {start.x + v.x * t, start.y + v.y * t - 0.5f * g * t * t, start.z + v.z * t};
}

// Up is positive here; the pitch from elevationForSpeed has the opposite sign.
float elevationOf(const SVector3& v) { return std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

TEST(LaunchVelocity, Table) {
  struct Case {
    SVector3 from, to;
    float t, g;
    SVector3 expected;
  };
  // First row: vx = 10 / 2 = 5 and vy = 0 / 2 + 0.5 * 32 * 2 = 32. A flight time of 0 or less
  // cannot be divided by and gives the unit direction instead, or zero when start and target
  // coincide.
  for (Case c : {Case{{0, 0, 0}, {10, 0, 0}, 2, 32, {5, 32, 0}}, Case{{0, 0, 0}, {10, 0, 0}, 0, 32, {1, 0, 0}},
                 Case{{0, 0, 0}, {0, 10, 0}, 1, 32, {0, 26, 0}}, Case{{1, 1, 1}, {1, 1, 1}, 0, 32, {0, 0, 0}},
                 Case{{0, 0, 0}, {0, 0, -8}, -1, 32, {0, 0, -1}}}) {
    SVector3 v;
    EXPECT_EQ(&v, launchVelocity(&v, c.from, c.to, c.t, c.g));
    EXPECT_TRUE(vecNear(v, c.expected, 1e-5f));
  }
}

TEST(LaunchVelocity, ArrivesAtTheTarget) {
  const SVector3 from = {1, 2, 3}, to = {-20, 7, 15};
  for (float t : {0.5f, 1.0f, 3.0f}) {
    SVector3 v;
    launchVelocity(&v, from, to, t, 9.8f);
    EXPECT_TRUE(vecNear(flight(from, v, t, 9.8f), to, 1e-4f)) << t;
  }
  const float speed = 20;
  SVector3 v;
  launchVelocityForSpeed(&v, from, to, &speed);
  // The speed sets the flight time along the straight line, so it is not the launch speed: the
  // lift against gravity comes on top.
  float t = length(to - from) / speed;
  EXPECT_TRUE(vecNear(flight(from, v, t, 32), to, 1e-4f));
}

TEST(LaunchVelocity, ForSpeedWithoutAUsableSpeed) {
  // A zero or missing speed gives the unit direction, as a flight time of 0 does.
  const SVector3 from = {0, 0, 0}, to = {0, 0, 5};
  // A negative speed would mean a negative flight time, which ends in the same fallback as 0.
  const float zero = 0, negative = -3;
  SVector3 v;
  launchVelocityForSpeed(&v, from, to, &zero);
  EXPECT_TRUE(vecNear(v, {0, 0, 1}, 0.0f));
  launchVelocityForSpeed(&v, from, to, &negative);
  EXPECT_TRUE(vecNear(v, {0, 0, 1}, 0.0f));
  launchVelocityForSpeed(&v, from, to, nullptr);
  EXPECT_TRUE(vecNear(v, {0, 0, 1}, 0.0f));
}

TEST(LaunchVelocityInAngleRange, FirstPassAndSearch) {
  SVector3 v;
  launchVelocityInAngleRange(&v, {0, 0, 0}, {50, 20, 0}, 0.5f, 0.9f);
  // This is the velocity for a flight time of 1: vy = 20 + 16 = 36. Its elevation, atan(36 / 50) =
  // 0.62, already lies in the range, so no search is needed.
  EXPECT_TRUE(vecNear(v, {50, 36, 0}, 1e-5f));

  struct Case {
    SVector3 to;
    float lo, hi;
  };
  // The tangent of the elevation is (y + 16 * t * t) / h, so it rises with the flight time t and
  // can be searched. For 400 units at 1.4 radians t is about 12, and for 200 units at 0.02 it is
  // about 0.5, on either side of the first guess.
  for (Case c : {Case{{50, 0, 0}, 0.7f, 0.8f}, Case{{50, 0, 0}, 0.05f, 0.1f}, Case{{-30, 10, 40}, 0.9f, 1.2f},
                 Case{{20, -30, 0}, 0.2f, 0.21f},
                 // Past the first guess of [1, 10] for the flight time, also for a narrow range.
                 Case{{400, 0, 0}, 1.4f, 1.45f}, Case{{200, 0, 0}, 0.02f, 0.021f}}) {
    launchVelocityInAngleRange(&v, {0, 0, 0}, c.to, c.lo, c.hi);
    float e = elevationOf(v);
    EXPECT_GE(e, c.lo - 1e-6f) << c.to.x;
    EXPECT_LE(e, c.hi + 1e-6f) << c.to.x;
    // Whatever flight time was chosen, the velocity still lands on the target.
    float h = std::sqrt(c.to.x * c.to.x + c.to.z * c.to.z);
    // Gravity leaves the horizontal speed alone, so the flight time can be recovered from it.
    float t = h / std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_TRUE(vecNear(flight({0, 0, 0}, v, t, 32), c.to, 1e-2f));
  }
}

TEST(LaunchVelocityInAngleRange, UnreachableRangeEndsAfterItsPasses) {
  SVector3 v;
  // To a level target the tangent is 16 * t * t / 50, which is never negative, so no flight time
  // fits. The search must still stop and leave finite numbers.
  launchVelocityInAngleRange(&v, {0, 0, 0}, {50, 0, 0}, -1.6f, -1.5f);  // steeply down to a level target
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  EXPECT_GT(elevationOf(v), -1.5f);
}

TEST(ElevationForSpeed, Table) {
  struct Case {
    SVector3 to;
    float lo, hi, speed;
    int result;
    float pitch;
  };
  // Negative pitch is up. Third row: with S = T^2, 256 * S^2 - 1600 * S + 1600 = 0 gives 1.25 and
  // 5, and the shorter flight has pitch -atan(0.5). Only that flatter arc is considered: in the
  // fifth row the steep one at -1.107 would fit the range, yet the result is 0 with the flat pitch
  // clamped to -0.5.
  const Case cases[] = {
      {{100, 0, 0}, -1.5f, 1.5f, 10, 0, 0.0f},          // out of reach: the straight line
      {{100, 50, 0}, -0.1f, 0.1f, 10, 0, -0.4636476f},  // out of reach: not clamped
      {{40, 0, 0}, -1.5f, 1.5f, 40, 1, -0.4636476f},    // T^2 = 1.25 chosen over 5
      {{40, 0, 0}, -0.3f, 0.0f, 40, 0, -0.3f},         {{40, 0, 0}, -1.5f, -0.5f, 40, 0, -0.5f},
      {{0, 0, 0}, -1.5f, 1.5f, 40, 1, 0.0f},  // the target is the start
  };
  for (const Case& c : cases) {
    // The odd start value shows that a pitch is written even when the result is 0.
    float pitch = 99;
    EXPECT_EQ(c.result, elevationForSpeed({0, 0, 0}, c.to, &pitch, c.lo, c.hi, c.speed)) << c.to.x;
    EXPECT_NEAR(c.pitch, pitch, 1e-5f) << c.to.x;
  }
}

TEST(ElevationForSpeed, TheAngleHitsTheTargetAboveAndBelow) {
  const float speed = 40;
  for (SVector3 to : {SVector3{40, 0, 0}, SVector3{30, 12, -10}, SVector3{40, -40, 0}, SVector3{-5, -60, 20}}) {
    float pitch = 99;
    ASSERT_EQ(1, elevationForSpeed({0, 0, 0}, to, &pitch, -1.5f, 1.5f, speed)) << to.y;
    float h = std::sqrt(to.x * to.x + to.z * to.z);
    float hs = speed * std::cos(pitch), t = h / hs;
    // The minus sign turns the downward-positive pitch into an upward velocity.
    SVector3 v = {to.x / h * hs, -speed * std::sin(pitch), to.z / h * hs};
    EXPECT_TRUE(vecNear(flight({0, 0, 0}, v, t, 32), to, 1e-3f)) << to.y;
  }
}

TEST(AimRandomElevation, RefusesWithoutDrawing) {
  struct Case {
    SVector3 offset;
    float emin, emax;
  };
  // The offsets and ranges are, in order: a level target, one straight overhead, a line of sight
  // of 0.785 above the upper limit, and limits in the wrong order. All are refused before a random
  // number is used, and the velocity stays untouched.
  for (Case c : {Case{{10, 0, 0}, 0, 1.5f}, Case{{0, 5, 0}, 0, 1.5f}, Case{{10, 10, 0}, 0, 0.5f},
                 Case{{10, 1, 0}, 1.0f, 0.5f}}) {
    gRandomState = 43033;
    SVector3 v = {9, 9, 9};
    float t = 9;
    EXPECT_EQ(0, aimRandomElevation(c.offset, &v, &t, 0, 1000, 0, 100, c.emin, c.emax, -32));
    EXPECT_EQ(43033u, gRandomState);
    EXPECT_TRUE(vecNear(v, {9, 9, 9}, 0.0f));
  }
}

TEST(AimRandomElevation, SolutionMeetsTheLimitsAndLands) {
  const SVector3 d = {10, 5, -4};
  gRandomState = 201527;
  SVector3 v;
  float t = 0;
  ASSERT_EQ(1, aimRandomElevation(d, &v, &t, 5, 60, 0.2f, 5, 0, 1.4f, -32));
  float speed = length(v);
  EXPECT_GE(speed, 5);
  EXPECT_LT(speed, 60);
  EXPECT_GE(t, 0.2f);
  EXPECT_LE(t, 5);
  // Gravity bends the path down, so the launch must aim at or above the line of sight, although
  // the lower limit passed in is 0.
  EXPECT_GE(elevationOf(v), std::atan2(5.0f, std::sqrt(116.0f)) - 1e-5f);
  EXPECT_TRUE(vecNear(flight({0, 0, 0}, v, t, 32), d, 1e-3f));

  // Optional outputs; an upper limit above pi acts as pi.
  gRandomState = 201527;
  EXPECT_EQ(1, aimRandomElevation(d, nullptr, nullptr, 5, 60, 0.2f, 5, 0, 1.4f, -32));
  SVector3 a, b;
  // The same seed is replayed with limits 4 and pi. Result and random state must agree even on
  // failure; the velocities are compared on success alone, since a failure does not write them.
  gRandomState = 777;
  int ra = aimRandomElevation(d, &a, nullptr, 0, 1000, 0, 100, -10, 4, -32);
  uint32_t after = gRandomState;
  gRandomState = 777;
  int rb = aimRandomElevation(d, &b, nullptr, 0, 1000, 0, 100, -10, kPi, -32);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(after, gRandomState);
  if (ra) {
    EXPECT_TRUE(vecNear(a, b, 0.0f));
  }
}

TEST(AimRandomElevation, GivesUpAfterTwentyDraws) {
  gRandomState = 43033;
  SVector3 v = {9, 9, 9};
  // The target is 11.2 away, so even at speed 1000 the flight takes 0.011, far over the limit of
  // 0.001. Every draw fails, and each one advances the generator a single step.
  EXPECT_EQ(0, aimRandomElevation({10, 5, 0}, &v, nullptr, 0, 1000, 0, 0.001f, 0, 1.4f, -32));
  EXPECT_EQ(stepsFrom(43033, 20), gRandomState);
  EXPECT_TRUE(vecNear(v, {9, 9, 9}, 0.0f));
  // An upward pull never brings a body back down to the target.
  gRandomState = 43033;
  EXPECT_EQ(0, aimRandomElevation({10, 5, 0}, &v, nullptr, 0, 1000, 0, 100, 0, 1.4f, 32));
}

}  // namespace

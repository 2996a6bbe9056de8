// Tests of SVector3's free functions.
#include "engine/base/math/vector.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/math/matrix.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Each check uses a tolerance of 0, so the constants must match exactly. 2147483648 is 2^31, a
// power of two that a float holds without rounding, which is why plain equality works on the huge
// vector.
TEST(VectorConstants, Values) {
  EXPECT_TRUE(vecNear(kZeroVector, {0, 0, 0}, 0.0f));
  EXPECT_TRUE(vecNear(kZeroPoint, {0, 0, 0}, 0.0f));
  EXPECT_TRUE(vecNear(kZeroAngles, {0, 0, 0}, 0.0f));
  EXPECT_EQ(2147483648.0f, kHugeVector.x);
  EXPECT_EQ(2147483648.0f, kHugeVector.y);
  EXPECT_EQ(2147483648.0f, kHugeVector.z);
  EXPECT_TRUE(vecNear(kAxisX, {1, 0, 0}, 0.0f));
  EXPECT_TRUE(vecNear(kAxisY, {0, 1, 0}, 0.0f));
  EXPECT_TRUE(vecNear(kAxisZ, {0, 0, 1}, 0.0f));
}

// The wanted step is a fraction of the gap, and a separate limit caps it. From 0 to 10 the step
// would be 5, but the cap is 2 * 0.5 = 1. From 0 to 1 the step of 0.5 is under the cap and is
// taken whole, so the result stops halfway.
TEST(VectorApproach, StepIsLimited) {
  EXPECT_EQ(1.0f, approachLimited(0, 10, 2, 0.5f, 0.5f));  // 5 wanted, limit 1
  EXPECT_EQ(-1.0f, approachLimited(0, -10, 2, 0.5f, 0.5f));
  EXPECT_EQ(0.5f, approachLimited(0, 1, 2, 0.5f, 0.5f));  // within the limit
  SVector3 out;
  // The cap acts on each component by itself and not on the vector's length: gaps of 10, -10 and 1
  // become steps of 1, -1 and 0.5.
  approachVectorLimited(&out, {0, 0, 0}, {10, -10, 1}, 2, 0.5f, 0.5f);
  EXPECT_TRUE(vecNear(out, {1, -1, 0.5f}, 0.0f));
  // The output may be the same object as the start vector, and the result must match the one
  // written to a separate output.
  SVector3 self = {0, 0, 0};
  approachVectorLimited(&self, self, {10, -10, 1}, 2, 0.5f, 0.5f);
  EXPECT_TRUE(vecNear(self, out, 0.0f));
}

// With weight 0.5 the curve is the mean of the input's magnitude and its square: (0.5 + 0.25) / 2
// = 0.375. The sign is put back afterwards, which matters because an even power such as the 4
// below would otherwise lose it.
TEST(VectorCurves, Response) {
  EXPECT_FLOAT_EQ(-0.375f, responseCurve(0.5f, -0.5f));
  EXPECT_FLOAT_EQ(0.375f, responseCurve(0.5f, 0.5f));
  EXPECT_FLOAT_EQ(-8.0f, responseCurvePow(3, 1.0f, -2.0f));
  EXPECT_FLOAT_EQ(0.5f * 2 + 0.5f * 16, responseCurvePow(4, 0.5f, 2.0f));
  // Negative zero compares equal to zero, so an EXPECT_EQ against 0 could not tell the two apart;
  // signbit can.
  float z = responseCurve(0.5f, -0.0f);
  EXPECT_FALSE(std::signbit(z));  // -0 counts as positive
}

TEST(VectorCompare, RangesAndClamps) {
  struct Case {
    float v;
    int symmetric, inRange;
  };
  // The limits themselves count as inside, as 3 and -3 show. NaN also counts as inside, because
  // comparisons with NaN are false and so neither "above" nor "below" holds. Rewriting the range
  // tests as "at least low and at most high" would turn that answer round.
  for (Case c : {Case{5, 1, 0}, Case{-5, -1, 0}, Case{3, 0, 1}, Case{-3, 0, 1}, Case{0, 0, 1}, Case{NAN, 0, 1}}) {
    EXPECT_EQ(c.symmetric, compareSymmetric(c.v, 3)) << c.v;
    EXPECT_EQ(c.symmetric, compareRange(-3, c.v, 3)) << c.v;
    EXPECT_EQ(c.inRange, inSymmetricRange(c.v, 3)) << c.v;
    EXPECT_EQ(c.inRange, inRange(-3, c.v, 3)) << c.v;
  }
  SVector3 out;
  clampVectorComponents(&out, {5, -5, 1}, 3);
  EXPECT_TRUE(vecNear(out, {3, -3, 1}, 0.0f));
  // The gaps are compared per component: 0.1 passes a tolerance of 0.2 and 0.3 does not. Unlike
  // the range tests above, a NaN coordinate makes the points count as not near.
  EXPECT_EQ(1, pointsNear({1, 2, 3}, {1.1f, 2, 2.9f}, 0.2f));
  EXPECT_EQ(0, pointsNear({1, 2, 3}, {1.3f, 2, 3}, 0.2f));
  EXPECT_EQ(0, pointsNear({NAN, 2, 3}, {1, 2, 3}, 0.2f));
}

TEST(VectorGeometry, TriangleNormalAndPerpendicular) {
  SVector3 n;
  // The corner order sets the direction: this triangle runs counter-clockwise seen from +z, so its
  // normal is +z.
  triangleNormal(&n, {0, 0, 0}, {1, 0, 0}, {1, 1, 0});
  EXPECT_TRUE(vecNear(n, {0, 0, 1}, 0.0f));
  // These three corners lie on one line, so the cross product is zero. The result is the zero
  // vector and not a division by a zero length.
  triangleNormal(&n, {0, 0, 0}, {1, 1, 1}, {3, 3, 3});
  EXPECT_TRUE(vecNear(n, {0, 0, 0}, 0.0f));

  struct Case {
    SVector3 v, expected;
  };
  // The component of smallest magnitude becomes 0 and the other two swap places, one of them
  // negated. (1, 2, 3) drops x and gives (0, -3, 2). When x and y tie, as in (1, 1, 5), x is
  // dropped. The result keeps its length and is not normalized.
  for (Case c : {Case{{1, 2, 3}, {0, -3, 2}}, Case{{3, 1, 2}, {-2, 0, 3}}, Case{{3, 2, 1}, {-2, 3, 0}},
                 Case{{0, 0, 0}, {0, 0, 0}}, Case{{1, 1, 5}, {0, -5, 1}}}) {
    SVector3 p;
    perpendicular(&p, c.v);
    EXPECT_TRUE(vecNear(p, c.expected, 0.0f));
    // The dot product can be compared with exactly 0 because its two remaining products are equal
    // and opposite, here 2 * -3 and 3 * 2 for the first case.
    EXPECT_EQ(0.0f, dot(p, c.v));
  }
}

TEST(VectorGeometry, PlaneIntersections) {
  SVector3 point = {9, 9, 9}, dir = {9, 9, 9};
  // A plane is a normal and the value its points give when dotted with that normal, so these are x
  // = 1 and y = 2. They meet in a line along z.
  ASSERT_EQ(1, planePlaneLine({1, 0, 0}, {0, 1, 0}, &point, &dir, 1, 2));
  EXPECT_TRUE(vecNear(dir, {0, 0, 1}, 0.0f));
  EXPECT_TRUE(vecNear(point, {1, 2, 0}, 0.0f));
  // An oblique pair: the point lies on both planes and is the nearest to the origin.
  SVector3 n1 = normalizedOrZero({1, 1, 0}), n2 = {0, 0, 1};
  ASSERT_EQ(1, planePlaneLine(n1, n2, &point, &dir, 2, 3));
  EXPECT_NEAR(2.0f, dot(n1, point), 1e-5f);
  EXPECT_NEAR(3.0f, dot(n2, point), 1e-5f);
  // The vector from the origin to the point is at right angles to the line, which is what makes
  // this the line's nearest point.
  EXPECT_NEAR(0.0f, dot(dir, point), 1e-5f);
  SVector3 untouched = {7, 7, 7}, same = untouched;
  // Parallel normals have no single line of intersection. The call returns 0 and leaves the point
  // as it was, so callers must test the result first.
  EXPECT_EQ(0, planePlaneLine({0, 0, 1}, {0, 0, 2}, &untouched, &same, 1, 2));
  EXPECT_TRUE(vecNear(untouched, {7, 7, 7}, 0.0f));

  ASSERT_EQ(1, threePlanePoint({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, &point, 1, 2, 3));
  EXPECT_TRUE(vecNear(point, {1, 2, 3}, 0.0f));
  // The planes are x + y = 2, y + z = 4 and x + z = 6. Half their sum gives x + y + z = 6, hence z
  // = 4, x = 2 and y = 0.
  ASSERT_EQ(1, threePlanePoint({1, 1, 0}, {0, 1, 1}, {1, 0, 1}, &point, 2, 4, 6));
  EXPECT_TRUE(vecNear(point, {2, 0, 4}, 1e-5f));
  // The first two planes are both x = 1, so the three share a line and not a single point.
  EXPECT_EQ(0, threePlanePoint({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, &point, 1, 2, 3));
}

TEST(VectorGeometry, ClosestPoints) {
  struct Case {
    SVector3 p, expected;
    float fraction;
  };
  // The fraction is the position along the segment, held to 0..1. A point at x = -1 gives the
  // start, one at x = 12 gives the end, and x = 2.5 on a length of 10 gives 0.25.
  for (Case c : {Case{{5, 3, 0}, {5, 0, 0}, 0.5f}, Case{{-1, 0, 0}, {0, 0, 0}, 0}, Case{{12, 1, 1}, {10, 0, 0}, 1},
                 Case{{2.5f, -4, 7}, {2.5f, 0, 0}, 0.25f}}) {
    SVector3 out;
    float f = -1;
    closestPointOnSegment(&out, {0, 0, 0}, {10, 0, 0}, c.p, &f);
    EXPECT_TRUE(vecNear(out, c.expected, 1e-6f));
    EXPECT_FLOAT_EQ(c.fraction, f);
  }
  SVector3 out;
  float f = -1;
  // A segment of zero length would divide 0 by 0; it must yield its start and fraction 0. Starting
  // f at -1 shows that the fraction is really written.
  closestPointOnSegment(&out, {1, 1, 1}, {1, 1, 1}, {5, 5, 5}, &f);
  EXPECT_TRUE(vecNear(out, {1, 1, 1}, 0.0f));
  EXPECT_EQ(0.0f, f);
  closestPointOnSegment(&out, {0, 0, 0}, {10, 0, 0}, {3, 1, 0});  // fraction not asked for
  EXPECT_TRUE(vecNear(out, {3, 0, 0}, 1e-6f));

  float t1 = 0, t2 = 0;
  // x axis and the line through (2, 1, 3) along z.
  ASSERT_EQ(1, closestLineParameters({0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {0, 0, 1}, &t1, &t2));
  EXPECT_FLOAT_EQ(2.0f, t1);
  EXPECT_FLOAT_EQ(0.0f, t2);
  // The parameters count multiples of the direction vectors, which need not be unit length. Seen
  // from above, (t, t) and (u, 4 - u) meet at t = 2; the gap of 5 in z changes nothing. The second
  // parameter is optional.
  ASSERT_EQ(1, closestLineParameters({0, 0, 0}, {1, 1, 0}, {0, 4, 5}, {1, -1, 0}, &t1, nullptr));
  EXPECT_FLOAT_EQ(2.0f, t1);
  EXPECT_EQ(0, closestLineParameters({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, &t1, &t2));
}

TEST(VectorGeometry, RaySphere) {
  struct Case {
    SVector3 centre;
    float radius;
    int result;
    float distance;
  };
  // Result 1 is a hit, 2 means the ray starts inside (distance 0), and 0 is a miss that leaves the
  // distance at -99. A sphere behind the start still returns 1 with a negative distance, -6 here,
  // so callers must check the sign. A ray that only touches, as at centre (5, 1, 0), counts as a
  // hit.
  for (Case c : {Case{{5, 0, 0}, 1, 1, 4}, Case{{0, 0, 0}, 1, 2, 0}, Case{{5, 3, 0}, 1, 0, -99},
                 Case{{-5, 0, 0}, 1, 1, -6}, Case{{5, 1, 0}, 1, 1, 5}}) {
    float d = -99;
    EXPECT_EQ(c.result, raySphere({0, 0, 0}, {1, 0, 0}, c.centre, &d, c.radius));
    EXPECT_NEAR(c.distance, d, 1e-5f);
  }
}

TEST(VectorGeometry, PlaneTransformsMovePointsOnThePlane) {
  CMatrix r;
  r.setAngles({0.3f, -1.1f, 2.0f});
  SVector3 t = {1, -2, 3}, n = normalizedOrZero({1, 2, 2});
  float d = 4;
  // A unit normal times the plane's distance is a point on that plane. It is rotated and moved by
  // hand here, so the expected position does not depend on the functions under test.
  SVector3 onPlane = n * d;
  SVector3 moved = SVector3{r.m[0] * onPlane.x + r.m[1] * onPlane.y + r.m[2] * onPlane.z,
                            r.m[3] * onPlane.x + r.m[4] * onPlane.y + r.m[5] * onPlane.z,
                            r.m[6] * onPlane.x + r.m[7] * onPlane.y + r.m[8] * onPlane.z} +
                   t;
  SVector3 n2 = n;
  float d2 = d;
  transformPlane(&n2, &d2, t, r);
  EXPECT_NEAR(d2, dot(n2, moved), 1e-5f);
  // Given the same translation and rotation, this must undo transformPlane for both the normal and
  // the distance.
  untransformPlane(&n2, &d2, t, r);
  EXPECT_TRUE(vecNear(n2, n, 1e-6f));
  EXPECT_NEAR(d, d2, 1e-5f);
}

TEST(VectorGeometry, QuadricSide) {
  // q sums the second vector's components times the squares of the first's. The test for q below
  // the limit comes first: with q = -3 and limit -2 the limit is also below -q = 3, yet the result
  // is -1. Only when the first test fails can the second give 1.
  EXPECT_EQ(-1, quadricSide({1, 1, 1}, {1, 1, 1}, 5));      // q = 3 < 5
  EXPECT_EQ(0, quadricSide({1, 1, 1}, {1, 1, 1}, 2));       // neither
  EXPECT_EQ(-1, quadricSide({1, 1, 1}, {-1, -1, -1}, -2));  // q = -3 < -2
  EXPECT_EQ(1, quadricSide({1, 2, 0}, {1, 0.5f, 7}, -5));   // q = 3: not below -5, and -5 < -3
}

TEST(VectorBytes, SwapTwiceRestores) {
  SVector3 v = {1.0f, -2.5f, 1e-3f}, original = v;
  swapBytesVector3(&v);
  // 1.0f has the bits 0x3F800000, which reversed read 0x0000803F. The bits are copied out because
  // a swapped float is no longer a meaningful number to compare.
  uint32_t bits;
  std::memcpy(&bits, &v.x, 4);
  EXPECT_EQ(0x0000803Fu, bits);
  swapBytesVector3(&v);
  EXPECT_EQ(0, std::memcmp(&v, &original, sizeof v));
}

}  // namespace

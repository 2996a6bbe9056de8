// Tests of CMatrix.
#include "engine/base/math/matrix.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/math/quat.h"
#include "engine/base/math/trig.h"
#include "tests/engine/math/math_test_util.h"

namespace {

// Checks CMatrix construction, inversion, predicates, quaternion conversion and products, and then
// the global transform, against hand-worked values or a second route to the same result. Elements
// lie row by row in m[0] to m[8] and act on column vectors, so m[2], m[5], m[8] is the image of
// the z axis. Many comparisons use tolerance 0, so reordering the engine's arithmetic can fail a
// test even when the result stays accurate. The singular cases need the FatalCapture fixture,
// because they expect invert to raise a fatal error.
CMatrix fromAngles(float pitch, float yaw, float roll) {
  CMatrix m;
  m.setAngles({pitch, yaw, roll});
  return m;
}

CMatrix identityMatrix() {
  CMatrix m;
  m.identity();
  return m;
}

// Dots each row with v. It is written out here so that the expected values don't come from the
// engine code under test.
SVector3 apply(const CMatrix& m, const SVector3& v) {
  return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
          m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

TEST(CMatrixAngles, ZeroAnglesAreTheIdentity) {
  EXPECT_TRUE(fromAngles(0, 0, 0).equals(identityMatrix()));
  // The 9s show whether getAngles writes all three components, zeros included.
  SVector3 a = {9, 9, 9};
  EXPECT_EQ(&a, identityMatrix().getAngles(&a));
  EXPECT_TRUE(vecNear(a, {0, 0, 0}, 0.0f));
}

TEST(CMatrixAngles, RoundTrips) {
  struct Case {
    SVector3 in, expected;
    float tol;
  };
  // In the first three cases pitch stays inside pi/2 and yaw and roll inside pi, where the angles
  // are unique, so the input itself must come back. At pitch -pi/2 the yaw carries the sum
  // instead: 0.7 + 0.4 = 1.1.
  for (Case c :
       {Case{{0.3f, -1.1f, 2.0f}, {0.3f, -1.1f, 2.0f}, 5e-5f}, Case{{-0.8f, 2.5f, -0.4f}, {-0.8f, 2.5f, -0.4f}, 5e-5f},
        Case{{1.2f, 0.1f, 0.2f}, {1.2f, 0.1f, 0.2f}, 5e-5f},
        // At pitch pi/2 the yaw carries yaw - roll and the roll is 0.
        Case{{kHalfPi, 0.7f, 0.4f}, {kHalfPi, 0.3f, 0.0f}, 1e-5f},
        Case{{-kHalfPi, 0.7f, 0.4f}, {-kHalfPi, 1.1f, 0.0f}, 1e-5f}}) {
    SVector3 out;
    fromAngles(c.in.x, c.in.y, c.in.z).getAngles(&out);
    EXPECT_TRUE(vecNear(out, c.expected, c.tol)) << c.in.x << "," << c.in.y << "," << c.in.z;
  }
}

TEST(CMatrixAngles, ForwardColumnIsTheDirectionOfTheAngles) {
  for (SVector3 a : {SVector3{0.3f, -1.1f, 2.0f}, SVector3{-1.4f, 3.0f, 0.0f}, SVector3{5.0f, -7.0f, 1.0f}}) {
    CMatrix m = fromAngles(a.x, a.y, a.z);
    SVector3 d;
    anglesToDirection(&d, a);
    // Exact equality needs both routes to evaluate the same trigonometry in the same way. Roll
    // turns about this axis, so it must not change the column.
    EXPECT_EQ(d.x, m.m[2]);
    EXPECT_EQ(d.y, m.m[5]);
    EXPECT_EQ(d.z, m.m[8]);
  }
}

TEST(CMatrixAngles, PitchLowersTheForwardAxisAndRollTurnsAboutIt) {
  // Yaw first about y, then pitch about x, then roll about z (column vectors).
  CMatrix yaw = fromAngles(0, 0.5f, 0), pitch = fromAngles(0.4f, 0, 0), roll = fromAngles(0, 0, -0.9f);
  CMatrix yp, ypr;
  // The first factor goes on the left, giving yaw * pitch, and roll then joins on the right.
  // Swapping the arguments would build a different rotation.
  CMatrix::multiply(&yp, yaw, pitch);
  CMatrix::multiply(&ypr, yp, roll);
  EXPECT_TRUE(matrixNear(ypr, fromAngles(0.4f, 0.5f, -0.9f), 1e-6f));
  EXPECT_LT(pitch.m[5], 0.0f);  // forward turns toward -y
}

TEST(CMatrixInvert, DiagonalAndGeneral) {
  // Powers of two have exact reciprocals, which is what allows the exact comparison below.
  CMatrix d = {{2, 0, 0, 0, 4, 0, 0, 0, 0.5f}};
  d.invert();
  EXPECT_TRUE(d.equals(CMatrix{{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 2}}));

  // The determinant is -24 + 40 - 15 = 1, so the matrix is well away from singular. The inverse is
  // checked on both sides.
  CMatrix a = {{1, 2, 3, 0, 1, 4, 5, 6, 0}};
  CMatrix inv = a, product;
  inv.invert();
  CMatrix::multiply(&product, a, inv);
  EXPECT_TRUE(matrixNear(product, identityMatrix(), 1e-5f));
  CMatrix::multiply(&product, inv, a);
  EXPECT_TRUE(matrixNear(product, identityMatrix(), 1e-5f));
}

class CMatrixFatal : public FatalCapture {};

TEST_F(CMatrixFatal, SingularMatrixLogsItsRowsThenIsFatal) {
  CMatrix m = {{1, 2, 3, 0, 0, 0, 4.5f, -5, 6}};
  expectFatal([&] { m.invert(); }, "CMatrix::invert - Singular matrix");
  // ASSERT stops the test here if lines are missing, since the indexing below would otherwise run
  // past the end of the vector.
  ASSERT_EQ(4u, lines().size());
  EXPECT_EQ("1.000000,2.000000,3.000000\n", lines()[0]);
  EXPECT_EQ("0.000000,0.000000,0.000000\n", lines()[1]);
  EXPECT_EQ("4.500000,-5.000000,6.000000\n", lines()[2]);
  EXPECT_EQ("GTFO : CMatrix::invert - Singular matrix\n", lines()[3]);
  EXPECT_STREQ("engine/base/dirmat", gFatalSourceFile);
}

TEST_F(CMatrixFatal, DependentRowsAreSingularToo) {
  // Row 1 is twice row 0, so the determinant is -2 - 4 + 6 = 0 although no row is zero.
  CMatrix m = {{1, 2, 3, 2, 4, 6, 0, 1, 1}};
  expectFatal([&] { m.invert(); }, "CMatrix::invert - Singular matrix");
}

TEST(CMatrixChecks, IsNotOrthonormal) {
  CMatrix rot = fromAngles(0.3f, -1.1f, 2.0f);
  CMatrix scaled = identityMatrix();
  for (float& e : scaled.m) e *= 1.01f;  // row length squared 1.0201
  CMatrix rowScaled = rot;
  // Only row 1 is scaled. This case must pass and the 1.01 case must fail, so the allowed error in
  // squared row length lies between about 0.008 and 0.0201.
  for (int c = 0; c < 3; ++c) rowScaled.m[3 + c] *= 1.004f;  // 1.008
  CMatrix sheared = identityMatrix();
  // Rows 0 and 1 have squared length 1.0025, which passes the length check, but their dot product
  // is 0.05 + 0.05 = 0.1. Only an orthogonality check can reject this matrix.
  sheared.m[1] = 0.05f, sheared.m[3] = 0.05f;  // lengths within 0.01, rows 0 and 1 not orthogonal
  struct Case {
    const char* name;
    CMatrix m;
    int expected;
  };
  for (const Case& c :
       {Case{"identity", identityMatrix(), 0}, Case{"rotation", rot, 0}, Case{"scaled by 1.01", scaled, 1},
        Case{"row scaled by 1.004", rowScaled, 0}, Case{"sheared", sheared, 1}}) {
    EXPECT_EQ(c.expected, c.m.isNotOrthonormal()) << c.name;
  }
}

TEST(CMatrixChecks, EqualsAndIsNear) {
  CMatrix a = identityMatrix(), b = identityMatrix();
  // -0 equals 0 as a number but differs in its bits, so equals can't be a byte comparison.
  b.m[1] = -0.0f;
  EXPECT_EQ(1, a.equals(b));
  // NaN differs from itself, so b must not even equal itself. A shortcut on equal addresses would
  // break this.
  b.m[1] = NAN;
  EXPECT_EQ(0, b.equals(b));

  CMatrix turned = fromAngles(0, 0, 0.1f);  // rows within 0.1 rad: dot about 0.995
  EXPECT_EQ(1, a.isNear(a, 0.0f));
  // The dot product falls short of 1 by about 0.005, which is above 0.001 but below the 0.01 used
  // next.
  EXPECT_EQ(0, a.isNear(turned, 0.001f));
  EXPECT_EQ(1, a.isNear(turned, 0.01f));
}

TEST(CMatrixBuild, CrossProductMatrix) {
  SVector3 v = {1, -2, 3}, w = {0.5f, 4, -1};
  CMatrix k;
  k.setCrossProduct(v);
  // The matrix times w must give v cross w, here (-10, 2.5, 5). These small values are exact in
  // floats.
  EXPECT_TRUE(vecNear(apply(k, w), cross(v, w), 0.0f));
}

TEST(CMatrixBuild, Direction) {
  struct Case {
    SVector3 d, c0, c1;
  };
  // For the horizontal directions the first column is the y axis crossed with d. That product
  // vanishes when d is vertical, and those two cases expect the x axis in its place.
  for (Case c : {Case{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, Case{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                 Case{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, Case{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}) {
    CMatrix m;
    m.setDirection(c.d);
    EXPECT_TRUE(vecNear({m.m[0], m.m[3], m.m[6]}, c.c0, 0.0f));
    EXPECT_TRUE(vecNear({m.m[1], m.m[4], m.m[7]}, c.c1, 0.0f));
    EXPECT_TRUE(vecNear({m.m[2], m.m[5], m.m[8]}, c.d, 0.0f));
  }
  CMatrix m;
  m.setDirection(normalizedOrZero({1, 2, -3}));
  EXPECT_EQ(0, m.isNotOrthonormal());
  EXPECT_GT(m.m[4], 0.0f);  // up axis points up
  CMatrix expectedIdentity;
  // The transpose times the matrix dots the columns with each other. At 1e-6 this is far stricter
  // than isNotOrthonormal, which accepts a squared row length of 1.008.
  CMatrix mt = m;
  mt.transpose();
  CMatrix::multiply(&expectedIdentity, mt, m);
  EXPECT_TRUE(matrixNear(expectedIdentity, identityMatrix(), 1e-6f));
}

TEST(CMatrixQuaternion, RoundTripsAndCases) {
  struct Case {
    SQuat q;
    const char* name;
  };
  const float h = 0.70710678f;
  // The half turns have w = 0 and leave x, y or z as the sole nonzero component, so a conversion
  // that always divided by w would fail on them.
  for (Case c : {Case{{1, 0, 0, 0}, "identity"}, Case{{h, h, 0, 0}, "90 about x"}, Case{{0, 1, 0, 0}, "180 about x"},
                 Case{{0, 0, 1, 0}, "180 about y"}, Case{{0, 0, 0, 1}, "180 about z"},
                 Case{{0.1f, 0.5f, -0.7f, 0.5f}, "general"}}) {
    SQuat q = c.q;
    quatNormalize(&q);
    CMatrix m;
    m.setQuaternion(q);
    SQuat back;
    m.getQuaternion(&back);
    // The matrix is the same for q and -q, so the sign can't be recovered and either one is
    // accepted.
    EXPECT_TRUE(sameRotation(back, q, 1e-6f)) << c.name;
    m.setQuaternionTransposed(q);
    m.getQuaternionTransposed(&back);
    EXPECT_TRUE(sameRotation(back, q, 1e-6f)) << c.name;
  }
  // 180 degrees about x: trace -1, the m0 case gives x = 1 exactly.
  CMatrix m;
  m.setQuaternion({0, 1, 0, 0});
  SQuat q;
  m.getQuaternion(&q);
  EXPECT_TRUE(quatNear(q, {0, 1, 0, 0}, 0.0f));
}

TEST(CMatrixQuaternion, LengthDoesNotMatterAndTransposedIsTheTranspose) {
  CMatrix m;
  m.setQuaternion({2, 0, 0, 0});
  EXPECT_TRUE(m.equals(identityMatrix()));

  // The squared length is 0.09 + 0.04 + 0.81 + 0.16 = 1.1, so a builder that assumed unit length
  // would give a matrix that fails the orthonormal check.
  SQuat q = {0.3f, -0.2f, 0.9f, 0.4f};  // not unit
  CMatrix a, t;
  a.setQuaternion(q);
  t.setQuaternionTransposed(q);
  EXPECT_EQ(0, a.isNotOrthonormal());
  a.transpose();
  EXPECT_TRUE(a.equals(t));
  // Matches the angle builder for the same rotation.
  SQuat fromA;
  quatFromAngles(&fromA, {0.3f, -1.1f, 2.0f});
  a.setQuaternion(fromA);
  EXPECT_TRUE(matrixNear(a, fromAngles(0.3f, -1.1f, 2.0f), 2e-5f));
}

TEST(CMatrixOps, MultiplyMayWriteAnInput) {
  CMatrix a = fromAngles(0.3f, -1.1f, 2.0f), b = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
  CMatrix fresh;
  CMatrix::multiply(&fresh, a, b);
  CMatrix intoA = a, intoB = b;
  // The output is also an input, first the left and then the right one. Writing an element before
  // its row and column have been fully read would spoil later elements.
  CMatrix::multiply(&intoA, intoA, b);
  CMatrix::multiply(&intoB, a, intoB);
  EXPECT_TRUE(fresh.equals(intoA));
  EXPECT_TRUE(fresh.equals(intoB));
  // Element (0, 1) = row 0 of a . column 1 of b.
  EXPECT_FLOAT_EQ(a.m[0] * 2 + a.m[1] * 5 + a.m[2] * 8, fresh.m[1]);
}

TEST(CMatrixOps, SwapBytes) {
  CMatrix m = fromAngles(0.3f, -1.1f, 2.0f), original = m;
  // 1.0f has the bits 3F800000, which read 0000803F once the bytes are reversed. The copy gets the
  // same value so that the final comparison holds.
  m.m[0] = 1.0f;
  original.m[0] = 1.0f;
  m.swapBytes();
  uint32_t bits;
  std::memcpy(&bits, &m.m[0], 4);
  EXPECT_EQ(0x0000803Fu, bits);
  m.swapBytes();
  EXPECT_EQ(0, std::memcmp(&m, &original, sizeof m));
}

// The global transform is process-wide: every use of it lives in this one test.
TEST(GlobalTransform, StartsZeroThenMovesPoints) {
  SVector3 out = {9, 9, 9};
  // Nothing has set the transform yet, and it starts as zeros rather than the identity, so the
  // point maps to the origin. An earlier set call in the same process would break this check.
  applyGlobalTransform(&out, {1, 2, 3});
  EXPECT_TRUE(vecNear(out, {0, 0, 0}, 0.0f));

  setGlobalTransformOffset(identityMatrix(), {1, 2, 3});
  applyGlobalTransform(&out, {10, 20, 30});
  EXPECT_TRUE(vecNear(out, {11, 22, 33}, 0.0f));
  // The rotation alone leaves out the offset (1, 2, 3) that is still set.
  applyGlobalRotation(&out, {10, 20, 30});
  EXPECT_TRUE(vecNear(out, {10, 20, 30}, 0.0f));

  CMatrix r = fromAngles(0.3f, -1.1f, 2.0f);
  SVector3 p = {1, -2, 0.5f}, moved, back;
  // This call must also clear the earlier offset, or the exact comparison with r times p would
  // fail.
  setGlobalTransform(r);
  applyGlobalTransform(&moved, p);
  EXPECT_TRUE(vecNear(moved, apply(r, p), 0.0f));
  // The transpose of a rotation is its inverse, so it takes the moved point back to p within
  // rounding.
  setGlobalTransformTransposed(r);
  applyGlobalTransform(&back, moved);
  EXPECT_TRUE(vecNear(back, p, 1e-5f));
  setGlobalTransformOffset(r, {1, 2, 3});
  SVector3 inPlace = p;
  // Input and output are the same vector, so the components must be read before the first one is
  // written.
  applyGlobalTransform(&inPlace, inPlace);
  EXPECT_TRUE(vecNear(inPlace, apply(r, p) + SVector3{1, 2, 3}, 0.0f));
}

}  // namespace

// Tests of the rotation quaternions.
#include "engine/base/math/quat.h"

#include <gtest/gtest.h>

#include "engine/base/math/matrix.h"
#include "engine/base/math/trig.h"
#include "engine/base/math/xform.h"
#include "tests/engine/math/math_test_util.h"

namespace {

CMatrix matrixOf(const SQuat& q) {
  CMatrix m;
  m.setQuaternion(q);
  return m;
}

SVector3 rotate(const SQuat& q, const SVector3& v) {
  CMatrix m = matrixOf(q);
  return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
          m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

SQuat aboutY(float angle) {
  SQuat q;
  quatAboutY(&q, angle);
  return q;
}

// The angle of a rotation about y, from its quaternion.
float yAngle(const SQuat& q) { return 2.0f * std::atan2(q.y, q.w); }

TEST(QuatBuild, AxisQuaternions) {
  SQuat q;
  quatAboutX(&q, 1.0f);
  EXPECT_TRUE(quatNear(q, {fastCos(0.5f), fastSin(0.5f), 0, 0}, 0.0f));
  quatAboutY(&q, 1.0f);
  EXPECT_TRUE(quatNear(q, {fastCos(0.5f), 0, fastSin(0.5f), 0}, 0.0f));
  quatAboutZ(&q, 1.0f);
  EXPECT_TRUE(quatNear(q, {fastCos(0.5f), 0, 0, fastSin(0.5f)}, 0.0f));
  quatFromAxisAngle(&q, {0, 2, 0}, 1.0f);  // the axis is taken as given
  EXPECT_TRUE(quatNear(q, {fastCos(0.5f), 0, 2 * fastSin(0.5f), 0}, 0.0f));
  // Right-handed in the column convention: a quarter turn about z takes x to y.
  quatAboutZ(&q, kHalfPi);
  EXPECT_TRUE(vecNear(rotate(q, {1, 0, 0}), {0, 1, 0}, 1e-5f));
}

TEST(QuatBuild, AnglesMatchTheMatrixBuilderAndRoundTrip) {
  for (SVector3 a : {SVector3{0.3f, -1.1f, 2.0f}, SVector3{-0.9f, 2.8f, -0.2f}, SVector3{0, 0, 0}}) {
    SQuat q, c;
    quatFromAngles(&q, a);
    CMatrix m;
    m.setAngles(a);
    // Half angles near pi/2 meet the fast cosine's larger error.
    EXPECT_TRUE(matrixNear(matrixOf(q), m, 1e-4f));
    SVector3 back;
    EXPECT_EQ(&back, quatToAngles(&back, q));
    EXPECT_TRUE(vecNear(back, a, 5e-5f));

    quatFromAnglesConjugate(&c, a);
    m.transpose();
    EXPECT_TRUE(matrixNear(matrixOf(c), m, 1e-4f));
    quatToAnglesConjugate(&back, c);
    EXPECT_TRUE(vecNear(back, a, 5e-5f));
  }
  // At pitch pi/2 the roll folds into the yaw.
  SQuat q;
  quatFromAngles(&q, {kHalfPi, 0.7f, 0.4f});
  SVector3 back;
  quatToAngles(&back, q);
  EXPECT_TRUE(vecNear(back, {kHalfPi, 0.3f, 0}, 1e-4f));
}

TEST(QuatBuild, FromTwoVectors) {
  struct Case {
    SVector3 a, b;
  };
  for (Case c : {Case{{1, 0, 0}, {0, 1, 0}}, Case{{0, 0, 1}, {0, 0, 1}}, Case{{1, 2, 3}, {-2, 0.5f, 1}},
                 Case{{1, 0, 0}, {-1, 0.01f, 0}}, Case{{0, 1, 0}, {0.3f, -1, 0.2f}}}) {
    SVector3 a = normalizedOrZero(c.a), b = normalizedOrZero(c.b);
    SQuat q;
    quatFromTwoVectors(&q, a, b);
    EXPECT_NEAR(1.0f, std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z), 1e-5f);
    EXPECT_TRUE(vecNear(rotate(q, a), b, 2e-5f));
    // The shortest rotation: its axis is perpendicular to both.
    EXPECT_NEAR(0.0f, dot({q.x, q.y, q.z}, a), 2e-5f);
  }
  // Opposite vectors: a half turn about some perpendicular axis. (The
  // diagonal's dot product with its negative rounds just above -1.)
  struct Opposite {
    SVector3 a;
    float wTol, tol;
  };
  for (Opposite c : {Opposite{{1, 0, 0}, 0, 1e-6f}, Opposite{{0, 1, 0}, 0, 1e-6f}, Opposite{{0, 0, -1}, 0, 1e-6f},
                     Opposite{normalizedOrZero({1, 1, 1}), 3e-4f, 1e-3f}}) {
    SQuat q;
    quatFromTwoVectors(&q, c.a, -c.a);
    EXPECT_NEAR(0.0f, q.w, c.wTol);
    EXPECT_NEAR(0.0f, dot({q.x, q.y, q.z}, c.a), 1e-6f);
    EXPECT_NEAR(1.0f, length({q.x, q.y, q.z}), 1e-6f);
    EXPECT_TRUE(vecNear(rotate(q, c.a), -c.a, c.tol));
  }
}

TEST(QuatBlock, BlockIsTheTransposeOfTheMatrixAndRoundTrips) {
  SQuat q = {0.3f, -0.2f, 0.9f, 0.4f};
  SXform x;
  x.setTranslation({1, 2, 3});
  x.m[3][3] = 5;
  quatToBlock(&x, q);
  EXPECT_TRUE(vecNear(translationOf(x), {1, 2, 3}, 0.0f));  // only three rows written
  CMatrix t;
  t.setQuaternionTransposed(q);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.m[3 * r + c], x.m[r][c]);
  SQuat back, unit = q;
  quatNormalize(&unit);
  quatFromBlock(&back, x);
  EXPECT_TRUE(sameRotation(back, unit, 1e-6f));

  quatToXform(&x, q);
  EXPECT_TRUE(vecNear(translationOf(x), {0, 0, 0}, 0.0f));

  SXform model;
  model.setModel({0, 0, 0}, {0.3f, -1.1f, 2.0f});
  SQuat fromAngles;
  quatFromAngles(&fromAngles, {0.3f, -1.1f, 2.0f});
  quatFromBlock(&back, model);
  EXPECT_TRUE(sameRotation(back, fromAngles, 3e-5f));
}

TEST(QuatAxisAngle, Table) {
  struct Case {
    SQuat q;
    float angle;
    SVector3 axis;
  };
  const float h = 0.70710678f;
  for (Case c : {Case{{1, 0, 0, 0}, 0, {0, 0, 0}}, Case{{-1, 0, 0, 0}, 0, {0, 0, 0}},  // 2pi - 2pi
                 Case{{h, 0, h, 0}, kHalfPi, {0, 1, 0}}, Case{{-h, 0, h, 0}, -kHalfPi, {0, 1, 0}},
                 Case{{0, 0, 0, 1}, kPi, {0, 0, 1}}}) {
    float angle = 9;
    SVector3 axis = {9, 9, 9};
    quatToAxisAngle(c.q, &angle, &axis);
    EXPECT_NEAR(c.angle, angle, 1e-6f);
    EXPECT_TRUE(vecNear(axis, c.axis, 1e-6f));
  }
  float angle = 0;
  quatToAxisAngle({0, 1, 0, 0}, &angle, nullptr);
  EXPECT_NEAR(kPi, angle, 1e-6f);
  SVector3 axis;
  quatToAxisAngle({0, 1, 0, 0}, nullptr, &axis);
  EXPECT_TRUE(vecNear(axis, {1, 0, 0}, 0.0f));
}

TEST(QuatProduct, AIsAppliedFirst) {
  SQuat a, b, out;
  quatAboutX(&a, kHalfPi);
  quatAboutY(&b, kHalfPi);
  quatMultiply(&out, a, b);
  CMatrix mb = matrixOf(b), ma = matrixOf(a), expected;
  CMatrix::multiply(&expected, mb, ma);
  EXPECT_TRUE(matrixNear(matrixOf(out), expected, 1e-6f));

  SQuat into = a;
  quatMultiply(&into, into, b);
  EXPECT_TRUE(quatNear(into, out, 0.0f));
  into = b;
  quatMultiply(&into, a, into);
  EXPECT_TRUE(quatNear(into, out, 0.0f));
  into = a;
  quatMultiplyBy(&into, b);
  EXPECT_TRUE(quatNear(into, out, 0.0f));
}

TEST(QuatProduct, InverseUndoesTheRotation) {
  SQuat q, inv, product;
  quatFromAngles(&q, {0.3f, -1.1f, 2.0f});
  quatInverse(&inv, q);
  EXPECT_TRUE(quatNear(inv, {-q.w, q.x, q.y, q.z}, 0.0f));
  quatMultiply(&product, q, inv);
  EXPECT_TRUE(sameRotation(product, {1, 0, 0, 0}, 1e-6f));
}

TEST(QuatNormalize, Table) {
  struct Case {
    SQuat in, ifNeeded;
  };
  for (Case c : {Case{{0, 0, 0, 0}, {1, 0, 0, 0}}, Case{{1, 0, 0, 0.0005f}, {1, 0, 0, 0.0005f}},
                 Case{{2, 0, 0, 0}, {1, 0, 0, 0}}, Case{{NAN, 0, 0, 0}, {1, 0, 0, 0}},
                 Case{{INFINITY, 0, 0, 0}, {1, 0, 0, 0}}, Case{{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}}}) {
    SQuat q = c.in;
    quatNormalizeIfNeeded(&q);
    EXPECT_TRUE(quatNear(q, c.ifNeeded, 1e-7f)) << c.in.w << "," << c.in.z;
  }
  SQuat zero = {0, 0, 0, 0};
  quatNormalize(&zero);
  EXPECT_TRUE(quatNear(zero, {0, 0, 0, 0}, 0.0f));
  SQuat q = {0, 3, 0, 4};
  quatNormalize(&q);
  EXPECT_TRUE(quatNear(q, {0, 0.6f, 0, 0.8f}, 1e-7f));
}

TEST(QuatSlerp, EndsHalfwayAndTheShorterArc) {
  SQuat id = {1, 0, 0, 0}, quarter = aboutY(kHalfPi), out;
  slerp(&out, id, quarter, 0.5f);
  EXPECT_NEAR(kHalfPi / 2, yAngle(out), 1e-5f);
  EXPECT_NEAR(1.0f, std::sqrt(out.w * out.w + out.y * out.y), 1e-5f);
  EXPECT_EQ(0.0f, out.x);

  slerp(&out, id, quarter, 0.0f);
  EXPECT_TRUE(quatNear(out, id, 0.0f));
  slerp(&out, id, quarter, -1.0f);
  EXPECT_TRUE(quatNear(out, id, 0.0f));
  slerp(&out, id, quarter, 1.0f);
  EXPECT_TRUE(quatNear(out, quarter, 0.0f));

  // q and -q: the same rotation, so q comes back.
  SQuat q = aboutY(1.0f), neg = {-q.w, -q.x, -q.y, -q.z};
  slerp(&out, q, neg, 0.3f);
  EXPECT_TRUE(quatNear(out, q, 1e-6f));
  // The far representation of a target still takes the short way.
  SQuat a = aboutY(0.2f), b = aboutY(1.0f), farB = {-b.w, -b.x, -b.y, -b.z}, viaFar;
  slerp(&out, a, b, 0.25f);
  slerp(&viaFar, a, farB, 0.25f);
  EXPECT_TRUE(quatNear(out, viaFar, 0.0f));
  EXPECT_NEAR(0.4f, yAngle(out), 1e-5f);

  SQuat aliased = a;
  slerp(&aliased, aliased, b, 0.25f);
  EXPECT_TRUE(quatNear(aliased, out, 0.0f));
}

TEST(QuatSlerp, NearlyEqualBlendsLinearly) {
  const float c = 0.999995f;
  SQuat q0 = {1, 0, 0, 0}, q1 = {c, std::sqrt(1 - c * c), 0, 0}, out;
  slerp(&out, q0, q1, 0.3f);
  EXPECT_TRUE(quatNear(out, {0.7f * 1 + 0.3f * q1.w, 0.3f * q1.x, 0, 0}, 0.0f));
}

TEST(QuatExpLog, ExpInvertsLog) {
  for (SQuat q : {SQuat{1, 0, 0, 0}, aboutY(0.001f), aboutY(1.0f), aboutY(3.0f), SQuat{-0.5f, 0.5f, 0.5f, 0.5f},
                  SQuat{0.1f, -0.7f, 0.1f, 0.7f}}) {
    quatNormalize(&q);
    SQuat l, back;
    quatLog(&l, q);
    EXPECT_EQ(0.0f, l.w);
    quatExp(&back, l);
    // exp's fast cosine of half angles near pi/2 is the larger error here.
    EXPECT_TRUE(quatNear(back, q, 2e-4f)) << q.w << "," << q.x << "," << q.y << "," << q.z;
  }
  SQuat l, e;
  quatLog(&l, aboutY(1.0f));
  EXPECT_NEAR(0.5f, l.y, 1e-5f);  // axis times the half angle
  quatExp(&e, {5, 0, 0, 0});      // w ignored: exp(0) is the identity
  EXPECT_TRUE(quatNear(e, {1, 0, 0, 0}, 0.0f));
}

TEST(QuatSquad, PassesThroughTheKeys) {
  SQuat q0 = aboutY(0.0f), q1, q2, q3, out;
  quatFromAngles(&q1, {0.3f, 0.5f, 0.1f});
  quatFromAngles(&q2, {-0.2f, 1.4f, 0.6f});
  quatFromAngles(&q3, {0.1f, 2.0f, -0.4f});
  squad(&out, q0, q1, q2, q3, 0.0f);
  EXPECT_TRUE(quatNear(out, q1, 0.0f));
  squad(&out, q0, q1, q2, q3, 1.0f);
  EXPECT_TRUE(quatNear(out, q2, 0.0f));
  squad(&out, q0, q1, q2, q3, 0.5f);
  EXPECT_NEAR(1.0f, std::sqrt(out.w * out.w + out.x * out.x + out.y * out.y + out.z * out.z), 1e-3f);
}

TEST(QuatSquad, ControlPointsFollowTheAngularSpeed) {
  // Keys at 0, a, a + b about one axis: the control point of the middle key
  // lies at a - (b - a)/4, which needs a logarithm that exp inverts.
  const float a = 0.4f, b = 1.2f;
  SQuat s;
  squadControlPoint(&s, aboutY(0.0f), aboutY(a), aboutY(a + b));
  EXPECT_NEAR(a - (b - a) / 4, yAngle(s), 1e-4f);
  // Either sign of a neighbour is the same key.
  SQuat next = aboutY(a + b), flipped = {-next.w, -next.x, -next.y, -next.z}, s2;
  squadControlPoint(&s2, aboutY(0.0f), aboutY(a), flipped);
  EXPECT_TRUE(quatNear(s2, s, 1e-6f));

  // Evenly spaced keys: control points are the keys and squad is slerp.
  SQuat k0 = aboutY(0.0f), k1 = aboutY(0.5f), k2 = aboutY(1.0f), k3 = aboutY(1.5f), viaSquad, viaSlerp;
  squad(&viaSquad, k0, k1, k2, k3, 0.3f);
  slerp(&viaSlerp, k1, k2, 0.3f);
  EXPECT_TRUE(quatNear(viaSquad, viaSlerp, 2e-5f));
}

}  // namespace

// Tests of SXform and SMatrix44.
#include "engine/base/math/xform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/math/matrix.h"
#include "engine/base/math/quat.h"
#include "engine/base/math/trig.h"
#include "tests/engine/math/math_test_util.h"

namespace {

SXform identityXform() {
  SXform x;
  x.identity();
  return x;
}

// Wraps the output-parameter form so that tests can nest calls. Points pick up the translation;
// transformVector is the form without it.
SVector3 point(const SXform& x, const SVector3& p) {
  SVector3 out;
  x.transformPoint(&out, p);
  return out;
}

// Multiplies a CMatrix, stored row after row, by a column vector. SXform works with row vectors,
// so this serves as the reference for checking that the two conventions agree.
SVector3 columnApply(const CMatrix& m, const SVector3& v) {
  return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
          m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

// A rotation, a per-axis scale and a translation, combined.
SXform scaledModel() {
  SXform s, r, t;
  // The scale is the first operand and so acts before the rotation and the move, which leaves the
  // translation at exactly (4, -5, 6). In the opposite order the scale would stretch the
  // translation to (8, -2.5, 18) and skew the rotated axes.
  s.setScaleXYZ({2, 0.5f, 3});
  r.setModel({4, -5, 6}, {0.3f, -1.1f, 2.0f});
  SXform::multiply(&t, s, r);
  return t;
}

TEST(XformBuild, PointsMapAsTheBuildersSay) {
  struct Case {
    const char* name;
    SXform x;
    SVector3 p, expected;
    float tol;
  };
  // The plane is given by a normal of any length and the value its points give when dotted with
  // it: 2y = 4, so y = 2.
  SXform mirror;
  mirror.setMirror({0, 2, 0}, 4);
  SXform axisScale;
  axisScale.setAxisScale({0, 1, 0}, 3);
  // A quarter turn carries the fast cosine's error at pi/2 (0.00409); a plane
  // normal along y is built through the pitch -pi/2 and tilts by as much.
  const float kQuarter = 0.005f, kTilted = 0.02f;
  // The expected values follow from short sums. Scaling by 2 about (1, 1, 1) takes x = 2 to 1 + 2
  // * (2 - 1) = 3. A mirror at x = 5 takes 1 to 2 * 5 - 1 = 9. The oblique plane y + z = 2 has (0,
  // 1, 1) as its nearest point to the origin, so the origin lands at twice that, (0, 2, 2).
  const Case cases[] = {
      {"rotation z", SXform::makeRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}, kQuarter},
      {"rotation x", SXform::makeRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}, kQuarter},
      {"rotation y", SXform::makeRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}, kQuarter},
      {"rotation y, small", SXform::makeRotationY(0.5f), {0, 0, 2}, {2 * std::sin(0.5f), 0, 2 * std::cos(0.5f)}, 1e-5f},
      {"translation", SXform::makeTranslation({1, 2, 3}), {1, 1, 1}, {2, 3, 4}, 0},
      {"scale", SXform::makeScale(2), {1, -2, 3}, {2, -4, 6}, 0},
      {"scale xyz", SXform::makeScaleXYZ({2, 3, 4}), {1, 1, 1}, {2, 3, 4}, 0},
      {"scale about, centre", SXform::makeScaleAbout({2, 2, 2}, {1, 1, 1}), {1, 1, 1}, {1, 1, 1}, 0},
      {"scale about", SXform::makeScaleAbout({2, 2, 2}, {1, 1, 1}), {2, 1, 1}, {3, 1, 1}, 0},
      {"axis scale", axisScale, {1, 2, 3}, {1, 6, 3}, 0},
      {"mirror x", SXform::makeMirrorX(5), {1, 7, 8}, {9, 7, 8}, 0},
      {"mirror y", SXform::makeMirrorY(-1), {1, 1, 1}, {1, -3, 1}, 0},
      {"mirror z", SXform::makeMirrorZ(2), {1, 1, 1}, {1, 1, 3}, 0},
      {"mirror plane y = 2", mirror, {1, 0, 1}, {1, 4, 1}, kTilted},
      {"mirror plane, on it", SXform::makeMirror({0, 2, 0}, 4), {-3, 2, 1}, {-3, 2, 1}, kTilted},
      {"mirror oblique plane", SXform::makeMirror({0, 1, 1}, 2), {0, 0, 0}, {0, 2, 2}, 1e-5f},
      {"mirror oblique, on it", SXform::makeMirror({0, 1, 1}, 2), {5, 2, 0}, {5, 2, 0}, 1e-5f},
  };
  for (const Case& c : cases) EXPECT_TRUE(vecNear(point(c.x, c.p), c.expected, c.tol)) << c.name;
}

// The comparison is exact although a quarter turn carries the fast cosine's error: both classes
// must arrive at the same floats. Changing the trigonometry of one alone would break this.
TEST(XformBuild, RotationZAgreesWithTheColumnMatrix) {
  CMatrix c;
  c.setAngles({0, 0, kHalfPi});
  EXPECT_TRUE(vecNear(point(SXform::makeRotationZ(kHalfPi), {1, 0, 0}), columnApply(c, {1, 0, 0}), 0.0f));
}

TEST(XformBuild, FreshAndInPlaceFormsAgree) {
  SXform a, b = SXform::makeMirror({1, 1, 0}, 2);
  // The same object goes through all three setters, so each must overwrite what the last one left.
  // The scale about a centre leaves a translation, for instance, which setRotationY has to clear.
  a.setMirror({1, 1, 0}, 2);
  EXPECT_EQ(1, a.equals(b));
  a.setScaleAbout({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(1, a.equals(SXform::makeScaleAbout({1, 2, 3}, {4, 5, 6})));
  a.setRotationY(0.7f);
  EXPECT_EQ(1, a.equals(SXform::makeRotationY(0.7f)));
}

TEST(XformBuild, ModelBlockIsTheTransposeOfTheCMatrix) {
  const SVector3 angles = {0.3f, -1.1f, 2.0f}, pos = {1, 2, 3};
  CMatrix c;
  c.setAngles(angles);
  SXform model, view;
  model.setModel(pos, angles);
  view.setView(pos, angles);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      // The model block is the CMatrix with rows and columns exchanged, while the view block holds
      // it as it stands. For a pure rotation the transpose is the inverse, which is why the two
      // blocks undo each other.
      EXPECT_EQ(c.m[3 * col + r], model.m[r][col]);
      EXPECT_EQ(c.m[3 * r + col], view.m[r][col]);
    }
  // So a row vector through the model block moves like a column through the CMatrix.
  SVector3 v = {0.5f, -1, 2}, rowForm;
  model.transformVector(&rowForm, v);
  EXPECT_TRUE(vecNear(rowForm, columnApply(c, v), 1e-6f));
  CMatrix back;
  // toMatrix exchanges rows and columns on the way out and suits a model; toMatrixDirect copies
  // the block and suits a view. Using the wrong one yields the inverse rotation.
  model.toMatrix(&back);
  EXPECT_TRUE(back.equals(c));
  view.toMatrixDirect(&back);
  EXPECT_TRUE(back.equals(c));

  SXform fromMatrix;
  // Building from a ready matrix must give the same transforms as building from the angles it was
  // made of.
  fromMatrix.setModelFromMatrix(pos, c);
  EXPECT_EQ(1, fromMatrix.equals(model));
  fromMatrix.setViewFromMatrix(pos, c);
  EXPECT_EQ(1, fromMatrix.equals(view));
}

TEST(XformBuild, ModelTimesViewIsTheIdentity) {
  for (SVector3 a : {SVector3{0.3f, -1.1f, 2.0f}, SVector3{0, 0, 0}, SVector3{-1.2f, 3.0f, 0.5f}}) {
    SXform model, view, product;
    model.setModel({3, -4, 5}, a);
    // The view takes the same position and angles as the model; negating and rotating the position
    // is its own work. The product is the identity only if both follow the same conventions.
    view.setView({3, -4, 5}, a);
    SXform::multiply(&product, model, view);
    EXPECT_TRUE(blockNear(product, identityXform(), 2e-6f));
    EXPECT_TRUE(vecNear(translationOf(product), {0, 0, 0}, 4e-6f));
  }
  SVector3 d = normalizedOrZero({1, -2, 2});
  SXform model, view, product;
  model.setModelFromDirection({1, 1, 1}, d);
  view.setViewFromDirection({1, 1, 1}, d);
  SXform::multiply(&product, model, view);
  EXPECT_TRUE(blockNear(product, identityXform(), 1e-6f));
  SVector3 forward;
  // The local z axis maps onto the given direction. The match is exact because the vector (0, 0,
  // 1) picks out row 2 of the block, which is the direction itself.
  model.transformVector(&forward, {0, 0, 1});
  EXPECT_TRUE(vecNear(forward, d, 0.0f));
}

TEST(XformUse, MultiplyAppliesTheFirstOperandFirst) {
  SXform t = SXform::makeTranslation({1, 0, 0}), s = SXform::makeScale(2), ts, st;
  // Moving first takes (1, 1, 1) to (2, 1, 1) and then to (4, 2, 2). Scaling first takes it to (2,
  // 2, 2) and then to (3, 2, 2).
  SXform::multiply(&ts, t, s);
  SXform::multiply(&st, s, t);
  EXPECT_TRUE(vecNear(point(ts, {1, 1, 1}), {4, 2, 2}, 0.0f));
  EXPECT_TRUE(vecNear(point(st, {1, 1, 1}), {3, 2, 2}, 0.0f));
  SXform into = t;
  // multiplyBy puts its argument second, so the new transform acts after those already held.
  into.multiplyBy(s);
  EXPECT_EQ(1, into.equals(ts));
  into = s;
  // The output is also the second operand here. The product must be finished before anything is
  // stored, or later elements would read values already replaced.
  SXform::multiply(&into, t, into);
  EXPECT_EQ(1, into.equals(ts));

  SVector3 p = {1, 1, 1};
  ts.transformPoint(&p);
  EXPECT_TRUE(vecNear(p, {4, 2, 2}, 0.0f));
}

// A mirror turns the sign of the determinant, and isMirrored reports that sign. Where the mirror
// plane lies affects the translation alone, so it plays no part.
TEST(XformUse, DeterminantAndMirror) {
  EXPECT_EQ(1, SXform::makeMirrorY(0).isMirrored());
  EXPECT_EQ(0, SXform::makeRotationX(1.0f).isMirrored());
  EXPECT_FLOAT_EQ(24.0f, SXform::makeScaleXYZ({2, 3, 4}).determinant());
  EXPECT_EQ(1, SXform::makeMirror({1, 2, 3}, 1).isMirrored());
}

TEST(XformUse, EqualsIgnoresTheReservedColumn) {
  SXform a = scaledModel(), b = a;
  // Column 3 takes no part in the comparison, whereas m[3][2] is the z translation and does. Code
  // that keeps data in column 3 cannot use equals to notice a change there.
  b.m[2][3] = 123.0f;
  EXPECT_EQ(1, a.equals(b));
  b.m[3][2] += 1.0f;
  EXPECT_EQ(0, a.equals(b));
}

TEST(XformInverse, ScaledAndGeneral) {
  SXform x = SXform::makeScale(0.5f), inv;
  // The transform is x' = 0.5x + 2, so its inverse is x = 2x' - 4. The inverse translation is thus
  // the negated one passed through the inverse block, not the plain negative.
  x.m[3][0] = 2;
  SXform::inverse(&inv, x);
  EXPECT_TRUE(blockNear(inv, SXform::makeScale(2), 0.0f));
  EXPECT_TRUE(vecNear(translationOf(inv), {-4, 0, 0}, 0.0f));

  SXform m = scaledModel(), product;
  SXform::inverse(&inv, m);
  SXform::multiply(&product, m, inv);
  EXPECT_TRUE(blockNear(product, identityXform(), 1e-5f));
  EXPECT_TRUE(vecNear(translationOf(product), {0, 0, 0}, 1e-5f));
  SVector3 p = {1, 2, 3};
  EXPECT_TRUE(vecNear(point(inv, point(m, p)), p, 1e-5f));

  SVector3 t;
  // This must give exactly the translation of the full inverse, scale included, so callers needing
  // just that part can use it instead.
  m.getInverseTranslation(&t);
  EXPECT_TRUE(vecNear(t, translationOf(inv), 0.0f));
  m.getTranslation(&t);
  EXPECT_TRUE(vecNear(t, {4, -5, 6}, 0.0f));
  // Inverting into the source, whether through the static form or the member, must give the same
  // result as a separate output.
  SXform aliased = m;
  SXform::inverse(&aliased, aliased);
  EXPECT_EQ(1, aliased.equals(inv));
  SXform inPlace = m;
  inPlace.invert();
  EXPECT_EQ(1, inPlace.equals(inv));
}

class XformFatal : public FatalCapture {};

TEST_F(XformFatal, SingularBlockIsFatalThroughEveryEntry) {
  SXform x = scaledModel();
  // A row of zeros makes the determinant 0, so no inverse exists. The three entry points must all
  // stop with the same message and not return infinities.
  x.m[1][0] = x.m[1][1] = x.m[1][2] = 0;
  SXform out;
  SVector3 t;
  expectFatal([&] { SXform::inverse(&out, x); }, "inverse() - Singular matrix");
  EXPECT_STREQ("engine/base/xform", gFatalSourceFile);
  expectFatal([&] { x.invert(); }, "inverse() - Singular matrix");
  expectFatal([&] { x.getInverseTranslation(&t); }, "inverse() - Singular matrix");
}

TEST_F(XformFatal, NotWrittenIsAlwaysFatal) {
  // The function takes any arguments, so it can stand in for calls of different shapes, and it
  // ends in the fatal handler whatever it is given.
  expectFatal([] { xformNotWritten(); }, "Somebody write me!");
  expectFatal([] { xformNotWritten(1, 2.0); }, "Somebody write me!");
  // Calling back() on an empty container is undefined, so the test stops here if nothing was
  // logged. The logged line adds a prefix and a newline to the message.
  ASSERT_FALSE(lines().empty());
  EXPECT_EQ("GTFO : Somebody write me!\n", lines().back());
}

TEST(XformDecompose, AnglesOfModelAndViewEvenWhenScaled) {
  const SVector3 angles = {0.3f, -1.1f, 2.0f};
  SXform model, view;
  model.setModel({7, 8, 9}, angles);
  view.setView({7, 8, 9}, angles);
  SVector3 out;
  EXPECT_TRUE(vecNear(*model.getAngles(&out), angles, 5e-5f));
  EXPECT_TRUE(vecNear(*view.getViewAngles(&out), angles, 5e-5f));
  // Stretching a column must not change the angles, so the decomposition cannot take the elements
  // at face value; the view check below does the same with a different factor on each column.
  for (int r = 0; r < 3; ++r) model.m[r][0] *= 3;  // column 0
  EXPECT_TRUE(vecNear(*model.getAngles(&out), angles, 5e-5f));
  for (int j = 0; j < 3; ++j) view.m[j][0] *= 3, view.m[j][1] *= 0.5f, view.m[j][2] *= 2;
  EXPECT_TRUE(vecNear(*view.getViewAngles(&out), angles, 5e-5f));

  // Pitch pi/2: yaw carries yaw - roll.
  model.setModel({0, 0, 0}, {kHalfPi, 0.7f, 0.4f});
  // At this pitch yaw and roll turn about the same axis, so just their difference can be
  // recovered: 0.7 - 0.4 = 0.3. Roll is returned as 0. The angles differ from the input but
  // describe the same rotation.
  EXPECT_TRUE(vecNear(*model.getAngles(&out), {kHalfPi, 0.3f, 0}, 1e-5f));
  view.setView({0, 0, 0}, {kHalfPi, 0.7f, 0.4f});
  EXPECT_TRUE(vecNear(*view.getViewAngles(&out), {kHalfPi, 0.3f, 0}, 1e-5f));
}

TEST(XformDecompose, ScaledTransformFactorsBack) {
  // scale * rotation + translation: the column lengths hold the scale only
  // because the scale comes first in row-vector order.
  SXform m = scaledModel();
  SVector3 angles, t;
  m.getTranslation(&t);
  EXPECT_TRUE(vecNear(t, {4, -5, 6}, 0.0f));
  SXform r;
  r.setModel({0, 0, 0}, {0.3f, -1.1f, 2.0f});
  SXform unscaled = m;
  const float s[3] = {2, 0.5f, 3};
  // With the scale as first operand, row i of the block is the rotation's row i times s[i].
  // Dividing the rows by the known factors gives back the rotation, from which the angles can be
  // read.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) unscaled.m[i][j] /= s[i];
  EXPECT_TRUE(blockNear(unscaled, r, 1e-6f));
  unscaled.getAngles(&angles);
  EXPECT_TRUE(vecNear(angles, {0.3f, -1.1f, 2.0f}, 5e-5f));
}

TEST(XformOrtho, FastOrthonormalize) {
  SXform x = SXform::makeScaleXYZ({1, 2, 3});
  x.m[2][0] = 0.2f;  // skew row 2
  x.m[1][2] = 0.3f;
  // Taken before the call, since the transform is changed in place. Row 2 keeps its direction and
  // is just brought to unit length; the other two rows are fitted to it. An axis that must not
  // turn belongs in row 2.
  SVector3 row2 = normalizedOrZero({x.m[2][0], x.m[2][1], x.m[2][2]});
  x.m[3][0] = 5;
  x.orthonormalize();
  EXPECT_LT(x.orthogonalityError(), 1e-12f);
  EXPECT_NEAR(1.0f, x.determinant(), 1e-6f);
  EXPECT_TRUE(vecNear({x.m[2][0], x.m[2][1], x.m[2][2]}, row2, 1e-7f));
  // The translation is outside the rotation block and must come through unchanged.
  EXPECT_EQ(5.0f, x.m[3][0]);
}

TEST(XformOrtho, OrthogonalityError) {
  // The columns of a rotation about x stay at right angles even if sine and cosine are slightly
  // off, so the tolerance can be this tight.
  EXPECT_NEAR(0.0f, SXform::makeRotationX(0.4f).orthogonalityError(), 1e-12f);
  SXform skew = identityXform();
  skew.m[0][1] = 1;  // columns 0 and 1: (1,0,0) and (1,1,0)/sqrt2
  // The error adds the squared dot products of the normalized columns. Columns 0 and 1 give 1 /
  // sqrt(2), squared 0.5, and the other pairs give 0.
  EXPECT_NEAR(0.5f, skew.orthogonalityError(), 1e-6f);
  SXform flat = identityXform();
  // A zero column gives zero dot products, so the error is 0 although the block is singular. An
  // error of 0 therefore does not prove that the block is a rotation.
  flat.m[2][2] = 0;  // a zero column counts as divided by 1
  EXPECT_EQ(0.0f, flat.orthogonalityError());
}

TEST(XformOrtho, IterativeFindsTheNearestRotation) {
  SXform rot;
  rot.setModel({1, 2, 3}, {0.3f, -1.1f, 2.0f});
  SXform same = rot;
  // A block that is already a rotation must come back the same within rounding, with its
  // translation untouched.
  same.orthonormalizeIterative(false);
  EXPECT_TRUE(blockNear(same, rot, 1e-6f));
  EXPECT_TRUE(vecNear(translationOf(same), {1, 2, 3}, 0.0f));

  SXform scaled = rot;
  const float s[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) scaled.m[i][j] *= s[j];  // columns
  SXform kept = scaled, unit = scaled;
  // The flag decides what becomes of the column lengths: true restores them, here 2, 3 and 4, and
  // false leaves unit columns. The determinant of 1 confirms that the second result is a proper
  // rotation without scale or mirroring.
  kept.orthonormalizeIterative(true);
  unit.orthonormalizeIterative(false);
  for (int j = 0; j < 3; ++j) {
    float len = std::sqrt(kept.m[0][j] * kept.m[0][j] + kept.m[1][j] * kept.m[1][j] + kept.m[2][j] * kept.m[2][j]);
    EXPECT_NEAR(s[j], len, 1e-5f) << j;
  }
  EXPECT_LT(unit.orthogonalityError(), 1e-10f);
  EXPECT_NEAR(1.0f, unit.determinant(), 1e-5f);

  SXform noisy = rot;
  // Three elements are disturbed by at most 0.03. The result must be orthogonal again and stay
  // within 0.04 of the rotation it started from, so the correction may not drift to some other
  // rotation.
  noisy.m[0][1] += 0.02f, noisy.m[2][0] -= 0.03f, noisy.m[1][1] += 0.01f;
  noisy.orthonormalizeIterative(false);
  EXPECT_LT(noisy.orthogonalityError(), 1e-10f);
  EXPECT_TRUE(blockNear(noisy, rot, 0.04f));
}

TEST(XformInterpolate, HalfwayAndEnds) {
  SXform a = identityXform(), b = SXform::makeRotationY(kHalfPi), out;
  b.m[3][0] = 2;
  // The translation is blended linearly, 0 to 2 giving 1, and the rotation separately by its
  // angle.
  SXform::interpolate(&out, a, b, 0.5f);
  // b's quarter turn is short by the fast cosine's error at pi/2, half of it here.
  EXPECT_TRUE(blockNear(out, SXform::makeRotationY(kHalfPi / 2), 3e-3f));
  EXPECT_TRUE(vecNear(translationOf(out), {1, 0, 0}, 0.0f));

  a.m[0][3] = 7, b.m[0][3] = 8;  // whole-value copies at the ends carry the reserved floats
  SXform::interpolate(&out, a, b, 0.0f);
  EXPECT_EQ(0, std::memcmp(&out, &a, sizeof out));
  // Fractions beyond the range are held to the ends, so 1.5 gives b itself. The byte comparison
  // covers column 3 as well, which equals would pass over.
  SXform::interpolate(&out, a, b, 1.5f);
  EXPECT_EQ(0, std::memcmp(&out, &b, sizeof out));

  SXform aliased = a;
  SXform::interpolate(&aliased, aliased, b, 0.5f);
  SXform::interpolate(&out, a, b, 0.5f);
  EXPECT_EQ(1, aliased.equals(out));
  SXform c = SXform::makeRotationY(0.4f);
  // A quarter of 0.4 must be 0.1 within 1e-5, so the angle advances evenly. Blending the matrix
  // elements linearly would give about 0.099 and fail.
  SXform::interpolate(&out, a, c, 0.25f);
  EXPECT_TRUE(blockNear(out, SXform::makeRotationY(0.1f), 1e-5f));
}

TEST(XformBytes, SwapTwiceRestoresAndLeavesTheReservedColumn) {
  SXform x = scaledModel();
  x.m[0][3] = 1.0f;
  SXform original = x;
  x.swapBytes();
  // Column 3 is left out of the swap, so its values keep the native byte order while the twelve
  // others are reversed. Data kept there has to be converted separately.
  EXPECT_EQ(1.0f, x.m[0][3]);
  uint32_t a, b;
  std::memcpy(&a, &x.m[3][0], 4);
  std::memcpy(&b, &original.m[3][0], 4);
  EXPECT_EQ(__builtin_bswap32(b), a);
  x.swapBytes();
  EXPECT_EQ(0, std::memcmp(&x, &original, sizeof x));
}

// A sample without symmetry and with a last column other than (0, 0, 0, 1), so code that took the
// matrix for a plain rotation and translation would fail on it.
SMatrix44 sample44() { return {{{2, 0.5f, 0, 1}, {-1, 3, 0.25f, 0}, {0, 1, 4, -2}, {5, -6, 7, 1}}}; }

::testing::AssertionResult near44(const SMatrix44& a, const SMatrix44& b, float tol) {
  // The check is phrased as "not within tolerance", so a NaN counts as a mismatch. The first
  // element that differs is reported and ends the search.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= tol))
        return ::testing::AssertionFailure() << i << "," << j << ": " << a.m[i][j] << " vs " << b.m[i][j];
  return ::testing::AssertionSuccess();
}

const SMatrix44 kIdentity44 = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

TEST(Matrix44, InverseMultiplyAndTranspose) {
  SMatrix44 m = sample44(), inv, product;
  invertMatrix4(&inv, m);
  multiplyMatrix4(&product, m, inv);
  EXPECT_TRUE(near44(product, kIdentity44, 1e-5f));
  // The inverse is tried on both sides, which also catches a result that is accidentally
  // transposed or multiplied in the wrong order.
  multiplyMatrix4(&product, inv, m);
  EXPECT_TRUE(near44(product, kIdentity44, 1e-5f));
  SMatrix44 self = m;
  invertMatrix4(&self, self);
  EXPECT_TRUE(near44(self, inv, 0.0f));

  SMatrix44 fresh, first = m, second = m;
  multiplyMatrix4(&fresh, m, inv);
  // The output is laid over the left operand and then over the right. The bytes must equal those
  // of a separate output, so the multiplication has to finish reading before it writes.
  multiplyMatrix4(&first, first, inv);
  EXPECT_EQ(0, std::memcmp(&first, &fresh, sizeof fresh));
  multiplyMatrix4(&second, inv, second);
  multiplyMatrix4(&fresh, inv, m);
  EXPECT_EQ(0, std::memcmp(&second, &fresh, sizeof fresh));

  SMatrix44 t = m;
  transposeMatrix4(&t, t);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[j][i], t.m[i][j]);
}

TEST(Matrix44, SingularGivesNonFinite) {
  SMatrix44 m = sample44(), inv;
  // The determinant becomes 0. In contrast to SXform's inverse this raises no fatal error: the
  // division gives infinities or NaNs, and callers with doubtful input must look for them.
  for (float& e : m.m[1]) e = 0;
  invertMatrix4(&inv, m);
  EXPECT_FALSE(std::isfinite(inv.m[0][0]));
}

TEST(Matrix44, TransformsIgnoreTheFourthColumnForPoints) {
  SMatrix44 m = kIdentity44;
  m.m[3][0] = 10, m.m[3][1] = 20, m.m[3][2] = 30;
  // Values in the fourth column would feed the w result. Points ignore it and are not divided by
  // w, or (11, 22, 33) would come out divided by 39. Vectors leave out the translation row as
  // well.
  m.m[0][3] = 5, m.m[1][3] = 6, m.m[2][3] = 7;
  SVector3 out;
  transformPointMatrix4(&out, {1, 2, 3}, m);
  EXPECT_TRUE(vecNear(out, {11, 22, 33}, 0.0f));
  transformVectorMatrix4(&out, {1, 2, 3}, m);
  EXPECT_TRUE(vecNear(out, {1, 2, 3}, 0.0f));
  float v[4] = {1, 2, 3, 1}, r[4];
  transformVector4Matrix4(r, v, m);
  EXPECT_EQ(11, r[0]);
  EXPECT_EQ(33, r[2]);
  // The four-component form does use the fourth column: 1 * 5 + 2 * 6 + 3 * 7 + 1 * 1 = 39.
  EXPECT_EQ(5 + 12 + 21 + 1, r[3]);
  // Each output component depends on all four inputs, so working in place needs the input read in
  // full before the first store.
  transformVector4Matrix4(v, v, m);  // in place
  EXPECT_EQ(0, std::memcmp(v, r, sizeof r));
}

}  // namespace

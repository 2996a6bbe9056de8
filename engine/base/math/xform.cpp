// SXform and SMatrix44: products, inverses, interpolation and the transforms of points and normals.
#include "engine/base/math/xform.h"

#include <cmath>

#include "engine/base/math/matrix.h"
#include "engine/base/math/quat.h"
#include "engine/base/math/trig.h"
#include "engine/platform/debug.h"

namespace {

// Builds, combines, inverts and decomposes transforms of four rows by three used columns, and
// gives the full 4x4 matrices their own products and inverses. The angle and direction setters go
// through a CMatrix, and the general mirror is composed from a view, a plain z mirror and the
// view's inverse. Row i of a block is the image of axis i, which is the quickest way to check a
// setter by hand. The products and point transforms gather their result in locals before writing,
// so output and input may be the same object.
void setRows(SXform* x, const SVector3& r0, const SVector3& r1, const SVector3& r2, const SVector3& t) {
  const SVector3* rows[4] = {&r0, &r1, &r2, &t};
  for (int r = 0; r < 4; ++r) {
    x->m[r][0] = rows[r]->x;
    x->m[r][1] = rows[r]->y;
    x->m[r][2] = rows[r]->z;
  }
}

SVector3 row(const SXform& x, int r) { return {x.m[r][0], x.m[r][1], x.m[r][2]}; }

void setRow(SXform* x, int r, const SVector3& v) {
  x->m[r][0] = v.x;
  x->m[r][1] = v.y;
  x->m[r][2] = v.z;
}

// Copies the twelve elements that belong to the transform.
void copyTransform(SXform* out, const SXform& in) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) out->m[r][c] = in.m[r][c];
}

// A scale applied after a rotation multiplies whole columns under the row-vector rule, so column
// lengths are what the angle extraction has to divide out.
float columnLength(const SXform& x, int c) {
  return std::sqrt(x.m[0][c] * x.m[0][c] + x.m[1][c] * x.m[1][c] + x.m[2][c] * x.m[2][c]);
}

// An element over its column's length; a column of length 0 counts as 0.
float perLength(float e, float len) { return len == 0.0f ? 0.0f : e / len; }

float atan2f64(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Row 3 becomes minus p times the block, so p itself lands on the origin. With an identity block
// and p = (1, 2, 3) the row is (-1, -2, -3). The block must already be in place.
void setViewTranslation(SXform* x, const SVector3& p) {
  for (int j = 0; j < 3; ++j) x->m[3][j] = -(p.x * x->m[0][j] + p.y * x->m[1][j] + p.z * x->m[2][j]);
}

// The pitch of the angle extraction with its cosine, shared by both forms.
void pitchOf(float s, float* pitch, float* cosine) {
  // Near a quarter turn the cosine is set to exactly 0, which sends both callers into their c <
  // 1e-7 branch. The last branch cannot reach it by itself: at s = 0.99999 the root is still about
  // 0.0045. The cut also keeps a sine rounded to just over 1 away from asin and the root.
  if (s < -0.99999f) {
    *pitch = -kHalfPi;
    *cosine = 0.0f;
  } else if (s > 0.99999f) {
    *pitch = kHalfPi;
    *cosine = 0.0f;
  } else {
    *pitch = std::asin(s);
    *cosine = std::sqrt(1.0f - s * s);
  }
}

}  // namespace

void SXform::identity() { setRows(this, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}); }

void SXform::identityRotation() {
  setRow(this, 0, {1, 0, 0});
  setRow(this, 1, {0, 1, 0});
  setRow(this, 2, {0, 0, 1});
}

void SXform::clearTranslation() { setRow(this, 3, {0, 0, 0}); }

// At a quarter turn y goes to z and z to -y. The whole transform is replaced, so an earlier
// translation is lost.
void SXform::setRotationX(float angle) {
  float s, c;
  fastSinCos(angle, &s, &c);
  setRows(this, {1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0});
}

// At a quarter turn z goes to x and x to -z, hence the minus sign in row 0 and not in row 2.
void SXform::setRotationY(float angle) {
  float s, c;
  fastSinCos(angle, &s, &c);
  setRows(this, {c, 0, -s}, {0, 1, 0}, {s, 0, c}, {0, 0, 0});
}

// At a quarter turn x goes to y and y to -x.
void SXform::setRotationZ(float angle) {
  float s, c;
  fastSinCos(angle, &s, &c);
  setRows(this, {c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0});
}

void SXform::setTranslation(const SVector3& t) { setRows(this, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t); }

void SXform::setScale(float k) { setRows(this, {k, 0, 0}, {0, k, 0}, {0, 0, k}, {0, 0, 0}); }

void SXform::setScaleXYZ(const SVector3& s) { setRows(this, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {0, 0, 0}); }

// The centre c scales to c * s, and row 3 adds c * (1 - s) to bring it back to c. With s.x = 2 and
// c.x = 3 the row holds -3, and 3 * 2 - 3 = 3.
void SXform::setScaleAbout(const SVector3& s, const SVector3& c) {
  setRows(this, {s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}, {c.x * (1.0f - s.x), c.y * (1.0f - s.y), c.z * (1.0f - s.z)});
}

// The block is I + (k - 1) * a * aT. For a = (1, 0, 0) and k = 3 it is diag(3, 1, 1). The axis
// must have unit length: one of length 2 would count k - 1 four times.
void SXform::setAxisScale(const SVector3& a, float k) {
  const float v[3] = {a.x, a.y, a.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = (i == j ? 1.0f : 0.0f) + (k - 1.0f) * v[i] * v[j];
  setRow(this, 3, {0, 0, 0});
}

// x becomes 2d - x: with d = 5 the point x = 3 goes to 7, and x = 5 stays.
void SXform::setMirrorX(float d) { setRows(this, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2.0f * d, 0, 0}); }
void SXform::setMirrorY(float d) { setRows(this, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 2.0f * d, 0}); }
void SXform::setMirrorZ(float d) { setRows(this, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 2.0f * d}); }

void SXform::setMirror(const SVector3& n, float d) {
  // The point of the plane nearest the origin. Dividing by the squared length lets n have any
  // length but zero: n = (0, 0, 2) and d = 6 give (0, 0, 3), whose product with n is 6.
  SVector3 onPlane = n * (d / lengthSq(n));
  SVector3 angles;
  directionToAngles(&angles, n);
  SXform view, mirror, back, t;
  // The view puts the plane at z = 0, where reflecting is a change of sign in z, and its inverse
  // carries the result back. The products must stay in this order because the left factor is
  // applied first.
  view.setView(onPlane, angles);
  mirror.setMirrorZ(0.0f);
  inverse(&back, view);
  multiply(&t, view, mirror);
  multiply(this, t, back);
}

void SXform::setModel(const SVector3& position, const SVector3& angles) {
  CMatrix c;
  c.setAngles(angles);
  setModelFromMatrix(position, c);
}

void SXform::setView(const SVector3& position, const SVector3& angles) {
  CMatrix c;
  c.setAngles(angles);
  setViewFromMatrix(position, c);
}

// The indices are swapped while reading, so the block is the transpose of c. The position goes
// into row 3 unchanged.
void SXform::setModelFromMatrix(const SVector3& position, const CMatrix& c) {
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) m[r][col] = c.m[3 * col + r];
  setRow(this, 3, position);
}

void SXform::setViewFromMatrix(const SVector3& position, const CMatrix& c) {
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) m[r][col] = c.m[3 * r + col];
  // Must follow the copy above, since the translation is computed from the finished block.
  setViewTranslation(this, position);
}

void SXform::setModelFromDirection(const SVector3& position, const SVector3& direction) {
  CMatrix c;
  c.setDirection(direction);
  setModelFromMatrix(position, c);
}

void SXform::setViewFromDirection(const SVector3& position, const SVector3& direction) {
  CMatrix c;
  c.setDirection(direction);
  setViewFromMatrix(position, c);
}

// Each expansion starts from a zeroed transform. The setters leave the fourth column alone, so in
// the returned value it is 0 rather than indeterminate.
#define KZ6_MAKE(name, setter, params, args) \
  SXform SXform::name params {               \
    SXform x = {};                           \
    x.setter args;                           \
    return x;                                \
  }
KZ6_MAKE(makeRotationX, setRotationX, (float angle), (angle))
KZ6_MAKE(makeRotationY, setRotationY, (float angle), (angle))
KZ6_MAKE(makeRotationZ, setRotationZ, (float angle), (angle))
KZ6_MAKE(makeTranslation, setTranslation, (const SVector3& t), (t))
KZ6_MAKE(makeScale, setScale, (float k), (k))
KZ6_MAKE(makeScaleXYZ, setScaleXYZ, (const SVector3& s), (s))
KZ6_MAKE(makeScaleAbout, setScaleAbout, (const SVector3& s, const SVector3& c), (s, c))
KZ6_MAKE(makeMirrorX, setMirrorX, (float d), (d))
KZ6_MAKE(makeMirrorY, setMirrorY, (float d), (d))
KZ6_MAKE(makeMirrorZ, setMirrorZ, (float d), (d))
KZ6_MAKE(makeMirror, setMirror, (const SVector3& n, float d), (n, d))
#undef KZ6_MAKE

void SXform::multiply(SXform* out, const SXform& a, const SXform& b) {
  float r[4][3];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      float e = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
      // The fourth column counts as (0, 0, 0, 1), so only row 3 picks up b's translation. A
      // translation by (1, 0, 0) followed by a scale of 2 gives row 3 = (2, 0, 0).
      r[i][j] = i == 3 ? e + b.m[3][j] : e;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) out->m[i][j] = r[i][j];
}

void SXform::multiplyBy(const SXform& b) { multiply(this, *this, b); }

SVector3* SXform::transformPoint(SVector3* out, const SVector3& p) const {
  float o[3];
  for (int j = 0; j < 3; ++j) o[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
  *out = {o[0], o[1], o[2]};
  return out;
}

// Works in place because the other overload finishes all three sums before it writes.
void SXform::transformPoint(SVector3* p) const { transformPoint(p, *p); }

SVector3* SXform::transformVector(SVector3* out, const SVector3& v) const {
  float o[3];
  for (int j = 0; j < 3; ++j) o[j] = v.x * m[0][j] + v.y * m[1][j] + v.z * m[2][j];
  *out = {o[0], o[1], o[2]};
  return out;
}

// Expands down column 0 of the rotation block. The translation has no influence on it.
float SXform::determinant() const {
  return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
         m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
}

// A block with determinant 0 counts as not mirrored.
int SXform::isMirrored() const { return determinant() < 0.0f ? 1 : 0; }

// Exact comparison without tolerance. The negated == makes a NaN differ from everything, so a
// transform holding one is not even equal to itself.
int SXform::equals(const SXform& other) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (!(m[r][c] == other.m[r][c])) return 0;
  return 1;
}

void SXform::inverse(SXform* out, const SXform& x) {
  float d = x.determinant();
  // Only an exact 0 is caught. A nearly singular block passes and yields very large elements.
  if (d == 0.0f) FATAL_ERROR("engine/base/xform", "inverse() - Singular matrix");
  const auto& a = x.m;
  float b[3][3];
  // Each element is a signed 2x2 minor of the transposed block over the determinant. The signs are
  // folded into the order of the two products.
  b[0][0] = (a[1][1] * a[2][2] - a[2][1] * a[1][2]) / d;
  b[0][1] = (a[2][1] * a[0][2] - a[0][1] * a[2][2]) / d;
  b[0][2] = (a[0][1] * a[1][2] - a[1][1] * a[0][2]) / d;
  b[1][0] = (a[2][0] * a[1][2] - a[1][0] * a[2][2]) / d;
  b[1][1] = (a[0][0] * a[2][2] - a[2][0] * a[0][2]) / d;
  b[1][2] = (a[1][0] * a[0][2] - a[0][0] * a[1][2]) / d;
  b[2][0] = (a[1][0] * a[2][1] - a[2][0] * a[1][1]) / d;
  b[2][1] = (a[2][0] * a[0][1] - a[0][0] * a[2][1]) / d;
  b[2][2] = (a[0][0] * a[1][1] - a[1][0] * a[0][1]) / d;
  float t[3];
  // The inverse must undo the translation after the block, hence minus the old row 3 times the new
  // block. A scale of 2 with row 3 = (4, 0, 0) gives a block of 0.5 and row 3 = (-2, 0, 0).
  for (int j = 0; j < 3; ++j) t[j] = -(a[3][0] * b[0][j] + a[3][1] * b[1][j] + a[3][2] * b[2][j]);
  // Everything is read before out is written, so out may be the input.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m[r][c] = b[r][c];
  for (int j = 0; j < 3; ++j) out->m[3][j] = t[j];
}

void SXform::invert() {
  SXform t;
  inverse(&t, *this);
  // The fourth column of t was never set, so only the twelve meaningful elements are taken and
  // this object keeps its own fourth column.
  copyTransform(this, t);
}

SVector3* SXform::getTranslation(SVector3* out) const {
  *out = row(*this, 3);
  return out;
}

// For a view transform this is the viewer's position. It runs the full inverse, so a singular
// block is fatal here too.
SVector3* SXform::getInverseTranslation(SVector3* out) const {
  SXform t;
  inverse(&t, *this);
  *out = row(t, 3);
  return out;
}

// For a pure rotation this inverts the block. Row 3 stays as it was, so the result as a whole is
// not the inverse transform.
void SXform::transposeRotation() {
  float t;
  t = m[0][1], m[0][1] = m[1][0], m[1][0] = t;
  t = m[0][2], m[0][2] = m[2][0], m[2][0] = t;
  t = m[1][2], m[1][2] = m[2][1], m[2][1] = t;
}

void SXform::orthonormalize() {
  // Row 2 keeps its direction; row 1 only helps to pick the plane and is then rebuilt.
  SVector3 z = normalizedOrZero(row(*this, 2));
  // If rows 1 and 2 are parallel, or one is zero, the cross product vanishes and rows 0 and 1 both
  // end up zero. A mirrored block comes out right-handed, because row 0 is derived from the other
  // two.
  SVector3 x = normalizedOrZero(cross(row(*this, 1), z));
  SVector3 y = cross(z, x);
  setRow(this, 0, x);
  setRow(this, 1, y);
  setRow(this, 2, z);
}

float SXform::orthogonalityError() const {
  double c[3][3];  // c[column][row]
  for (int j = 0; j < 3; ++j) {
    double len = std::sqrt(double(m[0][j]) * m[0][j] + double(m[1][j]) * m[1][j] + double(m[2][j]) * m[2][j]);
    // A zero column is divided by 1 and stays zero, so it adds nothing to the error.
    if (len == 0.0) len = 1.0;
    for (int i = 0; i < 3; ++i) c[j][i] = m[i][j] / len;
  }
  auto d = [&c](int p, int q) { return c[p][0] * c[q][0] + c[p][1] * c[q][1] + c[p][2] * c[q][2]; };
  double e01 = d(0, 1), e02 = d(0, 2), e12 = d(1, 2);
  // The sum of the squared cosines between the columns: 0 when all are perpendicular, 3 when all
  // are parallel. One pair at 60 degrees adds 0.25. Lengths do not matter, as the columns were
  // normalised.
  return static_cast<float>(e01 * e01 + e02 * e02 + e12 * e12);
}

void SXform::orthonormalizeIterative(bool keepScale) {
  double b[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = m[i][j];
  auto colLength = [&b](int j) {
    return static_cast<double>(
        std::sqrt(static_cast<float>(b[0][j] * b[0][j] + b[1][j] * b[1][j] + b[2][j] * b[2][j])));
  };
  // The first column lengths are kept for keepScale. A zero column gets 1, which avoids dividing
  // by zero here.
  double divisor[3];
  for (int j = 0; j < 3; ++j) {
    double len = colLength(j);
    divisor[j] = len == 0.0 ? 1.0 : len;
    for (int i = 0; i < 3; ++i) b[i][j] /= divisor[j];
  }
  // A fixed ten passes, with no test for convergence. A rotation equals its own cofactor matrix,
  // so a pass turns it into 1.5 times itself and the normalisation restores it: rotations are the
  // fixed points.
  for (int pass = 0; pass < 10; ++pass) {
    double cof[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        // Cyclic indices carry the cofactor's sign.
        cof[i][j] = b[i1][j1] * b[i2][j2] - b[i1][j2] * b[i2][j1];
      }
    // Waits until every cofactor is known, since each one reads four elements of the old b.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b[i][j] = 0.5 * b[i][j] + cof[i][j];
    for (int j = 0; j < 3; ++j) {
      double len = colLength(j);
      for (int i = 0; i < 3; ++i) b[i][j] /= len;
    }
  }
  // Column 0 = column 1 x column 2 keeps the result right-handed.
  b[0][0] = b[1][1] * b[2][2] - b[2][1] * b[1][2];
  b[1][0] = b[2][1] * b[0][2] - b[0][1] * b[2][2];
  b[2][0] = b[0][1] * b[1][2] - b[1][1] * b[0][2];
  // Puts back the lengths measured before the passes, not those left by the last one.
  if (keepScale)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) b[i][j] *= divisor[j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(b[i][j]);
}

// Reads the block as setModel lays it out. Each element is divided by its column's length unless
// the two arguments of an atan2 share a column, where the length cancels.
SVector3* SXform::getAngles(SVector3* out) const {
  float l0 = columnLength(*this, 0), l1 = columnLength(*this, 1), l2 = columnLength(*this, 2);
  float pitch, c;
  pitchOf(-perLength(m[2][1], l1), &pitch, &c);
  float yaw, roll;
  // With the pitch at a quarter turn, yaw and roll turn about the same axis and cannot be told
  // apart. Roll is set to 0 and yaw takes the whole turn.
  if (c < 1e-7f) {
    roll = 0.0f;
    yaw = atan2f64(-perLength(m[0][2], l2), perLength(m[0][0], l0));
  } else {
    // These two elements come from columns 0 and 2, so each needs its own length. The roll below
    // stays within column 1 and needs none.
    yaw = atan2f64(perLength(m[2][0], l0), perLength(m[2][2], l2));
    roll = atan2f64(m[0][1], m[1][1]);
  }
  *out = {pitch, yaw, roll};
  return out;
}

// The same extraction as getAngles with row and column indices exchanged, since a view block is
// the transpose of the model block. That also exchanges which atan2 needs the lengths: here it is
// the roll, which spans columns 0 and 1.
SVector3* SXform::getViewAngles(SVector3* out) const {
  float l0 = columnLength(*this, 0), l1 = columnLength(*this, 1), l2 = columnLength(*this, 2);
  float pitch, c;
  pitchOf(-perLength(m[1][2], l2), &pitch, &c);
  float yaw, roll;
  if (c < 1e-7f) {
    roll = 0.0f;
    yaw = atan2f64(-m[2][0], m[0][0]);
  } else {
    yaw = atan2f64(m[0][2], m[2][2]);
    roll = atan2f64(perLength(m[1][0], l0), perLength(m[1][1], l1));
  }
  *out = {pitch, yaw, roll};
  return out;
}

// Gives back the matrix that setModelFromMatrix was fed, while toMatrixDirect does so for
// setViewFromMatrix. The translation is dropped in both.
void SXform::toMatrix(CMatrix* out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m[3 * r + c] = m[c][r];
}

void SXform::toMatrixDirect(CMatrix* out) const {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m[3 * r + c] = m[r][c];
}

void SXform::interpolate(SXform* out, const SXform& a, const SXform& b, float t) {
  // At or beyond the ends the whole input is copied, its scale and fourth column included. Only
  // values strictly between go through the quaternions.
  if (t <= 0.0f) {
    *out = a;
    return;
  }
  if (t >= 1.0f) {
    *out = b;
    return;
  }
  SQuat qa, qb, q;
  quatFromBlock(&qa, a);
  quatFromBlock(&qb, b);
  slerp(&q, qa, qb, t);
  SXform r;
  quatToBlock(&r, q);
  float u = 1.0f - t;
  // Both translations are read before out is written, so out may be a or b. Going from x = 0 to x
  // = 8 at t = 0.25 gives 2.
  setRow(&r, 3, {a.m[3][0] * u + b.m[3][0] * t, a.m[3][1] * u + b.m[3][1] * t, a.m[3][2] * u + b.m[3][2] * t});
  copyTransform(out, r);
}

// Leaves the fourth column in its old byte order, as it is not part of the transform.
void SXform::swapBytes() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) swapBytesFloat(&m[r][c]);
}

void xformNotWritten(...) { FATAL_ERROR("engine/base/xform", "Somebody write me!"); }

void multiplyMatrix4(SMatrix44* out, const SMatrix44& a, const SMatrix44& b) {
  SMatrix44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  *out = r;
}

void invertMatrix4(SMatrix44* out, const SMatrix44& in) {
  const auto& m = in.m;
  // 2x2 minors of the top two rows (s) and of the bottom two rows (c).
  float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Expands the determinant over pairs of rows: each minor of the top pair multiplies the minor of
  // the bottom pair in the other two columns. For the identity only s0 * c5 = 1 remains.
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  float k = 1.0f / det;
  SMatrix44 r;
  // Every element is a 3x3 cofactor built from one row and three of the minors. Result columns 0
  // and 1 combine a top row with the bottom minors c, columns 2 and 3 a bottom row with the top
  // minors s.
  r.m[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * k;
  r.m[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * k;
  r.m[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * k;
  r.m[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * k;
  r.m[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * k;
  r.m[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * k;
  r.m[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * k;
  r.m[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * k;
  r.m[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * k;
  r.m[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * k;
  r.m[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * k;
  r.m[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * k;
  r.m[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * k;
  r.m[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * k;
  r.m[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * k;
  r.m[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * k;
  *out = r;
}

void transposeMatrix4(SMatrix44* out, const SMatrix44& in) {
  SMatrix44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = in.m[j][i];
  *out = r;
}

// Where the fourth component matters, as with a perspective matrix, use transformVector4Matrix4
// with v[3] = 1 and divide by out[3].
SVector3* transformPointMatrix4(SVector3* out, const SVector3& p, const SMatrix44& m) {
  float o[3];
  for (int j = 0; j < 3; ++j) o[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
  *out = {o[0], o[1], o[2]};
  return out;
}

SVector3* transformVectorMatrix4(SVector3* out, const SVector3& v, const SMatrix44& m) {
  float o[3];
  for (int j = 0; j < 3; ++j) o[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j];
  *out = {o[0], o[1], o[2]};
  return out;
}

void transformVector4Matrix4(float out[4], const float v[4], const SMatrix44& m) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
  // Written only after all four sums are done, so out may be v.
  for (int j = 0; j < 4; ++j) out[j] = r[j];
}

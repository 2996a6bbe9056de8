// CMatrix: the 3x3 rotation's products, inverses and constructions, and the point transform.
#include "engine/base/math/matrix.h"

#include <cmath>

#include "engine/base/math/quat.h"
#include "engine/base/math/trig.h"
#include "engine/platform/debug.h"

namespace {
// Builds a row-major 3x3 matrix from angles, a quaternion or a direction, converts it back, and
// inverts, compares and multiplies it. The conversions depend on one another's element layout:
// getAngles undoes the products written by setAngles, and getQuaternion those of setQuaternion.
// Separately, one process-wide matrix and offset are shared by the functions at the end. A setter
// has to run before the apply functions, which use whatever the latest setter left.
CMatrix gGlobalMatrix = {};
SVector3 gGlobalOffset = {0.0f, 0.0f, 0.0f};

float atan2f64(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
}  // namespace

// With the product in this order, m[5] holds the pitch alone, while m[2], m[8] and m[3], m[4] hold
// yaw and roll each times cos(pitch). getAngles relies on exactly this.
void CMatrix::setAngles(const SVector3& angles) {
  float sx, cx, sy, cy, sz, cz;
  fastSinCos(angles.x, &sx, &cx);
  fastSinCos(angles.y, &sy, &cy);
  fastSinCos(angles.z, &sz, &cz);
  m[0] = cy * cz + sy * sx * sz;
  m[1] = sy * sx * cz - cy * sz;
  m[2] = sy * cx;
  m[3] = sz * cx;
  m[4] = cz * cx;
  m[5] = -sx;
  m[6] = cy * sx * sz - sy * cz;
  m[7] = sz * sy + cy * sx * cz;
  m[8] = cy * cx;
}

SVector3* CMatrix::getAngles(SVector3* out) const {
  float s = -m[5];
  float pitch, c;
  // Near the poles the pitch is snapped, which also keeps asin away from arguments that rounding
  // has pushed past 1. Setting c to 0 selects the pole branch below.
  if (s < -0.99999f) {
    pitch = -kHalfPi;
    c = 0.0f;
  } else if (s > 0.99999f) {
    pitch = kHalfPi;
    c = 0.0f;
  } else {
    pitch = std::asin(s);
    c = std::sqrt(1.0f - s * s);
  }
  float yaw, roll;
  if (c <= 1e-7f) {
    roll = 0.0f;
    // At a pole yaw and roll turn about the same axis, so just their combination can be recovered.
    // At pitch pi/2 with yaw 50 and roll 20 degrees, m[0] is cos 30 and -m[6] is sin 30, giving
    // yaw 30 and roll 0.
    yaw = atan2f64(-m[6], m[0]);
  } else {
    // The common factor cos(pitch) is positive here, so it cancels inside atan2 without moving the
    // quadrant.
    yaw = atan2f64(m[2], m[8]);
    roll = atan2f64(m[3], m[4]);
  }
  *out = {pitch, yaw, roll};
  return out;
}

void CMatrix::identity() {
  for (float& e : m) e = 0.0f;
  m[0] = m[4] = m[8] = 1.0f;
}

void CMatrix::invert() {
  // The elements are overwritten in place below while later cofactors still need the old values.
  const float a0 = m[0], a1 = m[1], a2 = m[2], a3 = m[3], a4 = m[4], a5 = m[5], a6 = m[6], a7 = m[7], a8 = m[8];
  float d = a0 * (a4 * a8 - a5 * a7) - a1 * (a3 * a8 - a5 * a6) + a2 * (a3 * a7 - a4 * a6);
  // An exact comparison: a nearly singular matrix passes and yields very large elements.
  if (d == 0.0f) {
    for (int r = 0; r < 3; ++r) debugPrintf("%f,%f,%f\n", m[3 * r], m[3 * r + 1], m[3 * r + 2]);
    FATAL_ERROR("engine/base/dirmat", "CMatrix::invert - Singular matrix");
  }
  m[0] = (a4 * a8 - a5 * a7) / d;
  m[1] = (a2 * a7 - a1 * a8) / d;
  m[2] = (a1 * a5 - a2 * a4) / d;
  m[3] = (a5 * a6 - a3 * a8) / d;
  m[4] = (a0 * a8 - a2 * a6) / d;
  m[5] = (a2 * a3 - a0 * a5) / d;
  m[6] = (a3 * a7 - a4 * a6) / d;
  m[7] = (a1 * a6 - a0 * a7) / d;
  m[8] = (a0 * a4 - a1 * a3) / d;
}

// Works on squared lengths, so a row of length 1.006 gives 1.012 and already fails. The
// determinant's sign isn't examined, so a mirrored frame passes too.
int CMatrix::isNotOrthonormal() const {
  constexpr float kTolerance = 0.01f;
  auto row = [this](int r, int s) {
    return m[3 * r] * m[3 * s] + m[3 * r + 1] * m[3 * s + 1] + m[3 * r + 2] * m[3 * s + 2];
  };
  auto col = [this](int c) { return m[c] * m[c] + m[3 + c] * m[3 + c] + m[6 + c] * m[6 + c]; };
  for (int r = 0; r < 3; ++r)
    if (std::fabs(row(r, r) - 1.0f) > kTolerance) return 1;
  for (int c = 0; c < 3; ++c)
    if (std::fabs(col(c) - 1.0f) > kTolerance) return 1;
  if (std::fabs(row(0, 1)) > kTolerance) return 1;
  if (std::fabs(row(0, 2)) > kTolerance) return 1;
  if (std::fabs(row(1, 2)) > kTolerance) return 1;
  return 0;
}

void CMatrix::transpose() {
  float t;
  t = m[1], m[1] = m[3], m[3] = t;
  t = m[2], m[2] = m[6], m[6] = t;
  t = m[5], m[5] = m[7], m[7] = t;
}

void CMatrix::setCrossProduct(const SVector3& v) {
  m[0] = 0.0f, m[1] = -v.z, m[2] = v.y;
  m[3] = v.z, m[4] = 0.0f, m[5] = -v.x;
  m[6] = -v.y, m[7] = v.x, m[8] = 0.0f;
}

void CMatrix::setQuaternion(const SQuat& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  // Dividing by the squared length makes the scale of q cancel: doubling q quadruples the products
  // and quarters k. A zero quaternion would divide by zero.
  float k = 2.0f / (w * w + x * x + y * y + z * z);
  m[0] = 1.0f - k * (y * y + z * z);
  m[1] = k * (x * y - w * z);
  m[2] = k * (x * z + w * y);
  m[3] = k * (x * y + w * z);
  m[4] = 1.0f - k * (x * x + z * z);
  m[5] = k * (y * z - w * x);
  m[6] = k * (x * z - w * y);
  m[7] = k * (y * z + w * x);
  m[8] = 1.0f - k * (x * x + y * y);
}

void CMatrix::setQuaternionTransposed(const SQuat& q) {
  setQuaternion(q);
  transpose();
}

// Takes the square root for a component that is large, then derives the other three from sums and
// differences of opposite elements. Dividing by a component near zero would magnify rounding,
// hence the four cases. The identity has trace 3, so r = 2 and w = 1.
SQuat* CMatrix::getQuaternion(SQuat* out) const {
  SQuat q;
  if (m[0] + m[4] + m[8] > 0.0f) {
    float r = std::sqrt(m[0] + m[4] + m[8] + 1.0f);
    float f = 0.5f / r;
    q.w = r / 2.0f;
    q.x = (m[7] - m[5]) * f;
    q.y = (m[2] - m[6]) * f;
    q.z = (m[3] - m[1]) * f;
  } else if (m[0] > m[4] && m[0] > m[8]) {
    float r = std::sqrt(m[0] - (m[4] + m[8]) + 1.0f);
    float f = 0.5f / r;
    q.x = r / 2.0f;
    q.w = (m[7] - m[5]) * f;
    q.y = (m[3] + m[1]) * f;
    q.z = (m[6] + m[2]) * f;
  } else if (m[0] <= m[4] && m[4] > m[8]) {
    // A half turn about y has the diagonal -1, 1, -1 and trace -1, so it comes here: r = 2 and y =
    // 1.
    float r = std::sqrt(m[4] - (m[8] + m[0]) + 1.0f);
    float f = 0.5f / r;
    q.y = r / 2.0f;
    q.w = (m[2] - m[6]) * f;
    q.z = (m[7] + m[5]) * f;
    q.x = (m[1] + m[3]) * f;
  } else {
    // Reached when m[8] is at least as large as both other diagonal elements, ties included.
    float r = std::sqrt(m[8] - (m[0] + m[4]) + 1.0f);
    float f = 0.5f / r;
    q.z = r / 2.0f;
    q.w = (m[3] - m[1]) * f;
    q.x = (m[2] + m[6]) * f;
    q.y = (m[5] + m[7]) * f;
  }
  *out = q;
  return out;
}

SQuat* CMatrix::getQuaternionTransposed(SQuat* out) const {
  CMatrix t = *this;
  t.transpose();
  return t.getQuaternion(out);
}

int CMatrix::equals(const CMatrix& other) const {
  // Written as a negated equality so that a NaN element makes the matrices unequal; 0 and -0 count
  // as equal.
  for (int i = 0; i < 9; ++i)
    if (!(m[i] == other.m[i])) return 0;
  return 1;
}

// For unit rows each dot product is the cosine of the angle between matching axes, so a tolerance
// of 0.01 allows about 8 degrees. Rows longer than 1 would raise the product and loosen the test.
int CMatrix::isNear(const CMatrix& other, float tolerance) const {
  for (int r = 0; r < 3; ++r) {
    const float* a = &m[3 * r];
    const float* b = &other.m[3 * r];
    if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 1.0f - tolerance) return 0;
  }
  return 1;
}

// The direction must have unit length, as it is stored unscaled as the forward column. The right
// axis is horizontal and the up axis has y = h, never negative. Direction (0, 0, 1) gives the
// identity.
void CMatrix::setDirection(const SVector3& d) {
  float h = std::sqrt(d.x * d.x + d.z * d.z);
  SVector3 c0, c1;
  // Straight up or down there is no horizontal part to divide by, so x is fixed as the right axis
  // and up becomes -z or +z to keep the frame right-handed.
  if (h < 0.0001f) {
    c0 = {1.0f, 0.0f, 0.0f};
    c1 = {0.0f, 0.0f, -d.y};
  } else {
    c0 = {d.z / h, 0.0f, -d.x / h};
    c1 = {-d.x * d.y / h, h, -d.y * d.z / h};
  }
  m[0] = c0.x, m[1] = c1.x, m[2] = d.x;
  m[3] = c0.y, m[4] = c1.y, m[5] = d.y;
  m[6] = c0.z, m[7] = c1.z, m[8] = d.z;
}

void CMatrix::multiply(CMatrix* out, const CMatrix& a, const CMatrix& b) {
  // Through a temporary so that out may be one of the inputs.
  CMatrix r;
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c)
      r.m[3 * row + c] = a.m[3 * row] * b.m[c] + a.m[3 * row + 1] * b.m[3 + c] + a.m[3 * row + 2] * b.m[6 + c];
  *out = r;
}

void CMatrix::swapBytes() {
  for (float& e : m) swapBytesFloat(&e);
}

void setGlobalTransform(const CMatrix& matrix) {
  gGlobalMatrix = matrix;
  // Clears an offset that an earlier setGlobalTransformOffset call may have left; otherwise
  // applyGlobalTransform would still add it.
  gGlobalOffset = {0.0f, 0.0f, 0.0f};
}

void setGlobalTransformOffset(const CMatrix& matrix, const SVector3& offset) {
  gGlobalMatrix = matrix;
  gGlobalOffset = offset;
}

void setGlobalTransformTransposed(const CMatrix& matrix) {
  gGlobalMatrix = matrix;
  gGlobalMatrix.transpose();
  gGlobalOffset = {0.0f, 0.0f, 0.0f};
}

SVector3* applyGlobalRotation(SVector3* out, const SVector3& v) {
  const float* g = gGlobalMatrix.m;
  // Both inputs and results pass through a local, so out may be v.
  SVector3 r = {v.x * g[0] + v.y * g[1] + v.z * g[2], v.x * g[3] + v.y * g[4] + v.z * g[5],
                v.x * g[6] + v.y * g[7] + v.z * g[8]};
  *out = r;
  return out;
}

SVector3* applyGlobalTransform(SVector3* out, const SVector3& point) {
  SVector3 r;
  // The offset is added after the rotation and so isn't rotated itself.
  applyGlobalRotation(&r, point);
  *out = {r.x + gGlobalOffset.x, r.y + gGlobalOffset.y, r.z + gGlobalOffset.z};
  return out;
}

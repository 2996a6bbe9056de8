// Rotation quaternions: products, conversions to and from matrices, interpolation and squad.
#include "engine/base/math/quat.h"

#include <cmath>

#include "engine/base/math/matrix.h"
#include "engine/base/math/trig.h"
#include "engine/base/math/xform.h"

namespace {

// Handles rotations as w, x, y, z quaternions, building them from axes, angles, vector pairs and
// matrices and converting them back. Products list the rotation applied first as the first
// argument, the reverse of the written Hamilton order. Spline interpolation is layered: logarithm
// and exponential give the inner control points, and three slerps blend them with the keys. The
// conversions to angles and to axis and angle, and the inverse, expect unit length, while the
// matrix conversion divides the length out.
float atan2f64(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float dot4(const SQuat& a, const SQuat& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

// A quaternion stores half the rotation angle, so a turn by pi gives cosine 0 and sine 1.
void halfAngle(float angle, float* s, float* c) {
  float half = angle * 0.5f;
  *c = fastCos(half);
  *s = fastSin(half);
}

}  // namespace

void quatIdentity(SQuat* q) { *q = {1.0f, 0.0f, 0.0f, 0.0f}; }

void quatAboutX(SQuat* out, float angle) {
  float s, c;
  halfAngle(angle, &s, &c);
  *out = {c, s, 0.0f, 0.0f};
}

void quatAboutY(SQuat* out, float angle) {
  float s, c;
  halfAngle(angle, &s, &c);
  *out = {c, 0.0f, s, 0.0f};
}

void quatAboutZ(SQuat* out, float angle) {
  float s, c;
  halfAngle(angle, &s, &c);
  *out = {c, 0.0f, 0.0f, s};
}

// The axis has to be of unit length for the result to be a unit quaternion.
void quatFromAxisAngle(SQuat* out, const SVector3& axis, float angle) {
  float s, c;
  fastSinCos(angle * 0.5f, &s, &c);
  *out = {c, axis.x * s, axis.y * s, axis.z * s};
}

// Expands yaw * pitch * roll, the same order as CMatrix::setAngles, so both describe the same
// rotation. With yaw and roll zero it reduces to the result of quatAboutX.
void quatFromAngles(SQuat* out, const SVector3& angles) {
  float sx, cx, sy, cy, sz, cz;
  fastSinCos(angles.x * 0.5f, &sx, &cx);
  fastSinCos(angles.y * 0.5f, &sy, &cy);
  fastSinCos(angles.z * 0.5f, &sz, &cz);
  *out = {cz * cx * cy + sz * sx * sy, cz * cy * sx + sz * cx * sy, cz * cx * sy - sz * cy * sx,
          cx * cy * sz - cz * sx * sy};
}

void quatFromAnglesConjugate(SQuat* out, const SVector3& angles) {
  SQuat q;
  quatFromAngles(&q, angles);
  *out = {q.w, -q.x, -q.y, -q.z};
}

void quatFromTwoVectors(SQuat* out, const SVector3& a, const SVector3& b) {
  float c = dot(a, b);
  // Rounding can push the dot product of two unit vectors just past 1, and below -1 the square
  // root would get a negative argument.
  if (c < -1.0f) c = -1.0f;
  if (c > 1.0f) c = 1.0f;
  float h = (c + 1.0f) / 2.0f;
  float w = std::sqrt(h);
  SVector3 v;
  if (w >= 0.02f) {
    // The cross product has length sin(angle), and dividing by twice the half-angle cosine leaves
    // sin(angle / 2). At 90 degrees h is 0.5, and w and the length of v are both 0.707.
    v = cross(a, b) * (0.5f / w);
  } else {
    // Nearly opposite: any axis perpendicular to a will do.
    SVector3 axis = cross(a, b);
    // The cross product of exactly opposite vectors vanishes, so a perpendicular is made from a
    // instead. The first choice fails in turn when a lies along y, which the second one covers.
    if (length(axis) < 1e-6f) {
      axis = {-a.z, 0.0f, a.x};
      if (length(axis) < 0.01f) axis = {0.0f, a.z, -a.y};
    }
    v = normalizedOrZero(axis) * std::sqrt(1.0f - h);
  }
  *out = {w, v.x, v.y, v.z};
}

void quatFromBlock(SQuat* out, const SXform& block) {
  CMatrix c;
  block.toMatrixDirect(&c);
  c.getQuaternionTransposed(out);
}

// Writes the transpose of what CMatrix::setQuaternion gives, for row vectors. The upper 3x3 part
// alone is touched, which is why quatToXform clears the translation afterwards.
void quatToBlock(SXform* block, const SQuat& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  float k = 2.0f / (w * w + x * x + y * y + z * z);
  float r[3][3] = {{1.0f - k * (y * y + z * z), k * (x * y + w * z), k * (x * z - w * y)},
                   {k * (x * y - w * z), 1.0f - k * (x * x + z * z), k * (y * z + w * x)},
                   {k * (x * z + w * y), k * (y * z - w * x), 1.0f - k * (x * x + y * y)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) block->m[i][j] = r[i][j];
}

void quatToXform(SXform* xform, const SQuat& q) {
  quatToBlock(xform, q);
  xform->clearTranslation();
}

SVector3* quatToAngles(SVector3* out, const SQuat& q) {
  const float w = q.w, x = q.x, y = q.y, z = q.z;
  // Equals -m[5] of the matrix for a unit quaternion, so the pole handling matches
  // CMatrix::getAngles. The atan2 arguments below are matrix elements at half size, which leaves
  // the angles unchanged.
  float s = 2.0f * (w * x - y * z);
  float pitch, yaw, roll;
  if (s < -0.99999f || s > 0.99999f) {
    pitch = s < 0.0f ? -kHalfPi : kHalfPi;
    yaw = atan2f64(w * y - x * z, 0.5f - y * y - z * z);
    roll = 0.0f;
  } else {
    pitch = std::asin(s);
    yaw = atan2f64(x * z + w * y, 0.5f - x * x - y * y);
    roll = atan2f64(w * z + x * y, 0.5f - x * x - z * z);
  }
  *out = {pitch, yaw, roll};
  return out;
}

SVector3* quatToAnglesConjugate(SVector3* out, const SQuat& q) {
  SQuat c = {q.w, -q.x, -q.y, -q.z};
  return quatToAngles(out, c);
}

void quatToAxisAngle(const SQuat& q, float* angle, SVector3* axis) {
  if (angle) {
    // The ends are handled apart because acos is undefined beyond -1 and 1.
    float a = q.w <= -1.0f ? kTwoPi : q.w >= 1.0f ? 0.0f : 2.0f * std::acos(q.w);
    // Brings the angle into -pi..pi while the axis stays as it is: w = -0.5 gives 240 degrees,
    // returned as -120.
    if (a > kPi) a -= kTwoPi;
    *angle = a;
  }
  if (axis) {
    float r = 1.0f - q.w * q.w;
    // Without a rotation the axis is undefined, so zero is returned instead of dividing by zero.
    if (r <= 0.0f) {
      *axis = {0.0f, 0.0f, 0.0f};
    } else {
      float len = std::sqrt(r);
      *axis = {q.x / len, q.y / len, q.z / len};
    }
  }
}

void quatMultiply(SQuat* out, const SQuat& a, const SQuat& b) {
  // The Hamilton product b * a.
  const SQuat p = b, q = a;
  *out = {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
          p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

void quatMultiplyBy(SQuat* a, const SQuat& b) {
  SQuat t;
  quatMultiply(&t, *a, b);
  *a = t;
}

// Negates the conjugate, which is the same rotation because q and -q are equivalent. The real part
// of products with it therefore comes out with the opposite sign, which matters to code that tests
// w.
void quatInverse(SQuat* out, const SQuat& q) { *out = {-q.w, q.x, q.y, q.z}; }

void quatNormalize(SQuat* q) {
  float n = dot4(*q, *q);
  if (n > 0.0f) {
    float k = 1.0f / std::sqrt(n);
    *q = {q->w * k, q->x * k, q->y * k, q->z * k};
  }
}

void quatNormalizeIfNeeded(SQuat* q) {
  float n = dot4(*q, *q);
  // The negated comparison also catches NaN, so a zero, NaN or overflowing length resets to the
  // identity. Lengths within about a millionth of 1 are left untouched.
  if (!(n > 0.0f) || std::isinf(n)) {
    quatIdentity(q);
  } else if (n >= 1.000001f || n <= 0.999999f) {
    quatNormalize(q);
  }
}

void quatExp(SQuat* out, const SQuat& q) {
  float a = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // No rotation means no axis, and s / a would be 0 / 0.
  if (a == 0.0f) {
    quatIdentity(out);
    return;
  }
  float s, c;
  fastSinCos(a, &s, &c);
  float k = s / a;
  *out = {c, q.x * k, q.y * k, q.z * k};
}

void quatLog(SQuat* out, const SQuat& q) {
  // The vector part is scaled by t / sin t (t the half angle), so that
  // quatExp gives the quaternion back.
  double vx = q.x, vy = q.y, vz = q.z;
  double s = std::sqrt(vx * vx + vy * vy + vz * vz);
  if (s == 0.0) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  // atan2 gives the half angle for w of either sign, and dividing by s turns the vector part into
  // a unit axis. For w = 0 and x = 1 the result has x = pi/2, which quatExp maps back to cosine 0
  // and sine 1.
  double k = std::atan2(s, static_cast<double>(q.w)) / s;
  *out = {0.0f, static_cast<float>(vx * k), static_cast<float>(vy * k), static_cast<float>(vz * k)};
}

void slerp(SQuat* out, const SQuat& q0, const SQuat& q1, float t) {
  if (t <= 0.0f) {
    *out = q0;
    return;
  }
  if (t >= 1.0f) {
    *out = q1;
    return;
  }
  SQuat a = q0, b = q1;
  float c = dot4(a, b);
  // q and -q are the same rotation; flipping one end makes the path take the shorter arc.
  if (c < 0.0f) {
    b = {-b.w, -b.x, -b.y, -b.z};
    c = -c;
  }
  float w0, w1;
  // Below roughly a quarter of a degree sn is too small to divide by, so plain linear weights are
  // used. This also catches c slightly above 1, where the square root would fail.
  if (c > 0.99999f) {
    w0 = 1.0f - t;
    w1 = t;
  } else {
    float sn = std::sqrt(1.0f - c * c);
    float theta = atan2f64(sn, c);
    w0 = fastSin((1.0f - t) * theta) / sn;
    w1 = fastSin(t * theta) / sn;
  }
  *out = {w0 * a.w + w1 * b.w, w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z};
}

void squadControlPoint(SQuat* out, const SQuat& prev, const SQuat& q, const SQuat& next) {
  SQuat inv, toNext, toPrev, logNext, logPrev;
  quatInverse(&inv, q);
  quatMultiply(&toNext, next, inv);
  quatMultiply(&toPrev, prev, inv);
  // The relative rotations on the shorter arc.
  if (toNext.w < 0.0f) toNext = {-toNext.w, -toNext.x, -toNext.y, -toNext.z};
  // quatInverse gives a negated result, so a neighbour equal to q produces w = -1 here. Without
  // the flip its logarithm would no longer stand for the short way round.
  if (toPrev.w < 0.0f) toPrev = {-toPrev.w, -toPrev.x, -toPrev.y, -toPrev.z};
  quatLog(&logNext, toNext);
  quatLog(&logPrev, toPrev);
  // The mean of the two logarithms, halved and negated, which bends the control point away from
  // the neighbours. Evenly spaced keys on one arc cancel, leaving q itself.
  SQuat sum = {0.0f, -(logNext.x + logPrev.x) / 4.0f, -(logNext.y + logPrev.y) / 4.0f, -(logNext.z + logPrev.z) / 4.0f};
  SQuat e;
  quatExp(&e, sum);
  quatMultiply(out, e, q);
}

void squadInterpolate(SQuat* out, const SQuat& q1, const SQuat& q2, const SQuat& s1, const SQuat& s2, float t) {
  SQuat a, b;
  slerp(&a, q1, q2, t);
  slerp(&b, s1, s2, t);
  // The weight is 0 at both ends and 0.5 in the middle, so the curve passes exactly through q1 and
  // q2 and is merely pulled towards s1 and s2 between them.
  slerp(out, a, b, 2.0f * t * (1.0f - t));
}

void squad(SQuat* out, const SQuat& q0, const SQuat& q1, const SQuat& q2, const SQuat& q3, float t) {
  SQuat s1, s2;
  // q0 and q3 shape the curve but aren't reached. The next segment computes its first control
  // point from the same three keys as s2 here, so neighbouring segments agree at the shared key.
  squadControlPoint(&s1, q0, q1, q2);
  squadControlPoint(&s2, q1, q2, q3);
  squadInterpolate(out, q1, q2, s1, s2, t);
}

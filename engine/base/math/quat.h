// Rotation quaternions (scalar first). A unit quaternion (cos(t/2), a*sin(t/2))
// is the right-handed rotation by t about the unit axis a, in the
// column-vector convention of CMatrix; q and -q are the same rotation.
#pragma once
#include <cstddef>

#include "engine/base/math/vector.h"

struct SXform;

struct SQuat {
  float w, x, y, z;
};
static_assert(sizeof(SQuat) == 16);
static_assert(offsetof(SQuat, w) == 0 && offsetof(SQuat, z) == 12);

void quatIdentity(SQuat* q);
void quatAboutX(SQuat* out, float angle);
void quatAboutY(SQuat* out, float angle);
void quatAboutZ(SQuat* out, float angle);
// The axis is taken as given, not normalised.
void quatFromAxisAngle(SQuat* out, const SVector3& axis, float angle);
// The rotation of CMatrix::setAngles, and its inverse.
void quatFromAngles(SQuat* out, const SVector3& angles);
void quatFromAnglesConjugate(SQuat* out, const SVector3& angles);
// The shortest rotation taking unit a onto unit b.
void quatFromTwoVectors(SQuat* out, const SVector3& a, const SVector3& b);
// From and to the row-vector rotation block of an SXform (its first three rows).
void quatFromBlock(SQuat* out, const SXform& block);
void quatToBlock(SXform* block, const SQuat& q);
// quatToBlock, then the translation cleared.
void quatToXform(SXform* xform, const SQuat& q);
SVector3* quatToAngles(SVector3* out, const SQuat& q);
SVector3* quatToAnglesConjugate(SVector3* out, const SQuat& q);
// Angle in (-pi, pi] and unit axis (zero for no rotation); either may be null.
void quatToAxisAngle(const SQuat& q, float* angle, SVector3* axis);
// out = b * a (Hamilton): the rotation a followed by b. out may be a or b.
void quatMultiply(SQuat* out, const SQuat& a, const SQuat& b);
// a = b * a.
void quatMultiplyBy(SQuat* a, const SQuat& b);
// (-w, x, y, z): the inverse rotation.
void quatInverse(SQuat* out, const SQuat& q);
// Scaled to length 1 when its length is above 0.
void quatNormalize(SQuat* q);
// Normalised only when the squared length leaves [0.999999, 1.000001]; a zero,
// infinite or NaN quaternion becomes the identity.
void quatNormalizeIfNeeded(SQuat* q);
// exp of the pure quaternion (0, v); the w of q is ignored.
void quatExp(SQuat* out, const SQuat& q);
// The pure quaternion (0, axis * t/2) of a unit quaternion, so quatExp(quatLog(q)) = q.
void quatLog(SQuat* out, const SQuat& q);
// Spherical interpolation on the shorter arc; linear when nearly equal.
void slerp(SQuat* out, const SQuat& q0, const SQuat& q1, float t);
// The inner control point of key q between prev and next.
void squadControlPoint(SQuat* out, const SQuat& prev, const SQuat& q, const SQuat& next);
void squadInterpolate(SQuat* out, const SQuat& q1, const SQuat& q2, const SQuat& s1, const SQuat& s2, float t);
// Between q1 and q2, with neighbours q0 and q3.
void squad(SQuat* out, const SQuat& q0, const SQuat& q1, const SQuat& q2, const SQuat& q3, float t);

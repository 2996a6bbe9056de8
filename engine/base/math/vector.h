// SVector3 and the small free functions of the engine's math on it: limited
// approach, response curves, clamps and range tests, triangle normals, plane
// and line intersections, segment and sphere queries, plane transforms.
#pragma once
#include <cmath>
#include <cstdint>

struct SVector3 {
  float x, y, z;
};
static_assert(sizeof(SVector3) == 12);

class CMatrix;

// Component-wise helpers; every sum is evaluated left to right in single
// precision so results do not depend on the optimiser.
inline SVector3 operator+(const SVector3& a, const SVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SVector3 operator-(const SVector3& a, const SVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SVector3 operator-(const SVector3& a) { return {-a.x, -a.y, -a.z}; }
inline SVector3 operator*(const SVector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline SVector3 operator/(const SVector3& a, float k) { return {a.x / k, a.y / k, a.z / k}; }
inline float dot(const SVector3& a, const SVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SVector3 cross(const SVector3& a, const SVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float lengthSq(const SVector3& a) { return dot(a, a); }
inline float length(const SVector3& a) { return std::sqrt(dot(a, a)); }
// a / |a|, or the zero vector when a has no length.
inline SVector3 normalizedOrZero(const SVector3& a) {
  float len = length(a);
  return len > 0.0f ? a / len : SVector3{0.0f, 0.0f, 0.0f};
}

// The shared constant vectors.
extern const SVector3 kZeroVector;
extern const SVector3 kZeroPoint;
extern const SVector3 kHugeVector;  // 2^31 in each component
extern const SVector3 kAxisX;
extern const SVector3 kAxisY;
extern const SVector3 kAxisZ;
extern const SVector3 kZeroAngles;

// current + (target - current) * fraction, the step clamped to +-(speed * dt).
float approachLimited(float current, float target, float speed, float dt, float fraction);
SVector3* approachVectorLimited(SVector3* out, const SVector3& current, const SVector3& target, float speed, float dt,
                                float fraction);

// sign(v) * (|v| * (1 - blend) + v^2 * blend); -0 counts as positive.
float responseCurve(float blend, float value);
// As responseCurve with |v|^exponent in place of v^2.
float responseCurvePow(int exponent, float blend, float value);

// 1 when v > hi, else -1 when v < lo, else 0.
int compareRange(float lo, float v, float hi);
int compareSymmetric(float v, float limit);
SVector3* clampVectorComponents(SVector3* out, const SVector3& v, float limit);
// 1 unless v < lo or v > hi (so a NaN is in range).
int inRange(float lo, float v, float hi);
int inSymmetricRange(float v, float limit);
// 1 when every component of a lies within [b - tolerance, b + tolerance].
int pointsNear(const SVector3& a, const SVector3& b, float tolerance);

// ((b - a) x (c - b)) normalised, or zero for a degenerate triangle.
SVector3* triangleNormal(SVector3* out, const SVector3& a, const SVector3& b, const SVector3& c);
// A vector perpendicular to v, not normalised: the smallest component is zeroed.
SVector3* perpendicular(SVector3* out, const SVector3& v);

// Planes are n.p = d. 0 for (nearly) parallel planes, nothing written; else 1,
// the unit direction and the point of the line nearest the origin.
int planePlaneLine(const SVector3& n1, const SVector3& n2, SVector3* point, SVector3* direction, float d1, float d2);
// 0 when the planes meet in no single point, else 1 and the point.
int threePlanePoint(const SVector3& n1, const SVector3& n2, const SVector3& n3, SVector3* point, float d1, float d2,
                    float d3);

// The point of segment ab nearest p; the fraction along ab when asked for.
SVector3* closestPointOnSegment(SVector3* out, const SVector3& a, const SVector3& b, const SVector3& p,
                                float* fraction = nullptr);
// Lines p1 + t1*d1 and p2 + t2*d2: 0 when parallel, else 1 and the parameters
// of the nearest points (each written only when asked for).
int closestLineParameters(const SVector3& p1, const SVector3& d1, const SVector3& p2, const SVector3& d2, float* t1,
                          float* t2);

// 0 miss (distance untouched), 1 hit, 2 origin inside (distance 0). A sphere
// behind the origin on the line is a hit with a negative distance.
int raySphere(const SVector3& origin, const SVector3& direction, const SVector3& centre, float* distance, float radius);

// Moves the plane n.p = d by p -> M*p + t, and back.
void transformPlane(SVector3* normal, float* distance, const SVector3& translation, const CMatrix& m);
void untransformPlane(SVector3* normal, float* distance, const SVector3& translation, const CMatrix& m);

// q = w.x*v.x^2 + w.y*v.y^2 + w.z*v.z^2: -1 when q < a, 1 when a < -q, else 0.
int quadricSide(const SVector3& v, const SVector3& weights, float a);

// For vectors read from data of the other byte order.
void swapBytesVector3(SVector3* v);
// Reverses the four bytes of one float in place (shared by the math types).
void swapBytesFloat(float* f);

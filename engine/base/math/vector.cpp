// SVector3's free functions: approach, response curves, clamps, normals and intersections.
#include "engine/base/math/vector.h"

#include <cstring>

#include "engine/base/math/matrix.h"

// Defines the shared constant vectors and the vector functions built on the inline operators of
// the header. Scalar helpers carry the rules and the vector versions apply them to each component.
// The geometric queries return a status code and leave their outputs unwritten when there is no
// answer. Plane functions take planes as n.p = d, and transformPlane and untransformPlane undo
// each other when the matrix is a rotation.
const SVector3 kZeroVector = {0.0f, 0.0f, 0.0f};
const SVector3 kZeroPoint = {0.0f, 0.0f, 0.0f};
const SVector3 kHugeVector = {2147483648.0f, 2147483648.0f, 2147483648.0f};
const SVector3 kAxisX = {1.0f, 0.0f, 0.0f};
const SVector3 kAxisY = {0.0f, 1.0f, 0.0f};
const SVector3 kAxisZ = {0.0f, 0.0f, 1.0f};
const SVector3 kZeroAngles = {0.0f, 0.0f, 0.0f};

float approachLimited(float current, float target, float speed, float dt, float fraction) {
  // The fraction sets the wanted step and speed * dt caps it: from 0 to 10 with fraction 0.5,
  // speed 20 and dt 0.1, the step 5 is cut to 2.
  float step = (target - current) * fraction;
  float limit = speed * dt;
  if (step < -limit) {
    step = -limit;
  } else if (step > limit) {
    step = limit;
  }
  return current + step;
}

SVector3* approachVectorLimited(SVector3* out, const SVector3& current, const SVector3& target, float speed, float dt,
                                float fraction) {
  // Each axis is limited on its own, so a capped diagonal move can be longer than speed * dt and
  // bend away from the straight line. The local result lets out be current or target.
  SVector3 r = {approachLimited(current.x, target.x, speed, dt, fraction),
                approachLimited(current.y, target.y, speed, dt, fraction),
                approachLimited(current.z, target.z, speed, dt, fraction)};
  *out = r;
  return out;
}

float responseCurve(float blend, float value) {
  float m = std::fabs(value);
  // Magnitudes 0 and 1 map to themselves for any blend; between them a larger blend flattens the
  // start, so 0.5 gives 0.375 at blend 0.5 and 0.25 at blend 1.
  float r = m * (1.0f - blend) + m * m * blend;
  return value < 0.0f ? -r : r;
}

float responseCurvePow(int exponent, float blend, float value) {
  float m = std::fabs(value);
  float r = m * (1.0f - blend) + std::pow(m, static_cast<float>(exponent)) * blend;
  return value < 0.0f ? -r : r;
}

int compareRange(float lo, float v, float hi) {
  if (v > hi) return 1;
  if (v < lo) return -1;
  return 0;
}

int compareSymmetric(float v, float limit) { return compareRange(-limit, v, limit); }

SVector3* clampVectorComponents(SVector3* out, const SVector3& v, float limit) {
  auto clamp = [limit](float c) {
    if (c < -limit) return -limit;
    if (c > limit) return limit;
    return c;
  };
  *out = {clamp(v.x), clamp(v.y), clamp(v.z)};
  return out;
}

int inRange(float lo, float v, float hi) { return (v < lo || v > hi) ? 0 : 1; }

int inSymmetricRange(float v, float limit) { return inRange(-limit, v, limit); }

int pointsNear(const SVector3& a, const SVector3& b, float tolerance) {
  // Both tests must succeed, so a NaN component makes the points not near, unlike inRange.
  auto near = [tolerance](float p, float q) { return p >= q - tolerance && p <= q + tolerance; };
  return (near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z)) ? 1 : 0;
}

SVector3* triangleNormal(SVector3* out, const SVector3& a, const SVector3& b, const SVector3& c) {
  // The vertex order sets the side: (0,0,0), (1,0,0), (0,1,0) gives +z, and swapping two vertices
  // flips it.
  SVector3 n = cross(b - a, c - b);
  float len = length(n);
  *out = len > 0.0f ? n / len : SVector3{0.0f, 0.0f, 0.0f};
  return out;
}

SVector3* perpendicular(SVector3* out, const SVector3& v) {
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  SVector3 r;
  // Zeroing the smallest component keeps the result well away from zero length unless v itself is
  // zero: (1, 2, 3) gives (0, -3, 2).
  if (ax <= ay && ax <= az) {
    r = {0.0f, -v.z, v.y};
  } else if (ay <= az) {
    r = {-v.z, 0.0f, v.x};
  } else {
    r = {-v.y, v.x, 0.0f};
  }
  *out = r;
  return out;
}

int planePlaneLine(const SVector3& n1, const SVector3& n2, SVector3* point, SVector3* direction, float d1, float d2) {
  SVector3 u = cross(n1, n2);
  float m = length(u);
  // For unit normals m is the sine of the angle between the planes, so the division below needs it
  // clear of zero.
  if (m < 1e-6f) return 0;
  SVector3 dir = u / m;
  // Each cross product lies in the other plane and has dot product m with its own normal, so
  // dividing by m meets both equations: x = 2 and y = 3 give (2, 3, 0).
  SVector3 p = (cross(n2, dir) * d1 + cross(dir, n1) * d2) / m;
  *direction = dir;
  *point = p;
  return 1;
}

int threePlanePoint(const SVector3& n1, const SVector3& n2, const SVector3& n3, SVector3* point, float d1, float d2,
                    float d3) {
  SVector3 c12 = cross(n1, n2);
  // The triple product is the determinant of the three plane equations; near zero, at least two
  // planes are nearly parallel or all three share a direction.
  float w = dot(c12, n3);
  if (std::fabs(w) < 1e-5f) return 0;
  *point = (cross(n2, n3) * d1 + cross(n3, n1) * d2 + c12 * d3) / w;
  return 1;
}

SVector3* closestPointOnSegment(SVector3* out, const SVector3& a, const SVector3& b, const SVector3& p,
                                float* fraction) {
  SVector3 ab = b - a;
  float len = length(ab);
  SVector3 r;
  float f;
  if (len <= 0.0f) {
    r = a;
    f = 0.0f;
  } else {
    SVector3 u = ab / len;
    // The distance of p along the segment from a: for a at the origin, b = (10, 0, 0) and p = (4,
    // 3, 0) it is 4, giving the fraction 0.4.
    float s = dot(p, u) - dot(a, u);
    if (s <= 0.0f) {
      r = a;
      f = 0.0f;
    } else if (s >= len) {
      r = b;
      f = 1.0f;
    } else {
      r = a + u * s;
      f = s / len;
    }
  }
  *out = r;
  if (fraction) *fraction = f;
  return out;
}

int closestLineParameters(const SVector3& p1, const SVector3& d1, const SVector3& p2, const SVector3& d2, float* t1,
                          float* t2) {
  SVector3 c = cross(d1, d2);
  float h = lengthSq(c);
  // Only an exact zero counts as parallel, so nearly parallel lines succeed with possibly huge
  // parameters.
  if (h == 0.0f) return 0;
  SVector3 delta = p2 - p1;
  if (t1) *t1 = dot(cross(delta, d2), c) / h;
  if (t2) *t2 = dot(cross(delta, d1), c) / h;
  return 1;
}

int raySphere(const SVector3& origin, const SVector3& direction, const SVector3& centre, float* distance,
              float radius) {
  SVector3 a = centre - origin;
  // Positive only when the origin is strictly inside; an origin on the surface goes on to the root
  // below.
  float x = radius * radius - lengthSq(a);
  if (x > 0.0f) {
    *distance = 0.0f;
    return 2;
  }
  float b = dot(a, direction);
  // With a unit direction this is the radius squared less the squared distance from centre to
  // line: centre 10 ahead and radius 2 give -96 + 100 = 4, so the hit is at 10 - 2 = 8.
  float disc = x + b * b;
  if (disc < 0.0f) return 0;
  *distance = b - std::sqrt(disc);
  return 1;
}

void transformPlane(SVector3* normal, float* distance, const SVector3& translation, const CMatrix& m) {
  SVector3 n = *normal;
  SVector3 r = {m.m[0] * n.x + m.m[1] * n.y + m.m[2] * n.z, m.m[3] * n.x + m.m[4] * n.y + m.m[5] * n.z,
                m.m[6] * n.x + m.m[7] * n.y + m.m[8] * n.z};
  *distance = *distance + dot(translation, r);
  *normal = r;
}

void untransformPlane(SVector3* normal, float* distance, const SVector3& translation, const CMatrix& m) {
  // The distance is corrected with the normal as passed in, before it is turned back by the
  // transposed matrix; this mirrors transformPlane, which uses the turned normal.
  SVector3 n = *normal;
  *distance = *distance - dot(translation, n);
  *normal = {m.m[0] * n.x + m.m[3] * n.y + m.m[6] * n.z, m.m[1] * n.x + m.m[4] * n.y + m.m[7] * n.z,
             m.m[2] * n.x + m.m[5] * n.y + m.m[8] * n.z};
}

int quadricSide(const SVector3& v, const SVector3& weights, float a) {
  float q = weights.x * v.x * v.x + weights.y * v.y * v.y + weights.z * v.z * v.z;
  if (q < a) return -1;
  if (a < -q) return 1;
  return 0;
}

void swapBytesFloat(float* f) {
  uint32_t bits;
  // The bits move through an integer because swapped bytes may not form a valid number: 1.0f,
  // 0x3F800000, becomes 0x0000803F. A second swap restores it.
  std::memcpy(&bits, f, 4);
  bits = (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
  std::memcpy(f, &bits, 4);
}

void swapBytesVector3(SVector3* v) {
  swapBytesFloat(&v->x);
  swapBytesFloat(&v->y);
  swapBytesFloat(&v->z);
}

// SBox: the bounding box's tests against points, planes, segments, rays and oriented boxes, and its fits.
#include "engine/base/math/box.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "engine/base/core/random.h"
#include "engine/base/math/matrix.h"
#include "engine/base/math/xform.h"

namespace {

// Works on boxes held as a min and a max corner, mostly one axis at a time through the index
// helper, so each test reduces to interval arithmetic on x, y and z. Growing starts from the
// inverted box of setEmpty or, in fromPoints, from the first point, and the distance and side
// tests expect min <= max on each axis. The ray, segment and oriented-box tests build on the same
// per-axis comparisons. The oriented fit at the end tries a grid of rotations, growing a fresh box
// for each and keeping the best score.
float& at(SVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float at(const SVector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Far outside the 0..1 range of a hit fraction, so a caller can tell a miss by comparing with 1.
constexpr float kMiss = 1e37f;

}  // namespace

// Inverted on purpose: with min at 1e37 and max at -1e37, the first point passes both comparisons
// in extend and becomes both corners.
void SBox::setEmpty() {
  min = {kEmptyExtent, kEmptyExtent, kEmptyExtent};
  max = {-kEmptyExtent, -kEmptyExtent, -kEmptyExtent};
}

void SBox::extend(const SVector3& p) {
  for (int i = 0; i < 3; ++i) {
    // Two separate tests, not an else: on an empty box the same coordinate has to set both min and
    // max.
    if (at(p, i) < at(min, i)) at(min, i) = at(p, i);
    if (at(p, i) > at(max, i)) at(max, i) = at(p, i);
  }
}

// Extending by an empty box changes nothing, since its min of 1e37 and max of -1e37 lose both
// comparisons against ordinary coordinates.
void SBox::extendBox(const SBox& other) {
  for (int i = 0; i < 3; ++i) {
    if (at(other.min, i) < at(min, i)) at(min, i) = at(other.min, i);
    if (at(other.max, i) > at(max, i)) at(max, i) = at(other.max, i);
  }
}

void SBox::extendSphere(const SVector3& c, float r) {
  for (int i = 0; i < 3; ++i) {
    float lo = at(c, i) - r, hi = at(c, i) + r;
    if (lo < at(min, i)) at(min, i) = lo;
    if (hi > at(max, i)) at(max, i) = hi;
  }
}

void SBox::fromPoints(int count, const SVector3* points) {
  // Starting from a real point keeps min <= max throughout, so a coordinate can't be both below
  // min and above max. That is why the loop may use an else where extend can't.
  min = max = points[0];
  for (int n = 1; n < count; ++n)
    for (int i = 0; i < 3; ++i) {
      float p = at(points[n], i);
      if (p < at(min, i)) {
        at(min, i) = p;
      } else if (p > at(max, i)) {
        at(max, i) = p;
      }
    }
}

SVector3* SBox::getCorner(SVector3* out, int bits) const {
  *out = {(bits & 1) ? max.x : min.x, (bits & 2) ? max.y : min.y, (bits & 4) ? max.z : min.z};
  return out;
}

void SBox::fixOrder() {
  for (int i = 0; i < 3; ++i)
    if (at(min, i) > at(max, i)) {
      float t = at(min, i);
      at(min, i) = at(max, i);
      at(max, i) = t;
    }
}

// The result is built in a local, so out may be the same vector as p.
SVector3* SBox::clampPoint(SVector3* out, const SVector3& p) const {
  SVector3 r;
  for (int i = 0; i < 3; ++i) {
    float v = at(p, i);
    at(r, i) = v < at(min, i) ? at(min, i) : v > at(max, i) ? at(max, i) : v;
  }
  *out = r;
  return out;
}

float SBox::distanceSqToPoint(const SVector3& p) const {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // On an ordered box at most one of d and e is positive, namely the distance past the nearer
    // face. For the interval 0..1 and p = 3, d is -3 and e is 2, so the axis adds 4; between the
    // faces both are <= 0 and it adds nothing.
    float d = at(min, i) - at(p, i);
    float e = at(p, i) - at(max, i);
    if (e > d) d = e;
    if (d < 0.0f) d = 0.0f;
    sum += d * d;
  }
  return sum;
}

float SBox::distanceSqToBox(const SBox& b) const {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Stays 0 when the intervals overlap or touch on this axis, so the sum is 0 for boxes in
    // contact.
    float gap = 0.0f;
    if (at(max, i) < at(b.min, i)) {
      gap = at(b.min, i) - at(max, i);
    } else if (at(b.max, i) < at(min, i)) {
      gap = at(min, i) - at(b.max, i);
    }
    sum += gap * gap;
  }
  return sum;
}

float SBox::originRadius() const {
  // The larger magnitude is picked on each axis separately, which selects the farthest corner
  // without visiting all eight.
  float mx = std::fmax(std::fabs(min.x), std::fabs(max.x));
  float my = std::fmax(std::fabs(min.y), std::fabs(max.y));
  float mz = std::fmax(std::fabs(min.z), std::fabs(max.z));
  return std::sqrt(mx * mx + my * my + mz * mz);
}

int SBox::outcode(const SVector3& p) const {
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (at(p, i) < at(min, i)) {
      // Each axis owns two bits, so z above max gives 2 << 4 = 0x20. A point exactly on a face
      // sets neither, and two points sharing a bit lie beyond the same face, so the segment
      // between them misses the box.
      code |= 1 << (2 * i);
    } else if (at(p, i) > at(max, i)) {
      code |= 2 << (2 * i);
    }
  }
  return code;
}

int SBox::planeSide(const SVector3& n, float d) const {
  float lo = 0.0f, hi = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float ni = at(n, i);
    // The sign of each normal component picks the corner that minimises n.p for lo and maximises
    // it for hi. With n = (0, -1, 0), lo is -max.y and hi is -min.y.
    lo += ni * (ni > 0.0f ? at(min, i) : at(max, i));
    hi += ni * (ni > 0.0f ? at(max, i) : at(min, i));
  }
  // Tested first, so a flat box lying in the plane, where lo == d == hi, reports 1.
  if (d <= lo) return 1;
  if (hi <= d) return -1;
  return 0;
}

void SBox::grow(float margin) {
  min = {min.x - margin, min.y - margin, min.z - margin};
  max = {max.x + margin, max.y + margin, max.z + margin};
}

void SBox::shrink(float margin, float minimumSize) {
  min = {min.x + margin, min.y + margin, min.z + margin};
  max = {max.x - margin, max.y - margin, max.z - margin};
  // Too large a margin makes the corners cross, and this call uncrosses them about the old centre
  // when minimumSize is positive. Shrinking 0..2 by 3 with minimum 1 gives 3..-1, then min = (3 -
  // 1 - 1) / 2 = 0.5 and max = 1.5.
  ensureMinSize(minimumSize);
}

void SBox::ensureMinSize(float size) {
  for (int i = 0; i < 3; ++i)
    if (size > at(max, i) - at(min, i)) {
      at(min, i) = (at(min, i) + at(max, i) - size) / 2.0f;
      at(max, i) = at(min, i) + size;
    }
}

// Scales about the origin, not the box's centre. A negative factor leaves min above max, which
// fixOrder puts right.
void SBox::scale(float factor) {
  min = min * factor;
  max = max * factor;
}

void SBox::transform(SBox* out, const SBox& box, const SMatrix44& m) {
  SBox r;
  for (int j = 0; j < 3; ++j) {
    // Both bounds start at the translation row; each matrix element then adds its smaller product
    // to lo and its larger to hi. For e = -2 and an interval 1..3, lo gains -6 and hi gains -2, so
    // no corner has to be transformed.
    float lo = m.m[3][j], hi = m.m[3][j];
    for (int i = 0; i < 3; ++i) {
      float e = m.m[i][j];
      if (e > 0.0f) {
        lo += e * at(box.min, i);
        hi += e * at(box.max, i);
      } else {
        lo += e * at(box.max, i);
        hi += e * at(box.min, i);
      }
    }
    at(r.min, j) = lo;
    at(r.max, j) = hi;
  }
  *out = r;
}

// Finds, for each axis where p is outside, the fraction at which the segment reaches the facing
// plane. The largest of these is the sole candidate for entry, and it counts if the other two
// coordinates lie within the box there. On a miss, normal is left untouched.
float SBox::intersectSegment(const SVector3& p, const SVector3& v, SVector3* normal) const {
  float t[3];
  float sign[3];
  bool outside = false;
  for (int i = 0; i < 3; ++i) {
    float pi = at(p, i), vi = at(v, i), lo = at(min, i), hi = at(max, i);
    if (pi < lo) {
      // Rejects a segment that stops short of the plane or moves away. What passes has vi >= lo -
      // pi > 0, so the division can't be by zero and t is at most 1: from -1 towards 0 with vi =
      // 4, t = 0.25.
      if (vi < lo - pi) return kMiss;
      t[i] = (lo - pi) / vi;
      sign[i] = -1.0f;
      outside = true;
    } else if (pi > hi) {
      if (hi - pi < vi) return kMiss;
      t[i] = (hi - pi) / vi;
      sign[i] = 1.0f;
      outside = true;
    } else {
      // Below every real fraction, so an axis already within its interval can't be chosen as the
      // entry axis.
      t[i] = -1.0f;
      sign[i] = 0.0f;
    }
  }
  if (!outside) {
    if (normal) *normal = normalizedOrZero(-v);
    return 0.0f;
  }
  int axis = 0;
  if (t[1] > t[axis]) axis = 1;
  if (t[2] > t[axis]) axis = 2;
  float f = t[axis];
  for (int i = 0; i < 3; ++i) {
    // The entry coordinate lies on the face by construction; testing it could fail through
    // rounding alone.
    if (i == axis) continue;
    float c = at(p, i) + f * at(v, i);
    if (c < at(min, i) || c > at(max, i)) return kMiss;
  }
  if (normal) {
    SVector3 n = {0.0f, 0.0f, 0.0f};
    at(n, axis) = sign[axis];
    *normal = n;
  }
  return f;
}

// Intersects the ray with the plane of the facing side on each axis where the origin is outside,
// clamps the hit into that face, and keeps the candidate closest to the ray.
float SBox::closestToRay(const SVector3& o, const SVector3& d, SVector3* point, float* distance) const {
  float bestSq = 1e30f, bestParam = 1e30f;
  SVector3 best;
  // With no qualifying face (o outside only along axes the ray runs parallel
  // to) the origin clamped into the box stands for the nearest point.
  clampPoint(&best, o);
  int inside = 0;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    float oi = at(o, i), face;
    if (oi < at(min, i)) {
      face = at(min, i);
    } else if (oi > at(max, i)) {
      face = at(max, i);
    } else {
      ++inside;
      continue;
    }
    // A ray nearly parallel to the face would make the division below blow up.
    if (std::fabs(at(d, i)) < 1e-5f) continue;
    float t = (face - oi) / at(d, i);
    SVector3 q;
    at(q, i) = face;
    bool clamped = false;
    for (int a : {j, k}) {
      float c = at(o, a) + t * at(d, a);
      if (c < at(min, a)) {
        c = at(min, a);
        clamped = true;
      } else if (c > at(max, a)) {
        c = at(max, a);
        clamped = true;
      }
      at(q, a) = c;
    }
    float distSq, param;
    if (!clamped) {
      distSq = 0.0f;
      param = t;
    } else {
      // The clamped point is off the ray, so it is projected back onto it. The dot product is the
      // ray parameter only because d has unit length.
      param = dot(q - o, d);
      distSq = lengthSq(q - (o + d * param));
    }
    // Several faces can give distance 0; the one with the parameter nearest the origin then wins.
    if (distSq < bestSq || (distSq == bestSq && std::fabs(param) < std::fabs(bestParam))) {
      bestSq = distSq;
      bestParam = param;
      best = q;
    }
  }
  if (inside == 3) {
    best = o;
    bestParam = 0.0f;
    bestSq = 0.0f;
  }
  if (point) *point = best;
  if (distance) *distance = std::sqrt(bestSq);
  return bestParam;
}

// A separating-axis test in a's frame: three face normals of a, three of b and nine cross products
// of their edges. One axis on which the projections don't meet proves the boxes apart.
int SBox::overlapsOriented(const SBox& a, const SVector3& positionA, const CMatrix& rotationA, const SBox& b,
                           const SVector3& positionB, const CMatrix& rotationB) {
  float ca[3] = {}, ea[3] = {}, cb[3] = {}, eb[3] = {};
  for (int i = 0; i < 3; ++i) {
    ca[i] = (at(a.min, i) + at(a.max, i)) / 2.0f;
    ea[i] = (at(a.max, i) - at(a.min, i)) / 2.0f;
    cb[i] = (at(b.min, i) + at(b.max, i)) / 2.0f;
    eb[i] = (at(b.max, i) - at(b.min, i)) / 2.0f;
  }
  const float* A = rotationA.m;
  const float* B = rotationB.m;
  float R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // R is A transposed times B, so its column j is b's axis j seen from a.
      R[i][j] = A[i] * B[j] + A[3 + i] * B[3 + j] + A[6 + i] * B[6 + j];
      // When two edges are nearly parallel their cross product is close to zero and both sides of
      // that test shrink to rounding noise; the small term keeps noise from being taken for a gap.
      absR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
  SVector3 delta = positionB - positionA;
  float t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = (A[i] * delta.x + A[3 + i] * delta.y + A[6 + i] * delta.z) +
           (R[i][0] * cb[0] + R[i][1] * cb[1] + R[i][2] * cb[2]) - ca[i];

  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > ea[i] + (eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2])) return 0;
  for (int j = 0; j < 3; ++j) {
    float proj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::fabs(proj) > eb[j] + (ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j])) return 0;
  }
  for (int i = 0; i < 3; ++i) {
    int k = (i + 1) % 3, l = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int m = (j + 1) % 3, n = (j + 2) % 3;
      // Projects the centre offset on a's axis i crossed with b's axis j. The axis isn't
      // normalised, which is harmless because distance and radius carry the same factor.
      float dist = std::fabs(t[k] * R[l][j] - t[l] * R[k][j]);
      float radius = ea[k] * absR[l][j] + ea[l] * absR[k][j] + eb[m] * absR[i][n] + eb[n] * absR[i][m];
      if (dist > radius) return 0;
    }
  }
  return 1;
}

SVector3* SBox::randomPoint(SVector3* out) const {
  // Scales a draw by 2^-31, so a draw of 2^30 lands midway between min and max.
  constexpr float kScale = 0x1p-31f;
  float s1 = static_cast<float>(randomStep());
  float s2 = static_cast<float>(randomStep());
  float s3 = static_cast<float>(randomStep());
  *out = {min.x + (s1 * (max.x - min.x)) * kScale, min.y + (s2 * (max.y - min.y)) * kScale,
          min.z + (s3 * (max.z - min.z)) * kScale};
  return out;
}

void SBox::swapBytes() {
  swapBytesVector3(&min);
  swapBytesVector3(&max);
}

void fitOrientedBox(int count, const void* points, int stride, SBox* box, CMatrix* matrix) {
  if (count <= 0) {
    box->setEmpty();
    matrix->identity();
    return;
  }
  const unsigned char* base = static_cast<const unsigned char*>(points);
  auto pointAt = [base, stride](int n) {
    SVector3 p;
    // Copied bytewise, so the points need neither float alignment nor a stride equal to the
    // vector's size.
    std::memcpy(&p, base + static_cast<ptrdiff_t>(n) * stride, sizeof p);
    return p;
  };
  if (count == 1) {
    box->min = box->max = pointAt(0);
    matrix->identity();
    return;
  }
  constexpr float kStep = 0.2617994f;  // pi/12
  float bestScore = 1e37f;
  // A box looks the same after a half turn, so twelve steps from 0 to 165 degrees cover each
  // angle. Roll stays 0 and isn't searched.
  for (int b = 0; b < 12; ++b)
    for (int a = 0; a < 12; ++a) {
      CMatrix m;
      m.setAngles({static_cast<float>(a) * kStep, static_cast<float>(b) * kStep, 0.0f});
      SBox fit;
      fit.setEmpty();
      for (int n = 0; n < count; ++n) {
        SVector3 p = pointAt(n);
        // Dots the point with the matrix columns, giving its coordinates along the candidate axes.
        fit.extend({p.x * m.m[0] + p.y * m.m[3] + p.z * m.m[6], p.x * m.m[1] + p.y * m.m[4] + p.z * m.m[7],
                    p.x * m.m[2] + p.y * m.m[5] + p.z * m.m[8]});
      }
      // The margins keep flat sets comparable; the pitch term breaks ties
      // toward the lower pitch.
      float score =
          (fit.max.x - fit.min.x + 0.1f) * (fit.max.y - fit.min.y + 0.1f) * (fit.max.z - fit.min.z + 0.1f) * 10.0f +
          static_cast<float>(a) * kStep;
      // The pitch term can also outweigh a small gain in volume: a padded volume of 1.0 at pitch 0
      // scores 10.0, while 0.98 at one step scores 9.8 + 0.26 and loses. Equal scores keep the
      // earlier candidate.
      if (score < bestScore) {
        bestScore = score;
        *box = fit;
        *matrix = m;
      }
    }
}

void clearWord(uint32_t* word) { *word = 0; }

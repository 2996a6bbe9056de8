// SBox, the axis-aligned bounding box, with tests against points, planes,
// segments, rays and oriented boxes, and the fit of an oriented box around a
// point cloud.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/math/vector.h"

class CMatrix;
struct SMatrix44;

struct SBox {
  SVector3 min, max;

  // The box growing starts from: extending it by one point gives that point.
  static constexpr float kEmptyExtent = 1e37f;
  void setEmpty();

  void extend(const SVector3& p);
  void extendBox(const SBox& other);
  // Grows the box to hold the sphere's bounding cube.
  void extendSphere(const SVector3& centre, float radius);
  // Always reads the first point.
  void fromPoints(int count, const SVector3* points);
  // Bit 0 takes x from max, bit 1 y, bit 2 z.
  SVector3* getCorner(SVector3* out, int bits) const;
  // Swaps min and max on each axis where min > max.
  void fixOrder();
  SVector3* clampPoint(SVector3* out, const SVector3& p) const;
  float distanceSqToPoint(const SVector3& p) const;
  float distanceSqToBox(const SBox& other) const;
  // Distance from the origin to the farthest corner.
  float originRadius() const;
  // 0x01 below min.x, 0x02 above max.x, 0x04/0x08 for y, 0x10/0x20 for z.
  int outcode(const SVector3& p) const;
  // 1 when the whole box has n.p >= d, -1 when it has n.p <= d, else 0.
  int planeSide(const SVector3& normal, float distance) const;
  void grow(float margin);
  void shrink(float margin, float minimumSize);
  // Widens every axis narrower than size about its centre.
  void ensureMinSize(float size);
  void scale(float factor);
  // Exact bounding box of the box moved by a row-vector matrix; out may be box.
  static void transform(SBox* out, const SBox& box, const SMatrix44& m);
  // Fraction of the segment p .. p + v where it enters the box: 0 when p is
  // inside (normal -v normalised), 1e37 when it misses.
  float intersectSegment(const SVector3& p, const SVector3& v, SVector3* normal = nullptr) const;
  // Ray parameter of the box point nearest the ray (unit direction); the point
  // and the distance when asked for.
  float closestToRay(const SVector3& origin, const SVector3& direction, SVector3* point = nullptr,
                     float* distance = nullptr) const;
  // Each box placed as outer = rotation * local + position. Touching counts.
  static int overlapsOriented(const SBox& a, const SVector3& positionA, const CMatrix& rotationA, const SBox& b,
                              const SVector3& positionB, const CMatrix& rotationB);
  // Three draws of the engine's random generator.
  SVector3* randomPoint(SVector3* out) const;
  void swapBytes();
};
static_assert(sizeof(SBox) == 24);
static_assert(offsetof(SBox, max) == 12);

// A tight box around count points (stride bytes apart) in the best of 144
// orientations (pitch and yaw in steps of pi/12); the box is in the frame of
// the matrix, a point p of the set lying at p * matrix.
void fitOrientedBox(int count, const void* points, int stride, SBox* box, CMatrix* matrix);

void clearWord(uint32_t* word);

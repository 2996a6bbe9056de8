// Random directions and rotations drawn from the engine's random generator.
#include "engine/base/math/random_geometry.h"

#include <cmath>

#include "engine/base/core/random.h"
#include "engine/base/math/quat.h"
#include "engine/base/math/trig.h"
#include "engine/base/math/xform.h"

// Turns a direction by random angles, either by separate yaw and pitch or about one random axis.
// Both functions consume the shared generator in a fixed order, so reordering draws changes later
// results.
SVector3* randomDeflect(SVector3* out, const SVector3& d, float pitchRange, float yawRange) {
  float yaw = randomSignedUnit() * yawRange;
  float pitch = randomSignedUnit() * pitchRange;
  float sy, cy, sp, cp;
  fastSinCos(yaw, &sy, &cy);
  fastSinCos(pitch, &sp, &cp);
  SVector3 r;
  if (d.x != 0.0f || d.z != 0.0f) {
    float h = std::sqrt(d.x * d.x + d.z * d.z);
    // Tilting changes the horizontal length from h to h*cp + d.y*sp; k is the ratio of the two,
    // hence the separate branch for h = 0.
    float k = cp + d.y * sp / h;
    r = {(d.z * sy + d.x * cy) * k, d.y * cp - h * sp, (d.z * cy - d.x * sy) * k};
  } else {
    r = {sy * (d.y * sp), d.y * cp, cy * (d.y * sp)};
  }
  *out = r;
  return out;
}

SVector3* randomRotate(SVector3* out, const SVector3& v, float largestAngle) {
  if (largestAngle <= 0.0f) {
    *out = v;
    return out;
  }
  float qx = randomSignedUnit();
  float qy = randomSignedUnit();
  float qz = randomSignedUnit();
  // The cross product with v makes the axis perpendicular to v.
  SVector3 axis = normalizedOrZero(cross({qx, qy, qz}, v));
  float angle = randomUnit() * largestAngle;
  SQuat q;
  quatFromAxisAngle(&q, axis, angle);
  SXform block;
  quatToBlock(&block, q);
  block.transformVector(out, v);
  return out;
}

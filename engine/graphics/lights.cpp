// The renderer front end's lights, fog amounts, projection with clip flags,
// visibility tests, clip mask, clip-edge interpolation and screen picking.
#include <algorithm>
#include <cmath>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/platform/debug.h"

namespace CMini3D {

using detail::gState;
using detail::kEye;
using detail::kLight0;
using detail::kSite;
using detail::top;

namespace {

// Camera coordinates of a point in the current geometry coordinates.
void toCamera(const SVector3& p, float out[3]) {
  // The eye is subtracted first, then each camera axis k is a dot product with column k of the
  // matrix (f[k], f[4+k], f[8+k]), as for a row vector.
  const float* f = top().f;
  float d[3] = {p.x - f[kEye], p.y - f[kEye + 1], p.z - f[kEye + 2]};
  for (int k = 0; k < 3; ++k) out[k] = d[0] * f[k] + d[1] * f[4 + k] + d[2] * f[8 + k];
}

// An index other than 0 or 1, negative ones included, falls to slot 2, so the offset computed from
// it stays inside the three light slots.
int lightSlot(int light) { return light == 0 || light == 1 ? light : 2; }

void lightDirectionOf(const matrixStackEntry& e, SVector3* unit, float* length, int light) {
  const float* d = e.f + kLight0 + 4 * lightSlot(light);
  SVector3 v{d[0], d[1], d[2]};
  float len = ::length(v);
  // A zero vector is handed back unchanged with length 0, which avoids dividing by zero; callers
  // can tell an unset light by that length.
  if (unit) *unit = len != 0.0f ? v / len : v;
  if (length) *length = len;
}

// The perspective or orthographic tests of transformVertex; `nearFlag` is the
// test that sets bit 16.
template <typename NearTest>
int sideFlags(const float c[3], NearTest nearFlag) {
  // In perspective the side planes are x = ±z and y = ±z, so no divide is needed: for (3, 0, 2), 3
  // > 2 sets the right flag. In orthographic mode the limits are a fixed ±1. Using |z| tests
  // points behind the eye against the mirrored volume, and the near test is what marks them as
  // behind.
  int flags = 0;
  float x = c[0], y = c[1], z = c[2];
  if (gState.orthographic) {
    if (x > 1) flags |= kClipRight;
    if (x < -1) flags |= kClipLeft;
    if (y > 1) flags |= kClipTop;
    if (y < -1) flags |= kClipBottom;
  } else {
    float az = std::fabs(z);
    if (x > az) flags |= kClipRight;
    if (x < -az) flags |= kClipLeft;
    if (y > az) flags |= kClipTop;
    if (y < -az) flags |= kClipBottom;
  }
  if (nearFlag(z)) flags |= kClipNear;
  return flags;
}

void project(const SVector3& p, transformedVertex* out) {
  float c[3];
  toCamera(p, c);
  out->x = c[0], out->y = c[1], out->z = c[2];
  // The near tests differ at the boundary: orthographic accepts z equal to nearClip, while
  // perspective flags it, and flags a NaN depth too because the comparison is negated.
  int flags;
  if (gState.orthographic)
    flags = sideFlags(c, [](float z) { return z < gState.nearClip; });
  else
    flags = sideFlags(c, [](float z) { return !(z > gState.nearClip); });
  out->clipFlags = flags;
  // For a flagged vertex rhw, sx and sy keep their former contents, so callers must look at
  // clipFlags before using them. The camera position above is written in either case, ready for
  // clipping.
  if (flags) return;
  out->rhw = 1.0f / c[2];
  if (gState.orthographic) {
    out->sx = gState.centreX + c[0] * gState.halfWidth;
    out->sy = gState.centreY + c[1] * gState.negHalfHeight;
  } else {
    // With centreX 240 and halfWidth 240, a point at x = 1, z = 2 lands at 240 + 240 / 2 = 360.
    // The vertical scale is stored already negated, so positive camera y goes up the screen.
    out->sx = gState.centreX + c[0] * gState.halfWidth / c[2];
    out->sy = gState.centreY + c[1] * gState.negHalfHeight / c[2];
  }
}

bool sphereVisible(const SVector3& centre, float r, float farLimit) {
  float c[3];
  toCamera(centre, c);
  // The radius widens the depth range at both ends, so a sphere that merely touches the near or
  // far limit still counts as visible.
  if (c[2] + r < gState.nearClip || c[2] - r > farLimit) return false;
  // x and y are divided by the projection factors before the plane tests, so that the radius can
  // be compared in the same units on all axes. Comparing with -r is a true distance test only
  // while the plane normals have unit length.
  float p[3] = {c[0] / gState.factorA, c[1] / gState.factorB, c[2]};
  for (const auto& plane : gState.planes)
    if (plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] < -r) return false;
  return true;
}

// These two undo the screen mapping of project(): with centre 240 and half width 240, sx = 360
// gives 0.5, which is x / z in perspective and x itself in orthographic mode.
float screenA(float sx) { return (sx - gState.centreX) / gState.halfWidth; }
float screenB(float sy) { return (sy - gState.centreY) / gState.negHalfHeight; }

SVector3 invRow(int r) { return {gState.inv[r][0], gState.inv[r][1], gState.inv[r][2]}; }

// t and the interpolated record for a side plane; `side` picks x or y and
// `sign` the plane's orientation (+1: axis = z, -1: axis = -z).
void clipEdge(const transformedVertex* a, const transformedVertex* b, transformedVertex* out, bool useY, float sign) {
  float av = useY ? a->y : a->x, bv = useY ? b->y : b->x;
  // ea and eb are zero on the plane and have opposite signs on its two sides. The ends must
  // straddle the plane; if both are equally far from it, the division below is by zero. With sign
  // +1, a at x = 0, z = 2 and b at x = 4, z = 2 give ea = 2, eb = -2 and t = 0.5, hence x = 2.
  float ea = a->z - sign * av, eb = b->z - sign * bv;
  float t = ea / (ea - eb);
  auto lerp = [t](float p, float q) { return p + t * (q - p); };
  out->z = lerp(a->z, b->z);
  // The clipped coordinate is taken from z instead of being interpolated, so rounding cannot leave
  // the new vertex slightly outside the plane it was cut on.
  if (useY) {
    out->y = sign * out->z;
    out->x = lerp(a->x, b->x);
  } else {
    out->x = sign * out->z;
    out->y = lerp(a->y, b->y);
  }
  // Attributes are blended linearly because this happens in camera space, before the perspective
  // divide. clipFlags, rhw, sx and sy are not written here; clipFlagsToScreen() works them out
  // from x, y and z.
  out->u = lerp(a->u, b->u);
  out->v = lerp(a->v, b->v);
  out->blue = lerp(a->blue, b->blue);
  out->green = lerp(a->green, b->green);
  out->red = lerp(a->red, b->red);
  out->alpha = lerp(a->alpha, b->alpha);
  out->fog = lerp(a->fog, b->fog);
  out->spare[0] = lerp(a->spare[0], b->spare[0]);
  out->spare[1] = lerp(a->spare[1], b->spare[1]);
}

}  // namespace

// ---- lights ----

void setAmbient(float red, float green, float blue) {
  gState.ambient[0] = red, gState.ambient[1] = green, gState.ambient[2] = blue;
  // The value is kept even without a device, so getAmbient() and lightVertex() work before one
  // exists.
  if (gState.device && gRenderApi.setAmbient) gRenderApi.setAmbient(gState.device, red, green, blue);
}

void setAmbientLevel(float v) { setAmbient(v, v, v); }

void getAmbient(float* red, float* green, float* blue) {
  if (red) *red = gState.ambient[0];
  if (green) *green = gState.ambient[1];
  if (blue) *blue = gState.ambient[2];
}

float getAmbientLevel() { return (gState.ambient[0] + gState.ambient[1] + gState.ambient[2]) * 0.33333334f; }

void setLightDirection(const SVector3& direction, int light) {
  // A zero direction stays zero, which switches the light off: isLightActive() then reports 0 and
  // lightVertex() adds nothing for it.
  SVector3 unit = normalizedOrZero(direction);
  // Directions live in the top matrix stack entry, not in global state, so they belong to that
  // entry, whereas light colours are shared by all entries.
  float* d = top().f + kLight0 + 4 * lightSlot(light);
  d[0] = unit.x, d[1] = unit.y, d[2] = unit.z;
  markTransformsDirty();
}

void getLightDirection(SVector3* unit, float* length, int light) { lightDirectionOf(top(), unit, length, light); }

void getBaseLightDirection(SVector3* unit, float* length, int light) {
  // Reads the bottom entry of the stack, so directions set on entries above it have no effect on
  // the result.
  lightDirectionOf(gState.stack[0], unit, length, light);
}

void setLightColor(int light, float red, float green, float blue) {
  if (light >= 0 && light < 3) {
    gState.lightRed[light] = red, gState.lightGreen[light] = green, gState.lightBlue[light] = blue;
  }
  if (gRenderApi.setLightColor) gRenderApi.setLightColor(light, red, green, blue);
}

void getLightColor(float* red, float* green, float* blue, int light) {
  int i = std::clamp(light, 0, 2);
  if (red) *red = gState.lightRed[i];
  if (green) *green = gState.lightGreen[i];
  if (blue) *blue = gState.lightBlue[i];
}

int isLightActive(int light) {
  if (light < 0 || light > 2) FATAL_ERROR(kSite, "CMini3D::isLightActive - Bad index");
  const float* d = top().f + kLight0 + 4 * light;
  return d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f;
}

void lightVertex(const litVertex* vertex, float out[4]) {
  // The output order is blue, green, red, alpha, the reverse of the red, green, blue order in
  // which ambient is stored.
  out[0] = gState.ambient[2];
  out[1] = gState.ambient[1];
  out[2] = gState.ambient[0];
  out[3] = gState.alpha;
  const float* f = top().f;
  for (int i = 0; i < 3; ++i) {
    const float* d = f + kLight0 + 4 * i;
    float k = vertex->nx * d[0] + vertex->ny * d[1] + vertex->nz * d[2];
    // Directions point the way the light travels, so a surface facing the light has a negative dot
    // product, and subtracting it adds light. Normal (0, 0, -1) with direction (0, 0, 1) gives k =
    // -1 and adds the light's full colour; surfaces turned away get nothing.
    if (k < 0) {
      out[0] -= gState.lightBlue[i] * k;
      out[1] -= gState.lightGreen[i] * k;
      out[2] -= gState.lightRed[i] * k;
    }
  }
  // Several lights can add up past 1, so the colours are capped. Alpha is left as it was set.
  for (int c = 0; c < 3; ++c) out[c] = std::min(out[c], 1.0f);
}

void setExtraLight(const SVector3& direction, float lead, float red, float green, float blue) {
  gState.extraLightDirection = direction;
  gState.cacheBits &= ~detail::kCacheExtraLight;
  if (gRenderApi.setExtraLight) gRenderApi.setExtraLight(gState.cacheBits, lead, red, green, blue);
}

void setExtraLightColor(const SVector3& direction, uint32_t rgb) {
  // The bytes are taken as 0xRRGGBB and scaled to 0..1, so 0x80 becomes 128 / 255, about 0.502.
  // The top byte is ignored.
  setExtraLight(direction, 0.0f, static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f);
}

const SVector3* getLocalExtraLight() {
  // Transformed on first use and then reused while the cache bit is set. Code that changes the
  // world-to-local matrix must clear this bit, or the old vector is returned. The pointer refers
  // to shared state, so a later recalculation changes what it shows.
  if (!(gState.cacheBits & detail::kCacheExtraLight)) {
    transformPointMatrix4(&gState.extraLightLocal, gState.extraLightDirection, *getWorldToLocal());
    gState.cacheBits |= detail::kCacheExtraLight;
  }
  return &gState.extraLightLocal;
}

// ---- fog ----

float getFogAmount(const SVector3& p) {
  float d = getDepth(p);
  // Fog rises in a straight line between the two depths: with start 10, end 110 and scale 0.01,
  // depth 60 gives 0.5. Both ends are handled first, so the scale is used only strictly between
  // them.
  if (d <= gState.fogStart) return 0.0f;
  if (d >= gState.fogEnd) return gState.fogMax;
  return (d - gState.fogStart) * gState.fogScale;
}

void fogVertex(transformedVertex* v) {
  if (!fogEnable) {
    v->fog = 0.0f;
    return;
  }
  // Takes the camera depth already in the vertex, so transformVertex() or projectPoint() must have
  // run first. A clipped vertex works too, since its z is filled in as well.
  float d = v->z, amount;
  if (d <= gState.fogStart)
    amount = 0.0f;
  else if (d >= gState.fogEnd)
    amount = gState.fogMax;
  else
    amount = (d - gState.fogStart) * gState.fogScale;
  v->fog = std::min(std::max(amount, 0.0f), gState.fogMax);
}

// ---- projection and visibility ----

void transformVertex(const SVector3* position, transformedVertex* out) { project(*position, out); }
void projectPoint(const SVector3& p, transformedVertex* out) { project(p, out); }

int getClipFlags(const SVector3& p) {
  float c[3];
  toCamera(p, c);
  return sideFlags(c, [](float z) { return z < gState.nearClip; });
}

int getClipFlagsFog(const SVector3& p) {
  float c[3];
  toCamera(p, c);
  // Here the fog end acts as the far plane: what lies at or beyond it has the full fog amount, and
  // is flagged as too far.
  int flags = sideFlags(c, [](float z) { return z <= gState.nearClip; });
  if (c[2] >= gState.fogEnd) flags |= kClipFar;
  return flags;
}

int getClipFlagsWide(const SVector3& p) {
  float c[3];
  toCamera(p, c);
  // Dividing x and y by 4 makes the side limits four times as wide. A point at x = 3, z = 1 is
  // tested as 0.75 and passes, while getClipFlags() in perspective flags it on the right.
  float x = c[0] / 4, y = c[1] / 4, az = std::fabs(c[2]);
  int flags = 0;
  if (az < x) flags |= kClipRight;
  if (x < -az) flags |= kClipLeft;
  if (az < y) flags |= kClipTop;
  if (y < -az) flags |= kClipBottom;
  if (c[2] < gState.nearClip) flags |= kClipNear;
  return flags;
}

int isBehindCamera(const SVector3& p) { return getDepth(p) <= 0.0f ? kClipNear : 0; }

float getDepth(const SVector3& p) {
  float c[3];
  toCamera(p, c);
  return c[2];
}

int isSphereVisible(const SVector3& centre, float radius) { return sphereVisible(centre, radius, gState.farClip); }

int isSphereVisibleFog(const SVector3& centre, float radius) { return sphereVisible(centre, radius, gState.fogEnd); }

void clipFlagsToScreen(transformedVertex* v) {
  int flags = 0;
  if (v->x > v->z) flags |= kClipRight;
  if (v->x < -v->z) flags |= kClipLeft;
  if (v->y > v->z) flags |= kClipTop;
  if (v->y < -v->z) flags |= kClipBottom;
  // The side tests use plain z, so a point behind the eye can set opposite flags at once; the near
  // bit added here, and the early return, keep it away from the divide below.
  if (!(v->z > 0.0f)) {
    v->clipFlags = flags | kClipNear;
    return;
  }
  v->clipFlags = flags;
  if (flags) return;
  v->rhw = 1.0f / v->z;
  v->sx = gState.centreX + v->x * gState.halfWidth / v->z;
  v->sy = gState.centreY + v->y * gState.negHalfHeight / v->z;
}

float projectRadius(const SVector3* p, float radius) {
  if (gState.orthographic) return radius * gState.factorB * 240.0f;
  float depth = p ? getDepth(*p) : getDepth(SVector3{0, 0, 0});
  // Depth is held at nearClip or more, so a point near or behind the eye gives a large but bounded
  // size. A null p measures at the origin of the current coordinates.
  return radius * gState.factorB * 240.0f / std::max(depth, gState.nearClip);
}

float unprojectRadius(const SVector3* p, float length) {
  float base = length / (gState.factorB * -gState.negHalfHeight);
  if (gState.orthographic) return base;
  float depth = p ? getDepth(*p) : getDepth(SVector3{0, 0, 0});
  return base * std::max(depth, gState.nearClip);
}

void rotateFromCamera(const SVector3& v, SVector3* out) {
  // Multiplies by the transpose of the matrix toCamera() uses, without the eye offset. That undoes
  // its rotation only as far as the matrix columns are perpendicular and of unit length.
  const float* f = top().f;
  *out = {v.x * f[0] + v.y * f[1] + v.z * f[2], v.x * f[4] + v.y * f[5] + v.z * f[6],
          v.x * f[8] + v.y * f[9] + v.z * f[10]};
}

// ---- screen to world ----

void unprojectPoint(SVector3* out, float sx, float sy) {
  // Gives the world point at camera depth 1 under the screen position, as the third row is added
  // once, unscaled.
  float a = screenA(sx), b = screenB(sy);
  *out = invRow(0) * a + invRow(1) * b + invRow(2) + gState.eye;
}

void unprojectPointDepth(const SVector3& screen, SVector3* out) {
  float a = screenA(screen.x), b = screenB(screen.y), z = screen.z;
  // In perspective the sideways offset grows with depth: a = 0.5 at z = 10 is 5 units across. In
  // orthographic mode it is the same at every depth.
  if (gState.orthographic)
    *out = invRow(0) * a + invRow(1) * b + invRow(2) * z + gState.eye;
  else
    *out = invRow(0) * (a * z) + invRow(1) * (b * z) + invRow(2) * z + gState.eye;
}

void cameraToWorld(const SVector3& c, SVector3* out) {
  cameraToWorldDirection(c, out);
  *out = *out + gState.eye;
}

void cameraToWorldDirection(const SVector3& c, SVector3* out) {
  *out = invRow(0) * c.x + invRow(1) * c.y + invRow(2) * c.z;
}

void getPickRay(SVector3* origin, SVector3* direction, float sx, float sy) {
  float a = screenA(sx), b = screenB(sy);
  SVector3 d;
  // Orthographic rays are parallel, so the origin moves with the screen position and the direction
  // is fixed. Perspective rays all start at the eye and only the direction changes.
  if (gState.orthographic) {
    *origin = gState.eye + invRow(0) * a + invRow(1) * b;
    d = invRow(2);
  } else {
    *origin = gState.eye;
    d = invRow(0) * a + invRow(1) * b + invRow(2);
  }
  *direction = normalizedOrZero(d);
}

// ---- clip mask ----

void clearClipMask() {
  gState.clipMask = 0;
  if (gState.device && gRenderApi.setClipMask) gRenderApi.setClipMask(0, gState.device);
}

void setFullClipMask() {
  gState.clipMask = 31;
  if (gState.device && gRenderApi.setClipMask) gRenderApi.setClipMask(31, gState.device);
}

int getClipMask() { return gState.clipMask; }

int clipBox(const SVector3& min, const SVector3& max) {
  const float* f = top().f;
  // `all` begins with every bit set and is ANDed over the corners, so a bit survives only if all
  // eight corners lie outside that same plane. `mask` gathers the planes that at least one corner
  // crosses.
  int mask = 0, all = ~0;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i pick min or max for each axis, so i = 5 is the corner (max.x, min.y,
    // max.z).
    float p[3] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    float c[3];
    for (int k = 0; k < 3; ++k) c[k] = p[0] * f[k] + p[1] * f[4 + k] + p[2] * f[8 + k] + f[12 + k];
    float x = c[0], y = c[1], z = c[2];
    int depthFlags = (z < gState.nearClip ? kClipNear : 0) | (z > gState.farClip ? kClipFar : 0);
    int exact = depthFlags | (z < x ? kClipRight : 0) | (x < -z ? kClipLeft : 0) | (z < y ? kClipTop : 0) |
                (y < -z ? kClipBottom : 0);
    // Rejection uses the exact side planes but the mask uses planes four times as wide, so a box
    // slightly over the screen edge is not marked for side clipping.
    float wx = x / 4, wy = y / 4;
    int wide = depthFlags | (z < wx ? kClipRight : 0) | (wx < -z ? kClipLeft : 0) | (z < wy ? kClipTop : 0) |
               (wy < -z ? kClipBottom : 0);
    mask |= wide;
    all &= exact;
  }
  gState.clipMask = mask;
  // A rejected box returns before the device is told, so only boxes worth drawing change the
  // device's mask; the stored one is already updated.
  if (all) return 0;
  if (gState.device && gRenderApi.setClipMask) gRenderApi.setClipMask(mask, gState.device);
  return 1;
}

// ---- clip-edge interpolation ----

void clipEdgeX(const transformedVertex* a, const transformedVertex* b, transformedVertex* out) {
  // Cuts at the plane x = z; the three below cut at x = -z, y = z and y = -z.
  clipEdge(a, b, out, false, 1.0f);
}
void clipEdgeNegX(const transformedVertex* a, const transformedVertex* b, transformedVertex* out) {
  clipEdge(a, b, out, false, -1.0f);
}
void clipEdgeY(const transformedVertex* a, const transformedVertex* b, transformedVertex* out) {
  clipEdge(a, b, out, true, 1.0f);
}
void clipEdgeNegY(const transformedVertex* a, const transformedVertex* b, transformedVertex* out) {
  clipEdge(a, b, out, true, -1.0f);
}

}  // namespace CMini3D

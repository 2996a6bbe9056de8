// The renderer front end's transform core: viewport, projection factors, clip
// planes, camera, the five-entry matrix stack and the derived matrices.
#include <cmath>
#include <cstring>

#include "engine/base/math/trig.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/platform/debug.h"

namespace CMini3D {

using detail::gState;
using detail::kSite;
using detail::top;

namespace detail {

// Keeps the viewport, projection factors, camera and matrix stack in gState and derives the other
// matrices from them. A stack entry holds a rotation whose x and y columns carry the projection
// factors, plus the eye in that entry's local space. The camera setters write the top entry, and
// the push functions build a new one from it. Changes to the transform mark it dirty and drop the
// cached matrices, so flushTransforms sends the top entry before a draw and the getters rebuild on
// demand. Set the projection before the camera matrix, and the camera position before the world
// origin.
void rebuildEntry(matrixStackEntry& e) {
  float* f = e.f;
  // The translation row is minus the eye run through the rotation, so the eye itself lands on the
  // origin. With an unrotated, unscaled entry and the eye at (0, 0, 5) the row is (0, 0, -5), and
  // a point at z 7 gets depth 2.
  for (int k = 0; k < 3; ++k) {
    float t = 0;
    for (int r = 0; r < 3; ++r) t += f[kEye + r] * f[4 * r + k];
    f[12 + k] = -t;
  }
  f[3] = f[7] = f[11] = 0;
  f[15] = 1;
  // Dividing by the current factors gives the plain rotation only if the entry was built with
  // those same factors.
  for (int r = 0; r < 4; ++r) {
    f[kUnscaled + 4 * r + 0] = f[4 * r + 0] / gState.factorA;
    f[kUnscaled + 4 * r + 1] = f[4 * r + 1] / gState.factorB;
    f[kUnscaled + 4 * r + 2] = f[4 * r + 2];
    f[kUnscaled + 4 * r + 3] = f[4 * r + 3];
  }
  f[kUnscaled + 15] = 1;
}

// Clearing all the bits also drops the projector matrices, which are built on the local to world
// matrix.
void invalidateTransforms() {
  gState.transformsDirty = true;
  gState.cacheBits = 0;
}

}  // namespace detail

namespace {

using detail::kEye;
using detail::kLight0;

// Converting NaN or an out-of-range float to int is undefined in C++, so NaN gives 0 and large
// values are clamped. 2147483520 is the largest float below 2 to the power 31.
int truncToInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Opposite directions sit side by side, so index i and i ^ 1 point opposite ways.
const SVector3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

SVector3 cross3(const float a[3], const float b[3]) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The plane through the eye and two corners of the unscaled frustum.
void sidePlane(float out[4], const float c1[3], const float c2[3]) {
  // The eye is the origin here, so the corner c1 is itself a direction in the plane and the
  // distance term is zero. Swapping the two corners flips the normal.
  float d1[3] = {c1[0], c1[1], c1[2]};
  float d2[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
  SVector3 n = normalizedOrZero(cross3(d1, d2));
  out[0] = n.x, out[1] = n.y, out[2] = n.z;
  out[3] = -(n.x * 0 + n.y * 0 + n.z * 0);
}

// A push of a new top: its depth is checked before anything is written.
matrixStackEntry& newTop() {
  if (gState.depth + 1 >= detail::kStackEntries) FATAL_ERROR(kSite, "Matrix overflow");
  matrixStackEntry& o = gState.stack[gState.depth];
  matrixStackEntry& n = gState.stack[gState.depth + 1];
  // The copy lets a push write just what differs, as pushTranslation does. The depth is not
  // advanced here; finishPush or pushMatrix must do it.
  if (&n != &o) n = o;
  return n;
}

// The depth has to advance first, because the rebuild works on the new top.
void finishPush() {
  ++gState.depth;
  detail::rebuildEntry(top());
  detail::invalidateTransforms();
}

// The columns of r are the local axes in parent space. The eye, the vectors at kLight0 and the
// rotation are all re-expressed in those axes, and finishPush then derives the translation row.
void pushRotated(const float r[9], const SVector3& position) {
  const matrixStackEntry o = top();
  matrixStackEntry& n = newTop();
  // With the local x axis along the parent's y and the local y axis along its negative x, an eye 2
  // units along the parent's x from position becomes (0, -2, 0).
  float d[3] = {o.f[kEye] - position.x, o.f[kEye + 1] - position.y, o.f[kEye + 2] - position.z};
  for (int k = 0; k < 3; ++k) n.f[kEye + k] = d[0] * r[k] + d[1] * r[3 + k] + d[2] * r[6 + k];
  // These vectors are turned but not moved, so position plays no part.
  for (int l = 0; l < 3; ++l) {
    const float* ol = o.f + kLight0 + 4 * l;
    for (int k = 0; k < 3; ++k) n.f[kLight0 + 4 * l + k] = ol[0] * r[k] + ol[1] * r[3 + k] + ol[2] * r[6 + k];
  }
  // The parent's columns already carry the projection factors, so the new rows inherit them
  // without scaling again.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) n.f[4 * i + k] = r[i] * o.f[k] + r[3 + i] * o.f[4 + k] + r[6 + i] * o.f[8 + k];
  finishPush();
}

}  // namespace

// ---- viewport and projection ----

void setViewport(float x0, float y0, float x1, float y1) {
  // Quads still pending in the fonts were placed for the old viewport and must be drawn before it
  // changes.
  flushAllFonts();
  x0 *= screenScale, y0 *= screenScale, x1 *= screenScale, y1 *= screenScale;
  gState.vx0 = x0, gState.vy0 = y0, gState.vx1 = x1, gState.vy1 = y1;
  gState.halfWidth = (x1 - x0) / 2;
  float halfHeight = (y1 - y0) / 2;
  gState.negHalfHeight = -halfHeight;
  gState.centreX = x0 + gState.halfWidth;
  gState.centreY = y0 + halfHeight;
  gState.bx0 = truncToInt(x0);
  gState.by0 = truncToInt(y0);
  // The integer bounds include their last pixel: 0 to 640 at scale 1 is stored as 0 to 639.
  gState.bx1 = truncToInt(x1) - 1;
  gState.by1 = truncToInt(y1) - 1;
  // The size is the difference of the truncated edges, so viewports sharing an edge meet exactly.
  // Edges 0.5 and 3.2 give a width of 3, where truncating the difference would give 2.
  if (gState.device && gRenderApi.setViewport)
    gRenderApi.setViewport(truncToInt(x0), truncToInt(y0), truncToInt(x1) - truncToInt(x0),
                           truncToInt(y1) - truncToInt(y0));
}

void getViewport(float* x0, float* y0, float* x1, float* y1) {
  if (x0) *x0 = gState.vx0 / screenScale;
  if (y0) *y0 = gState.vy0 / screenScale;
  if (x1) *x1 = gState.vx1 / screenScale;
  if (y1) *y1 = gState.vy1 / screenScale;
}

void getViewportBounds(int* x0, int* y0, int* x1, int* y1) {
  if (x0) *x0 = gState.bx0;
  if (y0) *y0 = gState.by0;
  if (x1) *x1 = gState.bx1;
  if (y1) *y1 = gState.by1;
}

// The values are just stored; the back end receives them with the next setCameraMatrix.
void setClipPlanes(float nearClip, float farClip) {
  gState.nearClip = nearClip;
  gState.farClip = farClip;
}

void getClipPlanes(float* nearClip, float* farClip) {
  if (nearClip) *nearClip = gState.nearClip;
  if (farClip) *farClip = gState.farClip;
}

// A larger factor means a narrower view. Mode 1 fixes the horizontal factor and mode 2 the
// vertical one. Other modes act like mode 1 up to an aspect of 4:3; beyond that the vertical
// factor stays at its 4:3 value and the view widens. At 16:9 with zoom 1, a is 0.75 and b about
// 1.333.
void setFieldOfView(int mode, float zoom) {
  float aspect = getViewportAspect();
  float a, b;
  if (mode == 1) {
    a = zoom;
    b = zoom * aspect;
  } else if (mode == 2) {
    b = zoom;
    a = zoom / aspect;
  } else {
    a = aspect > 1.3333334f ? zoom * 1.3333334f / aspect : zoom;
    b = a * aspect;
  }
  setProjection(a, b);
}

// The multiplier is 1/18, so a value of 18 gives a zoom of 1.
void setFieldOfViewScaled(int mode, float value) { setFieldOfView(mode, value * 0.055555556f); }

// Stack entries keep the factors they were built with, so call setCameraMatrix afterwards; until
// then rebuildEntry would divide by factors the rotation does not contain. Neither factor may be
// zero.
void setProjection(float a, float b) {
  gState.factorA = a;
  gState.factorB = b;
  gState.invA = 1.0f / a;
  gState.invB = 1.0f / b;
}

void getProjection(float* a, float* b) {
  if (a) *a = gState.factorA;
  if (b) *b = gState.factorB;
}

float getDisplayAspect() {
  if (renderingToTexture || renderingToCubeMap || targetModeB) return 1.0f;
  return 1.7777778f;
}

// The width of one pixel relative to its height when the frame fills a 16:9 display: 1 at 1280 by
// 720, about 1.333 at 640 by 480.
float getPixelAspect() {
  if (renderingToTexture || renderingToCubeMap || targetModeB) return 1.0f;
  return getDisplayAspect() * static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
}

float getViewportAspect() { return (gState.vx1 - gState.vx0) / (gState.vy1 - gState.vy0) * getPixelAspect(); }

void setOrthographic(int word) { gState.orthographic = word; }
int getOrthographic() { return gState.orthographic; }

// ---- camera ----

void setCameraMatrix(const CMatrix* rotation) {
  const CMatrix& r = *rotation;
  r.getAngles(&gState.cameraAngles);
  gState.cameraRotation = r;
  matrixStackEntry& e = top();
  // Only the top entry is rewritten, while getWorldViewMatrix reads entry 0, so set the camera
  // with nothing pushed.
  float s[3][3];
  for (int row = 0; row < 3; ++row) {
    s[row][0] = r.m[3 * row + 0] * gState.factorA;
    s[row][1] = r.m[3 * row + 1] * gState.factorB;
    s[row][2] = r.m[3 * row + 2];
    for (int c = 0; c < 3; ++c) e.f[4 * row + c] = s[row][c];
  }
  // Adjugate over the determinant; a singular rotation is not caught.
  float det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
              s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  float id = 1.0f / det;
  // Inverts the scaled rotation, so it removes the camera and the projection factors in one step.
  // getLocalToWorld depends on it matching the entries on the stack.
  float(&inv)[3][3] = gState.inv;
  inv[0][0] = (s[1][1] * s[2][2] - s[1][2] * s[2][1]) * id;
  inv[0][1] = (s[0][2] * s[2][1] - s[0][1] * s[2][2]) * id;
  inv[0][2] = (s[0][1] * s[1][2] - s[0][2] * s[1][1]) * id;
  inv[1][0] = (s[1][2] * s[2][0] - s[1][0] * s[2][2]) * id;
  inv[1][1] = (s[0][0] * s[2][2] - s[0][2] * s[2][0]) * id;
  inv[1][2] = (s[0][2] * s[1][0] - s[0][0] * s[1][2]) * id;
  inv[2][0] = (s[1][0] * s[2][1] - s[1][1] * s[2][0]) * id;
  inv[2][1] = (s[0][1] * s[2][0] - s[0][0] * s[2][1]) * id;
  inv[2][2] = (s[0][0] * s[1][1] - s[0][1] * s[1][0]) * id;
  detail::rebuildEntry(e);
  detail::invalidateTransforms();

  float a = 1.0f / gState.factorA, b = 1.0f / gState.factorB;
  // The corners of the view at depth 1, named by the signs of x and y. Their order in the calls
  // below turns the normals into the view: with a = 1 the right plane's normal is about (-0.707,
  // 0, 0.707).
  const float pp[3] = {a, b, 1}, mp[3] = {-a, b, 1}, mm[3] = {-a, -b, 1}, pm[3] = {a, -b, 1};
  sidePlane(gState.planes[0], pm, pp);  // right
  sidePlane(gState.planes[1], mp, mm);  // left
  sidePlane(gState.planes[2], pp, mp);  // top
  sidePlane(gState.planes[3], mm, pm);  // bottom

  if (gState.device && gRenderApi.setProjection)
    gRenderApi.setProjection(gState.orthographic, gState.factorA, gState.factorB, gState.nearClip, gState.farClip);
}

void setCameraAngles(const SVector3& angles) {
  CMatrix r;
  r.setAngles(angles);
  setCameraMatrix(&r);
}

// The stack entries do not follow until setWorldOrigin is called.
void setCameraPosition(const SVector3& eye) { gState.eye = eye; }

// Geometry is then given relative to origin: with the eye at x 1005 and the origin at x 1000, the
// local eye is at x 5.
void setWorldOrigin(const SVector3& origin) {
  matrixStackEntry& e = top();
  e.f[kEye] = gState.eye.x - origin.x;
  e.f[kEye + 1] = gState.eye.y - origin.y;
  e.f[kEye + 2] = gState.eye.z - origin.z;
  detail::rebuildEntry(e);
  detail::invalidateTransforms();
}

SVector3 getCameraPosition() { return gState.eye; }
SVector3 getCameraAngles() { return gState.cameraAngles; }
CMatrix getCameraMatrix() { return gState.cameraRotation; }
SVector3 getLocalEye() { return {top().f[kEye], top().f[kEye + 1], top().f[kEye + 2]}; }
// Holds as the origin only while nothing is pushed, because a pushed entry's local eye may be
// rotated. The matrix getters use it at depth 0 alone.
SVector3 getWorldOrigin() { return gState.eye - getLocalEye(); }

// Combines the bottom entry's rotation with the full eye position, so it takes true world
// coordinates and not ones relative to the world origin.
void getWorldViewMatrix(SXform* out) {
  const float* v = gState.stack[0].f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out->m[r][c] = v[4 * r + c];
  const SVector3& e = gState.eye;
  for (int c = 0; c < 3; ++c) out->m[3][c] = -(e.x * v[c] + e.y * v[4 + c] + e.z * v[8 + c]);
}

void getWorldViewMatrixUnscaled(SMatrix44* out) {
  SXform x;
  std::memset(&x, 0, sizeof x);
  getWorldViewMatrix(&x);
  for (int r = 0; r < 4; ++r) {
    out->m[r][0] = x.m[r][0] / gState.factorA;
    out->m[r][1] = x.m[r][1] / gState.factorB;
    out->m[r][2] = x.m[r][2];
    out->m[r][3] = r == 3 ? 1.0f : 0.0f;
  }
}

void getInverseCameraRotation(float out[3][3]) { std::memcpy(out, gState.inv, sizeof gState.inv); }

// ---- matrix stack ----

void pushRotation(const CMatrix* rotation, const SVector3& position) { pushRotated(rotation->m, position); }

void pushAngles(const SVector3& angles, const SVector3& position) {
  // An exact zero angle takes sine 0 and cosine 1 without computing them.
  auto sinCos = [](float angle, float* s, float* c) {
    if (angle == 0.0f) {
      *s = 0.0f;
      *c = 1.0f;
    } else {
      fastSinCos(angle, s, c);
    }
  };
  float sx, cx, sy, cy, sz, cz;
  sinCos(angles.x, &sx, &cx);
  sinCos(angles.y, &sy, &cy);
  sinCos(angles.z, &sz, &cz);
  // Turns about z first, then x, then y, with the local axes in the columns as pushRotated
  // expects. A quarter turn about y alone points the local z axis along the parent's x.
  const float r[9] = {cy * cz + sy * sx * sz, sy * sx * cz - cy * sz, sy * cx, sz * cx, cz * cx, -sx,
                      cy * sx * sz - sy * cz, sz * sy + cy * sx * cz, cy * cx};
  pushRotated(r, position);
}

// Same derivation as pushRotated, but the axes are the rows of m and the position is its fourth
// row. The dot products invert the rotation only if the rows are perpendicular and of unit length.
void pushTransform(const SXform* m) {
  const matrixStackEntry o = top();
  matrixStackEntry& n = newTop();
  float d[3] = {o.f[kEye] - m->m[3][0], o.f[kEye + 1] - m->m[3][1], o.f[kEye + 2] - m->m[3][2]};
  for (int k = 0; k < 3; ++k) n.f[kEye + k] = d[0] * m->m[k][0] + d[1] * m->m[k][1] + d[2] * m->m[k][2];
  for (int l = 0; l < 3; ++l) {
    const float* ol = o.f + kLight0 + 4 * l;
    for (int k = 0; k < 3; ++k) n.f[kLight0 + 4 * l + k] = ol[0] * m->m[k][0] + ol[1] * m->m[k][1] + ol[2] * m->m[k][2];
  }
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      n.f[4 * i + k] = m->m[i][0] * o.f[k] + m->m[i][1] * o.f[4 + k] + m->m[i][2] * o.f[8 + k];
  finishPush();
}

void pushTranslation(const SVector3& position) {
  matrixStackEntry& n = newTop();
  n.f[kEye] -= position.x;
  n.f[kEye + 1] -= position.y;
  n.f[kEye + 2] -= position.z;
  finishPush();
}

// The entry replaces the copied top whole; its rotation must already contain the current
// projection factors. The parts derived from it are recomputed by finishPush.
void pushEntry(const matrixStackEntry* entry) {
  matrixStackEntry& n = newTop();
  n = *entry;
  finishPush();
}

// The duplicate describes the same transform, so nothing is rebuilt and the cached matrices stay
// valid.
void pushMatrix() {
  newTop();
  ++gState.depth;
}

void popMatrix() {
  if (gState.depth - 1 < 0) FATAL_ERROR(kSite, "Matrix underflow");
  --gState.depth;
  // The uncovered entry is still complete from its own setup, so nothing needs rebuilding.
  detail::invalidateTransforms();
}

const matrixStackEntry* getMatrixStackTop() { return &top(); }
const matrixStackEntry* getMatrixStackBottom() { return &gState.stack[0]; }
int getMatrixStackDepth() { return gState.depth; }

void markTransformsDirty() { gState.transformsDirty = true; }

// Sends the top entry once per change, so draws sharing a matrix do not send it again.
void flushTransforms() {
  if (!gState.transformsDirty) return;
  gState.transformsDirty = false;
  if (gState.device && gRenderApi.setTransforms) gRenderApi.setTransforms(&top());
}

// ---- derived matrices ----

const SMatrix44* getLocalToWorld() {
  if (gState.cacheBits & detail::kCacheLocalToWorld) return &gState.localToWorld;
  SMatrix44& m = gState.localToWorld;
  std::memset(&m, 0, sizeof m);
  // With nothing pushed, local space is the world shifted by its origin.
  if (gState.depth == 0) {
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
    SVector3 o = getWorldOrigin();
    m.m[3][0] = o.x, m.m[3][1] = o.y, m.m[3][2] = o.z;
  } else {
    const float* f = top().f;
    const float(&inv)[3][3] = gState.inv;
    // The entry takes local points to scaled camera space and inv turns them back to world axes.
    // The result is relative to the eye, so the eye is added to the last row.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        m.m[r][c] = f[4 * r] * inv[0][c] + f[4 * r + 1] * inv[1][c] + f[4 * r + 2] * inv[2][c];
    m.m[3][0] += gState.eye.x;
    m.m[3][1] += gState.eye.y;
    m.m[3][2] += gState.eye.z;
    m.m[3][3] = 1;
  }
  gState.cacheBits |= detail::kCacheLocalToWorld;
  return &m;
}

const SMatrix44* getWorldToLocal() {
  if (gState.cacheBits & detail::kCacheWorldToLocal) return &gState.worldToLocal;
  SMatrix44& m = gState.worldToLocal;
  if (gState.depth == 0) {
    std::memset(&m, 0, sizeof m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1;
    SVector3 o = getWorldOrigin();
    m.m[3][0] = -o.x, m.m[3][1] = -o.y, m.m[3][2] = -o.z;
  } else {
    invertMatrix4(&m, *getLocalToWorld());
  }
  gState.cacheBits |= detail::kCacheWorldToLocal;
  return &m;
}

void localToWorld(SVector3* out, const SVector3* in) { transformPointMatrix4(out, *in, *getLocalToWorld()); }
void worldToLocal(SVector3* out, const SVector3* in) { transformPointMatrix4(out, *in, *getWorldToLocal()); }

void setProjector(const SMatrix44* projector, const SMatrix44* bias) {
  // Maps x and y from -1..1 to 0..1 with y flipped, once divided by z: (1, 1, 1) becomes (1, 0, 1)
  // and (-1, -1, 1) becomes (0, 1, 1).
  static const SMatrix44 kDefaultBias{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0.5f, 0.5f, 1, 0}, {0, 0, 0, 1}}};
  SMatrix44 p = *projector;
  multiplyMatrix4(&gState.biasedProjector, p, bias ? *bias : kDefaultBias);
  gState.projector = p;
  // The local to world matrices do not depend on the projector and stay cached.
  gState.cacheBits &= ~(detail::kCacheLocalToProjector | detail::kCacheLocalToProjectorBiased);
}

const SMatrix44* getLocalToProjector() {
  if (!(gState.cacheBits & detail::kCacheLocalToProjector)) {
    SMatrix44 l = *getLocalToWorld();
    multiplyMatrix4(&gState.localToProjector, l, gState.projector);
    gState.cacheBits |= detail::kCacheLocalToProjector;
  }
  return &gState.localToProjector;
}

const SMatrix44* getLocalToProjectorBiased() {
  if (!(gState.cacheBits & detail::kCacheLocalToProjectorBiased)) {
    SMatrix44 l = *getLocalToWorld();
    multiplyMatrix4(&gState.localToProjectorBiased, l, gState.biasedProjector);
    gState.cacheBits |= detail::kCacheLocalToProjectorBiased;
  }
  return &gState.localToProjectorBiased;
}

const SVector3* getAxisDirection(int i) { return i >= 0 && i < 6 ? &kAxes[i] : nullptr; }

// An index outside 0 to 5 leaves out untouched.
void setAxisMatrix(int i, CMatrix* out) {
  if (const SVector3* d = getAxisDirection(i)) out->setDirection(*d);
}

}  // namespace CMini3D

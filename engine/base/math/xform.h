// SXform, the affine transform, and SMatrix44, the full 4x4 matrix. Both use
// row vectors: a point p becomes (p, 1) * M, the translation is row 3 and
// a * b applies a first. The rotation block of a model transform is the
// transpose of the CMatrix of the same rotation; that of a view transform is
// the CMatrix itself.
#pragma once
#include "engine/base/math/vector.h"

class CMatrix;

struct SMatrix44 {
  float m[4][4];
};
static_assert(sizeof(SMatrix44) == 64);

// Only the first three columns belong to the transform; the fourth float of
// each row is carried by copies and never read.
struct SXform {
  float m[4][4];

  void identity();
  // The block only; row 3 untouched.
  void identityRotation();
  void clearTranslation();
  void setRotationX(float angle);
  void setRotationY(float angle);
  void setRotationZ(float angle);
  void setTranslation(const SVector3& t);
  void setScale(float k);
  void setScaleXYZ(const SVector3& s);
  // Scales by s keeping the centre fixed.
  void setScaleAbout(const SVector3& s, const SVector3& centre);
  // Scales by k along the unit axis only.
  void setAxisScale(const SVector3& axis, float k);
  // Reflections across the planes x = d, y = d, z = d.
  void setMirrorX(float d);
  void setMirrorY(float d);
  void setMirrorZ(float d);
  // Reflection across the plane p.n = d.
  void setMirror(const SVector3& normal, float d);
  void setModel(const SVector3& position, const SVector3& angles);
  void setView(const SVector3& position, const SVector3& angles);
  void setModelFromMatrix(const SVector3& position, const CMatrix& c);
  void setViewFromMatrix(const SVector3& position, const CMatrix& c);
  void setModelFromDirection(const SVector3& position, const SVector3& direction);
  void setViewFromDirection(const SVector3& position, const SVector3& direction);

  // The same builders into fresh storage.
  static SXform makeRotationX(float angle);
  static SXform makeRotationY(float angle);
  static SXform makeRotationZ(float angle);
  static SXform makeTranslation(const SVector3& t);
  static SXform makeScale(float k);
  static SXform makeScaleXYZ(const SVector3& s);
  static SXform makeScaleAbout(const SVector3& s, const SVector3& centre);
  static SXform makeMirrorX(float d);
  static SXform makeMirrorY(float d);
  static SXform makeMirrorZ(float d);
  static SXform makeMirror(const SVector3& normal, float d);

  // out = a * b (a first); out may be a or b.
  static void multiply(SXform* out, const SXform& a, const SXform& b);
  // this = this * b.
  void multiplyBy(const SXform& b);
  SVector3* transformPoint(SVector3* out, const SVector3& p) const;
  void transformPoint(SVector3* p) const;
  // v * block, no translation.
  SVector3* transformVector(SVector3* out, const SVector3& v) const;
  float determinant() const;
  int isMirrored() const;
  // The twelve elements of the first three columns.
  int equals(const SXform& other) const;
  // Fatal when the block is exactly singular; out may be m.
  static void inverse(SXform* out, const SXform& m);
  void invert();
  SVector3* getTranslation(SVector3* out) const;
  SVector3* getInverseTranslation(SVector3* out) const;
  void transposeRotation();
  // Fast: rebuilt from rows 2 and 1; the old row 0 plays no part.
  void orthonormalize();
  // (c0.c1)^2 + (c0.c2)^2 + (c1.c2)^2 of the normalised columns.
  float orthogonalityError() const;
  // The nearest right-handed rotation, optionally keeping the column lengths.
  void orthonormalizeIterative(bool keepScale);
  // Inverses of setModel and setView; a per-column scale does not disturb them.
  SVector3* getAngles(SVector3* out) const;
  SVector3* getViewAngles(SVector3* out) const;
  // The block transposed (column-vector form), or element for element.
  void toMatrix(CMatrix* out) const;
  void toMatrixDirect(CMatrix* out) const;
  // Rotation by slerp, translation linear; scale and shear are lost.
  static void interpolate(SXform* out, const SXform& a, const SXform& b, float t);
  void swapBytes();
};
static_assert(sizeof(SXform) == 64);

// Placeholder for an operation never written: always fatal.
[[noreturn]] void xformNotWritten(...);

// out = a * b; out may be a or b.
void multiplyMatrix4(SMatrix44* out, const SMatrix44& a, const SMatrix44& b);
// Cofactors over the determinant, unchecked: a singular matrix gives
// non-finite elements. out may be m.
void invertMatrix4(SMatrix44* out, const SMatrix44& m);
void transposeMatrix4(SMatrix44* out, const SMatrix44& m);
// First three components of (p, 1) * m, without division by the fourth.
SVector3* transformPointMatrix4(SVector3* out, const SVector3& p, const SMatrix44& m);
// (v, 0) * m.
SVector3* transformVectorMatrix4(SVector3* out, const SVector3& v, const SMatrix44& m);
// v * m, all four components.
void transformVector4Matrix4(float out[4], const float v[4], const SMatrix44& m);

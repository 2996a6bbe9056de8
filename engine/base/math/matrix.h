// CMatrix, the engine's 3x3 rotation, and the process-wide point transform.
// Column-vector convention: a vector v of the matrix's own frame maps to M*v,
// so the columns are the frame's axes and column 2 is the forward direction.
#pragma once
#include "engine/base/math/vector.h"

struct SQuat;

class CMatrix {
 public:
  // m[3 * row + column].
  float m[9];

  // Ry(yaw) * Rx(pitch) * Rz(roll) from an angle triple.
  void setAngles(const SVector3& angles);
  // Pitch, yaw, roll; at pitch +-pi/2 the roll is 0 and the yaw carries both.
  SVector3* getAngles(SVector3* out) const;
  void identity();
  // In place; an exactly singular matrix is logged and fatal.
  void invert();
  // 1 when a row or column length or a row-pair dot product is off by more
  // than 0.01, else 0.
  int isNotOrthonormal() const;
  void transpose();
  // The matrix K with K*w = v x w.
  void setCrossProduct(const SVector3& v);
  // Any non-zero quaternion gives a pure rotation.
  void setQuaternion(const SQuat& q);
  void setQuaternionTransposed(const SQuat& q);
  // Not normalised; the sign the formulas give.
  SQuat* getQuaternion(SQuat* out) const;
  SQuat* getQuaternionTransposed(SQuat* out) const;
  // Element-wise float equality.
  int equals(const CMatrix& other) const;
  // 0 when a row of one dotted with the same row of the other is below
  // 1 - tolerance.
  int isNear(const CMatrix& other, float tolerance) const;
  // A frame whose forward axis is the direction, up axis upward.
  void setDirection(const SVector3& direction);
  // out = a * b; out may be a or b.
  static void multiply(CMatrix* out, const CMatrix& a, const CMatrix& b);
  // For matrices read from data of the other byte order.
  void swapBytes();
};
static_assert(sizeof(CMatrix) == 36);

// G = matrix, T = 0 (or the offset); the transposed form stores G = matrix^T,
// which applies the inverse of an orthonormal matrix.
void setGlobalTransform(const CMatrix& matrix);
void setGlobalTransformOffset(const CMatrix& matrix, const SVector3& offset);
void setGlobalTransformTransposed(const CMatrix& matrix);
// out = G*p + T; all zero until first set. out may be p.
SVector3* applyGlobalTransform(SVector3* out, const SVector3& point);
// out = G*v.
SVector3* applyGlobalRotation(SVector3* out, const SVector3& v);

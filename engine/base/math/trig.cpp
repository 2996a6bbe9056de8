// The engine's own sine and cosine and the small functions on angles.
#include "engine/base/math/trig.h"

#include <cmath>

namespace {

// The sine on [-pi/2, pi/2], always evaluated in this nested form.
float sinePoly(float u) {
  constexpr float C0 = -1.039461f;
  constexpr float C1 = 0.03973248f;
  constexpr float C2 = 1.914016f;
  constexpr float C3 = 1.035402f;
  constexpr float C4 = -0.03611523f;
  // The sum below is a^4 + a^3 + C2*a^2 + C3*a + C4, times u. Since a depends only on u squared,
  // the result is exactly odd: sinePoly(-u) = -sinePoly(u).
  float a = u * u * C1 + C0;
  float a2 = a * a;
  float a4 = a2 * a2;
  float t = a * C3 + C4;
  float s = a2 * (a + C2);
  return ((t + a4) + s) * u;
}

}  // namespace

void fastSinCos(float angle, float* sine, float* cosine) {
  // At most one turn is removed, so 5 becomes -1.2831855 and takes the first branch; larger
  // angles, angles below -pi/2 and NaN reach the library calls.
  float y = angle >= kThreeHalfPi ? angle - kTwoPi : angle;
  if (y >= -kHalfPi && y <= kHalfPi) {
    float s = sinePoly(y);
    *sine = s;
    *cosine = std::sqrt(1.0f - s * s);
  } else if (y >= kHalfPi && y <= kThreeHalfPi) {
    // sin(pi - y) = sin(y) folds this half turn onto the polynomial's range; the cosine is
    // negative here, hence the minus on the root.
    float s = sinePoly(kPi - y);
    *sine = s;
    *cosine = -std::sqrt(1.0f - s * s);
  } else {
    *sine = std::sin(y);
    *cosine = std::cos(y);
  }
}

float fastSin(float angle) {
  float y = angle >= kThreeHalfPi ? angle - kTwoPi : angle;
  if (y >= -kHalfPi && y <= kHalfPi) return sinePoly(y);
  if (y >= kHalfPi && y <= kThreeHalfPi) return sinePoly(kPi - y);
  return std::sin(y);
}

float fastCos(float angle) {
  float y = angle >= kThreeHalfPi ? angle - kTwoPi : angle;
  if (y >= -kHalfPi && y <= kHalfPi) {
    float s = sinePoly(y);
    return std::sqrt(1.0f - s * s);
  }
  if (y >= kHalfPi && y <= kThreeHalfPi) {
    float s = sinePoly(kPi - y);
    return -std::sqrt(1.0f - s * s);
  }
  return std::cos(y);
}

float wrapAnglePi(float angle) {
  if (std::fabs(angle) <= kPi) return angle;
  // Shifting by pi lets floor count whole turns for either sign: 4 gives 7.1416, less one turn
  // 0.8584, shifted back -2.2832.
  float t = angle + kPi;
  return (t - std::floor(t * kInvTwoPi) * kTwoPi) - kPi;
}

float wrapAngle2Pi(float angle) {
  float b = angle - std::trunc(angle * kInvTwoPi) * kTwoPi;
  // trunc leaves a negative angle negative, so -1 stays -1 here and the next correction makes it
  // 5.2832.
  if (b > kTwoPi) b -= kTwoPi;
  if (b < 0.0f) b += kTwoPi;
  return b;
}

SVector3* wrapAnglesPi(SVector3* out, const SVector3& in) {
  *out = {wrapAnglePi(in.x), wrapAnglePi(in.y), wrapAnglePi(in.z)};
  return out;
}

SVector3* wrapAngles2Pi(SVector3* out, const SVector3& in) {
  *out = {wrapAngle2Pi(in.x), wrapAngle2Pi(in.y), wrapAngle2Pi(in.z)};
  return out;
}

float approachValue(float target, float rate, float current, float dt) {
  // A step of rate * dt >= 1 would reach or overshoot the target, so it lands there directly.
  if (rate * dt >= 1.0f || rate <= 0.0f) return target;
  return current + (rate * (target - current)) * dt;
}

float approachAngle2Pi(float target, float rate, float current, float dt) {
  if (rate * dt >= 1.0f || rate <= 0.0f) return wrapAngle2Pi(target);
  // Wrapping the difference picks the shorter way: from 6 to 0.2 it is -5.8, wrapped to 0.4832, so
  // the angle rises through 2pi.
  return wrapAngle2Pi(current + (rate * wrapAnglePi(target - current)) * dt);
}

float approachAnglePi(float target, float rate, float current, float dt) {
  if (rate * dt >= 1.0f || rate <= 0.0f) return wrapAnglePi(target);
  return wrapAnglePi(current + (rate * wrapAnglePi(target - current)) * dt);
}

float limitAngle(float angle, float limit) {
  if (std::fabs(angle) <= limit) return angle;
  // An angle outside the limit may still be a small one plus whole turns: with limit 1, 6 wraps to
  // -0.2832 and is returned unclamped.
  float a = wrapAnglePi(angle);
  if (a < -limit) return -limit;
  if (a > limit) return limit;
  return a;
}

float angleAtan2(float y, float x) {
  // This also catches y = -0, for which atan2 would give -pi when x is negative.
  if (y == 0.0f) return x < 0.0f ? kPi : 0.0f;
  if (x == 0.0f) return y < 0.0f ? -kHalfPi : kHalfPi;
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

SVector3* directionToAngles(SVector3* out, const SVector3& d) {
  float pitch, yaw;
  if (d.x == 0.0f && d.z == 0.0f) {
    yaw = 0.0f;
    // A vertical direction has no yaw, so 0 is chosen; the zero vector also lands here and gets
    // pitch +pi/2.
    pitch = d.y > 0.0f ? -kHalfPi : kHalfPi;
  } else {
    // Doubles keep the squares of large floats from overflowing.
    double dx = d.x, dy = d.y, dz = d.z;
    yaw = static_cast<float>(std::atan2(dx, dz));
    pitch = static_cast<float>(-std::atan2(dy, std::sqrt(dx * dx + dz * dz)));
  }
  *out = {pitch, yaw, 0.0f};
  return out;
}

SVector3* anglesToDirection(SVector3* out, const SVector3& angles) {
  float sx, cx, sy, cy;
  fastSinCos(angles.x, &sx, &cx);
  fastSinCos(angles.y, &sy, &cy);
  *out = {sy * cx, -sx, cy * cx};
  return out;
}

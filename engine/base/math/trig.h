// The engine's own sine and cosine for 32-bit floats, and small functions on
// angles. Angles are radians; an angle triple is an SVector3 of pitch (x,
// positive turns forward toward -y), yaw (y) and roll (z).
#pragma once
#include "engine/base/math/vector.h"

// Nearest floats to the multiples of pi the engine reduces with.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;

// Polynomial on [-pi/2, 7pi/2] (error about 8.5e-6 at +-pi/2), the standard
// library elsewhere.
float fastSin(float angle);
// Derived from the polynomial sine through a square root, so less accurate
// where the cosine nears zero (0.00409 at pi/2).
float fastCos(float angle);
// One polynomial evaluation for both.
void fastSinCos(float angle, float* sine, float* cosine);

// Into [-pi, pi]; angles already there are returned unchanged.
float wrapAnglePi(float angle);
// Into [0, 2pi].
float wrapAngle2Pi(float angle);
SVector3* wrapAnglesPi(SVector3* out, const SVector3& in);
SVector3* wrapAngles2Pi(SVector3* out, const SVector3& in);

// One step of a first-order lag; the target itself once rate * dt reaches 1
// or the rate is not positive.
float approachValue(float target, float rate, float current, float dt);
// As approachValue, turning the shorter way; results wrapped into [0, 2pi]
// or [-pi, pi].
float approachAngle2Pi(float target, float rate, float current, float dt);
float approachAnglePi(float target, float rate, float current, float dt);

// The angle limited to [-limit, limit] (wrapped first when outside).
float limitAngle(float angle, float limit);

// The angle of (x, y) in (-pi, pi], exact on the axes; (0, 0) gives 0.
float angleAtan2(float y, float x);

// Pitch and yaw of a direction of any length; roll 0.
SVector3* directionToAngles(SVector3* out, const SVector3& direction);
// The unit forward direction of an angle triple (roll plays no part).
SVector3* anglesToDirection(SVector3* out, const SVector3& angles);

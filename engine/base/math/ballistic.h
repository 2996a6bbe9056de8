// Launch solutions for a projectile under constant gravity, y up. Elevations
// are radians above the horizontal, except where a pitch (positive downward)
// is said.
#pragma once
#include "engine/base/math/vector.h"

// The velocity that carries a body from start to target in flightTime under
// the downward pull gravity (> 0); a flight time <= 0 gives the unit direction.
SVector3* launchVelocity(SVector3* out, const SVector3& start, const SVector3& target, float flightTime, float gravity);
// launchVelocity with the time distance / speed and gravity 32; a missing or
// non-positive speed counts as a flight time of 0.
SVector3* launchVelocityForSpeed(SVector3* out, const SVector3& start, const SVector3& target, const float* speed);
// A launch velocity (gravity 32) whose elevation lies in [lowest, highest],
// found by a bounded search over the flight time; out holds the last one tried
// (out of range only when no flight time reaches the range).
SVector3* launchVelocityInAngleRange(SVector3* out, const SVector3& start, const SVector3& target, float lowest,
                                     float highest);
// Gravity 32. 1 and the pitch of the flatter trajectory when it lies in
// [lowest, highest]; else 0 and a clamped (or, out of reach, the straight-line)
// pitch.
int elevationForSpeed(const SVector3& start, const SVector3& target, float* pitch, float lowest, float highest,
                      float speed);
// Up to 20 random elevations in the range; 1 and the first solution whose
// speed and flight time lie within the limits, else 0. The vertical
// acceleration is signed (negative pulls down).
int aimRandomElevation(const SVector3& offset, SVector3* velocity, float* flightTime, float lowestSpeed,
                       float highestSpeed, float shortestTime, float longestTime, float lowestElevation,
                       float highestElevation, float verticalAcceleration);

// Random directions and rotations drawn from the engine's random generator.
#pragma once
#include "engine/base/math/vector.h"

// The direction turned by a random yaw in [-yawRange, yawRange] about the y
// axis and tilted by a random pitch in [-pitchRange, pitchRange] (positive
// lowers it), keeping its length. Two draws: yaw, then pitch.
SVector3* randomDeflect(SVector3* out, const SVector3& direction, float pitchRange, float yawRange);
// v turned by an angle in [0, largestAngle] about a random axis perpendicular
// to it; no draw and v itself when largestAngle <= 0. out may be v.
SVector3* randomRotate(SVector3* out, const SVector3& v, float largestAngle);

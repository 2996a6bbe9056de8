// Launch velocities and elevations for a projectile under constant gravity.
#include "engine/base/math/ballistic.h"

#include <cmath>

#include "engine/base/core/random.h"
#include "engine/base/math/trig.h"

namespace {
constexpr float kGravity = 32.0f;

float pitchOf(const SVector3& d) {
  SVector3 angles;
  directionToAngles(&angles, d);
  return angles.x;
}
}  // namespace

SVector3* launchVelocity(SVector3* out, const SVector3& start, const SVector3& target, float flightTime,
                         float gravity) {
  SVector3 d = target - start;
  float len = length(d);
  SVector3 u = len == 0.0f ? SVector3{0.0f, 0.0f, 0.0f} : d / len;
  if (flightTime <= 0.0f) {
    *out = u;
    return out;
  }
  float vy = gravity * flightTime * 0.5f + len * u.y / flightTime;
  float hx = u.x * len, hz = u.z * len;
  float hs = std::sqrt(hx * hx + hz * hz) / flightTime;
  float hl = std::sqrt(u.x * u.x + u.z * u.z);
  float dx = 0.0f, dz = 0.0f;
  if (hl > 0.0f) {
    dx = u.x / hl;
    dz = u.z / hl;
  }
  *out = {dx * hs, vy, dz * hs};
  return out;
}

SVector3* launchVelocityForSpeed(SVector3* out, const SVector3& start, const SVector3& target, const float* speed) {
  // A zero speed would make the flight time infinite and the result non-finite.
  float t = (speed && *speed > 0.0f) ? length(target - start) / *speed : 0.0f;
  return launchVelocity(out, start, target, t, kGravity);
}

SVector3* launchVelocityInAngleRange(SVector3* out, const SVector3& start, const SVector3& target, float lowest,
                                     float highest) {
  // A search over the flight time: the elevation grows with it. The starting
  // bracket [1, 10] is a guess, so it is widened past a bound that no flight
  // has confirmed yet; widening past a confirmed one would undo the bisection
  // and let the search cycle out of range.
  float t = 1.0f, prev = 1.0f, upper = 10.0f;
  bool prevConfirmed = false, upperConfirmed = false;
  for (int pass = 0; pass < 100; ++pass) {
    launchVelocity(out, start, target, t, kGravity);
    float h2 = out->x * out->x + out->z * out->z;
    float e = angleAtan2(out->y, h2 > 0.0f ? std::sqrt(h2) : 0.0f);
    if (e < lowest) {  // too flat: fly longer
      prev = t;
      prevConfirmed = true;
      if (upper - t <= 0.5f && !upperConfirmed) upper = t + 10.0f;
      t = t + (upper - t) * 0.5f;
    } else if (e > highest) {  // too steep: fly shorter
      upper = t;
      upperConfirmed = true;
      if (t - prev <= 0.5f && !prevConfirmed) {
        prev = 0.0f;
        prevConfirmed = true;
      }
      t = t - (t - prev) * 0.5f;
    } else {  // in range: try a shorter, flatter flight
      if (upper - prev <= 0.5f) break;
      upper = t;
      upperConfirmed = true;
      if (t <= prev) break;
      t = t - (t - prev) * 0.5f;
    }
  }
  return out;
}

int elevationForSpeed(const SVector3& start, const SVector3& target, float* pitch, float lowest, float highest,
                      float speed) {
  SVector3 d = target - start;
  float h = std::sqrt(d.x * d.x + d.z * d.z);
  float y = d.y;
  float v2 = speed * speed;
  float b = kGravity * y - v2;
  float disc = b * b - 1024.0f * (h * h + y * y);
  if (disc < 0.0f) {
    *pitch = pitchOf(d);
    return 0;
  }
  float root = std::sqrt(disc);
  float t1 = ((v2 - kGravity * y) + root) / 512.0f;
  float t2 = ((v2 - kGravity * y) - root) / 512.0f;
  float t = -1.0f;
  if (t1 >= 0.0f && t2 >= 0.0f) {
    t = std::sqrt(t1 < t2 ? t1 : t2);
  } else if (t1 >= 0.0f) {
    t = std::sqrt(t1);
  } else if (t2 >= 0.0f) {
    t = std::sqrt(t2);
  }
  float out;
  if (t >= 0.0f) {
    // A target at the start (or a zero speed straight down) has no angle to
    // find; level stands in for the 0/0.
    float vt = speed * t;
    float c = vt > 0.0f ? h / vt : 1.0f;
    out = c >= 1.0f ? 0.0f : -std::acos(c);
    // The cosine alone cannot tell a downward launch from an upward one; the
    // vertical speed y/T + (g/2)T does.
    if (t > 0.0f && y / t + 16.0f * t < 0.0f) out = -out;
  } else {
    out = pitchOf(d);
  }
  if (out < lowest) {
    *pitch = lowest;
    return 0;
  }
  if (out > highest) {
    *pitch = highest;
    return 0;
  }
  *pitch = out;
  return t >= 0.0f ? 1 : 0;
}

int aimRandomElevation(const SVector3& offset, SVector3* velocity, float* flightTime, float lowestSpeed,
                       float highestSpeed, float shortestTime, float longestTime, float lowestElevation,
                       float highestElevation, float verticalAcceleration) {
  const SVector3& d = offset;
  float h = std::sqrt(d.x * d.x + d.z * d.z);
  if (h <= 0.0f) return 0;
  if (std::fabs(d.y) <= 0.0f) return 0;
  float e0 = static_cast<float>(std::atan2(static_cast<double>(d.y), static_cast<double>(h)));
  float emin = lowestElevation, emax = highestElevation;
  if (emin < -kPi) emin = -kPi;
  if (emax > kPi) emax = kPi;
  if (emax < emin || emax < e0) return 0;
  if (emin < e0) emin = e0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    float theta = emin + (static_cast<float>(randomStep()) * (emax - emin)) * 0x1p-31f;
    float s, c;
    fastSinCos(theta, &s, &c);
    float dd = d.y * c - s * h;
    float k = dd * verticalAcceleration * c;
    if (k <= 0.0f) continue;
    float t = -dd * 1.41421f / std::sqrt(k);
    if (t <= 0.0f || t < shortestTime || t > longestTime) continue;
    float hs = h / t;
    float vy = hs * s / c;
    float v = std::sqrt(hs * hs + vy * vy);
    if (v < lowestSpeed || v >= highestSpeed) continue;
    if (velocity) *velocity = {(hs * d.x) / h, vy, (hs * d.z) / h};
    if (flightTime) *flightTime = t;
    return 1;
  }
  return 0;
}

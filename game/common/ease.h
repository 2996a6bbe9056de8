// Easing of a 16.16 value (a velocity, a speed, a timer) towards a target, or
// its decay towards 0, by a fixed part of the gap each frame. The forms differ
// only in how that part rounds, and each motion keeps the rounding it was made
// with: a floored part (an arithmetic shift) stops short on one side, at least
// one unit or a part rounded away from zero arrives from either side.
#pragma once
#include <cstdint>

#include "game/common/wrap.h"

// v / n rounded away from zero (n > 0).
inline int32_t Div_away(int32_t v, int32_t n) {
  const int32_t q = v / n;
  return v % n == 0 ? q : q + (v > 0 ? 1 : -1);
}

// v moved 1/2^shift of the gap: the step is the gap shifted right, floored,
// so from below v stays up to 2^shift - 1 short of the target.
inline int32_t Ease_floor(int32_t v, int32_t target, int shift) { return Add32(v, Sub32(target, v) >> shift); }

// The same, with a step of at least one unit while v is not there: it
// arrives from either side.
inline int32_t Ease_floor_min1(int32_t v, int32_t target, int shift) {
  const int32_t d = Sub32(target, v);
  int32_t step = d >> shift;
  if (step == 0 && d != 0) step = d > 0 ? 1 : -1;
  return Add32(v, step);
}

// v moved 1/n of the gap, the step rounded away from zero, so it arrives and
// the approach from below mirrors the one from above.
inline int32_t Ease_away(int32_t v, int32_t target, int32_t n) { return Add32(v, Div_away(Sub32(target, v), n)); }
// v less 1/2^shift of itself, that part floored: a positive v stays up to
// 2^shift - 1 above 0, a negative one comes to rest at 0.
inline int32_t Decay_floor(int32_t v, int shift) { return Sub32(v, v >> shift); }
// v less 1/n of itself, that part rounded away from zero: it comes to rest at 0.
inline int32_t Decay_away(int32_t v, int32_t n) { return Sub32(v, Div_away(v, n)); }

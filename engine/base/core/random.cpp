// The engine's 31-bit linear congruential random numbers and the draws made from them.
#include "engine/base/core/random.h"

#include <cmath>

// One shared word drives all the draws: randomStep advances it, two helpers scale it to a float,
// and the integer, weighted and vector draws build on those. Changing how many draws a function
// makes shifts every later result.
uint32_t gRandomState = 0;

namespace {
constexpr float kUnitScale = 0x1p-31f;    // 4.656613e-10
constexpr float kSignedScale = 0x1p-30f;  // 9.313226e-10

float unitOf(uint32_t s) { return static_cast<float>(s) * kUnitScale; }
float signedUnitOf(uint32_t s) { return static_cast<float>(s) * kSignedScale - 1.0f; }
float rootOrZero(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }
}  // namespace

uint32_t randomStep() {
  gRandomState = (gRandomState * kRandomMul + kRandomAdd) & 0x7FFFFFFFu;
  return gRandomState;
}

float randomUnit() { return unitOf(randomStep()); }
float randomSignedUnit() { return signedUnitOf(randomStep()); }

int randomInt(int lo, int hi) {
  // The width in 64 bits: lo and hi far apart must not overflow before it
  // becomes a float.
  float width = static_cast<float>(static_cast<int64_t>(hi) - lo) + 0.99999f;
  // For 1 to 6 the width is 5.99999, so a draw of 0.5 gives 3.999995 and truncates to 3.
  float v = static_cast<float>(lo) + randomUnit() * width;
  double t = std::trunc(static_cast<double>(v));
  // Float rounding can push the value past either bound; comparing as double first keeps an
  // unrepresentable value out of the cast.
  if (t < lo) return lo;
  if (t >= hi) return hi;
  return static_cast<int>(t);
}

int randomWeightedIndex(int count, const float* weights) {
  if (count < 2 || !weights) return 0;
  float total = weights[0];
  int choice = 0;
  for (int i = 1; i < count; ++i) {
    float w = weights[i];
    if (w <= 0.0f) continue;
    total += w;
    // Weights 1, 1, 2: the last index wins with 2/4, and the first two keep 1/4 each.
    if (randomUnit() < w / total) choice = i;
  }
  return choice;
}

void randomInBall(float out[3]) {
  float r1 = randomSignedUnit();
  float r2 = randomSignedUnit();
  float r3 = randomSignedUnit();
  float x = r1 * r1 * r1;
  // Each axis is limited to what the earlier ones leave of the radius: x = 0.6 leaves 0.8 for y.
  float y = r2 * std::fabs(r2) * rootOrZero(1.0f - x * x);
  float z = r3 * rootOrZero(1.0f - x * x - y * y);
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void randomUnitVector(float out[3]) {
  float r1 = randomSignedUnit();
  float r2 = randomSignedUnit();
  float u = randomUnit();
  float x = r1;
  float y = r2 * rootOrZero(1.0f - x * x);
  float z = rootOrZero(1.0f - x * x - y * y);
  // The root is never negative, so the third draw picks the half.
  if (u < 0.5f) z = -z;
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// Texel fetching, filtering and the texture functions, over a decoded
// TextureState. Colours are 0xAABBGGRR throughout.
#pragma once
#include <cstdint>

#include "handheld/ge/state.h"

namespace hh::ge {

// Exact x / 255 rounded, for x up to 255 * 255.
inline uint32_t div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// floor() as an int, with NaN and huge values held to +-2^24.
inline int floorToInt(float f) {
  if (!(f >= -16777216.0f)) f = -16777216.0f;
  if (f > 16777216.0f) f = 16777216.0f;
  int i = static_cast<int>(f);
  return i > f ? i - 1 : i;
}

// A texel coordinate wrapped (repeat) or clamped into a level of that size.
inline int wrap(int x, int size, bool clamp) {
  if (clamp) return x < 0 ? 0 : (x >= size ? size - 1 : x);
  return x & (size - 1);
}

// The filter weight of f between texel i and i + 1, in 1/256, at most 255.
inline uint32_t fraction256(float f, int i) {
  float d = (f - static_cast<float>(i)) * 256.0f;
  if (!(d > 0.0f)) return 0;
  return d >= 255.0f ? 255u : static_cast<uint32_t>(d);
}

// One texel of a level; x and y already wrapped into it.
uint32_t fetchTexel(const TextureState& t, const TexLevel& l, int x, int y);

// Texels of a row, nearest filtering, x = (u >> 16) + wrap for u = u0 + i * du
// (16.16 fixed point, level texels).
void fetchRowNearest(const TextureState& t, int level, int y, int64_t u0, int64_t du, int n, uint32_t* out);

// Whether a span needs its level of detail per pixel.
bool needsLod(const TextureState& t);

// Samples n texels at level-0 texel coordinates (u, v) with the filters and
// levels the state selects; lod is per pixel (null: lodConst for all).
// fast: the fast path's sampling (pixels of one level taken as spans, the
// span kernels), the same bytes; otherwise the reference's own loops.
void sampleSpan(const TextureState& t, const float* u, const float* v, const float* lod, float lodConst, int n,
                uint32_t* out, bool fast = false);

// The one level and filter a level of detail samples with; false when it
// blends two levels.
bool singleLevel(const TextureState& t, float lod, int& level, bool& linear);

// log2(sqrt(rho2)): the level of detail from the squared texel step per pixel.
float lodFromRho2(float rho2);

// Combines fragment colours with texels by the texture function, in place.
void applyTextureFunction(const TextureState& t, uint32_t* color, const uint32_t* texel, int n);
// The same for one fragment colour shared by the whole span.
void applyTextureFunctionConst(const TextureState& t, uint32_t color, uint32_t* texelInOut, int n);

}  // namespace hh::ge

// The per-fragment end of the rasterizer: alpha test, depth range and depth
// test, blending, dithering and the store into the frame buffer, one span of
// a row at a time.
#pragma once
#include <cstdint>

#include "handheld/ge/state.h"

namespace hh::ge {

constexpr int kMaxSpan = 1024;

// a against b by an alpha or depth test function (test::k…).
inline bool passesTest(int func, int a, int b) {
  switch (func) {
    case test::kNever: return false;
    case test::kAlways: return true;
    case test::kEqual: return a == b;
    case test::kNotEqual: return a != b;
    case test::kLess: return a < b;
    case test::kLessEqual: return a <= b;
    case test::kGreater: return a > b;
    default: return a >= b;
  }
}

// Fragments at x0 .. x0 + n - 1 of row y, inside the clip rectangle, with
// colours 0xAABBGGRR. z may be null when no depth is tested or written and no
// range check is asked for.
void writeSpan(const RenderState& rs, int y, int x0, int n, const uint32_t* color, const uint16_t* z, bool checkRange);

// A row of a sprite whose 8-bit texels are read at u0 + i * du (16.16, no
// wrapping needed) and shown through their palette colours unchanged, into a
// state with rs.fast set: texel, test, blend and store in one pass.
void writeIndexedRow5650(const RenderState& rs, const TextureState& t, const uint8_t* texels, int64_t u0, int64_t du,
                         int y, int x0, int n);

// Clear mode: colour, stencil and depth as the clear bits select.
void writeClearSpan(const RenderState& rs, int y, int x0, int n, uint32_t color, uint16_t z);

// What a clear makes of a pixel of the target: (pixel & keep) | put, in the
// target's 16 or 32 bits.
struct ClearWord {
  uint32_t keep, put;
};
ClearWord clearWord(const RenderState& rs, uint32_t color);

}  // namespace hh::ge

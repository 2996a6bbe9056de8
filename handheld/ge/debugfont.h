// The graphics library's built-in debug font: 8x8 cells for ASCII 32..126.
#pragma once
#include <cstdint>

namespace hh::ge {

constexpr int kGlyphSize = 8;

// Eight rows of the glyph, top first; bit x of a row is column x. Characters
// outside 32..126 show as '?'.
const uint8_t* debugGlyph(char c);

}  // namespace hh::ge

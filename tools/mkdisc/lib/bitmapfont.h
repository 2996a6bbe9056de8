// Bitmap font writer: the text file in "data" that places each glyph in the
// font's texture (the same name with the extension "tif", stored in "art" as
// ".tex"), and a texture with the glyph cells painted in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/tex.h"

namespace mkdisc {

struct FontGlyph {
  int code = 0;
  int x = 0, y = 0, width = 0, height = 0, yOffset = 0;
  // Version 1 only: texture coordinates of the corners (version 2 derives
  // them from the rectangle and the texture's size).
  float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
};

struct BitmapFont {
  int version = 2;  // 1 or 2
  int charSpacing = 1, lineHeight = 12, lineGap = 2, shadowX = 2, shadowY = 1;
  // Version 1: the glyph lines cover first..last; codes without a glyph get a
  // zero line. Version 2: one line per glyph, in order.
  int firstCode = 32, lastCode = 127;
  std::vector<FontGlyph> glyphs;
};

// Throws std::invalid_argument for a version other than 1 or 2; in version 1
// for a glyph outside first..last; in version 2 for a code that cannot start
// a token (0, white space) or lies outside 1..255.
std::string writeBitmapFont(const BitmapFont& font);

// A font of solid cells: glyph i is widths[i] x height for codes[i], laid out
// left to right in rows of a width x height texture with one texel between
// cells (throws std::invalid_argument when they do not fit). Version-1
// coordinates are filled in too.
BitmapFont blockFont(const std::vector<int>& codes, const std::vector<int>& widths, int height, int texWidth,
                     int texHeight, int version = 2);
// An 8888 texture (format 29) of the font: every glyph cell opaque white,
// the rest transparent black.
TexImage fontTexture(const BitmapFont& font, int texWidth, int texHeight);

}  // namespace mkdisc

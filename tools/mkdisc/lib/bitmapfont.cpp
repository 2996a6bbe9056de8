// Writing bitmap fonts: the glyph placement text and the texture.
#include "tools/mkdisc/lib/bitmapfont.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace mkdisc {
namespace {

// Holds one line of at most 511 characters, since snprintf cuts off what is longer; meant for the
// short number lines below, not for free text.
std::string format(const char* f, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, f, args...);
  return line;
}

bool canStartToken(int code) { return code >= 1 && code <= 255 && code != ' ' && !(code >= 9 && code <= 13); }

}  // namespace

// Both versions share the two header lines. Version 1 then writes the code range and one line per
// code in it, so a line's position tells its code; version 2 starts each line with the code
// itself.
std::string writeBitmapFont(const BitmapFont& font) {
  if (font.version != 1 && font.version != 2) throw std::invalid_argument("bitmap font: version must be 1 or 2");
  std::string out = "// bitmap font\n";
  out += format("%d\n", font.version);
  out += "// charSpacing, lineHeight, lineGap, shadowX, shadowY\n";
  out += format("%d,%d,%d,%d,%d\n", font.charSpacing, font.lineHeight, font.lineGap, font.shadowX, font.shadowY);
  if (font.version == 1) {
    std::map<int, const FontGlyph*> byCode;
    for (const FontGlyph& g : font.glyphs) {
      if (g.code < font.firstCode || g.code > font.lastCode)
        throw std::invalid_argument("bitmap font: glyph " + std::to_string(g.code) + " outside first..last");
      // The map points into font.glyphs, which does not change during the call. When a code occurs
      // twice, the later glyph wins.
      byCode[g.code] = &g;
    }
    out += "// first, last\n";
    out += format("%d,%d\n", font.firstCode, font.lastCode);
    const FontGlyph none;
    for (int code = font.firstCode; code <= font.lastCode; ++code) {
      auto it = byCode.find(code);
      const FontGlyph& g = it == byCode.end() ? none : *it->second;
      // Nine significant digits are enough to read a float back to the same value.
      out += format("%d,%d, %d,%d, %d, %.9g,%.9g, %.9g,%.9g\n", g.x, g.y, g.width, g.height, g.yOffset,
                    static_cast<double>(g.uLeft), static_cast<double>(g.vTop), static_cast<double>(g.uRight),
                    static_cast<double>(g.vBottom));
    }
    return out;
  }
  for (const FontGlyph& g : font.glyphs) {
    if (!canStartToken(g.code))
      throw std::invalid_argument("bitmap font: code " + std::to_string(g.code) + " cannot start a version-2 token");
    // The code goes out as the raw byte, not as a number: code 65 starts the line with "A".
    out += static_cast<char>(g.code);
    out += format(" %d, %d, %d, %d, %d\n", g.x, g.y, g.width, g.height, g.yOffset);
  }
  return out;
}

BitmapFont blockFont(const std::vector<int>& codes, const std::vector<int>& widths, int height, int texWidth,
                     int texHeight, int version) {
  if (codes.size() != widths.size()) throw std::invalid_argument("blockFont: one width per code");
  if (texWidth <= 0 || texHeight <= 0) throw std::invalid_argument("blockFont: empty texture");
  BitmapFont font;
  font.version = version;
  font.lineHeight = height;
  // Cells start one texel in from the left and top edges, and every step adds one more texel as a
  // gap.
  int x = 1, y = 1;
  int lowest = 255, highest = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int w = widths[i];
    // The extra 1 keeps a free texel at the right edge. With a texture 16 wide and cells 6 wide,
    // cells land at x = 1 and 8; the third would need 15 + 6 + 1 = 22, so it starts a new row.
    if (x + w + 1 > texWidth) {
      x = 1;
      y += height + 1;
    }
    // Tested after the wrap, so it catches a cell wider than a whole row as well as a row past the
    // bottom. With height 12 in a texture 32 high, rows fit at y = 1 and 14, but not at 27.
    if (w + 2 > texWidth || y + height + 1 > texHeight)
      throw std::invalid_argument("blockFont: the glyphs do not fit the texture");
    FontGlyph g;
    g.code = codes[i];
    g.x = x;
    g.y = y;
    g.width = w;
    g.height = height;
    g.uLeft = static_cast<float>(x) / static_cast<float>(texWidth);
    g.vTop = static_cast<float>(y) / static_cast<float>(texHeight);
    g.uRight = static_cast<float>(x + w) / static_cast<float>(texWidth);
    g.vBottom = static_cast<float>(y + height) / static_cast<float>(texHeight);
    font.glyphs.push_back(g);
    lowest = std::min(lowest, g.code);
    highest = std::max(highest, g.code);
    x += w + 1;
  }
  // Without codes the font keeps its default range of 32 to 127.
  if (!codes.empty()) {
    font.firstCode = lowest;
    font.lastCode = highest;
  }
  return font;
}

TexImage fontTexture(const BitmapFont& font, int texWidth, int texHeight) {
  std::vector<uint32_t> colors(static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight), 0);
  // Parts of a cell outside the texture are clipped, so a font placed by hand cannot write past
  // the colour array.
  for (const FontGlyph& g : font.glyphs)
    for (int y = g.y; y < g.y + g.height; ++y)
      for (int x = g.x; x < g.x + g.width; ++x)
        if (x >= 0 && y >= 0 && x < texWidth && y < texHeight)
          colors[static_cast<size_t>(y) * texWidth + x] = 0xFFFFFFFFu;
  return texFromColors(29, texWidth, texHeight, colors);
}

}  // namespace mkdisc

// Loading bitmap fonts and measuring, wrapping and drawing text with them.
#include "engine/graphics/bitmapfont.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/scan.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/graphics/osfont.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace {

// Loads glyph tables from font files, measures text with them and draws it in one of two ways.
// With a render device ready, glyphs become quads in the font's own vertex and index buffers and
// appear only when flush hands the batch to CMini3D; otherwise their texels are blended straight
// into the screen rows. Loading allocates those buffers and enters the font in a shared table,
// through which flushAllFonts reaches the pending batches. A delegate font, when switched on,
// takes over from the glyph table in drawText and flush.
constexpr const char* kSite = "engine/graphics/font";
constexpr int kFormatBuffer = 4096;

// Kept dense: entries 0 to gFontCount - 1 are set, so loops over the count need no null test.
CBitFont* gFonts[CBitFont::kMaxFonts] = {};
int32_t gFontCount = 0;

void textureNameFor(char* out, size_t size, const char* fileName) {
  std::snprintf(out, size, "%s", fileName);
  char* dot = std::strrchr(out, '.');
  const char* slash = std::strrchr(out, '/');
  const char* backslash = std::strrchr(out, '\\');
  // A dot before the last slash belongs to a folder, not an extension: "a.b/small" becomes
  // "a.b/small.tif", while "a/small.fnt" becomes "a/small.tif".
  if (dot && (slash > dot || backslash > dot)) dot = nullptr;
  size_t keep = dot ? static_cast<size_t>(dot - out) : std::strlen(out);
  std::snprintf(out + keep, size - keep, ".tif");
}

bool validCode(int code) { return code >= 0 && code <= 255; }

}  // namespace

void flushAllFonts() {
  for (int32_t i = 0; i < gFontCount; ++i) gFonts[i]->flush();
}

int32_t registeredFontCount() { return gFontCount; }
CBitFont* registeredFont(int32_t index) { return index >= 0 && index < gFontCount ? gFonts[index] : nullptr; }

CBitFont::CBitFont() : vertexBlock(nullptr), indices(nullptr), useDelegate(0), delegate(nullptr) {
  reset();
  // reset() leaves baseSize alone, so it gets its first value here.
  baseSize = 12.0f;
}

CBitFont::~CBitFont() {
  // Owned by the font, and deleted before release(), whose reset() would lose the pointer.
  delete delegate;
  delegate = nullptr;
  release();
}

// Only forgets the buffer pointers; release() frees the blocks before calling it.
void CBitFont::reset() {
  std::memset(glyphs, 0, sizeof glyphs);
  std::memset(&texture, 0, sizeof texture);
  vertexBlock = nullptr;
  vertices = nullptr;
  indices = nullptr;
  vertexCount = indexCount = 0;
  maxGlyphWidth = maxGlyphHeight = 0;
  lineHeight = 0;
  charSpacing = 1;
  lineGap = 2;
  shadowOffsetX = 2;
  shadowOffsetY = 1;
  useDelegate = 0;
  delegate = nullptr;
  depth = 0.0f;
  inverseDepth = 0.0f;
  scale = 1.0f;
}

void CBitFont::release() {
  // Leaves the table first, so that flushAllFonts can't reach a font whose buffers are gone. Does
  // nothing for a font that was never loaded.
  unregisterFont();
  heapFree(vertexBlock);
  heapFree(indices);
  float keepBase = baseSize;
  reset();
  baseSize = keepBase;
}

void CBitFont::registerFont() {
  for (int32_t i = 0; i < gFontCount; ++i)
    if (gFonts[i] == this) return;  // loaded again: registered once, unregistered once
  if (gFontCount >= kMaxFonts) FATAL_ERROR(kSite, "Too many fonts");
  gFonts[gFontCount++] = this;
}

void CBitFont::unregisterFont() {
  for (int32_t i = 0; i < gFontCount; ++i)
    if (gFonts[i] == this) {
      // Closes the gap by moving later fonts down one place, which keeps the table dense and the
      // flush order unchanged.
      for (int32_t k = i + 1; k < gFontCount; ++k) gFonts[k - 1] = gFonts[k];
      gFonts[--gFontCount] = nullptr;
      return;
    }
}

void CBitFont::updateMaxGlyph() {
  maxGlyphWidth = maxGlyphHeight = 0;
  for (const Glyph& g : glyphs) {
    if (g.width > maxGlyphWidth) maxGlyphWidth = g.width;
    if (g.height > maxGlyphHeight) maxGlyphHeight = g.height;
  }
}

// ---- loading ----

bool CBitFont::parseVersion1(CInStream& stream, const char* fileName) {
  streamSkipLines(stream, 1);
  int first = 0, last = -1;
  if (streamScanf(stream, "%d,%d", &first, &last) != 2) return false;
  streamSkipLines(stream, 1);
  // The codes index the 256-entry glyph table.
  if (!validCode(first) || !validCode(last)) FATAL_ERROR(kSite, "%s is corrupt", fileName);
  for (int code = first; code <= last; ++code) {
    Glyph g{};
    // A glyph is stored only once its nine fields are read. On a short line the earlier glyphs
    // stay, and the rest keep the zeros load() gave them. Texture coordinates come ready-made from
    // the file here.
    if (streamScanf(stream, "%d,%d, %d,%d, %d, %f,%f, %f,%f", &g.x, &g.y, &g.width, &g.height, &g.yOffset, &g.uLeft,
                    &g.vTop, &g.uRight, &g.vBottom) != 9)
      return false;
    streamSkipLines(stream, 1);
    glyphs[code] = g;
  }
  return true;
}

// This format gives only pixel rectangles, so the texture has to be loaded at once to learn its
// size. If that fails, the glyphs stay zero and have no width.
void CBitFont::parseVersion2(CInStream& stream, const char* fileName) {
  char name[256];
  textureNameFor(name, sizeof name, fileName);
  STextureRef ref{};
  setTextureName(ref, name);
  String error;
  CStrList warnings;
  STextureInfo info{};
  if (!cacheTextureNow(ref, error, warnings) || !getTextureInfo(ref, &info) || info.width <= 0 || info.height <= 0)
    return;
  auto w = static_cast<float>(info.width), h = static_cast<float>(info.height);
  for (;;) {
    char token[64];
    Glyph g{};
    // The width 63 leaves room for the NUL in token. The first entry that doesn't give six fields
    // ends the table.
    if (streamScanf(stream, "%63s %d, %d, %d, %d, %d", token, &g.x, &g.y, &g.width, &g.height, &g.yOffset) != 6) break;
    streamSkipLines(stream, 1);
    // The code is the token's first byte, whatever its sign as a char.
    int code = static_cast<unsigned char>(token[0]);
    // Pixels become fractions of the texture: x 32 and width 16 in a texture 256 wide give 0.125
    // to 0.1875.
    g.uLeft = static_cast<float>(g.x) / w;
    g.vTop = static_cast<float>(g.y) / h;
    g.uRight = static_cast<float>(g.x + g.width) / w;
    g.vBottom = static_cast<float>(g.y + g.height) / h;
    glyphs[code] = g;
  }
}

// Can be called again on a loaded font: glyphs and buffers are replaced and the registration is
// kept. A missing file or a bad version is fatal.
int CBitFont::load(const char* fileName) {
  CInStreamRawFile stream;
  if (!stream.open("data", fileName, 0)) FATAL_ERROR(kSite, "Can't open %s", fileName);
  streamSkipLines(stream, 1);
  int version = 0;
  if (streamScanf(stream, "%d", &version) != 1 || (version != 1 && version != 2))
    FATAL_ERROR(kSite, "%s is corrupt", fileName);
  streamSkipLines(stream, 1);
  std::memset(glyphs, 0, sizeof glyphs);
  streamSkipLines(stream, 1);
  // Starts from the present values, so fields the line doesn't supply keep their old setting.
  int values[5] = {charSpacing, lineHeight, lineGap, shadowOffsetX, shadowOffsetY};
  int read = streamScanf(stream, "%d,%d,%d,%d,%d", &values[0], &values[1], &values[2], &values[3], &values[4]);
  charSpacing = values[0];
  lineHeight = values[1];
  lineGap = values[2];
  shadowOffsetX = values[3];
  shadowOffsetY = values[4];
  // Without all five metrics the glyph section isn't read; the font still loads, with empty
  // glyphs.
  if (read == 5) {
    streamSkipLines(stream, 1);
    if (version == 1)
      parseVersion1(stream, fileName);
    else
      parseVersion2(stream, fileName);
  }
  stream.close();
  setDepth(1.1f);
  // Has to follow the parsing, as it scans the finished glyph table.
  updateMaxGlyph();

  char name[256];
  textureNameFor(name, sizeof name, fileName);
  std::memset(&texture, 0, sizeof texture);
  setTextureName(texture, name);

  heapFree(vertexBlock);
  heapFree(indices);
  vertexBlock = heapAlloc(kVertexBlockBytes);
  indices = static_cast<uint16_t*>(heapAlloc(kIndexBlockBytes));
  if (!vertexBlock || !indices) FATAL_ERROR(kSite, "Out of memory");
  // Rounds up to a 32-byte boundary: 0x1004 becomes 0x1020. vertexBlock keeps the original
  // address, which is the one that must be freed.
  auto aligned = (reinterpret_cast<uintptr_t>(vertexBlock) + 31u) & ~uintptr_t{31};
  vertices = reinterpret_cast<screenVertex*>(aligned);
  vertexCount = indexCount = 0;
  registerFont();
  return 1;
}

// ---- measuring ----

float CBitFont::getCharWidth(int code) {
  if (!validCode(code)) return 0.0f;
  return static_cast<float>(glyphs[code].width) * scale;
}

int CBitFont::getCharBottom(int code) {
  if (!validCode(code)) return 0;
  // Distance from the line's top to the glyph's lower edge, scaled and then truncated: height 10
  // and offset 3 at scale 1.5 give 19.
  return static_cast<int>(static_cast<float>(glyphs[code].height + glyphs[code].yOffset) * scale);
}

int CBitFont::getCharYOffset(int code) {
  if (!validCode(code)) return 0;
  return static_cast<int>(static_cast<float>(glyphs[code].yOffset) * scale);
}

// In delegate mode the system font measures; its interface offers no
// measurement on this platform, so delegated text measures 0.
float CBitFont::getTextWidth(const char* text) {
  if (useDelegate) return 0.0f;
  float s = static_cast<float>(charSpacing) * scale;
  float widest = 0.0f;
  // Read as unsigned so that bytes above 127 index the upper half of the glyph table instead of
  // turning negative.
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    float w = 0.0f;
    for (; *p && *p != '\n'; ++p) w += getCharWidth(*p) + s;
    // Spacing goes between glyphs, not after the last: two glyphs 8 wide with spacing 1 at scale 1
    // give 9 + 9 - 1 = 17. The widest line is the result.
    if (w > 0.0f) w -= s;
    if (w > widest) widest = w;
    if (*p != '\n') break;
    ++p;
  }
  return static_cast<float>(static_cast<int>(widest));
}

// One line is as high as its lowest glyph bottom. With line feeds the glyphs don't matter:
// lineHeight 12, lineGap 4 and one feed give 12 + 16 = 28, and a trailing feed counts as a line
// too.
int CBitFont::getTextHeight(const char* text) {
  int feeds = 0;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++feeds;
  if (useDelegate && feeds == 0) return 0;
  float value;
  if (feeds == 0) {
    int bottom = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      if (getCharBottom(*p) > bottom) bottom = getCharBottom(*p);
    value = static_cast<float>(bottom);
  } else {
    value = static_cast<float>(lineHeight + feeds * (lineGap + lineHeight));
  }
  return static_cast<int>(value + 0.5f);
}

// ---- drawing ----

uint32_t CBitFont::batchColor(uint32_t color) const {
  // Scales the colour's alpha by the renderer's global alpha: 128 under a global 128 gives 128 *
  // 128 / 255 = 64. The three colour bytes pass unchanged.
  uint32_t alpha = (color >> 24) * static_cast<uint32_t>(CMini3D::getAlphaByte()) / 255u;
  return (color & 0x00FFFFFFu) | (alpha & 0xFF) << 24;
}

void CBitFont::appendQuad(float x0, float y0, const Glyph& g, uint32_t color) {
  // Makes room before anything is written, so a long text may send part of itself to the renderer
  // while it is still being laid out.
  if (vertexCount + 4 >= kBatchVertices || indexCount + 6 >= kBatchIndices) flush();
  // A font that isn't loaded has no buffers and draws nothing.
  if (!vertices || !indices) return;
  float x1 = x0 + static_cast<float>(g.width) * scale;
  float y1 = y0 + static_cast<float>(g.height) * scale;
  uint32_t c = batchColor(color);
  screenVertex* v = vertices + vertexCount;
  // Corners run from the top left to the right, down and back left; the index order below depends
  // on this.
  v[0] = {x0, y0, depth, inverseDepth, c, 0, g.uLeft, g.vTop};
  v[1] = {x1, y0, depth, inverseDepth, c, 0, g.uRight, g.vTop};
  v[2] = {x1, y1, depth, inverseDepth, c, 0, g.uRight, g.vBottom};
  v[3] = {x0, y1, depth, inverseDepth, c, 0, g.uLeft, g.vBottom};
  // Indices count from the start of the batch, which works because flush() passes the whole vertex
  // array and then starts again at 0. The two triangles 0-1-2 and 0-2-3 share a diagonal.
  auto n = static_cast<uint16_t>(vertexCount);
  uint16_t* i = indices + indexCount;
  i[0] = n;
  i[1] = static_cast<uint16_t>(n + 1);
  i[2] = static_cast<uint16_t>(n + 2);
  i[3] = n;
  i[4] = static_cast<uint16_t>(n + 2);
  i[5] = static_cast<uint16_t>(n + 3);
  vertexCount += 4;
  indexCount += 6;
}

// Returns the advance of the last line only, since a line feed puts the pen back at x. Unlike
// getTextWidth, it includes the spacing after the final glyph.
int CBitFont::drawTextBatched(const char* text, int x, int y, uint32_t color) {
  auto px = static_cast<float>(x), py = static_cast<float>(y);
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') {
      px = static_cast<float>(x);
      py += static_cast<float>(lineHeight + lineGap);
      continue;
    }
    if (*p == ' ') {
      px += static_cast<float>(getSpaceWidth() + charSpacing) * scale;
      continue;
    }
    const Glyph& g = glyphs[*p];
    appendQuad(px - 0.5f, py - 0.5f + static_cast<float>(g.yOffset), g, color);
    px += static_cast<float>(g.width) * scale + static_cast<float>(charSpacing) * scale;
  }
  return static_cast<int>(px - static_cast<float>(x));
}

int CBitFont::drawText(const char* text, int x, int y, uint32_t color, uint32_t shadowColor) {
  // The shadow goes first so that the text covers it. Passing 0 as its own shadow colour ends the
  // recursion, so a shadow colour of 0 means no shadow.
  if (shadowColor) drawText(text, x + shadowOffsetX, y + shadowOffsetY, shadowColor, 0);
  if (useDelegate) {
    for (const char* p = text;;) {
      COSFont::queueLine(delegate);
      COSFont::flush(delegate);
      const char* feed = std::strchr(p, '\n');
      if (!feed) break;
      p = feed + 1;
    }
    return 0;
  }
  // Batched text waits for a flush; the loop below draws at once and is used when there is no
  // device or the render API isn't ready.
  if (CMini3D::getDevice() && isRenderApiReady()) return drawTextBatched(text, x, y, color);
  int px = x, py = y;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\r') continue;
    if (*p == '\n') {
      px = x;
      py += lineHeight + lineGap;
      continue;
    }
    px += drawCharSoftware(*p, px, py, color, 0);
  }
  return px - x;
}

int CBitFont::drawTextAt(int x, int y, uint32_t color, uint32_t shadowColor, const char* text) {
  return drawText(text, x, y, color, shadowColor);
}

int CBitFont::drawTextRight(int rightX, int y, uint32_t color, uint32_t shadowColor, const char* text) {
  // rightX is the last pixel covered: width 10 at rightX 100 starts at 91 and fills 91 to 100.
  return drawText(text, rightX - static_cast<int>(getTextWidth(text)) + 1, y, color, shadowColor);
}

int CBitFont::drawTextCentred(int centreX, int y, uint32_t color, uint32_t shadowColor, const char* text) {
  return drawText(text, centreX - static_cast<int>(getTextWidth(text)) / 2, y, color, shadowColor);
}

int CBitFont::drawTextCentredBetween(int x0, int x1, int y, uint32_t color, uint32_t shadowColor, const char* text) {
  // Both ends are inclusive: between 0 and 99 a width of 20 starts at (99 - 20 + 1) / 2 = 40,
  // leaving 40 pixels on either side.
  return drawText(text, (x0 + x1 - static_cast<int>(getTextWidth(text)) + 1) / 2, y, color, shadowColor);
}

int CBitFont::drawTextCentredOnScreen(int y, uint32_t color, uint32_t shadowColor, const char* text) {
  int left, top, right, bottom;
  CMini3D::getViewportBounds(&left, &top, &right, &bottom);
  return drawTextCentredBetween(left, right, y, color, shadowColor, text);
}

// Declares text and args in the calling function, so it can be used once per function, and only in
// a variadic one whose last named parameter is the format. Longer results are cut to 4095
// characters.
#define KZ6_FORMAT_TEXT(format)                    \
  char text[kFormatBuffer];                        \
  va_list args;                                    \
  va_start(args, format);                          \
  std::vsnprintf(text, sizeof text, format, args); \
  va_end(args)

int CBitFont::drawTextAtf(int x, int y, uint32_t color, uint32_t shadowColor, const char* format, ...) {
  KZ6_FORMAT_TEXT(format);
  return drawTextAt(x, y, color, shadowColor, text);
}

int CBitFont::drawTextRightf(int rightX, int y, uint32_t color, uint32_t shadowColor, const char* format, ...) {
  KZ6_FORMAT_TEXT(format);
  return drawTextRight(rightX, y, color, shadowColor, text);
}

int CBitFont::drawTextCentredf(int centreX, int y, uint32_t color, uint32_t shadowColor, const char* format, ...) {
  KZ6_FORMAT_TEXT(format);
  return drawTextCentred(centreX, y, color, shadowColor, text);
}

int CBitFont::drawTextCentredBetweenf(int x0, int x1, int y, uint32_t color, uint32_t shadowColor, const char* format,
                                      ...) {
  KZ6_FORMAT_TEXT(format);
  return drawTextCentredBetween(x0, x1, y, color, shadowColor, text);
}

int CBitFont::drawTextCentredOnScreenf(int y, uint32_t color, uint32_t shadowColor, const char* format, ...) {
  KZ6_FORMAT_TEXT(format);
  return drawTextCentredOnScreen(y, color, shadowColor, text);
}

#undef KZ6_FORMAT_TEXT

// Queues one character and returns the pen advance in whole pixels. The fraction is dropped at
// each call, which drawTextBatched doesn't do: width 9 and spacing 1 at scale 1.25 return 12, not
// 12.5.
int CBitFont::drawCharBatched(int code, int x, int y, uint32_t color) {
  if (code == '\n' || code == '\r' || !validCode(code)) return 0;
  if (code == ' ') return static_cast<int>(static_cast<float>(getSpaceWidth() + charSpacing) * scale);
  const Glyph& g = glyphs[code];
  appendQuad(static_cast<float>(x) - 0.5f * scale, static_cast<float>(y) - 0.5f * scale + static_cast<float>(g.yOffset),
             g, color);
  return static_cast<int>(static_cast<float>(g.width + charSpacing) * scale);
}

// Returns the advance even when the glyph can't be drawn, so the caller's pen keeps its place.
// Only a code outside 0 to 255 gives 0.
int CBitFont::drawCharSoftware(int code, int x, int y, uint32_t color, uint32_t shadowColor) {
  if (!validCode(code)) return 0;
  const Glyph& g = glyphs[code];
  int advance = g.width + charSpacing;
  if (g.width <= 0 || g.height <= 0 || code == ' ') return advance;
  if (shadowColor) drawCharSoftware(code, x + shadowOffsetX, y + shadowOffsetY, shadowColor, 0);
  int left, top, right, bottom;
  CMini3D::getViewportBounds(&left, &top, &right, &bottom);
  int yy = y + g.yOffset;
  // Glyphs aren't clipped at the viewport: one that doesn't fit whole is left out. The bounds are
  // inclusive, so with right 99 and width 10 the last x accepted is 90.
  if (x < left || yy < top || x > right - g.width + 1 || yy > bottom - g.height + 1) return advance;
  const auto& state = CMini3D::detail::gState;
  if (CMini3D::screenBitDepth != 32 || !state.colorRows[0]) return advance;
  // The glyph's bitmap: the font texture's level 0, when its texels are in
  // memory and the glyph lies inside it.
  STextureEntry* entry = findTexture(texture);
  const BackEndTexture* record =
      entry && renderBackEnd().textureRecord ? renderBackEnd().textureRecord(entry->handle) : nullptr;
  if (!record || !record->pixels) return advance;
  int bytesPerTexel = record->format == kTexFormatPsp32                                                        ? 4
                      : record->format == kTexFormatPspPaletted32 || record->format == kTexFormatPspPaletted24 ? 1
                                                                                                               : 0;
  // An unhandled texel format has size 0 and is skipped. The rectangle test keeps the reads below
  // inside the texture.
  if (bytesPerTexel == 0 || g.x < 0 || g.y < 0 || g.x + g.width > record->width || g.y + g.height > record->height)
    return advance;
  auto alphaByte = static_cast<uint32_t>(CMini3D::getAlphaByte());
  for (int row = 0; row < g.height; ++row) {
    int sy = yy + row;
    // The viewport test doesn't tie the rows to the screen size, so each row is checked before its
    // pointer is used.
    if (sy < 0 || sy >= CMini3D::screenHeight || !state.colorRows[sy]) continue;
    auto* dest = reinterpret_cast<uint8_t*>(state.colorRows[sy]);
    // Texture rows are taken as packed, with no padding: row 2, column 5 of a texture 256 wide is
    // texel 517, byte 2068 at 4 bytes each.
    const uint8_t* src = record->pixels + (static_cast<size_t>(g.y + row) * record->width + g.x) * bytesPerTexel;
    for (int col = 0; col < g.width; ++col) {
      int sx = x + col;
      if (sx < 0 || sx >= CMini3D::screenWidth) continue;
      // Coverage is the texel's last byte: the fourth of a 4-byte texel, or the single byte of a
      // paletted one. The texel's colour isn't used; the text colour is.
      uint32_t coverage = src[col * bytesPerTexel + (bytesPerTexel - 1)];
      // Dividing by 256 tops out at 254, so 255 - a below stays positive. The alpha byte of the
      // colour argument plays no part here.
      uint32_t a = coverage * alphaByte / 256u;
      if (a == 0) continue;
      uint8_t* px = dest + sx * 4;
      for (int ch = 0; ch < 3; ++ch) {
        uint32_t c = (color >> (8 * ch)) & 0xFF;
        // Blends each of the low three bytes, leaving the fourth alone: colour 200 at a 128 over
        // 40 gives (25600 + 5080) / 256 = 119.
        px[ch] = static_cast<uint8_t>((c * a + px[ch] * (255u - a)) / 256u);
      }
    }
  }
  return advance;
}

void CBitFont::flush() {
  if (useDelegate) {
    COSFont::flush(delegate);
    return;
  }
  if (vertexCount > 0 && indexCount > 0) {
    selectFontTexture(0);
    // This can run in the middle of other drawing, for instance from appendQuad, so the renderer
    // settings changed here are saved and put back after the batch is sent.
    int blend = CMini3D::alphaBlend;
    int flags = CMini3D::baseRenderFlags;
    int fog = CMini3D::fogEnable;
    const void* current = CMini3D::getTexture();
    CMini3D::alphaBlend = 1;
    CMini3D::baseRenderFlags = 0;
    CMini3D::fogEnable = 0;
    CMini3D::setTexture(nullptr);
    CMini3D::clearClipMask();
    // Takes a triangle count, hence the division: one quad has 6 indices and makes 2 triangles.
    CMini3D::polyList(vertices, vertexCount, indices, indexCount / 3);
    CMini3D::alphaBlend = blend;
    CMini3D::baseRenderFlags = flags;
    CMini3D::fogEnable = fog;
    CMini3D::setTexture(current);
  }
  vertexCount = indexCount = 0;
}

// ---- size and state ----

void CBitFont::setSize(float pixels) {
  if (pixels < 0.0f) {
    debugPrintf("FONT: Negative size font.");
    pixels = 0.0f;
  }
  lineHeight = static_cast<int32_t>(pixels);
  // With a base size of 12, 24 pixels give scale 2, lineHeight 24 and lineGap 8. Both line values
  // are truncated here.
  scale = pixels / baseSize;
  lineGap = static_cast<int32_t>(pixels * 0.33333334f);
}

// The floor of 1.0 keeps the divisor in setSize() away from zero. The scale isn't recomputed, so
// set the base size before the size.
void CBitFont::setBaseSize(float pixels) {
  if (pixels <= 1.0f) {
    debugPrintf("FONT: Base font size is less than 1.0");
    pixels = 1.0f;
  }
  baseSize = pixels;
}

void CBitFont::setScale(float factor) {
  scale = factor;
  // Rounds to nearest, where setSize() truncates: factor 1.3 on base 12 is 15.6, which gives
  // lineHeight 16 here but 15 there.
  lineHeight = static_cast<int32_t>(std::floor(factor * baseSize + 0.5f));
  lineGap = static_cast<int32_t>(std::floor(factor * baseSize * 0.33333334f + 0.5f));
}

// z must not be 0, as its reciprocal is stored for the vertices. Quads already in the batch keep
// the depth they were given.
void CBitFont::setDepth(float z) {
  depth = z;
  inverseDepth = 1.0f / z;
}

void CBitFont::setYOffsets(int value, int firstCode, int lastCode) {
  // A negative lastCode means firstCode alone; the loop then limits the range to 0 to 255.
  if (lastCode < 0) lastCode = firstCode;
  for (int code = firstCode < 0 ? 0 : firstCode; code <= lastCode && code <= 255; ++code) glyphs[code].yOffset = value;
}

void CBitFont::doubleSize() {
  charSpacing *= 2;
  lineHeight *= 2;
  lineGap *= 2;
  shadowOffsetX *= 2;
  shadowOffsetY *= 2;
  // Entry 0 is left out, as a NUL ends a text and is never drawn from one. Texture coordinates are
  // fractions, so they stay, and the same image area is stretched over the larger quad.
  for (int code = 1; code < 256; ++code) {
    Glyph& g = glyphs[code];
    g.x *= 2;
    g.y *= 2;
    g.width *= 2;
    g.height *= 2;
  }
  updateMaxGlyph();
}

// Counts the object and its two buffers, but not the texture.
int CBitFont::getMemoryUsed() const {
  return static_cast<int>(sizeof *this) + (vertexBlock ? kVertexBlockBytes : 0) + (indices ? kIndexBlockBytes : 0);
}

void CBitFont::cacheTexture() {
  if (texture.name[0]) cacheTextureOrFail(texture);
}

void CBitFont::selectFontTexture(int stage) { selectTexture(texture, stage); }

// Takes ownership of the font and deletes a different earlier one. Passing the same pointer again
// only switches its use on or off, and a null font always switches it off.
void CBitFont::setDelegate(COSFont* font, bool use) {
  if (delegate != font) delete delegate;
  delegate = font;
  useDelegate = use && font ? 1 : 0;
}

int CBitFont::getDelegateCharWidth(int) { return 0; }

// The handheld's system font library, as the program uses it: one library
// instance, fonts found by style, per-character metrics and 4-bit glyph images
// drawn into the caller's buffer. Glyphs come from the host's font files
// (through FreeType): every system font draws from one chain of files, the
// first file that has a character giving it; a character none of them has is
// drawn as the replacement glyph, never refused; control characters (line
// feeds among them) draw nothing and have no size.
//
// Metrics marked "64" are in 1/64 pixel. A glyph image's pen is the top-left
// corner of the glyph's bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handheld/types.h"

using SceFontLibHandle = uint32_t;  // 0: none
using SceFontHandle = uint32_t;     // 0: none

using SceFontAllocFunction = void* (*)(void* userData, SceSize size);
using SceFontFreeFunction = void (*)(void* userData, void* block);

struct SceFontNewLibParams {
  void* userData;
  SceUInt32 numFonts;  // fonts open at once, at least 1
  void* cacheData;
  SceFontAllocFunction alloc;
  SceFontFreeFunction free;
  // File callbacks of the handheld's library: font files are the host's here,
  // so these are never called.
  void* openFunction;
  void* closeFunction;
  void* readFunction;
  void* seekFunction;
  void* errorFunction;
  void* ioFinishFunction;
};

constexpr uint16_t SCE_FONT_FAMILY_SANS_SERIF = 1;
constexpr uint16_t SCE_FONT_FAMILY_SERIF = 2;
constexpr uint16_t SCE_FONT_LANGUAGE_JAPANESE = 1;
constexpr uint16_t SCE_FONT_LANGUAGE_LATIN = 2;

struct SceFontStyle {
  float fontH, fontV;        // size in points
  float fontHRes, fontVRes;  // dots per inch; 0 takes the library's
  float fontWeight;
  uint16_t fontFamily;  // 0: any
  uint16_t fontStyle;
  uint16_t fontStyleSub;
  uint16_t fontLanguage;  // 0: any
  uint16_t fontRegion;
  uint16_t fontCountry;
  char fontName[64];
  char fontFileName[64];
  uint32_t fontAttributes;
  uint32_t fontExpire;
};
static_assert(sizeof(SceFontStyle) == 168);

struct SceFontInfo {
  // Largest values over the font's characters, in 1/64 pixel ...
  int32_t maxGlyphWidth64, maxGlyphHeight64, maxGlyphAscender64, maxGlyphDescender64;
  int32_t maxGlyphLeftX64, maxGlyphBaseY64, minGlyphCenterX64, maxGlyphTopY64;
  int32_t maxGlyphAdvanceX64, maxGlyphAdvanceY64;
  // ... and in pixels.
  float maxGlyphWidthF, maxGlyphHeightF, maxGlyphAscenderF, maxGlyphDescenderF;
  float maxGlyphLeftXF, maxGlyphBaseYF, minGlyphCenterXF, maxGlyphTopYF;
  float maxGlyphAdvanceXF, maxGlyphAdvanceYF;
  uint16_t maxGlyphWidth, maxGlyphHeight;  // whole pixels: the line height
  uint32_t charMapLength;
  uint32_t shadowMapLength;
  SceFontStyle fontStyle;
  uint8_t bitsPerPixel;  // 4
  uint8_t reserved[3];
};
static_assert(sizeof(SceFontInfo) == 264);
static_assert(offsetof(SceFontInfo, maxGlyphHeight) == 82);
static_assert(offsetof(SceFontInfo, fontStyle) == 92);

struct SceFontCharInfo {
  uint32_t bitmapWidth, bitmapHeight;  // pixels
  int32_t bitmapLeft;                  // pixels from the origin to the bitmap's left edge
  int32_t bitmapTop;                   // pixels from the baseline up to the bitmap's top edge
  int32_t width64, height64;           // the glyph's own size
  int32_t ascender64, descender64;     // the font's, at this size
  int32_t bearingX64, bearingY64;
  int32_t verticalBearingX64, verticalBearingY64;
  int32_t advanceX64, advanceY64;
  uint32_t reserved[2];
};

constexpr uint32_t SCE_FONT_PIXEL_4BIT = 0;  // 4 bits per pixel, the low nibble the left pixel

// A glyph image target: the caller's buffer and where the next glyph goes.
struct SceFontGlyphImage {
  uint32_t pixelFormat;
  int32_t penX, penY;  // 1/64 pixel: the top-left of the glyph's bitmap
  uint16_t bufWidth, bufHeight;
  uint16_t bytesPerLine;
  uint16_t reserved;
  void* buffer;
};

// Error codes of the font library (our own values, in its range).
namespace hh::err {
constexpr int kFontNoMemory = static_cast<int>(0x80460001u);
constexpr int kFontBadHandle = static_cast<int>(0x80460002u);
constexpr int kFontBadArgument = static_cast<int>(0x80460003u);
constexpr int kFontTooMany = static_cast<int>(0x80460004u);
constexpr int kFontNoFont = static_cast<int>(0x80460005u);  // no font file could be read
constexpr int kFontBadFormat = static_cast<int>(0x80460006u);
}  // namespace hh::err

SceFontLibHandle sceFontNewLib(const SceFontNewLibParams* params, int* errorCode);
// Closes the library's fonts that are still open.
int sceFontDoneLib(SceFontLibHandle lib);
// The index of the installed font nearest to the style.
int sceFontFindOptimumFont(SceFontLibHandle lib, const SceFontStyle* style, int* errorCode);
int sceFontGetNumFontList(SceFontLibHandle lib, int* errorCode);
SceFontHandle sceFontOpen(SceFontLibHandle lib, int index, int mode, int* errorCode);
int sceFontClose(SceFontHandle font);
int sceFontGetFontInfo(SceFontHandle font, SceFontInfo* info);
int sceFontGetCharInfo(SceFontHandle font, unsigned int charCode, SceFontCharInfo* info);
// Draws the glyph at the image's pen; pixels outside the buffer are dropped.
// Where glyphs overlap the stronger pixel stays.
int sceFontGetCharGlyphImage(SceFontHandle font, unsigned int charCode, SceFontGlyphImage* image);
// The same, dropping also the pixels outside the clip rectangle.
int sceFontGetCharGlyphImage_Clip(SceFontHandle font, unsigned int charCode, SceFontGlyphImage* image, int clipX,
                                  int clipY, int clipWidth, int clipHeight);
// Forgets the rendered glyphs the font keeps.
int sceFontFlush(SceFontHandle font);

namespace hh::font {

// The system font is 12 points at this resolution.
constexpr float kResolution = 96.0f;
constexpr float kPointSize = 12.0f;
// Drawn for characters that no font file has (the first file that has it).
constexpr unsigned kReplacementChar = 0xFFFD;

// The font files the system fonts draw from, in order: DejaVu Sans, then the
// first Japanese font installed.
std::vector<std::string> defaultFontFiles();
// Replaces the chain (tests); an empty list restores the default. Applies to
// fonts opened afterwards.
void setFontFiles(const std::vector<std::string>& files);
const std::vector<std::string>& fontFiles();

// Open libraries and fonts (tests check that everything is closed).
int openLibraryCount();
int openFontCount();
// Glyphs rendered by FreeType so far (not served from a font's cache).
uint64_t glyphsRendered();

}  // namespace hh::font

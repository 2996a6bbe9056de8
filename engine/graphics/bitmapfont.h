// Bitmap fonts: a texture of up to 256 glyphs and a text file placing each
// glyph in it. Text is batched into textured screen quads, or blended straight
// into a locked frame when no render back end is up. Loaded fonts register so
// the renderer can flush their pending quads (flushAllFonts, mini3d.h).
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"

class COSFont;

class CBitFont {
 public:
  static constexpr int32_t kMaxFonts = 20;
  static constexpr int32_t kBatchVertices = 1000;
  static constexpr int32_t kBatchIndices = 1000;
  static constexpr int32_t kVertexBlockBytes = 32032;
  static constexpr int32_t kIndexBlockBytes = 2000;

  struct Glyph {
    int32_t x, y, width, height;  // texels of the font texture
    int32_t yOffset;              // added to the line's top
    float uLeft, vTop, uRight, vBottom;
  };

  // fitLine's flags and results.
  enum : int {
    kFitSkipLeading = 1,
    kFitDropTrailing = 2,
    kFitSkipFollowing = 4,
    kFitLineFeedEnds = 8,
    kFitBreakAnywhere = 0x10,
    kFitBreakLongWord = 0x20,
    kFitAppend = 0x40,
  };
  enum : int { kFitEnd = 0, kFitLineFull = 1, kFitTooWide = 2, kFitLineFeed = 3 };

  CBitFont();
  virtual ~CBitFont();
  CBitFont(const CBitFont&) = delete;
  CBitFont& operator=(const CBitFont&) = delete;

  // Every failure is fatal ("Can't open %s", "%s is corrupt", "Too many fonts").
  int load(const char* fileName);
  virtual float getTextWidth(const char* text);
  virtual int getTextHeight(const char* text);

  float getCharWidth(int code);
  int getCharBottom(int code);
  int getCharYOffset(int code);
  int getSpaceWidth() const { return glyphs[32].width; }
  void setSpaceWidth(int width) { glyphs[32].width = width; }

  int drawText(const char* text, int x, int y, uint32_t color, uint32_t shadowColor);
  int drawTextAt(int x, int y, uint32_t color, uint32_t shadowColor, const char* text);
  int drawTextRight(int rightX, int y, uint32_t color, uint32_t shadowColor, const char* text);
  int drawTextCentred(int centreX, int y, uint32_t color, uint32_t shadowColor, const char* text);
  int drawTextCentredBetween(int x0, int x1, int y, uint32_t color, uint32_t shadowColor, const char* text);
  int drawTextCentredOnScreen(int y, uint32_t color, uint32_t shadowColor, const char* text);
  int drawTextAtf(int x, int y, uint32_t color, uint32_t shadowColor, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int drawTextRightf(int rightX, int y, uint32_t color, uint32_t shadowColor, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int drawTextCentredf(int centreX, int y, uint32_t color, uint32_t shadowColor, const char* format, ...)
      __attribute__((format(printf, 6, 7)));
  int drawTextCentredBetweenf(int x0, int x1, int y, uint32_t color, uint32_t shadowColor, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  int drawTextCentredOnScreenf(int y, uint32_t color, uint32_t shadowColor, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  int drawCharBatched(int code, int x, int y, uint32_t color);
  // The software path's one glyph; the advance, unscaled.
  int drawCharSoftware(int code, int x, int y, uint32_t color, uint32_t shadowColor);
  void flush();

  void setSize(float pixels);
  void setBaseSize(float pixels);
  void setScale(float factor);
  void setDepth(float z);
  void setYOffsets(int value, int firstCode, int lastCode = -1);
  void doubleSize();
  int getMemoryUsed() const;
  void cacheTexture();
  void selectFontTexture(int stage);
  const Glyph& getGlyph(int code) const { return glyphs[code & 255]; }
  // The font owns the delegate (made with new) from now on.
  void setDelegate(COSFont* font, bool use);
  int getDelegateCharWidth(int code);

  // Text layout (see the flags above). line holds lineSize bytes.
  int fitLine(const char* text, char* line, int lineSize, float maxWidth, int flags, int* consumed);
  // lines: count buffers of lineSize bytes, back to back.
  int wrapToLines(const char* text, char* lines, int count, int lineSize, float maxWidth);
  int wrapInPlace(const char* text, char* buffer, int size, float maxWidth);
  int wrapLinesIndented(const char* text, char* lines, int count, int lineSize, float maxWidth, int indent,
                        bool indentFirst);
  int fitWithEllipsis(const char* text, char* buffer, int size, float maxWidth);

  // Pending batch (tests).
  const screenVertex* pendingVertices() const { return vertices; }
  const uint16_t* pendingIndices() const { return indices; }

  Glyph glyphs[256];
  STextureRef texture;
  void* vertexBlock;
  screenVertex* vertices;
  uint16_t* indices;
  int32_t vertexCount, indexCount;
  int32_t maxGlyphWidth, maxGlyphHeight;
  int32_t lineHeight;
  int32_t charSpacing;
  int32_t lineGap;
  int32_t shadowOffsetX, shadowOffsetY;
  int32_t useDelegate;
  COSFont* delegate;
  float depth, inverseDepth;
  float scale;
  float baseSize;

 private:
  void reset();
  void release();
  void registerFont();
  void unregisterFont();
  int drawTextBatched(const char* text, int x, int y, uint32_t color);
  void appendQuad(float x0, float y0, const Glyph& g, uint32_t color);
  uint32_t batchColor(uint32_t color) const;
  void updateMaxGlyph();
  bool parseVersion1(CInStream& stream, const char* fileName);
  void parseVersion2(CInStream& stream, const char* fileName);
};

// Registered fonts in load order (tests).
int32_t registeredFontCount();
CBitFont* registeredFont(int32_t index);

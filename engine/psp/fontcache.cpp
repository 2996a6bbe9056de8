// The system font's string cache: measuring, rendering into its 64 slots and drawing texts.
#include "engine/psp/fontcache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/graphics/fontcache_screen.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/psp/dialogs.h"
#include "handheld/font/ccc.h"
#include "handheld/kernel/kernel.h"

namespace {

constexpr const char* kSite = "engine/psp/pspfont";
constexpr unsigned kFullWidthReverseSolidus = 0xFF3C;
constexpr float kMaxTextureSide = 512.0f;
constexpr float kScreenWidth = 480.0f;

alignas(CRemoteHeap) unsigned char gLabelHeapStorage[sizeof(CRemoteHeap)];
// Allocated by the first open and kept through close, so reopening reuses the same block.
void* gLabelTextBlock = nullptr;

// Allocation callbacks handed to the font library. A request for zero bytes gets 4, so it still
// yields a real block.
void* fontAlloc(void*, SceSize size) { return heapAllocAligned(4, size ? size : 4); }
void fontFree(void*, void* block) { heapFree(block); }

// One character: a backslash stands for U+FF3C, anything else is UTF-8.
unsigned nextChar(const unsigned char*& p) {
  // Testing a single byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
  // above. The pointer moves past the character in both cases, and callers check for the
  // terminator first.
  if (*p == '\\') {
    ++p;
    return kFullWidthReverseSolidus;
  }
  return sceCccDecodeUTF8(&p);
}

int textureSide(float extent) {
  // Rounds up to a power of two from 32 to 512: 100.4 gives 128, 128.6 rounds to 129 and gives
  // 256, and 600 stops at 512.
  int side = 32;
  while (side < 512 && side < static_cast<int>(extent + 0.5f)) side *= 2;
  return side;
}

}  // namespace

// Constant-initialised and trivially destroyed: usable from any static
// initialiser and never torn down under the services it uses.
constinit PSPFontCache gFontCacheObject;
PSPFontCache& gFontCache = gFontCacheObject;
// Built in raw storage, so no destructor is registered for it. It has no memory to hand out until
// open calls init.
CRemoteHeap& labelTextHeap = *new (gLabelHeapStorage) CRemoteHeap;

void PSPFontCache::flushCache() {
  for (int i = 0; i < kStringSlots; ++i) {
    // Frees at once, without the one-frame wait that releaseString gives, so no frame still being
    // shown may use these bitmaps.
    if (slots[i].buffer) heapFree(slots[i].buffer);
    slots[i] = StringSlot{};
    releaseFrame[i] = 0xFFFFFFFFu;
  }
  // The handle is still 0 when open flushes before creating the library.
  if (font) {
    sceFontFlush(font);
    sceKernelDelayThreadCB(5000);
  }
}

void PSPFontCache::open() {
  // A second open would leave the first library and font behind.
  if (font || fontLib) close();
  flushCache();
  loadFontModules();
  if (!gLabelTextBlock) {
    gLabelTextBlock = heapAlloc(kLabelTextHeapSize);
    if (!gLabelTextBlock) FATAL_ERROR(kSite, "How can we be out of memory already?");
  }
  labelTextHeap.init(reinterpret_cast<uintptr_t>(gLabelTextBlock), kLabelTextHeapSize, 4, 1024);

  SceFontNewLibParams params{};
  params.userData = nullptr;
  params.numFonts = 1;
  params.cacheData = nullptr;
  params.alloc = fontAlloc;
  params.free = fontFree;
  int err = 0;
  fontLib = sceFontNewLib(&params, &err);
  if (err != 0) FATAL_ERROR(kSite, "Could not create font library instance (0x%x)", static_cast<unsigned>(err));

  SceFontStyle style;
  // Zeroes the style fields that are not set below, so the search does not read stack garbage.
  std::memset(&style, 0, sizeof style);
  style.fontH = style.fontV = 12.0f;
  style.fontFamily = SCE_FONT_FAMILY_SANS_SERIF;
  style.fontStyle = 0;
  style.fontLanguage = SCE_FONT_LANGUAGE_JAPANESE;
  const int index = sceFontFindOptimumFont(fontLib, &style, &err);
  if (err != 0) FATAL_ERROR(kSite, "Couldn't find optimum font (0x%x)", static_cast<unsigned>(err));
  debugPrintf("Using font index %d\n", index);

  font = sceFontOpen(fontLib, index, 0, &err);
  if (err != 0) FATAL_ERROR(kSite, "Couldn't open font (0x%x)", static_cast<unsigned>(err));
  err = sceFontGetFontInfo(font, &fontInfo);
  if (err != 0) FATAL_ERROR(kSite, "Couldn't get font info (0x%x)", static_cast<unsigned>(err));
  textColor = 0xFFFFFFFF;
  scale = 1.0f;
}

int PSPFontCache::close() {
  // Teardown runs in reverse of open: bitmaps, font, library, then the modules that contain the
  // library's code. Zeroed handles make a second close harmless.
  flushCache();
  if (font) {
    const int rc = sceFontClose(font);
    if (rc != 0) FATAL_ERROR(kSite, "Couldn't close font!(0x%x)", static_cast<unsigned>(rc));
    font = 0;
  }
  if (fontLib) {
    const int rc = sceFontDoneLib(fontLib);
    if (rc != 0) FATAL_ERROR(kSite, "Couldn't destroy font library! (0x%x)", static_cast<unsigned>(rc));
    fontLib = 0;
  }
  return unloadFontModules();
}

float PSPFontCache::getLineHeight() const { return fontInfo.maxGlyphHeight * scale; }

float PSPFontCache::measureWidth(const char* text, bool fullLast) {
  float width = 0.0f, widest = 0.0f;
  if (!text) return 0.0f;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const unsigned code = nextChar(p);
    if (code == '\n') {
      widest = std::max(widest, width);
      width = 0.0f;
    }
    SceFontCharInfo ci{};
    const int rc = sceFontGetCharInfo(font, code, &ci);
    if (rc != 0) {
      debugPrintf("Couldn't get font info for char code %d (0x%x)", static_cast<int>(code), static_cast<unsigned>(rc));
      FATAL_ERROR(kSite, "dang 1");
    }
    // Widths are in 1/64 pixel. Without fullLast, the text's final character counts its glyph
    // width instead of its advance.
    const int32_t a = (*p == 0 && !fullLast) ? ci.width64 : ci.advanceX64;
    // The extra pixel between characters is not scaled: an advance of 640 at scale 0.8 adds 8 + 1
    // = 9.
    width += scale * static_cast<float>(a) / 64.0f + 1.0f;
  }
  return std::max(widest, width);
}

float PSPFontCache::measureWidthClamped(const char* text, bool fullLast) {
  return std::min(measureWidth(text, fullLast), kMaxTextureSide);
}

float PSPFontCache::measureHeight(const char* text) const {
  // Counts newlines only, so a null or empty text still has the height of one line.
  int lines = 1;
  for (const char* p = text; p && *p; ++p)
    if (*p == '\n') ++lines;
  return std::min(static_cast<float>(lines) * fontInfo.maxGlyphHeight * scale, kMaxTextureSide);
}

void PSPFontCache::renderString(const char* text, int index) {
  const float callerScale = scale;
  // Bitmaps are rendered at full size, and drawString applies the scale when drawing. The caller's
  // scale comes back at the end.
  scale = 1.0f;
  const float w = measureWidthClamped(text, true);
  const float h = measureHeight(text);
  const int bufWidth = textureSide(w);
  int bufHeight = textureSide(h);
  // A text this wide is folded at x 480 below, which measureHeight does not count, so it gets 64
  // more rows.
  if (measureWidth(text, true) > kMaxTextureSide) bufHeight += 64;

  // Two pixels share a byte: 256 by 32 takes 4,096 bytes.
  const size_t bytes = static_cast<size_t>(bufWidth) * bufHeight / 2;
  void* bitmap = heapAllocAligned(16, bytes);
  if (!bitmap) FATAL_ERROR(kSite, "Out of memory allocating texture for string \"%s\"\n", text);
  std::memset(bitmap, 0, bytes);
  StringSlot& slot = slots[index];
  slot.pixelFormat = SCE_FONT_PIXEL_4BIT;
  slot.penX = slot.penY = 0;
  slot.bufWidth = static_cast<uint16_t>(bufWidth);
  slot.bufHeight = static_cast<uint16_t>(bufHeight);
  slot.bytesPerLine = static_cast<uint16_t>(bufWidth / 2);
  slot.reserved = 0;
  slot.buffer = bitmap;

  const float lineHeight = fontInfo.maxGlyphHeight;
  float x = 0.0f, y = 0.0f;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    // Skips byte by byte to the next newline, which starts a fresh line.
    if (x > bufWidth && *p != '\n') {
      ++p;  // the rest of this line does not fit
      continue;
    }
    const unsigned code = nextChar(p);
    if (code == '\n') {
      y += lineHeight;
      if (y > bufHeight) break;
      x = 0.0f;
      continue;
    }
    SceFontCharInfo ci{};
    int rc = sceFontGetCharInfo(font, code, &ci);
    if (rc != 0) {
      debugPrintf("Couldn't get font info for char code %d (0x%x)", static_cast<int>(code), static_cast<unsigned>(rc));
      FATAL_ERROR(kSite, "dang 2");
    }
    if (x > kScreenWidth) {
      y += lineHeight;
      x = 0.0f;
    }
    // Pen positions are in 1/64 pixel, rounded: x 10.5 becomes 672.
    slot.penX = static_cast<int32_t>(x * 64.0f + 0.5f);
    // Places the glyph's top relative to the line's baseline: with y 0, ascender 10 and bitmapTop
    // 8, it lands 2 pixels down, stored as 128.
    slot.penY =
        static_cast<int32_t>((y - static_cast<float>(ci.bitmapTop) + fontInfo.maxGlyphAscenderF) * 64.0f + 0.5f);
    // The clip area is two pixels short of the buffer, so the last two columns and rows stay
    // blank.
    rc = sceFontGetCharGlyphImage_Clip(font, code, &slot, 0, 0, bufWidth - 2, bufHeight - 2);
    if (rc != 0) {
      debugPrintf("Coudln't get font glyph for char code %d! (0x%x)", static_cast<int>(code),
                  static_cast<unsigned>(rc));
      FATAL_ERROR(kSite, "dang 3");
    }
    // Same step as measureWidth at scale 1, so the measured width matches what is drawn.
    x += static_cast<float>(ci.advanceX64) / 64.0f + 1.0f;
  }
  scale = callerScale;
}

int PSPFontCache::cacheString(const char* text) {
  for (int i = 0; i < kStringSlots; ++i) {
    // A released slot counts as taken until drawString or flushCache frees its bitmap. With all 64
    // taken, the call is fatal.
    if (slots[i].buffer) continue;
    renderString(text, i);
    return i;
  }
  FATAL_ERROR(kSite, "Ran out of string cache space in the font while caching %s!", text);
}

void PSPFontCache::releaseString(int slot) {
  if (slot < 0 || slot >= kStringSlots || !slots[slot].buffer) return;
  // Released in frame 100, the slot becomes free to reclaim from frame 101. Nothing is freed here;
  // the sweep in drawString does that.
  releaseFrame[slot] = platformScreen().frameNumber() + 1;
}

void PSPFontCache::drawString(int index, float x, float y) {
  if (index < 0 || index >= kStringSlots || !slots[index].buffer)
    FATAL_ERROR(kSite, "Tried to draw an uncached string!\n");
  CPlatformScreen& screen = platformScreen();
  const uint32_t frame = screen.frameNumber();
  for (int i = 0; i < kStringSlots; ++i) {
    // The slot being drawn is still in use, whatever its release said.
    if (i == index || !slots[i].buffer || releaseFrame[i] > frame) continue;
    heapFree(slots[i].buffer);
    slots[i] = StringSlot{};
    releaseFrame[i] = 0xFFFFFFFFu;
  }
  const StringSlot& slot = slots[index];
  const int w = slot.bufWidth, h = slot.bufHeight;
  // Truncated to whole pixels: 256 by 32 at scale 0.8 is drawn as 204 by 25.
  const int dw = static_cast<int>(w * scale), dh = static_cast<int>(h * scale);
  // The shadow goes first so that the text covers it. Its offset shrinks with the scale: 2 pixels
  // become 1.6 at 0.8.
  if (shadowColor != 0) {
    screen.selectStringTexture(slot.buffer, w, h, shadowColor);
    screen.drawSprite(0, 0, w, h, static_cast<int>(x + shadowOffsetX * scale),
                      static_cast<int>(y + shadowOffsetY * scale), dw, dh, 0);
  }
  screen.selectStringTexture(slot.buffer, w, h, textColor);
  const int saved = screen.alphaBlend();
  screen.setAlphaBlend(1);
  screen.drawSprite(0, 0, w, h, static_cast<int>(x), static_cast<int>(y), dw, dh, 0);
  screen.setAlphaBlend(saved);
}

int PSPFontCache::getCacheBytes(int slot) const {
  if (slot >= kStringSlots) return 0;
  // A negative slot asks for the total of all slots. Empty slots are zeroed and add nothing.
  if (slot >= 0) return slots[slot].bufHeight * slots[slot].bytesPerLine;
  int total = 0;
  for (const StringSlot& s : slots) total += s.bufHeight * s.bytesPerLine;
  return total;
}

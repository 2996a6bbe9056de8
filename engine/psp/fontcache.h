// The system font string cache: one 12-point system font that measures UTF-8
// texts, renders a whole text into a 4-bit bitmap held in one of 64 slots, and
// draws such a bitmap as a textured screen rectangle. A backslash in a text
// stands for the full-width reverse solidus. A released slot is freed only
// from the next frame on, so the frame being shown never loses its bitmap.
#pragma once
#include <cstdint>

#include "engine/base/core/remheap.h"
#include "handheld/font/font.h"

using StringSlot = SceFontGlyphImage;

constexpr int kStringSlots = 64;

class PSPFontCache {
 public:
  // All slots free and none released, as after a flush.
  constexpr PSPFontCache()
      : fontLib(0),
        font(0),
        fontInfo{},
        scale(1.0f),
        textColor(0xFFFFFFFF),
        shadowColor(0),
        shadowOffsetX(2.0f),
        shadowOffsetY(2.0f),
        slots{},
        releaseFrame{} {
    for (uint32_t& r : releaseFrame) r = 0xFFFFFFFFu;
  }
  PSPFontCache(const PSPFontCache&) = delete;
  PSPFontCache& operator=(const PSPFontCache&) = delete;

  // Every failure is fatal.
  void open();
  // The font modules' unload result (0 or -1).
  int close();
  void flushCache();
  void setScale(float s) { scale = s; }
  float getScale() const { return scale; }
  float getLineHeight() const;
  float measureWidth(const char* text, bool fullLast);
  float measureWidthClamped(const char* text, bool fullLast);
  float measureHeight(const char* text) const;
  int cacheString(const char* text);
  void releaseString(int slot);
  void drawString(int slot, float x, float y);
  int getCacheBytes(int slot) const;

  SceFontLibHandle fontLib;
  SceFontHandle font;
  SceFontInfo fontInfo;
  float scale;
  uint32_t textColor;
  uint32_t shadowColor;  // 0: no shadow pass
  float shadowOffsetX, shadowOffsetY;
  StringSlot slots[kStringSlots];
  uint32_t releaseFrame[kStringSlots];  // all bits set: not released

 private:
  void renderString(const char* text, int slot);
};

// The one font cache and the heap of the labels' texts. Never destroyed: the
// handheld's services they use may be gone at static destruction.
extern PSPFontCache& gFontCache;
extern CRemoteHeap& labelTextHeap;
constexpr int32_t kLabelTextHeapSize = 0x8000;

// Text labels: a text kept with its width and its font-cache slot, drawn with the system font.
#include "engine/psp/textlabel.h"

#include <cstring>

#include "engine/platform/debug.h"
#include "engine/psp/fontcache.h"

namespace {
constexpr const char* kSite = "engine/psp/textlabel";
constexpr float kScreenWidth = 480.0f;
}  // namespace

CTextLabel::CTextLabel() : width(0.0f), text(nullptr), slot(-1) {}

CTextLabel::CTextLabel(const char* initial) : CTextLabel() { setText(initial); }

CTextLabel::~CTextLabel() { setText(nullptr); }

void CTextLabel::setText(const char* next) {
  if (!next && !text) return;
  if (next && text && std::strcmp(next, text) == 0) return;
  if (next && !*next && !text) return;

  const bool wasCached = slot >= 0;
  const size_t length = next ? std::strlen(next) : 0;
  if (!next || text) {
    uncache();
    labelTextHeap.free(reinterpret_cast<uintptr_t>(text));
    text = nullptr;
    width = 0.0f;
  }
  if (!next || !*next) return;

  if (length >= 128) debugPrintf("Message \"%s\" is longer than 127.\n", next);
  const uintptr_t block = labelTextHeap.alloc(static_cast<int32_t>(length + 1));
  if (!block) {
    debugPrintf("I need %d\n", static_cast<int>(length));
    FATAL_ERROR(kSite, "Out of memory");
  }
  text = reinterpret_cast<char*>(block);
  // The heap never touches the bytes it manages, so a new text taken from
  // the old one is still there: move, not copy, for the overlap.
  std::memmove(text, next, length + 1);

  const float saved = gFontCache.scale;
  gFontCache.scale = 1.0f;
  width = gFontCache.measureWidthClamped(text, false);
  gFontCache.scale = saved;
  if (wasCached) cache();
}

void CTextLabel::cache() {
  if (slot == -1 && text) slot = gFontCache.cacheString(text);
}

void CTextLabel::uncache() {
  if (slot < 0) return;
  gFontCache.releaseString(slot);
  slot = -1;
}

void CTextLabel::draw(float x, float y) {
  if (!text) return;
  cache();
  const float saved = gFontCache.scale;
  if (gFontCache.measureWidth(text, true) > kScreenWidth) gFontCache.scale = saved * 0.5f;
  gFontCache.drawString(slot, x, y);
  gFontCache.scale = saved;
}

void CTextLabel::drawCentered(float x, float y) {
  if (!text) return;
  const float share = gFontCache.measureWidth(text, true) > kScreenWidth ? 0.25f : 0.5f;
  draw(x - width * gFontCache.scale * share, y);
}

// The screens drawn outside the menus: the layout, the waiting message, loading and splash screens.
#include "frontend/menuscreen.h"

#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"

namespace {

// Takes over the display when no menu object is drawing: a message that waits for START, loading
// pictures and timed splashes. Most of these functions cache a label or texture, draw it, show it
// through menuFlip and give the resource back before they return. menuFlip ends the open scene and
// begins another, so callers need a scene open before it and find one open after it. CSpriteMovie
// stands apart: load has to come before drawFrame.
constexpr const char* kSite = "qx_menu";
// Turns readTimer ticks into seconds: about 1.18 million ticks make one second.
constexpr float kSecondsPerTick = 8.477105e-7f;
constexpr int kRenderTexture = 0;

int screenW() { return CMini3D::screenWidth; }
int screenH() { return CMini3D::screenHeight; }

void stopAllSounds() {
  if (menuSound().stopAllSfx) menuSound().stopAllSfx();
}

void updateSound() {
  if (menuSound().updateSound) menuSound().updateSound();
}

// The render texture over the whole screen, copied as it is.
void drawRenderTexture() {
  // Blending is off for the copy, so the texture's pixels replace what is on the screen.
  const int saved = CMini3D::alphaBlend;
  CMini3D::alphaBlend = 0;
  CMini3D::selectRenderTexture(kRenderTexture, 0);
  SSpriteRect all{0, 0, screenW(), screenH()};
  CMini3D::drawSprite(&all, &all, 0);
  CMini3D::alphaBlend = saved;
}

void fullScreen(STextureRef& texture) {
  STextureInfo info{};
  getTextureInfo(texture, &info);
  // A texture that reports no size is treated as screen-sized, which avoids an empty source
  // rectangle.
  SSpriteRect source{0, 0, info.width > 0 ? info.width : screenW(), info.height > 0 ? info.height : screenH()};
  SSpriteRect destination{0, 0, screenW(), screenH()};
  selectTexture(texture, 0);
  CMini3D::drawSprite(&source, &destination, 0);
}

// The top byte of color is the opacity: 0xDD000000 lays black at 221/255 over the picture. White
// is set again at the end so that later sprites are not tinted.
void darkenScreen(uint32_t color) {
  selectWhiteTexture(0);
  CMini3D::setColor(color);
  SSpriteRect source{0, 0, 64, 64};
  SSpriteRect destination{0, 0, screenW(), screenH()};
  CMini3D::drawSprite(&source, &destination, 0);
  CMini3D::setColor(0xFFFFFFFF);
}

// Builds white with the given opacity: 0.5 gives 127 in the top byte, 0x7FFFFFFF. The negated test
// also sends a NaN to 0.
uint32_t withAlpha(float alpha) {
  if (!(alpha > 0)) alpha = 0;
  if (alpha > 1) alpha = 1;
  return static_cast<uint32_t>(alpha * 255.0f) << 24 | 0xFFFFFFu;
}

// With total 5 and both fades 1, elapsed 0.5 gives 0.5, and 4.25 gives 1 - 0.25 = 0.75. A fade of
// zero length is skipped before its division, and the fade-in wins where the two overlap.
float fadeAlpha(float elapsed, float total, float fadeIn, float fadeOut) {
  if (fadeIn > 0 && elapsed < fadeIn) return elapsed / fadeIn;
  if (fadeOut > 0 && elapsed > total - fadeOut) return 1 - (elapsed - (total - fadeOut)) / fadeOut;
  return 1;
}

// Repeats one drawing step until total seconds of the engine clock passed.
template <typename Draw>
void splash(float total, Draw draw) {
  const uint32_t start = readTimer();
  for (;;) {
    // Subtracting unsigned ticks keeps the elapsed time right when the timer wraps between the two
    // readings.
    const float elapsed = static_cast<float>(readTimer() - start) * kSecondsPerTick;
    if (!(elapsed < total)) break;
    CMini3D::clear(kClearColor | kClearDepth);
    draw(elapsed);
    menuFlip();
    takeButtonPress(kMenuCross);
  }
  // Cleared frames at the end push the last splash picture out of the display buffers.
  for (int i = 0; i < 4; ++i) {
    CMini3D::clear(kClearColor | kClearDepth);
    menuFlip();
  }
}

}  // namespace

float getMenuWidth() { return static_cast<float>(screenW()); }
float getMenuHeight() { return static_cast<float>(screenH()); }
float getMenuLeft() { return (static_cast<float>(screenW()) - getMenuWidth()) / 2 + 8; }
float getMenuTop() { return (static_cast<float>(screenH()) - getMenuHeight()) / 2; }

void menuFlip() {
  CMini3D::endScene();
  CMini3D::toggle();
  CMini3D::beginScene();
}

// Remembers the latest blank and overwrites it once the count reaches the limit. With lineLength
// 5, "ab cd ef" is broken at its first blank into "ab" and "cd ef".
char* wordWrap(char* text, int32_t lineLength) {
  if (!text || lineLength <= 0) return text;
  int32_t count = 0;
  char* blank = nullptr;
  for (char* p = text; *p; ++p) {
    if (*p == '\n') {
      // A blank before an existing line feed belongs to a finished line and must not serve as a
      // break for the next one.
      count = 0;
      blank = nullptr;
      continue;
    }
    if (count >= lineLength) {
      if (blank) {
        *blank = '\n';
        count = static_cast<int32_t>(p - blank - 1);
        blank = nullptr;
      } else {
        count = 0;
      }
    }
    if (*p == ' ') blank = p;
    ++count;
  }
  return text;
}

// Draws the lines once into the render texture, then copies that to the screen. A null text yields
// no lines and so ends in the same fatal error as an empty one.
bool qxRenderQuitScreen(const char* text) {
  stopAllSounds();
  CStrList lines;
  if (text) {
    CInStreamMemory stream(text, static_cast<int32_t>(std::strlen(text)));
    lines.readLines(stream);
  }
  const int32_t n = lines.count();
  if (n <= 0) FATAL_ERROR(kSite, "Empty message passed to qxRenderQuitScreen");

  // Raw memory and placement new let each label be constructed from its own line; the destructors
  // must therefore be called by hand before heapFree.
  auto* labels = static_cast<CTextLabel*>(heapAllocAligned(alignof(CTextLabel), sizeof(CTextLabel) * n));
  if (!labels) FATAL_ERROR(kSite, "Out of memory!");
  for (int32_t i = 0; i < n; ++i) new (&labels[i]) CTextLabel(lines.get(i));

  {
    OverlayScope overlay;
    CMini3D::beginRenderToTexture(kRenderTexture, 0);
    CMini3D::clear(kClearColor | kClearDepth);
    gFontCache.textColor = 0xFFFFFFFF;
    for (int32_t i = 0; i < n; ++i) {
      pollControls();
      labels[i].cache();
      pollControls();
    }
    const float lineHeight = gFontCache.getLineHeight();
    // Centres the block of lines: for height 272, line height 20 and three lines, top is (272 -
    // 60) / 2 = 106.
    const float top = (static_cast<float>(screenH()) - lineHeight * static_cast<float>(n)) / 2;
    for (int32_t i = 0; i < n; ++i)
      labels[i].drawCentered(static_cast<float>(screenW()) / 2, top + lineHeight * static_cast<float>(i));
    for (int32_t i = 0; i < n; ++i) labels[i].uncache();
    CMini3D::endRenderToTexture();
  }
  screenOverlayFlag = false;

  // Two flips leave the message in both buffers of a double-buffered display.
  for (int pass = 0; pass < 2; ++pass) {
    CMini3D::clear(kClearColor | kClearDepth);
    drawRenderTexture();
    menuFlip();
    pollControls();
  }

  for (int32_t i = 0; i < n; ++i) labels[i].~CTextLabel();
  heapFree(labels);
  pollControls();
  return takeButtonPress(kMenuStart) != 0;
}

void showPackageLoadScreen() {
  stopAllSounds();
  debugPrintf("Showing package load screen\n");
  CTextLabel label(lookupMessage("Loading..."));
  label.cache();
  cacheDefaultTextures();
  OverlayScope overlay;
  CMini3D::setColor(0xFFFFFFFF);
  gFontCache.textColor = 0xFFFFFFFF;
  CMini3D::beginRenderToTexture(kRenderTexture, 0);
  CMini3D::clear(kClearColor | kClearDepth);
  label.draw(10, 10);
  CMini3D::endRenderToTexture();
  for (int pass = 0; pass < 2; ++pass) {
    drawRenderTexture();
    menuFlip();
  }
  label.uncache();
}

void showLoadingImage(int32_t n) {
  char name[kTextureNameSize];
  // File numbers start at 1 and have at least two digits, so n = 0 asks for loading_01.tga.
  std::snprintf(name, sizeof name, "loading_%.2d.tga", n + 1);
  STextureRef texture{};
  setTextureName(texture, name);
  cacheTextureOrFail(texture);
  CMini3D::beginRenderToTexture(kRenderTexture, 0);
  fullScreen(texture);
  CMini3D::endRenderToTexture();
  fullScreen(texture);
  updateSound();
  for (int i = 0; i < 4; ++i) menuFlip();
}

void showLoadingText() {
  CTextLabel label(lookupMessage("Loading..."));
  label.cache();
  OverlayScope overlay;
  for (int pass = 0; pass < 2; ++pass) {
    darkenScreen(0xDD000000);
    gFontCache.textColor = 0xFFFFFFFF;
    label.drawCentered(static_cast<float>(screenW()) / 2, static_cast<float>(screenH()) / 3);
    menuFlip();
  }
  label.uncache();
}

void showSplashImage(const char* textureName, float total, float fadeIn, float fadeOut) {
  STextureRef texture{};
  setTextureName(texture, textureName);
  cacheTextureOrFail(texture);
  {
    OverlayScope overlay;
    splash(total, [&](float elapsed) {
      CMini3D::setColor(withAlpha(fadeAlpha(elapsed, total, fadeIn, fadeOut)));
      fullScreen(texture);
      CMini3D::setColor(0xFFFFFFFF);
    });
  }
  uncacheTexture(texture);
}

void showSplashText(const char* text, float total, float fadeIn, float fadeOut) {
  CTextLabel label(text);
  label.cache();
  // Labels take their colour from the shared font cache, so the fade changes it there and the old
  // value is restored at the end.
  const uint32_t savedColor = gFontCache.textColor;
  {
    OverlayScope overlay;
    splash(total, [&](float elapsed) {
      gFontCache.textColor = withAlpha(fadeAlpha(elapsed, total, fadeIn, fadeOut));
      label.drawCentered(static_cast<float>(screenW()) / 2,
                         (static_cast<float>(screenH()) - gFontCache.getLineHeight()) / 2);
    });
  }
  gFontCache.textColor = savedColor;
  label.uncache();
}

// ---- CSpriteMovie ----

CSpriteMovie::CSpriteMovie() { reset(); }

CSpriteMovie::~CSpriteMovie() { unload(); }

// Forgets the textures without uncaching them; a loaded movie has to go through unload instead.
void CSpriteMovie::reset() {
  std::memset(textures, 0, sizeof textures);
  textureCount = 0;
  frameCount = 0;
  loaded = false;
}

// Cells lie four to a row: frame 21 is cell 5, at column 1 and row 1, so its corner is (128, 128)
// on texture 1.
SSpriteRect CSpriteMovie::cellOf(int32_t frame) {
  const int32_t cell = frame % kFramesPerTexture;
  return {(cell % 4) * kCell, (cell / 4) * kCell, kCell, kCell};
}

void CSpriteMovie::load(const char* nameFormat, int32_t frames) {
  // Rounds up to whole textures: 17 frames need (17 + 15) / 16 = 2. Five textures limit a movie to
  // 80 frames.
  const int32_t needed = frames > 0 ? (frames + kFramesPerTexture - 1) / kFramesPerTexture : 0;
  if (needed > kMaxTextures)
    FATAL_ERROR(kSite, "Sprite movie \"%s\" has too many textures (max %d)\n", nameFormat ? nameFormat : "",
                kMaxTextures);
  // The old movie is released while textureCount still describes it.
  unload();
  if (!nameFormat) return;
  for (int32_t i = 0; i < needed; ++i) {
    char name[kTextureNameSize];
    std::snprintf(name, sizeof name, nameFormat, i + 1);
    setTextureName(textures[i], name);
    String error;
    CStrList warnings;
    if (!cacheTexture(textures[i], error, warnings)) debugPrintf("%s\n", error.c_str());
  }
  textureCount = needed;
  frameCount = frames > 0 ? frames : 0;
  loaded = false;
}

void CSpriteMovie::unload() {
  for (int32_t i = 0; i < textureCount; ++i) uncacheTexture(textures[i]);
  reset();
}

// Once all textures are in, the answer is kept and they are not asked again. A movie without
// textures counts as loaded.
bool CSpriteMovie::isLoaded() {
  if (!loaded) {
    bool all = true;
    for (int32_t i = 0; i < textureCount; ++i) all = all && isTextureLoaded(textures[i]);
    loaded = all;
  }
  return loaded;
}

void CSpriteMovie::drawFrame(int32_t frame, const SSpriteRect* destination) {
  if (frame < 0 || frame >= frameCount) FATAL_ERROR(kSite, "Invalid frame %d/%d\n", frame, frameCount);
  if (!destination) return;
  const SSpriteRect source = cellOf(frame);
  selectTexture(textures[textureOf(frame)], 0);
  CMini3D::drawSprite(&source, destination, 0);
}

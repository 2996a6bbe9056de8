// The screen the font cache, the dialogs and the movie player present through.
#include "engine/graphics/platformscreen.h"

#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "handheld/ge/commands.h"
#include "handheld/ge/gu.h"

namespace {

// The platform layer's bitmaps and movie frames are always read from stage 0.
constexpr int kStage = 0;
// The target parameter of beginRenderToTexture is ignored in favour of this index, while
// selectRenderTexture passes its caller's index on unchanged. To draw with what was rendered here,
// a caller has to select index 0.
constexpr int kScreenTexture = 0;

// Holds no state of its own, since everything lives in CMini3D. Its address matters, because
// removePlatformScreen compares against it.
CMini3DScreen gScreen;

}  // namespace

uint32_t CMini3DScreen::frameNumber() { return static_cast<uint32_t>(CMini3D::getFrameCount()); }
void CMini3DScreen::toggle() { CMini3D::toggle(); }
void CMini3DScreen::beginScene() { CMini3D::beginScene(); }
void CMini3DScreen::endScene() { CMini3D::endScene(); }

int CMini3DScreen::alphaBlend() { return CMini3D::alphaBlend; }
void CMini3DScreen::setAlphaBlend(int on) { CMini3D::alphaBlend = on; }
uint32_t CMini3DScreen::colour() { return CMini3D::getColor(); }
void CMini3DScreen::setColour(uint32_t colour) { CMini3D::setColor(colour); }

// Callers give an origin and a size, CMini3D takes two corners: x 10 with width 100 becomes a left
// edge of 10 and a right edge of 110.
void CMini3DScreen::setViewport(int x, int y, int width, int height) {
  CMini3D::setViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                       static_cast<float>(y + height));
}

void CMini3DScreen::clearColourBuffer(uint32_t colour) {
  // The renderer clears with its current colour.
  const uint32_t saved = CMini3D::getColor();
  // Must precede the clear, which is given flags but no colour; the saved colour goes back
  // straight after, so later draws are not tinted.
  CMini3D::setColor(colour);
  CMini3D::clear(kClearColor | kClearToColor);
  CMini3D::setColor(saved);
}

void CMini3DScreen::setLighting(int on) { CMini3D::setLighting(on); }
void CMini3DScreen::setSourceBlend(int factor) { CMini3D::setSrcBlend(factor); }
void CMini3DScreen::setAlphaReference(int reference) { CMini3D::setAlphaRef(reference); }

// The record is a local, so the back end may use it only during the call. The stages are forgotten
// even when the back end lacks this entry, which costs no more than a repeated bind.
void CMini3DScreen::selectStringTexture(const void* bitmap, int width, int height, uint32_t colour) {
  if (!bitmap || width <= 0 || height <= 0) return;
  const SStringBitmap record{width, height, bitmap};
  if (renderBackEnd().selectStringTexture) renderBackEnd().selectStringTexture(&record, colour);
  // Bound behind the texture cache's back: its next selection must bind again.
  forgetTextureStages();
}

void CMini3DScreen::cacheBuiltinTextures() { cacheDefaultTextures(); }
void CMini3DScreen::selectWhiteTexture() { ::selectWhiteTexture(kStage); }
void CMini3DScreen::selectRenderTexture(int index) { CMini3D::selectRenderTexture(index, kStage); }

void CMini3DScreen::selectRawTexture(const void* pixels, int width, int height, int stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width) return;
  // The GE reads a raw texture's lines `stride` texels apart.
  CMini3D::selectRawTexture(hh::ge::psm::k8888, pixels, stride, height);
}

void CMini3DScreen::beginRenderToTexture(void*) { CMini3D::beginRenderToTexture(kScreenTexture, 0); }
void CMini3DScreen::endRenderToTexture() { CMini3D::endRenderToTexture(); }

void CMini3DScreen::drawSprite(int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y, int width,
                               int height, int flags) {
  const SSpriteRect source{sourceX, sourceY, sourceWidth, sourceHeight};
  const SSpriteRect destination{x, y, width, height};
  CMini3D::drawSprite(&source, &destination, flags);
}

// Swaps the red and blue bytes and leaves alpha and green in place: 0xFF102030 becomes 0xFF302010.
void CMini3DScreen::debugPrint(int x, int y, uint32_t colour, const char* text) {
  // The debug font takes its colour red last.
  const uint32_t abgr = (colour & 0xFF00FF00) | (colour >> 16 & 0xFF) | (colour & 0xFF) << 16;
  guDebugPrint(x, y, abgr, text);
}

CPlatformScreen& mini3dScreen() { return gScreen; }

void installPlatformScreen() { setPlatformScreen(&gScreen); }

// Takes out only its own screen; one that someone else has installed since then stays in place.
void removePlatformScreen() {
  if (&platformScreen() == &gScreen) setPlatformScreen(nullptr);
}

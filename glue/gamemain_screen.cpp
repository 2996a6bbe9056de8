/*
 * Lets code that knows only the CPlatformScreen interface draw through the static CMini3D
 * renderer. Most overrides forward one call and the object holds no fields, so blend, colour and
 * viewport changes made here land in the renderer's shared state. Two calls do extra work: a clear
 * puts the draw colour back, and binding a string bitmap resets what the texture cache remembers.
 * Nothing reaches the renderer by this route until installRendererScreen has registered the
 * object.
 */
#include "glue/gamemain_screen.h"

#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/psp/fontcache_screen.h"
#include "engine/psp/gebackend.h"
#include "handheld/ge/gu.h"

namespace {

class RendererScreen final : public CPlatformScreen {
 public:
  uint32_t frameNumber() override { return static_cast<uint32_t>(CMini3D::getFrameCount()); }
  void toggle() override { CMini3D::toggle(); }
  void beginScene() override { CMini3D::beginScene(); }
  void endScene() override { CMini3D::endScene(); }
  int alphaBlend() override { return CMini3D::alphaBlend; }
  void setAlphaBlend(int on) override { CMini3D::alphaBlend = on; }
  uint32_t colour() override { return CMini3D::getColor(); }
  void setColour(uint32_t colour) override { CMini3D::setColor(colour); }
  // The renderer takes the two corners, not a size: x 10 with width 100 goes on as 10 and 110.
  void setViewport(int x, int y, int width, int height) override {
    CMini3D::setViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                         static_cast<float>(y + height));
  }
  // The clear takes its colour from the current draw colour, so that is swapped in and restored
  // afterwards; otherwise the next draw would inherit the clear colour.
  void clearColourBuffer(uint32_t colour) override {
    const uint32_t saved = CMini3D::getColor();
    CMini3D::setColor(colour);
    CMini3D::clear(kClearColor | kClearToColor);
    CMini3D::setColor(saved);
  }
  void setLighting(int on) override { CMini3D::setLighting(on); }
  void setSourceBlend(int factor) override { CMini3D::setSrcBlend(factor); }
  void setAlphaReference(int reference) override { CMini3D::setAlphaRef(reference); }
  void selectStringTexture(const void* bitmap, int width, int height, uint32_t colour) override {
    SStringBitmap b{width, height, bitmap};
    ::selectStringTexture(&b, colour);
    // The string texture was bound behind the texture cache's back.
    forgetTextureStages();
  }
  void cacheBuiltinTextures() override { cacheDefaultTextures(); }
  // The leading :: reaches the global function, which the member of the same name hides.
  void selectWhiteTexture() override { ::selectWhiteTexture(0); }
  void selectRenderTexture(int index) override { CMini3D::selectRenderTexture(index, 0); }
  // The pixels are taken as 32-bit 8888 whatever the last argument says.
  void selectRawTexture(const void* pixels, int width, int height, int) override {
    CMini3D::selectRawTexture(hh::ge::psm::k8888, pixels, width, height);
  }
  void beginRenderToTexture(void*) override { CMini3D::beginRenderToTexture(0, 0); }
  void endRenderToTexture() override { CMini3D::endRenderToTexture(); }
  void drawSprite(int sx, int sy, int sw, int sh, int x, int y, int w, int h, int flags) override {
    SSpriteRect source{sx, sy, sw, sh}, destination{x, y, w, h};
    CMini3D::drawSprite(&source, &destination, flags);
  }
  void debugPrint(int x, int y, uint32_t colour, const char* text) override { guDebugPrint(x, y, colour, text); }
};

// Static storage keeps the registered pointer valid while the program runs.
RendererScreen gScreen;

}  // namespace

void installRendererScreen() { setPlatformScreen(&gScreen); }

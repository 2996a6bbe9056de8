// The renderer operations that the font cache, the dialogs and the movie player draw with.
#include "engine/graphics/fontcache_screen.h"

namespace {

// Keeps what callers read back; draws nothing.
class CNullScreen final : public CPlatformScreen {
 public:
  uint32_t frameNumber() override { return mFrame; }
  // Nothing is shown, yet the counter still moves, so code comparing frameNumber() before and
  // after a present sees a change.
  void toggle() override { ++mFrame; }
  void beginScene() override {}
  void endScene() override {}
  int alphaBlend() override { return mAlphaBlend; }
  void setAlphaBlend(int on) override { mAlphaBlend = on; }
  uint32_t colour() override { return mColour; }
  void setColour(uint32_t colour) override { mColour = colour; }
  void setViewport(int, int, int, int) override {}
  void clearColourBuffer(uint32_t) override {}
  void setLighting(int) override {}
  void setSourceBlend(int) override {}
  void setAlphaReference(int) override {}
  void selectStringTexture(const void*, int, int, uint32_t) override {}
  void cacheBuiltinTextures() override {}
  void selectWhiteTexture() override {}
  void selectRenderTexture(int) override {}
  void selectRawTexture(const void*, int, int, int) override {}
  void beginRenderToTexture(void*) override {}
  void endRenderToTexture() override {}
  void drawSprite(int, int, int, int, int, int, int, int, int) override {}
  void debugPrint(int, int, uint32_t, const char*) override {}

 private:
  uint32_t mFrame = 0;
  int mAlphaBlend = 0;
  uint32_t mColour = 0xFFFFFFFF;
};

CNullScreen gNullScreen;
// Starts at the built-in screen and is never null, which lets platformScreen() dereference it
// without a check.
CPlatformScreen* gScreen = &gNullScreen;

}  // namespace

CPlatformScreen::~CPlatformScreen() = default;

CPlatformScreen& platformScreen() { return *gScreen; }

// Only the pointer is kept and nothing here deletes it, so the caller must keep the screen alive
// until another one, or null, is installed. Going back to the built-in screen resumes its old
// frame count, blend and colour, since they are not reset.
void setPlatformScreen(CPlatformScreen* screen) { gScreen = screen ? screen : &gNullScreen; }

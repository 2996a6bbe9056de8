// The renderer's screen for the services above it: the font cache, the engine
// dialogs, the save-utility loops and the movie player draw and present
// through CMini3D and its GE back end once the renderer is up. The renderer
// installs it when it comes up and takes it out when it goes down, so the
// services never draw through a renderer that is not there.
#pragma once
#include <cstdint>

#include "engine/graphics/fontcache_screen.h"

class CMini3DScreen final : public CPlatformScreen {
 public:
  // The renderer's frame counter (CMini3D::getFrameCount).
  uint32_t frameNumber() override;
  void toggle() override;
  void beginScene() override;
  void endScene() override;

  int alphaBlend() override;
  void setAlphaBlend(int on) override;
  uint32_t colour() override;
  void setColour(uint32_t colour) override;
  void setViewport(int x, int y, int width, int height) override;
  // The whole colour buffer; the current colour is left as it was.
  void clearColourBuffer(uint32_t colour) override;
  void setLighting(int on) override;
  void setSourceBlend(int factor) override;
  void setAlphaReference(int reference) override;

  // A null bitmap or an empty size selects nothing.
  void selectStringTexture(const void* bitmap, int width, int height, uint32_t colour) override;
  void cacheBuiltinTextures() override;
  void selectWhiteTexture() override;
  void selectRenderTexture(int index) override;
  // Ignored (the previous texture stays selected) for a null pointer, a size
  // that is not positive, or lines shorter than the texture is wide.
  void selectRawTexture(const void* pixels, int width, int height, int stride) override;
  // Every target is the screen texture, render target 0.
  void beginRenderToTexture(void* target) override;
  void endRenderToTexture() override;

  void drawSprite(int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y, int width, int height,
                  int flags) override;
  void debugPrint(int x, int y, uint32_t colour, const char* text) override;
};

CPlatformScreen& mini3dScreen();

// Called by CMini3D::initRenderer and CMini3D::shutdownRenderer.
void installPlatformScreen();
void removePlatformScreen();

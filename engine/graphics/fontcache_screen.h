// The few renderer operations that the system font cache, the dialogs, the
// save-utility loops and the movie player (engine/psp) draw and present with.
// The renderer front end (CMini3D) installs an implementation of this
// interface when it comes up; until it does, a built-in one keeps the state
// these callers read back (frame number, alpha blend, colour) and draws nothing.
// Colours are 0xAARRGGBB.
#pragma once
#include <cstdint>

class CPlatformScreen {
 public:
  virtual ~CPlatformScreen();

  // The frame counter that each present advances.
  virtual uint32_t frameNumber() = 0;
  virtual void toggle() = 0;  // present the frame
  virtual void beginScene() = 0;
  virtual void endScene() = 0;

  virtual int alphaBlend() = 0;
  virtual void setAlphaBlend(int on) = 0;
  virtual uint32_t colour() = 0;
  virtual void setColour(uint32_t colour) = 0;
  virtual void setViewport(int x, int y, int width, int height) = 0;
  virtual void clearColourBuffer(uint32_t colour) = 0;
  virtual void setLighting(int on) = 0;
  virtual void setSourceBlend(int factor) = 0;
  virtual void setAlphaReference(int reference) = 0;

  // Texture selection: a font-cache bitmap (4 bits a pixel, low nibble first)
  // drawn in a colour; the built-in white texture; a render texture; raw
  // 8888 pixels, `stride` pixels a line.
  virtual void selectStringTexture(const void* bitmap, int width, int height, uint32_t colour) = 0;
  virtual void cacheBuiltinTextures() = 0;
  virtual void selectWhiteTexture() = 0;
  virtual void selectRenderTexture(int index) = 0;
  virtual void selectRawTexture(const void* pixels, int width, int height, int stride) = 0;
  virtual void beginRenderToTexture(void* target) = 0;
  virtual void endRenderToTexture() = 0;

  // Draws the selected texture's source rectangle to the screen rectangle.
  virtual void drawSprite(int sourceX, int sourceY, int sourceWidth, int sourceHeight, int x, int y, int width,
                          int height, int flags) = 0;
  // The graphics library's debug font.
  virtual void debugPrint(int x, int y, uint32_t colour, const char* text) = 0;
};

CPlatformScreen& platformScreen();
// Installs the renderer's implementation; null restores the built-in one.
void setPlatformScreen(CPlatformScreen* screen);

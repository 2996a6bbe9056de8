// Whole screens drawn outside the menu classes: the layout every menu uses,
// the full-screen message that waits for START, the "Loading..." screens,
// splash screens, a word wrapper and a sprite movie of 128 x 128 cells.
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"
#include "engine/graphics/texture.h"

// The menus' area: the whole display.
float getMenuWidth();
float getMenuHeight();
float getMenuLeft();  // 8
float getMenuTop();   // 0

// Ends the frame, shows it and begins the next one.
void menuFlip();

// Turns blanks into line feeds so that no line exceeds lineLength where a
// blank allows a break; a longer word stays whole. Changes the text in place.
char* wordWrap(char* text, int32_t lineLength);

// Shows the text's lines centred on a black screen; whether START was pressed
// on any pad. Callers repeat it until it answers true. Fatal for an empty text.
bool qxRenderQuitScreen(const char* text);

void showPackageLoadScreen();
void showLoadingImage(int32_t n);
void showLoadingText();
// Fades the image (or text) in and out over total seconds.
void showSplashImage(const char* textureName, float total, float fadeIn, float fadeOut);
void showSplashText(const char* text, float total, float fadeIn, float fadeOut);

class CSpriteMovie {
 public:
  static constexpr int32_t kMaxTextures = 5;
  static constexpr int32_t kFramesPerTexture = 16;
  static constexpr int32_t kCell = 128;

  CSpriteMovie();
  ~CSpriteMovie();
  CSpriteMovie(const CSpriteMovie&) = delete;
  CSpriteMovie& operator=(const CSpriteMovie&) = delete;

  void reset();
  // nameFormat takes the texture number (from 1) as its one conversion.
  void load(const char* nameFormat, int32_t frameCount);
  void unload();
  bool isLoaded();
  void drawFrame(int32_t frame, const SSpriteRect* destination);

  // Where a frame lies: its texture and its cell.
  static int32_t textureOf(int32_t frame) { return frame / kFramesPerTexture; }
  static SSpriteRect cellOf(int32_t frame);

  STextureRef textures[kMaxTextures];
  int32_t textureCount;
  int32_t frameCount;
  bool loaded;
};

// The kit calls through which the screens draw and colour the frame, in one
// table, so that a test can record them.
#pragma once
#include <cstdint>

#include "glue/kit_draw.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

struct ScreenKit {
  void (*drawTexture3DEx)(const KitVertex* vertices, int count, int word) = njDrawTexture3DEx;
  void (*setBlendFactor)(int which, int factor) = njSetBlendFactor;
  int (*setTextureNum)(int32_t n) = njSetTextureNum;
  void (*setBackgroundColor)(uint32_t color, uint32_t unused1, uint32_t unused2) = njSetBackgroundColor;
  void (*setLineColor)(uint32_t color, float width) = njSetLineColor;
  void (*drawLineStrip)(const float* points, int count) = njDrawLineStrip;
};
extern ScreenKit gScreenKit;

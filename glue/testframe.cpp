// The placeholder game main's fixed test frame.
#include "glue/testframe.h"

#include <cstdio>
#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/platform.h"
#include "engine/psp/controls.h"
#include "glue/gamemain.h"
#include "handheld/ge/gu.h"

namespace {

// Draws a fixed picture of colour bars, a gradient, a blended square, outlines, the pad's state
// and text, over and over. runTestFrames brings up textures, renderer and controls, makes the
// white texel block and then loops without an exit. Each pass draws between beginScene and
// endScene, and drawTestFrame sets the camera and render state anew every time, so a frame does
// not lean on what the last one left behind.
constexpr int kButtonsShown[] = {kButtonUp,       kButtonDown,     kButtonLeft,   kButtonRight,
                                 kButtonTriangle, kButtonCircle,   kButtonCross,  kButtonSquare,
                                 kButtonLTrigger, kButtonRTrigger, kButtonSelect, kButtonStart};

// A white texel block, so that untextured primitives show their own colours.
uint32_t* gWhite = nullptr;

// Corners and colours run top left, top right, bottom right, bottom left. Two triangles share the
// diagonal from corner 0 to corner 2, and each quad takes its own depth from next2DDepth.
void quad(float x0, float y0, float x1, float y1, const uint32_t colors[4]) {
  float z = CMini3D::next2DDepth();
  screenVertex v[4] = {{x0, y0, z, 1 / z, colors[0], 0, 0, 0},
                       {x1, y0, z, 1 / z, colors[1], 0, 1, 0},
                       {x1, y1, z, 1 / z, colors[2], 0, 1, 1},
                       {x0, y1, z, 1 / z, colors[3], 0, 0, 1}};
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::polyList(v, 4, kIndices, 2);
}

void solid(float x0, float y0, float x1, float y1, uint32_t color) {
  const uint32_t c[4] = {color, color, color, color};
  quad(x0, y0, x1, y1, c);
}

}  // namespace

void drawTestFrame(int frame) {
  CMini3D::setViewport(0, 0, 480, 272);
  CMini3D::setClipPlanes(1, 4096);
  CMini3D::setFieldOfView(0, 1.0f);
  CMini3D::setCameraPosition(SVector3{0, 0, 0});
  CMini3D::setCameraAngles(SVector3{0, 0, 0});
  CMini3D::setWorldOrigin(SVector3{0, 0, 0});
  CMini3D::alphaBlend = 0;
  CMini3D::setDestBlend(0);
  CMini3D::setLighting(0);
  CMini3D::setCullMode(2);
  CMini3D::baseRenderFlags = 192;
  CMini3D::flushTransforms();
  CMini3D::updateRenderFlags();

  CMini3D::setColor(0xFF182848);
  CMini3D::clear(kClearColor | kClearDepth | kClearToColor);

  // If the block could not be allocated, the texture selection is skipped and drawing goes on.
  if (gWhite) {
    CMini3D::selectRawTexture(hh::ge::psm::k8888, gWhite, 8, 8);
    CMini3D::setTextureClamp(3, 0);
  }

  // Colour bars and a gradient.
  static const uint32_t kBars[8] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                    0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
  // Bars are 40 wide and touch; the last runs from 300 to 340, level with the right edge of the
  // gradient below.
  for (int i = 0; i < 8; ++i) solid(20.0f + 40 * i, 24, 60.0f + 40 * i, 104, kBars[i]);
  const uint32_t ramp[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  quad(20, 112, 340, 152, ramp);

  // A half-transparent square over the bars.
  CMini3D::alphaBlend = 1;
  // The blend switch is a plain variable, so the flags are updated after it is set and before the
  // square is drawn.
  CMini3D::updateRenderFlags();
  solid(100, 60, 200, 130, 0x80FFFFFF);
  CMini3D::alphaBlend = 0;

  // Outlines, lines and points in the current colour.
  CMini3D::setColor(0xFFFFC000);
  CMini3D::drawRect(360, 24, 460, 152);
  CMini3D::drawHLine(370, 88, 450);
  CMini3D::drawVLine(410, 34, 142);
  for (int i = 0; i < 10; ++i) CMini3D::drawPoint(372 + 8 * i, 146);

  // The pad: one box per button, filled while it is down; the stick.
  const SInputDevice& pad = gInputDevices[0];
  // The count must match kButtonsShown. Boxes are 28 wide at steps of 38, so the last spans 432 to
  // 460 and stays on the 480-pixel screen.
  for (int i = 0; i < 12; ++i) {
    int x = 14 + 38 * i;
    if (pad.down[kButtonsShown[i]]) solid(static_cast<float>(x), 228, static_cast<float>(x + 28), 248, 0xFF40FF40);
    // The outline follows the fill, so it stays visible whether or not the button is down.
    CMini3D::setColor(0xFFE0E0E0);
    CMini3D::drawRect(x, 228, x + 28, 248);
  }
  // A centred stick (0, 0) puts the marker at 410, 190; a value of 1 moves it 40 pixels across or
  // 30 down.
  float sx = 410 + pad.analog[2] * 40, sy = 190 + pad.analog[3] * 30;
  solid(sx - 3, sy - 3, sx + 3, sy + 3, 0xFFFF4040);

  // Text goes straight into the frame buffer with the library's debug font.
  char text[48];
  std::snprintf(text, sizeof text, "kz6 test frame %d", frame);
  guDebugPrint(20, 164, 0xFFFFFFFF, text);
  guDebugPrint(20, 180, 0xFF80FFFF, "CMini3D -> GE -> display");
}

void runTestFrames() {
  initTexture(kDefaultTextureTableSize);
  CMini3D::init();
  CMini3D::initRenderer();
  initControls();
  // 256 bytes hold the 8 x 8 texels of 32 bits that drawTestFrame selects. The block is never
  // freed, as the loop below does not end.
  gWhite = static_cast<uint32_t*>(heapAllocAligned(64, 8 * 8 * 4));
  if (gWhite)
    for (int i = 0; i < 64; ++i) gWhite[i] = 0xFFFFFFFF;
  for (int frame = 0;; ++frame) {
    CMini3D::beginScene();
    drawTestFrame(frame);
    CMini3D::endScene();
    updateFrameTime();
    CMini3D::toggle();
  }
}

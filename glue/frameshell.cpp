// The emulated vertical blank and the end of frame, with its pause and overlays.
#include "glue/frameshell.h"

#include "engine/base/math/vector.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/psp/controls.h"
#include "engine/psp/gebackend.h"
#include "engine/sound/sound.h"
#include "frontend/gamemodeblock.h"
#include "frontend/pausemenu.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "glue/gamemain.h"
#include "glue/kit_misc.h"
#include "glue/kit_sound.h"
#include "glue/kit_textures.h"
#include "glue/netsync.h"
#include "glue/shell_state.h"
#include "handheld/kernel/kernel.h"

// Runs the emulated vertical blank and closes each frame of the arcade game. emulatedVBlank waits
// for the network step and then calls the registered routine, while endFrame does the sound,
// score, pause and overlay work, flips, and prepares the renderer for the next frame. A pause is
// served inside endFrame by a loop that flips for itself, so the game stands still until the menu
// closes or the program leaves for the launcher. The drawing here relies on a scene being open on
// entry and leaves one open.
int32_t endFrameCount = 0;

// The back end shows its first picture as it starts, then one per flip.
int32_t displayFlipCount() { return static_cast<int32_t>(geFrameCounter()) + 1; }

namespace {

constexpr const char* kSite = "frameshell";
constexpr int kRenderTexture = 0;

void (*gVBlankRoutine)() = nullptr;
const uint8_t* gPlayer1Score = nullptr;

// Flat-coloured quads still go through a texture, so a white one is selected to let the vertex
// colour come out unchanged. The kit's own is used if it exists, otherwise the default one.
void selectWhite() {
  CMemoryTexture& white = kitWhiteTexture();
  if (white.allocated()) {
    white.select(0);
  } else {
    // The texture cache may have been reset since the menus cached it.
    cacheDefaultTextures();
    selectWhiteTexture(0);
  }
}

// The depth is also stored as 1/z, so z must not be zero. The corners run clockwise from the top
// left, and all four share one u, v, so the quad takes a single texel.
void screenQuad(float x0, float y0, float x1, float y1, float z, uint32_t color, float u, float v) {
  screenVertex q[4] = {{x0, y0, z, 1 / z, color, 0, u, v},
                       {x1, y0, z, 1 / z, color, 0, u, v},
                       {x1, y1, z, 1 / z, color, 0, u, v},
                       {x0, y1, z, 1 / z, color, 0, u, v}};
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  // Four corners and two triangles, which share the diagonal from corner 0 to corner 2.
  CMini3D::polyList(q, 4, kIndices, 2);
}

// Does nothing in single play. Either hook may be unset, and the game mode is updated before the
// replica.
void publishAndPull() {
  if (!isNetworkPlay()) return;
  const NetGameLink& link = netGameLink();
  if (link.updateGameMode) link.updateGameMode();
  if (link.updateReplica) link.updateReplica();
}

// Returns only when play resumes; leaving from the menu goes through returnToLauncher, which does
// not come back.
void servePause() {
  // Presses made before the menu opened are dropped here, and those made inside it are dropped
  // after the loop, so neither side acts on the other's input.
  clearButtonPresses();
  setNetPauseFlag(true);
  CPauseMenu* menu = heapNew<CPauseMenu>();
  if (!menu) FATAL_ERROR(kSite, "Out of memory!");
  menu->init();
  menu->setActive(true);
  gSound->stopSfxByUserData(nullptr);
  for (;;) {
    // Read before the menu runs, so the choice to offer saving rests on the mode that held when
    // this pass began.
    const bool network = isNetworkPlay();
    // The menu times its repeats in seconds, like every other menu loop.
    if (menu->process(gFrameTime) != 0) {
      if (!network) askSaveOnExit();
      returnToLauncher();
    }
    // Tested before drawing, so a menu that has just closed is not shown for another frame.
    if (!menu->isActive()) break;
    CMini3D::clear(kClearColor);
    CMini3D::beginRenderToTexture(kRenderTexture, 0);
    CMini3D::clear(kClearColor);
    menu->render();
    CMini3D::endRenderToTexture();
    CMini3D::selectRenderTexture(kRenderTexture, 0);
    SSpriteRect all{0, 0, CMini3D::screenWidth, CMini3D::screenHeight};
    CMini3D::drawSprite(&all, &all, 0);
    gSound->update();
    // The loop flips without endFrame, so endFrameCount stands still during a pause.
    CMini3D::endScene();
    CMini3D::toggle();
    CMini3D::beginScene();
    sceKernelDelayThreadCB(1000);
    publishAndPull();
  }
  menu->kill();
  clearButtonPresses();
  setNetPauseFlag(false);
  // The logical pause button is cleared as well, and each button array may be null.
  if (player1Buttons) player1Buttons[kLogicalPause] = 0;
  if (player2Buttons) player2Buttons[kLogicalPause] = 0;
  // endFrame opens the menu when this is 1, so leaving it set would bring the menu back on the
  // next frame.
  pauseRequest = 0;
  heapDelete(menu);
}

}  // namespace

void sxaVSyncSetCallBackFunction(void (*routine)()) {
  debugPrintf("sxaVSyncSetCallBackFunction\n");
  gVBlankRoutine = routine;
}

// There is no time limit: a negative answer from the network step keeps the caller here, sleeping
// a millisecond between tries.
void emulatedVBlank() {
  while (syncNetworkFrame() < 0) sceKernelDelayThreadCB(1000);
  // The game registers its routine at boot; before that there is nothing to run.
  if (gVBlankRoutine) gVBlankRoutine();
}

void setPlayer1Score(const uint8_t* bcd5) { gPlayer1Score = bcd5; }

// Bytes 50 34 12 00 00 (hex) give 0x00123450, which reads as 123,450. A nonzero fifth byte means
// at least 100,000,000 and gives the cap. The result stays packed decimal, and all five bytes must
// be readable.
uint32_t highScoreOffer(const uint8_t* bcd5) {
  if (bcd5[4] != 0) return 0x99999999u;
  return static_cast<uint32_t>(bcd5[0]) | static_cast<uint32_t>(bcd5[1]) << 8 | static_cast<uint32_t>(bcd5[2]) << 16 |
         static_cast<uint32_t>(bcd5[3]) << 24;
}

void repeatShortLoopSample() {
  gSound->update();
  const KitSound& kit = kitSound();
  // A repeat is used up only once the previous sample has ended, so a count of 2 gives two more
  // plays, one after the other.
  if (shortLoopRepeats > 0 && !kit.isSfxPlaying(shortLoopHandle)) {
    --shortLoopRepeats;
    shortLoopHandle = kit.startSfxByName("HELIN2_SHORT.wav");
  }
}

// Runs on every frame and makes no comparison of its own; the current score simply goes to
// setHighScore.
void pushHighScore() {
  if (isNetworkPlay() || !gPlayer1Score) return;
  gPlayerProfile.highScoreEnabled = true;
  gPlayerProfile.setHighScore(kThisTitleSlot, highScoreOffer(gPlayer1Score));
}

void drawBorders(int32_t displayMode) {
  struct Box {
    float x0, y0, x1, y1;
  };
  // Mode 0 covers 48 pixels at each side and leaves 384 by 272 visible. Mode 1 leaves 352 by 240,
  // from x 64 to 416 and y 16 to 256. Other modes draw no border.
  static const Box kNarrow[] = {{0, 0, 48, 272}, {432, 0, 480, 272}};
  static const Box kFramed[] = {{0, 0, 64, 272}, {416, 0, 480, 272}, {0, 0, 480, 16}, {0, 256, 480, 272}};
  const Box* boxes = displayMode == 0 ? kNarrow : displayMode == 1 ? kFramed : nullptr;
  const int count = displayMode == 0 ? 2 : displayMode == 1 ? 4 : 0;
  if (!count) return;
  selectWhite();
  // The flag is a plain variable, and updateRenderFlags has to follow before it affects drawing.
  CMini3D::alphaBlend = 0;
  CMini3D::updateRenderFlags();
  for (int i = 0; i < count; ++i)
    screenQuad(boxes[i].x0, boxes[i].y0, boxes[i].x1, boxes[i].y1, 1.0f, 0xFF000000, 0.5f, 0);
}

void drawBrightnessOverlay() {
  const float b = gPlayerProfile.getScreenBrightness();
  const float magnitude = b < 0 ? -b : b;
  if (magnitude <= 0.01f) return;
  const int savedBlend = CMini3D::alphaBlend;
  const int savedDestBlend = CMini3D::getDestBlend();
  CMini3D::alphaBlend = 1;
  // White is added to brighten; black is laid over the picture at its alpha
  // to darken, since black added changes nothing.
  CMini3D::setDestBlend(b >= 0 ? 1 : 0);
  // A faint overlay has a low alpha: brightness 0.1 gives 12, below the usual reference of 60, so
  // the reference is lowered for this quad.
  CMini3D::setAlphaRef(0);
  selectWhite();
  CMini3D::updateRenderFlags();
  // A brightness of 0.5 gives alpha 64 and colour 0x40FFFFFF, and -0.5 gives 0x40000000. A
  // magnitude of 1 reaches 128, about half of full alpha.
  const uint32_t alpha = static_cast<uint32_t>(magnitude * 128) & 0xFF;
  const uint32_t color = alpha << 24 | (b >= 0 ? 0xFFFFFFu : 0u);
  screenQuad(0, 0, 480, 272, 0.91f, color, 0.5f, 0);
  // The rest of the frame (the menus draw after it) blends as before.
  CMini3D::alphaBlend = savedBlend;
  CMini3D::setDestBlend(savedDestBlend);
  CMini3D::updateRenderFlags();
  // This goes back to the fixed value endFrame also uses, not to a saved one, unlike the two blend
  // settings.
  CMini3D::setAlphaRef(60);
}

// The score is offered before the pause is served, so a player who leaves from the menu takes the
// latest score along in the profile. Borders and brightness come after the pause, because its loop
// flips and would lose them.
int endFrame() {
  updateFrameTime();
  repeatShortLoopSample();
  pushHighScore();
  if (pauseRequest == 1) servePause();
  drawBorders(gPlayerProfile.getDisplayMode());
  drawBrightnessOverlay();

  CMini3D::endScene();
  CMini3D::toggle();
  CMini3D::beginScene();

  // From here on everything belongs to the next frame: the view is reset and the background is
  // painted before the game draws.
  CMini3D::setClipPlanes(1, 4096);
  CMini3D::setViewport(0, 0, 480, 272);
  CMini3D::setWorldOrigin(SVector3{0, 0, 0});
  CMini3D::setFieldOfView(0, 1.0f);
  CMini3D::setCameraAngles(SVector3{0, 0, 0});
  CMini3D::alphaBlend = 0;
  CMini3D::setDestBlend(0);
  CMini3D::updateRenderFlags();

  selectWhite();
  // The colour is forced opaque and fills the whole screen with blending off; blending is switched
  // on again just below.
  screenQuad(0, 0, 480, 272, 1.0f, backgroundColor | 0xFF000000u, 0.5f, 0);

  CMini3D::alphaBlend = 1;
  CMini3D::setTexture(nullptr);
  CMini3D::setCameraPosition(SVector3{0, 0, 0});
  CMini3D::setAlphaRef(60);
  CMini3D::baseRenderFlags = 0xC0;
  CMini3D::setCullMode(2);
  CMini3D::setTextureClamp(3, 0);
  CMini3D::setTextureClamp(3, 3);
  CMini3D::flushTransforms();
  // Has to follow the assignments to alphaBlend and baseRenderFlags, which are plain variables
  // until this call.
  CMini3D::updateRenderFlags();

  endFrameCount += 1;
  return 0;
}

void resetFrameShell() {
  endFrameCount = 0;
  gVBlankRoutine = nullptr;
  gPlayer1Score = nullptr;
}

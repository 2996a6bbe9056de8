// CMini3D: the renderer front end's operations, each passed on to the back end's slot table.
#include "engine/graphics/mini3d.h"

#include <cmath>
#include <cstring>

#include "engine/base/core/scratch.h"
#include "engine/base/math/vertexdesc.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/graphics/platformscreen.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"

namespace CMini3D {

// Holds the renderer's current state in gState and a few public globals, and forwards changes
// through gRenderApi wherever the matching slot is filled. Many setters also require a nonzero
// gState.device, which initRenderer sets and lockFrame clears, so during a lock they only record
// values. init comes first, then initRenderer; frames run between beginScene and endScene and
// finish with toggle, which restarts the statistics. Blend and fog switches are plain globals that
// reach the draw flags only through updateRenderFlags.
int screenWidth = 480;
int screenHeight = 272;
int screenBitDepth = 32;
float screenScale = 1.0f;

int alphaBlend = 0;
int fogEnable = 0;
int baseRenderFlags = 192;
uint32_t renderFlags = 0;
uint32_t renderFlagsCompanion = 0;
SRenderStats frameStats;
int renderingToTexture = 0;
int renderingToCubeMap = 0;
int targetModeB = 0;
int targetModeC = 0;

namespace detail {
State gState;
}  // namespace detail

using detail::gState;
using detail::kSite;

namespace {

constexpr float kByteToFloat = 0.003921569f;
constexpr uint32_t kDefaultExtraFlags = 517;

// A colour channel in 0..1 as a byte. Channels outside the range are clamped
// so that one never bleeds into its neighbour in the packed word.
uint32_t channelByte(float v) {
  // 0.5 gives 127.5, truncated to 127. The negated comparison also sends NaN to 0, keeping it away
  // from the integer conversion.
  float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

}  // namespace

// ---- lifecycle ----

int init() {
  debugOutput("CMini3D::init\n");
  gState.initThread = getCurrentThreadId();
  gState.lockOwner = gState.initThread;
  gState.mutex = createMutex();
  gState.tempVertices = static_cast<screenVertex*>(alloc32(kTempVertexCount));
  initVertexDescs();
  gScratchRendererAddress = reinterpret_cast<uintptr_t>(&gState);
  return 1;
}

int initRenderer() {
  if (!initRenderApi(nullptr)) return 0;
  // The device must be marked present before the defaults are set, because setters such as
  // setColor and setFog forward nothing while it is 0.
  gState.device = 1;
  setDefaultRenderState();
  resetTextureCache();
  installPlatformScreen();
  return 1;
}

void shutdownRenderer() {
  // Teardown runs in reverse: the platform screen goes first, while the device and the render API
  // are still up.
  removePlatformScreen();
  gState.device = 0;
  shutdownRenderApi();
}

void shutdown() {
  debugPrintf("MINI3D: Shutting down...\n");
  gScratchRendererAddress = 0;
  free32(gState.tempVertices);
  gState.tempVertices = nullptr;
  // Clearing the pointers keeps a second shutdown from freeing the block again.
  if (gState.softwareBlock) {
    heapFree(gState.softwareBlock);
    gState.softwareBlock = nullptr;
    gState.softwareVertices = nullptr;
  }
}

int getDevice() { return gState.device; }

// ---- frame ----

void beginScene() {
  if (gState.device && gRenderApi.beginScene) gRenderApi.beginScene(gState.device);
}

void endScene() {
  flushAllFonts();
  if (gState.device && gRenderApi.endScene) gRenderApi.endScene(gState.device);
}

// Without a device, for instance during a frame lock, only the back end flip is skipped: the
// platform is still polled and the frame still counted. Read frameStats before this call, as it
// zeroes them.
void toggle() {
  if (gRenderApi.toggle && gState.device)
    gRenderApi.toggle("", gState.device);
  else
    debugPrintf("CMini3D::toggle - Trying to use software renderer to toggle\n");
  pollPlatform();
  gState.depth2D = 3.0f;
  ++gState.frameCount;
  frameStats = SRenderStats{};
}

void finishDMA() {
  flushAllFonts();
  if (gState.device && gRenderApi.finishDMA) gRenderApi.finishDMA(gState.device);
}

int getFrameCount() { return gState.frameCount; }

// With a device the back end does the work; without one the locked rows are filled by hand, where
// the stencil flag has no effect. The colour is 0 unless a flag picks the current colour or the
// fog colour, and the current colour wins if both are set.
void clear(int flags) {
  if (!(flags & (kClearColor | kClearDepth | kClearStencil))) return;
  uint32_t color = 0;
  if (flags & kClearToColor) {
    color = gState.color;
  } else if (flags & kClearToFog) {
    color = static_cast<uint32_t>(gState.fogRedF * 255.0f) << 16 |
            static_cast<uint32_t>(gState.fogGreenF * 255.0f) << 8 | static_cast<uint32_t>(gState.fogBlueF * 255.0f);
  }
  if (gState.device) {
    if (gRenderApi.clear) gRenderApi.clear(flags, color);
    return;
  }
  int x0 = 0, y0 = 0, x1 = screenWidth - 1, y1 = screenHeight - 1;
  if (flags & kClearViewport) {
    // These bounds are inclusive, as are the full-screen ones above, hence the <= in the loops and
    // the + 1 in the depth row's length.
    x0 = gState.bx0, y0 = gState.by0, x1 = gState.bx1, y1 = gState.by1;
  }
  // The loops below write four bytes per pixel, so another depth would put them at the wrong
  // offsets.
  if (screenBitDepth != 32) FATAL_ERROR(kSite, "Only 32-bit rendering supported!");
  // The row tables cover the locked screen only.
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > screenWidth - 1) x1 = screenWidth - 1;
  if (y1 > screenHeight - 1) y1 = screenHeight - 1;
  if ((flags & kClearColor) && gState.colorRows[0]) {
    for (int y = y0; y <= y1; ++y) {
      if (!gState.colorRows[y]) continue;
      for (int x = x0; x <= x1; ++x) std::memcpy(gState.colorRows[y] + 4 * x, &color, 4);
    }
  }
  if ((flags & kClearDepth) && gState.depthRows[0]) {
    for (int y = y0; y <= y1; ++y) {
      if (!gState.depthRows[y]) continue;
      std::memset(gState.depthRows[y] + 4 * x0, 0, static_cast<size_t>(x1 - x0 + 1) * 4);
    }
  }
}

// Returns 0, changing no lock state, when there is no device or the back end refuses. On success
// the device reads 0 until unlockFrame, which steers clear to the row tables.
int lockFrame() {
  if (gState.locked) FATAL_ERROR(kSite, "CMini3D::lockFrame - already locked!");
  flushAllFonts();
  if (!gState.device || !gRenderApi.lockFrame) return 0;
  void* base = nullptr;
  int pitch = 0;
  if (!gRenderApi.lockFrame(&base, &pitch)) return 0;
  gState.locked = true;
  gState.device = 0;
  // Row i starts at base + i * pitch, so a pitch of 2048 puts row 3 at byte 6144. Entries past the
  // screen height become null, which clear tests for.
  for (int i = 0; i < detail::kRowTableSize; ++i)
    gState.colorRows[i] = i < screenHeight ? static_cast<uint8_t*>(base) + static_cast<ptrdiff_t>(i) * pitch : nullptr;
  return 1;
}

int unlockFrame() {
  // The row pointers are dropped whether or not a lock is held; the device and the back end are
  // touched only if one is.
  for (int i = 0; i < detail::kRowTableSize; ++i) gState.colorRows[i] = gState.depthRows[i] = nullptr;
  if (gState.locked) {
    gState.device = 1;
    if (gRenderApi.unlockFrame) gRenderApi.unlockFrame(1);
    gState.locked = false;
  }
  return 1;
}

// ---- render state ----

void setDefaultRenderState() {
  setOrthographic(0);
  setClipPlanes(1, 2550);
  setViewport(0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  setFieldOfView(0, 1.0f);
  setAmbientLevel(0.5f);
  setCameraPosition(SVector3{0, 0, 0});
  setCameraAngles(SVector3{0, 0, 0});
  setWorldOrigin(SVector3{0, 0, 0});
  setLightDirection(SVector3{-1, -1, 1}, 0);
  setLightDirection(SVector3{0, 0, 0}, 1);
  setLightDirection(SVector3{0, 0, 0}, 2);
  setFog(0, 0, 0, 100, 1000, 1);
  // Needed although setColor below also sets alpha, because only setAlpha updates alphaByte.
  setAlpha(1);
  setAlphaRef(0);
  setDestBlend(0);
  setSrcBlend(0);
  alphaBlend = 0;
  setTexture(nullptr);
  fogEnable = 0;
  setRenderMode(2);
  setCullMode(0);
  setTextureClamp(0, 0);
  setTextureMatrix(nullptr, -1);
  setDepthFunc(0);
  setColor(0xFFFFFFFF);
}

// Keeps the float channels, the packed word and its RGB part in step: 0x80FF0000 gives alpha
// 128/255, about 0.502, and red 1.0. alphaByte is left as it was.
void setColor(uint32_t argb) {
  gState.alpha = static_cast<float>(argb >> 24) * kByteToFloat;
  gState.red = static_cast<float>((argb >> 16) & 0xFF) * kByteToFloat;
  gState.green = static_cast<float>((argb >> 8) & 0xFF) * kByteToFloat;
  gState.blue = static_cast<float>(argb & 0xFF) * kByteToFloat;
  if (gState.device && gRenderApi.setColor) gRenderApi.setColor(gState.alpha, gState.red, gState.green, gState.blue);
  gState.color = argb;
  gState.colorRGB = argb & 0x00FFFFFF;
}

// Keeps the alpha held in the packed colour.
void setColorRGB(uint32_t rgb) { setColor((rgb & 0x00FFFFFF) | (gState.color & 0xFF000000)); }

// The floats are stored and forwarded unclamped; only the packed word is limited to bytes, so the
// two can differ for values outside 0..1.
void setColorFloat(float alpha, float red, float green, float blue) {
  gState.alpha = alpha, gState.red = red, gState.green = green, gState.blue = blue;
  if (gState.device && gRenderApi.setColor) gRenderApi.setColor(alpha, red, green, blue);
  gState.color = channelByte(alpha) << 24 | channelByte(red) << 16 | channelByte(green) << 8 | channelByte(blue);
  gState.colorRGB = gState.color & 0x00FFFFFF;
}

void setColorRGBFloat(float red, float green, float blue) { setColorFloat(gState.alpha, red, green, blue); }

void getColorFloat(float* alpha, float* red, float* green, float* blue) {
  *alpha = gState.alpha;
  *red = gState.red;
  *green = gState.green;
  *blue = gState.blue;
}

uint32_t getColor() { return gState.color; }
uint32_t getColorRGB() { return gState.colorRGB; }

void setAlpha(float alpha) {
  // Written as a negated test so that NaN becomes 0 as well.
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  if (alpha > 1.0f) alpha = 1.0f;
  gState.alpha = alpha;
  if (gState.device && gRenderApi.setAlpha) gRenderApi.setAlpha(gState.device, alpha);
  // Truncates: 0.5 gives 127, turning a colour of 0xFFFFFFFF into 0x7FFFFFFF. colorRGB carries no
  // alpha and needs no update.
  gState.alphaByte = static_cast<int>(alpha * 255.0f);
  gState.color = (gState.color & 0x00FFFFFF) | static_cast<uint32_t>(gState.alphaByte) << 24;
}

int getAlphaByte() { return gState.alphaByte; }

// The blend factors are forwarded even while the device is 0, unlike the colour and cull mode.
void setSrcBlend(int factor) {
  gState.srcBlend = factor;
  if (gRenderApi.setSrcBlend) gRenderApi.setSrcBlend(factor);
}

void setDestBlend(int factor) {
  gState.destBlend = factor;
  if (gRenderApi.setDestBlend) gRenderApi.setDestBlend(factor);
}

int getSrcBlend() { return gState.srcBlend; }
int getDestBlend() { return gState.destBlend; }

// A repeated value is dropped before reaching the back end, which otherwise receives both the new
// and the old one. setRenderMode and setLighting work the same way.
void setAlphaRef(int ref) {
  if (ref == gState.alphaRef) return;
  int old = gState.alphaRef;
  gState.alphaRef = ref;
  if (gRenderApi.setAlphaRef) gRenderApi.setAlphaRef(ref, old);
}

int getAlphaRef() { return gState.alphaRef; }

void setRenderMode(int mode) {
  if (mode == gState.renderMode) return;
  int old = gState.renderMode;
  gState.renderMode = mode;
  if (gRenderApi.setRenderMode) gRenderApi.setRenderMode(mode, old);
}

void setLighting(int on) {
  if (on == gState.lighting) return;
  int old = gState.lighting;
  gState.lighting = on;
  if (gRenderApi.setLighting) gRenderApi.setLighting(on, old);
}

int getLighting() { return gState.lighting; }

void setCullMode(int mode) {
  gState.cullMode = mode;
  if (gState.device && gRenderApi.setCullMode) gRenderApi.setCullMode(mode, gState.device);
}

int getCullMode() { return gState.cullMode; }

void setDepthFunc(int mode) {
  gState.depthFunc = mode;
  if (gRenderApi.setDepthFunc) gRenderApi.setDepthFunc(mode);
}

void setFog(int red, int green, int blue, float start, float end, float maximum) {
  gState.fogRed = red, gState.fogGreen = green, gState.fogBlue = blue;
  // The components are shifted in without masking, so they must be 0..255 to stay in their own
  // bytes.
  gState.fogColor = static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
  gState.fogRedF = static_cast<float>(red) / 255.0f;
  gState.fogGreenF = static_cast<float>(green) / 255.0f;
  gState.fogBlueF = static_cast<float>(blue) / 255.0f;
  gState.fogStart = start, gState.fogEnd = end, gState.fogMax = maximum;
  if (gState.device && gRenderApi.setFog)
    gRenderApi.setFog(red, green, blue, gState.fogRedF, gState.fogGreenF, gState.fogBlueF, start, end, maximum);
  markTransformsDirty();
  // Fog gained per unit of depth: the defaults 100, 1000 and 1 give 1/900. The end must differ
  // from the start.
  gState.fogScale = maximum / (end - start);
}

uint32_t getFogColor() { return gState.fogColor; }

void getFogRange(float* start, float* end, float* maximum) {
  if (start) *start = gState.fogStart;
  if (end) *end = gState.fogEnd;
  if (maximum) *maximum = gState.fogMax;
}

// Only stores the value; it reaches renderFlags at the next updateRenderFlags.
void setExtraRenderFlags(int flags) { gState.extraFlags = flags == -1 ? static_cast<int>(kDefaultExtraFlags) : flags; }

// Must be called after changing fogEnable, alphaBlend, baseRenderFlags or the extra flags for the
// word to follow. Base 192 with extra 517 gives 0x2C5; fog makes it 0x2CD, and blending without
// fog 0x3E7.
void updateRenderFlags() {
  uint32_t flags = static_cast<uint32_t>(baseRenderFlags) | static_cast<uint32_t>(gState.extraFlags);
  if (fogEnable) flags |= 8;
  if (alphaBlend) flags |= 0x122;
  renderFlags = flags;
  renderFlagsCompanion = static_cast<uint32_t>(gState.destBlend);
}

void setClut(int entryCount, int format, const void* table) {
  if (gRenderApi.setClut) gRenderApi.setClut(entryCount, format, table);
}

// ---- statistics ----

void getFrameStats(SRenderStats* out) { *out = frameStats; }

// Both readings must fall within one frame, since toggle zeroes the counters. A snapshot of 10
// draw calls against a current 25 leaves 15.
void getFrameStatsSince(SRenderStats* snapshot) { *snapshot = frameStats - *snapshot; }

// ---- renderer lock ----

void enableRenderLock() { gState.lockEnabled = true; }
void disableRenderLock() { gState.lockEnabled = false; }

int lockRenderer() {
  if (!gState.lockEnabled) return 0;
  lockMutex(gState.mutex);
  // The owner and the count are changed only with the mutex held, and the owner is recorded at the
  // outermost level alone. A return of 0 means no lock was taken.
  if (gState.lockCount == 0) gState.lockOwner = getCurrentThreadId();
  ++gState.lockCount;
  return 1;
}

void unlockRenderer() {
  if (!gState.lockEnabled) return;
  // Ownership returns to the initial thread before the mutex is released, so the next holder's
  // entry is not overwritten.
  if (--gState.lockCount == 0) gState.lockOwner = gState.initThread;
  unlockMutex(gState.mutex);
}

bool isRenderThread() { return getCurrentThreadId() == gState.lockOwner; }

void resetForTests() {
  clearRenderApi();
  gState = detail::State{};
  // These globals live outside gState, so each is restored by hand; keep the values equal to the
  // initialisers at the top.
  alphaBlend = 0;
  fogEnable = 0;
  baseRenderFlags = 192;
  renderFlags = renderFlagsCompanion = 0;
  frameStats = SRenderStats{};
  renderingToTexture = renderingToCubeMap = targetModeB = targetModeC = 0;
  screenWidth = 480, screenHeight = 272, screenBitDepth = 32, screenScale = 1.0f;
}

}  // namespace CMini3D

SRenderStats& SRenderStats::operator+=(const SRenderStats& o) {
  polygons += o.polygons;
  vertices += o.vertices;
  drawCalls += o.drawCalls;
  textureSelections += o.textureSelections;
  texels += o.texels;
  return *this;
}

SRenderStats& SRenderStats::operator-=(const SRenderStats& o) {
  polygons -= o.polygons;
  vertices -= o.vertices;
  drawCalls -= o.drawCalls;
  textureSelections -= o.textureSelections;
  texels -= o.texels;
  return *this;
}

// A weighted sum in texel units. For 5000 texels, 2 selections, 3 draws, 200 vertices and 100
// polygons: 5000 + 2048 + 384 + 6400 + 600 = 14432.
int SRenderStats::cost() const {
  return texels + 1024 * textureSelections + 128 * drawCalls + 32 * vertices + 6 * polygons;
}

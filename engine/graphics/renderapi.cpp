// SRenderApi: the back end's slot table and its empty defaults.
#include "engine/graphics/renderapi.h"

#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/mini3dstate.h"
#include "engine/platform/debug.h"

// Holds the slot table through which the front end reaches the platform, and brings it up and
// down. A back end has to be registered first; initRenderApi then fills the table, runs the back
// end's init and creates the device, giving up with 0 at the first step that is absent or fails.
// In return the back end receives callbacks for reading the front end's colour, fog and flags.
// Operations without a typed signature go by slot number through forwardToApi, which answers 0 for
// an empty slot.
SRenderApi gRenderApi{};

namespace {

// Stays registered when the table is cleared, so the renderer can come up again without a new
// setRenderBackEnd.
SRenderBackEnd gBackEnd;

void* gWindowHandle = nullptr;
int gAdapter = 0;
int gDisplayMode = 0;

// These three wrap plain variables in functions, so the back end reads the value current at each
// call, not a copy from install time.
SRenderStats frontEndStats() { return CMini3D::frameStats; }
int frontEndAlphaBlend() { return CMini3D::alphaBlend; }
uint32_t frontEndRenderFlags() { return CMini3D::renderFlags; }

}  // namespace

void setRenderBackEnd(const SRenderBackEnd& backEnd) { gBackEnd = backEnd; }
const SRenderBackEnd& renderBackEnd() { return gBackEnd; }

int installRenderApi() {
  if (!gBackEnd.fillRenderApi) {
    debugPrintf("installRenderApi - no render back end installed\n");
    return 0;
  }
  CMini3D::resetTextureCache();
  GeFrontEnd frontEnd;
  frontEnd.currentColor = CMini3D::getColor;
  frontEnd.fogColor = CMini3D::getFogColor;
  frontEnd.alphaBlend = frontEndAlphaBlend;
  frontEnd.renderFlags = frontEndRenderFlags;
  frontEnd.localToProjectorBiased = CMini3D::getLocalToProjectorBiased;
  frontEnd.frameStats = frontEndStats;
  frontEnd.setClut = CMini3D::setClut;
  frontEnd.selectRawTexture = CMini3D::selectRawTexture;
  frontEnd.setTextureClamp = CMini3D::setTextureClamp;
  frontEnd.setTextureMatrix = CMini3D::setTextureMatrix;
  if (gBackEnd.setFrontEnd) gBackEnd.setFrontEnd(frontEnd);
  gBackEnd.fillRenderApi(&gRenderApi);
  // Set after the fill, which is handed the whole struct, flag included.
  gRenderApi.ready = 1;
  return 1;
}

void clearRenderApi() {
  std::memset(&gRenderApi, 0, sizeof gRenderApi);
  CMini3D::detail::gState.device = 0;
}

// Tells that the slots are filled, not that a device exists: it stays 1 when init or createDevice
// fails afterwards.
int isRenderApiReady() { return gRenderApi.ready; }

// Each case number must match the member's position in SRenderApi: deviceStatus is 5 because slots
// 0 to 4 precede it. Typed slots fall to the default, as their signatures differ from
// RenderSlotForward.
RenderSlotForward renderApiForwardSlot(int slot) {
  SRenderApi& a = gRenderApi;
  switch (slot) {
    case 5: return a.deviceStatus;
    case 34: return a.slot34;
    case 35: return a.slot35;
    case 36: return a.slot36;
    case 37: return a.slot37;
    case 39: return a.slot39;
    case 40: return a.slot40;
    case 48: return a.slot48;
    case 49: return a.slot49;
    case 50: return a.slot50;
    case 52: return a.beginRenderToCubeMap;
    case 53: return a.endRenderToCubeMap;
    case 55: return a.beginTargetModeB;
    case 56: return a.endTargetModeB;
    case 57: return a.slot57;
    case 58: return a.slot58;
    case 59: return a.slot59;
    case 60: return a.beginTargetModeC;
    case 61: return a.endTargetModeC;
    case 62: return a.slot62;
    case 63: return a.slot63;
    case 64: return a.slot64;
    case 68: return a.rectOperation;
    case 69: return a.slot69;
    case 70: return a.slot70;
    case 71: return a.slot71;
    case 72: return a.slot72;
    case 73: return a.slot73;
    case 74: return a.slot74;
    case 75: return a.slot75;
    case 76: return a.slot76;
    case 77: return a.slot77;
    case 78: return a.slot78;
    case 79: return a.slot79;
    case 81: return a.slot81;
    case 82: return a.slot82;
    case 83: return a.slot83;
    case 87: return a.slot87;
    case 88: return a.slot88;
    case 89: return a.slot89;
    case 90: return a.slot90;
    case 91: return a.slot91;
    case 92: return a.slot92;
    case 94: return a.drawSpriteAlt;
    case 97: return a.slot97;
    case 98: return a.slot98;
    default: return nullptr;
  }
}

namespace CMini3D {

int initRenderApi(void* windowHandle) {
  debugPrintf("Initializing 3D API...\n");
  // A null handle reuses the window of an earlier call, so a restart need not know it.
  if (windowHandle)
    gWindowHandle = windowHandle;
  else
    windowHandle = gWindowHandle;
  if (!installRenderApi()) return 0;
  uint8_t capabilities[256] = {};
  if (!gRenderApi.init || !gRenderApi.init(capabilities)) return 0;
  SRenderSettings settings{screenWidth, screenHeight, screenBitDepth, gDisplayMode, windowHandle};
  // Goes through the back end's own entry, not slot 2 of the table, with the capability record
  // that init was just given.
  if (!gBackEnd.createDevice || !gBackEnd.createDevice(gAdapter, &settings, capabilities)) return 0;
  debugPrintf("Initialized 3D API OK\n");
  return 1;
}

void shutdownRenderApi() {
  debugPrintf("Shutting down 3D API...\n");
  // Has to run before the table is cleared, which would empty this slot too.
  if (gRenderApi.kill) gRenderApi.kill();
  clearRenderApi();
  debugPrintf("Shut down 3D API OK\n");
}

int deviceStatus(const SApiArgs* args) { return forwardToApi(5, args); }

int forwardToApi(int slot, const SApiArgs* args) {
  RenderSlotForward fn = renderApiForwardSlot(slot);
  // Works on a copy, so the masking below never reaches the caller's record; null arguments become
  // all zeros.
  SApiArgs passed = args ? *args : SApiArgs{};
  // Stored before the slot is tested, so it is kept even when slot 89 is empty.
  if (slot == 89) detail::gState.forwardedFloat = passed.value[0];
  if (!fn) return 0;
  // Slot 97 gets only the low byte of its first word: 0x1FF arrives as 0xFF.
  if (slot == 97) passed.word[0] &= 0xFF;
  return fn(&passed);
}

}  // namespace CMini3D

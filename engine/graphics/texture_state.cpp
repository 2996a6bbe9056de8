// The front end's texture-state operations and render targets: each passes
// through to its back-end slot and keeps the cache's stage selections honest.
#include <algorithm>

#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/texture_internal.h"
#include "engine/platform/debug.h"

namespace texdetail {

// Passes texture-state calls to the back end's slots and tracks what the cache must know about
// them. Calls that may bind a texture or switch the render target end in forgetTextureStages,
// because the cache would otherwise skip a later selection it believes is still in place.
// Rendering to a texture is a strict begin and end pair that saves and restores the viewport. The
// last raw texture and a flag for texture matrices let repeated calls be dropped.
int gTextureMatrixSet = 0;
// Means something only while renderingToTexture is set; ending the pass does not reset it.
int gRenderTarget = 0;
float gSavedViewport[4] = {};

}  // namespace texdetail

using namespace texdetail;

namespace {

const void* gLastTexture = nullptr;

// A slot the back end does not fill returns 0, and null arguments are replaced by a default block
// so the slot can read them.
int forward(RenderSlotForward slot, const SApiArgs* args) {
  if (!slot) return 0;
  SApiArgs none;
  return slot(args ? args : &none);
}

// The flag changes only after the back end has been called, and it changes even when the slot is
// empty, so begin and end stay matched.
int modeSwitch(RenderSlotForward slot, const SApiArgs* args, int& flag, int value) {
  int result = forward(slot, args);
  flag = value;
  forgetTextureStages();
  return result;
}

}  // namespace

namespace CMini3D {

void selectRawTexture(int geFormat, const void* address, int width, int height) {
  if (!gRenderApi.selectRawTexture) return;
  gRenderApi.selectRawTexture(geFormat, address, width, height);
  forgetTextureStages();
}

const void* getTexture() { return gLastTexture; }

int setTexture(const void* texture) {
  // A repeated pointer never reaches the back end. Otherwise the old pointer is passed along with
  // the new one, and the new one is remembered even if the slot is empty.
  if (texture == gLastTexture) return 0;
  const void* old = gLastTexture;
  gLastTexture = texture;
  return gRenderApi.setTexture ? gRenderApi.setTexture(texture, 0, old) : 0;
}

void setTextureClamp(int bits, int stage) {
  if (gRenderApi.setTextureClamp && getDevice()) gRenderApi.setTextureClamp(bits, stage, getDevice());
}

// Has two uses. With a matrix, or with a stage of 0 or more, it sets that one stage; a negative
// stage given with a matrix counts as stage 0. With null and a negative stage it resets the
// matrices, but only if one was set since the last reset.
void setTextureMatrix(const SMatrix44* matrix, int stage) {
  if (matrix || stage >= 0) {
    if (gRenderApi.setTextureMatrix && getDevice()) gRenderApi.setTextureMatrix(matrix, std::max(stage, 0));
    if (matrix) gTextureMatrixSet = 1;
    return;
  }
  if (!gTextureMatrixSet) return;
  if (gRenderApi.setTextureMatrix && getDevice()) gRenderApi.setTextureMatrix(nullptr, -1);
  gTextureMatrixSet = 0;
}

void resetTextureState() {
  setAlphaRef(0);
  setTextureClamp(0, 0);
  setTextureMatrix(nullptr, -1);
}

int selectRenderCubeMap(int index, int stage) {
  int result = gRenderApi.selectRenderCubeMap ? gRenderApi.selectRenderCubeMap(index, stage) : 0;
  forgetTextureStages();
  return result;
}

int beginRenderToCubeMap(const SApiArgs* args) {
  return modeSwitch(gRenderApi.beginRenderToCubeMap, args, renderingToCubeMap, 1);
}
int endRenderToCubeMap(const SApiArgs* args) {
  return modeSwitch(gRenderApi.endRenderToCubeMap, args, renderingToCubeMap, 0);
}
int beginTargetModeB(const SApiArgs* args) { return modeSwitch(gRenderApi.beginTargetModeB, args, targetModeB, 1); }
int endTargetModeB(const SApiArgs* args) { return modeSwitch(gRenderApi.endTargetModeB, args, targetModeB, 0); }
int beginTargetModeC(const SApiArgs* args) { return modeSwitch(gRenderApi.beginTargetModeC, args, targetModeC, 1); }
int endTargetModeC(const SApiArgs* args) { return modeSwitch(gRenderApi.endTargetModeC, args, targetModeC, 0); }

// A rectangle of four zeros stands for the whole current viewport. The substitution is made in a
// copy, so the caller's arguments stay as they were.
int rectOperation(const SApiArgs* args) {
  SApiArgs a = args ? *args : SApiArgs{};
  if (a.value[0] == 0 && a.value[1] == 0 && a.value[2] == 0 && a.value[3] == 0)
    getViewport(&a.value[0], &a.value[1], &a.value[2], &a.value[3]);
  return forward(gRenderApi.rectOperation, &a);
}

int forwardTextureApi(int slot, const SApiArgs* args) {
  switch (slot) {
    case 39:
    case 40: {
      // These two slots are called with the renderer locked; the result is kept so the unlock
      // comes before the return.
      lockRenderer();
      int result = forward(renderApiForwardSlot(slot), args);
      unlockRenderer();
      return result;
    }
    case 57:
    case 62:
    case 69: {
      int result = forward(renderApiForwardSlot(slot), args);
      forgetTextureStages();
      return result;
    }
    case 58:
    case 59:
    case 63:
    case 64:
    case 70:
    case 71:
    case 92: return forward(renderApiForwardSlot(slot), args);
    default: return 0;
  }
}

void beginRenderToTexture(int index, intptr_t second) {
  if (renderingToTexture) FATAL_ERROR(kSite, "CMini3D::beginRenderToTexture - Already doing it");
  // The viewport has to be read before the back end switches targets, since endRenderToTexture
  // restores this copy. A nested begin would overwrite it, hence the check above.
  getViewport(&gSavedViewport[0], &gSavedViewport[1], &gSavedViewport[2], &gSavedViewport[3]);
  if (!gRenderApi.beginRenderToTexture) FATAL_ERROR(kSite, "Need DX8 driver to render to texture");
  gRenderApi.beginRenderToTexture(index, second, gSavedViewport);
  renderingToTexture = 1;
  gRenderTarget = index;
  forgetTextureStages();
}

void endRenderToTexture() {
  if (!renderingToTexture) FATAL_ERROR(kSite, "CMini3D::endRenderToTexture - Wasn't doing it");
  if (gRenderApi.endRenderToTexture) gRenderApi.endRenderToTexture();
  renderingToTexture = 0;
  forgetTextureStages();
  // Restored last, once the back end has left the target and the flag is clear.
  setViewport(gSavedViewport[0], gSavedViewport[1], gSavedViewport[2], gSavedViewport[3]);
}

void selectRenderTexture(int index, int stage) {
  // A texture cannot be sampled while it is the target being drawn to; selecting a different one
  // during the pass is allowed.
  if (renderingToTexture && index == gRenderTarget)
    FATAL_ERROR(kSite, "CMini3D::selectRenderTexture - Selecting render texture %d and rendering to it", index);
  if (gRenderApi.selectRenderTexture) gRenderApi.selectRenderTexture(index, stage);
  forgetTextureStages();
}

}  // namespace CMini3D

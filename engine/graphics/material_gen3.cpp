// The third-generation material: its texture slots work, but this platform
// neither selects nor loads it.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/base/text/strlist.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"

namespace {

// Manages a material as an array of texture slots looked up by id, filled by setTextureFile and
// then loaded by cacheTextures, which also records each slot's format and kind. bindTextures and
// applyTransforms hand the slots and texture matrices to CMini3D. Slots live inside the object and
// count from 0 to slotCount - 1, so reset drops them by zeroing the count. The select and load
// entry points end in a fatal error.
constexpr const char* kSite = "engine/graphics/material_gen3";

// Clears the slot bytewise, so TextureSlot must stay plain data. The placeholder id and stage 20
// remain until a caller overwrites them; setTextureFile changes neither the stage nor the flags.
void resetSlot(CMaterialGen3::TextureSlot& slot) {
  std::memset(&slot, 0, sizeof slot);
  std::snprintf(slot.id, sizeof slot.id, "%s", "_unnamed");
  slot.stage = 20;
}

}  // namespace

CMaterialGen3::CMaterialGen3() { reset(); }

void CMaterialGen3::reset() {
  std::memset(name, 0, sizeof name);
  slotCount = 0;
  for (TextureSlot& s : slots) resetSlot(s);
  sortKey[0] = sortKey[1] = 0;
  for (C2DTransform& t : transforms) t.reset();
  transformCount = 0;
}

// Ids match without regard to case, so "Diffuse" and "diffuse" share a slot. The pointer refers
// into the slots array and is reused after reset. A ninth distinct id is fatal.
CMaterialGen3::TextureSlot* CMaterialGen3::findOrAddTextureById(const char* id) {
  for (int32_t i = 0; i < slotCount; ++i)
    if (strcasecmp(slots[i].id, id) == 0) return &slots[i];
  if (slotCount >= kMaxSlots) FATAL_ERROR(kSite, "CMaterialGen3::findOrAddTextureById - too many textures");
  TextureSlot& slot = slots[slotCount++];
  resetSlot(slot);
  std::snprintf(slot.id, sizeof slot.id, "%s", id);
  return &slot;
}

void CMaterialGen3::setTextureFile(const char* id, const char* fileName) {
  setTextureName(findOrAddTextureById(id)->texture, fileName);
}

// Stops at the first failure with error filled in; slots before it stay cached and keep their kind
// and formatInfo.
bool CMaterialGen3::cacheTextures(String& error, CStrList& warnings) {
  for (int32_t i = 0; i < slotCount; ++i) {
    TextureSlot& slot = slots[i];
    String reason;
    if (!cacheTextureNow(slot.texture, reason, warnings)) {
      error.sprintf("Error caching texture #%d id='%s' filename='%s'.  %s", static_cast<int>(i), slot.id,
                    slot.texture.name, reason.c_str());
      return false;
    }
    if (!getTextureInfo(slot.texture, &slot.formatInfo)) {
      error.sprintf("'%s': Can't fetch texture format", slot.texture.name);
      return false;
    }
    // The kind is derived from the format just fetched, so this must follow getTextureInfo.
    slot.kind = getTextureKind(slot.formatInfo.format);
  }
  return true;
}

void CMaterialGen3::cacheOrFail() {
  String error;
  CStrList warnings;
  bool ok = cacheTextures(error, warnings);
  // Warnings are printed before the failure check, since the fatal error would otherwise lose
  // them.
  for (int32_t i = 0; i < warnings.count(); ++i) debugPrintf("MATERIAL: **WARNING** %s\n", warnings.get(i));
  if (!ok) FATAL_ERROR(kSite, "Error caching material.  %s\n", error.c_str());
}

// Falls back from the name to the "diffuse" slot's texture, then to slot 0's, then to a fixed
// text.
String CMaterialGen3::getDisplayName() const {
  String out;
  if (name[0]) {
    out.assign(name);
    return out;
  }
  for (int32_t i = 0; i < slotCount; ++i)
    if (strcasecmp(slots[i].id, "diffuse") == 0) {
      out.sprintf("(%s)", slots[i].texture.name);
      return out;
    }
  if (slotCount > 0)
    out.sprintf("(%s)", slots[0].texture.name);
  else
    out.assign("(Anonymous, no textures)");
  return out;
}

void CMaterialGen3::bindTextures() {
  for (int32_t i = 0; i < slotCount; ++i) {
    TextureSlot& slot = slots[i];
    // The clamp bits are applied even when flag bit 0 skips the texture selection.
    CMini3D::setTextureClamp(slot.clampBits, slot.stage);
    if (!(slot.flags & 1)) selectTexture(slot.texture, slot.stage);
  }
}

void CMaterialGen3::applyTransforms() {
  // The matrix goes to the stage equal to the transform's index, not to a slot's stage; the second
  // test keeps a large transformCount inside the three-entry array.
  for (int32_t i = 0; i < transformCount && i < 3; ++i) {
    float m[8];
    transforms[i].evaluate(m, gMaterialAnimationTime);
    SMatrix44 matrix;
    textureMatrixFrom2D(m, &matrix);
    CMini3D::setTextureMatrix(&matrix, i);
  }
}

// The first key decides and the second breaks ties: {1, 9} sorts before {2, 0}, giving -1.
int CMaterialGen3::compareSortKeys(const CMaterialGen3& a, const CMaterialGen3& b) {
  for (int k = 0; k < 2; ++k) {
    if (a.sortKey[k] < b.sortKey[k]) return -1;
    if (a.sortKey[k] > b.sortKey[k]) return 1;
  }
  return 0;
}

void CMaterialGen3::select() { FATAL_ERROR(kSite, "CMaterialGen3::select() - not using gen3 material system!"); }

void CMaterialGen3::selectShadow() {
  FATAL_ERROR(kSite, "CMaterialGen3::selectShadow() - not using gen3 material system!");
}

void CMaterialGen3::loadBinary(CInStream&) {
  FATAL_ERROR(kSite, "CMaterialGen3::loadBinary() - not using gen3 material system!");
}

// Reading ".mtb" materials, sharing them by reference count and selecting them for drawing.
#include "engine/graphics/material.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/text/strlist.h"
#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

// While this is false, cacheTextures() leaves the third texture alone even if the material names
// one.
bool gMaterialThirdTexture = false;
// Read by select() when it evaluates an animated transform, so it must be set for the frame before
// materials are selected.
float gMaterialAnimationTime = 0.0f;

namespace {

constexpr const char* kSite = "engine/graphics/material";

// Slots below gMaterialCount hold the live records, and each record's cacheIndex is its slot.
// Slots above hold null or spare records kept for reuse, so every allocated record stays reachable
// from this table.
CMaterialGen2* gMaterials[CMaterialCache::kCapacity] = {};
int32_t gMaterialCount = 0;
bool gLeakCheck = false;

void copyBounded(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

int32_t readWord(CInStream& stream) {
  int32_t v = 0;
  readInt32(stream, v);
  return v;
}

void readName(CInStream& stream, STextureRef& ref) {
  char field[kTextureNameSize] = {};
  stream.read(field, kTextureNameSize);
  // The name field in the file may use all its bytes, so the last one is forced to zero before it
  // is treated as a string.
  field[kTextureNameSize - 1] = '\0';
  std::memcpy(ref.name, field, sizeof field);
  ref.cacheIndex = 0;
}

bool cacheOne(STextureRef& ref, bool streamed, String& error, CStrList& warnings) {
  if (streamed) {
    // Streaming reports success at once, so an error can only come from textures cached
    // immediately.
    CMini3D::cacheStreamingTexture(ref);
    return true;
  }
  return cacheTextureNow(ref, error, warnings);
}

void logWarnings(const CStrList& warnings) {
  for (int32_t i = 0; i < warnings.count(); ++i) debugPrintf("MATERIAL: **WARNING** %s\n", warnings.get(i));
}

bool inCache(const CMaterialGen2* m) {
  // Checks the index and also that the slot holds this very record, since released records carry
  // -1 and a copied record could carry another's index.
  return m && m->cacheIndex >= 0 && m->cacheIndex < gMaterialCount && gMaterials[m->cacheIndex] == m;
}

// Every requested bit must be present: mask 5 supports type 1 but not 3, because 5 & 3 is 1.
bool supports(const CMaterialGen2& m, int32_t types) { return (m.geometryMask & types) == types; }

void geometryError(String& error, const char* name) {
  error.sprintf(
      "The material '%s' doesn't support the requested geometry types.  (Edit the material to enable these geometry "
      "types.)",
      name);
}

}  // namespace

// ---- CMaterialGen2 ----

void CMaterialGen2::reset() {
  // This also wipes cacheIndex and references, so a caller that keeps the record in the table must
  // set both again. geometryMask becomes all ones, which accepts every geometry type, and
  // loadBinary() does not change it.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  transform.reset();
  geometryMask = -1;
}

void CMaterialGen2::loadBinary(CInStream& stream) {
  int32_t version = readWord(stream);
  if (version != kFileVersion) FATAL_ERROR(kSite, "CMaterialGen2::loadBinary - Wrong version %d", version);
  // This word is not used, but must be read to keep the fields that follow in step.
  readWord(stream);
  for (STextureRef& ref : textures) readName(stream, ref);
  alphaMode = readWord(stream);
  clampBits = readWord(stream);
  flags = readWord(stream);
  keptWord = readWord(stream);
  transform.readBinary(stream);
}

bool CMaterialGen2::cacheTextures(String& error, CStrList& warnings) {
  if (!cacheOne(textures[0], (flags & kStreamFirst) != 0, error, warnings)) return false;
  if (gMaterialThirdTexture && textures[2].name[0])
    return cacheOne(textures[2], (flags & kStreamThird) != 0, error, warnings);
  return true;
}

void CMaterialGen2::cacheOrFail() {
  String error;
  CStrList warnings;
  bool ok = cacheTextures(error, warnings);
  // Warnings are logged before the failure check, so they appear even when caching ends in a fatal
  // error.
  logWarnings(warnings);
  if (!ok) FATAL_ERROR(kSite, "Error caching material.  %s\n", error.c_str());
}

bool CMaterialGen2::cacheFirstTexture(String& error, CStrList& warnings) {
  return cacheOne(textures[0], (flags & kStreamFirst) != 0, error, warnings);
}

void CMaterialGen2::select() {
  selectTexture(textures[0], 0);
  if (alphaMode == 1) {
    CMini3D::alphaBlend = 1;
    float alpha, red, green, blue;
    CMini3D::getColorFloat(&alpha, &red, &green, &blue);
    // The alpha limit follows the current colour: alpha 1.0 gives 248 and 0.5 gives 124, so a
    // material being faded out keeps its shape. The colour must therefore be set before select();
    // a later change does not update the limit.
    CMini3D::setAlphaRef(static_cast<int>(alpha * 248.0f));
  } else if (alphaMode == 8) {
    CMini3D::alphaBlend = 1;
    CMini3D::setAlphaRef(0);
  } else {
    // Other modes leave alphaBlend as the caller set it and only reset the alpha limit.
    CMini3D::setAlphaRef(0);
  }
  CMini3D::setTextureClamp(clampBits, 0);
  // The matrix is evaluated only if one of the low five transform bits is set; otherwise null is
  // passed in place of a matrix.
  if (transform.flags & 0x1F) {
    float m[8];
    transform.evaluate(m, gMaterialAnimationTime);
    SMatrix44 matrix;
    textureMatrixFrom2D(m, &matrix);
    CMini3D::setTextureMatrix(&matrix, 0);
  } else {
    CMini3D::setTextureMatrix(nullptr, -1);
  }
}

String CMaterialGen2::getDisplayName() const {
  String out;
  if (name[0])
    out.assign(name);
  else
    out.sprintf("(%s)", textures[0].name);
  return out;
}

// The eight values are two rows of four; m[2] and m[6] are ignored. With m[0] = 1, m[1] = 0 and
// m[3] = 0.5, u = 0.25 becomes 0.75.
void textureMatrixFrom2D(const float m[8], SMatrix44* out) {
  // u' = a u + c v + d and v' = b u + e v + f, for row vectors (u, v, 0, 1).
  *out = SMatrix44{{{m[0], m[4], 0, 0}, {m[1], m[5], 0, 0}, {0, 0, 1, 0}, {m[3], m[7], 0, 1}}};
}

// ---- names and files ----

bool validateMaterialName(const char* name, FastString& error) {
  size_t length = std::strlen(name);
  // Also rejects an empty name, whose first character is the terminator. The cast matters because
  // isalpha() is undefined for negative char values.
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) {
    error = "Name must begin with a letter.";
    return false;
  }
  if (std::strchr(name, '/')) {
    error = "Use '\\' for subfolders, not '/'";
    return false;
  }
  for (const char* p = name; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '_' && c != '\\') {
      error = "Name can only contain letters, numbers, underscore, and '\\' folder separator";
      return false;
    }
  }
  if (std::strstr(name, "\\\\")) {
    error = "Cannot have two '\\' in a row";
    return false;
  }
  // kNameSize counts the terminator, so the longest accepted name is one character shorter.
  if (length >= static_cast<size_t>(CMaterialGen2::kNameSize)) {
    error = FastString(FastString::kFormat, "Length of %d characters is too long.  Max is %d characters",
                       static_cast<int>(length), CMaterialGen2::kNameSize - 1);
    return false;
  }
  // The length test comes first so that the index cannot go below zero. For "wall_mtl" the
  // character at 8 - 4 is the underscore and the last three match, in either case.
  if (length >= 4 && (name[length - 4] == '.' || name[length - 4] == '_') &&
      strcasecmp(name + length - 3, "mtl") == 0) {
    error = "EDITOR BUG: Material names should not have the '.mtl' or '_mtl' extension here!";
    return false;
  }
  return true;
}

bool loadMaterialFile(CMaterialGen2& material, const char* name, String& error) {
  char fileName[256];
  std::snprintf(fileName, sizeof fileName, "%s.mtb", name);
  CInStreamRawFile stream;
  if (!stream.open("materials", fileName, 1)) {
    error.sprintf("Can't open '%s\\%s'", "materials", fileName);
    return false;
  }
  material.loadBinary(stream);
  stream.close();
  // The name is set only after a successful load, as getMaterial() finds records by name; a failed
  // load leaves the record nameless.
  copyBounded(material.name, sizeof material.name, name);
  return true;
}

const char* getTextureKindName(int32_t kind) {
  switch (kind) {
    case 0: return "2D";
    case 1: return "3D";
    case 2: return "Cube";
    default: return "??";
  }
}

// ---- CMaterialCache ----

CMaterialGen2* CMaterialCache::getMaterial(const char* name, int32_t geometryTypes, String& error) {
  for (int32_t i = 0; i < gMaterialCount; ++i) {
    CMaterialGen2* m = gMaterials[i];
    // Names match without regard to case, and nameless records are skipped, so private copies are
    // never shared by lookup. Each successful call adds one reference, to be given back with
    // release().
    if (m->name[0] && strcasecmp(m->name, name) == 0) {
      if (supports(*m, geometryTypes)) {
        ++m->references;
        return m;
      }
      geometryError(error, name);
      debugPrintf("    **FAILED** %s\n", error.c_str());
      return nullptr;
    }
  }
  CMaterialGen2* m = allocMaterial();
  ++m->references;
  debugPrintf("MATERIAL: Loading %s\n", name);
  bool ok = loadMaterialFile(*m, name, error);
  if (ok && !supports(*m, geometryTypes)) {
    geometryError(error, name);
    ok = false;
  }
  if (ok) return m;
  // reset() clears the index and the count, but release() ignores a record without them. Both are
  // restored first so that the failed record really leaves the table.
  int32_t index = m->cacheIndex;
  m->reset();
  m->cacheIndex = index;
  m->references = 1;
  release(m);
  debugPrintf("    **FAILED** %s\n", error.c_str());
  return nullptr;
}

CMaterialGen2* CMaterialCache::getMaterialOrError(const char* name, int32_t geometryTypes, String& error) {
  return getMaterial(name, geometryTypes, error);
}

CMaterialGen2* CMaterialCache::getMaterialOrFail(const char* name, int32_t geometryTypes) {
  String error;
  CMaterialGen2* m = getMaterial(name, geometryTypes, error);
  if (!m) FATAL_ERROR(kSite, "Can't cache material '%s'.  %s", name, error.c_str());
  return m;
}

CMaterialGen2* CMaterialCache::readMaterial(CInStream& stream, int32_t geometryTypes) {
  // Peeking leaves the byte in the stream, so readBinary() still sees the whole name. A zero byte
  // means the material's data follows inline after four bytes, and it becomes a nameless record
  // with one reference.
  if (stream.peek() != 0) {
    String name;
    name.readBinary(stream, 0);
    return getMaterialOrFail(name.c_str(), geometryTypes);
  }
  uint8_t skip[4];
  stream.read(skip, 4);
  CMaterialGen2* m = createAnonymous();
  m->loadBinary(stream);
  return m;
}

CMaterialGen2* CMaterialCache::allocMaterial() {
  if (gMaterialCount >= kCapacity) FATAL_ERROR(kSite, "Material cache full!");
  // A reference to the slot, so a new allocation is stored straight into the table; a spare record
  // left there by release() is reused instead.
  CMaterialGen2*& slot = gMaterials[gMaterialCount];
  if (!slot) {
    slot = static_cast<CMaterialGen2*>(heapAlloc(sizeof(CMaterialGen2)));
    if (!slot) FATAL_ERROR(kSite, "Can't allocate another material");
  }
  slot->reset();
  // The count starts at zero and the caller must raise it: release() ignores a record without
  // references, and purgeUnreferenced() would reclaim it.
  slot->references = 0;
  slot->cacheIndex = gMaterialCount++;
  return slot;
}

CMaterialGen2* CMaterialCache::createAnonymous() {
  CMaterialGen2* m = allocMaterial();
  m->references = 1;
  return m;
}

CMaterialGen2* CMaterialCache::duplicate(const CMaterialGen2* material) {
  CMaterialGen2* m = allocMaterial();
  int32_t index = m->cacheIndex;
  // The raw copy overwrites the new record's own index and count and brings the source's name
  // along, so all three are corrected afterwards. Clearing the name keeps getMaterial() from
  // handing out the duplicate.
  std::memcpy(static_cast<void*>(m), material, sizeof *m);
  m->cacheIndex = index;
  m->references = 1;
  m->name[0] = '\0';
  return m;
}

void CMaterialCache::addReference(CMaterialGen2* material) {
  if (!material) FATAL_ERROR(kSite, "CMaterialCache::addReference - can't add reference to NULL material!");
  ++material->references;
}

CMaterialGen2* CMaterialCache::copy(CMaterialGen2* material) {
  if (!material) FATAL_ERROR(kSite, "CMaterialCache::copy - NULL material!");
  // Named materials are shared, so a change through one holder shows for all. Nameless ones are
  // really duplicated, and each holder can change its own.
  if (!material->name[0]) return duplicate(material);
  addReference(material);
  return material;
}

void CMaterialCache::release(CMaterialGen2* material) {
  // Only a live record of the table: anything else would unlink a stranger.
  if (!inCache(material) || material->references <= 0) return;
  if (--material->references > 0) return;
  int32_t index = material->cacheIndex;
  int32_t last = gMaterialCount - 1;
  // The last live record fills the gap and the freed one takes its place as a spare. Releasing
  // slot 0 of A, B, C leaves C, B live and A spare. Pointers to other records stay valid, but
  // indexes given to at() may not.
  gMaterials[index] = gMaterials[last];
  gMaterials[index]->cacheIndex = index;
  gMaterials[last] = material;
  material->reset();
  material->cacheIndex = -1;
  // The lowered count is what puts the freed record outside the live range.
  --gMaterialCount;
}

void CMaterialCache::purgeUnreferenced(bool verbose) {
  debugPrintf("MATERIAL: Removing unused materials from the cache...\n");
  int32_t kept = 0;
  for (int32_t i = 0; i < gMaterialCount; ++i) {
    CMaterialGen2* m = gMaterials[i];
    if (m->references > 0) {
      // Live records are swapped forward, not just copied, so unreferenced ones end up above
      // `kept` as spares and none is lost. With counts 1, 0, 2 for A, B, C, the result is A, C, B
      // with two kept.
      gMaterials[i] = gMaterials[kept];
      gMaterials[kept] = m;
      m->cacheIndex = kept++;
    } else {
      m->reset();
      m->cacheIndex = -1;
    }
  }
  gMaterialCount = kept;
  if (kept == 0) {
    debugPrintf("MATERIAL: no materials in use, cache is empty\n");
    return;
  }
  debugPrintf("MATERIAL: %d materials still in use, left in cache\n", kept);
  if (!verbose) return;
  adjustDebugIndent(1);
  for (int32_t i = 0; i < kept; ++i) debugPrintf("%s   (x %d)\n", gMaterials[i]->name, gMaterials[i]->references);
  adjustDebugIndent(-1);
}

void CMaterialCache::enableLeakCheck() { gLeakCheck = true; }

void CMaterialCache::checkLeaks() {
  if (!gLeakCheck) return;
  // Cleared first, so each enableLeakCheck() allows one check. Purging before the count is tested
  // means that only materials still referenced are reported.
  gLeakCheck = false;
  purgeUnreferenced(true);
  if (gMaterialCount > 0)
    FATAL_ERROR(kSite, "%d materials left in the material cache.  See debug output for more info.", gMaterialCount);
}

int32_t CMaterialCache::count() { return gMaterialCount; }

CMaterialGen2* CMaterialCache::at(int32_t index) {
  return index >= 0 && index < gMaterialCount ? gMaterials[index] : nullptr;
}

void CMaterialCache::shutdown() {
  // Walks the full capacity, not just the live count, because spare records above it also own
  // memory. Material pointers still held elsewhere are invalid after this.
  for (CMaterialGen2*& m : gMaterials) {
    heapFree(m);
    m = nullptr;
  }
  gMaterialCount = 0;
  gLeakCheck = false;
}

// The engine's built-in texture references and textures made in memory.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/texture_internal.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

using namespace texdetail;

namespace {

// Holds static references to a few fixed textures and to numbered render targets, and builds
// simple textures from heap buffers. The static references outlive the entry table, so their cache
// indexes must be forgotten when the table is replaced. Around such a reset, the cached ones are
// first noted as a bit mask and later cached again from it. Textures made in memory share one path
// that finds or allocates an entry, hands it the buffers, uploads them and selects the result.
STextureRef gWhite{13, 0, "white.tif"};
STextureRef gGraySwatch{0, 0, "_swatch_gray_000.tif"};
STextureRef gWhiteCube{13, 0, "whitecube.tif"};
STextureRef gBlackCube{0, 0, "blackcube.tif"};
STextureRef gFlatBump{0, 0, "_flat_bump.tif"};
// The position here is the bit number shared by cachedBuiltIns and recacheBuiltIns, so both must
// see the same order.
STextureRef* const kBuiltIns[] = {&gWhite, &gGraySwatch, &gWhiteCube, &gBlackCube, &gFlatBump};
// Room for the named render targets (none are declared in this system).
STextureRef gRenderTextures[32];
STextureRef gRenderCubeMaps[16];
const STextureRef kNoRef{};

// The returned name points into the static reference, not into the caller's copy, so it stays
// valid when out is null.
const char* copyOut(const STextureRef& ref, STextureRef* out) {
  if (out) *out = ref;
  return ref.name;
}

// The named render-target references get their names on first use.
STextureRef& renderTargetRef(STextureRef* table, int32_t index, const char* format) {
  STextureRef& ref = table[index];
  if (ref.name[0] == '\0') std::snprintf(ref.name, sizeof ref.name, format, index);
  return ref;
}

uint8_t* allocOrFail(size_t bytes) {
  auto* p = static_cast<uint8_t*>(heapAlloc(bytes));
  if (!p) FATAL_ERROR(kSite, "Out of memory");
  return p;
}

// Takes over the three buffers on every path, including the early return for an unnamed reference,
// where they are freed. An entry already cached under the name is reused.
void createFromMemory(STextureRef& ref, uint32_t format, int32_t size, int32_t transparency, uint8_t* pixels,
                      uint8_t* palette, uint8_t* opacityMap) {
  if (ref.name[0] == '\0') {
    heapFree(pixels);
    heapFree(palette);
    heapFree(opacityMap);
    return;
  }
  STextureEntry* e = findTexture(ref);
  if (!e) {
    int32_t index = allocTextureEntry();
    ref.cacheIndex = index;
    e = &gTable[index];
  }
  // A change of format, size or transparency means the old back-end texture cannot be kept.
  // clear() also zeroes the name, so it is written again here; a freshly allocated entry gets its
  // name the same way.
  if (e->format != format || e->width != size || e->height != size || e->transparency != transparency) {
    e->clear();
    copyName(e->name, ref.name);
    e->format = format;
    e->width = e->height = size;
    e->transparency = transparency;
  }
  // The comparison keeps a buffer the entry already holds from being freed just before it is
  // stored again.
  if (e->pixels != pixels) heapFree(e->pixels);
  if (e->palette != palette) heapFree(e->palette);
  if (e->opacityMap != opacityMap) heapFree(e->opacityMap);
  e->pixels = pixels;
  e->palette = palette;
  e->opacityMap = opacityMap;
  e->upload();
  // This leaves the new texture selected in stage 0, replacing whatever the caller had there.
  selectTexture(ref, 0);
}

}  // namespace

namespace texdetail {

void forgetBuiltInIndexes() {
  for (STextureRef* r : kBuiltIns) r->cacheIndex = 0;
  for (STextureRef& r : gRenderTextures) r.cacheIndex = 0;
  for (STextureRef& r : gRenderCubeMaps) r.cacheIndex = 0;
}

// For example, with only gWhite and gFlatBump cached the result is 1 | 16 = 17. Streaming entries
// are left out because their memory belongs to the owner and caching by name would not bring it
// back.
uint32_t cachedBuiltIns() {
  uint32_t cached = 0;
  for (size_t i = 0; i < std::size(kBuiltIns); ++i)
    if (STextureEntry* e = findTexture(*kBuiltIns[i]); e && !e->streaming) cached |= 1u << i;
  return cached;
}

// Errors and warnings are collected only because cacheTextureNow needs them; they are dropped.
void recacheBuiltIns(uint32_t cached) {
  String error;
  CStrList warnings;
  for (size_t i = 0; i < std::size(kBuiltIns); ++i)
    if (cached & (1u << i)) cacheTextureNow(*kBuiltIns[i], error, warnings);
}

}  // namespace texdetail

void cacheDefaultTextures() {
  String error;
  CStrList warnings;
  cacheTextureNow(gWhite, error, warnings);
  cacheTextureNow(gGraySwatch, error, warnings);
}

void selectWhiteTexture(int32_t stage) { selectTexture(gWhite, stage); }
void selectGraySwatchTexture(int32_t stage) { selectTexture(gGraySwatch, stage); }
void selectWhiteCubeTexture(int32_t stage) { selectTexture(gWhiteCube, stage); }
void selectBlackCubeTexture(int32_t stage) { selectTexture(gBlackCube, stage); }

const char* getWhiteTextureRef(STextureRef* out) { return copyOut(gWhite, out); }
const char* getGraySwatchTextureRef(STextureRef* out) { return copyOut(gGraySwatch, out); }
const char* getFlatBumpTextureRef(STextureRef* out) { return copyOut(gFlatBump, out); }

const char* getRenderTextureRef(int32_t index, STextureRef* out) {
  // An index out of range yields an empty name rather than an error; index 3 yields
  // "renderTexture3".
  if (index < 0 || index >= 32) return copyOut(kNoRef, out);
  return copyOut(renderTargetRef(gRenderTextures, index, "renderTexture%d"), out);
}

const char* getRenderCubeMapRef(int32_t index, STextureRef* out) {
  if (index < 0 || index >= 16) return copyOut(kNoRef, out);
  return copyOut(renderTargetRef(gRenderCubeMaps, index, "renderCubeMap%d"), out);
}

// Loads the placeholder image into a new entry and then renames that entry to ref's name, so later
// lookups of the missing texture find the placeholder. On failure the entry is freed and ref is
// not changed.
bool loadInvalidTexturePlaceholder(STextureRef& ref) {
  constexpr const char* kPlaceholder = "invalid_360_texture.tif";
  int32_t index = allocTextureEntry();
  STextureEntry& e = gTable[index];
  bool ok = setupSpecialTexture(e, kPlaceholder) || loadTextureFile(e, kPlaceholder, false);
  if (!ok) {
    e.clear();
    return false;
  }
  copyName(e.name, ref.name);
  ref.cacheIndex = index;
  return true;
}

void createPalettedTexture(STextureRef& ref, int32_t size, uint8_t* pixels, uint8_t* palette, uint8_t* opacityMap) {
  createFromMemory(ref, opacityMap ? 2 : 1, size, opacityMap ? 8 : 0, pixels, palette, opacityMap);
}

void createRgbaTexture(STextureRef& ref, int32_t size, uint8_t* pixels, bool transparent) {
  createFromMemory(ref, kTexFormatPsp32, size, transparent ? 8 : 0, pixels, nullptr, nullptr);
}

// Every pixel is index 255, and the palette is 256 entries of three bytes, all 255.
void makeWhiteTexture() {
  uint8_t* pixels = allocOrFail(64 * 64);
  uint8_t* palette = allocOrFail(768);
  std::memset(pixels, 255, 64 * 64);
  std::memset(palette, 255, 768);
  createPalettedTexture(gWhite, 64, pixels, palette, nullptr);
}

// Draws a checkerboard of 4 x 4 pixel squares: bit 2 of x ^ y flips every four pixels along either
// axis. Pixel (0,0) gets index 254, (4,0) gets 255 and (4,4) gets 254 again. Entry 254 is green
// and entry 255 is magenta.
void makeMissingTexture(STextureRef& ref) {
  uint8_t* pixels = allocOrFail(64 * 64);
  uint8_t* palette = allocOrFail(768);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = ((x ^ y) & 4) ? 255 : 254;
  std::memset(palette, 0, 768);
  palette[254 * 3 + 1] = 255;
  palette[255 * 3 + 0] = 255;
  palette[255 * 3 + 2] = 255;
  createPalettedTexture(ref, 64, pixels, palette, nullptr);
}

// Optimized texture files (".tex" in "art"): a header that becomes the start
// of the cache entry, then the palette and texels in the GE's own layout,
// read straight into the back end's texture memory.
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/texture_internal.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"

using namespace texdetail;

namespace {

constexpr uint32_t kHeaderMarker = 4;
constexpr int32_t kMaxLevels = 7;  // the GE has eight level slots
// The GE's texture size field holds log2 sizes up to 10.
constexpr int32_t kMaxSide = 1024;

uint32_t le32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// The header sizes the back-end allocation: anything the GE cannot address,
// or a mip chain that runs out of texels, marks a damaged file.
bool headerUsable(const STextureEntry& e) {
  if (e.levels < 0 || e.levels > kMaxLevels) return false;
  if (!isPowerOfTwo(e.width) || !isPowerOfTwo(e.height) || e.width > kMaxSide || e.height > kMaxSide) return false;
  return (e.width >> e.levels) > 0 && (e.height >> e.levels) > 0;
}

void refuse(STextureEntry& entry, const char* name) {
  entry.clear();
  debugPrintf("TEXTURE: Optimized version of '%s' - file is legacy or corrupt\n", name);
}

}  // namespace

bool readTexHeader(STextureEntry& entry, CInStream& stream) {
  uint8_t marker[4];
  if (stream.read(marker, 4) != 4 || le32(marker) != kHeaderMarker) return false;
  uint8_t h[28];
  if (stream.read(h, 28) != 28) return false;
  entry.format = le32(h);
  entry.width = static_cast<int32_t>(le32(h + 4));
  entry.height = static_cast<int32_t>(le32(h + 8));
  entry.transparency = static_cast<int32_t>(le32(h + 12));
  entry.levels = static_cast<int32_t>(le32(h + 16));
  entry.headerWord5 = static_cast<int32_t>(le32(h + 20));
  entry.headerWord6 = static_cast<int32_t>(le32(h + 24));
  return true;
}

bool STextureEntry::loadOptimized(const char* requestedName, CInStream& stream, bool noMemory) {
  // The entry is cleared below, and the name may be the entry's own.
  char textureName[kTextureNameSize];
  copyName(textureName, requestedName);
  if (setupSpecialTexture(*this, textureName))
    FATAL_ERROR(kSite, "STextureEntry::loadOptimized - Special texture '%s' should not be handled this way",
                textureName);
  if (!readTexHeader(*this, stream) || !headerUsable(*this)) {
    refuse(*this, textureName);
    return false;
  }
  copyName(name, textureName);
  STextureDesc desc = descriptor();
  CMini3D::lockRenderer();
  handle = gRenderApi.allocateTexture ? gRenderApi.allocateTexture(&desc, noMemory ? 1 : 0) : 0;
  CMini3D::unlockRenderer();
  if (handle == 0)
    FATAL_ERROR(kSite, "Can't allocate a texture on the video card.  Please lower your graphics settings.");
  if (noMemory) return true;
  if (format >= kTexFormatPsp32 && format <= kTexFormatPspPaletted4) {
    debugPrintf("Texture filename : %s\n", textureName);
    int64_t expected = texFilePixelBytes(format, width, height, levels);
    CMini3D::lockRenderer();
    int got = renderBackEnd().readTextureData ? renderBackEnd().readTextureData(handle, &stream) : -1;
    CMini3D::unlockRenderer();
    // A short file would leave texels the file never held.
    if (got != expected) {
      refuse(*this, textureName);
      return false;
    }
    return true;
  }
  debugPrintf("TEXTURE: WARNING - type %d for '%s' not supported on this platform\n", static_cast<int>(format),
              textureName);
  clear();
  return false;
}

bool loadTextureFile(STextureEntry& entry, const char* name, bool noMemory) {
  entry.clear();
  char fileName[kPlatformPathSize];
  texFileNameFor(fileName, sizeof fileName, name);
  CInStreamRawFile stream;
  bool ok = false;
  if (stream.open("art", fileName, 1)) ok = entry.loadOptimized(name, stream, noMemory);
  stream.close();
  return ok;
}

void loadTextureFromStream(const char* name, CInStream& stream) {
  STextureRef ref{};
  setTextureName(ref, name);
  STextureEntry* e = findTexture(ref);
  if (!e) {
    gTable[allocTextureEntry()].loadOptimized(name, stream, false);
  } else if (e->streaming) {
    debugPrintf("Texture %s already cached as streaming texture but is being changed to non-streaming.\n", name);
    releaseBackEnd(*e);
    e->loadOptimized(name, stream, false);
    e->streaming = 0;
  } else {
    debugPrintf("WARNING: %s was already cached.  Not loading.\n", name);
  }
}

void loadStreamingTextureFromStream(const char* name, CInStream& stream) {
  STextureRef ref{};
  setTextureName(ref, name);
  if (STextureEntry* e = findTexture(ref)) {
    debugPrintf("WARNING: %s was already cached.  Not loading.\n", name);
    if (!e->streaming) debugPrintf("Texture %s already cached as non-streaming texture.\n", name);
    return;
  }
  STextureEntry& entry = gTable[allocTextureEntry()];
  if (entry.loadOptimized(name, stream, true)) {
    entry.streaming = 1;
    entry.attached = 0;
  }
}

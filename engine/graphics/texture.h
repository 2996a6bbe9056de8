// The texture cache: texture names to GE back-end textures. Drawing code holds
// an STextureRef (a name and the index of the entry last found for it),
// caches it once and selects it into a texture stage before drawing. Entries
// are found by name ignoring case; a full table reuses the least recently
// selected entry. Also here: asynchronous loads, streaming textures (memory
// attached by the owner), render targets and the built-in textures.
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"
#include "engine/graphics/texformat.h"

class CInStream;
class COutStream;
class CStrList;
class String;

constexpr int32_t kTextureNameSize = 64;
constexpr int32_t kTextureStages = 31;
constexpr int32_t kDefaultTextureTableSize = 1024;

struct STextureRef {
  int32_t flags;       // the owner's; the cache does not read it
  int32_t cacheIndex;  // 0 never cached, -1 released, else a hint (may be stale)
  char name[kTextureNameSize];
};
static_assert(sizeof(STextureRef) == 72);

// The first seven words of an entry (and of a ".tex" header after its marker).
struct STextureInfo {
  uint32_t format;
  int32_t width;
  int32_t height;
  int32_t transparency;  // 0 or 8
  int32_t levels;        // index of the last mip level
  int32_t headerWord5;
  int32_t headerWord6;
};
static_assert(sizeof(STextureInfo) == 28);

struct STextureEntry {
  uint32_t format;  // 20 render texture, 21 render cube map, 3 direct back-end handle
  int32_t width;
  int32_t height;
  int32_t transparency;
  int32_t levels;
  int32_t headerWord5;
  int32_t headerWord6;
  // Staging copies (heap blocks owned by the entry until uploaded; else null).
  // The back end's upload reads pixels and, for indexed formats, palette.
  uint8_t* pixels;
  uint8_t* opacityMap;  // format 2 only
  uint8_t* palette;
  char name[kTextureNameSize];  // empty: a free entry
  int32_t lastUse;
  int32_t handle;      // back end's, 0 none; formats 20/21: the render-target index
  uint32_t streaming;  // 0/1
  uint32_t attached;   // 0/1: the owner's memory is attached to the back-end texture
  // 0 nothing outstanding; > 0 the pending asynchronous read; < 0 queue number.
  int32_t loadState;

  STextureDesc descriptor() const { return {format, width, height, transparency, levels}; }
  // Frees everything the entry owns (its back-end texture, staging buffers)
  // and zeroes it; attached memory is detached first, never freed.
  void clear();
  void upload();
  void select(int32_t stage);
  // Fatal for a streaming entry without memory; else selects as selectTexture.
  void selectChecked(int32_t stage);
  int32_t getDataSize() const;
  // Reads one ".tex" file from the stream (engine/graphics/texfile.cpp).
  bool loadOptimized(const char* name, CInStream& stream, bool noMemory);
};

// ---- cache ----
void initTexture(int32_t size);
void shutdownTexture();
// Fatal "Texture name '%s' is too long" at 64 characters or more.
void setTextureName(STextureRef& ref, const char* name);
STextureEntry* findTexture(STextureRef& ref);
bool cacheTextureNow(STextureRef& ref, String& error, CStrList& warnings);
// As cacheTextureNow, but a file is queued and read by pollTextureStreaming.
bool cacheTexture(STextureRef& ref, String& error, CStrList& warnings);
void cacheTextureOrFail(STextureRef& ref);
void uncacheTexture(STextureRef& ref);
void selectTexture(STextureRef& ref, int32_t stage);
bool isTextureLoaded(STextureRef& ref);
bool getTextureInfo(STextureRef& ref, STextureInfo* out);
int32_t getTextureTransparency(STextureRef& ref);
void textureReport(COutStream& out, bool brief);
// Takes a free entry, or evicts the least recently selected one; the index.
int32_t allocTextureEntry();
// The special names ("directHandle%d", and render targets when there are
// any): the entry is freed and set up for it; true when the name is special.
bool setupSpecialTexture(STextureEntry& entry, const char* name);
// The back end's texture state may have changed behind the cache's back.
void forgetTextureStages();
bool isSwfTexture(const STextureRef& ref);
// Iteration over cached names, skipping render targets; false at the end.
bool firstCachedTexture(STextureRef& iterator);
bool nextCachedTexture(STextureRef& iterator);
const STextureRef* getStageTextureRef(int32_t stage);

// ---- asynchronous loads (run once per flip by pollPlatform) ----
void pollTextureStreaming();
bool startTextureLoad(STextureEntry& entry);
bool finishTextureLoad(STextureEntry& entry);

// ---- ".tex" files (engine/graphics/texfile.cpp) ----
bool readTexHeader(STextureEntry& entry, CInStream& stream);
bool loadTextureFile(STextureEntry& entry, const char* name, bool noMemory);
void loadTextureFromStream(const char* name, CInStream& stream);
void loadStreamingTextureFromStream(const char* name, CInStream& stream);

// ---- streaming textures and render targets ----
namespace CMini3D {
void cacheStreamingTexture(STextureRef& ref);
// memory: the ".tex" payload (palette, then all levels); the caller's until
// freeStreamingTexture.
void loadStreamingTexture(STextureRef& ref, void* memory);
void freeStreamingTexture(STextureRef& ref);
// Pass-through slots of the texture unit (39, 40, 57-59, 62-64, 69-71, 92):
// 57, 62 and 69 forget the stage selections.
int forwardTextureApi(int slot, const SApiArgs* args);
// The word setTexture last passed on (null at start).
const void* getTexture();
}  // namespace CMini3D
bool isStreamingTexture(STextureRef& ref);

// ---- built-in textures ----
void cacheDefaultTextures();
void selectWhiteTexture(int32_t stage);
void selectGraySwatchTexture(int32_t stage);
void selectWhiteCubeTexture(int32_t stage);
void selectBlackCubeTexture(int32_t stage);
const char* getWhiteTextureRef(STextureRef* out);
const char* getGraySwatchTextureRef(STextureRef* out);
const char* getFlatBumpTextureRef(STextureRef* out);
const char* getRenderTextureRef(int32_t index, STextureRef* out);
const char* getRenderCubeMapRef(int32_t index, STextureRef* out);
bool loadInvalidTexturePlaceholder(STextureRef& ref);
// The buffers are heap blocks (heapAlloc); the entry owns them from now on.
void createPalettedTexture(STextureRef& ref, int32_t size, uint8_t* pixels, uint8_t* palette, uint8_t* opacityMap);
void createRgbaTexture(STextureRef& ref, int32_t size, uint8_t* pixels, bool transparent);
void makeWhiteTexture();
void makeMissingTexture(STextureRef& ref);

// ---- for tests and reports ----
STextureEntry* textureTable();
int32_t textureTableSize();
int32_t textureHighWater();
int32_t textureUseClock();
int32_t textureStageSelection(int32_t stage);

// The texture cache: caching, finding, streaming and selecting textures by name.
#include "engine/graphics/texture.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/stream/outstream.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture_internal.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace texdetail {

// The cache's shared state. Slot 0 is kept empty so that index 0 can mean "not cached", and real
// entries start at 1. gHighWater is one past the last slot handed out since the last reset, so
// searches can stop there. An entry with an empty name is a free slot.
STextureEntry* gTable = nullptr;
int32_t gTableSize = 0;
int32_t gHighWater = 0;
int32_t gUseClock = 0;
// The slot last selected on each stage, with 0 for none known. Only the index is remembered, so
// the record must be forgotten whenever a slot's contents change, or selectIndex would skip a
// selection that is needed.
int32_t gStages[kTextureStages] = {};

bool backEndReady() { return isRenderApiReady() != 0; }

// Only meaningful for an entry that lives in gTable, since the index is a pointer difference.
int32_t indexOf(const STextureEntry& entry) { return static_cast<int32_t>(&entry - gTable); }

bool validIndex(int32_t index) { return gTable && index >= 1 && index < gHighWater && index < gTableSize; }

// The precision limits how far the source is read as well as what is written, so a name field
// without a terminator can be copied. Source and destination must not overlap.
void copyName(char* out, const char* name) { std::snprintf(out, kTextureNameSize, "%.*s", kTextureNameSize - 1, name); }

bool nameTooLong(const char* name) { return strnlen(name, kTextureNameSize) >= static_cast<size_t>(kTextureNameSize); }

// Nulling the pointers keeps a later clear() from freeing the same blocks twice, and tells
// upload() that nothing is waiting.
void releaseStaging(STextureEntry& entry) {
  heapFree(entry.pixels);
  heapFree(entry.opacityMap);
  heapFree(entry.palette);
  entry.pixels = entry.opacityMap = entry.palette = nullptr;
}

void releaseBackEnd(STextureEntry& entry) {
  // Render targets hold an index, and a direct handle belongs to whoever made
  // it: neither is the cache's to free.
  bool owned = entry.format != kTexFormatRenderTexture && entry.format != kTexFormatRenderCubeMap &&
               entry.format != kTexFormatDirectHandle;
  if (entry.handle != 0 && owned) {
    CMini3D::lockRenderer();
    // Attached memory is the owner's: detach it so the back end frees only its own.
    bool detached = !entry.attached;
    // If the back end offers no clearTextureMemory, attached memory cannot be detached and the
    // texture is not freed, because freeing it would take the owner's memory too.
    if (entry.attached && gRenderApi.clearTextureMemory) {
      gRenderApi.clearTextureMemory(entry.handle);
      detached = true;
    }
    if (detached && gRenderApi.freeTexture) gRenderApi.freeTexture(entry.handle);
    CMini3D::unlockRenderer();
  }
  entry.handle = 0;
  entry.attached = 0;
}

// Repeating the selection a stage already holds skips the back end. The use stamp is still
// refreshed, so a texture selected over and over does not look old to allocTextureEntry. Stages
// outside the recorded range are passed on every time.
void selectIndex(int32_t index, int32_t stage) {
  bool recorded = stage >= 0 && stage < kTextureStages;
  if (!recorded || gStages[stage] != index) {
    gTable[index].select(stage);
    // Recorded after select(), because select() may call upload(), which forgets all stages and
    // would erase an earlier record.
    if (recorded) gStages[stage] = index;
  }
  gTable[index].lastUse = gUseClock;
  // Adding as unsigned lets the clock wrap round instead of overflowing a signed integer.
  gUseClock = static_cast<int32_t>(static_cast<uint32_t>(gUseClock) + 1u);
}

}  // namespace texdetail

using namespace texdetail;

namespace {

bool namesEqual(const char* a, const char* b) { return strncasecmp(a, b, kTextureNameSize) == 0; }

// A name read from a record that may lack its terminator.
struct PrintableName {
  // One byte more than the name field, so a field filled to the end keeps all its characters and
  // still gets a terminator.
  char text[kTextureNameSize + 1];
  explicit PrintableName(const char* name) {
    std::memcpy(text, name, strnlen(name, kTextureNameSize));
    text[strnlen(name, kTextureNameSize)] = '\0';
  }
};

// "directHandle7" and the like: digits only after the prefix.
bool numberAfter(const char* name, const char* prefix, int32_t& out) {
  // The prefix matches in any case and at least one digit must follow: "directHandle7" gives 7,
  // while "directHandle" and "directHandle7a" are refused. out is written only on success.
  size_t n = std::strlen(prefix);
  if (strncasecmp(name, prefix, n) != 0) return false;
  const char* p = name + n;
  if (*p == '\0') return false;
  int64_t value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so even a very long run of digits cannot overflow the 64-bit value.
    if (value > INT32_MAX) return false;
  }
  out = static_cast<int32_t>(value);
  return true;
}

// Shared path of cacheTexture and cacheTextureNow; queue decides whether an ordinary file is read
// now or only lined up. A name already cached as non-streaming returns at once, with
// ref.cacheIndex refreshed by findTexture.
bool cacheWith(STextureRef& ref, String& error, CStrList& warnings, bool queue) {
  // An empty name counts as success with a warning. The index 0 it leaves is one that
  // selectTexture refuses.
  if (ref.name[0] == '\0') {
    ref.cacheIndex = 0;
    warnings.add("Tried to use a texture with no name");
    return true;
  }
  STextureEntry* found = findTexture(ref);
  int32_t index;
  if (found) {
    if (!found->streaming) return true;
    PrintableName name(ref.name);
    debugPrintf("TEXTURE: Converting texture %s from streaming into non-streaming\n", name.text);
    // A streaming entry is emptied and refilled in its own slot, so other references holding that
    // index stay good. The owner's memory is detached before releaseBackEnd frees the texture.
    if (found->attached) {
      CMini3D::lockRenderer();
      if (gRenderApi.clearTextureMemory) gRenderApi.clearTextureMemory(found->handle);
      CMini3D::unlockRenderer();
      found->attached = 0;
    }
    found->streaming = 0;
    releaseBackEnd(*found);
    releaseStaging(*found);
    index = indexOf(*found);
  } else {
    index = allocTextureEntry();
    ref.cacheIndex = index;
  }
  STextureEntry& entry = gTable[index];
  bool ok;
  // Checked first because the later steps read the name up to its terminator, which a full field
  // lacks.
  if (nameTooLong(ref.name)) {
    PrintableName name(ref.name);
    error.sprintf("%s: texture name is too long", name.text);
    ok = false;
  } else if (setupSpecialTexture(entry, ref.name)) {
    // Special names need no file. For other names setupSpecialTexture has still cleared the entry
    // before returning false.
    ok = true;
  } else if (queue) {
    // The name is stored at once so that findTexture finds the waiting entry and a second request
    // does not queue it again. A nonzero loadState makes select() draw the white texture
    // meanwhile.
    entry.clear();
    copyName(entry.name, ref.name);
    entry.loadState = nextQueueNumber(entry);
    ok = true;
  } else {
    ok = loadTextureFile(entry, ref.name, false);
    if (!ok) error.sprintf("'%s': Error loading file", ref.name);
  }
  // Clearing blanks the name, which returns the slot to those allocTextureEntry can reuse.
  if (!ok) entry.clear();
  return ok;
}

}  // namespace

// ---- STextureEntry ----

void STextureEntry::clear() {
  // The order matters: the pending read is abandoned before the memory is released, and the memset
  // comes last because it erases the handle and the pointers needed for the release. The all-zero
  // result is a free slot.
  forgetTextureStages();
  if (loadState > 0) abandonPendingRead(*this);
  releaseBackEnd(*this);
  releaseStaging(*this);
  std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void STextureEntry::upload() {
  // Does nothing without staged pixels or a ready back end. Otherwise it allocates a handle if
  // there is none, hands over the entry and frees the staging copy, so a repeated call returns
  // here.
  if (!pixels || !backEndReady()) return;
  forgetTextureStages();
  CMini3D::lockRenderer();
  if (handle == 0 && format != kTexFormatRenderTexture && format != kTexFormatRenderCubeMap) {
    STextureDesc desc = descriptor();
    handle = gRenderApi.allocateTexture ? gRenderApi.allocateTexture(&desc, 0) : 0;
    if (handle == 0)
      FATAL_ERROR(kSite, "Can't allocate a texture on the video card.  Please lower your graphics settings.");
  }
  if (gRenderApi.uploadTexture) gRenderApi.uploadTexture(handle, this);
  CMini3D::unlockRenderer();
  releaseStaging(*this);
}

void STextureEntry::select(int32_t stage) {
  CMini3D::frameStats.textureSelections += 1;
  // The texel count is added as unsigned so that a busy frame wraps instead of overflowing.
  CMini3D::frameStats.texels = static_cast<int32_t>(static_cast<uint32_t>(CMini3D::frameStats.texels) +
                                                    static_cast<uint32_t>(width) * static_cast<uint32_t>(height));
  if (!backEndReady()) return;
  // For render targets the handle is the number from the name, so "renderTexture2" passes 2 as an
  // index and not as a back-end handle.
  if (format == kTexFormatRenderTexture) {
    CMini3D::selectRenderTexture(handle, stage);
    return;
  }
  if (format == kTexFormatRenderCubeMap) {
    CMini3D::lockRenderer();
    if (gRenderApi.selectRenderCubeMap) gRenderApi.selectRenderCubeMap(handle, stage);
    CMini3D::unlockRenderer();
    return;
  }
  if (loadState != 0) {
    // Still on its way: draw as the white texture until the data arrive.
    STextureRef white{};
    getWhiteTextureRef(&white);
    STextureEntry* w = findTexture(white);
    // Requiring another entry that has finished loading prevents endless recursion when the white
    // texture itself is pending; in that case nothing is selected.
    if (w && w != this && w->loadState == 0) w->select(stage);
    return;
  }
  // Staged pixels may wait until first use, so the upload happens here when no handle exists yet.
  if (handle == 0) upload();
  CMini3D::lockRenderer();
  if (gRenderApi.selectTexture) gRenderApi.selectTexture(handle, stage);
  CMini3D::unlockRenderer();
}

// A streaming entry can be cached with its header only, so it must have memory attached before it
// is drawn.
void STextureEntry::selectChecked(int32_t stage) {
  if (streaming && !attached) {
    PrintableName n(name);
    FATAL_ERROR(kSite, "tried to select streaming texture '%s' but data wasn't loaded\n", n.text);
  }
  selectIndex(indexOf(*this), stage);
}

int32_t STextureEntry::getDataSize() const { return textureDataSize(format, width, height, levels); }

// ---- cache ----

void initTexture(int32_t size) {
  debugPrintf("TEXTURE: init(size=%d)\n", size);
  if (gTable) shutdownTexture();
  if (size < 1) FATAL_ERROR(kSite, "Out of memory");
  void* block = heapAlloc(static_cast<size_t>(size) * sizeof(STextureEntry));
  if (!block) FATAL_ERROR(kSite, "Out of memory");
  // Zeroed memory makes every slot free, with no handle or pointer for the first clear() to
  // release.
  std::memset(block, 0, static_cast<size_t>(size) * sizeof(STextureEntry));
  gTable = static_cast<STextureEntry*>(block);
  gTableSize = size;
  initTextureStructs();
  // Needed even for a new table: it raises gHighWater to 1, without which slot 0 would be handed
  // out.
  CMini3D::resetTextureCache();
}

void shutdownTexture() {
  debugPrintf("TEXTURE: Shutting down texture cache...\n");
  if (gTable) {
    // Pending loads are finished in a pass of their own before any entry is cleared.
    for (int32_t i = 0; i < gTableSize; ++i)
      if (gTable[i].loadState > 0) finishTextureLoad(gTable[i]);
    for (int32_t i = 0; i < gTableSize; ++i) gTable[i].clear();
    heapFree(gTable);
  }
  gTable = nullptr;
  gTableSize = 0;
  gHighWater = 0;
  forgetTextureStages();
}

void CMini3D::resetTextureCache() {
  gTextureMatrixSet = 1;
  // The menus drawn after a reset (the pause, the save prompt) select the
  // built-in textures without caching them again: those cached stay cached.
  const uint32_t builtIns = cachedBuiltIns();
  forgetBuiltInIndexes();
  if (gTable) {
    for (int32_t i = 0; i < gTableSize; ++i)
      if (gTable[i].loadState > 0) finishTextureLoad(gTable[i]);
    for (int32_t i = 0; i < gTableSize; ++i) gTable[i].clear();
  }
  // Numbering restarts after the reserved slot: a table of size 4 holds three textures, in slots 1
  // to 3.
  gHighWater = 1;
  gUseClock = 0;
  if (gRenderApi.freeAllTextures) {
    CMini3D::lockRenderer();
    gRenderApi.freeAllTextures();
    CMini3D::unlockRenderer();
  }
  forgetTextureStages();
  // The named render targets (none are declared in this system).
  for (int32_t i = 0; i < kRenderTextureCount; ++i) {
    STextureRef ref{};
    getRenderTextureRef(i, &ref);
    String error;
    CStrList warnings;
    cacheTextureNow(ref, error, warnings);
  }
  // Runs last, when the table is empty and the clock and stages are reset, using the set noted
  // before the entries were cleared.
  recacheBuiltIns(builtIns);
}

void setTextureName(STextureRef& ref, const char* name) {
  if (std::strlen(name) >= static_cast<size_t>(kTextureNameSize))
    FATAL_ERROR(kSite, "Texture name '%s' is too long", name);
  std::strcpy(ref.name, name);
  ref.cacheIndex = 0;
}

// The stored index is only a hint. It is accepted if the slot still carries the name, since slots
// are reused; otherwise the table is searched and the hint updated. A miss leaves the reference
// unchanged.
STextureEntry* findTexture(STextureRef& ref) {
  if (!gTable || ref.name[0] == '\0') return nullptr;
  int32_t i = ref.cacheIndex;
  if (validIndex(i) && namesEqual(gTable[i].name, ref.name)) return &gTable[i];
  for (i = 1; i < gHighWater && i < gTableSize; ++i)
    if (namesEqual(gTable[i].name, ref.name)) {
      ref.cacheIndex = i;
      return &gTable[i];
    }
  return nullptr;
}

// Hands out unused slots first, then any slot with an empty name, and only then evicts the entry
// selected longest ago. The slot comes back cleared, so the caller must give it a name.
int32_t allocTextureEntry() {
  if (!gTable) FATAL_ERROR(kSite, "allocTextureEntry - the texture cache is not set up");
  int32_t index = -1;
  if (gHighWater < gTableSize) {
    index = gHighWater++;
  } else {
    int32_t oldest = 0;
    int32_t oldestAge = -2147483647;
    for (int32_t i = 1; i < gTableSize; ++i) {
      if (gTable[i].name[0] == '\0') {
        index = i;
        break;
      }
      // The unsigned difference stays right when the clock wraps: a clock of -2147483647 and a
      // last use of 2147483647 give an age of 2.
      auto age = static_cast<int32_t>(static_cast<uint32_t>(gUseClock) - static_cast<uint32_t>(gTable[i].lastUse));
      if (age > oldestAge) {
        oldestAge = age;
        oldest = i;
      }
    }
    if (index < 0) index = oldest;
  }
  gTable[index].clear();
  return index;
}

// The entry is cleared whatever the name turns out to be, so name must not point into the entry. A
// number beyond the render target count is not special and is left to be treated as an ordinary
// name.
bool setupSpecialTexture(STextureEntry& entry, const char* name) {
  entry.clear();
  int32_t n = 0;
  uint32_t format;
  if (numberAfter(name, "renderTexture", n) && n < kRenderTextureCount)
    format = kTexFormatRenderTexture;
  else if (numberAfter(name, "renderCubeMap", n) && n < kRenderCubeMapCount)
    format = kTexFormatRenderCubeMap;
  else if (numberAfter(name, "directHandle", n))
    format = kTexFormatDirectHandle;
  else
    return false;
  entry.format = format;
  entry.width = entry.height = 0;
  // The number itself becomes the handle; releaseBackEnd knows from the format not to free it.
  entry.handle = n;
  copyName(entry.name, name);
  return true;
}

bool cacheTextureNow(STextureRef& ref, String& error, CStrList& warnings) {
  return cacheWith(ref, error, warnings, false);
}

bool cacheTexture(STextureRef& ref, String& error, CStrList& warnings) { return cacheWith(ref, error, warnings, true); }

void cacheTextureOrFail(STextureRef& ref) {
  String error;
  CStrList warnings;
  bool ok = cacheTextureNow(ref, error, warnings);
  for (int32_t i = 0; i < warnings.count(); ++i) debugPrintf("TEXTURE: **WARNING** %s\n", warnings.get(i));
  if (!ok) FATAL_ERROR(kSite, "%s", error.c_str());
}

void uncacheTexture(STextureRef& ref) {
  if (STextureEntry* e = findTexture(ref)) {
    if (e->loadState > 0) finishTextureLoad(*e);
    e->clear();
  }
  // -1 fails validIndex, so selecting through this reference is refused until it is cached or
  // found again.
  ref.cacheIndex = -1;
  forgetTextureStages();
}

// Only the range of the index is checked, not the name, so the reference must have been cached or
// found since its slot last changed hands.
void selectTexture(STextureRef& ref, int32_t stage) {
  if (!validIndex(ref.cacheIndex)) {
    PrintableName name(ref.name);
    FATAL_ERROR(kSite, "Texture '%s' was selected for rendering without being cached", name.text);
  }
  selectIndex(ref.cacheIndex, stage);
}

bool isTextureLoaded(STextureRef& ref) {
  if (ref.name[0] == '\0') return false;
  STextureEntry* e = findTexture(ref);
  return e && e->loadState == 0;
}

bool getTextureInfo(STextureRef& ref, STextureInfo* out) {
  if (ref.name[0] == '\0') return false;
  STextureEntry* e = findTexture(ref);
  if (!e) return false;
  // out may be null when the caller only wants to know whether the texture is cached.
  if (out) *out = {e->format, e->width, e->height, e->transparency, e->levels, e->headerWord5, e->headerWord6};
  return true;
}

// An unnamed reference has transparency 0, but a name that is not cached is fatal.
int32_t getTextureTransparency(STextureRef& ref) {
  if (ref.name[0] == '\0') return 0;
  STextureEntry* e = findTexture(ref);
  if (!e) {
    PrintableName name(ref.name);
    FATAL_ERROR(kSite, "getTextureTransparency - Texture '%s' isn't cached", name.text);
  }
  return e->transparency;
}

void forgetTextureStages() { std::fill(std::begin(gStages), std::end(gStages), 0); }

void textureReport(COutStream& out, bool brief) {
  int32_t count = 0;
  for (int32_t i = 0; i < gTableSize; ++i)
    if (gTable[i].name[0]) ++count;
  // Space for at least one index is requested, so an empty cache does not ask for zero bytes.
  // Sorting indexes leaves the table, and every stored cacheIndex, in place.
  auto* order = static_cast<int32_t*>(heapAlloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(int32_t)));
  if (!order) FATAL_ERROR(kSite, "Out of memory");
  int32_t n = 0;
  for (int32_t i = 0; i < gTableSize; ++i)
    if (gTable[i].name[0]) order[n++] = i;
  std::sort(order, order + n,
            [](int32_t a, int32_t b) { return strncasecmp(gTable[a].name, gTable[b].name, kTextureNameSize) < 0; });
  if (!brief)
    streamPrintf(out, "%-45s%7s%7s%5s %-25s%10s  %s\n", "Name", "Width", "Height", "Mip", "Format", "Size",
                 "Streaming");
  int32_t plain = 0, streamed = 0;
  // Totals are 64-bit because a single entry's size can already reach INT32_MAX.
  int64_t plainBytes = 0, streamedBytes = 0;
  for (int32_t k = 0; k < n; ++k) {
    const STextureEntry& e = gTable[order[k]];
    int32_t size = e.getDataSize();
    PrintableName name(e.name);
    if (!brief)
      streamPrintf(out, "%-45s%7d%7d%5d %-25s%10d  %s\n", name.text, e.width, e.height, e.levels,
                   getTextureFormatName(e.format), size, e.streaming ? "yes" : "no");
    if (e.streaming) {
      ++streamed;
      streamedBytes += size;
    } else {
      ++plain;
      plainBytes += size;
    }
  }
  heapFree(order);
  double plainK = static_cast<double>(plainBytes) / 1024.0, streamedK = static_cast<double>(streamedBytes) / 1024.0;
  if (brief) {
    streamPrintf(out, "%d textures: %.1fK  (non-streaming)\n", plain, plainK);
    streamPrintf(out, "%d streaming textures: %.1fK\n", streamed, streamedK);
  } else {
    streamPrintf(out, "\n");
    streamPrintf(out, "TOTAL: %d textures, %.1f K.  %d streaming, %.1f K\n", plain, plainK, streamed, streamedK);
  }
}

// Only the last dot counts: "menu.swf" matches in any case, "menu.swf.bak" does not.
bool isSwfTexture(const STextureRef& ref) {
  PrintableName name(ref.name);
  const char* dot = std::strrchr(name.text, '.');
  return dot && strcasecmp(dot, ".swf") == 0;
}

bool firstCachedTexture(STextureRef& iterator) {
  iterator.cacheIndex = 0;
  return nextCachedTexture(iterator);
}

// The iterator's cacheIndex is the position, so it must be passed back unchanged between calls.
// Free slots and names beginning with either render target prefix are skipped. At the end kEnded
// is stored: it lies beyond any slot, yet adding 1 does not overflow, so a further call ends
// again.
bool nextCachedTexture(STextureRef& iterator) {
  constexpr int32_t kEnded = 2147483632;
  int32_t i = iterator.cacheIndex == INT32_MAX ? 1 : iterator.cacheIndex + 1;
  for (; i >= 0 && i < gHighWater && i < gTableSize; ++i) {
    copyName(iterator.name, gTable[i].name);
    if (iterator.name[0] && strncasecmp(iterator.name, "renderTexture", 13) != 0 &&
        strncasecmp(iterator.name, "renderCubeMap", 13) != 0) {
      iterator.cacheIndex = i;
      return true;
    }
  }
  std::memset(&iterator, 0, sizeof iterator);
  iterator.cacheIndex = kEnded;
  return false;
}

// The result is one static object that the next call overwrites, so copy it to keep it. A stage
// with no selection, or one out of range, gives an empty name.
const STextureRef* getStageTextureRef(int32_t stage) {
  static STextureRef ref;
  std::memset(&ref, 0, sizeof ref);
  ref.flags = 13;
  if (stage < 0 || stage >= kTextureStages) return &ref;
  ref.cacheIndex = gStages[stage];
  if (gTable && ref.cacheIndex >= 0 && ref.cacheIndex < gTableSize) copyName(ref.name, gTable[ref.cacheIndex].name);
  return &ref;
}

STextureEntry* textureTable() { return gTable; }
int32_t textureTableSize() { return gTableSize; }
int32_t textureHighWater() { return gHighWater; }
int32_t textureUseClock() { return gUseClock; }
int32_t textureStageSelection(int32_t stage) { return stage >= 0 && stage < kTextureStages ? gStages[stage] : 0; }

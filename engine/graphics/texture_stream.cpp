// Asynchronous loads and streaming textures.
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/texture_internal.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"

namespace texdetail {

// Loads texture files in the background through one shared buffer, and manages streaming textures
// whose pixels belong to the caller. An entry's loadState carries it along: negative while queued,
// the read's handle while reading, zero when finished. Each poll looks at the running read, turns
// a completed one into a texture, and then starts the next queued entry. Streaming textures are
// cached first without memory, after which memory is attached and detached in strict alternation.
uint8_t* gLoadBuffer = nullptr;
int32_t gLoadBufferSize = 0;

}  // namespace texdetail

using namespace texdetail;

namespace {

constexpr int kReadDone = 3;

bool gPollGuard = false;
// The file's true length; gLoadBufferSize is the length after rounding up.
int32_t gLoadFileSize = 0;

void releaseLoadBuffer() {
  heapFree(gLoadBuffer);
  gLoadBuffer = nullptr;
  gLoadBufferSize = 0;
  gLoadFileSize = 0;
}

// Statuses 1 (queued) and 2 (reading) are still under way; 3 is done; 0 or
// -1 means the read failed or is gone, and waiting on it would never end.
bool readUnderWay(int status) { return status == 1 || status == 2; }

// Only a dot in the last path component counts as an extension: "white.tif" becomes "white.tex",
// while "a.b/c" becomes "a.b/c.tex". Both writes are bounded by size, so a long name is cut short.
void replaceExtensionWithTex(char* out, size_t size, const char* name) {
  std::snprintf(out, size, "%s", name);
  char* dot = std::strrchr(out, '.');
  char* slash = std::strrchr(out, '/');
  char* backslash = std::strrchr(out, '\\');
  if (dot && (slash > dot || backslash > dot)) dot = nullptr;
  size_t keep = dot ? static_cast<size_t>(dot - out) : std::strlen(out);
  std::snprintf(out + keep, size - keep, ".tex");
}

}  // namespace

namespace texdetail {

void abandonPendingRead(STextureEntry& entry) {
  // releaseAsync waits while the read is in progress, so nothing writes into
  // the load buffer after this; the next poll releases the buffer.
  releaseAsync(entry.loadState);
  entry.loadState = 0;
}

int32_t nextQueueNumber(const STextureEntry& entry) {
  int32_t last = 0;
  for (int32_t i = 0; i < gTableSize; ++i)
    if (&gTable[i] != &entry && gTable[i].loadState < 0) last = gTable[i].loadState;
  if (last == 0) return -1;
  // Stops at INT32_MIN, since subtracting one more would overflow.
  return last == INT32_MIN ? INT32_MIN : last - 1;
}

}  // namespace texdetail

void texFileNameFor(char* out, size_t size, const char* name) { replaceExtensionWithTex(out, size, name); }

// Does at most one step per call and does not wait for a read in progress. The guard makes a
// nested call return at once, so each return path below has to clear it.
void pollTextureStreaming() {
  if (gPollGuard) return;
  gPollGuard = true;
  if (!gTable) {
    gPollGuard = false;
    return;
  }
  STextureEntry* pending = nullptr;
  STextureEntry* queued = nullptr;
  for (int32_t i = 0; i < gTableSize; ++i) {
    STextureEntry& e = gTable[i];
    if (e.loadState > 0) pending = &e;
    // The queue number nearest zero goes first: of -1 and -3, -1 is chosen.
    if (e.loadState < 0 && (!queued || e.loadState > queued->loadState)) queued = &e;
  }
  if (pending) {
    int status = asyncStatus(pending->loadState);
    if (readUnderWay(status)) {
      gPollGuard = false;
      return;
    }
    finishTextureLoad(*pending);
  }
  // Covers the buffer left behind by abandonPendingRead, when no entry is pending any more.
  // finishTextureLoad has already released its own.
  if (gLoadBuffer) releaseLoadBuffer();
  if (queued) startTextureLoad(*queued);
  gPollGuard = false;
}

// Must not be called while another read is filling the shared buffer, because that buffer is
// released here. On success the queue number in loadState is replaced by the read's handle.
bool startTextureLoad(STextureEntry& entry) {
  char fileName[kPlatformPathSize];
  replaceExtensionWithTex(fileName, sizeof fileName, entry.name);
  SFileInfo info{};
  if (!joinPath(info.name, sizeof info.name, "art", fileName) || !getFileInfo(info)) {
    debugPrintf("TEXTURE: **ERROR** '%s': Missing optimized texture file '%s'.\n", entry.name, fileName);
    return false;
  }
  // Rounds up to a multiple of 32: 100 bytes become 128, and 64 stay 64. The sum is done in 64
  // bits so that a large size cannot wrap before the INT32_MAX check.
  uint64_t rounded = (static_cast<uint64_t>(info.storedSize) + 31u) & ~uint64_t{31};
  if (rounded == 0) rounded = 32;
  void* buffer = rounded <= INT32_MAX ? heapAllocAligned(32, static_cast<size_t>(rounded)) : nullptr;
  if (!buffer) {
    debugPrintf("TEXTURE: **ERROR** '%s': Out of memory for async load buffer.\n", entry.name);
    return false;
  }
  if (gLoadBuffer) releaseLoadBuffer();
  gLoadBuffer = static_cast<uint8_t*>(buffer);
  gLoadBufferSize = static_cast<int32_t>(rounded);
  gLoadFileSize = static_cast<int32_t>(info.storedSize);
  int handle = queueAsyncReadDefault(info, 0, info.storedSize, gLoadBuffer);
  if (handle == 0) {
    debugPrintf("TEXTURE: **ERROR** '%s': Can't start async load.\n", entry.name);
    releaseLoadBuffer();
    entry.loadState = 0;
    return false;
  }
  entry.loadState = handle;
  return true;
}

// Waits if the read is still under way, so it can also be used to force a load to complete. The
// poll calls it only after the read has ended, and then the loop does not run.
bool finishTextureLoad(STextureEntry& entry) {
  int handle = entry.loadState;
  int status = asyncStatus(handle);
  while (readUnderWay(status)) {
    delayMilliseconds(0.001);
    status = asyncStatus(handle);
  }
  releaseAsync(handle);
  // Cleared before parsing, so the entry no longer refers to the released handle.
  entry.loadState = 0;
  bool ok = false;
  bool loaded = status == kReadDone && gLoadBuffer;
  if (loaded) {
    // The stream covers the file's true length, so the padding from rounding is never parsed.
    CInStreamMemory stream(gLoadBuffer, gLoadFileSize);
    char name[kTextureNameSize];
    // loadOptimized works on the entry itself, so the name is passed from a local copy and written
    // back afterwards.
    copyName(name, entry.name);
    ok = entry.loadOptimized(name, stream, false);
    if (ok) copyName(entry.name, name);
    stream.close();
  }
  if (!ok) {
    debugPrintf("Error loading file\n");
    // A failed read leaves nothing to draw: the entry goes, as a failed load's does.
    if (!loaded) entry.clear();
  }
  releaseLoadBuffer();
  return ok;
}

// ---- streaming textures ----

void CMini3D::cacheStreamingTexture(STextureRef& ref) {
  STextureEntry* e = findTexture(ref);
  if (!e) {
    int32_t index = allocTextureEntry();
    ref.cacheIndex = index;
    STextureEntry& entry = gTable[index];
    if (nameTooLong(ref.name) || !loadTextureFile(entry, ref.name, true)) {
      char name[kTextureNameSize];
      // The name may be the reason for the failure, being too long and so without a terminator
      // inside the array; the message uses a bounded copy.
      copyName(name, ref.name);
      FATAL_ERROR(kSite, "CMini3D::cacheStreamingTexture - Unable to load %s\n", name);
    }
    entry.streaming = 1;
    entry.attached = 0;
    return;
  }
  // Asking again for a streaming texture changes nothing, and memory already attached stays
  // attached. One cached as an ordinary texture stays ordinary, and the load and free calls below
  // then ignore it.
  if (e->streaming) return;
  debugPrintf("TEXTURE: **WARNING** '%s' was requested to be streamed, but we already cached it as non-streaming\n",
              e->name);
}

void CMini3D::loadStreamingTexture(STextureRef& ref, void* memory) {
  STextureEntry* e = findTexture(ref);
  if (!e || !e->streaming) return;
  // Attaching twice is fatal; the earlier memory has to be detached with freeStreamingTexture
  // first.
  if (e->attached) FATAL_ERROR(kSite, "CMini3D::loadStreamingTexture - %s is already loaded", e->name);
  if (!gRenderApi.setTextureMemory) FATAL_ERROR(kSite, "CMini3D::loadStreamingTexture - Not in hardware mode");
  CMini3D::lockRenderer();
  gRenderApi.setTextureMemory(e->handle, memory);
  CMini3D::unlockRenderer();
  e->attached = 1;
}

void CMini3D::freeStreamingTexture(STextureRef& ref) {
  STextureEntry* e = findTexture(ref);
  if (!e || !e->streaming) return;
  if (!e->attached) FATAL_ERROR(kSite, "CMini3D::freeStreamingTexture - %s is not loaded", e->name);
  if (!gRenderApi.clearTextureMemory) FATAL_ERROR(kSite, "CMini3D::freeStreamingTexture - Not in hardware mode");
  CMini3D::lockRenderer();
  gRenderApi.clearTextureMemory(e->handle);
  CMini3D::unlockRenderer();
  // The entry stays cached and streaming, so new memory can be attached to it later.
  e->attached = 0;
}

bool isStreamingTexture(STextureRef& ref) {
  STextureEntry* e = findTexture(ref);
  return e && e->streaming;
}

// State shared by the texture unit's sources. Nothing outside them includes this.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/graphics/texture.h"

namespace texdetail {

constexpr const char* kSite = "engine/graphics/texture";

extern STextureEntry* gTable;
extern int32_t gTableSize;
extern int32_t gHighWater;
extern int32_t gUseClock;
extern int32_t gStages[kTextureStages];

// Asynchronous load buffer (one file at a time).
extern uint8_t* gLoadBuffer;
extern int32_t gLoadBufferSize;

// Set by the full reset and by every texture matrix given.
extern int gTextureMatrixSet;

// Render-to-texture state.
extern int gRenderTarget;
extern float gSavedViewport[4];

// The named render targets the reset re-creates (none in this system).
constexpr int32_t kRenderTextureCount = 0;
constexpr int32_t kRenderCubeMapCount = 0;

bool backEndReady();
int32_t indexOf(const STextureEntry& entry);
bool validIndex(int32_t index);
// Frees the entry's back-end texture (detaching attached memory first) and
// its staging buffers; the rest of the entry stays.
void releaseBackEnd(STextureEntry& entry);
void releaseStaging(STextureEntry& entry);
// Waits for a pending read of the entry and drops it without loading.
void abandonPendingRead(STextureEntry& entry);
void forgetBuiltInIndexes();
// The built-in references that hold a cached texture now, one bit each, and
// their caching again after a full reset.
uint32_t cachedBuiltIns();
void recacheBuiltIns(uint32_t cached);
// The queue number a newly queued entry gets.
int32_t nextQueueNumber(const STextureEntry& entry);
// Binds the stage the way selectTexture does, and stamps the use clock.
void selectIndex(int32_t index, int32_t stage);
void copyName(char* out, const char* name);
}  // namespace texdetail

// The ".tex" file of a texture name: its extension replaced (or added).
void texFileNameFor(char* out, size_t size, const char* name);

namespace texdetail {
bool nameTooLong(const char* name);

}  // namespace texdetail

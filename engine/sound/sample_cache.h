// The cache of loaded and streaming samples: 256 effect samples, a budget for
// the main memory they hold, eviction of idle samples least recently used
// first, and the choice, at every update, of the stream that reads next.
#pragma once
#include "engine/sound/sfx.h"

class COutStream;

constexpr int kSampleCacheSlots = 256;

// Load methods.
constexpr int kLoadWhole = 0;
constexpr int kLoadInitialFill = 1;
constexpr int kLoadIfStatic = 2;
constexpr int kLoadStatic = 3;

struct SampleCacheStats {
  int busyCount, busyBytes;
  int idleCount, idleBytes;
  int freeCount;
  int budgetLeft;
};

class CSampleCache {
 public:
  CSampleCache();
  void setLimits(int limit, int budget);
  // The cached sample of that description, loading it when needed; null when
  // it cannot be had. slot is the effect a stream plays for.
  CSfxSample* load(const CSampleInfo* info, int method, CSfxSlot* slot);
  CSfxSample* allocSlot();
  CSfxSample* findLoaded(const char* name);
  // Ejects idle heap samples until bytes more fit the budget.
  bool makeRoom(int bytes);
  // Frees every idle sample whose name matches the pattern, first stopping the
  // effects that play them when stopEffects is set.
  void eject(const char* pattern, bool stopEffects);
  bool ejectIdleHardwareSamples();
  // Stops every effect and frees every sample that is not static.
  void reset();
  // The per-update streaming service.
  void update();
  void clearStreamRead();
  bool isStreamReadPending() const;
  bool isUnlockPending() const;
  // The number of slots holding memory.
  int getStats(SampleCacheStats* stats) const;
  void dump(COutStream& stream, bool verbose);

  int limit;
  int budget;
  int cursor;
  CSfxSample slots[kSampleCacheSlots];
};

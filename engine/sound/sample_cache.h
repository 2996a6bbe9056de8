// The cache of loaded and streaming samples: 256 effect samples, a memory
// budget, and the choice of the next stream read.
//
// So far only what the set-up and the device need: the limits, the reset and
// calls that do nothing yet (eject, update, dump), filled by the sample cache.
#pragma once
#include "engine/sound/sfx.h"

class COutStream;

constexpr int kSampleCacheSlots = 256;

class CSampleCache {
 public:
  CSampleCache();
  void setLimits(int limit, int budget);
  // Frees every idle sample whose name matches the pattern, first stopping the
  // effects that play them when stopEffects is set.
  void eject(const char* pattern, bool stopEffects);
  // Stops every effect and frees every sample that is not static.
  void reset();
  // The per-update streaming service.
  void update();
  void dump(COutStream& stream, bool verbose);

  int limit;
  int budget;
  int cursor;
  CSfxSample slots[kSampleCacheSlots];
};

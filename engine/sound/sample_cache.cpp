#include "engine/sound/sample_cache.h"

#include "engine/base/core/debug.h"
#include "engine/sound/sound.h"

CSampleCache::CSampleCache() : limit(2 << 20), budget(4 << 20), cursor(0) {}

void CSampleCache::setLimits(int newLimit, int newBudget) {
  limit = newLimit;
  budget = newBudget;
  // Making room within the new budget: filled by the sample cache.
}

void CSampleCache::eject(const char*, bool) {
  // Freeing the matching samples: filled by the sample cache.
}

void CSampleCache::reset() {
  debugPrintf("Resetting sample cache...\n");
  gSound->lock();
  gSound->stopAllSfx();
  // Freeing every sample that is not static: filled by the sample cache.
  gSound->unlock();
}

void CSampleCache::update() {
  // Stream reads and unlocks: filled by the sample cache.
}

void CSampleCache::dump(COutStream&, bool) {
  // The statistics text: filled by the sample cache.
}

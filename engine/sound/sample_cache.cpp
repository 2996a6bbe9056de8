// The sample cache: loading, streaming and evicting samples within its memory budget.
#include "engine/sound/sample_cache.h"

#include <strings.h>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"

namespace {

// Keeps named samples in a fixed array of slots and decides which to load, share or throw out. A
// load first looks for a sample of the same name to share, then takes a free slot or the one idle
// longest, and either fills it whole or sets it up as a stream. Streams are fed by update, which
// has to run again and again and keeps one file read in flight at a time, in the record behind
// sfxStreamRead. Loading, ejecting, resetting and updating hold the sound lock; setLimits and the
// lookup helpers don't take it themselves.
constexpr const char* kSite = "engine/sound/sample_cache";

// The test for eviction under pressure: no user, no open lock on the data, and not marked static.
// eject and reset apply their own, looser tests instead.
bool isIdle(const CSfxSample& s) { return s.refCount == 0 && s.lockedCount == 0 && s.info.cacheMethod != kCacheStatic; }

// Under the sound lock for the whole of a scope.
struct SoundLock {
  SoundLock() { gSound->lock(); }
  ~SoundLock() { gSound->unlock(); }
  // A copy would unlock a second time for a single lock.
  SoundLock(const SoundLock&) = delete;
  SoundLock& operator=(const SoundLock&) = delete;
};

}  // namespace

CSampleCache::CSampleCache() : limit(2 << 20), budget(4 << 20), cursor(0) {}

void CSampleCache::setLimits(int newLimit, int newBudget) {
  limit = newLimit;
  budget = newBudget;
  // A smaller budget takes effect at once. The result is ignored, so samples in use can keep the
  // total above the new budget.
  makeRoom(0);
}

CSfxSample* CSampleCache::findLoaded(const char* name) {
  if (!name || !name[0]) return nullptr;
  for (CSfxSample& s : slots)
    if (s.info.name[0] && strcasecmp(s.info.name, name) == 0) return &s;
  return nullptr;
}

// An empty name marks a free slot. The search starts one past the cursor and goes round once, so
// slots are handed out in turn; only when all are named does an idle sample lose its place.
CSfxSample* CSampleCache::allocSlot() {
  for (int i = 0; i < kSampleCacheSlots; ++i) {
    cursor = (cursor + 1) % kSampleCacheSlots;
    CSfxSample& s = slots[cursor];
    if (!s.info.name[0]) {
      s.freeMemory();
      return &s;
    }
  }
  CSfxSample* oldest = nullptr;
  int counter = sfxUseCounter();
  for (CSfxSample& s : slots) {
    if (!isIdle(s)) continue;
    // Age is the distance of the stamp from the counter: at counter 100, stamps 90 and 40 give
    // ages 10 and 60, and the second goes. On a tie the earlier slot is kept.
    if (!oldest || counter - s.useStamp > counter - oldest->useStamp) oldest = &s;
  }
  if (!oldest) {
    debugPrintf("CSampleCache::allocSlot - allocSlot failed, all slots taken?\n");
    return nullptr;
  }
  oldest->freeMemory();
  return oldest;
}

// Counts only samples with main memory behind info.data, in 64 bits so that the sum can't
// overflow. Victims are taken in slot order from the cursor, not by age. On false, the samples
// already ejected stay ejected.
bool CSampleCache::makeRoom(int bytes) {
  int64_t used = 0;
  for (const CSfxSample& s : slots)
    if (s.info.data) used += s.allocBytes;
  while (budget < used + bytes) {
    CSfxSample* victim = nullptr;
    for (int i = 1; i <= kSampleCacheSlots && !victim; ++i) {
      CSfxSample& s = slots[(cursor + i) % kSampleCacheSlots];
      // Requiring allocBytes above zero makes each pass lower the total, so the loop ends.
      if (s.info.data && s.allocBytes > 0 && s.allocLength > 0 && isIdle(s)) victim = &s;
    }
    if (!victim) return false;
    debugPrintf("Ejecting '%s' from the sample cache\n", victim->info.name);
    // The size has to be read before the memory is freed.
    used -= victim->allocBytes;
    victim->freeMemory();
  }
  return true;
}

CSfxSample* CSampleCache::load(const CSampleInfo* info, int method, CSfxSlot* slot) {
  SoundLock held;
  if (!info || !info->name[0]) return nullptr;
  // A hit returns the sample as it is: method and the caller's other settings are not applied to
  // it.
  if (CSfxSample* found = findLoaded(info->name)) {
    // Streams are never shared: each effect gets its own.
    if (found->info.cacheMethod != kCacheStream) {
      // An initial fill that no effect owns yet is adopted by this one. What has been loaded so
      // far counts as buffered ahead of a playback that begins at 0.
      if (found->streamState == 1 && !found->streamSlot) {
        found->streamSlot = slot;
        found->bufferedAhead = found->nextLoadSamplePos;
        found->lastPlayPos = 0;
      }
      return found;
    }
  }
  CSfxSample* s = allocSlot();
  if (!s) {
    debugPrintf("CSampleCache::load - out of sample slots trying to load '%s'\n", info->name);
    return nullptr;
  }
  if (info->length < 1) {
    debugPrintf("CSampleCache::load - sample has 0 length '%s'\n", info->name);
    return nullptr;
  }
  if (info->cacheMethod == kCacheStream && !slot) {
    debugPrintf("CSampleCache::load - cannot load streaming sample '%s' without a sfxSlot\n", info->name);
    return nullptr;
  }
  if (method == kLoadIfStatic && info->cacheMethod != kCacheStatic) return nullptr;
  // From here the copied name makes the slot count as taken, so failures below go through
  // freeMemory.
  s->info = *info;
  // The data pointer belongs to the sample that holds it, never to a copy.
  s->info.data = nullptr;
  if (s->info.type == kSampleTypeMp3 || s->info.type == kSampleTypeOggVorbis) {
    s->freeMemory();
    return nullptr;
  }
  if (s->info.cacheMethod == kCacheStream) {
    int32_t spp, bpp;
    s->info.getPacketSize(spp, bpp);
    // Four seconds of sound, cut to whole packets: a VAG at 32,000 Hz gives 128,000 samples, cut
    // to 4,571 packets or 127,988 samples. A shorter sample gets a buffer of its own length.
    int frames = roundDownToMultiple(static_cast<int>(static_cast<float>(s->info.rate) * 4.0f), spp > 0 ? spp : 1);
    s->streamState = 2;
    s->allocLength = frames < s->info.length ? frames : s->info.length;
  } else {
    switch (method) {
      case kLoadInitialFill:
        s->streamState = 1;
        s->nextLoadSamplePos = 0;
        s->nextLoadSampleDest = 0;
        break;
      // Marks the sample static, which keeps it out of later evictions, then loads it like any
      // whole sample.
      case kLoadStatic: s->info.cacheMethod = kCacheStatic; [[fallthrough]];
      case kLoadWhole:
      case kLoadIfStatic:
        s->streamState = 0;
        s->nextLoadSamplePos = s->info.length;
        s->nextLoadSampleDest = 0;
        break;
      default: FATAL_ERROR(kSite, "CSampleCache::load- invalid load method %d, sample: '%s'", method, info->name);
    }
    s->allocLength = s->info.length;
  }
  s->streamSlot = slot;
  s->bufferedAhead = 0;
  s->lastPlayPos = 0;

  CInStreamRawFile stream;
  if (s->streamState == 0) {
    // The header is read first: its length and format are what memory is
    // given for.
    int cacheMethod = s->info.cacheMethod;
    if (!s->openFileAndLoadHeader(stream)) {
      s->freeMemory();
      return nullptr;
    }
    // The method chosen above stands, whatever the header read leaves in info.
    s->info.cacheMethod = cacheMethod;
    s->allocLength = s->info.length;
    s->nextLoadSamplePos = s->info.length;
  }
  if (!s->allocMemory()) {
    s->freeMemory();
    return nullptr;
  }
  // Only whole samples get their data here; the others are set to their start and served by
  // update.
  if (s->streamState != 0) {
    s->seek(0, 0);
  } else if (stream.seek(s->info.dataOffset, 0) != 1 || !s->loadAllData(stream)) {
    s->freeMemory();
    return nullptr;
  }
  if (s->streamState == 2) {
    debugPrintf("Starting continuous streaming sound '%s' using %.1f-second buffer\n", s->info.name,
                static_cast<double>(s->allocLength) / s->info.rate);
  } else if (s->streamState == 1) {
    debugPrintf("Starting initial fill '%s' (%d bytes)\n", s->info.name, s->allocBytes);
  } else {
    debugPrintf("Caching static sound '%s' (%d bytes)\n", s->info.name, s->allocBytes);
  }
  return s;
}

void CSampleCache::eject(const char* pattern, bool stopEffects) {
  SoundLock held;
  // Stopping comes first so that samples these effects release can pass the refCount test. That
  // test doesn't spare static samples.
  if (stopEffects) gSound->stopSfxByName(pattern);
  for (CSfxSample& s : slots)
    if (s.info.name[0] && s.refCount == 0 && matchWildcard(pattern, s.info.name, false)) s.freeMemory();
}

bool CSampleCache::ejectIdleHardwareSamples() {
  SoundLock held;
  bool any = false;
  for (CSfxSample& s : slots) {
    if (s.deviceSample && s.allocBytes > 0 && s.allocLength > 0 && isIdle(s)) {
      debugPrintf("Ejecting '%s' from the cache\n", s.info.name);
      s.freeMemory();
      any = true;
    }
  }
  return any;
}

void CSampleCache::reset() {
  debugPrintf("Resetting sample cache...\n");
  SoundLock held;
  // The loop below frees samples without looking at refCount, so the effects must be stopped
  // before it.
  gSound->stopAllSfx();
  for (CSfxSample& s : slots)
    if (s.info.cacheMethod != kCacheStatic) s.freeMemory();
}

void CSampleCache::clearStreamRead() {
  SfxStreamRead& read = sfxStreamRead();
  if (read.request) releaseAsync(read.request);
  // A request of 0 means that no read is in flight.
  read = {0, nullptr, -1, -1};
}

bool CSampleCache::isStreamReadPending() const { return sfxStreamRead().request != 0; }

bool CSampleCache::isUnlockPending() const { return sfxUnlockInFlight() != nullptr; }

void CSampleCache::update() {
  SoundLock held;
  // Polled first, because a finished read below has to wait until no unlock is in flight.
  if (CSfxSample* unlocking = sfxUnlockInFlight()) unlocking->pollUnlock();
  SfxStreamRead& read = sfxStreamRead();
  if (read.request) {
    int status = asyncStatus(read.request);
    // Status 3 is a finished read, and 1 and 2 leave it pending. For other values the sample is
    // freed; its pointer is saved first because clearStreamRead wipes the record.
    if (status <= 0 || status > 3) {
      CSfxSample* s = read.sample;
      clearStreamRead();
      if (s) s->freeMemory();
    } else if (status == 3 && !sfxUnlockInFlight()) {
      if (read.sample) read.sample->finishStreamRead();
      clearStreamRead();
    }
  }
  CSfxSample* best = nullptr;
  int bestNeed = 0;
  float bestTime = 0.0f;
  for (CSfxSample& s : slots) {
    if (s.streamState == 0) continue;
    // Each stream is polled even while a read is in flight; only the choice of the next read is
    // skipped then.
    int need = s.pollStream();
    if (need <= 0 || read.request) continue;
    float buffered = s.streamSlot && s.info.rate > 0 ? static_cast<float>(s.bufferedAhead) / s.info.rate : 999.9f;
    // Higher priority wins, then the least sound in hand: at equal priority, 11,025 samples at
    // 22,050 Hz (0.5 s) go before 44,100 at 44,100 Hz (1 s). A sample without an effect counts as
    // 999.9 s.
    if (!best || s.info.streamPriority > best->info.streamPriority ||
        (s.info.streamPriority == best->info.streamPriority && buffered < bestTime)) {
      best = &s;
      bestNeed = need;
      bestTime = buffered;
    }
  }
  if (best && !read.request) best->startStreamRead(bestNeed);
}

int CSampleCache::getStats(SampleCacheStats* stats) const {
  SampleCacheStats s{};
  int64_t used = 0;
  for (const CSfxSample& slot : slots) {
    if (slot.allocLength <= 0) continue;
    // Idle here means only that refCount is 0, so static samples are included.
    if (slot.refCount > 0) {
      ++s.busyCount;
      s.busyBytes += slot.allocBytes;
    } else {
      ++s.idleCount;
      s.idleBytes += slot.allocBytes;
    }
    used += slot.allocBytes;
  }
  s.freeCount = kSampleCacheSlots - s.busyCount - s.idleCount;
  int64_t left = budget - used;
  // Use above the budget is reported as 0 left, not as a negative number.
  s.budgetLeft = left > 0 ? static_cast<int>(left) : 0;
  if (stats) *stats = s;
  return s.busyCount + s.idleCount;
}

void CSampleCache::dump(COutStream& stream, bool verbose) {
  double total = 0, streaming = 0, normal = 0, statics = 0;
  int named = 0;
  for (const CSfxSample& s : slots) {
    if (!s.info.name[0]) continue;
    ++named;
    // Worked out from the sample count, rounded up to whole packets, not taken from allocBytes.
    double bytes = s.info.samplesToBytes(s.allocLength, 1);
    if (verbose)
      streamPrintf(stream, "%-32sType:%d  Stream:%d  Cache:%d  Hz:%d  Length:%5.1fk  MemSize:%5.1fk\n", s.info.name,
                   s.info.type, s.streamState, s.info.cacheMethod, s.info.rate, s.info.length / 1024.0, bytes / 1024.0);
    total += bytes;
    if (s.info.cacheMethod == kCacheStatic) {
      statics += bytes;
    } else if (s.info.cacheMethod == kCacheStream) {
      streaming += bytes;
    } else {
      normal += bytes;
    }
  }
  if (verbose) streamPrintf(stream, "\n");
  streamPrintf(stream, "Total: %d samples, %1.f k\n", named, total / 1024.0);
  streamPrintf(stream, "Total Streaming : %0.01f Kb\n", streaming / 1024.0);
  streamPrintf(stream, "Total Normal : %0.01f Kb\n", normal / 1024.0);
  streamPrintf(stream, "Total Static : %0.01f Kb\n", statics / 1024.0);
}

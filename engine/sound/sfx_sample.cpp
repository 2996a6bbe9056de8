// Effect samples: their memory (a device sample, or a heap buffer counted
// against the cache's budget), the lock and unlock of regions, and streaming:
// the initial fill of a whole-length buffer, and the ring of a continuous
// stream refilled behind its playing voice.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/sound/music.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_internal.h"

namespace {

// Gives a sample its storage, fills that storage from the file and takes it back. For a streamed
// sample, pollStream answers how many frames are due, startStreamRead queues them into the shared
// staging buffer, and finishStreamRead copies them through lock and beginUnlock, then moves the
// write cursor with advance. The samples share one read record and one pending unlock, so a second
// read is not queued while one is recorded, and a new device unlock first finishes another
// sample's. Stream positions are kept on packet boundaries. Several of these methods can end in
// freeMemory, which resets the object, so a caller must not rely on its fields afterwards.
constexpr const char* kSite = "engine/sound/sfx";
constexpr int kHugeSampleBytes = 1048576;

SfxStreamRead gRead = {0, nullptr, -1, -1};
CSfxSample* gUnlocking = nullptr;
// Holds one read from the moment it is queued until finishStreamRead copies it out, so its size
// also caps a single read.
alignas(64) uint8_t gReadStaging[kSfxReadStagingBytes];
alignas(64) uint8_t gSilenceStaging[kSfxSilenceStagingBytes];
// Raised before it is stored, so the first stamp given out is 1 and 0 stays for a sample not used
// since its reset.
int gUseCounter = 0;
// The missing sound files already said on the console.
std::vector<std::string> gMissingSaid;

int samplesPerPacket(const CSampleInfo& info) {
  int32_t spp, bpp;
  info.getPacketSize(spp, bpp);
  // A packet size of zero or less counts as 1, so the rounding has a usable divisor.
  return spp > 0 ? spp : 1;
}

int downToPacket(const CSampleInfo& info, int frames) { return roundDownToMultiple(frames, samplesPerPacket(info)); }

}  // namespace

SfxStreamRead& sfxStreamRead() { return gRead; }
CSfxSample*& sfxUnlockInFlight() { return gUnlocking; }
uint8_t* sfxReadStaging() { return gReadStaging; }

int sfxUseCounter() { return gUseCounter; }

void resetSfxStreamsForTests() {
  gRead = {0, nullptr, -1, -1};
  gUnlocking = nullptr;
  gUseCounter = 0;
}

void fillSilence(void* buffer, const CSfxSample& sample, int frames) {
  const CSampleInfo& info = sample.info;
  if (!buffer || frames <= 0) return;
  if (info.type != kSampleTypePcm && info.type != kSampleTypeMp3 && info.type != kSampleTypeOggVorbis) return;
  size_t count = static_cast<size_t>(frames) * static_cast<size_t>(info.channels);
  // Eight-bit samples rest at 128, the wider ones at 0. For 100 stereo frames that is 200 bytes of
  // 128, or 400 bytes of 0.
  if (info.bits == 8) {
    std::memset(buffer, 128, count);
  } else {
    std::memset(buffer, 0, count * 2);
  }
}

// The frames argument counts output frames, and each one takes the source frame at or before its
// place, with no interpolation. From 22050 to 44100 the step is 0.5, so output frames 0, 1, 2, 3
// read source frames 0, 0, 1, 1.
void convertPcm(int srcBits, int srcChannels, int srcRate, bool srcSigned, const void* src, int dstBits,
                int dstChannels, int dstRate, bool dstSigned, void* dst, int frames) {
  if (frames <= 0 || !src || !dst) return;
  if (srcBits == dstBits && srcChannels == dstChannels && srcRate == dstRate) {
    if (src != dst) std::memmove(dst, src, static_cast<size_t>(dstChannels) * frames * (dstBits / 8));
  } else {
    double stepSize = dstRate > 0 ? static_cast<double>(srcRate) / dstRate : 1.0;
    const uint8_t* s8 = static_cast<const uint8_t*>(src);
    const int16_t* s16 = static_cast<const int16_t*>(src);
    uint8_t* d8 = static_cast<uint8_t*>(dst);
    int16_t* d16 = static_cast<int16_t*>(dst);
    // Walking forward is safe in place only when nothing grows; otherwise the
    // output frames are written from the last one back.
    bool backward = dst == src && (dstBits > srcBits || dstChannels > srcChannels || stepSize < 1.0);
    for (int n = 0; n < frames; ++n) {
      int i = backward ? frames - 1 - n : n;
      int f = static_cast<int>(stepSize * i);
      int in[2];
      for (int ch = 0; ch < srcChannels && ch < 2; ++ch)
        in[ch] = srcBits == 8 ? s8[f * srcChannels + ch] : s16[f * srcChannels + ch];
      for (int ch = 0; ch < dstChannels && ch < 2; ++ch) {
        int v;
        if (srcChannels == dstChannels) {
          v = in[ch];
          if (srcBits == 16 && dstBits == 8) v = (v >> 8) & 0xFF;
          if (srcBits == 8 && dstBits == 16) v = v << 8;
        } else if (dstChannels == 2) {
          v = in[0];
          if (srcBits == 16 && dstBits == 8) v = (v >> 8) & 0xFF;
          if (srcBits == 8 && dstBits == 16) v = v << 8;
        } else if (srcBits == dstBits) {
          v = (in[0] + in[1]) / 2;
        } else if (srcBits == 16) {
          // The shift by 9 is one bit for the average of two channels and eight for the narrower
          // width: 1024 and 3072 add up to 4096, which gives 8. The 8 to 16 bit case below shifts
          // left by 7 for the same reason, eight bits up less one for the average.
          v = ((in[0] + in[1]) >> 9) & 0xFF;
        } else {
          v = (in[0] + in[1]) << 7;
        }
        if (dstBits == 8) {
          d8[i * dstChannels + ch] = static_cast<uint8_t>(v);
        } else {
          d16[i * dstChannels + ch] = static_cast<int16_t>(v);
        }
      }
    }
  }
  // Signedness is changed last, on the finished output, by moving each value half the range; that
  // step is its own inverse, so one loop serves both directions. An unsigned 8-bit 128 widened to
  // 16 bits is 0x8000 at this point and becomes 0. The 16-bit subtraction starts from an unsigned
  // value to avoid signed overflow.
  if (srcSigned != dstSigned) {
    size_t count = static_cast<size_t>(frames) * dstChannels;
    if (dstBits == 8) {
      uint8_t* d = static_cast<uint8_t*>(dst);
      for (size_t k = 0; k < count; ++k) d[k] = static_cast<uint8_t>(d[k] - 128);
    } else {
      int16_t* d = static_cast<int16_t*>(dst);
      for (size_t k = 0; k < count; ++k) d[k] = static_cast<int16_t>(static_cast<uint16_t>(d[k]) - 0x8000u);
    }
  }
}

// ---- the sample ----

CSfxSample::~CSfxSample() {
  // Only the heap buffer: the device and the slots are not asked at exit.
  heapFree(info.data);
  info.data = nullptr;
}

// Only writes fields and releases nothing, so storage must be given back first, as freeMemory
// does; otherwise the device handle would be lost.
void CSfxSample::reset() {
  info.reset();
  refCount = 0;
  deviceSample = 0;
  streamState = 0;
  streamSlot = nullptr;
  lastPlayPos = 0;
  bufferedAhead = 0;
  allocLength = 0;
  allocBytes = 0;
  nextLoadSamplePos = 0;
  nextLoadSampleDest = 0;
  lockState = 0;
  lockStart = 0;
  lockedCount = 0;
  useStamp = 0;
  leadIn = 0;
}

void CSfxSample::describeBuffer(CSampleInfo& out) const {
  out = info;
  // A sample of 100000 frames in a ring of 32768 is described as 32768 frames with one loop from 0
  // to 32768, so the voice keeps circling while the stream refills it.
  if (allocLength != info.length) {
    out.length = allocLength;
    out.loopPointCount = 1;
    out.loopPoints[0] = allocLength;
    out.loopStart = 0;
  }
}

int CSfxSample::loopTypeFor(const CSfxSlot* slot) const {
  int type = info.getLoopType();
  // The sample's own loop type wins; the option only turns kLoopNone into a simple loop. With a
  // null slot the answer depends on the sample alone.
  if (type == kLoopNone && slot && (slot->options.optflags & kSfxOptLoop)) return kLoopSimple;
  return type;
}

void reportMissingSoundFile(const char* path) {
  // Paths are compared without regard to case, so a path is printed once until the list is
  // cleared, however often the sample is asked for.
  for (const std::string& said : gMissingSaid)
    if (strcasecmp(said.c_str(), path) == 0) return;
  gMissingSaid.emplace_back(path);
  char line[512];
  std::snprintf(line, sizeof line, "kz6: the sound file %s is not on the disc; it stays silent\n", path);
  platformConsolePrint(line);
}

void resetMissingSoundReportsForTests() { gMissingSaid.clear(); }

void CSfxSample::markUsed() { useStamp = ++gUseCounter; }

bool CSfxSample::isStreamReading() const { return gRead.request != 0 && gRead.sample == this; }

bool CSfxSample::isUnlocking() const { return gUnlocking == this; }

// On success the stream is left open for the caller and info has been through the header reader,
// which is why readDataOffset saves info before calling this.
bool CSfxSample::openFileAndLoadHeader(CInStreamRawFile& stream) {
  SFileInfo file{};
  std::snprintf(file.name, sizeof file.name, "sound\\%s.wav", info.name);
  if (!getFileInfo(file)) {
    debugPrintf("CSfxSample::openFileAndLoadHeader - can't find sample file for '%s'\n", info.name);
    reportMissingSoundFile(file.name);
    return false;
  }
  if (!stream.openInfo(file, 1)) return false;
  FastString error;
  if (!readWavHeader(stream, info, error)) {
    debugPrintf("CSfxSample::openFileAndLoadHeader - can't load '%s': %s\n", file.name, error.c_str());
    return false;
  }
  return true;
}

void CSfxSample::releaseStorage() {
  heapFree(info.data);
  info.data = nullptr;
  if (deviceSample) {
    if (CSoundDevice* device = getOpenSoundDevice()) device->freeSample(deviceSample);
    deviceSample = 0;
  }
}

// allocLength must be set beforehand, since both the byte count and the device's description come
// from it. The cache is asked for room only on the heap path; the device path makes its own room
// by ejecting idle samples in allocHardware.
bool CSfxSample::allocMemory() {
  releaseStorage();
  allocBytes = info.samplesToBytes(allocLength, 1);
  if (info.type != kSampleTypePcm && info.type != kSampleTypeVag) return false;
  if (allocBytes <= 0) return false;
  if (getSoundAccelLevel() > 0) {
    CSampleInfo description;
    describeBuffer(description);
    deviceSample = allocHardware(description);
    return deviceSample != 0;
  }
  if (!gSound->getSampleCache().makeRoom(allocBytes)) return false;
  info.data = heapAlloc(static_cast<size_t>(allocBytes));
  return info.data != nullptr;
}

int CSfxSample::allocHardware(const CSampleInfo& description) {
  CSoundDevice* device = getOpenSoundDevice();
  if (!device) return 0;
  int bytes = description.samplesToBytes(description.length, 1);
  if (bytes > kHugeSampleBytes) {
    debugPrintf("CSfxSample::allocHardware - can't create really huge sample '%s', %d bytes\n", description.name,
                bytes);
    return 0;
  }
  // Each failed allocation ejects idle device samples and tries again. The loop ends with a
  // handle, or when there is nothing left to eject.
  for (;;) {
    int handle = device->allocateSample(&description);
    if (handle) return handle;
    if (!gSound->getSampleCache().ejectIdleHardwareSamples()) return 0;
  }
}

// The order matters. The pending read and unlock are settled while the handle and lock fields are
// still valid, then the effects are stopped so that their references are gone before refCount is
// checked. Killing the slot of a continuous stream can call this method again from inside; the
// inner call leaves nulls and zeros, so the outer one has nothing left to release.
void CSfxSample::freeMemory() {
  if (isStreamReading()) gSound->getSampleCache().clearStreamRead();
  finishUnlock();
  gSound->stopSfxOfSample(this);
  if (refCount != 0)
    FATAL_ERROR(kSite, "CSfxSample::freeMemory - freeing sample in use, refCount: %d sample: %s", refCount, info.name);
  releaseStorage();
  reset();
}

bool CSfxSample::loadAllData(CInStream& stream) {
  void* p = lock(0, info.length);
  if (!p) {
    debugPrintf("CSfxSample::loadAllData - failed to lock sample '%s'\n", info.name);
    return false;
  }
  // The read must deliver exactly allocBytes; a short one counts as a failure.
  if (stream.read(p, allocBytes) != allocBytes) {
    debugPrintf("CSfxSample::loadAllData - error reading file data for '%s'\n", info.name);
    // The region goes back to the device all the same, so nothing stays locked.
    finishUnlock();
    return false;
  }
  finishUnlock();
  return true;
}

void* CSfxSample::lock(int start, int count) {
  if (lockedCount != 0) FATAL_ERROR(kSite, "CSfxSample::lock - already locked, sample: '%s'", info.name);
  if (lockState != 0) FATAL_ERROR(kSite, "CSfxSample::lock - locked status not zero, sample: '%s'", info.name);
  // The region may not run past the end of the buffer, so a ring write has to be cut there: with
  // allocLength 1000, a write at 900 can take at most 100 frames. The sum is made in 64 bits so
  // that large arguments cannot overflow past the check.
  if (start < 0 || count < 1 || static_cast<int64_t>(start) + count > allocLength)
    FATAL_ERROR(kSite, "CSfxSample::lock - invalid region start: %d, count: %d, sample: '%s'", start, count, info.name);
  void* p = nullptr;
  if (deviceSample) {
    CSoundDevice* device = getOpenSoundDevice();
    if (!device) return nullptr;
    CSampleInfo description;
    describeBuffer(description);
    p = device->lockSample(deviceSample, info.samplesToBytes(start, 0), info.samplesToBytes(count, 0), &description);
  } else {
    if (!info.data) return nullptr;
    p = static_cast<uint8_t*>(info.data) + info.samplesToBytes(start, 0);
  }
  // The lock fields change only on success, so after a null result the sample is still unlocked
  // and needs no unlock.
  if (p) {
    lockedCount = count;
    lockState = 2;
    lockStart = start;
  }
  return p;
}

void CSfxSample::beginUnlock() {
  if (lockState != 2 || lockedCount <= 0) return;
  CSoundDevice* device = getOpenSoundDevice();
  // A heap buffer needs no transfer, so its unlock is complete as soon as the fields are cleared.
  if (!deviceSample || !device) {
    lockedCount = 0;
    lockState = 0;
    return;
  }
  // Only one unlock can be pending, so another sample's is waited for here; this call can
  // therefore block.
  if (gUnlocking && gUnlocking != this) gUnlocking->finishUnlock();
  CSampleInfo description;
  describeBuffer(description);
  int code = device->beginUnlockSample(deviceSample, info.samplesToBytes(lockStart, 0),
                                       info.samplesToBytes(lockedCount, 0), &description);
  // A positive code means the unlock is already done. Zero leaves it pending, with gUnlocking
  // naming this sample until pollUnlock sees the end of it.
  if (code > 0) {
    lockState = 0;
    lockedCount = 0;
  } else if (code < 0) {
    FATAL_ERROR(kSite, "CSfxSample::beginUnlock - failed, return code: %d", code);
  } else {
    lockState = 1;
    gUnlocking = this;
  }
}

void CSfxSample::pollUnlock() {
  if (lockState != 1 || lockedCount <= 0 || gUnlocking != this) return;
  CSoundDevice* device = getOpenSoundDevice();
  // Only a 0 from the device means keep waiting. Any other code, or a closed device, ends the
  // unlock, which also lets the loop in finishUnlock stop.
  if (deviceSample && device && device->pollUnlockSample(deviceSample) == 0) return;
  lockState = 0;
  lockedCount = 0;
  gUnlocking = nullptr;
}

// Blocks by polling without a pause until the region is given back. A region that is still locked
// is first handed over through beginUnlock.
void CSfxSample::finishUnlock() {
  if (lockState == 0) return;
  if (lockState == 2) beginUnlock();
  while (lockState == 1) {
    if (gUnlocking != this) {
      // Not the unlock in flight: there is nothing to wait for.
      lockState = 0;
      lockedCount = 0;
      break;
    }
    pollUnlock();
  }
}

// Moves only the load position and the ring destination; bufferedAhead and lastPlayPos stay as
// they were. Both cursors are rounded down to a packet: with 28 frames to a packet, position 100
// becomes 84.
void CSfxSample::seek(int position, int destPtr) {
  if (streamState == 0) FATAL_ERROR(kSite, "CSfxSample::seek - sample '%s' isn't streamed", info.name);
  float wrapped = info.length > 0 ? info.wrapPlaybackPos(kPosSamples, static_cast<float>(position)) : 0.0f;
  nextLoadSamplePos = wrapped > 0.0f ? static_cast<int>(wrapped) : 0;
  if (destPtr < 0 || destPtr >= allocLength)
    FATAL_ERROR(kSite, "CSfxSample::seek - invalid destPtr: %d, allocLength: %d, sample: '%s'", destPtr, allocLength,
                info.name);
  nextLoadSampleDest = destPtr;
  nextLoadSamplePos = downToPacket(info, nextLoadSamplePos);
  nextLoadSampleDest = downToPacket(info, nextLoadSampleDest);
}

void CSfxSample::advance(int n) {
  nextLoadSamplePos += n;
  bufferedAhead += n;
  nextLoadSampleDest += n;
  // Writes are cut at the ring's end, so the cursor lands on it exactly and starts over: 800 plus
  // 200 in a ring of 1000 gives 0.
  if (nextLoadSampleDest >= allocLength) nextLoadSampleDest = 0;
  if (info.length != -1 && nextLoadSamplePos >= info.length) {
    // A simple loop goes back to the start, while other types stay at the end, where pollStream
    // decides what follows. Silence written past the end also comes through here and is held at
    // info.length in the same way.
    nextLoadSamplePos = loopTypeFor(streamSlot) == kLoopSimple ? 0 : info.length;
    // An initial fill that reaches the end is finished: the sample now counts as loaded whole and
    // no longer belongs to a slot.
    if (streamState == 1) {
      bufferedAhead = 0;
      streamSlot = nullptr;
      streamState = 0;
      lastPlayPos = 0;
    } else if (streamState == 2 && nextLoadSamplePos == 0) {
      seek(0, nextLoadSampleDest);
    }
  }
}

namespace {

// The level track's stream asks the dynamic music where to go next.
void transitionHook(CSfxSample& s, CSfxSlot* slot) {
  CDynamicMusic& music = dynamicMusic();
  // Nothing is changed while a read is in flight, because moving nextLoadSamplePos would make
  // finishStreamRead take the data for stale and free the sample.
  if (!music.isTrackEffect(slot) || s.isStreamReading() || !music.transitionArmed()) return;
  if (!music.setupTransition(s, s.lastPlayPos)) return;
  // Frames buffered beyond the end are given up and the cursor goes back to just after the last
  // one still wanted. With play position 5000, 3000 frames ahead and length 6000, 1000 remain;
  // from buffer position 7500 in a ring of 8000 the next write goes to 500, rounded down to a
  // packet.
  if (s.lastPlayPos + s.bufferedAhead > s.info.length) {
    s.bufferedAhead = s.info.length - s.lastPlayPos;
    int dest = slot->lastHwBufferPos + s.bufferedAhead;
    if (dest >= s.allocLength) dest -= s.allocLength;
    s.nextLoadSampleDest = downToPacket(s.info, dest);
  }
  if (s.nextLoadSamplePos > s.info.length || s.nextLoadSamplePos < s.lastPlayPos)
    s.nextLoadSamplePos = downToPacket(s.info, s.info.length);
}

}  // namespace

int CSfxSample::pollStream() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSample::pollStream - sound must be locked");
  if (streamState == 0) return 0;
  CSfxSlot* slot = streamSlot;
  if (slot && (slot->serial == 0 || slot->sample != this))
    FATAL_ERROR(kSite, "CSfxSample::pollStream - my sfx isn't active with me, sample: '%s'", info.name);
  if (!getOpenSoundDevice()) {
    debugPrintf("CSfxSample::pollStream - no sound device, sample: '%s'\n", info.name);
    freeMemory();
    return -1;
  }
  if (slot) {
    if (slot->voice) {
      if (!slot->pollHwPlaybackPos()) {
        debugPrintf("CSfxSample::pollStream - error querying hardware playback position, sample: '%s'\n", info.name);
        freeMemory();
        return -1;
      }
      // The end only counts once leadIn is used up, since until then the voice is still playing
      // the sample before this one.
      if (streamState == 2 && loopTypeFor(slot) == kLoopNone && leadIn == 0 && slot->playPos >= info.length) {
        freeMemory();
        return -1;
      }
    }
    // The frames played since the last poll, with one wrap allowed for: from 900 to 50 in a sample
    // of 1000 is 150. It is worked out before the transition hook, which may change the stream's
    // fields.
    int stepped = slot->playPos - lastPlayPos;
    if (stepped < 0) stepped += info.length;
    if (leadIn > 0) {
      // The voice is still in the sample before: this one has not begun.
      int lead = stepped < leadIn ? stepped : leadIn;
      // With leadIn 300 and 500 frames stepped, 300 belong to the old sample and playPos drops by
      // that much, to 200 if it started from 0. bufferedAhead still falls by all 500, as they all
      // left the ring.
      leadIn -= lead;
      slot->playPos -= lead;
    }
    lastPlayPos = slot->playPos;
    bufferedAhead -= stepped;
    transitionHook(*this, slot);
    if (info.getLoopType() == kLoopNewSample) info.length = downToPacket(info, info.length);
  } else if (streamState == 2) {
    // A continuous stream lives as long as its effect; one whose effect ended
    // while an unlock was pending goes once the unlock is done.
    if (lockState == 1) pollUnlock();
    if (lockState != 0) return 0;
    freeMemory();
    return -1;
  }

  // A region still locked here was not handed back with beginUnlock, so nothing more can be
  // written and the stream is given up.
  if (lockState == 2) {
    freeMemory();
    return -1;
  }
  if (lockState == 1) {
    pollUnlock();
    if (lockState == 1) return 0;
  }

  int want;
  // A whole-length buffer that has not started is filled to its end. Otherwise refilling waits
  // until less than half is buffered, which keeps reads few and large: in a ring of 32768, 16384
  // frames ahead ask for nothing and 16000 ask for 16768.
  if (info.length == allocLength && (!slot || (slot->changes & kChangeStartPending))) {
    want = allocLength - nextLoadSampleDest;
  } else if (bufferedAhead >= allocLength / 2) {
    want = 0;
  } else {
    want = allocLength - bufferedAhead;
  }
  want = downToPacket(info, want);
  if (want <= 0) return 0;

  // Goes round again only after writing silence or ending a chain. As soon as file data is needed,
  // the frame count goes back to the caller, who has to do the read.
  for (;;) {
    if (lockState != 0) return 0;
    if (nextLoadSampleDest < 0 || nextLoadSampleDest >= allocLength)
      FATAL_ERROR(kSite, "CSfxSample::pollStream - nextLoadSampleDest: %d, allocLength: %d, sample: '%s'",
                  nextLoadSampleDest, allocLength, info.name);
    int batch = std::min(allocLength - nextLoadSampleDest, want);
    bool silence = false;
    if (info.length != -1) {
      if (nextLoadSamplePos < info.length) {
        batch = std::min(batch, info.length - nextLoadSamplePos);
      } else {
        int loopType = loopTypeFor(slot);
        if (loopType != kLoopNone && info.length != allocLength) {
          if (loopType == kLoopNewSample) {
            int oldLength = info.length, oldLast = lastPlayPos;
            char next[kSampleNameSize];
            stripExtension(next, info.nextSample);
            CSampleInfo fresh;
            fresh.reset();
            bool found = gSound->getSampleTable().getSampleInfo(next, fresh);
            // The ring keeps its format: a sample that does not share it (or
            // is missing) ends the chain instead of playing as noise.
            if (!found || fresh.length < 1 || fresh.type != info.type || fresh.bits != info.bits ||
                fresh.channels != info.channels || fresh.rate != info.rate) {
              if (!found) CSampleTable::reportNotFound(next);
              info.nextSample[0] = '\0';
              info.loopStart = -1;
              info.loopPoints[0] = info.length;
              if (dynamicMusic().isTrackEffect(slot)) dynamicMusic().disarmTransition();
              continue;
            }
            // The ring stays where it is and only the description changes, so the data pointer and
            // cache method are carried over from the old one.
            fresh.data = info.data;
            fresh.cacheMethod = info.cacheMethod;
            info = fresh;
            info.fillLoopPoints();
            seek(0, nextLoadSampleDest);
            int newLength = info.length;
            int remaining = oldLength > oldLast ? oldLength - oldLast : 0;
            if (loopTypeFor(slot) == kLoopNone) {
              // Counted back from the end, a one-shot would seem played out
              // the moment it begins: it starts at 0 once the lead is played.
              leadIn = remaining;
              lastPlayPos = 0;
            } else {
              // Places the play position as far before the new sample's start as there are old
              // frames left. With 1000 left and a new length of 4000 it is 3000, so it wraps to 0
              // just as the new sample is heard. The last modulo turns 4000 into 0 when nothing is
              // left.
              lastPlayPos = (newLength - remaining % newLength) % newLength;
            }
            // The slot must agree with lastPlayPos, or the next poll would take the difference for
            // frames played.
            if (slot && slot->voice) slot->playPos = lastPlayPos;
            if (dynamicMusic().isTrackEffect(slot) && !info.nextSample[0]) dynamicMusic().disarmTransition();
          } else {
            seek(info.loopStart > 0 ? info.loopStart : 0, nextLoadSampleDest);
          }
          // A loop restart never reads past the data's end.
          if (nextLoadSamplePos < info.length) batch = std::min(batch, info.length - nextLoadSamplePos);
        } else {
          if (streamState == 1) {
            streamState = 0;
            streamSlot = nullptr;
            return 0;
          }
          if (!deviceSample) return 0;
          // A one-shot in a ring is followed by silence, so the voice does not run on into old
          // ring data before its end is noticed.
          if (info.length != allocLength) {
            silence = true;
          } else {
            // The buffer already holds the whole sample, looped or not.
            return 0;
          }
        }
      }
    }
    batch = downToPacket(info, batch);
    if (batch <= 0) return 0;
    if (!silence) return batch;

    // Silence can wait for a later poll; going on would make beginUnlock block on the pending
    // unlock.
    if (gUnlocking) return 0;
    void* p;
    if (deviceSample) {
      batch = std::min(batch, info.bytesToSamples(kSfxSilenceStagingBytes, -1));
      fillSilence(gSilenceStaging, *this, batch);
      p = lock(nextLoadSampleDest, batch);
      if (p) std::memcpy(p, gSilenceStaging, static_cast<size_t>(info.samplesToBytes(batch, 0)));
    } else {
      p = lock(nextLoadSampleDest, batch);
      fillSilence(p, *this, batch);
    }
    if (!p) {
      debugPrintf("CSfxSample::pollStream - error locking '%s' while streaming\n", info.name);
      freeMemory();
      return -1;
    }
    beginUnlock();
    advance(batch);
    want -= batch;
    if (want <= 0) return 0;
  }
}

// Takes only the data offset from the header and puts the rest of info back. The header must agree
// on type, bits and channels, since byte positions in the file are worked out from the saved
// format.
bool CSfxSample::readDataOffset() {
  // The row may not know where the data start: the header does.
  CSampleInfo saved = info;
  CInStreamRawFile stream;
  bool ok = openFileAndLoadHeader(stream);
  stream.close();
  int offset = info.dataOffset;
  bool same = ok && info.type == saved.type && info.bits == saved.bits && info.channels == saved.channels;
  info = saved;
  if (!same) {
    if (ok) debugPrintf("CSfxSample::startStreamRead - header of '%s' disagrees with its description\n", info.name);
    return false;
  }
  info.dataOffset = offset;
  return true;
}

void CSfxSample::startStreamRead(int n) {
  if (streamState == 0 || gRead.request != 0) return;
  if (info.dataOffset < 0 && !readDataOffset()) {
    freeMemory();
    return;
  }
  // May queue fewer frames than asked for: the staging buffer holds 32768 frames of 16-bit stereo
  // PCM. The number really queued is kept in gRead.
  n = std::min(n, info.bytesToSamples(kSfxReadStagingBytes, -1));
  if (n <= 0) return;
  // Added in 64 bits so that the limit check below sees the true sum before it is narrowed for the
  // read.
  int64_t offset = static_cast<int64_t>(info.dataOffset) + info.samplesToBytes(nextLoadSamplePos, 0);
  int size = info.samplesToBytes(n, 0);
  SFileInfo file;
  if (!info.getMyFileInfo(file) || offset > UINT32_MAX) {
    freeMemory();
    return;
  }
  int request = queueAsyncReadDefault(file, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), gReadStaging);
  if (!request) {
    freeMemory();
    return;
  }
  // The position is recorded so that finishStreamRead can tell whether the stream has moved since.
  gRead = {request, this, nextLoadSamplePos, n};
}

void CSfxSample::finishStreamRead() {
  // No region may be locked or still unlocking at this point, since lock treats that as a fatal
  // error.
  if (streamState == 0 || gRead.sample != this) return;
  if (nextLoadSamplePos != gRead.position) {
    // A seek since the read was queued: what arrived is stale.
    freeMemory();
    return;
  }
  int frames = gRead.frames;
  void* p = lock(nextLoadSampleDest, frames);
  if (!p) {
    freeMemory();
    return;
  }
  // The copy must come before beginUnlock, which hands the region back to the device.
  std::memcpy(p, gReadStaging, static_cast<size_t>(info.samplesToBytes(frames, 0)));
  beginUnlock();
  advance(frames);
}

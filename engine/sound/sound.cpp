// The sound system: channels, effect slots, listeners, reverb and background tracks.
#include "engine/sound/sound.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "engine/sound/music.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_internal.h"
#include "engine/sound/timed_effect.h"

namespace {

constexpr const char* kSite = "engine/sound/sound";
constexpr uint32_t kCommitTicks = 39320;  // about 33 ms of readTimer
constexpr uint32_t kPollTicks = 117964;   // about 0.1 s
// The tick constants agree with this factor: 117964 ticks times 8.477105e-7 gives 0.1 s, and 39320
// ticks give 0.033 s.
constexpr float kSecondsPerTick = 8.477105e-7f;

// The sound system's objects hold engine-heap memory; they are never
// destroyed, so nothing is given back to a heap that static destruction may
// already have taken down.
struct SoundObjects {
  CSound sound;
  CSampleCache cache;
  CSampleTable table;
  CSfxSlot slots[kSfxSlotCount];
};

// The constexpr constructor zeroes the bytes at compile time, so the storage and the addresses
// taken from it exist before any dynamic initialisation runs. The objects themselves only come to
// life through the placement new below.
union SoundStorage {
  constexpr SoundStorage() : bytes{} {}
  ~SoundStorage() {}
  unsigned char bytes[sizeof(SoundObjects)];
  SoundObjects objects;
};

SoundStorage gStorage;
constinit SoundObjects* const gObjects = &gStorage.objects;
// Built before any other use: the samples' descriptions read the sound
// system's distance factor as they are reset.
const bool gObjectsBuilt = (new (&gStorage.objects) SoundObjects(), true);

int gLockCount = 0;
uint32_t gLastCommitTime = 0;
uint32_t gLastPollTime = 0;
bool gShuttingDown = false;

bool validChannel(int c) { return c >= 0 && c < kSoundChannels; }

CMatrix identityMatrix() {
  CMatrix m;
  m.identity();
  return m;
}

void tellListenerOrientation(CSoundDevice* device, const CMatrix& o) {
  device->setListenerOrientation(o.m[0], o.m[1], o.m[2], o.m[3], o.m[4], o.m[5], o.m[6], o.m[7], o.m[8]);
}

// A slot may hold a sample without a serial or the reverse; either one is enough to count as
// occupied, so enableChannel kills half-set-up slots too.
bool inUse(const CSfxSlot& slot) { return slot.serial != 0 || slot.sample != nullptr; }

}  // namespace

constinit CSound* const gSound = &gStorage.objects.sound;

// The mask works because the slot count is a power of two. An index past the end wraps instead of
// reading outside the array: 65 gives slot 1, and -1 gives slot 63.
CSfxSlot& sfxSlot(int index) { return gObjects->slots[index & (kSfxSlotCount - 1)]; }

int soundLockCount() { return gLockCount; }

// The objects are rebuilt in the same storage, so gSound and references to slots still point at
// the right place afterwards. State held outside SoundObjects has to be reset by hand below.
void resetSoundForTests() {
  gObjects->~SoundObjects();
  new (&gStorage.objects) SoundObjects();
  gLockCount = 0;
  gLastCommitTime = 0;
  gLastPollTime = 0;
  gShuttingDown = false;
  setTimedEffectChannel(0);
  resetSfxStreamsForTests();
  resetSfxStartsForTests();
  resetListenerStateForTests();
  resetMissingSoundReportsForTests();
  dynamicMusic().resetForTests();
}

// ---- construction, set-up and output ----

CSound::CSound()
    : outputBits(16),
      outputChannels(2),
      outputRate(44100),
      active(0),
      muted(0),
      channelCount(kSoundChannels),
      channelName{},
      channelMixVolume{},
      channelFrequency{},
      channelEnabled{},
      channelDefaultMixVolume{},
      channelVolume{},
      channelConfiguredMixVolume{},
      currentListener(0),
      listenerCount(1),
      listenerPosition{},
      listenerVelocity{},
      listenerOrientation{},
      speakerPosition{},
      distanceFactor(1.0f),
      maxSwLatency(0.5f),
      listenerChanges(0),
      music{-1, "", 0.0f, -1},
      ambience{-1, "", 0.0f, -1},
      narrative{-1, "", 0.0f, -1},
      reverbPreset(0),
      reverbAmount(1.0f),
      reverbParam(0),
      lastListenerPosition{} {}

CSampleCache& CSound::getSampleCache() { return gObjects->cache; }

CSampleTable& CSound::getSampleTable() { return gObjects->table; }

void CSound::dumpSampleCache(COutStream& stream, bool verbose) { getSampleCache().dump(stream, verbose); }

// Must run with no device open, because selectSoundDevice treats an open one as fatal. The sample
// lists are loaded before the device is opened, and the channel levels are set last.
void CSound::init() {
  getSampleCache().setLimits(0x400000, 0x400000);
  setDistanceFactor(1.0f);
  setListenerPosition(0.0f, 0.0f, 0.0f);
  setListenerVelocity(0.0f, 0.0f, 0.0f);
  setListenerOrientation(identityMatrix());
  // An index of -1 keeps a selection made earlier and otherwise picks the best device on offer.
  selectSoundDevice(this, -1);
  getSampleTable().load("samplelist.txt");
  getSampleTable().load("localized_samplelist.txt");
  getSampleTable().load("music_samplelist.txt");
  if (!timedEffectBuilt()) buildTimedEffect();
  timedEffect().reset();
  openSelectedSoundDevice(this);
  selectDefaultOutputMode();
  for (int c = 0; c < channelCount && c < kSoundChannels; ++c) {
    setChannelFrequency(c, 1.0f);
    setChannelVolume(c, 1.0f);
    // A configured mix volume of zero counts as not configured. With 0 configured and a default of
    // 0.8 the channel gets 0.8; with 0.5 configured it gets 0.5.
    setChannelMixVolume(
        c, channelConfiguredMixVolume[c] != 0.0f ? channelConfiguredMixVolume[c] : channelDefaultMixVolume[c]);
  }
}

void CSound::shutdown() {
  // The flag makes a nested call, reached from one of the steps below, return at once. It is
  // cleared at the end so that a later init and shutdown can run again.
  if (gShuttingDown) return;
  gShuttingDown = true;
  // Effects are stopped while the device is still open, since stopping output needs it; sample
  // memory is released only after that.
  stop();
  closeSoundDevice();
  lock();
  for (CSfxSample& sample : getSampleCache().slots)
    if (sample.info.name[0]) sample.freeMemory();
  unlock();
  getSampleCache().reset();
  getSampleTable().clear();
  destroyMusicSets();
  gShuttingDown = false;
}

// Restarts output from a known state: the listener is put back at the origin, the device is set
// up, then the channels and background tracks are brought back. The mute argument leaves output
// running with its channels disabled, whereas the muted flag prevents output from starting at all.
void CSound::start(bool mute) {
  stop();
  lastListenerPosition = {1e10f, 1e10f, 1e10f};
  setListenerVelocity(0.0f, 0.0f, 0.0f);
  setListenerPosition(0.0f, 0.0f, 0.0f);
  setListenerOrientation(identityMatrix());
  setReverb(reverbPreset, reverbParam, reverbAmount);
  // stop leaves active set when the device refuses to stop. In that case the set-up is skipped,
  // and only the channels and tracks are handled below.
  if (!active) {
    debugOutput("CSound::start - Starting sound output...\n");
    CSoundDevice* device = getOpenSoundDevice();
    if (!device) {
      debugOutput("CSound::start - failed, no device open\n");
      return;
    }
    if (muted) {
      debugOutput("CSound::start - failed, sound is muted\n");
      stop();
      return;
    }
    lock();
    if (!setOutputMode(outputBits, outputChannels, outputRate)) {
      debugOutput("CSound::start - failed, can't set output mode\n");
      unlock();
      return;
    }
    // commitChanges does nothing while output is inactive, so the listener, distance factor and
    // reverb are sent to the device directly rather than left as pending changes.
    const SVector3& p = listenerPosition[currentListener];
    const SVector3& v = listenerVelocity[currentListener];
    device->setListenerPosition(p.x, p.y, p.z);
    device->setListenerVelocity(v.x, v.y, v.z);
    tellListenerOrientation(device, listenerOrientation[currentListener]);
    device->setDistanceFactor(distanceFactor);
    device->setReverb(reverbPreset, reverbParam, reverbAmount);
    // Restarting the poll clock here keeps the time spent stopped from being counted as elapsed
    // time in the first pollSfx.
    gLastPollTime = readTimer();
    if (!device->startOutput()) {
      debugOutput("CSound::start - failed, can't start device\n");
      unlock();
      return;
    }
    // Set before unlock, so that an outermost unlock can already commit. The failure paths above
    // unlock with active still 0 and therefore send nothing.
    active = 1;
    unlock();
  }
  if (active) {
    // Channels come first, as stop has disabled them and the tracks restarted next play on
    // channels.
    for (int c = 0; c < channelCount; ++c) enableChannel(c, !mute);
    restartMusic();
    restartAmbience();
    restartNarrative();
  }
}

void CSound::stop() {
  if (!active) return;
  debugOutput("CSound::stop - Stopping sound output\n");
  stopTimedEffect();
  stopAllSfx();
  for (int c = 0; c < channelCount; ++c) enableChannel(c, false);
  CSoundDevice* device = getOpenSoundDevice();
  // If the device fails to stop, active stays set and a later stop tries again. The effects are
  // already gone and the channels disabled by then.
  if (device && !device->stopOutput()) return;
  active = 0;
}

void CSound::setMute(bool mute) {
  // Stored before start is called, because start gives up when it finds the flag set.
  muted = mute ? 1 : 0;
  if (mute) {
    stop();
  } else {
    start(false);
  }
}

// The mode is remembered even with no device open, which counts as success; start passes the
// remembered values on again once there is one. Fatal while output is active.
bool CSound::setOutputMode(int bits, int channels, int rate) {
  if (active) FATAL_ERROR(kSite, "CSound::setOutputMode - can't do this while sound active");
  outputBits = bits;
  outputChannels = channels;
  outputRate = rate;
  CSoundDevice* device = getOpenSoundDevice();
  if (!device) return true;
  return device->setOutputMode(bits, channels, rate) != 0;
}

void CSound::getOutputMode(int* bits, int* channels, int* rate) const {
  if (bits) *bits = outputBits;
  if (channels) *channels = outputChannels;
  if (rate) *rate = outputRate;
}

void CSound::selectDefaultOutputMode() {
  // getSoundDeviceInfo is fatal for an invalid index, so having no devices or no selection must be
  // ruled out first.
  if (getSoundDeviceCount() <= 0 || getSelectedSoundDevice() < 0) return;
  SoundDeviceInfo info;
  getSoundDeviceInfo(this, getSelectedSoundDevice(), &info);
  if (info.accelLevel <= 0) return;
  // The setting may only change while no device is open.
  if (getSoundAccelEnable() <= 0 && !isSoundDeviceOpen()) setSoundAccelEnable(1);
  setOutputMode(16, 2, 44100);
}

int CSound::setMaxSwLatency(float seconds) {
  if (active) FATAL_ERROR(kSite, "CSound::setMaxSwLatency - can't do this while sound is active");
  // Clamped to 0.05 to 2.0 seconds: 0.01 becomes 0.05 and 3.0 becomes 2.0.
  maxSwLatency = seconds < 0.05f ? 0.05f : (seconds > 2.0f ? 2.0f : seconds);
  return 0;
}

// ---- channels ----

void CSound::setChannelCount(int count) {
  // The limit is 31 rather than 32 because one more channel is added after the requested ones for
  // timed effects. A count of 8 gives channels 0 to 7, timed effects on 8, and a channelCount of
  // 9.
  if (count > 31 || count < 0) FATAL_ERROR(kSite, "CSound::setChannelCount - invalid channel count: %d", count);
  channelCount = count;
  setTimedEffectChannel(count);
  setChannelName(count, "Timed effects");
  setChannelDefaultMixVolume(count, 1.0f);
  channelCount = count + 1;
}

const char* CSound::getChannelName(int c) const { return validChannel(c) ? channelName[c] : "Undefined"; }

void CSound::setChannelName(int c, const char* text) {
  if (!validChannel(c)) return;
  // Longer names are cut to 31 characters plus the terminator, and null becomes an empty name.
  std::snprintf(channelName[c], sizeof channelName[c], "%s", text ? text : "");
}

// Enabling only sets the flag; effects killed by an earlier disable do not come back. Disabling
// also kills each occupied slot that plays on the channel.
void CSound::enableChannel(int c, bool enable) {
  if (!validChannel(c)) return;
  channelEnabled[c] = enable ? 1 : 0;
  if (enable) return;
  lock();
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = gObjects->slots[i];
    if (inUse(slot) && slot.options.channel == c) slot.kill();
  }
  unlock();
}

bool CSound::isChannelEnabled(int c) const { return validChannel(c) && channelEnabled[c] != 0; }

namespace {

// A changed level reaches the device at the next commit, when the marked
// slots are recomputed.
void markChannelSlots(int c, uint32_t bit) {
  // Without an accelerated device commitChanges would ignore the marks. Slots that have no voice
  // are passed over below for the same reason.
  if (!getOpenSoundDevice() || getSoundAccelLevel() <= 0) return;
  gSound->lock();
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = gObjects->slots[i];
    if (slot.serial != 0 && slot.voice != 0 && slot.options.channel == c) slot.changes |= bit;
  }
  gSound->unlock();
}

}  // namespace

void CSound::setChannelMixVolume(int c, float v) {
  // An unchanged value returns early, which spares the slots a needless recompute.
  if (!validChannel(c) || channelMixVolume[c] == v) return;
  channelMixVolume[c] = v;
  markChannelSlots(c, kChangeVolume);
}

void CSound::setChannelVolume(int c, float v) {
  if (!validChannel(c) || channelVolume[c] == v) return;
  channelVolume[c] = v;
  markChannelSlots(c, kChangeVolume);
}

void CSound::setChannelFrequency(int c, float v) {
  if (!validChannel(c) || channelFrequency[c] == v) return;
  channelFrequency[c] = v;
  markChannelSlots(c, kChangeFrequency);
}

float CSound::getChannelMixVolume(int c) const { return validChannel(c) ? channelMixVolume[c] : -1.0f; }

float CSound::getChannelVolume(int c) const { return validChannel(c) ? channelVolume[c] : -1.0f; }

float CSound::getChannelFrequency(int c) const { return validChannel(c) ? channelFrequency[c] : -1.0f; }

float CSound::getChannelEffectiveVolume(int c) const {
  // For example, a mix volume of 0.5 and a channel volume of 0.8 give 0.4.
  return validChannel(c) ? channelMixVolume[c] * channelVolume[c] : -1.0f;
}

void CSound::setChannelDefaultMixVolume(int c, float v) {
  // Only stored, with no slot marked; init reads it when it chooses the starting mix volume.
  if (validChannel(c)) channelDefaultMixVolume[c] = v;
}

void CSound::setChannelConfiguredMixVolume(int c, float v) {
  if (validChannel(c)) channelConfiguredMixVolume[c] = v;
}

// ---- lock and update ----

void CSound::lock() {
  // The lock is a plain nesting counter and does not block other threads. The hundredth nested
  // lock is fatal, which exposes a lock that is missing its unlock.
  if (++gLockCount > 99) FATAL_ERROR(kSite, "CSound::lock - lockCount > 99");
}

void CSound::unlock() {
  if (gLockCount <= 0) FATAL_ERROR(kSite, "CSound::unlock - sound was not locked");
  // The commit runs before the count drops. Code called from it that locks and unlocks goes from 1
  // to 2 and back, so it cannot start a second commit inside the first.
  if (gLockCount == 1) commitChanges(false);
  --gLockCount;
}

bool CSound::isLocked() const { return gLockCount > 0; }

void CSound::update() {
  CSoundDevice* device = getOpenSoundDevice();
  if (!device || !active) return;
  // The count is held through the whole update, so balanced locks inside these calls trigger no
  // commit of their own. The forced commit resets the throttle, and the one in the final unlock
  // normally returns at once.
  ++gLockCount;
  device->update(0);
  getSampleCache().update();
  commitChanges(true);
  unlock();
}

// Hands pending changes to the device, slots first and the listener last. An unforced call inside
// the throttle period returns without clearing anything, so the change bits wait for a later
// commit.
void CSound::commitChanges(bool force) {
  CSoundDevice* device = getOpenSoundDevice();
  if (!device || getSoundAccelLevel() <= 0 || !active) return;
  uint32_t now = readTimer();
  // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFF00 to 0x100 is 0x200
  // ticks.
  if (!force && now - gLastCommitTime <= kCommitTicks) return;
  gLastCommitTime = now;

  constexpr uint32_t k3DOnly =
      kChangePosition | kChangeVelocity | kChangeMinDistance | kChangeMaxDistance | kChangeOrientation;
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = gObjects->slots[i];
    if (!slot.voice) continue;
    uint32_t changes = slot.changes;
    // A listener move alters how 3D effects sound, so they take on the listener's bits. Other
    // effects drop the bits that only matter in 3D: 0xA, volume and position, becomes 0x8.
    if (slot.options.optflags & kSfxOpt3D) {
      changes |= listenerChanges;
    } else {
      changes &= ~k3DOnly;
    }
    // Written back before the slot can be skipped, since listenerChanges is cleared at the end of
    // this commit and the slot would otherwise lose the listener's bits.
    slot.changes = changes;
    if (!changes) continue;
    if (changes & ~kChangeStartPending) {
      // The elapsed time is zero because a commit only refreshes values; pollSfx is what advances
      // time.
      if (!slot.compute(0.0f)) continue;
      if (!device->updateVoice(&slot, changes & ~kChangeStartPending)) {
        slot.kill();
        continue;
      }
      // Handed over: only a start still pending is kept for the next commit.
      slot.changes &= kChangeStartPending;
    }
    // A start comes after the update above, so the voice begins with its current volume, frequency
    // and position.
    if (slot.changes & kChangeStartPending) {
      CSfxSample* sample = slot.sample;
      if (!sample) {
        slot.kill();
        continue;
      }
      if (sample->streamState == 1 || sample->streamState == 2) {
        // A stream waits until it has buffered the smaller of its rate and its allocated length.
        // With a rate of 44100 and a length of 16384 it needs 16384. Until then the pending bit
        // stays set and the next commit checks again.
        int want = sample->info.rate < sample->allocLength ? sample->info.rate : sample->allocLength;
        if (sample->bufferedAhead < want) continue;
      }
      // A positive delay, or exactly -2.0, holds the start back while leaving it pending.
      if (slot.options.delay > 0.0f || slot.options.delay == -2.0f) continue;
      if (device->startVoice(&slot)) {
        slot.changes &= ~kChangeStartPending;
      } else {
        slot.kill();
      }
    }
  }

  if (listenerChanges & kChangePosition) {
    const SVector3& p = listenerPosition[0];
    device->setListenerPosition(p.x, p.y, p.z);
  }
  if (listenerChanges & kChangeOrientation) tellListenerOrientation(device, listenerOrientation[0]);
  if (listenerChanges & kChangeVelocity) {
    const SVector3& v = listenerVelocity[0];
    device->setListenerVelocity(v.x, v.y, v.z);
  }
  // Cleared only after the slot loop, which copies these bits into the 3D slots.
  listenerChanges = 0;
  device->commitListener();
}

void CSound::pollSfx() {
  if (!isLocked()) FATAL_ERROR(kSite, "CSound::pollSfx - sound must be locked");
  uint32_t now = readTimer();
  if (now - gLastPollTime < kPollTicks) return;
  uint32_t previous = gLastPollTime;
  // Updated only when a poll really runs, so time from calls that returned early adds up in the
  // next one.
  gLastPollTime = now;
  if (listenerCount < 2) updateSpeakerPositions();
  float dt = static_cast<float>(now - previous) * kSecondsPerTick;
  if (dt < 0.0f) dt = 0.0f;
  // After a long stall, effects advance by at most a quarter of a second: a gap of 2 s counts as
  // 0.25.
  if (dt > 0.25f) dt = 0.25f;
  if (getSoundAccelLevel() < 1) dt = 0.0f;
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = gObjects->slots[i];
    // The hardware is polled only for slots whose compute succeeded.
    if (slot.compute(dt)) slot.pollHwHandle();
  }
}

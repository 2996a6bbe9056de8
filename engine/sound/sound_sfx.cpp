// Starting effects (with the per-group limiters), stopping them, and the
// per-effect setters and getters, all by effect handle: the slot index in
// bits 0 to 5, the slot's serial above.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_internal.h"

namespace {

constexpr const char* kSite = "engine/sound/sound";
// Shifted up by 6 bits the largest serial is 0x3FFFFF80, so a handle stays a positive int.
constexpr int kMaxSerial = 0xFFFFFE;

int gSerial = 1;
// Goes up by one for each successful start; recordInGroup finds the oldest member by the smallest
// stamp.
int gStartStamp = 0;

// Slot 3 with serial 5 gives 3 | 320 = 323. As a live serial is at least 1, no handle is 0, which
// leaves 0 free to mean that nothing started.
int handleOf(int index, const CSfxSlot& slot) { return index | (slot.serial << 6); }

// Wraps to 1 and not 0, because a serial of 0 marks a free slot in allocSfxSlot.
int nextSerial() {
  gSerial = gSerial >= kMaxSerial ? 1 : gSerial + 1;
  return gSerial;
}

float distanceToListener(const SVector3& p) { return length(p - gSound->listenerPosition[gSound->currentListener]); }

// How far a playing member of a group is heard from; non-3D effects stand at
// the listener.
float memberDistance(int handle) {
  // Looked up without the lock; an effect that has ended counts as distance 0, like a non-3D one.
  CSfxSlot* slot = gSound->findSfxSlot(handle, false);
  if (!slot || !(slot->options.optflags & kSfxOpt3D)) return 0.0f;
  return distanceToListener(slot->options.position);
}

// The member farthest from the listener; index 0 when none lies farther
// than 0.
int farthestMember(const SfxLimiter& group, float* distance) {
  int farthest = 0;
  float best = 0.0f;
  for (int i = 0; i < group.count; ++i) {
    // Entries keep their handles after the effect ends, so ended members must be passed over here.
    if (!gSound->isSfxPlaying(group.handles[i])) continue;
    float d = memberDistance(group.handles[i]);
    if (d > best) farthest = i, best = d;
  }
  if (distance) *distance = best;
  return farthest;
}

// One ended member is enough to leave room for a new start. A group of no members counts as full.
bool allMembersPlay(const SfxLimiter& group) {
  for (int i = 0; i < group.count; ++i)
    if (!gSound->isSfxPlaying(group.handles[i])) return false;
  return true;
}

void recordInGroup(SfxLimiter& group, int handle) {
  if (!gSound->isSfxPlaying(handle)) return;
  // A group of no members has no entry to take.
  if (group.count <= 0) return;
  // The first member that has ended gives up its entry. Only when all of them play is one pushed
  // out: the oldest for type 0 (stamps 7, 4, 9 pick the second), the farthest for type 1.
  int member = -1;
  for (int i = 0; i < group.count && member < 0; ++i)
    if (!gSound->isSfxPlaying(group.handles[i])) member = i;
  if (member < 0) {
    if (group.priorityType == 0) {
      member = 0;
      for (int i = 1; i < group.count; ++i)
        if (group.startStamps[i] < group.startStamps[member]) member = i;
    } else if (group.priorityType == 1) {
      member = farthestMember(group, nullptr);
    } else {
      return;
    }
    // The member pushed out is set to fade over a tenth of a second and end, instead of being cut.
    // It loses its entry at once, so it no longer counts towards the group while it fades.
    gSound->fadeSfx(group.handles[member], true, 0.0f, 0.1f);
  }
  group.handles[member] = handle;
  group.startStamps[member] = gStartStamp;
}

// Cuts the name at white space or '@', which once carried options.
void cleanName(const char* name, char* out, size_t size) {
  std::snprintf(out, size, "%s", name);
  for (char* p = out; *p; ++p) {
    // isspace is undefined for negative values other than EOF, hence the cast for characters above
    // 127.
    if (std::isspace(static_cast<unsigned char>(*p)) || *p == '@') {
      debugPrintf(
          "CSound::startSfx - can't start '%s'; embedded control codes no longer supported, use the CSfxOptions "
          "structure instead.\n",
          name);
      *p = '\0';
      break;
    }
  }
}

}  // namespace

void resetSfxStartsForTests() {
  gSerial = 1;
  gStartStamp = 0;
}

// ---- starting ----

int CSound::startSfxByName(const char* name) {
  CSfxOptions options;
  options.setDefaults();
  return startSfx(name, options);
}

int CSound::startSfxWithUserData(const char* name, void* userData) {
  CSfxOptions options;
  options.setDefaults();
  options.userData[0] = userData;
  return startSfx(name, options);
}

int CSound::startSfxAt(const char* name, const SVector3& position) {
  CSfxOptions options;
  options.setDefaults();
  options.setPosition(position.x, position.y, position.z);
  return startSfx(name, options);
}

int CSound::startSfxAtPtr(const char* name, const SVector3* position) {
  CSfxOptions options;
  options.setDefaults();
  options.setPositionPtr(position);
  return startSfx(name, options);
}

int CSound::startSfxAtWithUserData(const char* name, const SVector3& position, void* userData) {
  CSfxOptions options;
  options.setDefaults();
  options.setPosition(position.x, position.y, position.z);
  options.userData[0] = userData;
  return startSfx(name, options);
}

int CSound::startSfxAtPtrWithUserData(const char* name, const SVector3* position, void* userData) {
  CSfxOptions options;
  options.setDefaults();
  options.setPositionPtr(position);
  options.userData[0] = userData;
  return startSfx(name, options);
}

int CSound::startSfxByIndex(int index, const CSfxOptions& options) {
  CSampleInfo info;
  info.reset();
  if (!getSampleTable().getSampleInfoAt(index, info)) {
    // An empty table would miss on every request, so a miss is reported only when the table has
    // rows.
    if (getSampleTable().getCount() > 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", index);
      CSampleTable::reportNotFound(text);
    }
    return 0;
  }
  return startSfx(info, options);
}

int CSound::startSfx(const char* name, const CSfxOptions& options) {
  if (!name || !name[0] || !active || muted) return 0;
  char clean[kSampleNameSize];
  cleanName(name, clean, sizeof clean);
  char chosen[kSampleNameSize];
  // From here on the name that find() wrote to chosen is used, not the caller's.
  if (!getSampleTable().find(clean, chosen, sizeof chosen)) return 0;
  CSampleInfo info;
  info.reset();
  if (!getSampleTable().getSampleInfo(chosen, info)) {
    if (getSampleTable().getCount() > 0) CSampleTable::reportNotFound(chosen);
    return 0;
  }
  return startSfx(info, options);
}

// Tests that can refuse without a slot come first: state, distance, limiter, channel. Then a slot
// is claimed and filled under the lock, and only a start that succeeded enters its limiter group.
// Returns the handle, or 0 when nothing was started.
int CSound::startSfx(const CSampleInfo& info, const CSfxOptions& options) {
  // Tested again because startSfxByIndex comes here directly.
  if (!active || muted) return 0;
  float distance = 0.0f;
  if (options.optflags & kSfxOpt3D) {
    distance = distanceToListener(sfxSourcePosition(*this, options));
    // Measured against the sample's own limit, even if the options carry a volmaxdist. An effect
    // exactly at the limit still starts.
    if (info.volMaxDist < distance) return 0;
  }
  SfxLimiter* group = nullptr;
  // A limiter number at or above kSampleTableLimiters means the sample belongs to no group.
  if (info.limiter < kSampleTableLimiters) {
    group = &getSampleTable().getLimiter(info.limiter);
    // Type 0 lets each start through and has the oldest member replaced afterwards. Type 1 refuses
    // when the group is full and even its farthest member is nearer: with that member at 20, a
    // start at 25 is refused, while one at 15 goes ahead and replaces it. Type 2 refuses whenever
    // the group is full.
    switch (group->priorityType) {
      case 0: break;
      case 1:
        if (allMembersPlay(*group)) {
          float farthest = 0.0f;
          farthestMember(*group, &farthest);
          if (farthest < distance) return 0;
        }
        break;
      case 2:
        if (allMembersPlay(*group)) return 0;
        break;
      default: FATAL_ERROR(kSite, "CSound::startSfx - unhandled limiter priority type %d", group->priorityType);
    }
  }
  if (!isChannelEnabled(options.channel)) return 0;

  // The slot looks free to allocSfxSlot until its serial is set, so the lock must be held without
  // a break from the search to that point, or two starts could take the same slot.
  lock();
  int index = allocSfxSlot();
  if (index < 0) {
    unlock();
    return 0;
  }
  CSfxSlot& slot = sfxSlot(index);
  slot.options = options;
  CSfxSample* sample = getSampleCache().load(&info, kLoadInitialFill, &slot);
  if (!sample) {
    slot.kill();
    unlock();
    return 0;
  }
  // A loop asked for at start belongs to this effect alone: the sample's
  // description stays as it is for every other start (the device takes the
  // loop per voice).
  slot.sample = sample;
  // Counted before the steps that can still fail; the failure path reads the count after kill() to
  // see whether other effects use the sample.
  sample->refCount += 1;
  slot.seek();
  // A shared initial fill keeps counting from the effect it streams for.
  if (!sample->streamSlot || sample->streamSlot == &slot) sample->lastPlayPos = slot.playPos;
  // Starts with no fade under way: the target is the effect's own volume. fadeSfx later sets these
  // three fields together.
  slot.fadeTarget = slot.options.vol;
  slot.fadeTimeLeft = -1.0f;
  slot.fadeKill = 0.0f;
  // A negative distance in the options asks for the sample's value.
  if (slot.options.volmindist < 0.0f) slot.options.volmindist = sample->info.volMinDist;
  if (slot.options.volmaxdist < 0.0f) slot.options.volmaxdist = sample->info.volMaxDist;
  // Marks everything as changed, kChangeStartPending included. findSfxSlot relies on that bit to
  // treat a voice as playing before the device has begun it.
  slot.changes = 0xFFFFFFFFu;
  // From here findSfxSlot can match the slot; handles from its earlier use stop matching.
  slot.serial = nextSerial();

  bool ok = slot.compute(0.0f);
  if (ok && getSoundAccelLevel() > 0) {
    // The level is above 0 only while a device is open, so the device pointer needs no test here.
    slot.voice = getOpenSoundDevice()->allocateVoice(sample->deviceSample);
    if (!slot.voice) {
      debugPrintf("CSound::startSfx - can't allocate hardware voice for '%s'\n", sample->info.name);
      ok = false;
    }
  }
  if (ok && (slot.options.optflags & kSfxOpt3D) && sample->info.channels > 1) {
    debugPrintf("CSound::startSfx - can't play stereo file '%s' with spatialization\n", sample->info.name);
    ok = false;
  }
  if (!ok) {
    slot.kill();
    // Other effects may be playing the cached sample; it stays for them.
    if (sample->refCount == 0 && sample->info.name[0]) sample->freeMemory();
    unlock();
    return 0;
  }
  unlock();
  sample->markUsed();
  // Raised before recordInGroup, which stores it as the newest stamp.
  ++gStartStamp;
  int handle = handleOf(index, slot);
  // Done last so that a failed start never pushes out a playing member.
  if (group) recordInGroup(*group, handle);
  return handle;
}

// Returns the first slot with serial 0, or -1 when none is free. It doesn't reserve the slot,
// which is why calling it without the lock is fatal.
int CSound::allocSfxSlot() {
  if (!isLocked()) FATAL_ERROR(kSite, "CSound::allocSfxSlot - sound must be locked");
  for (int i = 0; i < kSfxSlotCount; ++i)
    if (sfxSlot(i).serial == 0) return i;
  debugPrintf("all slots in use\n");
  return -1;
}

// ---- finding, stopping and querying ----

CSfxSlot* CSound::findSfxSlot(int handle, bool lockIt) {
  // The unsigned shift turns a handle of -1 into 0x3FFFFFF, above kMaxSerial, so it is rejected
  // like 0.
  int serial = static_cast<int>(static_cast<uint32_t>(handle) >> 6);
  if (serial == 0 || serial > kMaxSerial) return nullptr;
  // Handle 323 gives slot 3, and 323 >> 6 gives the serial 5 it must hold.
  CSfxSlot& slot = sfxSlot(handle & (kSfxSlotCount - 1));
  if (slot.serial != serial) return nullptr;
  if (!lockIt) return &slot;
  lock();
  // Compared again because the effect may have ended, or the slot been reused, while this thread
  // waited for the lock.
  if (slot.serial == serial && slot.sample) {
    // Without a device voice there is nothing to ask; the slot itself says that the effect is
    // playing.
    if (!slot.voice) return &slot;
    CSoundDevice* device = getOpenSoundDevice();
    // A voice whose start is still pending counts as playing although the device may not report it
    // yet. One that the device has finished, or that has no open device, is killed here, so a
    // lookup can itself end an effect.
    if (device && ((slot.changes & kChangeStartPending) || device->isVoicePlaying(&slot))) return &slot;
    slot.kill();
  }
  unlock();
  return nullptr;
}

// Without acceleration a matching serial is enough. With it, the locked lookup has to ask the
// device, and may kill an effect whose voice has finished.
bool CSound::isSfxPlaying(int handle) {
  if (getSoundAccelLevel() <= 0) return findSfxSlot(handle, false) != nullptr;
  if (!findSfxSlot(handle, true)) return false;
  unlock();
  return true;
}

bool CSound::stopSfx(int handle) {
  CSfxSlot* slot = findSfxSlot(handle, true);
  if (!slot) return false;
  slot->kill();
  // Releases the lock that findSfxSlot took.
  unlock();
  return true;
}

void CSound::stopAllSfx() {
  lock();
  for (int i = 0; i < kSfxSlotCount; ++i) sfxSlot(i).kill();
  unlock();
}

void CSound::stopSfxByUserData(void* userData) {
  lock();
  // Stopping an effect doesn't break the walk, as getNextSfx uses only the slot bits of the
  // handle: after 323 it goes on at slot 4.
  for (int h = getFirstSfx(); h; h = getNextSfx(h)) {
    CSfxOptions options;
    if (getSfxOptions(h, options) && options.userData[0] == userData) stopSfx(h);
  }
  unlock();
}

void CSound::stopSfxByName(const char* pattern) {
  if (!pattern) return;
  lock();
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = sfxSlot(i);
    // The pattern is matched against the sample's name, so one call can stop several effects.
    // Slots without a sample must be skipped before the name is read.
    if (slot.sample && matchWildcard(pattern, slot.sample->info.name, false)) slot.kill();
  }
  unlock();
}

void CSound::stopSfxOfSample(const CSfxSample* sample) {
  lock();
  for (int i = 0; i < kSfxSlotCount; ++i)
    if (sfxSlot(i).sample == sample) sfxSlot(i).kill();
  unlock();
}

// Only records the fade; the volume is not changed here. A new call replaces a fade in progress,
// including whether the effect ends with it.
bool CSound::fadeSfx(int handle, bool killAtEnd, float targetVolume, float seconds) {
  CSfxSlot* slot = findSfxSlot(handle, true);
  if (!slot) return false;
  slot->fadeTarget = targetVolume;
  slot->fadeTimeLeft = seconds;
  slot->fadeKill = killAtEnd ? 1.0f : 0.0f;
  unlock();
  return true;
}

bool CSound::setSfxUserData(int handle, int index, void* value) {
  // Checked before the lookup, so a bad index is fatal even when the effect has ended. Entry 0 is
  // the one stopSfxByUserData compares.
  if (index > 1 || index < 0) FATAL_ERROR(kSite, "CSound::setSfxUserData - invalid user data index: %d", index);
  CSfxSlot* slot = findSfxSlot(handle, true);
  if (!slot) return false;
  slot->options.userData[index] = value;
  unlock();
  return true;
}

bool CSound::getSfxOptions(int handle, CSfxOptions& out) {
  CSfxSlot* slot = findSfxSlot(handle, true);
  if (!slot) return false;
  // Recomputes with no time passing before the options are copied out.
  slot->compute(0.0f);
  out = slot->options;
  unlock();
  return true;
}

// Starts a walk over the effects that ends when 0 comes back. Neither this nor getNextSfx takes
// the lock, so a caller that needs a steady view holds it, as stopSfxByUserData does.
int CSound::getFirstSfx() {
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = sfxSlot(i);
    if (slot.sample && slot.serial) return handleOf(i, slot);
  }
  return 0;
}

// The handle may be of an effect that has ended. Effects started in lower slots during the walk
// are not seen.
int CSound::getNextSfx(int handle) {
  for (int i = (handle & (kSfxSlotCount - 1)) + 1; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = sfxSlot(i);
    if (slot.sample && slot.serial) return handleOf(i, slot);
  }
  return 0;
}

// Channel -1 counts the effects of all channels.
int CSound::countSfx(int channel) {
  int n = 0;
  for (int i = 0; i < kSfxSlotCount; ++i) {
    const CSfxSlot& slot = sfxSlot(i);
    if (slot.sample && slot.serial && (channel == -1 || slot.options.channel == channel)) ++n;
  }
  return n;
}

void CSound::dumpSfx(char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  size_t used = 0;
  lock();
  for (int i = 0; i < kSfxSlotCount; ++i) {
    CSfxSlot& slot = sfxSlot(i);
    if (!slot.sample || !slot.serial) continue;
    slot.pollHwPlaybackPos();
    // Polling the device may have ended the effect, so the sample is tested again before its name
    // is read.
    if (!slot.sample) continue;
    int n = std::snprintf(out + used, size - used, "sfx slot %d: %s, pos %d/%d\n", i, slot.sample->info.name,
                          slot.playPos, slot.sample->info.length);
    // snprintf returns the length it wanted: at 90 of 100 bytes used, a 30-byte line gives 120 and
    // ends the dump. The part of that line that fitted stays in the buffer, terminated.
    if (n < 0 || used + static_cast<size_t>(n) >= size) break;
    used += static_cast<size_t>(n);
  }
  unlock();
}

// ---- per-effect setters ----

namespace {

// Runs change on the effect's slot under the lock; false when it is not
// playing.
template <typename F>
bool withSlot(int handle, F change) {
  // The locked lookup returns only slots that have a sample, so a change may use s.sample without
  // a test.
  CSfxSlot* slot = gSound->findSfxSlot(handle, true);
  if (!slot) return false;
  change(*slot);
  gSound->unlock();
  return true;
}

}  // namespace

// Drops the followed pointer along with setting source 0, so the fixed position takes over from an
// earlier setSfxPositionPtr.
bool CSound::setSfxPosition(int handle, float x, float y, float z) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.position = {x, y, z};
    s.options.posPtr = nullptr;
    s.options.positionSource = 0;
    s.changes |= kChangePosition;
  });
}

bool CSound::setSfxPositionPtr(int handle, const SVector3* p) {
  return withSlot(handle, [&](CSfxSlot& s) {
    // Only the pointer is stored, so the vector must stay valid for as long as the effect may
    // follow it. The same goes for the velocity and box centre pointers.
    s.options.posPtr = p;
    s.options.positionSource = 1;
    s.changes |= kChangePosition;
  });
}

bool CSound::setSfxVelocity(int handle, float x, float y, float z) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.vel = {x, y, z};
    s.options.velPtr = nullptr;
    s.options.velocitySource = 0;
    s.changes |= kChangeVelocity;
  });
}

bool CSound::setSfxVelocityPtr(int handle, const SVector3* p) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.velPtr = p;
    s.options.velocitySource = 1;
    s.changes |= kChangeVelocity;
  });
}

bool CSound::setSfxBoxCentre(int handle, float x, float y, float z) {
  return withSlot(handle, [&](CSfxSlot& s) { s.options.boxCentre = {x, y, z}; });
}

bool CSound::setSfxBoxCentrePtr(int handle, const SVector3* p) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.boxCentrePtr = p;
    s.options.boxCentreSource = 1;
  });
}

bool CSound::setSfxBoxSize(int handle, float x, float y, float z) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.boxSize = {x, y, z};
    // Giving a size is what turns the box on; the setters for its centre and orientation don't.
    s.options.boxEnabled = 1;
  });
}

bool CSound::setSfxBoxOrientation(int handle, const CMatrix& orientation) {
  return withSlot(handle, [&](CSfxSlot& s) { s.options.boxOrientation = orientation; });
}

bool CSound::setSfxBoxAngles(int handle, const SVector3& angles) {
  return withSlot(handle, [&](CSfxSlot& s) { s.options.boxOrientation.setAngles(angles); });
}

bool CSound::setSfxVolume(int handle, float volume) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.vol = volume;
    s.changes |= kChangeVolume;
  });
}

bool CSound::setSfxFrequency(int handle, float frequency) {
  return withSlot(handle, [&](CSfxSlot& s) {
    s.options.freq = frequency;
    s.changes |= kChangeFrequency;
  });
}

bool CSound::setSfxDoppler(int handle, float factor) {
  return withSlot(handle, [&](CSfxSlot& s) { s.options.dopplerFactor = factor; });
}

void CSound::setSfxPlaybackPos(int handle, float position, int unit) {
  withSlot(handle, [&](CSfxSlot& s) {
    // Converted to samples first, as the device call takes a whole sample position.
    int frames = static_cast<int>(s.sample->info.cvtPlaybackPos(unit, kPosSamples, position));
    if (CSoundDevice* device = getOpenSoundDevice()) device->setVoicePlaybackPos(&s, frames);
  });
}

// ---- per-effect getters ----

bool CSound::getSfxPosition(int handle, SVector3* out) {
  return withSlot(handle, [&](CSfxSlot& s) {
    // out may be null; the result then still tells whether the effect is playing.
    if (out) *out = s.options.position;
  });
}

// False both for an effect that has ended and for one with a fixed position; out is left alone in
// either case.
bool CSound::getSfxPositionPtr(int handle, const SVector3** out) {
  bool followed = false;
  withSlot(handle, [&](CSfxSlot& s) {
    followed = s.options.positionSource == 1;
    if (followed && out) *out = s.options.posPtr;
  });
  return followed;
}

bool CSound::getSfxBoxAngles(int handle, SVector3* out) {
  return withSlot(handle, [&](CSfxSlot& s) {
    if (out) s.options.boxOrientation.getAngles(out);
  });
}

bool CSound::getSfxBoxSize(int handle, SVector3* out) {
  return withSlot(handle, [&](CSfxSlot& s) {
    if (out) *out = s.options.boxSize;
  });
}

// 0 can mean silent or not playing; use isSfxPlaying to tell them apart.
float CSound::getSfxVolume(int handle) {
  float v = 0.0f;
  withSlot(handle, [&](CSfxSlot& s) { v = s.options.vol; });
  return v;
}

float CSound::getSfxFrequency(int handle) {
  float v = 0.0f;
  withSlot(handle, [&](CSfxSlot& s) { v = s.options.freq; });
  return v;
}

float CSound::getSfxLength(int handle) {
  // Stays -1 when the effect is not playing, which no real length can be confused with.
  float v = -1.0f;
  withSlot(handle, [&](CSfxSlot& s) { v = s.sample->info.getDuration(); });
  return v;
}

float CSound::getSfxPlaybackPos(int handle, int unit) {
  float v = -1.0f;
  withSlot(handle, [&](CSfxSlot& s) {
    // For a device voice the position must be fetched from the device first; if that fails the
    // result stays -1.
    if (s.voice && !s.pollHwPlaybackPos()) return;
    v = s.sample->info.cvtPlaybackPos(kPosSamples, unit, static_cast<float>(s.playPos));
  });
  return v;
}

// Adds no reference to the sample: the pointer is read under the lock but handed out after it is
// released.
CSfxSample* CSound::getSfxSample(int handle) {
  CSfxSample* sample = nullptr;
  withSlot(handle, [&](CSfxSlot& s) { sample = s.sample; });
  return sample;
}

bool CSound::getSfxSampleInfo(int handle, CSampleInfo& out) {
  return withSlot(handle, [&](CSfxSlot& s) { out = s.sample->info; });
}

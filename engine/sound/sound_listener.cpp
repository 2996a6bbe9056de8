// The listeners that 3D effects are heard from and the speaker positions
// derived from them, the distance factor, the reverb presets and the
// per-frame process.
#include <strings.h>

#include <cstring>

#include "engine/platform/debug.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_internal.h"
#include "engine/sound/timed_effect.h"

namespace {

// The place in this table is the preset number that findReverbPreset returns and
// getReverbPresetName takes, so moving an entry renumbers presets. kReverbPresetCount is the only
// bound on both lookups and must match the entries.
const char* const kReverbPresets[] = {"none",        "Small dry",    "Medium dry",       "Large dry",
                                      "Small moist", "Medium moist", "Large moist",      "Small wet",
                                      "Medium wet",  "Large wet",    "Hard reflections", "Complex reflections",
                                      "Rooftop",     "Alley",        "Death effect"};
constexpr int kReverbPresetCount = 15;

const char* const kDebugCategories[] = {"None", "3D", "Sfx", "Sample Table", "Sample Cache"};
constexpr int kDebugCategoryCount = 5;

int gRequestedReverb = 0;
// Differs from the starting request of 0, so the first process() call applies preset 0 too.
int gAppliedReverb = -1;  // none applied yet

// Clamps rather than fails, since the getters return references and need an existing entry: -1
// gives 0, kMaxListeners gives the last one.
int listenerIndex(int i) { return i < 0 ? 0 : (i >= kMaxListeners ? kMaxListeners - 1 : i); }

}  // namespace

void resetListenerStateForTests() {
  gRequestedReverb = 0;
  gAppliedReverb = -1;
}

const char* getReverbPresetName(int index) {
  return index >= 0 && index < kReverbPresetCount ? kReverbPresets[index] : "???";
}

// Ignores case. A null name and an unknown one both give -1, which is no preset number.
int findReverbPreset(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kReverbPresetCount; ++i)
    if (strcasecmp(kReverbPresets[i], name) == 0) return i;
  return -1;
}

const char* getSoundDebugCategoryName(int index) {
  return index >= 0 && index < kDebugCategoryCount ? kDebugCategories[index] : "Unknown";
}

void previousSoundDebugCategory(int* category) {
  if (category && *category > 0) --*category;
}

void nextSoundDebugCategory(int* category) {
  if (category && *category < kDebugCategoryCount - 1) ++*category;
}

// Only stores the number; the next process() call compares it with the applied one and calls
// setReverb.
void setRequestedReverbPreset(int preset) { gRequestedReverb = preset; }

void CSound::setListenerPosition(float x, float y, float z) {
  lock();
  listenerPosition[currentListener] = {x, y, z};
  listenerChanges |= kChangePosition;
  unlock();
}

void CSound::setListenerVelocity(float x, float y, float z) {
  lock();
  listenerVelocity[currentListener] = {x, y, z};
  listenerChanges |= kChangeVelocity;
  unlock();
}

void CSound::setListenerOrientation(const CMatrix& orientation) {
  lock();
  listenerOrientation[currentListener] = orientation;
  listenerChanges |= kChangeOrientation;
  unlock();
}

void CSound::setListener(const SVector3& position, const SVector3& angles) {
  if (length(position - lastListenerPosition) < 0.0001f) return;
  CMatrix orientation;
  orientation.setAngles(angles);
  setListenerPosition(position.x, position.y, position.z);
  setListenerOrientation(orientation);
}

const SVector3& CSound::getListenerPosition(int i) const { return listenerPosition[listenerIndex(i)]; }
const SVector3& CSound::getListenerVelocity(int i) const { return listenerVelocity[listenerIndex(i)]; }
const CMatrix& CSound::getListenerOrientation(int i) const { return listenerOrientation[listenerIndex(i)]; }
const SVector3& CSound::getSpeakerPosition(int i) const { return speakerPosition[i < 0 ? 0 : (i > 7 ? 7 : i)]; }

// An index at or past listenerCount leaves the current listener as it was.
void CSound::setCurrentListener(int i) {
  lock();
  if (i >= 0 && i < listenerCount) currentListener = i;
  unlock();
}

// If the current listener falls outside the new count it goes back to 0: with listener 2 current,
// a count of 2 leaves only 0 and 1.
void CSound::setListenerCount(int n) {
  lock();
  listenerCount = n < 1 ? 1 : (n > kMaxListeners ? kMaxListeners : n);
  if (listenerCount < 2 || currentListener >= listenerCount) currentListener = 0;
  unlock();
}

// Squared distances are enough, since only their order counts. On a tie the lower index wins.
int CSound::findNearestListener(const CSfxSlot& slot) const {
  if (listenerCount < 2) return 0;
  int best = 0;
  float bestDistance = lengthSq(listenerPosition[0] - slot.options.position);
  for (int i = 1; i < listenerCount; ++i) {
    float d = lengthSq(listenerPosition[i] - slot.options.position);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

bool CSound::isWithinDistance(const SVector3& position, float distance) const {
  return length(position - listenerPosition[currentListener]) <= distance;
}

// Kept even when no device is open, because updateSpeakerPositions divides by it; it must not be
// 0.
void CSound::setDistanceFactor(float factor) {
  distanceFactor = factor;
  if (CSoundDevice* device = getOpenSoundDevice()) device->setDistanceFactor(factor);
}

// process() calls this with the lock already held, so lock() has to nest.
void CSound::setReverb(int preset, int param, float amount) {
  lock();
  reverbPreset = preset;
  reverbParam = param;
  reverbAmount = amount;
  if (CSoundDevice* device = getOpenSoundDevice()) device->setReverb(preset, param, amount);
  unlock();
}

void CSound::updateSpeakerPositions() {
  const SVector3& p = listenerPosition[currentListener];
  if (outputChannels == 2) {
    const CMatrix& o = listenerOrientation[currentListener];
    // The two speakers stand 0.5 / distanceFactor to either side of the listener, along matrix
    // elements 0, 3 and 6. With those at (1, 0, 0), a factor of 2 and the listener at x = 10, they
    // are at 9.75 and 10.25.
    float k = 0.5f / distanceFactor;
    SVector3 offset = {o.m[0] * k, o.m[3] * k, o.m[6] * k};
    speakerPosition[0] = p - offset;
    speakerPosition[1] = p + offset;
    return;
  }
  // Any other channel count puts its speakers, at most 8, on the listener itself; entries past the
  // count keep their old values.
  int used = outputChannels < 8 ? outputChannels : 8;
  for (int i = 0; i < used; ++i) speakerPosition[i] = p;
}

void CSound::process(float dt) {
  lock();
  // setListener measures the next move against this position.
  lastListenerPosition = listenerPosition[currentListener];
  // The preset goes out only when the request changes, not on each frame.
  if (gRequestedReverb != gAppliedReverb) {
    setReverb(gRequestedReverb, 0, 1.0f);
    gAppliedReverb = gRequestedReverb;
  }
  if (timedEffectBuilt()) timedEffect().advance(dt);
  unlock();
}

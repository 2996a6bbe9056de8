// Effect slots: what the sound system derives from an effect's options for
// the device (source position, per-speaker distance and volume, frequency
// ratio with the Doppler shift, start delay, fade) and the playback position.
#include <cmath>

#include "engine/base/math/box.h"
#include "engine/platform/debug.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"

namespace {

// Turns an effect's options into the values its voice needs and keeps its playback position.
// compute runs the fade, follows the pointers, picks a listener and counts the delay before it
// derives frequency, distances and volumes, because the later steps read what the earlier ones
// stored. Changes to volume, position and velocity are marked in the changes bits. Positions take
// another path, from pollHwPlaybackPos into updatePlaybackPos, which the stream polling relies on.
// kill drops the voice and the sample reference together and may free a continuous stream.
constexpr const char* kSite = "engine/sound/sfx";
constexpr float kSpeedOfSound = 1116.4f;
constexpr float kInverseSpeedOfSound = 0.0008957363f;

bool differs(const SVector3& a, const SVector3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

int speakers() {
  int n = gSound->outputChannels;
  // Kept within the size of the per-speaker arrays that the loops below index.
  return n < 0 ? 0 : (n > kMaxSpeakers ? kMaxSpeakers : n);
}

}  // namespace

float distanceGain(float d, float minimum, float maximum) {
  if (d <= minimum) return 1.0f;
  if (d >= maximum) return 0.0f;
  // The inverse-distance curve less a straight line that grows to exactly its value at the
  // maximum, so the gain fades to 0 without a jump. With minimum 10, maximum 100 and distance 55
  // it is 0.182 - 0.05, about 0.13. The early returns also keep equal limits from reaching the
  // division.
  return minimum / d - (minimum / maximum) * (d - minimum) / (maximum - minimum);
}

SVector3 boxClosestPoint(const CSound& sound, const SVector3& centre, const SVector3& size,
                         const CMatrix& orientation) {
  const SVector3 listener = sound.listenerPosition[sound.currentListener];
  const SVector3 d = listener - centre;
  const float* m = orientation.m;
  // Multiplying by the transposed matrix undoes the rotation, which holds as long as the
  // orientation is a pure rotation. The clamped point is later turned back with the matrix itself.
  SVector3 local = {m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
                    m[2] * d.x + m[5] * d.y + m[8] * d.z};
  SBox box;
  box.min = size * -0.5f;
  box.max = size * 0.5f;
  bool inside = local.x >= box.min.x && local.x <= box.max.x && local.y >= box.min.y && local.y <= box.max.y &&
                local.z >= box.min.z && local.z <= box.max.z;
  // Inside the box the source sits at the listener, so the distance to it is 0. Outside, an
  // unrotated box of size 4 at the origin is heard by a listener at x 5 from x 2.
  if (inside) return listener;
  SVector3 c;
  box.clampPoint(&c, local);
  SVector3 world = {m[0] * c.x + m[1] * c.y + m[2] * c.z, m[3] * c.x + m[4] * c.y + m[5] * c.z,
                    m[6] * c.x + m[7] * c.y + m[8] * c.z};
  return world + centre;
}

SVector3 sfxSourcePosition(const CSound& sound, const CSfxOptions& o) {
  if (o.boxEnabled == 1) {
    const SVector3 centre = o.boxCentreSource == 1 && o.boxCentrePtr ? *o.boxCentrePtr : o.boxCentre;
    return boxClosestPoint(sound, centre, o.boxSize, o.boxOrientation);
  }
  // A source of 1 with a null pointer falls back to the fixed position.
  if (o.positionSource == 1 && o.posPtr) return *o.posPtr;
  return o.position;
}

CSfxSlot::CSfxSlot()
    : voice(0),
      serial(0),
      playPos(0),
      sample(nullptr),
      frequencyRatio(0),
      speakerDistance{},
      speakerVolume{},
      fadeTarget(0),
      fadeTimeLeft(0),
      fadeKill(0),
      lastHwBufferPos(0),
      changes(0) {
  options.setDefaults();
}

bool CSfxSlot::compute(float dt) {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::compute - sound must be locked");
  if (!sample) return false;
  if (serial == 0 || playPos < 0) {
    debugPrintf("CSfxSlot::compute - killing sample: '%s'\n", sample->info.name);
    kill();
    return false;
  }
  // A negative fadeTimeLeft means no fade is running, and a dt of 0 leaves the fade alone.
  if (dt > 0.0f && fadeTimeLeft >= 0.0f) {
    if (dt < fadeTimeLeft) {
      // Moves by the share of the remaining time, which makes a straight line: from 1 to 0 with 2
      // seconds left, steps of 0.5 give 0.75 and then 0.5.
      options.vol += (fadeTarget - options.vol) * dt / fadeTimeLeft;
      fadeTimeLeft -= dt;
    } else if (fadeKill != 0.0f) {
      kill();
      return false;
    } else {
      options.vol = fadeTarget;
      fadeTimeLeft = -1.0f;
    }
    changes |= kChangeVolume;
  }
  followPointers();
  // The chosen listener is kept in the sound system, where the box, delay and Doppler steps read
  // it. With several listeners the speakers must be moved to it before distances are taken.
  gSound->currentListener = gSound->findNearestListener(*this);
  if (gSound->listenerCount >= 2) gSound->updateSpeakerPositions();
  if (options.boxEnabled == 1) {
    SVector3 centre = options.boxCentreSource == 1 && options.boxCentrePtr ? *options.boxCentrePtr : options.boxCentre;
    SVector3 p = boxClosestPoint(*gSound, centre, options.boxSize, options.boxOrientation);
    if (differs(p, options.position)) {
      options.position = p;
      changes |= kChangePosition;
    }
  }
  // The box step has already updated the position this delay is taken from. A fresh delay is also
  // shortened by dt in this same call, while -2 passes both tests and stays held.
  if (options.delay == -1.0f) autoCalcDelayRemaining();
  if (options.delay > 0.0f) {
    options.delay -= dt;
    if (options.delay < 0.0f) options.delay = 0.0f;
  }
  frequencyRatio = options.freq * gSound->getChannelFrequency(options.channel);
  if (dt == 0.0f) gSound->updateSpeakerPositions();
  if (getSoundAccelLevel() < 2 && (options.optflags & kSfxOpt3D) && options.dopplerFactor > 0.0f) {
    const SVector3& listener = gSound->listenerPosition[gSound->currentListener];
    SVector3 d = options.position - listener;
    float distance = length(d);
    SVector3 v = gSound->listenerVelocity[gSound->currentListener] - options.vel;
    // Positive when the two are closing in, which raises the pitch. With distanceFactor 1, a
    // closing speed of 111.64 gives a ratio of 1.1. At zero distance there is no direction, so the
    // plain relative speed is used.
    float s = distance > 0.0f ? dot(d, v) / distance : length(v);
    float ratio = (s * gSound->distanceFactor + kSpeedOfSound) * kInverseSpeedOfSound;
    if (options.dopplerFactor != 1.0f) ratio = std::exp(std::log(ratio) * options.dopplerFactor);
    // A source overtaking the sound it makes gives no real ratio: the floor.
    if (!(ratio >= 0.25f)) ratio = 0.25f;
    if (ratio > 4.0f) ratio = 4.0f;
    frequencyRatio *= ratio;
  }
  computeSpeakerDistances();
  computeChannelVolumes();
  if (frequencyRatio < 0.05f) frequencyRatio = 0.05f;
  if (frequencyRatio > 20.0f) frequencyRatio = 20.0f;
  return true;
}

void CSfxSlot::computeChannelVolumes() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::computeChannelVolumes - sound must be locked");
  float base = gSound->getChannelEffectiveVolume(options.channel) * options.vol * (sample ? sample->info.volume : 1.0f);
  bool spatial = (options.optflags & kSfxOpt3D) != 0;
  for (int i = 0; i < speakers(); ++i)
    speakerVolume[i] = spatial ? base * distanceGain(speakerDistance[i], options.volmindist, options.volmaxdist) : base;
}

void CSfxSlot::autoCalcDelayRemaining() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::autoCalcDelayRemaining - sound must be locked");
  if (!(options.optflags & kSfxOpt3D)) {
    options.delay = 0.0f;
    return;
  }
  float distance = length(options.position - gSound->listenerPosition[gSound->currentListener]);
  // The time sound needs to cover the distance: 558.2 units with distanceFactor 1 give half a
  // second.
  options.delay = distance * gSound->distanceFactor * kInverseSpeedOfSound;
}

void CSfxSlot::followPointers() {
  if (options.positionSource == 1 && options.posPtr && differs(*options.posPtr, options.position)) {
    options.position = *options.posPtr;
    changes |= kChangePosition;
  }
  if (options.boxCentreSource == 1 && options.boxCentrePtr && differs(*options.boxCentrePtr, options.boxCentre))
    options.boxCentre = *options.boxCentrePtr;
  if (options.velocitySource == 1 && options.velPtr && differs(*options.velPtr, options.vel)) {
    options.vel = *options.velPtr;
    changes |= kChangeVelocity;
  }
}

void CSfxSlot::computeSpeakerDistances() {
  for (int i = 0; i < speakers(); ++i) speakerDistance[i] = length(options.position - gSound->speakerPosition[i]);
}

void CSfxSlot::kill() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::kill - sound must be locked");
  if (voice) {
    if (CSoundDevice* device = getOpenSoundDevice()) device->stopVoice(this);
    voice = 0;
  }
  serial = 0;
  if (CSfxSample* s = sample) {
    if (s->refCount <= 0) FATAL_ERROR(kSite, "CSfxSlot::kill - ref count out of balance");
    // The link is cleared before the stream may be freed, so that stopping the sample's effects
    // does not find this slot again and lower the count twice.
    sample = nullptr;
    s->refCount -= 1;
    s->markUsed();
    if (s->streamSlot) {
      if (s->streamState == 2) {
        // A continuous stream lives as long as its effect.
        if (s->lockState == 1) s->pollUnlock();
        // With the region still locked or unlocking, the stream is only detached; pollStream frees
        // it once the unlock is done.
        if (s->lockState == 0) {
          s->freeMemory();
        } else if (s->streamSlot == this) {
          s->streamSlot = nullptr;
        }
      } else if (s->streamSlot == this) {
        s->streamSlot = nullptr;
      }
    }
    // Asks for no extra bytes, but comes after the reference is dropped, when this sample may have
    // become idle.
    gSound->getSampleCache().makeRoom(0);
  }
  changes = 0;
}

void CSfxSlot::pollHwHandle() {
  if (!voice) return;
  CSoundDevice* device = getOpenSoundDevice();
  if (!device) {
    kill();
    return;
  }
  if (!sample) FATAL_ERROR(kSite, "CSfxSlot::pollHwHandle - no sample?");
  // A voice whose start is still pending is not playing yet and must not be taken for one that has
  // ended.
  if ((changes & kChangeStartPending) || device->isVoicePlaying(this)) return;
  if (sample->loopTypeFor(this) != kLoopNone)
    debugPrintf("CSfxSlot::pollHwHandle - killing looped sfx '%s', which died?\n", sample->info.name);
  kill();
}

bool CSfxSlot::pollHwPlaybackPos() {
  CSoundDevice* device = getOpenSoundDevice();
  if (!voice || !device || !sample) return false;
  if (changes & kChangeStartPending) return true;
  int p = device->getVoicePlaybackPos(this);
  if (p < 0) {
    debugPrintf("CSfxSlot::pollHwPlaybackPos - error polling hardware playback pos, sample: '%s'\n", sample->info.name);
    return false;
  }
  updatePlaybackPos(p);
  return true;
}

void CSfxSlot::updatePlaybackPos(int p) {
  if (!sample) FATAL_ERROR(kSite, "CSfxSlot::updatePlaybackPos - no samplePtr");
  int alloc = sample->allocLength;
  if (p < 0 || p > alloc)
    FATAL_ERROR(kSite, "CSfxSlot::updatePlaybackPos - invalid buffer position: %d, allocated length: %d", p, alloc);
  int stepped = p - lastHwBufferPos;
  // The buffer position wraps: from 900 to 100 in a buffer of 1000 is 200 frames. Only one wrap
  // can be told apart, so this must run at least once per lap of the buffer.
  if (stepped < 0) stepped += alloc;
  if (stepped < 0 || stepped > alloc)
    FATAL_ERROR(kSite,
                "CSfxSlot::updatePlaybackPos - stepped too much: %d - %d = %d, sample: '%s' allocated length: %d", p,
                lastHwBufferPos, stepped, sample->info.name, alloc);
  playPos += stepped;
  if (playPos < 0) playPos = 0;
  int length = sample->info.length;
  // Loops wrap and a one-shot stops at its length, the value pollStream tests for the end. A
  // sample that leads into another is left to run past its length.
  if (length > 0 && playPos >= length) {
    int loopType = sample->loopTypeFor(this);
    if (loopType == kLoopSimple || loopType == kLoopComplex) {
      playPos %= length;
    } else if (loopType == kLoopNone) {
      playPos = length;
    }
  }
  lastHwBufferPos = p;
}

void CSfxSlot::seek() {
  if (!sample) FATAL_ERROR(kSite, "CSfxSlot::seek - no sample?");
  const CSampleInfo& info = sample->info;
  float frames = info.cvtPlaybackPos(options.playposUnit, kPosSamples, options.playpos);
  if (info.length > 0) frames = info.wrapPlaybackPos(kPosSamples, frames);
  int32_t spp, bpp;
  info.getPacketSize(spp, bpp);
  int position = roundDownToMultiple(frames > 0.0f ? static_cast<int>(frames) : 0, spp > 0 ? spp : 1);
  playPos = position;
  if (sample->streamState == 2) {
    // A continuous stream refills its ring from the start, so the buffer position begins at 0
    // whatever the sample position is. In a whole-length buffer the two are the same.
    sample->seek(position, 0);
    lastHwBufferPos = sample->nextLoadSampleDest;
  } else {
    lastHwBufferPos = position;
  }
}

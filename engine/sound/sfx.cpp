#include "engine/sound/sfx.h"

#include <cstdio>
#include <cstring>

#include "engine/base/core/debug.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"

namespace {
constexpr const char* kSite = "engine/sound/sfx";
}

// ---- options ----

void CSfxOptions::setDefaults() {
  position = {0, 0, 0};
  posPtr = nullptr;
  positionSource = 0;
  vel = {0, 0, 0};
  velPtr = nullptr;
  velocitySource = 0;
  boxCentre = {0, 0, 0};
  boxCentrePtr = nullptr;
  boxCentreSource = 0;
  boxEnabled = 0;
  boxOrientation.identity();
  boxSize = {0, 0, 0};
  vol = 1.0f;
  volmindist = -1.0f;
  volmaxdist = -1.0f;
  freq = 1.0f;
  optflags = 0;
  channel = 0;
  priority = -1;
  delay = -1.0f;
  userData[0] = userData[1] = nullptr;
  playpos = 0.0f;
  playposUnit = kPosSamples;
  dopplerFactor = 1.0f;
}

void CSfxOptions::setPosition(float x, float y, float z) {
  position = {x, y, z};
  positionSource = 0;
  optflags |= kSfxOpt3D;
}

void CSfxOptions::setPositionPtr(const SVector3* p) {
  posPtr = p;
  positionSource = 1;
  optflags |= kSfxOpt3D;
}

// ---- limiters ----

void SfxLimiter::reset() {
  std::memset(handles, 0, sizeof handles);
  std::memset(startStamps, 0, sizeof startStamps);
  count = 1;
  priorityType = 0;
}

void SfxLimiter::setCount(int n) { count = n < 0 ? 0 : (n > kLimiterMembers ? kLimiterMembers : n); }

String SfxLimiter::describe() const {
  static const char* const kTypes[] = {"age", "dist", "refuse"};
  String text;
  text.sprintf("%s (%d)", priorityType >= 0 && priorityType < 3 ? kTypes[priorityType] : "unknown", count);
  return text;
}

// ---- samples ----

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
}

void CSfxSample::describeBuffer(CSampleInfo& out) const {
  out = info;
  if (allocLength != info.length) {
    out.length = allocLength;
    out.loopPointCount = 1;
    out.loopPoints[0] = allocLength;
    out.loopStart = 0;
  }
}

// ---- slots ----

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

bool CSfxSlot::compute(float) {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::compute - sound must be locked");
  if (!sample) return false;
  if (serial == 0 || playPos < 0) {
    debugPrintf("CSfxSlot::compute - killing sample: '%s'\n", sample->info.name);
    kill();
    return false;
  }
  // Fades, followed positions, delays and the Doppler shift come with the
  // effects; here the channel's frequency factor and the volumes.
  frequencyRatio = options.freq * gSound->getChannelFrequency(options.channel);
  computeChannelVolumes();
  if (frequencyRatio < 0.05f) frequencyRatio = 0.05f;
  if (frequencyRatio > 20.0f) frequencyRatio = 20.0f;
  return true;
}

void CSfxSlot::computeChannelVolumes() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::computeChannelVolumes - sound must be locked");
  float base = gSound->getChannelEffectiveVolume(options.channel) * options.vol * (sample ? sample->info.volume : 1.0f);
  if (base < 0.0f) base = 0.0f;
  int speakers = gSound->outputChannels < kMaxSpeakers ? gSound->outputChannels : kMaxSpeakers;
  for (int i = 0; i < speakers; ++i) speakerVolume[i] = base;
}

void CSfxSlot::kill() {
  if (!gSound->isLocked()) FATAL_ERROR(kSite, "CSfxSlot::kill - sound must be locked");
  if (voice) {
    if (CSoundDevice* device = getOpenSoundDevice()) device->stopVoice(this);
    voice = 0;
  }
  serial = 0;
  if (sample) {
    if (sample->refCount <= 0) FATAL_ERROR(kSite, "CSfxSlot::kill - ref count out of balance");
    sample->refCount -= 1;
    if (sample->streamSlot == this) sample->streamSlot = nullptr;
    sample = nullptr;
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
  if ((changes & kChangeStartPending) || device->isVoicePlaying(this)) return;
  if (sample->info.getLoopType() != kLoopNone)
    debugPrintf("CSfxSlot::pollHwHandle - killing looped sfx '%s', which died?\n", sample->info.name);
  kill();
}

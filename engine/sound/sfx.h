// Effects as the sound system keeps them: the start options, the per-group
// limiter, the effect sample (a description plus the memory that holds its
// data) and the effect slot a playing effect lives in.
//
// Only what the set-up, the update and the device use is here so far; the
// effect starts, streaming, 3D volumes, Doppler, delays and fades are filled
// in with the effects themselves.
#pragma once
#include <cstdint>

#include "engine/base/math/matrix.h"
#include "engine/base/math/vector.h"
#include "engine/base/text/trstring.h"
#include "engine/sound/sample_info.h"

class CSfxSlot;

constexpr uint32_t kSfxOpt3D = 0x1;
constexpr uint32_t kSfxOptLoop = 0x2;

struct CSfxOptions {
  SVector3 position;
  const SVector3* posPtr;
  int positionSource;  // 0 position, 1 posPtr
  SVector3 vel;
  const SVector3* velPtr;
  int velocitySource;
  SVector3 boxCentre;
  const SVector3* boxCentrePtr;
  int boxCentreSource;
  int boxEnabled;
  CMatrix boxOrientation;
  SVector3 boxSize;
  float vol;
  float volmindist;
  float volmaxdist;
  float freq;
  int optflags;
  int channel;
  int priority;
  float delay;  // -1 from the distance, -2 held
  void* userData[2];
  float playpos;
  int playposUnit;  // PlaybackPosKind
  float dopplerFactor;

  void setDefaults();
  void setPosition(float x, float y, float z);
  void setPositionPtr(const SVector3* p);
};

constexpr int kLimiterMembers = 16;

struct SfxLimiter {
  int handles[kLimiterMembers];
  int startStamps[kLimiterMembers];
  int count;         // 0 to 16
  int priorityType;  // 0 age, 1 dist, 2 refuse

  void reset();
  void setCount(int n);
  void setType(int t) { priorityType = t; }
  String describe() const;
};

class CSfxSample {
 public:
  CSampleInfo info;
  int refCount;
  int deviceSample;
  int streamState;  // 0 loaded whole, 1 initial fill, 2 continuous stream
  CSfxSlot* streamSlot;
  int lastPlayPos;
  int bufferedAhead;
  int allocLength;  // frames
  int allocBytes;
  int nextLoadSamplePos;
  int nextLoadSampleDest;
  int lockState;  // 0 unlocked, 1 unlock pending, 2 locked
  int lockStart;
  int lockedCount;
  int useStamp;

  CSfxSample() { reset(); }
  void reset();
  // The description as the device sees the buffer: a ring shorter than the
  // sample loops whole.
  void describeBuffer(CSampleInfo& out) const;
};

constexpr int kMaxSpeakers = 8;

class CSfxSlot {
 public:
  CSfxOptions options;
  int voice;   // device voice handle, 0 none
  int serial;  // 0 free
  int playPos;
  CSfxSample* sample;
  float frequencyRatio;
  float speakerDistance[kMaxSpeakers];
  float speakerVolume[kMaxSpeakers];
  float fadeTarget;
  float fadeTimeLeft;
  float fadeKill;
  int lastHwBufferPos;
  uint32_t changes;

  CSfxSlot();
  // False when the slot holds no live effect.
  bool compute(float dt);
  void computeChannelVolumes();
  void kill();
  // Kills the effect once its voice has ended.
  void pollHwHandle();
};

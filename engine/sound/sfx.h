// Effects as the sound system keeps them: the start options and their text
// form, the per-group limiter, the effect sample (a description plus the
// memory that holds its data, loaded whole or streamed) and the effect slot a
// playing effect lives in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/math/matrix.h"
#include "engine/base/math/vector.h"
#include "engine/base/text/trstring.h"
#include "engine/sound/sample_info.h"

class CSfxSlot;
class CSound;
class CInStream;
class CInStreamRawFile;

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

// The field mask of the options' text form.
constexpr uint32_t kSfxFieldChannel = 0x1;
constexpr uint32_t kSfxFieldPosition = 0x2;
constexpr uint32_t kSfxFieldVelocity = 0x4;
constexpr uint32_t kSfxFieldVolume = 0x8;
constexpr uint32_t kSfxFieldFrequency = 0x10;
constexpr uint32_t kSfxFieldDelay = 0x20;
constexpr uint32_t kSfxFieldOptFlags = 0x40;
constexpr uint32_t kSfxFieldPlayPos = 0x80;
constexpr uint32_t kSfxFieldMinDistance = 0x100;
constexpr uint32_t kSfxFieldMaxDistance = 0x200;
constexpr uint32_t kSfxFieldPriority = 0x400;

// Writes the name (or nothing) and a blank-led item per field in the mask into
// out (outSize bytes, always terminated).
void formatSfxOptions(char* out, size_t outSize, const char* name, const CSfxOptions& options, uint32_t mask);
// The number of items read: the name (into name, nameSize bytes, when given)
// and every token that matches a field's form.
int parseSfxOptions(const char* text, char* name, CSfxOptions* options, uint32_t* mask,
                    size_t nameSize = kSampleNameSize);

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
  // Frames of the sample before this one that the voice still plays before it
  // reaches this one's first frame (a one-shot that a stream switched to).
  int leadIn;

  CSfxSample() { reset(); }
  ~CSfxSample();
  CSfxSample(const CSfxSample&) = delete;
  CSfxSample& operator=(const CSfxSample&) = delete;

  void reset();
  // The description as the device sees the buffer: a ring shorter than the
  // sample loops whole.
  void describeBuffer(CSampleInfo& out) const;

  bool openFileAndLoadHeader(CInStreamRawFile& stream);
  bool allocMemory();
  int allocHardware(const CSampleInfo& description);
  void freeMemory();
  bool loadAllData(CInStream& stream);
  // A writable region of frames [start, start + count), or null.
  void* lock(int start, int count);
  void beginUnlock();
  void pollUnlock();
  void finishUnlock();
  void seek(int position, int destPtr);
  // Frames to read from the file now; 0 none, -1 the sample was freed.
  int pollStream();
  void advance(int frames);
  void startStreamRead(int frames);
  void finishStreamRead();
  bool isStreamReading() const;
  bool isUnlocking() const;
  void markUsed();

  // How the sample loops for the effect of slot (a looped start of a one-shot
  // loops it whole for that effect only).
  int loopTypeFor(const CSfxSlot* slot) const;

 private:
  void releaseStorage();
  bool readDataOffset();
};

// The stream transfer in flight, shared by every sample and the cache: one
// file read and one device unlock at a time.
struct SfxStreamRead {
  int request;  // queueAsyncRead handle, 0 none
  CSfxSample* sample;
  int position;
  int frames;
};
SfxStreamRead& sfxStreamRead();
CSfxSample*& sfxUnlockInFlight();
uint8_t* sfxReadStaging();
// The use counter that samples' useStamp values come from.
int sfxUseCounter();
constexpr int kSfxReadStagingBytes = 131072;
constexpr int kSfxSilenceStagingBytes = 15360;

void fillSilence(void* buffer, const CSfxSample& sample, int frames);
void convertPcm(int srcBits, int srcChannels, int srcRate, bool srcSigned, const void* src, int dstBits,
                int dstChannels, int dstRate, bool dstSigned, void* dst, int frames);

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
  void autoCalcDelayRemaining();
  void followPointers();
  void computeSpeakerDistances();
  void kill();
  // Kills the effect once its voice has ended.
  void pollHwHandle();
  bool pollHwPlaybackPos();
  void updatePlaybackPos(int bufferPos);
  void seek();
};

// Where an effect with these options is heard from: the box's point nearest
// the current listener, the followed position or the fixed one.
SVector3 sfxSourcePosition(const CSound& sound, const CSfxOptions& options);

float distanceGain(float distance, float minimum, float maximum);
SVector3 boxClosestPoint(const CSound& sound, const SVector3& centre, const SVector3& size, const CMatrix& orientation);

// ---- test hooks ----
void resetSfxStreamsForTests();

// The description of one sound sample: format, length, playback properties
// and where its data lie; the unit conversions between samples, bytes,
// seconds and relative positions; and the WAV header reader.
#pragma once
#include <cstdint>

#include "engine/base/text/trstring.h"

struct SFileInfo;
class CInStream;

enum SampleType : int32_t {
  kSampleTypeNone = 0,
  kSampleTypePcm = 1,
  kSampleTypeMp3 = 2,
  kSampleTypeYamahaAdpcm = 3,
  kSampleTypeVag = 4,
  kSampleTypeXboxAdpcm = 5,
  kSampleTypeGamecubeAdpcm = 6,
  kSampleTypeOggVorbis = 7,
};

enum CacheMethod : int32_t {
  kCacheNormal = 0,
  kCacheStatic = 1,
  kCacheStream = 2,
  kCacheHuge = 3,
};

enum PlaybackPosKind : int32_t {
  kPosSamples = 0,
  kPosSeconds = 1,
  kPosRelative = 2,
};

enum LoopType : int32_t {
  kLoopNone = 0,
  kLoopSimple = 1,
  kLoopComplex = 2,
  kLoopNewSample = 3,
};

constexpr int kSampleNameSize = 64;
constexpr int kMaxLoopPoints = 5;
constexpr uint16_t kNoLimiter = 255;

struct CSampleInfo {
  char name[kSampleNameSize];
  int32_t type;
  int32_t bits;
  int32_t channels;
  int32_t rate;
  int32_t length;  // samples; -1 not yet read
  int32_t extraFlag;
  float volMinDist;
  float volMaxDist;
  float volume;
  uint16_t limiter;
  void* data;
  int32_t loopPointCount;
  int32_t loopPoints[kMaxLoopPoints];  // below 0: the end of the sample
  int32_t loopStart;                   // -1 none, 0 whole, above 0 a region loop
  char nextSample[kSampleNameSize];
  int32_t cacheMethod;
  int32_t streamPriority;
  int32_t weight;
  int32_t dataOffset;  // -1 not yet read

  void reset();
  void getPacketSize(int32_t& samplesPerPacket, int32_t& bytesPerPacket) const;
  // snap < 0 rounds the count down to whole packets first, > 0 up, 0 not.
  int32_t samplesToBytes(int32_t samples, int snap) const;
  int32_t bytesToSamples(int32_t bytes, int snap) const;
  float getDuration() const;
  float cvtPlaybackPos(int from, int to, float position) const;
  float wrapPlaybackPos(int kind, float position) const;
  int getLoopType() const;
  bool isComplexLoop() const { return getLoopType() > kLoopSimple; }
  void fillLoopPoints();
  void clearLoopPointsPastEnd();
  const char* getExtension() const;
  bool getMyFileInfo(SFileInfo& out) const;

  static const char* getTypeName(int type);
  static const char* getCacheMethodName(int method);
  static const char* getLoopTypeName(int loopType);
  static String getChannelsText(int channels);
};

int32_t roundUpToMultiple(int32_t n, int32_t m);
int32_t roundDownToMultiple(int32_t n, int32_t m);

// Copies name up to its first '.', at most outSize - 1 characters.
void stripExtension(char* out, const char* name, int outSize = kSampleNameSize);

// Fills the format fields, length and data offset from a RIFF WAVE stream.
// On failure the reason is written into error and false is returned.
bool readWavHeader(CInStream& stream, CSampleInfo& info, FastString& error);

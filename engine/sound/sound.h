// The engine's one sound system: 32 mixing channels with their volumes, 64
// effect slots, the listeners, the reverb setting and the background tracks,
// over one sound device, the sample table and the sample cache.
//
// Every change goes through a nesting lock; the outermost unlock hands what
// changed to the device, at most once per throttle period.
#pragma once
#include <cstdint>

#include "engine/base/math/matrix.h"
#include "engine/base/math/vector.h"

class CSampleCache;
class CSampleTable;
class CSfxSlot;
class CSfxSample;
class COutStream;

constexpr int kSoundChannels = 32;
constexpr int kSfxSlotCount = 64;
constexpr int kMaxListeners = 4;
constexpr int kSoundChannelNameSize = 32;

// Change bits of the listener and of each slot.
constexpr uint32_t kChangePosition = 0x2;
constexpr uint32_t kChangeVelocity = 0x4;
constexpr uint32_t kChangeVolume = 0x8;
constexpr uint32_t kChangeFrequency = 0x10;
constexpr uint32_t kChangeMinDistance = 0x100;
constexpr uint32_t kChangeMaxDistance = 0x200;
constexpr uint32_t kChangeOrientation = 1u << 29;
constexpr uint32_t kChangeStartPending = 1u << 30;

struct SoundTrack {
  int channel;
  char name[64];
  float startPosition;
  int handle;
};

class CSound {
 public:
  CSound();

  void init();
  void shutdown();
  void start(bool mute);
  void stop();
  void setMute(bool mute);
  bool isMuted() const { return muted != 0; }
  bool isActive() const { return active != 0; }
  bool setOutputMode(int bits, int channels, int rate);
  void getOutputMode(int* bits, int* channels, int* rate) const;
  void selectDefaultOutputMode();
  int setMaxSwLatency(float seconds);
  float getMaxSwLatency() const { return maxSwLatency; }
  CSampleCache& getSampleCache();
  CSampleTable& getSampleTable();
  void dumpSampleCache(COutStream& stream, bool verbose);

  // Channels; an index of 32 or more is ignored by setters.
  void setChannelCount(int count);
  int getChannelCount() const { return channelCount; }
  const char* getChannelName(int c) const;
  void setChannelName(int c, const char* text);
  void enableChannel(int c, bool enable);
  bool isChannelEnabled(int c) const;
  void setChannelMixVolume(int c, float v);
  void setChannelVolume(int c, float v);
  void setChannelFrequency(int c, float v);
  // -1.0 for an index of 32 or more.
  float getChannelMixVolume(int c) const;
  float getChannelVolume(int c) const;
  float getChannelFrequency(int c) const;
  float getChannelEffectiveVolume(int c) const;
  void setChannelDefaultMixVolume(int c, float v);
  void setChannelConfiguredMixVolume(int c, float v);

  void lock();
  void unlock();
  bool isLocked() const;
  void update();
  void commitChanges(bool force);
  void pollSfx();

  // Listeners, distance and reverb.
  void setListenerPosition(float x, float y, float z);
  void setListenerVelocity(float x, float y, float z);
  void setListenerOrientation(const CMatrix& orientation);
  void setDistanceFactor(float factor);
  float getDistanceFactor() const { return distanceFactor; }
  void setReverb(int preset, int param, float amount);
  void updateSpeakerPositions();

  // Effects.
  void stopAllSfx();
  void restartMusic();
  void restartAmbience();
  void restartNarrative();
  void stopTimedEffect();

  int outputBits;
  int outputChannels;
  int outputRate;
  uint8_t active;
  uint8_t muted;
  int channelCount;
  char channelName[kSoundChannels][kSoundChannelNameSize];
  float channelMixVolume[kSoundChannels];
  float channelFrequency[kSoundChannels];
  uint8_t channelEnabled[kSoundChannels];
  float channelDefaultMixVolume[kSoundChannels];
  float channelVolume[kSoundChannels];
  float channelConfiguredMixVolume[kSoundChannels];
  int currentListener;
  int listenerCount;
  SVector3 listenerPosition[kMaxListeners];
  SVector3 listenerVelocity[kMaxListeners];
  CMatrix listenerOrientation[kMaxListeners];
  SVector3 speakerPosition[8];
  float distanceFactor;
  float maxSwLatency;
  uint32_t listenerChanges;
  SoundTrack music;
  SoundTrack ambience;
  SoundTrack narrative;
  int reverbPreset;
  float reverbAmount;
  int reverbParam;
  SVector3 lastListenerPosition;
};

// The one sound system.
extern CSound* const gSound;

// The 64 effect slots.
CSfxSlot& sfxSlot(int index);

// ---- test hooks ----
// Returns the sound system, its slots, cache and table, lock count and timers
// to their state at program start.
void resetSoundForTests();
int soundLockCount();

// The engine's one sound system: 32 mixing channels with their volumes, 64
// effect slots, the listeners, the reverb setting and the background tracks,
// over one sound device, the sample table and the sample cache.
//
// Every change goes through a nesting lock; the outermost unlock hands what
// changed to the device, at most once per throttle period.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/base/math/matrix.h"
#include "engine/base/math/vector.h"

class CSampleCache;
class CSampleTable;
class CSfxSlot;
class CSfxSample;
class COutStream;
struct CSfxOptions;
struct CSampleInfo;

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
  // Moves the current listener only once it has moved 0.0001 or more.
  void setListener(const SVector3& position, const SVector3& angles);
  const SVector3& getListenerPosition(int i) const;
  const SVector3& getListenerVelocity(int i) const;
  const CMatrix& getListenerOrientation(int i) const;
  const SVector3& getCurrentListenerPosition() const { return listenerPosition[currentListener]; }
  const SVector3& getCurrentListenerVelocity() const { return listenerVelocity[currentListener]; }
  const CMatrix& getCurrentListenerOrientation() const { return listenerOrientation[currentListener]; }
  const SVector3& getSpeakerPosition(int i) const;
  int getCurrentListener() const { return currentListener; }
  void setCurrentListener(int i);
  int getListenerCount() const { return listenerCount; }
  void setListenerCount(int n);
  int findNearestListener(const CSfxSlot& slot) const;
  void setDistanceFactor(float factor);
  float getDistanceFactor() const { return distanceFactor; }
  void setReverb(int preset, int param, float amount);
  void updateSpeakerPositions();
  // Per frame: records the listener, applies a requested reverb preset and
  // advances the timed effect.
  void process(float dt);
  bool isWithinDistance(const SVector3& position, float distance) const;

  // Starting effects; each gives the new effect's handle, 0 when none started.
  int startSfxByName(const char* name);
  int startSfx(const char* name, const CSfxOptions& options);
  int startSfxWithUserData(const char* name, void* userData);
  int startSfxAt(const char* name, const SVector3& position);
  int startSfxAtPtr(const char* name, const SVector3* position);
  int startSfxAtWithUserData(const char* name, const SVector3& position, void* userData);
  int startSfxAtPtrWithUserData(const char* name, const SVector3* position, void* userData);
  int startSfxByIndex(int index, const CSfxOptions& options);
  int startSfx(const CSampleInfo& info, const CSfxOptions& options);

  // Stopping and querying by handle.
  CSfxSlot* findSfxSlot(int handle, bool lockIt);
  int allocSfxSlot();
  bool stopSfx(int handle);
  void stopAllSfx();
  void stopSfxByUserData(void* userData);
  void stopSfxByName(const char* pattern);
  void stopSfxOfSample(const CSfxSample* sample);
  bool fadeSfx(int handle, bool killAtEnd, float targetVolume, float seconds);
  bool isSfxPlaying(int handle);
  bool setSfxUserData(int handle, int index, void* value);
  bool getSfxOptions(int handle, CSfxOptions& out);
  int getFirstSfx();
  int getNextSfx(int handle);
  int countSfx(int channel);
  // "sfx slot %d: %s, pos %d/%d\n" per playing effect into out (size bytes).
  void dumpSfx(char* out, size_t size);

  bool setSfxPosition(int handle, float x, float y, float z);
  bool setSfxPositionPtr(int handle, const SVector3* p);
  bool setSfxVelocity(int handle, float x, float y, float z);
  bool setSfxVelocityPtr(int handle, const SVector3* p);
  bool setSfxBoxCentre(int handle, float x, float y, float z);
  bool setSfxBoxCentrePtr(int handle, const SVector3* p);
  bool setSfxBoxSize(int handle, float x, float y, float z);
  bool setSfxBoxOrientation(int handle, const CMatrix& orientation);
  bool setSfxBoxAngles(int handle, const SVector3& angles);
  bool setSfxVolume(int handle, float volume);
  bool setSfxFrequency(int handle, float frequency);
  bool setSfxDoppler(int handle, float factor);
  void setSfxPlaybackPos(int handle, float position, int unit);

  bool getSfxPosition(int handle, SVector3* out);
  bool getSfxPositionPtr(int handle, const SVector3** out);
  bool getSfxBoxAngles(int handle, SVector3* out);
  bool getSfxBoxSize(int handle, SVector3* out);
  float getSfxVolume(int handle);
  float getSfxFrequency(int handle);
  float getSfxLength(int handle);
  float getSfxPlaybackPos(int handle, int unit);
  CSfxSample* getSfxSample(int handle);
  bool getSfxSampleInfo(int handle, CSampleInfo& out);

  // The three background tracks.
  void setMusicChannel(int c);
  void setAmbienceChannel(int c);
  void setNarrativeChannel(int c);
  void setMusic(const char* name, float startPosition);
  void setAmbience(const char* name, float startPosition);
  void setNarrative(const char* name, float startPosition);
  void stopMusic(float fadeSeconds);
  void stopAmbience(float fadeSeconds);
  void stopNarrative(float fadeSeconds);
  void restartMusic();
  void restartAmbience();
  void restartNarrative();
  const char* getMusicName() const { return music.name; }
  const char* getAmbienceName() const { return ambience.name; }
  const char* getNarrativeName() const { return narrative.name; }
  int getMusicPlaybackPos();
  int getAmbiencePlaybackPos();
  int getNarrativePlaybackPos();

  // Samples.
  bool getSampleInfo(CSampleInfo& info);
  float getSampleMaxDistance(const char* name);
  bool isAudibleAt(const SVector3& position, const char* name);
  bool touchSample(const char* pattern, int loadMethod);

  // The timed effect.
  void beginTimedEffect(int type);
  void startTimedEffect(float level, float delay, float attack, float hold, float release);
  void startTimedEffectWithSample(const char* name, float level, float delay, float attack, float hold, float release);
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

// Reverb presets 0 to 14 ("???" outside) and the sound debug categories.
const char* getReverbPresetName(int index);
int findReverbPreset(const char* name);
const char* getSoundDebugCategoryName(int index);
void previousSoundDebugCategory(int* category);
void nextSoundDebugCategory(int* category);
// The preset that the next CSound::process hands to the device.
void setRequestedReverbPreset(int preset);

// Sound request records: the result word, the sample name, then the position
// or the timed effect's parameters (level, delay, attack, hold, release).
struct SoundRequest {
  int result;
  const char* name;
  float values[5];
};
void soundRequestStartByName(SoundRequest* r);
void soundRequestStartAt(SoundRequest* r);
void soundRequestStop(SoundRequest* r);  // the handle is the result word
void soundRequestIsPlaying(SoundRequest* r);
void soundRequestSetMusic(SoundRequest* r);
void soundRequestSetAmbience(SoundRequest* r);
void soundRequestSetNarrative(SoundRequest* r);
void soundRequestStartTimedEffect(SoundRequest* r);
void soundRequestStartTimedEffectWithSample(SoundRequest* r);

// ---- test hooks ----
// Returns the sound system, its slots, cache and table, lock count and timers
// to their state at program start.
void resetSoundForTests();
int soundLockCount();

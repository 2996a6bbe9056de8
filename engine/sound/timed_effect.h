// The timed effect: ducks every other channel for a while, optionally while a
// sample plays on its own channel, then restores them. Its envelope runs
// through a delay, an attack, a hold and a release as CSound::process
// advances it.
#pragma once
#include <cstdint>

#include "engine/sound/sound.h"

struct TimedEffect {
  int handle;
  char sampleName[64];
  float delay, attack, hold, release;
  float level;
  float restLevel;
  float frequencyLevel;
  float frequencyRestLevel;
  float elapsed;  // below 0: idle
  uint32_t exemptMask;
  float savedMixVolume[kSoundChannels];
  float savedFrequency[kSoundChannels];

  void reset();
  // Type 1 the standard duck, 2 the parameters as set; nothing while running.
  void begin(int type);
  void advance(float dt);
  void stop();
  bool isActive() const { return elapsed >= 0.0f; }
};

// Built on the first CSound::init.
TimedEffect& timedEffect();
bool timedEffectBuilt();
void buildTimedEffect();
// The channel the timed effect plays on (CSound::setChannelCount).
int timedEffectChannel();
void setTimedEffectChannel(int channel);

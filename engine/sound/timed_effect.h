// The timed effect: ducks every other channel for a while, optionally while a
// sample plays on its own channel, then restores them. So far its reset and
// stop; beginning and advancing it are filled in with the effects.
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

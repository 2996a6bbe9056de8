#include "engine/sound/timed_effect.h"

#include <cstring>
#include <new>

namespace {

alignas(TimedEffect) unsigned char gStorage[sizeof(TimedEffect)];
bool gBuilt = false;
int gChannel = 0;

}  // namespace

void TimedEffect::reset() {
  handle = -1;
  sampleName[0] = '\0';
  elapsed = -1.0f;
  exemptMask = 1u << (timedEffectChannel() & 31);
  delay = attack = hold = release = -1.0f;
  level = -1.0f;
  frequencyLevel = -1.0f;
  restLevel = 1.0f;
  frequencyRestLevel = 1.0f;
  std::memset(savedMixVolume, 0, sizeof savedMixVolume);
  std::memset(savedFrequency, 0, sizeof savedFrequency);
}

void TimedEffect::stop() {
  if (elapsed > 0.0f) {
    for (int c = 0; c < kSoundChannels; ++c) {
      if (savedMixVolume[c] > 0.0f) {
        gSound->setChannelMixVolume(c, savedMixVolume[c]);
        gSound->setChannelFrequency(c, savedFrequency[c]);
      }
    }
  }
  // The effect on the timed-effect channel is stopped with the other effects.
  handle = -1;
  reset();
}

TimedEffect& timedEffect() { return *std::launder(reinterpret_cast<TimedEffect*>(gStorage)); }

bool timedEffectBuilt() { return gBuilt; }

void buildTimedEffect() {
  new (gStorage) TimedEffect();
  gBuilt = true;
}

int timedEffectChannel() { return gChannel; }

void setTimedEffectChannel(int channel) { gChannel = channel; }

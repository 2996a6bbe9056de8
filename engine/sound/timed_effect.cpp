// The timed effect's envelope, which ducks the other channels and then restores them.
#include "engine/sound/timed_effect.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/sound/sfx.h"

namespace {

// Scales the volume and frequency of the sound channels over time and puts them back afterwards.
// begin() saves each channel's volume and frequency and sets elapsed to 0, advance() multiplies
// the saved values by the envelope's current factors, and the end of the envelope or stop()
// returns to idle through reset(). Scaling starts from the saved values, not the current ones, so
// repeated calls do not compound. The one effect lives in raw storage, and CSound's forwards do
// nothing until buildTimedEffect() has run.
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

void TimedEffect::begin(int type) {
  if (isActive()) return;
  if (type == 1) {
    delay = 0.1f, attack = 0.1f, hold = 2.0f, release = 2.0f;
    level = 0.25f, restLevel = 1.0f, frequencyLevel = 1.0f, frequencyRestLevel = 1.0f;
    sampleName[0] = '\0';
  } else if (type != 2) {
    // Any type but 1 and 2 leaves all four lengths at -1, so the first advance() falls through to
    // its last branch and ends the effect.
    reset();
  }
  int channel = timedEffectChannel();
  exemptMask = 1u << (channel & 31);
  elapsed = 0.0f;
  gSound->setChannelFrequency(channel, gSound->getChannelFrequency(0));
  gSound->setChannelMixVolume(channel, 1.0f);
  if (!gSound->isSfxPlaying(handle) && sampleName[0]) {
    CSfxOptions options;
    options.setDefaults();
    options.channel = channel;
    handle = gSound->startSfx(sampleName, options);
  }
  // Saved after the calls above, so the effect's own channel is stored with its new volume and
  // frequency.
  for (int c = 0; c < kSoundChannels; ++c) {
    savedMixVolume[c] = gSound->getChannelMixVolume(c);
    savedFrequency[c] = gSound->getChannelFrequency(c);
  }
}

void TimedEffect::advance(float dt) {
  if (elapsed < 0.0f) return;
  elapsed += dt;
  float t = elapsed;
  float b, c;
  bool ended = false;
  float releaseStart = delay + attack + hold;
  if (t < delay) {
    b = 1.0f, c = 1.0f;
  } else if (t < delay + attack) {
    // For type 1 at t = 0.15, u is 0.5 and b is 1 + 0.5 * (0.25 - 1) = 0.625; that envelope ends
    // at 4.2 seconds.
    float u = (t - delay) / attack;
    b = restLevel + u * (level - restLevel);
    c = frequencyRestLevel + u * (frequencyLevel - frequencyRestLevel);
  } else if (t < releaseStart) {
    b = level, c = frequencyLevel;
  } else if (t < releaseStart + release) {
    float u = (t - releaseStart) / release;
    b = level + u * (restLevel - level);
    c = frequencyLevel + u * (frequencyRestLevel - frequencyLevel);
  } else {
    b = restLevel, c = frequencyRestLevel;
    ended = true;
  }
  int channel = timedEffectChannel();
  for (int ch = 0; ch < kSoundChannels; ++ch) {
    if (exemptMask & (1u << ch)) continue;
    gSound->setChannelMixVolume(ch, savedMixVolume[ch] * b);
    gSound->setChannelFrequency(ch, savedFrequency[ch] * c);
  }
  // The effect's own channel moves the opposite way: b = 0.25 gives it 0.75 of its saved volume,
  // and b = 1 silences it.
  if (channel >= 0 && channel < kSoundChannels)
    gSound->setChannelMixVolume(channel, savedMixVolume[channel] * (1.0f - b));
  if (ended) reset();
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
  if (handle != -1) gSound->stopSfx(handle);
  reset();
}

TimedEffect& timedEffect() { return *std::launder(reinterpret_cast<TimedEffect*>(gStorage)); }

bool timedEffectBuilt() { return gBuilt; }

void buildTimedEffect() {
  // The fields come up zeroed, and an elapsed of 0 counts as active, so a reset() must set it to
  // -1 before begin() can take effect.
  new (gStorage) TimedEffect();
  gBuilt = true;
}

int timedEffectChannel() { return gChannel; }

void setTimedEffectChannel(int channel) { gChannel = channel; }

// ---- CSound's forwards ----

void CSound::beginTimedEffect(int type) {
  if (timedEffectBuilt()) timedEffect().begin(type);
}

void CSound::startTimedEffect(float level, float delay, float attack, float hold, float release) {
  startTimedEffectWithSample(nullptr, level, delay, attack, hold, release);
}

void CSound::startTimedEffectWithSample(const char* name, float level, float delay, float attack, float hold,
                                        float release) {
  if (!timedEffectBuilt()) return;
  TimedEffect& e = timedEffect();
  // Parameters change only for an effect that can begin.
  if (e.isActive()) return;
  e.level = level, e.delay = delay, e.attack = attack, e.hold = hold, e.release = release;
  e.restLevel = e.frequencyLevel = e.frequencyRestLevel = 1.0f;
  // A longer name is cut to 63 characters. A null name becomes empty, and begin() then starts no
  // sample.
  std::snprintf(e.sampleName, sizeof e.sampleName, "%s", name ? name : "");
  e.begin(2);
}

void CSound::stopTimedEffect() {
  if (timedEffectBuilt()) timedEffect().stop();
}

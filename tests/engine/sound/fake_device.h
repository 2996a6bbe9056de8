// A sound device that records what the sound system asks of it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/sound/sfx.h"
#include "engine/sound/sound_device.h"

namespace soundtest {

class FakeDevice final : public CSoundDevice {
 public:
  struct VoiceCall {
    CSfxSlot* slot;
    uint32_t changes;
    float volume;  // the slot's first speaker volume at the call
  };

  int startOutput() override { return ++starts, startResult; }
  int stopOutput() override { return ++stops, stopResult; }
  int close() override { return ++closes, closeResult; }
  int setOutputMode(int bits, int channels, int rate) override {
    modeBits = bits, modeChannels = channels, modeRate = rate;
    return modeResult;
  }
  int update(int) override { return ++updates, 1; }
  int getAccelLevel(int) override { return accelLevel; }
  int updateVoice(CSfxSlot* slot, uint32_t changes) override {
    voiceUpdates.push_back({slot, changes, slot->speakerVolume[0]});
    return updateResult;
  }
  int startVoice(CSfxSlot* slot) override {
    voiceStarts.push_back(slot);
    return 1;
  }
  void stopVoice(CSfxSlot* slot) override { voiceStops.push_back(slot); }
  int isVoicePlaying(CSfxSlot*) override { return ++playingQueries, playing; }
  void commitListener() override { ++listenerCommits; }
  void setListenerPosition(float x, float, float) override { listenerX = x, ++listenerPositions; }

  int startResult = 1, stopResult = 1, closeResult = 1, modeResult = 1, updateResult = 1;
  int accelLevel = 1;
  int playing = 1;
  int starts = 0, stops = 0, closes = 0, updates = 0, playingQueries = 0, listenerCommits = 0, listenerPositions = 0;
  int modeBits = 0, modeChannels = 0, modeRate = 0;
  float listenerX = 0;
  std::vector<VoiceCall> voiceUpdates;
  std::vector<CSfxSlot*> voiceStarts;
  std::vector<CSfxSlot*> voiceStops;
};

inline FakeDevice*& fakeDevice() {
  static FakeDevice* device = nullptr;
  return device;
}

// One handheld device whose open gives fakeDevice().
inline bool describeFake(int index, SoundDeviceInfo* out) {
  if (index != 0) return false;
  *out = SoundDeviceInfo{};
  out->kind = kSoundDeviceKindHandheld;
  out->accelLevel = 1;
  return true;
}

inline CSoundDevice* openFake(int) { return fakeDevice(); }

}  // namespace soundtest

// A sound device that records what the sound system asks of it, and keeps
// the samples written to it in host memory.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "engine/sound/sample_info.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_device.h"

namespace soundtest {

// Lets tests run the sound system without real output: calls are counted or listed, and the result
// fields let a test choose success or failure beforehand. Sample data goes from lockSample's
// staging buffer into a per-handle byte vector when it is unlocked. Voices make no sound; whether
// one plays depends on the playing flag and on the slots marked as ended. A test puts its device
// in fakeDevice(), from where openFake hands it to the sound system.
class FakeDevice final : public CSoundDevice {
 public:
  struct VoiceCall {
    CSfxSlot* slot;
    uint32_t changes;
    float volume;  // the slot's first speaker volume at the call
  };

  // Counted even when startResult reports a failure, so attempts can be checked too; stop and
  // close work alike.
  int startOutput() override { return ++starts, startResult; }
  int stopOutput() override { return ++stops, stopResult; }
  int close() override { return ++closes, closeResult; }
  int setOutputMode(int bits, int channels, int rate) override {
    modeBits = bits, modeChannels = channels, modeRate = rate;
    return modeResult;
  }
  // The handheld's update polls the effects; this one only when asked to.
  int update(int) override {
    ++updates;
    if (pollOnUpdate) gSound->pollSfx();
    return 1;
  }
  int getAccelLevel(int) override { return accelLevel; }
  int updateVoice(CSfxSlot* slot, uint32_t changes) override {
    // Copies the volume now, since the stored slot pointer would show only its later value.
    voiceUpdates.push_back({slot, changes, slot->speakerVolume[0]});
    return updateResult;
  }
  int startVoice(CSfxSlot* slot) override {
    voiceStarts.push_back(slot);
    return 1;
  }
  void stopVoice(CSfxSlot* slot) override {
    voiceStops.push_back(slot);
    // Without this, a slot reused after its voice ended would keep reporting the end; startVoice
    // does not clear the mark.
    ended.erase(slot);
  }
  int isVoicePlaying(CSfxSlot* slot) override {
    ++playingQueries;
    return playing && !ended.count(slot) ? 1 : 0;
  }
  int getVoicePlaybackPos(CSfxSlot*) override { return voicePosition; }
  void commitListener() override { ++listenerCommits; }
  void setListenerPosition(float x, float, float) override { listenerX = x, ++listenerPositions; }

  int allocateSample(const CSampleInfo* info) override {
    if (!sampleRoom) return 0;
    // Handles start at 1, keeping 0 free to mean failure, and are not reused after a free.
    int handle = ++sampleSerial;
    data[handle].assign(static_cast<size_t>(info->samplesToBytes(info->length, 1)), 0);
    return handle;
  }
  void freeSample(int handle) override {
    // Recorded even for an unknown handle, so a double free is visible to the test.
    freed.push_back(handle);
    data.erase(handle);
  }
  void* lockSample(int handle, int start, int count, const CSampleInfo*) override {
    auto it = data.find(handle);
    // Offsets are bytes: in a 64-byte sample, start 32 with count 32 passes and count 33 fails.
    if (it == data.end() || start < 0 || count < 1 || static_cast<size_t>(start + count) > it->second.size())
      return nullptr;
    // All locks share this buffer, so each lock must be unlocked before the next one.
    staging.assign(static_cast<size_t>(count), 0);
    return staging.data();
  }
  int beginUnlockSample(int handle, int start, int count, const CSampleInfo*) override {
    auto it = data.find(handle);
    // Trusts start and count to repeat those of the lock; a sample freed in between is skipped.
    if (it != data.end()) std::memcpy(it->second.data() + start, staging.data(), static_cast<size_t>(count));
    return 1;
  }
  int pollUnlockSample(int) override { return 1; }
  int allocateVoice(int) override {
    if (voicesLeft == 0) return 0;
    if (voicesLeft > 0) --voicesLeft;
    // The low bit keeps handles nonzero: the first voice is 0x101, the second 0x201.
    return (++voiceSerial << 8) | 1;
  }

  // A voice that ended by itself.
  void end(CSfxSlot* slot) { ended.insert(slot); }

  int startResult = 1, stopResult = 1, closeResult = 1, modeResult = 1, updateResult = 1;
  int accelLevel = 1;
  int playing = 1;
  bool pollOnUpdate = false;
  bool sampleRoom = true;
  int voicesLeft = -1;  // below 0: no limit
  int voicePosition = 0;
  int starts = 0, stops = 0, closes = 0, updates = 0, playingQueries = 0, listenerCommits = 0, listenerPositions = 0;
  int modeBits = 0, modeChannels = 0, modeRate = 0;
  int sampleSerial = 0, voiceSerial = 0;
  float listenerX = 0;
  std::vector<VoiceCall> voiceUpdates;
  std::vector<CSfxSlot*> voiceStarts;
  std::vector<CSfxSlot*> voiceStops;
  std::set<CSfxSlot*> ended;
  std::map<int, std::vector<uint8_t>> data;
  std::vector<uint8_t> staging;
  std::vector<int> freed;
};

// Returns a reference so that a test can assign its own device; null until then.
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

// The engine's interface to a sound output device, and the list of devices
// the platform offers: selection, open and close, and the acceleration
// setting. On the handheld the only device is PSPSoundDevice.
#pragma once
#include <cstdint>

class CSound;
class CSfxSlot;
struct CSampleInfo;

class CSoundDevice {
 public:
  virtual ~CSoundDevice();
  virtual int startOutput() = 0;
  virtual int stopOutput() = 0;
  virtual int close() = 0;
  virtual int setOutputMode(int bits, int channels, int rate) = 0;
  virtual int update(int arg) = 0;
  // Above 0: effects play on the device's own voices from device samples.
  virtual int getAccelLevel(int arg);
  virtual void commitListener();
  virtual void setListenerPosition(float x, float y, float z);
  // The nine elements of the listener's rotation, row by row.
  virtual void setListenerOrientation(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                                      float m8);
  virtual void setListenerVelocity(float x, float y, float z);
  virtual void setDistanceFactor(float factor);
  virtual void setReverb(int preset, int param, float amount);
  // Sample and voice handles are opaque to the caller; 0 is none.
  virtual int allocateSample(const CSampleInfo* info);
  virtual void freeSample(int handle);
  // start and count are byte offsets and counts within the device sample.
  virtual void* lockSample(int handle, int start, int count, const CSampleInfo* info);
  virtual int unlockSample(int handle, int start, int count, const CSampleInfo* info);
  // 0 pending, above 0 done, below 0 failed.
  virtual int beginUnlockSample(int handle, int start, int count, const CSampleInfo* info);
  // 0 pending, nonzero done.
  virtual int pollUnlockSample(int handle);
  virtual int allocateVoice(int sampleHandle);
  virtual int updateVoice(CSfxSlot* slot, uint32_t changes);
  virtual int startVoice(CSfxSlot* slot);
  virtual void stopVoice(CSfxSlot* slot);
  virtual int isVoicePlaying(CSfxSlot* slot);
  // Below 0: not known.
  virtual int getVoicePlaybackPos(CSfxSlot* slot);
  virtual void setVoicePlaybackPos(CSfxSlot* slot, int position);
  virtual void reserved1();
  virtual void reserved2();
};

constexpr int kSoundDeviceKindHandheld = 2;

struct SoundDeviceInfo {
  char name[256];
  int kind;          // 2 the handheld's device; the selection also knows 0 and 7
  int openArgument;  // handed to the device's open function
  int accelLevel;
  int reserved;
  int preferred;  // marks read only by the selection
  int excluded;
};

// Builds the list on the first call.
int getSoundDeviceCount();
void getSoundDeviceInfo(CSound* sound, int index, SoundDeviceInfo* out);
// Below 0: keep the current selection; none yet, or an index past the list:
// the best device.
void selectSoundDevice(CSound* sound, int index);
int getSelectedSoundDevice();
int findBestSoundDevice(CSound* sound);
bool openSelectedSoundDevice(CSound* sound);
bool closeSoundDevice();
bool isSoundDeviceOpen();
// The open device, or null.
CSoundDevice* getOpenSoundDevice();
// What the open device reported when it opened; 0 when none is open.
int getSoundAccelLevel();
void setSoundAccelEnable(int setting);
int getSoundAccelEnable();
uint32_t byteSwap32(uint32_t value);

// The handheld's enumeration: one device, index 0.
bool describePspSoundDevice(int index, SoundDeviceInfo* out);

// ---- test hooks ----
// Replace the enumeration and the open of kind 2 devices (null: the
// handheld's), and forget the list, the selection and the open device.
using SoundDeviceEnumerator = bool (*)(int index, SoundDeviceInfo* out);
using SoundDeviceOpener = CSoundDevice* (*)(int openArgument);
void setSoundDeviceBackendForTests(SoundDeviceEnumerator enumerate, SoundDeviceOpener open);

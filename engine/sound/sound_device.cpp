// Choosing, opening and closing the sound output device the platform offers.
#include "engine/sound/sound_device.h"

#include <cstring>

#include "engine/platform/debug.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sound.h"

namespace {

constexpr const char* kSite = "engine/sound/sound_device";
// The list has room for one device, and enumeration stops there whatever the enumerator could
// still offer.
constexpr int kListRoom = 1;

SoundDeviceInfo gDeviceList[kListRoom];
// -1 means the devices have not been enumerated yet, which differs from 0, enumerated and none
// found.
int gDeviceCount = -1;
int gSelectedDevice = -1;
int gAccelSetting = 2;
CSoundDevice* gOpenDevice = nullptr;
// Kept at 0 while no device is open, so callers can test the level without checking for a device
// as well.
int gOpenAccelLevel = 0;

// Enumerating and opening go through these two pointers so that tests can put their own device in
// place.
SoundDeviceEnumerator gEnumerate = describePspSoundDevice;
SoundDeviceOpener gOpenHandheld = openSoundDevice;

}  // namespace

CSoundDevice::~CSoundDevice() = default;
// The base class reports no acceleration, and commitChanges then leaves the voice functions below
// alone.
int CSoundDevice::getAccelLevel(int) { return 0; }
void CSoundDevice::commitListener() {}
void CSoundDevice::setListenerPosition(float, float, float) {}
void CSoundDevice::setListenerOrientation(float, float, float, float, float, float, float, float, float) {}
void CSoundDevice::setListenerVelocity(float, float, float) {}
void CSoundDevice::setDistanceFactor(float) {}
void CSoundDevice::setReverb(int, int, float) {}
int CSoundDevice::allocateSample(const CSampleInfo*) { return 0; }
void CSoundDevice::freeSample(int) {}
void* CSoundDevice::lockSample(int, int, int, const CSampleInfo*) { return nullptr; }
int CSoundDevice::unlockSample(int, int, int, const CSampleInfo*) { return -1; }
int CSoundDevice::beginUnlockSample(int, int, int, const CSampleInfo*) { return -1; }
int CSoundDevice::pollUnlockSample(int) { return -1; }
int CSoundDevice::allocateVoice(int) { return 0; }
// Zero means failure here and in startVoice: commitChanges kills the slot on it. A device that
// reports acceleration therefore has to override both.
int CSoundDevice::updateVoice(CSfxSlot*, uint32_t) { return 0; }
int CSoundDevice::startVoice(CSfxSlot*) { return 0; }
void CSoundDevice::stopVoice(CSfxSlot*) {}
int CSoundDevice::isVoicePlaying(CSfxSlot*) { return 0; }
int CSoundDevice::getVoicePlaybackPos(CSfxSlot*) { return -1; }
void CSoundDevice::setVoicePlaybackPos(CSfxSlot*, int) {}
void CSoundDevice::reserved1() {}
void CSoundDevice::reserved2() {}

bool describePspSoundDevice(int index, SoundDeviceInfo* out) {
  if (index != 0 || !out) return false;
  // Clears the fields not set below, among them preferred and excluded.
  std::memset(out, 0, sizeof *out);
  std::strcpy(out->name, "PSP sound with AT3");
  out->kind = kSoundDeviceKindHandheld;
  out->openArgument = 0;
  out->accelLevel = 1;
  out->reserved = 0;
  return true;
}

// Enumerates on the first call and caches the count, even when it is 0. Entries are filled from
// index 0 until the enumerator returns false or the list is full.
int getSoundDeviceCount() {
  if (gDeviceCount >= 0) return gDeviceCount;
  gSound->lock();
  gSound->unlock();
  gDeviceCount = 0;
  while (gDeviceCount < kListRoom && gEnumerate(gDeviceCount, &gDeviceList[gDeviceCount])) ++gDeviceCount;
  return gDeviceCount;
}

void getSoundDeviceInfo(CSound*, int index, SoundDeviceInfo* out) {
  if (index < 0 || index >= getSoundDeviceCount()) FATAL_ERROR(kSite, "getSoundDeviceInfo - invalid index %d", index);
  *out = gDeviceList[index];
}

// A negative index means the current selection. If there is none, or the index is past the end,
// the best device is chosen: with one device, 5 becomes -1 and then index 0.
void selectSoundDevice(CSound* sound, int index) {
  if (gOpenDevice) FATAL_ERROR(kSite, "selectSoundDevice - device already open");
  if (index < 0) index = gSelectedDevice;
  if (index >= getSoundDeviceCount()) index = -1;
  gSelectedDevice = index < 0 ? findBestSoundDevice(sound) : index;
}

int getSelectedSoundDevice() { return gSelectedDevice; }

// Each pass is a weaker preference than the one before, and the first match in list order wins.
// The PSP entry has level 1, so it fails the first pass and is taken by the second. With devices
// but no match the result is 0, and -1 means the list is empty.
int findBestSoundDevice(CSound*) {
  int count = getSoundDeviceCount();
  if (count <= 0) return -1;
  for (int i = 0; i < count; ++i)
    if (gDeviceList[i].accelLevel >= 2) return i;
  for (int i = 0; i < count; ++i)
    if (gDeviceList[i].accelLevel > 0) return i;
  for (int i = 0; i < count; ++i)
    if (gDeviceList[i].kind == 0 && gDeviceList[i].preferred && !gDeviceList[i].excluded) return i;
  for (int i = 0; i < count; ++i)
    if (gDeviceList[i].kind == 0 && !gDeviceList[i].excluded) return i;
  for (int i = 0; i < count; ++i)
    if (gDeviceList[i].kind == 7) return i;
  return 0;
}

bool openSelectedSoundDevice(CSound* sound) {
  // The old device must be closed first, since selecting with one open is fatal. If it will not
  // close, it stays open and the call fails.
  if (!closeSoundDevice()) return false;
  selectSoundDevice(sound, -1);
  if (gSelectedDevice < 0) return false;
  const SoundDeviceInfo& info = gDeviceList[gSelectedDevice];
  // Only the handheld kind has an opener; any other kind leaves the pointer null and the call
  // returns false.
  if (info.kind == kSoundDeviceKindHandheld) gOpenDevice = gOpenHandheld(info.openArgument);
  if (!gOpenDevice) return false;
  // The level comes from the opened device itself, not from its list entry.
  gOpenAccelLevel = gOpenDevice->getAccelLevel(0);
  return true;
}

bool closeSoundDevice() {
  if (!gOpenDevice) return true;
  // On failure the pointer and level are kept, so the device remains usable and closing can be
  // tried again.
  if (!gOpenDevice->close()) return false;
  gOpenDevice = nullptr;
  gOpenAccelLevel = 0;
  return true;
}

bool isSoundDeviceOpen() { return gOpenDevice != nullptr; }

CSoundDevice* getOpenSoundDevice() { return gOpenDevice; }

int getSoundAccelLevel() { return gOpenAccelLevel; }

void setSoundAccelEnable(int setting) {
  if (gOpenDevice) FATAL_ERROR(kSite, "setSoundAccelEnable - can't do this while the device is open");
  gAccelSetting = setting;
}

int getSoundAccelEnable() { return gAccelSetting; }

// Reverses the byte order: 0x11223344 becomes 0x44332211.
uint32_t byteSwap32(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

void setSoundDeviceBackendForTests(SoundDeviceEnumerator enumerate, SoundDeviceOpener open) {
  gEnumerate = enumerate ? enumerate : describePspSoundDevice;
  gOpenHandheld = open ? open : openSoundDevice;
  // Forces a new enumeration, because the cached list came from the previous enumerator.
  gDeviceCount = -1;
  gSelectedDevice = -1;
  gAccelSetting = 2;
  gOpenDevice = nullptr;
  gOpenAccelLevel = 0;
}

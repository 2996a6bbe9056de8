// The handheld's sound device. Effect samples live in the sound memory (the
// handheld's volatile memory, held while output runs) and play on the 32
// voices of the sound core. Everything that touches the sound core or the
// sound memory happens on the "sound thread": the game thread posts commands
// into a small queue, and the sound thread carries them out, mixes one grain
// and writes it to output channel 0, again and again. A power callback stops
// output before the handheld sleeps and restarts it after resume; each start
// or stop makes the next device update forget every loaded sample.
#pragma once
#include <cstdint>

#include "engine/sound/sound_device.h"
#include "handheld/types.h"

class PSPSoundDevice : public CSoundDevice {
 public:
  ~PSPSoundDevice() override;
  int startOutput() override;
  int stopOutput() override;
  int close() override;
  int setOutputMode(int bits, int channels, int rate) override;
  int update(int arg) override;
  int getAccelLevel(int arg) override;
  void commitListener() override;
  void setListenerPosition(float x, float y, float z) override;
  void setListenerOrientation(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                              float m8) override;
  void setListenerVelocity(float x, float y, float z) override;
  void setDistanceFactor(float factor) override;
  void setReverb(int preset, int param, float amount) override;
  int allocateSample(const CSampleInfo* info) override;
  void freeSample(int handle) override;
  void* lockSample(int handle, int start, int count, const CSampleInfo* info) override;
  int unlockSample(int handle, int start, int count, const CSampleInfo* info) override;
  int beginUnlockSample(int handle, int start, int count, const CSampleInfo* info) override;
  int pollUnlockSample(int handle) override;
  int allocateVoice(int sampleHandle) override;
  int updateVoice(CSfxSlot* slot, uint32_t changes) override;
  int startVoice(CSfxSlot* slot) override;
  void stopVoice(CSfxSlot* slot) override;
  int isVoicePlaying(CSfxSlot* slot) override;
  int getVoicePlaybackPos(CSfxSlot* slot) override;
  void reserved1() override;
  void reserved2() override;
  virtual void reserved3();
};

// "Sound thread flag" bits.
constexpr uint32_t kSoundFlagStopped = 0x1;
constexpr uint32_t kSoundFlagSuspended = 0x10;
constexpr uint32_t kSoundFlagSamplesLost = 0x100;

// The commands of the queue.
enum SoundCommandCode : int {
  kSoundCmdNone = 0,
  kSoundCmdStopOutput = 1,
  kSoundCmdStartOutput = 2,
  kSoundCmdUpload = 3,      // a sample handle, b byte offset, c byte count
  kSoundCmdSetupVoice = 4,  // a sample handle, b voice, c pitch, d volume
  kSoundCmdVolume = 5,      // a voice, b volume
  kSoundCmdKeyOn = 6,       // a voice, b loop mode, c loop start in bytes
  kSoundCmdKeyOff = 7,      // a voice
};

constexpr int kSoundCommandQueueSize = 32;
constexpr int kSoundSampleRecords = 128;
constexpr int kSoundVoices = 32;
constexpr int kSoundGrain = 256;
constexpr uint32_t kSoundMemorySize = 0x400000;
constexpr uint32_t kSoundMemoryFirst = 128;  // no sample starts below

struct SoundCommand {
  int command;
  int a, b, c, d;
};

struct PSPSampleRecord {
  uint32_t offset;
  void* staging;
  uint8_t uploaded;
  int size;
  int handle;
  char name[64];
  int lockSize;
  int sampleRate;
  // What the sound core must be told of the data.
  int bits;
  int channels;
  int dataBytes;
};

class CSfxSlot;

struct PSPVoiceRecord {
  PSPSampleRecord* sample;
  int handle;
  float volume;
  uint8_t playing;
};

// The device object, or null when set-up failed; the argument is ignored.
CSoundDevice* openSoundDevice(int argument);
// 0 posted; -1 for a command outside 1 to 7 or a full queue.
int queueSoundCommand(int command, int a, int b, int c, int d);
void clearSoundCommands();
// With false the stop only logs and the start does nothing.
void stopSoundOutput(bool stop);
void startSoundOutput(bool start);
void releaseAllSoundSamples();
int loadSasModule();
int loadAvModules();
int unloadAvModules();
int unloadSasModule();
int soundThreadMain(SceSize argLength, void* argData);
int soundPowerCallback(int count, int flags, void* common);

// The pitch the sound core plays a sample of this rate at (4,096 = 44.1 kHz).
int pitchForRate(int rate);

// ---- test hooks ----
// Forgets the opened mark, every kernel id and every record (the kernel's
// objects belong to the session that made them).
void resetPSPSoundDeviceForTests();
uint32_t soundThreadFlags();
const SoundCommand* soundCommandQueue();
const PSPSampleRecord& pspSampleRecord(int index);
const PSPVoiceRecord& pspVoiceRecord(int index);
// The sound memory as the sound thread holds it (null while it holds none).
void* heldSoundMemory();

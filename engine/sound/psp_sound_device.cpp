// The handheld's sound device: effect samples on the sound core's voices, streams on output channels.
#include "engine/sound/psp_sound_device.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/core/remheap.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/sound/sample_cache.h"
#include "engine/sound/sample_info.h"
#include "engine/sound/sfx.h"
#include "engine/sound/sound.h"
#include "handheld/audio/avmodule.h"
#include "handheld/audio/sascore.h"
#include "handheld/audio/waveaudio.h"
#include "handheld/kernel/kernel.h"
#include "handheld/memory/memory.h"
#include "handheld/power/power.h"

namespace {

// Runs a sound thread that carries out queued commands on the sound core, mixes one grain per turn
// and writes it to output channel 0. Other threads reach it through gQueue, the sample and voice
// records under gMutex, and event flag bits for stopped, suspended and lost samples. Sample data
// goes from a staging buffer filled after lockSample, through an upload command, into volatile
// memory that the sound thread alone acquires and releases. When that memory changes hands the
// lost bit is raised, and update answers by dropping all samples. openSoundDevice must succeed
// before any of this runs.
constexpr int kSoundThreadPriority = 17;
constexpr int kSoundThreadStack = 0x10000;
constexpr int kWaveFull = 0x8000;
constexpr int kStartPendingBit = 0x40000000;

bool gOpened = false;
bool gOpenFailed = false;
SceUID gFlag = -1;
SceUID gMutex = -1;
SceUID gThread = -1;
SceUID gPowerCallback = -1;
int gPowerSlot = -1;

PSPSampleRecord gSamples[kSoundSampleRecords];
PSPVoiceRecord gVoices[kSoundVoices];
// The voice given out last; the next search starts just after it.
int gVoiceCursor = 0;
int gSampleSerial = 0;
int gVoiceSerial = 0;
// Each holds one grain of left and right samples. The thread alternates them, so it does not mix
// into the buffer it has just handed to the output.
int16_t gMixBuffers[2][kSoundGrain * 2];
SoundCommand gQueue[kSoundCommandQueueSize];

// Where each voice plays in its data, as of the last grain mixed.
int gVoicePositions[kSoundVoices];

// The sound thread's own record of the sound memory.
void* gSoundMemory = nullptr;
SceSize gSoundMemorySize = 0;

PSPSoundDevice gDevice;

// Never destroyed: its records live on the engine heap.
CRemoteHeap& soundHeap() {
  static CRemoteHeap* heap = new CRemoteHeap();
  return *heap;
}

// The heap deals in offsets, not pointers, so samples can be placed whether or not the volatile
// memory is held at the moment.
void createSoundHeap() {
  soundHeap().init(kSoundMemoryFirst, static_cast<int32_t>(kSoundMemorySize - kSoundMemoryFirst), 128, 128);
}

// Does nothing until the mutex exists, so the record functions also work before the device is
// opened.
void lockRecords() {
  if (gMutex >= 0) sceKernelLockMutex(gMutex, 1, nullptr);
}

void unlockRecords() {
  if (gMutex >= 0) sceKernelUnlockMutex(gMutex, 1);
}

// True when at least one of the bits is set; polling leaves them set.
bool flagIsSet(uint32_t bits) {
  if (gFlag < 0) return false;
  uint32_t out = 0;
  return sceKernelPollEventFlag(gFlag, bits, PSP_EVENT_WAITOR, &out) == 0;
}

void raiseFlag(uint32_t bits) {
  if (gFlag >= 0) sceKernelSetEventFlag(gFlag, bits);
}

void dropFlag(uint32_t bits) {
  // The kernel call keeps the bits given in its mask, hence the complement.
  if (gFlag >= 0) sceKernelClearEventFlag(gFlag, ~bits);
}

// The serial's low 24 bits go into the handle; 0 there would make the handle
// of record 0 read as "none".
int nextSerial(int& serial) {
  // After 0xFFFFFF comes 0x1000000, whose low 24 bits are 0, so the next serial used is 0x1000001.
  do ++serial;
  while ((serial & 0xFFFFFF) == 0);
  return serial;
}

// Index 3 with serial 5 gives 0x03000005. The index must stay below 128 to keep the handle
// positive, which the free-record search in allocateSample relies on.
int makeHandle(int index, int serial) { return (index << 24) | (serial & 0xFFFFFF); }

// Checks only the index. Callers compare the record's handle with theirs to catch one whose sample
// was freed or replaced.
PSPSampleRecord* recordOf(int handle) {
  uint32_t index = static_cast<uint32_t>(handle) >> 24;
  return index < kSoundSampleRecords ? &gSamples[index] : nullptr;
}

int voiceIndexOf(const CSfxSlot* slot) {
  if (!slot) return -1;
  uint32_t index = static_cast<uint32_t>(slot->voice) >> 24;
  return index < kSoundVoices ? static_cast<int>(index) : -1;
}

int clampSasVolume(int v) {
  return v < -PSP_SAS_VOLUME_MAX ? -PSP_SAS_VOLUME_MAX : (v > PSP_SAS_VOLUME_MAX ? PSP_SAS_VOLUME_MAX : v);
}

void keyOffAllVoices() {
  for (int v = 0; v < kSoundVoices; ++v) sceSasSetKeyOff(v);
}

// How the voice of a slot loops: a ring shorter than its sample (a stream)
// and a simple loop go round the whole buffer, a region loop from its start;
// anything else plays once.
void voiceLoop(const CSfxSlot* slot, int& mode, int& startBytes) {
  mode = PSP_SAS_LOOP_MODE_ON;
  startBytes = 0;
  if (!slot || !slot->sample) return;
  const CSfxSample& s = *slot->sample;
  // Differing lengths mark a stream's ring buffer, which must go round however the sample itself
  // loops.
  if (s.allocLength != s.info.length) return;
  // The loop is the effect's: a looped start of a one-shot loops this voice.
  switch (s.loopTypeFor(slot)) {
    case kLoopSimple: return;
    case kLoopComplex:
      // The loop start is in samples and counts only strictly inside the sample; otherwise the
      // loop goes back to byte 0.
      if (s.info.loopStart > 0 && s.info.loopStart < s.info.length)
        startBytes = s.info.samplesToBytes(s.info.loopStart, -1);
      return;
    default: mode = PSP_SAS_LOOP_MODE_OFF; return;
  }
}

// ---- the sound thread's commands ----

void stopOutputCommand() {
  // Tells update that the uploaded samples are gone, so none is played from memory that no longer
  // holds it.
  raiseFlag(kSoundFlagSamplesLost);
  // The voices must be silent before the memory is given back, since the sound core reads their
  // data from it.
  keyOffAllVoices();
  if (gSoundMemory) {
    debugPrintf("releasing volatile memory\n");
    sceKernelVolatileMemUnlock(0);
    gSoundMemory = nullptr;
    gSoundMemorySize = 0;
  }
}

void startOutputCommand() {
  if (flagIsSet(kSoundFlagSuspended)) return;
  uint32_t bits = 0;
  // A poll that fails with kEventFlagPollFailed is the good case: the stopped bit is not set. Any
  // other error counts as not clear, and no memory is acquired.
  int result = gFlag >= 0 ? sceKernelPollEventFlag(gFlag, kSoundFlagStopped, PSP_EVENT_WAITOR, &bits)
                          : hh::err::kEventFlagPollFailed;
  bool clear = result == hh::err::kEventFlagPollFailed;
  if (result < 0 && !clear) debugPrintf("Error polling event flag: 0x%x\n", static_cast<unsigned>(result));
  if (!gSoundMemory && clear) {
    debugPrintf("acquiring volatile memory\n");
    void* address = nullptr;
    SceSize size = 0;
    if (sceKernelVolatileMemLock(0, &address, &size) < 0) address = nullptr;
    if (address) {
      // Parts that no upload has reached yet then read as zeros.
      std::memset(address, 0, size);
      gSoundMemory = address;
      gSoundMemorySize = size;
    }
  }
  // Raised even if the memory was already held, so each start makes update throw out the old
  // samples and begin afresh.
  raiseFlag(kSoundFlagSamplesLost);
}

void uploadCommand(const SoundCommand& c) {
  // a is the sample handle, b the first byte in the sample, c the byte count. A handle whose
  // sample was freed meanwhile is ignored.
  PSPSampleRecord* r = recordOf(c.a);
  if (!r || r->handle != c.a) return;
  // The region must lie in the staging buffer and in the sample's memory.
  bool fits = c.b >= 0 && c.c >= 0 && c.c <= r->lockSize && static_cast<int64_t>(c.b) + c.c <= r->size &&
              static_cast<uint64_t>(r->offset) + c.b + c.c <= gSoundMemorySize;
  if (gSoundMemory && r->staging && fits)
    std::memcpy(static_cast<uint8_t*>(gSoundMemory) + r->offset + c.b, r->staging, static_cast<size_t>(c.c));
  // Marked done even when the copy was skipped; otherwise pollUnlockSample would report the upload
  // as pending for ever.
  r->uploaded = 1;
}

// a is the sample handle, b the voice, c the pitch and d the volume, as allocateVoice posts them.
void setupVoiceCommand(const SoundCommand& c) {
  if (!gSoundMemory) return;
  PSPSampleRecord* r = recordOf(c.a);
  if (!r || r->handle != c.a || c.b < 0 || c.b >= kSoundVoices) return;
  uint32_t address = hh::mem::addr(gSoundMemory) + r->offset;
  sceSasSetVoice(c.b, address, r->size, PSP_SAS_LOOP_MODE_ON);
  // Data the sound core cannot play is given no length, so it stays silent.
  if (r->bits) {
    hh::audio::sasSetVoiceFormat(c.b, r->bits, r->channels, r->dataBytes);
  } else {
    hh::audio::sasSetVoiceFormat(c.b, 16, 1, 0);
  }
  int volume = clampSasVolume(c.d);
  sceSasSetVolume(c.b, volume, volume, 0, 0);
  sceSasSetPitch(c.b, c.c);
  // Mask 15 sets all four envelope rates: attack and release at the maximum, decay and sustain at
  // 0, so the level holds steady between key-on and key-off.
  sceSasSetADSR(c.b, 15, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF);
  sceSasSetSL(c.b, 0x40000000);
}

void runCommand(const SoundCommand& c) {
  switch (c.command) {
    case kSoundCmdStopOutput: stopOutputCommand(); break;
    case kSoundCmdStartOutput: startOutputCommand(); break;
    case kSoundCmdUpload: uploadCommand(c); break;
    case kSoundCmdSetupVoice: setupVoiceCommand(c); break;
    case kSoundCmdVolume: {
      int volume = clampSasVolume(c.b);
      sceSasSetVolume(c.a, volume, volume, 0, 0);
      break;
    }
    case kSoundCmdKeyOn:
      // Without the memory a voice would have no data to read, so the key-on is dropped.
      if (gSoundMemory) {
        hh::audio::sasSetVoiceLoop(c.a, c.b, c.c);
        sceSasSetKeyOn(c.a);
        // Otherwise getVoicePlaybackPos could report the previous sample's position until the next
        // grain is mixed.
        if (c.a >= 0 && c.a < kSoundVoices) gVoicePositions[c.a] = 0;
      }
      break;
    case kSoundCmdKeyOff: sceSasSetKeyOff(c.a); break;
    default: break;
  }
}

// For callers that already hold the mutex, as the sound thread does; others use
// clearSoundCommands.
void clearQueueEntries() { std::memset(gQueue, 0, sizeof gQueue); }

// Under the mutex: a key-on of the voice is posted and not yet carried out.
bool keyOnQueued(int voice) {
  for (const SoundCommand& c : gQueue)
    if (c.command == kSoundCmdKeyOn && c.a == voice) return true;
  return false;
}

void clearRecords() {
  for (PSPSampleRecord& r : gSamples) {
    // Staging buffers are freed first, since resetting the record loses the pointer. Callers hold
    // the mutex.
    heapFree(r.staging);
    r = PSPSampleRecord{};
  }
}

}  // namespace

// ---- free functions ----

int pitchForRate(int rate) {
  // Pitch 4096 plays at the 44100 output rate. A rate outside the cases is scaled and clamped to
  // the core's range: 32000 gives 32000 * 4096 / 44100, rounded to 2972.
  switch (rate) {
    case 44100: return 4096;
    case 22050: return 2048;
    case 11025: return 1792;
    default: break;
  }
  debugPrintf("unknown pitch %d\n", rate);
  long pitch = std::lround(static_cast<double>(rate) * 4096.0 / 44100.0);
  return static_cast<int>(pitch < PSP_SAS_PITCH_MIN ? PSP_SAS_PITCH_MIN
                                                    : (pitch > PSP_SAS_PITCH_MAX ? PSP_SAS_PITCH_MAX : pitch));
}

int loadSasModule() {
  int result = sceUtilityLoadAvModule(PSP_AV_MODULE_SASCORE);
  if (result < 0) {
    debugPrintf("Could not load sas core module, sound will not work. 0x%x\n", static_cast<unsigned>(result));
    return -1;
  }
  return 0;
}

int loadAvModules() {
  int result = sceUtilityLoadAvModule(PSP_AV_MODULE_AVCODEC);
  if (result < 0) {
    debugPrintf("Could not load AV module 0x%x\n", static_cast<unsigned>(result));
    return -1;
  }
  result = sceUtilityLoadAvModule(PSP_AV_MODULE_ATRAC3PLUS);
  if (result < 0) {
    debugPrintf("Could not load at3 module 0x%x\n", static_cast<unsigned>(result));
    // The codec module is of no use alone here, so a failed second load undoes the first.
    sceUtilityUnloadAvModule(PSP_AV_MODULE_AVCODEC);
    return -1;
  }
  return 0;
}

// Unloads in the reverse order of loading; errors are printed, and the second unload is tried
// regardless.
int unloadAvModules() {
  int result = sceUtilityUnloadAvModule(PSP_AV_MODULE_ATRAC3PLUS);
  if (result < 0) debugPrintf("Error unloading at3plus module 0x%x\n", static_cast<unsigned>(result));
  result = sceUtilityUnloadAvModule(PSP_AV_MODULE_AVCODEC);
  if (result < 0) debugPrintf("Error unloading av module 0x%x\n", static_cast<unsigned>(result));
  return 0;
}

int unloadSasModule() {
  int result = sceUtilityUnloadAvModule(PSP_AV_MODULE_SASCORE);
  if (result < 0) {
    debugPrintf("Could not unload sas core module. 0x%x\n", static_cast<unsigned>(result));
    return -1;
  }
  return 0;
}

CSoundDevice* openSoundDevice(int) {
  // The device opens once; after a failed open there is no device to give.
  if (gOpened) return gOpenFailed ? nullptr : &gDevice;
  gOpened = true;
  // Assumed failed until the end, so each early return below leaves later calls with null.
  gOpenFailed = true;

  // The results are not checked: the loaders print their errors and the open goes on.
  loadSasModule();
  loadAvModules();

  gPowerCallback = sceKernelCreateCallback("sound power", soundPowerCallback, nullptr);
  if (gPowerCallback < 0) {
    debugPrintf("PSPSoundDevice: error creating sound callback0x%x\n", static_cast<unsigned>(gPowerCallback));
    gPowerCallback = -1;
    return nullptr;
  }
  // Slot -1 lets the kernel choose a free one and return its number.
  gPowerSlot = scePowerRegisterCallback(-1, gPowerCallback);
  if (gPowerSlot < 0) {
    debugPrintf("PSPSoundDevice: error registering sound callback 0x%x\n", static_cast<unsigned>(gPowerSlot));
    sceKernelDeleteCallback(gPowerCallback);
    gPowerCallback = -1;
    gPowerSlot = -1;
    return nullptr;
  }

  gFlag = sceKernelCreateEventFlag("Sound thread flag", PSP_EVENT_WAITMULTIPLE, 0, nullptr);
  if (gFlag < 0) {
    debugPrintf("could not create event flag(0x%x); bail opening sound device.\n", static_cast<unsigned>(gFlag));
    gFlag = -1;
    return nullptr;
  }
  gMutex = sceKernelCreateMutex("sound thread mutex", 0x100, 0, nullptr);
  if (gMutex < 0) {
    debugPrintf("Could not create sound mutex(0x%x); bail opening sound device.\n", static_cast<unsigned>(gMutex));
    sceKernelDeleteEventFlag(gFlag);
    gFlag = gMutex = -1;
    return nullptr;
  }

  // The queue and the heap must be ready before the thread starts, as it reads the queue on its
  // first turn.
  clearSoundCommands();
  createSoundHeap();
  gThread = sceKernelCreateThread("sound thread", soundThreadMain, kSoundThreadPriority, kSoundThreadStack, 0, nullptr);
  // Holds the error of either the creation or the start, so one cleanup below serves both.
  int failure = gThread;
  if (gThread >= 0) {
    failure = sceKernelStartThread(gThread, 0, nullptr);
    if (failure < 0) {
      debugPrintf("could not start sound thread(0x%x); bail opening sound device.\n", static_cast<unsigned>(failure));
      sceKernelDeleteThread(gThread);
    }
  } else {
    debugPrintf("could not create sound thread(0x%x); bail opening sound device.\n", static_cast<unsigned>(gThread));
  }
  if (failure < 0) {
    sceKernelDeleteEventFlag(gFlag);
    sceKernelDeleteMutex(gMutex);
    gFlag = gMutex = gThread = -1;
    return nullptr;
  }

  gOpenFailed = false;
  // Makes the thread acquire the volatile memory; until then it mixes nothing.
  queueSoundCommand(kSoundCmdStartOutput, 0, 0, 0, 0);
  return &gDevice;
}

// Returns 0 once the command is stored and -1 for an unknown command or a full queue.
int queueSoundCommand(int command, int a, int b, int c, int d) {
  if (command < kSoundCmdStopOutput || command > kSoundCmdKeyOff) return -1;
  lockRecords();
  for (SoundCommand& entry : gQueue) {
    // Entries are cleared only all together, so the first free one lies behind all used ones and
    // commands run in the order they were posted.
    if (entry.command != kSoundCmdNone) continue;
    entry = SoundCommand{command, a, b, c, d};
    unlockRecords();
    return 0;
  }
  unlockRecords();
  debugPrintf("Command queue full-- increase the size, or something like that. (command was %d)\n", command);
  return -1;
}

void clearSoundCommands() {
  lockRecords();
  clearQueueEntries();
  unlockRecords();
}

// Only a true argument acts; false just prints a message.
void stopSoundOutput(bool stop) {
  if (!stop) {
    debugPrintf("Asked to stop sound output, but we're not going to.\n");
    return;
  }
  gSound->stopAllSfx();
  gSound->getSampleCache().eject("*", true);
  gSound->update();
  // Raised before the command is posted, so a start command still in the queue cannot take the
  // memory again.
  raiseFlag(kSoundFlagStopped);
  queueSoundCommand(kSoundCmdStopOutput, 0, 0, 0, 0);
}

void startSoundOutput(bool start) {
  if (!start) return;
  // Must come before the command, because startOutputCommand acquires no memory while the stopped
  // bit is set.
  dropFlag(kSoundFlagStopped);
  queueSoundCommand(kSoundCmdStartOutput, 0, 0, 0, 0);
}

// The heap and the records are reset together under the mutex, since each record's offset points
// into the heap. Every sample handle given out before becomes invalid.
void releaseAllSoundSamples() {
  lockRecords();
  soundHeap().reset();
  clearRecords();
  unlockRecords();
}

int soundThreadMain(SceSize, void*) {
  sceSasInit(kSoundGrain, kSoundVoices, PSP_SAS_OUTPUTMODE_STEREO, 44100);
  sceWaveInit();
  sceWaveAudioSetFormat(0, PSP_WAVE_AUDIO_FORMAT_STEREO);
  // Channel 1 gets its format here too, though this thread writes only to channel 0.
  sceWaveAudioSetFormat(1, PSP_WAVE_AUDIO_FORMAT_STEREO);
  sceWaveAudioSetVolume(0, kWaveFull, kWaveFull);
  sceWaveAudioSetSample(0, kSoundGrain);
  gSoundMemory = nullptr;
  gSoundMemorySize = 0;
  int current = 0;
  for (;;) {
    // Held through the commands and the mixing, so no other thread can free a staging buffer
    // during its copy or change the queue before it is emptied.
    lockRecords();
    for (const SoundCommand& c : gQueue)
      if (c.command >= kSoundCmdStopOutput && c.command <= kSoundCmdKeyOff) runCommand(c);
    if (flagIsSet(kSoundFlagSuspended)) {
      // The queue keeps its entries: they run again on the next turn.
      stopOutputCommand();
      unlockRecords();
      sceKernelDelayThreadCB(10000);
      continue;
    }
    clearQueueEntries();
    // Decided under the mutex and kept in a local, so the write below matches what was done to
    // this buffer.
    bool mixed = gSoundMemory != nullptr;
    if (mixed) {
      sceSasCore(gMixBuffers[current]);
      for (int v = 0; v < kSoundVoices; ++v) {
        int position = hh::audio::sasGetVoicePosition(v);
        gVoicePositions[v] = position > 0 ? position : 0;
      }
    } else {
      std::memset(gMixBuffers[current], 0, sizeof gMixBuffers[current]);
    }
    unlockRecords();
    // Written after unlocking, because the call can block until the output takes the grain and
    // would hold up every thread that needs the records.
    if (mixed) sceWaveAudioWriteBlocking(0, kWaveFull, kWaveFull, gMixBuffers[current]);
    current ^= 1;
    sceKernelDelayThreadCB(1000);
  }
}

// The kernel runs this on the thread that opened the device, while it waits in a CB call. The CB
// delays in this file are made without the mutex, so locking here does not meet a lock that the
// same thread already holds.
int soundPowerCallback(int, int flags, void*) {
  uint32_t bits = static_cast<uint32_t>(flags);
  if (bits & PSP_POWER_CB_STANDBY) {
    // Commands still waiting refer to memory that is about to go, so they are dropped before the
    // stop is posted.
    clearSoundCommands();
    queueSoundCommand(kSoundCmdStopOutput, 0, 0, 0, 0);
    raiseFlag(kSoundFlagSuspended);
  }
  if (bits & PSP_POWER_CB_SUSPENDING) {
    sceKernelPrintf("suspending output\n");
    clearSoundCommands();
    queueSoundCommand(kSoundCmdStopOutput, 0, 0, 0, 0);
    raiseFlag(kSoundFlagSuspended);
  }
  if (bits & PSP_POWER_CB_RESUME_COMPLETE) {
    clearSoundCommands();
    // Cleared before the start is posted, since startOutputCommand returns at once while the
    // suspended bit is set.
    dropFlag(kSoundFlagSuspended);
    queueSoundCommand(kSoundCmdStartOutput, 0, 0, 0, 0);
  }
  return 0;
}

// ---- the device ----

PSPSoundDevice::~PSPSoundDevice() = default;

int PSPSoundDevice::startOutput() {
  createSoundHeap();
  startSoundOutput(true);
  return 1;
}

int PSPSoundDevice::stopOutput() {
  stopSoundOutput(true);
  return 1;
}

int PSPSoundDevice::close() {
  stopSoundOutput(true);
  return 1;
}

int PSPSoundDevice::setOutputMode(int, int, int) { return 1; }

int PSPSoundDevice::update(int) {
  if (flagIsSet(kSoundFlagSamplesLost)) {
    // Effects and cached samples go first, while their records still exist, and only then is the
    // sound memory reset as a whole.
    gSound->stopAllSfx();
    gSound->getSampleCache().eject("*", true);
    releaseAllSoundSamples();
    dropFlag(kSoundFlagSamplesLost);
  }
  // A voice whose key-on still waits in the queue has not reached the sound
  // core yet, which reports it as ended; it plays from its key-on all the same.
  lockRecords();
  uint32_t ended = sceSasGetEndFlag();
  // With ended bits 0 and 2 set and a key-on queued for voice 2, voice 0 is marked stopped while
  // voices 1 and 2 count as playing.
  for (int v = 0; v < kSoundVoices; ++v) gVoices[v].playing = ((ended >> v) & 1u) && !keyOnQueued(v) ? 0 : 1;
  for (PSPSampleRecord& r : gSamples) {
    if (!r.uploaded) continue;
    // The sound thread only marks an upload as done; its staging buffer is freed here or in
    // pollUnlockSample.
    heapFree(r.staging);
    r.staging = nullptr;
    r.uploaded = 0;
  }
  unlockRecords();
  gSound->pollSfx();
  sceKernelDelayThreadCB(1000);
  return 1;
}

int PSPSoundDevice::getAccelLevel(int) { return 1; }
// The listener, distance and reverb calls have no effect: a voice gets one volume, the same for
// left and right.
void PSPSoundDevice::commitListener() {}
void PSPSoundDevice::setListenerPosition(float, float, float) {}
void PSPSoundDevice::setListenerOrientation(float, float, float, float, float, float, float, float, float) {}
void PSPSoundDevice::setListenerVelocity(float, float, float) {}
void PSPSoundDevice::setDistanceFactor(float) {}
void PSPSoundDevice::setReverb(int, int, float) {}

// Reserves a record and sound memory but copies no data. Returns 0 when the file, a free record or
// the memory is missing.
int PSPSoundDevice::allocateSample(const CSampleInfo* info) {
  SFileInfo file;
  if (!info || !info->getMyFileInfo(file)) {
    debugPrintf("We were asked to allocate a sample for %s, but it doesn't exist\n", info ? info->name : "(null)");
    return 0;
  }
  lockRecords();
  int index = 0;
  while (index < kSoundSampleRecords && gSamples[index].handle > 0) ++index;
  if (index == kSoundSampleRecords) {
    unlockRecords();
    debugPrintf("Unable to allocate a sample slot for %s: please free some resources\n", info->name);
    return 0;
  }
  int dataBytes = info->length > 0 ? info->samplesToBytes(info->length, 0) : 0;
  // Reserves twice the data size: 10000 bytes take 20000. Checking against half the memory first
  // keeps the doubling from overflowing; empty or oversized samples get 0 and fail below.
  int size = dataBytes > 0 && dataBytes <= static_cast<int>(kSoundMemorySize / 2) ? dataBytes * 2 : 0;
  uint32_t offset = size > 0 ? static_cast<uint32_t>(soundHeap().alloc(size)) : 0;
  if (!offset) {
    unlockRecords();
    debugPrintf("Unable to allocate %d bytes for sample %s\n", size > 0 ? size : dataBytes * 2, info->name);
    // A failed reservation also silences every voice, not just this sample's.
    keyOffAllVoices();
    return 0;
  }
  PSPSampleRecord& r = gSamples[index];
  r = PSPSampleRecord{};
  r.offset = offset;
  r.handle = makeHandle(index, nextSerial(gSampleSerial));
  std::snprintf(r.name, sizeof r.name, "%.63s", file.name);
  r.size = size;
  r.sampleRate = info->rate;
  // Only PCM of 8 or 16 bits with one or two channels is played. Anything else keeps its memory
  // but gets bits 0, which setupVoiceCommand turns into a silent voice.
  bool playable = info->type == kSampleTypePcm && (info->bits == 8 || info->bits == 16) &&
                  (info->channels == 1 || info->channels == 2);
  r.bits = playable ? info->bits : 0;
  r.channels = playable ? info->channels : 0;
  r.dataBytes = dataBytes;
  int handle = r.handle;
  unlockRecords();
  return handle;
}

void PSPSoundDevice::freeSample(int handle) {
  PSPSampleRecord* r = recordOf(handle);
  if (!r || r->handle != handle) {
    debugPrintf("Asked to free sample handle 0x%x -- INVALID!!!\n", static_cast<unsigned>(handle));
    return;
  }
  lockRecords();
  // Frees the memory and any staging buffer. An upload still queued for this handle is then
  // ignored, because the record's handle no longer matches.
  soundHeap().free(r->offset);
  heapFree(r->staging);
  *r = PSPSampleRecord{};
  unlockRecords();
}

// Returns a zeroed staging buffer, not the sound memory itself. The caller fills it and calls
// beginUnlockSample with the same start and count.
void* PSPSoundDevice::lockSample(int handle, int start, int count, const CSampleInfo*) {
  lockRecords();
  PSPSampleRecord* r = recordOf(handle);
  if (!r || r->handle != handle) {
    debugPrintf("PSPSoundDevice::lockSample failed dereferencing handle: given 0x%x, wanted 0x%x\n",
                static_cast<unsigned>(handle), r ? static_cast<unsigned>(r->handle) : 0u);
    unlockRecords();
    return nullptr;
  }
  // The upload copies count bytes to start: both must lie in the sample.
  if (start < 0 || count < 1 || static_cast<int64_t>(start) + count > r->size) {
    unlockRecords();
    return nullptr;
  }
  // A sample has one staging buffer at a time, so locking again discards the earlier one.
  heapFree(r->staging);
  void* p = heapAllocAligned(128, static_cast<size_t>(count));
  debugPrintf("allocating %d byte buffer for sound unlock at 0x%x\n", count, hh::mem::addr(p));
  if (p) std::memset(p, 0, static_cast<size_t>(count));
  r->staging = p;
  // Cleared so that an earlier finished upload is not taken for this one.
  r->uploaded = 0;
  r->lockSize = count;
  unlockRecords();
  return p;
}

// There is no immediate unlock; the beginUnlockSample and pollUnlockSample pair does the work.
int PSPSoundDevice::unlockSample(int, int, int, const CSampleInfo*) { return -1; }

int PSPSoundDevice::beginUnlockSample(int handle, int start, int count, const CSampleInfo*) {
  // A full queue would leave the unlock pending for ever: wait for the sound
  // thread's next turn, which empties the queue, a bounded number of times.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (queueSoundCommand(kSoundCmdUpload, handle, start, count, 0) == 0) return 0;
    sceKernelDelayThreadCB(1000);
  }
  return -1;
}

int PSPSoundDevice::pollUnlockSample(int handle) {
  // Gives the sound thread a chance to run the upload before the check.
  sceKernelDelayThreadCB(500);
  lockRecords();
  PSPSampleRecord* r = recordOf(handle);
  if (!r || r->handle != handle) {
    unlockRecords();
    return -1;
  }
  if (r->uploaded) {
    heapFree(r->staging);
    r->staging = nullptr;
    r->uploaded = 0;
  }
  // A staging buffer still present means the copy has not run. None left counts as complete, which
  // also covers update having freed it first.
  bool pending = r->staging != nullptr;
  unlockRecords();
  if (pending) return 0;
  debugPrintf("pollUnlockSample reports completed unlock!\n");
  return 1;
}

int PSPSoundDevice::allocateVoice(int sampleHandle) {
  PSPSampleRecord* r = recordOf(sampleHandle);
  if (!r) return 0;
  bool found = false;
  for (int i = 0; i < kSoundVoices && !found; ++i) {
    // Going round from the last voice given out reuses a just-freed voice as late as possible.
    // From the initial cursor 0, the first voice tried is 1.
    gVoiceCursor = (gVoiceCursor + 1) % kSoundVoices;
    found = gVoices[gVoiceCursor].handle == 0;
  }
  if (!found) {
    debugOutput("PSPSoundDevice::allocateVoice() ran out of voices\n");
    return 0;
  }
  int index = gVoiceCursor;
  PSPVoiceRecord& v = gVoices[index];
  v.sample = r;
  v.handle = makeHandle(index, nextSerial(gVoiceSerial));
  v.volume = gSound->getChannelMixVolume(0);
  v.playing = 0;
  lockRecords();
  gVoicePositions[index] = 0;
  int pitch = pitchForRate(r->sampleRate);
  unlockRecords();
  // Volume is scaled so that 1.0 becomes 4096 and 0.5 becomes 2048. The command carries the
  // sample's handle, so it is ignored if the sample is freed before it runs.
  queueSoundCommand(kSoundCmdSetupVoice, sampleHandle, index, pitch, static_cast<int>(v.volume * 4096.0f));
  return v.handle;
}

int PSPSoundDevice::updateVoice(CSfxSlot* slot, uint32_t changes) {
  int index = voiceIndexOf(slot);
  if (index < 0) return 0;
  PSPVoiceRecord& v = gVoices[index];
  // Bit 0x8 takes the slot's first speaker volume; without it the stored volume is sent again.
  if (changes & 0x8) v.volume = slot->speakerVolume[0];
  queueSoundCommand(kSoundCmdVolume, index, static_cast<int>(v.volume * 4096.0f), 0, 0);
  return 1;
}

int PSPSoundDevice::startVoice(CSfxSlot* slot) {
  int index = voiceIndexOf(slot);
  if (index < 0) return 0;
  int mode, startBytes;
  voiceLoop(slot, mode, startBytes);
  // Playing from its key-on: the sound core hears of it only at the sound
  // thread's next turn.
  if (queueSoundCommand(kSoundCmdKeyOn, index, mode, startBytes, 0) == 0) gVoices[index].playing = 1;
  slot->changes &= ~static_cast<uint32_t>(kStartPendingBit);
  return 1;
}

void PSPSoundDevice::stopVoice(CSfxSlot* slot) {
  int index = voiceIndexOf(slot);
  if (index < 0) return;
  queueSoundCommand(kSoundCmdKeyOff, index, 0, 0, 0);
  // The voice is free at once. The key-off is already queued, so it runs before any setup or
  // key-on posted for the voice's next user.
  gVoices[index] = PSPVoiceRecord{};
}

int PSPSoundDevice::isVoicePlaying(CSfxSlot* slot) {
  int index = voiceIndexOf(slot);
  // Reads the flag as startVoice or the last update left it, without asking the sound core.
  return index < 0 ? 0 : gVoices[index].playing;
}

// Streams refill behind the voice, so the voice's real place in its buffer
// is reported (a constant 0 would have every ring replay its first fill).
int PSPSoundDevice::getVoicePlaybackPos(CSfxSlot* slot) {
  int index = voiceIndexOf(slot);
  if (index < 0) return -1;
  lockRecords();
  int position = gVoicePositions[index];
  unlockRecords();
  int length = slot->sample ? slot->sample->allocLength : 0;
  // Kept within the slot's buffer when its length is known, so a caller never gets a position past
  // the end.
  return position < 0 ? 0 : (length > 0 && position > length ? length : position);
}
void PSPSoundDevice::reserved1() {}
void PSPSoundDevice::reserved2() {}
void PSPSoundDevice::reserved3() {}

// ---- test hooks ----

void resetPSPSoundDeviceForTests() {
  // Only forgets the kernel objects and staging buffers; nothing is deleted or freed except
  // through the heap's shutdown.
  gOpened = gOpenFailed = false;
  gFlag = gMutex = gThread = gPowerCallback = -1;
  gPowerSlot = -1;
  for (PSPSampleRecord& r : gSamples) r = PSPSampleRecord{};
  for (PSPVoiceRecord& v : gVoices) v = PSPVoiceRecord{};
  gVoiceCursor = gSampleSerial = gVoiceSerial = 0;
  for (int& p : gVoicePositions) p = 0;
  clearQueueEntries();
  gSoundMemory = nullptr;
  gSoundMemorySize = 0;
  soundHeap().shutdown();
}

uint32_t soundThreadFlags() {
  SceKernelEventFlagInfo info{};
  info.size = sizeof info;
  // Reads as no bits set when the flag does not exist or cannot be queried.
  if (gFlag < 0 || sceKernelReferEventFlagStatus(gFlag, &info) < 0) return 0;
  return info.currentPattern;
}

const SoundCommand* soundCommandQueue() { return gQueue; }
// The mask wraps the index into the table, which needs the record count to be a power of two.
const PSPSampleRecord& pspSampleRecord(int index) { return gSamples[index & (kSoundSampleRecords - 1)]; }
const PSPVoiceRecord& pspVoiceRecord(int index) { return gVoices[index & (kSoundVoices - 1)]; }
void* heldSoundMemory() { return gSoundMemory; }

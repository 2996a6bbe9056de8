// The kit's sound-stream calls (ADXT) and the bridge from the game's sound
// numbers to the handheld's sound: stream files below 18 start a music track,
// every other stream file and every effect plays a named sample.
#pragma once
#include <cstdint>

constexpr int kSoundFileCount = 349;
constexpr int kMusicFileCount = 18;
constexpr int kFirstEffectEntry = 17;  // effect n names entry 17 + n
constexpr int kEffectCount = 331;
constexpr int kAdxtHandles = 2;
constexpr int kShortLoopReplays = 10;

// The sound file table, by file number.
extern const char* const kSoundFileTable[kSoundFileCount];

// A stream handle is only an identity.
struct AdxtHandle {
  int32_t id;
};

// The sound engine as the bridge uses it: the engine's unless replaced (tests
// record them here).
struct KitSound {
  int (*startSfxByName)(const char* sample) = nullptr;  // the effect's handle
  void (*stopSfxByName)(const char* pattern) = nullptr;
  void (*stopSfx)(int handle) = nullptr;
  bool (*hasSample)(const char* name) = nullptr;  // in the sample table
  void (*setBackgroundMusic)(const char* name) = nullptr;
  bool (*isSfxPlaying)(int handle) = nullptr;
};
// Missing entries take the engine's.
void setKitSound(const KitSound& sound);
// The calls in use, for the end of frame's replays of the short loop.
const KitSound& kitSound();

void ADXT_Startup();
void ADXT_Shutdown();
void ADXT_SetErrorCallback(void (*routine)(void*, const char*), void* word);
// The next of the two handle records; a third is fatal.
AdxtHandle* ADXT_CreateHandle(int a, void* b, int c);
void ADXT_DestroyHandle(AdxtHandle* handle);
void ADXT_SetOutputMode(AdxtHandle* handle, int mode);
// Stream volumes and fades are not audible.
void ADXT_SetVolume(AdxtHandle* handle, int level);
void ADXT_SetPause();
int ADXT_GetPlayState(AdxtHandle* handle);
void ADXT_StopPlayback(AdxtHandle* handle);
// Starts stream file `file` (the handle and the partition are not used); a
// number outside the table is fatal.
void ADXT_PlayPartitionFile(AdxtHandle* handle, int partition, int file);
// Plays effect n (1 to 331); a number outside them is fatal.
void playSoundEffectByIndex(int n);
bool languageIsNotJapanese();

// Forgets the handles taken and the sound replaced (tests).
void resetKitSound();

// ATRAC3plus background music: one track at a time from "at3kz6", played on
// the "AT3 Background Music Play Thd" through the handheld's ATRAC decoder to
// output channel 1 at the music channel's volume, looping until the next
// track or a stop. The thread ends when bit 0x4000 of "AT3BGMFLAG" is set.
#pragma once
#include "handheld/types.h"

class PSPSoundDevice;

constexpr int kMusicThreadPriority = 18;
constexpr int kMusicThreadStack = 0x8000;
constexpr uint32_t kMusicFlagStop = 0x4000;
constexpr int kMusicDataBufferBytes = 98304;
constexpr int kMusicPcmBufferBytes = 32768;
constexpr int kMusicSecondBufferBytes = 8092;

// With a name starts it; with null clears the name and stops the music.
void setBackgroundMusic(const char* name);
// The track's name is at most size - 1 (and 63) characters.
void startMusic(PSPSoundDevice* device, const char* name, int size = 64);
void stopBackgroundMusic();
void stopMusic();
int at3MusicThread(SceSize argLength, void* argData);

// The name of the track last started (empty after a stop by name).
const char* backgroundMusicName();
bool backgroundMusicThreadExists();

// ---- test hooks ----
// Forgets the thread, the flag, the decoder ID and the name (the kernel's
// objects belong to the session that made them).
void resetBackgroundMusicForTests();

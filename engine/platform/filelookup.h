// The file-information record every engine read starts from, its lookup
// through registered hooks, the disc hook, and the mapping of the engine's
// relative names to device paths: names read lie under
// "disc0:/PSP_GAME/USRDIR/" in upper case, names written under "fatms0:" in
// lower case.
#pragma once
#include <cstdint>

struct SFileInfo {
  char name[256];
  char path[256];
  uint32_t dataOffset;
  uint32_t storedSize;
  uint32_t size;
  uint32_t compression;
  uint32_t inArchive;
  uint32_t platformWord;
  uint32_t archivePlatformWord;
  int32_t handle;
};

using GetFileInfoHook = int (*)(SFileInfo& info);

extern uint8_t forceDiscFiles;
extern uint8_t useFallbackFileInfo;

// Fatal "addGetFileInfoHook - too many!" past 5.
void addGetFileInfoHook(GetFileInfoHook hook);
void removeGetFileInfoHook(GetFileInfoHook hook);
int getFileInfo(SFileInfo& info);
int getDiscFileInfo(SFileInfo& info);
// Waits while the disc is out; a missing file gives 0, as do 8 other errors
// in a row on a present disc.
int statDiscFile(SFileInfo& info);
int statFallbackFile(SFileInfo& info);
int statStickFile(SFileInfo& info);
int getStagingFileInfo(SFileInfo& info);
int32_t getFileSize(const char* directory, const char* name);
uint32_t getFilePlatformWord(const char* directory, const char* name);

constexpr int kPlatformPathSize = 256;
// Mode 0 reading, 2 writing; 1 when written, 0 for another mode or a result
// that does not fit 256 bytes (out untouched then).
int mapPlatformPath(char* out, const char* name, int mode);
int toPlatformPath(char* out, const char* name, int mode);
// "r", "w", "a", optionally with "+": the open flags, 0 when unrecognised.
int parseOpenMode(const char* mode);
void initDosio();
void initFileLayer();

// Empties the hook list and sets the switches to their start values (tests).
void resetFileLookup();

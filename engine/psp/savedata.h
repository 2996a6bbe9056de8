// The player's profile on the memory stick, through the system's save-data
// utility (which shows its own screens): save, load and delete, the
// memory-stick checks, a size query, and a writer of raw files for the stick's
// picture and music folders.
#pragma once
#include <cstdint>

#include "handheld/types.h"
#include "handheld/utility/savedata.h"

struct SFileInfo;

using SaveDataParams = SceUtilitySavedataParam;

constexpr const char* kSaveGameName = "KRTP77031";

// Results of the engine's own beside the utility's codes.
constexpr int kSaveNoIcon = -2;
constexpr int kSaveNotEnoughSpace = -100;
constexpr int kSaveNoMemoryStick = -200;
constexpr int kLoadNothingToLoad = -101;
constexpr int kLoadStickTrouble = -901;

int saveWithUtility(const void* data, int size, const char* title, const char* detail, const char* saveName,
                    const SFileInfo* icon0, const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0,
                    bool soundAlreadyStopped);
// The buffer is cleared first, so the bytes after the loaded ones are zero.
int loadWithUtility(void* buffer, int size, const char* title, const char* saveName, bool autoLoad);
void deleteWithUtility(bool soundAlreadyStopped);
int pspCheckForData(const char* directory, const char* fileName);
// dataSize: the bytes of the data the save would write.
int checkSaveSpace(const char* title, const char* detail, const char* saveName, const SFileInfo* icon0,
                   const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0, int dataSize = 0);
int writeRawFile(const char* directory, const char* file, const void* data, int size, char* errorText, int errorLength);
const char* getSaveSpaceText();
int runSaveUtility(SaveDataParams* params, bool drawFrames);

// CRC-32, most significant bit first, no reflection, no final XOR.
void saveCrcStart(uint32_t* value);
void saveCrcUpdate(uint32_t* value, const void* data, int size);

// ---- test hooks ----
// The file calls writeRawFile makes (null restores the file manager's).
struct SRawFileCalls {
  SceUID (*open)(const char* path, int flags, SceMode mode);
  int (*write)(SceUID fd, const void* data, SceSize size);
  int (*close)(SceUID fd);
  int (*remove)(const char* path);
};
void setRawFileCalls(const SRawFileCalls* calls);

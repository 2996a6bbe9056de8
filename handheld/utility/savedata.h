// The save-data utility: saves, loads, deletes and measures a program's save
// data on the memory stick, in "<ms>/PSP/SAVEDATA/<game name><save name>/":
// the data file (named by the caller), the icon and picture files the caller
// gives, and "SAVEINFO.BIN" (titles, detail, the data file's size and check
// value). Nothing is encrypted: the key is ignored.
//
// Run like every utility dialog (savedata_dialog.h): InitStart, then Update
// once a frame while the status is visible; the work is done by the last
// update, which writes the result into the block's header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "handheld/types.h"
#include "handheld/utility/savedata_dialog.h"

constexpr int SCE_UTILITY_SAVEDATA_AUTOLOAD = 0;
constexpr int SCE_UTILITY_SAVEDATA_AUTOSAVE = 1;
constexpr int SCE_UTILITY_SAVEDATA_LOAD = 2;        // the player confirms
constexpr int SCE_UTILITY_SAVEDATA_SAVE = 3;        // the player confirms
constexpr int SCE_UTILITY_SAVEDATA_LISTDELETE = 7;  // the player picks saves to delete
constexpr int SCE_UTILITY_SAVEDATA_SIZES = 8;       // measures, changes nothing

struct SceUtilitySavedataFileData {
  void* buffer;
  SceSize bufferSize;
  SceSize size;  // bytes of the file (save: given; load: read)
  int reserved;
};

struct SceUtilitySavedataSfoParam {
  char title[128];
  char savedataTitle[128];
  char detail[1024];
  uint8_t parentalLevel;
  uint8_t reserved[3];
};

struct SceUtilitySavedataNewData {
  int reserved[2];
  SceUtilitySavedataFileData icon0;
  const char* title;
};

// Mode 8 results. Sizes count 32 KiB clusters; texts are like "96 KB".
struct SceUtilitySavedataMsFreeInfo {
  int clusterSize;
  int freeClusters;
  int freeSpaceKB;
  char freeSpaceText[8];
};
// The caller names a save (game name and save name); the utility fills in
// what it takes now (0 when it does not exist).
struct SceUtilitySavedataMsDataInfo {
  char gameName[13];
  char reserved[3];
  char saveName[20];
  int usedClusters;
  int usedSpaceKB;
  char usedSpaceText[8];
};
// What the save described by the block would take.
struct SceUtilitySavedataUsedDataInfo {
  int usedClusters;
  int usedSpaceKB;
  char usedSpaceText[8];
};
// Further files a size query counts, by size alone.
struct SceUtilitySavedataSizeEntry {
  uint64_t size;
  char name[16];
};

struct SceUtilitySavedataParam {
  SceUtilityDialogCommon base;
  int mode;
  int bind;
  int overwrite;
  char gameName[13];  // upper-case letters and digits
  char reserved0[3];
  char saveName[20];  // letters, digits, '_' and '-'
  char (*saveNameList)[20];
  char fileName[13];  // the data file: letters, digits, '_', '-' and '.'
  char reserved1[3];
  void* dataBuf;
  SceSize dataBufSize;
  SceSize dataSize;  // save: bytes to write; load: bytes copied
  SceUtilitySavedataSfoParam sfoParam;
  SceUtilitySavedataFileData icon0File;
  SceUtilitySavedataFileData icon1File;
  SceUtilitySavedataFileData pic1File;
  SceUtilitySavedataFileData snd0File;
  SceUtilitySavedataNewData* newData;
  int focus;
  int abortStatus;  // not 0 when the player backed out
  SceUtilitySavedataMsFreeInfo* msFree;
  SceUtilitySavedataMsDataInfo* msData;
  SceUtilitySavedataUsedDataInfo* utilityData;
  uint8_t key[16];
  int secureVersion;
  int multiStatus;
  const SceUtilitySavedataSizeEntry* sizeEntries;
  int sizeEntryCount;
};

// The size the header must give: the block's size on the handheld, which names
// this layout (host pointers make the host's record larger).
constexpr SceSize kSavedataParamSize = 1536;

// Result codes (the header's result).
constexpr int SCE_SAVEDATA_LOAD_NO_MS = static_cast<int>(0x80110301u);
constexpr int SCE_SAVEDATA_LOAD_EJECTED = static_cast<int>(0x80110302u);
constexpr int SCE_SAVEDATA_LOAD_ACCESS = static_cast<int>(0x80110305u);
constexpr int SCE_SAVEDATA_LOAD_BROKEN = static_cast<int>(0x80110306u);  // damaged save data
constexpr int SCE_SAVEDATA_LOAD_NO_DATA = static_cast<int>(0x80110307u);
constexpr int SCE_SAVEDATA_DELETE_NO_MS = static_cast<int>(0x80110341u);
constexpr int SCE_SAVEDATA_DELETE_ACCESS = static_cast<int>(0x80110345u);
constexpr int SCE_SAVEDATA_DELETE_NO_DATA = static_cast<int>(0x80110347u);
constexpr int SCE_SAVEDATA_SAVE_NO_MS = static_cast<int>(0x80110381u);
constexpr int SCE_SAVEDATA_SAVE_EJECTED = static_cast<int>(0x80110382u);
constexpr int SCE_SAVEDATA_SAVE_NO_SPACE = static_cast<int>(0x80110383u);
constexpr int SCE_SAVEDATA_SAVE_ACCESS = static_cast<int>(0x80110385u);
constexpr int SCE_SAVEDATA_SIZES_NO_MS = static_cast<int>(0x801103C1u);
constexpr int SCE_SAVEDATA_SIZES_EJECTED = static_cast<int>(0x801103C2u);
constexpr int SCE_SAVEDATA_SIZES_NO_DATA = static_cast<int>(0x801103C7u);

// 0, or kUtilityBusy while a save-data dialog runs, kUtilityBadParam for a
// block of another size, an unknown mode or a name that is not allowed.
int sceUtilitySavedataInitStart(SceUtilitySavedataParam* params);
int sceUtilitySavedataGetStatus();
int sceUtilitySavedataUpdate(int animationSpeed);
int sceUtilitySavedataShutdownStart();

namespace hh::utility {

constexpr int kClusterSize = 32768;
constexpr const char* kSaveInfoName = "SAVEINFO.BIN";

// The folder of a save, as a memory-stick path ("ms0:/PSP/SAVEDATA/...").
std::string saveFolder(const char* gameName, const char* saveName);

// ---- test hooks ----
// Free bytes the memory stick reports; -1 (the default) asks the host's file
// system.
void setMemoryStickFreeBytes(int64_t bytes);
// The player backs out of the next `count` dialogs that ask them (load, save
// and the delete list; the automatic modes ask nothing).
void setSavedataCancels(int count);
// The save folder (the name under SAVEDATA) the player deletes from the delete
// list; empty: the player backs out of the list.
void setSavedataDeleteChoice(const std::string& folderName);
// Takes the memory stick out once the next dialog has started.
void setSavedataEjectDuringRun(bool eject);
// Runs since start (each InitStart that was accepted).
int savedataRuns();
// Back to the defaults; a running dialog is dropped.
void resetSavedata();

}  // namespace hh::utility

// Saving, loading and deleting the profile through the save-data utility, and the stick checks.
#include "engine/psp/savedata.h"

#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/graphics/fontcache_screen.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/psp/dialogs.h"
#include "handheld/io/io.h"
#include "handheld/kernel/kernel.h"

namespace {

constexpr int kNoStickCode = static_cast<int>(0x80010013u);
constexpr int kExistsCode = static_cast<int>(0x80010011u);
constexpr int kNotFoundCode = static_cast<int>(0x80010002u);
constexpr int kBusyCode = static_cast<int>(0x8001001Cu);
constexpr const char* kNoStickText = "Please insert a memory stick (non-compliant message)";

// The build's save-data key. The utility here does not encrypt, but the block
// carries it as on the handheld; it is never logged.
constexpr uint8_t kSaveDataKey[16] = {0x4B, 0x5A, 0x36, 0x21, 0x9E, 0x03, 0x71, 0xC4,
                                      0x58, 0xB2, 0x0D, 0xE7, 0x36, 0x95, 0x2A, 0xF1};

// Written only when a space check finds too little room or no stick, and not cleared on success.
// Its text is therefore current only right after kSaveNotEnoughSpace or kSaveNoMemoryStick.
char gSaveSpaceText[128];

// The order must match the members of SRawFileCalls. Only writeRawFile goes through this table;
// making folders, the stick query and the file status check call the system directly.
const SRawFileCalls kFileManager = {sceIoOpen, sceIoWrite, sceIoClose, sceIoRemove};
const SRawFileCalls* gRawFiles = &kFileManager;

void stopSound(bool stop) {
  if (platformServices().stopSoundOutput) platformServices().stopSoundOutput(stop);
}
void startSound(bool start) {
  if (platformServices().startSoundOutput) platformServices().startSoundOutput(start);
}

// Cuts text to size - 1 characters and always terminates it, so size must be at least 1. An 8-byte
// field keeps seven characters; a shorter text has the rest of its field zeroed. Null is stored as
// an empty text.
void copyField(char* out, size_t size, const char* text) {
  if (!text) text = "";
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

// Clears the whole block, so it must come before anything else that fills it. The zeroes matter
// later: abortStatus and base.result are read after the run, and file records left unset have to
// read as absent.
void fillCommon(SaveDataParams& p, int mode) {
  std::memset(&p, 0, sizeof p);
  p.base.size = kSavedataParamSize;
  setDialogLanguage(&p.base);
  p.base.confirmButton = 1;
  // Thread priorities for the utility; a lower number is more urgent on this platform.
  p.base.graphicsThread = 16;
  p.base.accessThread = 17;
  p.base.fontThread = 18;
  p.base.soundThread = 19;
  p.mode = mode;
}

// The title serves both as the data file's name and as the title shown, and saveName picks the
// save. A load therefore finds only what was saved under the same title and saveName.
void fillSave(SaveDataParams& p, const char* title, const char* saveName) {
  copyField(p.gameName, sizeof p.gameName, kSaveGameName);
  copyField(p.saveName, sizeof p.saveName, saveName);
  copyField(p.fileName, sizeof p.fileName, title);
  copyField(p.sfoParam.title, sizeof p.sfoParam.title, lookupMessage("RIVETRUN Omnibus"));
  copyField(p.sfoParam.savedataTitle, sizeof p.sfoParam.savedataTitle, title);
  p.sfoParam.parentalLevel = 5;
  p.focus = 6;
  std::memcpy(p.key, kSaveDataKey, sizeof p.key);
  p.secureVersion = 0;
}

// The caller's files, read whole into heap buffers for the utility.
struct SaveFiles {
  // The parameter block points into these buffers, so this object must live until runSaveUtility
  // has returned. Slots of files that were not loaded stay null and reach heapFree as null.
  void* buffers[4] = {};
  ~SaveFiles() {
    for (void* b : buffers) heapFree(b);
  }
};

// False for a null info, a failed open, an empty file, no memory or a short read; in each case the
// record stays zeroed, which marks the file as absent. On success the buffer belongs to the
// SaveFiles slot, and the record only points to it.
bool loadSaveFile(const SFileInfo* info, SceUtilitySavedataFileData& record, void*& buffer) {
  record = SceUtilitySavedataFileData{};
  if (!info) return false;
  SFileInfo file = *info;  // the open notes its handle in the record
  CInStreamRawFile stream;
  if (!stream.openInfo(file, 1)) return false;
  const int32_t size = stream.size();
  // An empty file takes the same way out as a failed allocation, so the message below can appear
  // for either.
  buffer = size > 0 ? heapAllocAligned(64, static_cast<size_t>(size)) : nullptr;
  if (!buffer) {
    debugPrintf("unable to allocate memory for %s\n", info->name);
    return false;
  }
  // A file that reads short is not handed over half.
  if (stream.read(buffer, size) != size) {
    heapFree(buffer);
    buffer = nullptr;
    return false;
  }
  record.buffer = buffer;
  record.bufferSize = record.size = static_cast<SceSize>(size);
  return true;
}

// Only icon0 decides the result. The other three are optional: one that can't be loaded leaves a
// zeroed record, and the save goes on without it.
bool loadFiles(SaveDataParams& p, SaveFiles& files, const SFileInfo* icon0, const SFileInfo* icon1,
               const SFileInfo* pic1, const SFileInfo* snd0) {
  const bool haveIcon = loadSaveFile(icon0, p.icon0File, files.buffers[0]);
  loadSaveFile(icon1, p.icon1File, files.buffers[1]);
  loadSaveFile(pic1, p.pic1File, files.buffers[2]);
  loadSaveFile(snd0, p.snd0File, files.buffers[3]);
  return haveIcon;
}

// Gives two separate answers: a negative return means the query itself failed, while answer tells
// whether a stick is in. It is zeroed first, so it never holds stray stack data.
int queryMemoryStick(uint32_t& answer) {
  answer = 0;
  return sceIoDevctl("fatms0:", kDevctlMemoryStickInserted, nullptr, 0, &answer, sizeof answer);
}

struct SizeRecords {
  SceUtilitySavedataMsFreeInfo free{};
  SceUtilitySavedataMsDataInfo existing{};
  SceUtilitySavedataUsedDataInfo needed{};
};

// The block keeps pointers into r, so r must outlive the utility run. Only the existing record
// carries input, the save whose present size is wanted; the results are read from all three
// afterwards.
void attach(SaveDataParams& p, SizeRecords& r, const char* existingSaveName) {
  copyField(r.existing.gameName, sizeof r.existing.gameName, kSaveGameName);
  copyField(r.existing.saveName, sizeof r.existing.saveName, existingSaveName);
  p.msFree = &r.free;
  p.msData = &r.existing;
  p.utilityData = &r.needed;
}

void setSpaceText(const char* text) { copyField(gSaveSpaceText, sizeof gSaveSpaceText, text); }

}  // namespace

const char* getSaveSpaceText() { return gSaveSpaceText; }

// The table is kept by pointer and not copied, so it must stay valid while in use. Null brings
// back the system's own calls.
void setRawFileCalls(const SRawFileCalls* calls) { gRawFiles = calls ? calls : &kFileManager; }

// Drives the utility from start to full stop and blocks meanwhile. A negative return means that it
// did not start, or that its shutdown call failed; how the operation itself went is in
// params->base.result and params->abortStatus. params must stay in place until this returns, since
// the utility works on it throughout.
int runSaveUtility(SaveDataParams* params, bool drawFrames) {
  int rc = sceUtilitySavedataInitStart(params);
  if (rc < 0) {
    debugPrintf("Failure on utility init start: 0x%x\n", static_cast<unsigned>(rc));
    return rc;
  }
  while (sceUtilitySavedataGetStatus() == SCE_UTILITY_STATUS_STARTING) sceKernelDelayThreadCB(100);
  CPlatformScreen& screen = platformScreen();
  // The utility advances only through its update call, once per turn of this loop. With drawFrames
  // the call sits inside an open frame, so that the dialog is drawn over a cleared screen; the two
  // size queries pass false and leave the screen alone.
  while (sceUtilitySavedataGetStatus() == SCE_UTILITY_STATUS_VISIBLE) {
    if (drawFrames) {
      screen.clearColourBuffer(screen.colour());
      screen.beginRenderToTexture(nullptr);
    }
    sceUtilitySavedataUpdate(1);
    if (drawFrames) {
      screen.endRenderToTexture();
      screen.selectRenderTexture(0);
      screen.toggle();
    }
  }
  // Shutdown is only requested here. The wait for the NONE status that follows keeps the caller
  // from freeing buffers or starting another utility while this one is still closing.
  rc = sceUtilitySavedataShutdownStart();
  while (sceUtilitySavedataGetStatus() != SCE_UTILITY_STATUS_NONE) sceKernelDelayThreadCB(100);
  return rc;
}

// Returns kSaveNoIcon when icon0 can't be loaded, the negative code when the utility fails to run,
// the abort status when the user declines a retry, and otherwise the utility's own result.
int saveWithUtility(const void* data, int size, const char* title, const char* detail, const char* saveName,
                    const SFileInfo* icon0, const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0,
                    bool soundAlreadyStopped) {
  // With soundAlreadyStopped the caller owns the sound, and it is neither stopped here nor started
  // again at the end.
  if (!soundAlreadyStopped) {
    stopSound(true);
    sceKernelDelayThreadCB(1000);
  }
  SaveDataParams p;
  int result = 0;
  // Each attempt builds everything afresh: fillCommon wipes the old results, and the files are
  // read again because their buffers are freed at the end of every pass.
  for (bool retry = true; retry;) {
    retry = false;
    fillCommon(p, SCE_UTILITY_SAVEDATA_SAVE);
    fillSave(p, title, saveName);
    if (detail) copyField(p.sfoParam.detail, sizeof p.sfoParam.detail, detail);
    p.dataBuf = const_cast<void*>(data);
    p.dataBufSize = p.dataSize = static_cast<SceSize>(size > 0 ? size : 0);
    SaveFiles files;
    SceUtilitySavedataNewData newData{};
    if (!loadFiles(p, files, icon0, icon1, pic1, snd0)) {
      debugPrintf("icon0 must be specified (or we're out of memory)\n");
      result = kSaveNoIcon;
      // A break and not a return, so that the sound is still started again below.
      break;
    }
    newData.icon0 = p.icon0File;
    // Stored as a pointer, unlike the titles that fillSave copies, so the caller's text must last
    // through the run.
    newData.title = title;
    p.newData = &newData;
    const int rc = runSaveUtility(&p, true);
    if (rc < 0) {
      debugPrintf("Error running the save utility\n");
      result = rc;
    } else if (p.abortStatus == 0) {
      result = p.base.result;
    } else {
      result = p.base.result;
      // The question comes only after an abort. An error code without an abort goes straight back
      // to the caller.
      if (runYesNoDialog(lookupMessage("Saving failed. Retry?")))
        retry = true;
      else
        result = p.abortStatus;
    }
  }
  if (!soundAlreadyStopped) {
    startSound(true);
    sceKernelDelayThreadCB(1000);
  }
  debugPrintf("Save utility returning 0x%x\n param.abortedstatus 0x%x param.base.result 0x%x\n",
              static_cast<unsigned>(result), static_cast<unsigned>(p.abortStatus),
              static_cast<unsigned>(p.base.result));
  return result;
}

// Returns 0 when loaded, the negative code when the utility fails to run, and -1 for an abort or
// any other error. Only an automatic load can also give kLoadStickTrouble or kLoadNothingToLoad.
int loadWithUtility(void* buffer, int size, const char* title, const char* saveName, bool autoLoad) {
  stopSound(false);
  stopSound(true);
  SaveDataParams p;
  fillCommon(p, autoLoad ? SCE_UTILITY_SAVEDATA_AUTOLOAD : SCE_UTILITY_SAVEDATA_LOAD);
  fillSave(p, title, saveName);
  // Cleared beforehand so that the caller's old contents can't pass for loaded data when the load
  // fails.
  if (buffer && size > 0) std::memset(buffer, 0, static_cast<size_t>(size));
  p.dataBuf = buffer;
  p.dataBufSize = p.dataSize = static_cast<SceSize>(buffer && size > 0 ? size : 0);

  int result;
  const int rc = runSaveUtility(&p, true);
  if (rc < 0) {
    debugPrintf("Error running the load utility\n");
    // Only an automatic load shows an error dialog here; a plain load leaves it to the caller to
    // act on the code. Sound output is switched on around the dialog and off again after it.
    if (autoLoad) {
      startSound(false);
      char text[128];
      std::snprintf(text, sizeof text, lookupMessage("An error occurred running the load utility (%x)"),
                    static_cast<unsigned>(rc));
      runErrorDialog(rc, text);
      stopSound(false);
    }
    result = rc;
  } else {
    const unsigned code = static_cast<unsigned>(p.base.result);
    // Tested before the abort status, so these codes keep their meaning even if the run also
    // counts as aborted. A plain load with 0x80110307 falls through to -1.
    if (autoLoad && (code == 0x80110302u || code == 0x80110305u)) {
      result = kLoadStickTrouble;
    } else if (autoLoad && (code == 0x80110301u || code == 0x80110307u)) {
      result = kLoadNothingToLoad;
    } else if (p.abortStatus != 0) {
      debugPrintf("loading was aborted\n");
      result = -1;
    } else if (code == 0 || code == 2) {
      result = 0;
    } else {
      debugPrintf("An error occurred during load 0x%x\n", code);
      result = -1;
    }
  }
  sceKernelDelayThreadCB(1000);
  startSound(true);
  return result;
}

// As in saveWithUtility, a caller that has already stopped the sound also starts it again itself.
void deleteWithUtility(bool soundAlreadyStopped) {
  if (!soundAlreadyStopped) stopSound(true);
  SaveDataParams p;
  fillCommon(p, SCE_UTILITY_SAVEDATA_LISTDELETE);
  runSaveUtility(&p, true);
  debugPrintf("Delete files utility complete\n");
  if (!soundAlreadyStopped) {
    sceKernelDelayThreadCB(1000);
    startSound(true);
    sceKernelDelayThreadCB(1000);
  }
}

// Returns 0 only for a file that exists and has contents; a missing or empty one gives -1. If the
// stick query fails, the user sees a dialog and the caller gets that query's code.
int pspCheckForData(const char* directory, const char* fileName) {
  uint32_t answer;
  const int query = queryMemoryStick(answer);
  if (query < 0) {
    char text[128];
    std::snprintf(text, sizeof text, lookupMessage("An error occurred while checking memory stick (%x)."),
                  static_cast<unsigned>(query));
    runErrorDialog(query, text);
    return query;
  }
  char path[600];
  std::snprintf(path, sizeof path, "fatms0:/%s/%s", directory, fileName);
  SceIoStat st{};
  const int rc = sceIoGetstat(path, &st);
  if (rc >= 0 && st.st_size > 0) return 0;
  debugPrintf("pspCheckForData: error 0x%x while checking stat on %s\n", static_cast<unsigned>(rc), path);
  return -1;
}

// Returns 0 when the save fits. The files are loaded although nothing is written, because their
// sizes are part of the space the utility works out.
int checkSaveSpace(const char* title, const char* detail, const char* saveName, const SFileInfo* icon0,
                   const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0, int dataSize) {
  stopSound(true);
  SaveDataParams p;
  fillCommon(p, SCE_UTILITY_SAVEDATA_SIZES);
  fillSave(p, title, saveName);
  if (detail) copyField(p.sfoParam.detail, sizeof p.sfoParam.detail, detail);
  p.dataBufSize = p.dataSize = static_cast<SceSize>(dataSize > 0 ? dataSize : 0);
  SizeRecords sizes;
  attach(p, sizes, saveName);
  int result;
  {
    SaveFiles files;
    if (!loadFiles(p, files, icon0, icon1, pic1, snd0)) {
      debugPrintf("icon0 must be specified (or we're out of memory)\n");
      result = kSaveNoIcon;
    } else {
      const int rc = runSaveUtility(&p, false);
      const int needed = sizes.needed.usedClusters, free = sizes.free.freeClusters;
      const unsigned code = static_cast<unsigned>(p.base.result);
      if (rc < 0) {
        // The utility never ran: its zeroed records prove nothing about space.
        result = rc;
      } else if (code == 0x801103C7u) {
        result = 0;
        if (needed >= free) {
          setSpaceText(sizes.needed.usedSpaceText);
          debugPrintf("BLAH1 %d %d\n", free, needed);
          result = kSaveNotEnoughSpace;
        }
      } else if (code == 0x801103C1u || code == 0x801103C2u) {
        setSpaceText(kNoStickText);
        result = kSaveNoMemoryStick;
      } else if (code == 0) {
        // An existing save's clusters are credited, since the new save replaces it. With 40
        // needed, 30 free and 15 existing, 40 is below 45 and the save fits. At exactly 45 needed
        // it is refused, so at least one cluster stays over.
        result = 0;
        if (needed >= free + sizes.existing.usedClusters) {
          setSpaceText(sizes.needed.usedSpaceText);
          debugPrintf("BLAH2 %d %d\n", free, needed);
          result = kSaveNotEnoughSpace;
        }
      } else {
        result = rc;
      }
    }
  }
  startSound(true);
  return result;
}

// Writes a new file and never replaces one: a file already there gives kExistsCode. Returns 0 on
// success. errorText is filled only when making the folder, opening, writing or closing fails, so
// for other codes the caller must go by the return value.
int writeRawFile(const char* directory, const char* file, const void* data, int size, char* errorText,
                 int errorLength) {
  char scratch[256];
  if (!errorText || errorLength <= 0) {
    errorText = scratch;
    errorLength = sizeof scratch;
  }
  uint32_t answer;
  // Only a query that worked and answered something other than 1 ends here. If the query itself
  // fails, the later steps are left to find out whether the stick is usable.
  if (queryMemoryStick(answer) >= 0 && answer != 1) return kNoStickCode;

  // One call makes one level, so the parents of folders such as PICTURE/x have to come first.
  // Their results are ignored, as they usually exist already.
  sceIoMkdir("fatms0:/PICTURE", 0777);
  sceIoMkdir("fatms0:/MUSIC", 0777);
  char folder[300];
  std::snprintf(folder, sizeof folder, "fatms0:/%s", directory);
  int rc = sceIoMkdir(folder, 0777);
  // An existing folder is the normal case. The other two codes are let through as well; if the
  // folder really can't be used, the open for writing reports it.
  if (rc < 0 && rc != kExistsCode && rc != kNotFoundCode && rc != kBusyCode) {
    std::snprintf(errorText, static_cast<size_t>(errorLength), "Could not create directory %s for writing", folder);
    debugPrintf("errMsg: %s\n", errorText);
    debugPrintf("error code is 0x%x\n", static_cast<unsigned>(rc));
    return rc;
  }

  char path[600];
  std::snprintf(path, sizeof path, "fatms0:/%s/%s", directory, file);
  // An open that succeeds is the test for an existing file; the handle is closed again without
  // reading.
  SceUID fd = gRawFiles->open(path, 0x2000001, 0);
  if (fd >= 0) {
    debugPrintf(
        "Found file that we were going to write. Ergo, we cannot write it, because we do not overwrite raw "
        "files.\n");
    gRawFiles->close(fd);
    return kExistsCode;
  }
  debugPrintf("Could not open file raw for reading; will continue as normal.\n");

  stopSound(true);
  // Every way out from here starts the sound again.
  struct SoundBack {
    ~SoundBack() { startSound(true); }
  } soundBack;

  SaveDataParams p;
  fillCommon(p, SCE_UTILITY_SAVEDATA_SIZES);
  fillSave(p, file, directory);
  copyField(p.sfoParam.detail, sizeof p.sfoParam.detail, "No detail needed");
  // Describes the file to the size query by length alone; no contents are handed over. The block
  // points to this local, so it must live until the run ends.
  SceUtilitySavedataSizeEntry entry{};
  entry.size = static_cast<uint64_t>(size > 0 ? size : 0);
  copyField(entry.name, sizeof entry.name, "RAWFILE");
  p.sizeEntries = &entry;
  p.sizeEntryCount = 1;
  SizeRecords sizes;
  attach(p, sizes, "temp");
  rc = runSaveUtility(&p, false);
  if (rc < 0) {
    debugPrintf("Error running the save utility\n");
    return rc;
  }
  const int needed = sizes.needed.usedClusters, free = sizes.free.freeClusters;
  const unsigned code = static_cast<unsigned>(p.base.result);
  // Uses the same comparisons as checkSaveSpace. A code that matches none of the branches does not
  // stop the write, and the file calls below then decide the outcome.
  if (code == 0) {
    if (needed >= free + sizes.existing.usedClusters) {
      setSpaceText(sizes.needed.usedSpaceText);
      debugPrintf("BLAH2 %d %d\n", free, needed);
      return kSaveNotEnoughSpace;
    }
  } else if (code == 0x801103C1u || code == 0x801103C2u) {
    debugPrintf("We probably trapped this earlier.\n");
    setSpaceText(kNoStickText);
    return kSaveNoMemoryStick;
  } else if (code == 0x801103C7u) {
    if (needed >= free) {
      setSpaceText(sizes.needed.usedSpaceText);
      debugPrintf("BLAH1 %d %d\n", free, needed);
      debugPrintf("sizeNeededString: %s\n", sizes.needed.usedSpaceText);
      debugPrintf("checkString: %s\n", sizes.existing.usedSpaceText);
      debugPrintf("utilityString: %s\n", sizes.free.freeSpaceText);
      return kSaveNotEnoughSpace;
    }
    debugPrintf("By cluster sizes, we should be OK. We might not be, though...\n");
    debugPrintf("msFreeCluster is %d, cluster is %d\n", free, sizes.free.clusterSize);
  }

  fd = gRawFiles->open(path, 0x2000A02, 0777);
  if (fd < 0) {
    std::snprintf(errorText, static_cast<size_t>(errorLength), "Could not open %s for writing", path);
    return fd;
  }
  const SceSize bytes = static_cast<SceSize>(size > 0 ? size : 0);
  // For a size of zero or less nothing is written and data is not touched, which leaves an empty
  // file.
  int written = bytes ? gRawFiles->write(fd, data, bytes) : 0;
  // A short write loses the end of the file as surely as a failed one.
  if (written >= 0 && static_cast<SceSize>(written) != bytes) written = hh::err::kIoFailed;
  if (written < 0) {
    std::snprintf(errorText, static_cast<size_t>(errorLength), "Error writing %s.", path);
    gRawFiles->close(fd);
    // A partial file must not stay behind: besides being incomplete, it would make the next
    // attempt under this name end with kExistsCode.
    gRawFiles->remove(path);
    return written;
  }
  rc = gRawFiles->close(fd);
  if (rc < 0) {
    // The file is gone, so the call has failed: say so.
    gRawFiles->remove(path);
    std::snprintf(errorText, static_cast<size_t>(errorLength), "Could not close %s.\n", path);
    return rc;
  }
  return 0;
}

// Needed before the first update. The start value is 0, so leading zero bytes leave the checksum
// at 0.
void saveCrcStart(uint32_t* value) { *value = 0; }

// Works through each byte from its top bit and applies no final step, so data fed in pieces gives
// the same value as in one call. From 0, the byte 0x01 becomes 0x01000000, reaches 0x80000000
// after seven shifts, and the eighth turns it into 0x04C11DB7. A size of zero or less changes
// nothing.
void saveCrcUpdate(uint32_t* value, const void* data, int size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t crc = *value;
  for (int i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  *value = crc;
}

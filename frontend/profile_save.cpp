// The profile on the memory stick, through the system's save utility.
#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/psp/dialogs.h"
#include "engine/psp/savedata.h"
#include "engine/sound/psp_sound_device.h"
#include "frontend/profile.h"

namespace {

constexpr const char* kSaveName = "Progress";
constexpr const char* kDataFile = "PROFILE";
// This path ends in kSaveName, and profileSaveExists looks in it for kDataFile, so the three
// constants have to change together.
constexpr const char* kSaveDirectory = "PSP/SAVEDATA/KRTP77031Progress";
constexpr const char* kSaveFolder = "forsave";

constexpr ProfileStorage engineStorage() {
  ProfileStorage storage;
  storage.saveWithUtility = saveWithUtility;
  storage.loadWithUtility = loadWithUtility;
  storage.deleteWithUtility = deleteWithUtility;
  storage.checkForData = pspCheckForData;
  storage.runYesNoDialog = runYesNoDialog;
  storage.stopSoundOutput = stopSoundOutput;
  storage.startSoundOutput = startSoundOutput;
  return storage;
}

// The table is filled in at compile time, so a save or load started from another file's static
// constructor already finds the engine's entries.
constinit ProfileStorage gStorage = engineStorage();

void stopSound() {
  if (gStorage.stopSoundOutput) gStorage.stopSoundOutput(true);
}
void startSound() {
  if (gStorage.startSoundOutput) gStorage.startSoundOutput(true);
}

// The record is cleared first because getFileInfo takes the name to look up from the same record
// it fills. False covers both a path that could not be joined and a file that was not found.
bool findSaveFile(SFileInfo& info, const char* name) {
  info = SFileInfo{};
  return joinPath(info.name, sizeof info.name, kSaveFolder, name) && getFileInfo(info);
}

}  // namespace

// The whole table is replaced, not merged: an entry left null in storage stays null and does not
// fall back to the engine's.
void setProfileStorage(const ProfileStorage& storage) { gStorage = storage; }
void useEngineProfileStorage() { gStorage = engineStorage(); }

int32_t saveProfileToMemoryStick() {
  char* buffer = static_cast<char*>(heapAlloc(kProfileBufferSize));
  if (!buffer) {
    debugPrintf("Not enough memory to save!\n");
    return -1;
  }
  // This is tested before the sound is stopped, so only the block has to be given back here. Every
  // exit further down must also restart the sound.
  if (!gStorage.saveWithUtility) {
    debugPrintf("saveProfileToMemoryStick - no save utility\n");
    heapFree(buffer);
    return -1;
  }
  stopSound();
  int32_t result = 0;
  // Only a full memory stick followed by a yes leads to another pass. Each pass writes the text
  // afresh and looks up the pictures again.
  for (;;) {
    // A text that does not fit whole with its terminator is not saved cut.
    if (writeProfileToBuffer(buffer, kProfileBufferSize) < 0) {
      heapFree(buffer);
      debugPrintf("Error trying to save!\n");
      startSound();
      return -2;
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "Tokens: %d\n", gPlayerProfile.getTokens());
    SFileInfo icon, picture;
    bool haveIcon = findSaveFile(icon, "icon.png");
    if (!haveIcon) debugPrintf("Could not get file info for icon0!!!!\n");
    bool havePicture = findSaveFile(picture, "pic1.png");
    // The whole block goes out, not just the text's length; the zeros behind the text fill the
    // rest, and the load asks for the same size. A picture that was not found is passed as null
    // and does not stop the save. The final true tells the utility that the sound is already off.
    result =
        gStorage.saveWithUtility(buffer, kProfileBufferSize, kDataFile, detail, kSaveName, haveIcon ? &icon : nullptr,
                                 nullptr, havePicture ? &picture : nullptr, nullptr, true);
    if (result != kSaveNoSpace) break;
    // Declining to make space hands the utility's answer to the caller, which
    // decides whether to ask again.
    bool yes = gStorage.runYesNoDialog &&
               gStorage.runYesNoDialog(lookupMessage("Do you wish to delete files to create space for this save?"));
    if (!yes) break;
    if (gStorage.deleteWithUtility) gStorage.deleteWithUtility(true);
  }
  startSound();
  heapFree(buffer);
  return result;
}

int32_t loadProfileFromMemoryStick(bool autoLoad) {
  char* buffer = static_cast<char*>(heapAlloc(kProfileBufferSize));
  if (!buffer) {
    debugPrintf("Not enough memory to load!\n");
    return -1;
  }
  // The stream below spans the whole block, so whatever the utility leaves unfilled must read as
  // zeros and not as old heap contents.
  std::memset(buffer, 0, kProfileBufferSize);
  int result = gStorage.loadWithUtility
                   ? gStorage.loadWithUtility(buffer, kProfileBufferSize, kDataFile, kSaveName, autoLoad)
                   : -1;
  if (result < 0) {
    debugPrintf("Could not load data from mem stick %d\n", result);
    heapFree(buffer);
    // -101 counts as success with the profile left as it was, and -901 is passed on. Any other
    // failure becomes -2, including the -1 used when there is no load utility.
    return result == -101 ? 0 : result == -901 ? -901 : -2;
  }
  int32_t read;
  {
    // The inner scope ends the stream before the block it reads from is freed.
    CInStreamMemory in(buffer, kProfileBufferSize);
    read = gPlayerProfile.load(&in, true);
  }
  heapFree(buffer);
  // The different negative codes of load all become -3. The profile is then unchanged, because
  // load applies nothing unless every read succeeds.
  if (read != 0) return -3;
  debugPrintf("load successful.\n");
  return 0;
}

bool profileSaveExists() { return gStorage.checkForData && gStorage.checkForData(kSaveDirectory, kDataFile) >= 0; }

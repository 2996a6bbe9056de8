// Describing a file for reading through the registered lookup hooks and the disc.
#include "engine/platform/filelookup.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/paths.h"
#include "handheld/io/io.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"

// The program runs with the disc forced (the start-up sets it again).
uint8_t forceDiscFiles = 1;
// Lets getDiscFileInfo try statFallbackFile after the disc; that function returns 0, so setting
// this changes no result.
uint8_t useFallbackFileInfo = 0;

namespace {
constexpr const char* kSite = "engine/base/dosio";
constexpr int kMaxHooks = 5;
constexpr int kStatRetries = 8;

GetFileInfoHook gHooks[kMaxHooks];
int gHookCount = 0;

// Describes a file that stands alone: its data starts at 0 and its stored and full sizes are
// equal. The mapped path has to fit info.path, since the copy isn't bounded here.
void fillFromStat(SFileInfo& info, const char* mapped, const SceIoStat& st) {
  std::memcpy(info.path, mapped, std::strlen(mapped) + 1);
  info.dataOffset = 0;
  info.storedSize = info.size = static_cast<uint32_t>(st.st_size);
  info.compression = info.inArchive = info.platformWord = info.archivePlatformWord = 0;
}

void copyName(char* out, const char* text) {
  size_t n = std::strlen(text);
  if (n > sizeof(SFileInfo::name) - 1) n = sizeof(SFileInfo::name) - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}
}  // namespace

void resetFileLookup() {
  gHookCount = 0;
  forceDiscFiles = 1;
  useFallbackFileInfo = 0;
}

// Hooks are asked in the order they were added, and a sixth one is fatal.
void addGetFileInfoHook(GetFileInfoHook hook) {
  if (gHookCount >= kMaxHooks) FATAL_ERROR(kSite, "addGetFileInfoHook - too many!");
  gHooks[gHookCount++] = hook;
}

void removeGetFileInfoHook(GetFileInfoHook hook) {
  for (int i = 0; i < gHookCount; ++i) {
    if (gHooks[i] == hook) {
      // Later hooks move down one place so that their order, and with it their precedence, is
      // kept. A hook added twice needs two removals.
      for (int j = i + 1; j < gHookCount; ++j) gHooks[j - 1] = gHooks[j];
      --gHookCount;
      return;
    }
  }
}

int getFileInfo(SFileInfo& info) {
  info.compression = 0;
  if (gHookCount > 0) {
    bool found = false;
    // The first hook that returns nonzero ends the search. Once any hook is registered the disc is
    // no longer asked directly, so a hook has to call getDiscFileInfo itself if it wants that.
    for (int i = 0; i < gHookCount && !found; ++i) found = gHooks[i](info) != 0;
    if (!found) return 0;
  } else if (!getDiscFileInfo(info)) {
    return 0;
  }
  // Uncompressed data takes as much room in memory as on the disc, so a hook need only set
  // storedSize.
  if (info.compression == 0) info.size = info.storedSize;
  return 1;
}

int getDiscFileInfo(SFileInfo& info) {
  if (!info.name[0]) return 0;
  if (asyncOnlyMode) {
    debugPrintf("**WARNING** You are hitting the disk syncronously\n");
    debugPrintf("**WARNING** Querying for file info for %s\n", info.name);
  }
  if (forceDiscFiles && statDiscFile(info)) return 1;
  if (useFallbackFileInfo && statFallbackFile(info)) return 1;
  return 0;
}

int statDiscFile(SFileInfo& info) {
  if (!info.name[0]) return 0;
  char mapped[kPlatformPathSize];
  if (!toPlatformPath(mapped, info.name, 0)) return 0;
  SceIoStat st{};
  int errors = 0;
  for (;;) {
    // Waits for as long as no disc is present, then checks separately that the drive is ready,
    // since a disc can be present before it can be read.
    while (sceUmdCheckMedium() != 1) {
      sceUmdWaitDriveStatCB(PSP_UMD_READY, 1000);
      sceKernelDelayThreadCB(100);
      sceUmdCancelWaitDriveStat();
    }
    if (!(sceUmdGetDriveStat() & PSP_UMD_READY)) {
      sceKernelDelayThreadCB(100);
      continue;
    }
    int r = sceIoGetstat(mapped, &st);
    if (r == 0) break;
    // A missing file is a definite answer and isn't retried; other errors are, up to the eighth
    // with a disc present.
    if (r == hh::err::kFileNotFound || r == hh::err::kFileNotFoundDisc) return 0;
    debugPrintf("error reading file: 0x%x\n", static_cast<unsigned>(r));
    // A disc that keeps failing is given up on; one that is out is waited for.
    if (sceUmdCheckMedium() == 1 && ++errors >= kStatRetries) return 0;
  }
  fillFromStat(info, mapped, st);
  return 1;
}

int statFallbackFile(SFileInfo&) { return 0; }

// Maps the name with mode 2, to the fatms0 device, and asks once: there is no waiting or retrying
// as for the disc.
int statStickFile(SFileInfo& info) {
  if (!info.name[0]) return 0;
  char mapped[kPlatformPathSize];
  if (!toPlatformPath(mapped, info.name, 2)) return 0;
  SceIoStat st{};
  if (sceIoGetstat(mapped, &st) != 0) return 0;
  fillFromStat(info, mapped, st);
  return 1;
}

int getStagingFileInfo(SFileInfo& info) {
  char kept[sizeof info.name];
  // getDiscFileInfo reads its input from info.name, so each candidate is written there; the
  // caller's name is kept here and put back at the end, found or not.
  std::memcpy(kept, info.name, sizeof kept);
  kept[sizeof kept - 1] = '\0';
  char platform[kPlatformPathSize];
  joinPath(platform, sizeof platform, "editData\\staging", "PSP");
  // The order sets the precedence: a file in the platform folder hides one of the same name in
  // common or language.
  const char* directories[] = {platform, "editData\\staging\\common", "editData\\staging\\language"};
  bool found = false;
  for (const char* directory : directories) {
    char full[256];
    resolvePath(directory, kept, full);
    for (char* p = full; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    copyName(info.name, full);
    if (getDiscFileInfo(info)) {
      found = true;
      break;
    }
  }
  std::memcpy(info.name, kept, sizeof kept);
  return found ? 1 : 0;
}

// Returns the full size, not the stored one, or -1 when the path can't be joined or the lookup
// fails.
int32_t getFileSize(const char* directory, const char* name) {
  SFileInfo info{};
  if (!joinPath(info.name, sizeof info.name, directory, name)) return -1;
  if (!getFileInfo(info)) return -1;
  return static_cast<int32_t>(info.size);
}

// A result of 0 doesn't prove a failure: files described by fillFromStat carry 0 as well.
uint32_t getFilePlatformWord(const char* directory, const char* name) {
  SFileInfo info{};
  if (!joinPath(info.name, sizeof info.name, directory, name)) return 0;
  if (!getFileInfo(info)) return 0;
  return info.platformWord;
}

// Mode 0 maps "gfx\Tank.dat" to "disc0:/PSP_GAME/USRDIR/GFX/TANK.DAT", and mode 2 maps
// "Save\A.bin" to "fatms0:save/a.bin". A name that already starts with the device, in lower case,
// is copied unchanged. Any other mode, or a name too long for the buffer, gives 0.
int mapPlatformPath(char* out, const char* name, int mode) {
  if (!out || !name || (mode != 0 && mode != 2)) return 0;
  const char* device = mode == 0 ? "disc0" : "fatms0";
  char result[kPlatformPathSize];
  int n;
  if (std::strncmp(name, device, std::strlen(device)) == 0) {
    n = std::snprintf(result, sizeof result, "%s", name);
  } else {
    char copy[kPlatformPathSize];
    size_t length = std::strlen(name);
    if (length >= sizeof copy) return 0;
    for (size_t i = 0; i <= length; ++i) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      copy[i] = c == '\\' ? '/' : static_cast<char>(mode == 0 ? std::toupper(c) : std::tolower(c));
    }
    n = mode == 0 ? std::snprintf(result, sizeof result, "disc0:/PSP_GAME/USRDIR/%s", copy)
                  : std::snprintf(result, sizeof result, "fatms0:%s", copy);
  }
  if (n < 0 || n >= static_cast<int>(sizeof result)) return 0;
  // Written only after every check has passed, so out keeps its old content on failure.
  std::memcpy(out, result, static_cast<size_t>(n) + 1);
  return 1;
}

int toPlatformPath(char* out, const char* name, int mode) { return mapPlatformPath(out, name, mode); }

int parseOpenMode(const char* mode) {
  if (!mode || !*mode) return 0;
  // The plus may stand anywhere, so "r+b" and "rb+" both give 3, and a "b" has no effect. Every
  // recognised mode gives a nonzero value, which leaves 0 free to mean an invalid one.
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (std::tolower(static_cast<unsigned char>(mode[0]))) {
    case 'r': return plus ? 3 : 1;
    case 'w': return plus ? 0x603 : 0x602;
    case 'a': return plus ? 0x303 : 0x302;
    default: return 0;
  }
}

void initDosio() {}
void initFileLayer() {}

// The save-data utility on the memory stick.
#include "handheld/utility/savedata.h"

#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "handheld/io/faults.h"
#include "handheld/io/io.h"
#include "handheld/io/roots.h"

namespace hh::utility {
namespace {

// Runs one save-data dialog at a time on a parameter block the caller owns. InitStart checks the
// block and keeps its address in the single State, status reads move the dialog on to visible, and
// the third Update does the work and stores its outcome in the block's result. The mode picks the
// work: write a save folder, read one back against its description, delete one, or measure
// clusters. The dialog calls and test hooks hold State's mutex, so the helpers they call must not
// lock it again. The block must stay alive until that third Update has returned.
constexpr const char* kSaveRoot = "ms0:/PSP/SAVEDATA";
// A save file larger than this is not read at all: it cannot be ours.
constexpr SceSize kLargestSaveFile = 64u << 20;

// "SAVEINFO.BIN": what the utility needs to tell a whole save from a damaged one.
struct SaveInfo {
  // The struct goes to the stick byte for byte, so field order and sizes are the file format.
  // doLoad reports any other magic or version as broken.
  char magic[4];
  uint32_t version;
  char title[128];
  char savedataTitle[128];
  char detail[1024];
  uint32_t parentalLevel;
  char fileName[16];
  // Size and check value cover the data file alone, not the side files.
  uint32_t dataSize;
  uint32_t dataCrc;
};
// 8 + 128 + 128 + 1024 + 4 + 16 + 8 = 1316, so no padding gets into the file. doLoad requires this
// exact size.
static_assert(sizeof(SaveInfo) == 1316);
constexpr char kInfoMagic[4] = {'K', 'Z', 'S', 'I'};
constexpr uint32_t kInfoVersion = 1;

// Pairs a file name on the stick with the block member that describes it, through a pointer to
// member, so one loop can serve all side files.
struct SideFile {
  const char* name;
  SceUtilitySavedataFileData SceUtilitySavedataParam::*record;
};
// doSave, doLoad, neededClusters and validBlock all walk this table, so a new row is saved,
// loaded, counted and checked alike.
constexpr SideFile kSideFiles[] = {
    {"ICON0.PNG", &SceUtilitySavedataParam::icon0File},
    {"ICON1.PMF", &SceUtilitySavedataParam::icon1File},
    {"PIC1.PNG", &SceUtilitySavedataParam::pic1File},
    {"SND0.AT3", &SceUtilitySavedataParam::snd0File},
};

struct State {
  std::mutex lock;
  // Borrowed, not owned: set by an accepted InitStart, dropped when the status returns to none or
  // by resetSavedata.
  SceUtilitySavedataParam* params = nullptr;
  hh::utility::DialogSequence dialog;
  // Sampled once at InitStart, so stickResult can tell a stick that was never there from one taken
  // out later.
  bool stickAtStart = false;
  int64_t freeBytes = -1;
  int cancels = 0;
  std::string deleteChoice;
  bool ejectDuringRun = false;
  int runs = 0;
};

State& state() {
  static State s;
  return s;
}

// zlib's CRC-32 from start value 0. Zero bytes give 0 whether or not the pointer is null, so an
// empty data file still passes doLoad's comparison.
uint32_t crc32(const uint8_t* data, size_t n) { return static_cast<uint32_t>(crc32_z(0, data, n)); }

// A name held in a fixed field: terminated inside it, at most `longest`
// characters, each an upper-case letter, a digit, a lower-case letter when
// `lower`, or one of `punctuation`.
bool validName(const char* field, size_t fieldSize, size_t longest, bool allowEmpty, bool lower,
               const char* punctuation) {
  // strnlen stops at the field's end, so n equal to fieldSize means no terminator was found. The
  // 13-byte gameName can therefore hold 12 characters.
  const size_t n = strnlen(field, fieldSize);
  if (n == fieldSize || n > longest || (n == 0 && !allowEmpty)) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = field[i];
    // strchr would also match the terminating zero, but c is never zero because i stays below n.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (lower && c >= 'a' && c <= 'z') ||
                    std::strchr(punctuation, c) != nullptr;
    if (!ok) return false;
  }
  return true;
}

// allowEmpty is for the delete list, where an empty name makes listSaves return every save folder.
bool validGameName(const char* f, size_t size, bool allowEmpty) {
  return validName(f, size, 12, allowEmpty, false, "");
}
// An empty save name is allowed: the folder is then the game name alone.
bool validSaveName(const char* f, size_t size) { return validName(f, size, 19, true, true, "_-"); }
// The name is appended to a folder path, so dots are limited: "DATA.BIN" passes, ".BIN" and "A..B"
// do not. validName runs first, which guarantees the terminator strstr needs and a real first
// character.
bool validFileName(const char* f, size_t size) {
  return validName(f, size, 12, false, true, "_-.") && f[0] != '.' && !std::strstr(f, "..");
}

bool stickInserted() {
  uint32_t word = 0;
  return sceIoDevctl("fatms0:", kDevctlMemoryStickInserted, nullptr, 0, &word, sizeof word) >= 0 && word == 1;
}

// Rounds up to whole 32 KiB clusters: 0 bytes take 0, 32768 take 1, 32769 take 2. The cap comes
// before the narrowing to int.
int clustersOf(uint64_t bytes) {
  return static_cast<int>(std::min<uint64_t>((bytes + kClusterSize - 1) / kClusterSize, INT_MAX));
}

// Cuts to size - 1 characters and fills the rest with zeros, so the result is always terminated
// and no stale bytes reach the stick. size must be at least 1, or size - 1 wraps.
void copyText(char* out, size_t size, const char* in, size_t inSize) {
  const size_t n = std::min(strnlen(in, inSize), size - 1);
  std::memcpy(out, in, n);
  std::memset(out + n, 0, size - n);
}

// "96 KB", "12 MB": at most seven characters.
void sizeText(char* out, size_t size, int clusters) {
  // A cluster is 32 KB, so 3 clusters give "96 KB". 400 clusters make 12800 KB, past the 10000
  // limit, and 12.5 rounds up to "13 MB".
  const int64_t kb = int64_t{std::max(clusters, 0)} * (kClusterSize / 1024);
  char text[32];
  if (kb < 10000)
    std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>(kb));
  else if (kb < 10000 * 1024)
    std::snprintf(text, sizeof text, "%lld MB", static_cast<long long>((kb + 1023) / 1024));
  else
    std::snprintf(text, sizeof text, "%lld GB",
                  static_cast<long long>(std::min<int64_t>((kb + 1048575) / 1048576, 9999)));
  copyText(out, size, text, sizeof text);
}

// Multiplies in 64 bits because a large cluster count times 32 would overflow int before the cap.
int kbOf(int clusters) {
  return static_cast<int>(std::min<int64_t>(int64_t{clusters} * (kClusterSize / 1024), INT_MAX));
}

// Rounds down, unlike clustersOf, since part of a cluster cannot hold a file: 65535 free bytes
// count as 1 cluster.
int freeClusters(State& s) {
  int64_t bytes = s.freeBytes;
  if (bytes < 0) {
    // The host folder may not exist yet, so the loop climbs to the nearest existing parent and
    // asks the file system there.
    std::filesystem::path p = hh::io::memoryStickRoot();
    std::error_code ec;
    while (!p.empty() && !std::filesystem::exists(p, ec)) p = p.parent_path();
    struct statvfs vfs {};
    // f_bavail counts blocks of f_frsize bytes. A failed query gives 0 free bytes.
    bytes = (!p.empty() && ::statvfs(p.c_str(), &vfs) == 0) ? static_cast<int64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
  }
  return static_cast<int>(std::min<int64_t>(bytes / kClusterSize, INT_MAX));
}

// Game and save name are joined without a separator: "GAME01" and "SLOT1" give
// "ms0:/PSP/SAVEDATA/GAME01SLOT1". listSaves finds a game's saves by that prefix.
std::string folderOf(const char* game, const char* save) { return std::string(kSaveRoot) + "/" + game + save; }

// Clusters a folder takes now: one for itself and its files'; 0 when missing.
int folderClusters(const std::string& folder) {
  SceUID d = sceIoDopen(folder.c_str());
  if (d < 0) return 0;
  // Starting at 1 keeps an empty folder apart from a missing one, which doSizes reports as no
  // data.
  int64_t clusters = 1;
  SceIoDirent e{};
  while (sceIoDread(d, &e) > 0) {
    if ((e.d_stat.st_mode & FIO_S_IFMT) == FIO_S_IFREG) clusters += clustersOf(static_cast<uint64_t>(e.d_stat.st_size));
    e = SceIoDirent{};
  }
  sceIoDclose(d);
  return static_cast<int>(std::min<int64_t>(clusters, INT_MAX));
}

// Returns the first failure as a negative code. The file is closed on every path once open, and an
// error from the close counts too.
int writeFile(const std::string& path, const void* data, SceSize size) {
  SceUID fd = sceIoOpen(path.c_str(), PSP_O_WRONLY | PSP_O_CREAT | PSP_O_TRUNC, 0777);
  if (fd < 0) return fd;
  // With size 0 the write is skipped and an empty file is left, so data may be null.
  int rc = size ? sceIoWrite(fd, data, size) : 0;
  const int closed = sceIoClose(fd);
  if (rc >= 0 && static_cast<SceSize>(rc) != size) rc = hh::err::kIoFailed;
  return rc < 0 ? rc : closed;
}

// The whole file, or a negative code (missing: kFileNotFound).
int readWhole(const std::string& path, std::vector<uint8_t>& out) {
  SceIoStat st{};
  int rc = sceIoGetstat(path.c_str(), &st);
  if (rc < 0) return rc;
  // Tested before the resize, so an oversized file never turns into an allocation.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > kLargestSaveFile) return hh::err::kIoInvalid;
  SceUID fd = sceIoOpen(path.c_str(), PSP_O_RDONLY, 0);
  if (fd < 0) return fd;
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // A read may return less than asked, so this goes on until the buffer is full, the file ends or
  // a read fails.
  while (got < out.size()) {
    rc = sceIoRead(fd, out.data() + got, static_cast<SceSize>(out.size() - got));
    if (rc <= 0) break;
    got += static_cast<size_t>(rc);
  }
  sceIoClose(fd);
  if (rc < 0) return rc;
  // An early end is not an error here: the vector shrinks to what was read, and doLoad notices the
  // wrong size.
  out.resize(got);
  return 0;
}

// doSave skips an unwanted side file and leaves one already on the stick as it is.
bool wantsFile(const SceUtilitySavedataFileData& f) { return f.buffer && f.size > 0; }

// One cluster for the folder plus each file rounded up: 40000 data bytes alone take 1 + 2 + 1 = 4
// clusters, the last for SAVEINFO.BIN.
int neededClusters(const SceUtilitySavedataParam& p) {
  int64_t n = 1 + clustersOf(p.dataSize) + clustersOf(sizeof(SaveInfo));
  for (const SideFile& f : kSideFiles)
    if (wantsFile(p.*f.record)) n += clustersOf((p.*f.record).size);
  for (int i = 0; i < p.sizeEntryCount; ++i) n += clustersOf(p.sizeEntries[i].size);
  return static_cast<int>(std::min<int64_t>(n, INT_MAX));
}

// The player's side of a dialog that asks: backs out while cancels remain.
bool playerCancels(State& s, SceUtilitySavedataParam& p) {
  // Each cancel is used up by one dialog. The caller must still return
  // SCE_UTILITY_RESULT_CANCELLED itself.
  if (s.cancels <= 0) return false;
  --s.cancels;
  p.abortStatus = 1;
  return true;
}

// Each mode passes its own two codes. A stick put in after InitStart still counts as absent.
int stickResult(State& s, int noStick, int ejected) {
  if (!s.stickAtStart) return noStick;
  if (!stickInserted()) return ejected;
  return 0;
}

int doSave(State& s, SceUtilitySavedataParam& p) {
  if (int rc = stickResult(s, SCE_SAVEDATA_SAVE_NO_MS, SCE_SAVEDATA_SAVE_EJECTED)) return rc;
  // Only the mode that asks can be cancelled, and it asks before anything is written.
  if (p.mode == SCE_UTILITY_SAVEDATA_SAVE && playerCancels(s, p)) return SCE_UTILITY_RESULT_CANCELLED;
  const std::string folder = folderOf(p.gameName, p.saveName);
  // The old folder's clusters count as available because its files are overwritten: with 2 free
  // and 3 held by the old save, 5 clusters fit. The sum is made in 64 bits.
  if (neededClusters(p) > int64_t{freeClusters(s)} + folderClusters(folder)) return SCE_SAVEDATA_SAVE_NO_SPACE;

  // The results are ignored because the folders often exist already. If one cannot be made,
  // opening the data file in it fails and sets rc.
  sceIoMkdir("ms0:/PSP", 0777);
  sceIoMkdir(kSaveRoot, 0777);
  sceIoMkdir(folder.c_str(), 0777);
  int rc = writeFile(folder + "/" + p.fileName, p.dataBuf, p.dataSize);
  for (const SideFile& f : kSideFiles) {
    const SceUtilitySavedataFileData& r = p.*f.record;
    // After the first failure nothing more is written, and rc keeps that first code.
    if (rc >= 0 && wantsFile(r)) rc = writeFile(folder + "/" + f.name, r.buffer, r.size);
  }
  // The description goes last: a save cut short shows as damaged, never as whole.
  if (rc >= 0) {
    SaveInfo info{};
    std::memcpy(info.magic, kInfoMagic, sizeof info.magic);
    info.version = kInfoVersion;
    copyText(info.title, sizeof info.title, p.sfoParam.title, sizeof p.sfoParam.title);
    copyText(info.savedataTitle, sizeof info.savedataTitle, p.sfoParam.savedataTitle, sizeof p.sfoParam.savedataTitle);
    copyText(info.detail, sizeof info.detail, p.sfoParam.detail, sizeof p.sfoParam.detail);
    info.parentalLevel = p.sfoParam.parentalLevel;
    copyText(info.fileName, sizeof info.fileName, p.fileName, sizeof p.fileName);
    info.dataSize = p.dataSize;
    // validBlock lets dataBuf be null when dataSize is 0.
    info.dataCrc = crc32(static_cast<const uint8_t*>(p.dataBuf), p.dataBuf ? p.dataSize : 0);
    rc = writeFile(folder + "/" + kSaveInfoName, &info, sizeof info);
  }
  if (rc == hh::err::kIoNotReady) return SCE_SAVEDATA_SAVE_EJECTED;
  return rc < 0 ? SCE_SAVEDATA_SAVE_ACCESS : 0;
}

int doLoad(State& s, SceUtilitySavedataParam& p) {
  if (int rc = stickResult(s, SCE_SAVEDATA_LOAD_NO_MS, SCE_SAVEDATA_LOAD_EJECTED)) return rc;
  const std::string folder = folderOf(p.gameName, p.saveName);
  SceIoStat st{};
  // Looked up before the player is asked, so a missing save uses up no cancel.
  if (sceIoGetstat((folder + "/" + p.fileName).c_str(), &st) < 0) return SCE_SAVEDATA_LOAD_NO_DATA;
  if (p.mode == SCE_UTILITY_SAVEDATA_LOAD && playerCancels(s, p)) return SCE_UTILITY_RESULT_CANCELLED;

  std::vector<uint8_t> infoBytes, data;
  int rc = readWhole(folder + "/" + kSaveInfoName, infoBytes);
  if (rc == hh::err::kIoNotReady) return SCE_SAVEDATA_LOAD_EJECTED;
  // The data file exists at this point, so a missing or wrong-sized description means a damaged
  // save, not an absent one.
  if (rc < 0 || infoBytes.size() != sizeof(SaveInfo)) return SCE_SAVEDATA_LOAD_BROKEN;
  SaveInfo info;
  std::memcpy(&info, infoBytes.data(), sizeof info);
  rc = readWhole(folder + "/" + p.fileName, data);
  if (rc == hh::err::kIoNotReady) return SCE_SAVEDATA_LOAD_EJECTED;
  // readWhole gives this code for a file above kLargestSaveFile.
  if (rc == hh::err::kIoInvalid) return SCE_SAVEDATA_LOAD_BROKEN;
  if (rc < 0) return SCE_SAVEDATA_LOAD_ACCESS;
  // All checks come before the copying, so a broken save leaves the caller's buffers and titles as
  // they were.
  if (std::memcmp(info.magic, kInfoMagic, sizeof info.magic) != 0 || info.version != kInfoVersion ||
      info.dataSize != data.size() || info.dataCrc != crc32(data.data(), data.size()))
    return SCE_SAVEDATA_LOAD_BROKEN;

  // Copies what fits and reports that count: a 5000-byte file with a 4096-byte buffer gives
  // dataSize 4096 and still succeeds. A null buffer gives 0.
  const SceSize copied = p.dataBuf ? static_cast<SceSize>(std::min<size_t>(data.size(), p.dataBufSize)) : 0;
  if (copied) std::memcpy(p.dataBuf, data.data(), copied);
  p.dataSize = copied;
  copyText(p.sfoParam.title, sizeof p.sfoParam.title, info.title, sizeof info.title);
  copyText(p.sfoParam.savedataTitle, sizeof p.sfoParam.savedataTitle, info.savedataTitle, sizeof info.savedataTitle);
  copyText(p.sfoParam.detail, sizeof p.sfoParam.detail, info.detail, sizeof info.detail);
  p.sfoParam.parentalLevel = static_cast<uint8_t>(info.parentalLevel);
  for (const SideFile& f : kSideFiles) {
    SceUtilitySavedataFileData& r = p.*f.record;
    if (!r.buffer || r.bufferSize == 0) continue;
    std::vector<uint8_t> bytes;
    // Cleared first, so a missing side file reads as size 0 and does not fail the load.
    r.size = 0;
    if (readWhole(folder + "/" + f.name, bytes) < 0) continue;
    r.size = static_cast<SceSize>(std::min<size_t>(bytes.size(), r.bufferSize));
    std::memcpy(r.buffer, bytes.data(), r.size);
  }
  return 0;
}

std::vector<std::string> listSaves(const char* gameName) {
  std::vector<std::string> names;
  SceUID d = sceIoDopen(kSaveRoot);
  if (d < 0) return names;
  SceIoDirent e{};
  // An empty game name gives prefix 0, which matches every folder.
  const size_t prefix = std::strlen(gameName);
  while (sceIoDread(d, &e) > 0) {
    const std::string name = e.d_name;
    if ((e.d_stat.st_mode & FIO_S_IFMT) == FIO_S_IFDIR && name != "." && name != ".." &&
        name.compare(0, prefix, gameName) == 0)
      names.push_back(name);
    e = SceIoDirent{};
  }
  sceIoDclose(d);
  return names;
}

// Collects the names and closes the folder before removing, so the listing does not change while
// it is read. The first failed removal stops the rest.
int removeFolder(const std::string& folder) {
  std::vector<std::string> files;
  SceUID d = sceIoDopen(folder.c_str());
  if (d < 0) return d;
  SceIoDirent e{};
  while (sceIoDread(d, &e) > 0) {
    if ((e.d_stat.st_mode & FIO_S_IFMT) == FIO_S_IFREG) files.emplace_back(e.d_name);
    e = SceIoDirent{};
  }
  sceIoDclose(d);
  for (const std::string& f : files)
    if (int rc = sceIoRemove((folder + "/" + f).c_str()); rc < 0) return rc;
  return sceIoRmdir(folder.c_str());
}

int doDelete(State& s, SceUtilitySavedataParam& p) {
  // Deleting has no code of its own for a stick taken out, so the access code is passed.
  if (int rc = stickResult(s, SCE_SAVEDATA_DELETE_NO_MS, SCE_SAVEDATA_DELETE_ACCESS)) return rc;
  const std::vector<std::string> saves = listSaves(p.gameName);
  if (saves.empty()) return SCE_SAVEDATA_DELETE_NO_DATA;
  const std::string choice = s.deleteChoice;
  // The choice must be in the list just read, so only a folder matching gameName can be removed.
  // An unknown name counts as backing out.
  if (choice.empty() || std::find(saves.begin(), saves.end(), choice) == saves.end()) {
    p.abortStatus = 1;
    return SCE_UTILITY_RESULT_CANCELLED;
  }
  return removeFolder(std::string(kSaveRoot) + "/" + choice) < 0 ? SCE_SAVEDATA_DELETE_ACCESS : 0;
}

int doSizes(State& s, SceUtilitySavedataParam& p) {
  if (int rc = stickResult(s, SCE_SAVEDATA_SIZES_NO_MS, SCE_SAVEDATA_SIZES_EJECTED)) return rc;
  if (p.msFree) {
    SceUtilitySavedataMsFreeInfo& f = *p.msFree;
    f.clusterSize = kClusterSize;
    f.freeClusters = freeClusters(s);
    f.freeSpaceKB = kbOf(f.freeClusters);
    sizeText(f.freeSpaceText, sizeof f.freeSpaceText, f.freeClusters);
  }
  if (p.utilityData) {
    SceUtilitySavedataUsedDataInfo& u = *p.utilityData;
    u.usedClusters = neededClusters(p);
    u.usedSpaceKB = kbOf(u.usedClusters);
    sizeText(u.usedSpaceText, sizeof u.usedSpaceText, u.usedClusters);
  }
  // msData, when given, names the save to measure; otherwise the block's own names do.
  const std::string folder =
      p.msData ? folderOf(p.msData->gameName, p.msData->saveName) : folderOf(p.gameName, p.saveName);
  const int existing = folderClusters(folder);
  if (p.msData) {
    SceUtilitySavedataMsDataInfo& d = *p.msData;
    d.usedClusters = existing;
    d.usedSpaceKB = kbOf(existing);
    sizeText(d.usedSpaceText, sizeof d.usedSpaceText, existing);
  }
  // Free space and needed space are already filled in, even when the result is no data.
  return existing ? 0 : SCE_SAVEDATA_SIZES_NO_DATA;
}

// Runs once at InitStart. The work done later relies on these checks and does not repeat them.
bool validBlock(const SceUtilitySavedataParam& p) {
  if (p.base.size != kSavedataParamSize) return false;
  // A null buffer is fine: that side file is not wanted.
  auto fileOk = [](const SceUtilitySavedataFileData& f) { return !f.buffer || f.size <= f.bufferSize; };
  switch (p.mode) {
    case SCE_UTILITY_SAVEDATA_AUTOSAVE:
    case SCE_UTILITY_SAVEDATA_SAVE:
      if (p.dataSize > p.dataBufSize || (p.dataSize && !p.dataBuf)) return false;
      for (const SideFile& f : kSideFiles)
        if (!fileOk(p.*f.record)) return false;
      [[fallthrough]];
    case SCE_UTILITY_SAVEDATA_AUTOLOAD:
    case SCE_UTILITY_SAVEDATA_LOAD:
      return validGameName(p.gameName, sizeof p.gameName, false) && validSaveName(p.saveName, sizeof p.saveName) &&
             validFileName(p.fileName, sizeof p.fileName);
    case SCE_UTILITY_SAVEDATA_LISTDELETE: return validGameName(p.gameName, sizeof p.gameName, true);
    case SCE_UTILITY_SAVEDATA_SIZES:
      if (p.sizeEntryCount < 0 || (p.sizeEntryCount > 0 && !p.sizeEntries)) return false;
      // Only msData's names are checked here, because doSizes then builds the folder from them
      // alone.
      if (p.msData)
        return validGameName(p.msData->gameName, sizeof p.msData->gameName, false) &&
               validSaveName(p.msData->saveName, sizeof p.msData->saveName);
      return validGameName(p.gameName, sizeof p.gameName, false) && validSaveName(p.saveName, sizeof p.saveName);
    default: return false;
  }
}

int doWork(State& s, SceUtilitySavedataParam& p) {
  switch (p.mode) {
    case SCE_UTILITY_SAVEDATA_AUTOSAVE:
    case SCE_UTILITY_SAVEDATA_SAVE: return doSave(s, p);
    case SCE_UTILITY_SAVEDATA_AUTOLOAD:
    case SCE_UTILITY_SAVEDATA_LOAD: return doLoad(s, p);
    case SCE_UTILITY_SAVEDATA_LISTDELETE: return doDelete(s, p);
    // validBlock refused unknown modes at InitStart, which leaves SCE_UTILITY_SAVEDATA_SIZES for
    // this case.
    default: return doSizes(s, p);
  }
}

}  // namespace

std::string saveFolder(const char* gameName, const char* saveName) { return folderOf(gameName, saveName); }

void setMemoryStickFreeBytes(int64_t bytes) {
  std::lock_guard<std::mutex> g(state().lock);
  state().freeBytes = bytes;
}

void setSavedataCancels(int count) {
  std::lock_guard<std::mutex> g(state().lock);
  state().cancels = count;
}

void setSavedataDeleteChoice(const std::string& folderName) {
  std::lock_guard<std::mutex> g(state().lock);
  state().deleteChoice = folderName;
}

void setSavedataEjectDuringRun(bool eject) {
  std::lock_guard<std::mutex> g(state().lock);
  state().ejectDuringRun = eject;
}

int savedataRuns() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().runs;
}

void resetSavedata() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.params = nullptr;
  // stickAtStart needs no reset, as each accepted InitStart samples it again.
  s.dialog = {};
  s.freeBytes = -1;
  s.cancels = 0;
  s.deleteChoice.clear();
  s.ejectDuringRun = false;
  s.runs = 0;
}

}  // namespace hh::utility

using hh::utility::state;

int sceUtilitySavedataInitStart(SceUtilitySavedataParam* params) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Tested before the block, so a second InitStart cannot replace the params of a running dialog.
  if (s.dialog.status != SCE_UTILITY_STATUS_NONE) return hh::err::kUtilityBusy;
  if (!params || !hh::utility::validBlock(*params)) return hh::err::kUtilityBadParam;
  s.params = params;
  s.dialog.start();
  s.stickAtStart = hh::utility::stickInserted();
  ++s.runs;
  return 0;
}

int sceUtilitySavedataGetStatus() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Reading the status drives the dialog: two reads say starting and the third visible. After
  // shutdown two reads say so and the third gives none.
  if (s.dialog.poll()) s.params = nullptr;
  return s.dialog.status;
}

int sceUtilitySavedataUpdate(int) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.dialog.status != SCE_UTILITY_STATUS_VISIBLE) return hh::err::kUtilityWrongStatus;
  if (s.ejectDuringRun) {
    // Works once, on the first visible update. The work runs two updates later and finds the stick
    // gone.
    s.ejectDuringRun = false;
    hh::io::setMemoryStickInserted(false);
  }
  const int due = s.dialog.update();
  if (due != 1) return due;
  // params is set here because it is cleared only on the way to none. A failed save or load shows
  // in result, while Update itself returns 0.
  s.params->base.result = hh::utility::doWork(s, *s.params);
  return 0;
}

int sceUtilitySavedataShutdownStart() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  // Accepted only after the Update that did the work; status reads then lead back to none.
  return s.dialog.shutdown();
}

// Mounting POD volumes, checked whole, and reading their member files by name or by hash.
#include "engine/base/archive/pod.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/debug.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"

namespace {

// Turns archive files on disc into sorted in-memory directories and answers file lookups from
// them. CPodVolume::open reads and validates a directory, then sorts it in the order that find
// later searches by. CPod owns the open volumes and keeps them in mount order, which is also their
// priority: the first volume holding a name answers for it. A lookup only fills an SFileInfo with
// the archive's path and the member's place in it; no member data is read here. Mounting and
// dismounting can delete or shift volumes, so volume indexes and pointers must not be kept across
// them.
constexpr const char* kSite = "engine/base/pod";
// Both versions are read with this one size, so a volume shorter than 288 bytes is refused as an
// I/O error.
constexpr uint32_t kHeaderSize = 288;
// Checked before the count is used: 9999999 entries of 20 bytes stay just under 200 million bytes,
// and the count fits the signed entryCount.
constexpr uint32_t kMaxEntries = 9999999;

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 20 01
// 00 00 (hex) gives 0x120, which is 288.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Going through unsigned char keeps bytes from 0x80 up positive, so they sort after ASCII whether
// or not plain char is signed.
int foldedChar(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Names compare as written apart from ASCII case: '\' and '/' stay different.
int compareNames(const char* a, const char* b) {
  // Testing ca alone for the end is enough: when just one name ends, its 0 differs from the other
  // character and the first half of the condition returns.
  for (;; ++a, ++b) {
    const int ca = foldedChar(a);
    const int cb = foldedChar(b);
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool samePath(const char* a, const char* b) { return compareNames(a, b) == 0; }

// Hashes are ordered as signed numbers, so 0x80000000 comes before 0. The sort in open and the
// search in find must agree on this, or the binary search misses entries.
int32_t asSigned(uint32_t value) { return static_cast<int32_t>(value); }

// Header texts are read within their 80 bytes, whether or not they end there.
void copyHeaderText(char* out, const uint8_t* field) {
  // out needs 81 bytes: a field without a NUL gives length 80, and the terminator then goes to
  // out[80].
  const size_t length = strnlen(reinterpret_cast<const char*>(field), 80);
  std::memcpy(out, field, length);
  out[length] = '\0';
}

// The looked up text is an argument to "%s", not the format, so a percent sign in it is printed as
// it stands.
void setError(char* error, const char* text) {
  if (error) std::snprintf(error, kPodErrorSize, "%s", lookupMessage(text));
}

}  // namespace

// ---- CPodVolume ----

CPodVolume::CPodVolume()
    : version(0),
      path{},
      archivePlatformWord(0),
      text1{},
      text2{},
      text3{},
      wordC(1000),
      wordB(1000),
      hashNames(0),
      handle(-1),
      entryCount(0),
      entries(nullptr),
      nameTable(nullptr),
      wordA(0),
      recordsEnd(0),
      recordCount(0),
      nameTableEnd(0),
      nameTableSize(0) {}

CPodVolume::~CPodVolume() { close(); }

// Also runs on a fresh volume, since open starts with it. hashNames is left alone, so a volume
// that is reopened keeps the mode it was mounted with.
void CPodVolume::close() {
  heapFree(entries);
  entries = nullptr;
  heapFree(nameTable);
  nameTable = nullptr;
  nameTableSize = 0;
  entryCount = 0;
  wordA = 0;
  recordCount = 0;
  version = 0;
  path[0] = '\0';
  text1[0] = text2[0] = text3[0] = '\0';
  wordB = 1000;
  wordC = 1000;
}

// Works in stages: find the file, read header, entries and names, check the names, drop entries
// that reach past the end, then sort. A failed stage leaves the volume closed and returns 0. Set
// hashNames before the call, and do not pass this volume's own path as name.
int CPodVolume::open(const char* name, char* error) {
  // This text stays in the buffer after a success too, so callers must go by the return value.
  if (error) std::snprintf(error, kPodErrorSize, "%s", "(Unknown error)");
  close();

  SFileInfo info{};
  if (!name || !joinPath(info.name, sizeof info.name, nullptr, name) || !getDiscFileInfo(info)) {
    setError(error, "File not found");
    return 0;
  }
  std::snprintf(path, sizeof path, "%s", info.path);
  archivePlatformWord = info.platformWord;
  handle = info.handle;
  // The volume's bytes; everything the directory points at must lie inside.
  const uint64_t volumeSize = info.storedSize;

  CInStreamRawFile stream;
  // Stays null when stream.open fails, because that branch has already formatted its message with
  // the path and setError must not overwrite it.
  const char* failure = nullptr;
  bool openedStream = false;
  // The single-pass loop gives each check the same way out, break, so that the stream is closed in
  // one place whichever check failed.
  do {
    if (!stream.open(path, 1)) {
      if (error) std::snprintf(error, kPodErrorSize, lookupMessage("Unable to open file '%s'"), path);
      break;
    }
    openedStream = true;
    handle = stream.handle();

    const char* ioError = "I/O Error accessing file, or file is corrupt";
    uint8_t header[kHeaderSize];
    // The four signature bytes are read on their own first, so a short file of another kind is
    // reported as corrupt and not as an I/O error. The seek then lets the whole header be read
    // from byte 0.
    if (stream.read(header, 4) != 4) {
      failure = ioError;
      break;
    }
    stream.seek(0, 0);
    if (std::memcmp(header, "POD", 3) != 0 || (header[3] != '3' && header[3] != '4')) {
      failure = "File is corrupt";
      break;
    }
    if (stream.read(header, kHeaderSize) != static_cast<int32_t>(kHeaderSize)) {
      failure = ioError;
      break;
    }
    version = header[3] == '4' ? 400 : 300;
    // The texts fill bytes 8 to 87, 104 to 183 and 184 to 263; the entry count and the three words
    // sit between the first two.
    copyHeaderText(text1, header + 8);
    copyHeaderText(text2, header + 104);
    copyHeaderText(text3, header + 184);
    const uint32_t count = le32(header + 88);
    wordA = le32(header + 92);
    wordB = le32(header + 96);
    wordC = le32(header + 100);
    const uint32_t directoryOffset = le32(header + 264);
    const uint32_t nameBytes = le32(header + 272);
    recordCount = le32(header + 276);
    if (count > kMaxEntries) {
      failure = "File is corrupt";
      break;
    }

    // A directory or name table that runs past the volume would end in a short
    // read; finding that out first spares a large allocation for a bad header.
    const uint64_t entrySize = version == 400 ? 28 : 20;
    // Summed in 64 bits because both numbers come from the file: offset 0xFFFFFFF0 plus 100
    // entries of 28 bytes would wrap to 2784 in 32 bits and pass the test.
    const uint64_t directoryEnd = uint64_t{directoryOffset} + uint64_t{count} * entrySize;
    if (directoryEnd > volumeSize) {
      failure = ioError;
      break;
    }
    // At least one entry is asked for, so an empty volume does not request zero bytes and a null
    // result means that memory ran out.
    entries = static_cast<PodDirEntry*>(heapAlloc(sizeof(PodDirEntry) * (count ? count : 1)));
    if (!entries) {
      failure = "Out of memory";
      break;
    }
    if (!stream.seek(static_cast<int32_t>(directoryOffset), 0)) {
      failure = ioError;
      break;
    }
    // Records are unpacked field by field because their layout on disc differs from PodDirEntry.
    // In both versions the last 8 bytes of a record are read but not used.
    for (uint32_t i = 0; i < count && !failure; ++i) {
      uint8_t raw[28];
      if (stream.read(raw, static_cast<int32_t>(entrySize)) != static_cast<int32_t>(entrySize)) {
        failure = ioError;
        break;
      }
      PodDirEntry& entry = entries[i];
      entry.name = le32(raw);
      entry.size = le32(raw + 4);
      entry.offset = le32(raw + 8);
      // A version 3 entry is taken as stored unpacked: both sizes are equal and the flags, which
      // getInfo reports as the compression, are 0.
      entry.unpackedSize = version == 400 ? le32(raw + 12) : entry.size;
      entry.flags = version == 400 ? le32(raw + 16) : 0;
    }
    if (failure) break;
    entryCount = static_cast<int32_t>(count);

    // Allows each name 1 to 256 bytes including its NUL, so 10 entries need a table of 10 to 2560
    // bytes. With no entries the table must be empty.
    if (nameBytes < count || uint64_t{nameBytes} > 256 * uint64_t{count}) {
      failure = "File is corrupt";
      break;
    }
    if (directoryEnd + nameBytes > volumeSize) {
      failure = ioError;
      break;
    }
    nameTable = static_cast<char*>(heapAlloc(nameBytes ? nameBytes : 1));
    if (!nameTable) {
      failure = "Out of memory";
      break;
    }
    nameTableSize = nameBytes;
    // No seek is needed: the name table starts where the last directory entry ended.
    if (stream.read(nameTable, static_cast<int32_t>(nameBytes)) != static_cast<int32_t>(nameBytes)) {
      failure = ioError;
      break;
    }
    nameTableEnd = static_cast<uint32_t>(stream.tell());
    // The records after the name table are not read; only their end is worked out at 264 bytes
    // each. A table ending at 5000 with 2 records gives 5528.
    recordsEnd = static_cast<uint32_t>(uint64_t{nameTableEnd} + 264 * uint64_t{recordCount});
    if (!stream.isOpen()) {
      failure = ioError;
      break;
    }
  } while (false);
  if (openedStream) stream.close();

  if (!failure && openedStream) {
    // Every name must start and end inside the name table.
    for (int32_t i = 0; i < entryCount; ++i) {
      // The offset comes from the file. Once it has passed here, compareNames and strlen can run
      // on the name without leaving the table.
      const uint32_t at = entries[i].name;
      if (at >= nameTableSize || !std::memchr(nameTable + at, '\0', nameTableSize - at)) {
        failure = "File is corrupt";
        break;
      }
    }
  }
  if (failure || !openedStream) {
    if (failure) setError(error, failure);
    close();
    return 0;
  }

  // A member whose data lie past the volume's end cannot be read: it is left
  // out, so that looking it up fails instead of reading beyond the archive.
  int32_t kept = 0;
  // Compacts the array in place. kept never passes i, so an entry only lands on a slot already
  // examined: for good, bad, good the third entry moves to slot 1 and kept ends at 2.
  for (int32_t i = 0; i < entryCount; ++i) {
    const PodDirEntry& entry = entries[i];
    // An entry ending exactly at the volume's end is kept. The 64-bit sum stops offset 0xFFFFFF00
    // with size 0x200 from wrapping to 0x100 and passing.
    if (uint64_t{entry.offset} + entry.size > volumeSize) {
      debugPrintf("CPodVolume::open - '%s' lies past the end of %s\n", nameTable + entry.name, path);
      continue;
    }
    entries[kept++] = entry;
  }
  if (kept < entryCount) {
    // A volume cut short (a broken copy) loses sounds or pictures the player
    // would miss without a word: say so outside the log too.
    char line[kPodErrorSize + 128];
    std::snprintf(line, sizeof line, "POD: %s is cut short: %d of its %d files lie past its end and are left out\n",
                  path, static_cast<int>(entryCount - kept), static_cast<int>(entryCount));
    platformConsolePrint(line);
  }
  // Changed only after the message above, which needs the old total.
  entryCount = kept;

  // Comes after the name checks and the log lines, which still need the texts. From here on name
  // holds a hash and the table is gone, so entryName has nothing to return and wildcard searches
  // pass this volume over.
  if (hashNames) {
    for (int32_t i = 0; i < entryCount; ++i) entries[i].name = hashString(nameTable + entries[i].name, 0);
    heapFree(nameTable);
    nameTable = nullptr;
    nameTableSize = 0;
    std::sort(entries, entries + entryCount,
              [](const PodDirEntry& a, const PodDirEntry& b) { return asSigned(a.name) < asSigned(b.name); });
  } else {
    const char* table = nameTable;
    // Must use the comparison that find uses. Plain strcmp order puts 'Z' before 'a', and the
    // binary search would then miss names of mixed case. Duplicate names are kept, and find may
    // return either of them.
    std::sort(entries, entries + entryCount, [table](const PodDirEntry& a, const PodDirEntry& b) {
      return compareNames(table + a.name, table + b.name) < 0;
    });
  }
  return 1;
}

// Binary search over the order made by open; -1 on a miss. In hash mode a hit means equal hashes
// only, since the names are no longer there to compare. Separators must be written as the archive
// has them.
int32_t CPodVolume::find(const char* name) const {
  if (!name || entryCount <= 0) return -1;
  const int32_t hash = hashNames ? asSigned(hashString(name, 0)) : 0;
  int32_t low = 0;
  int32_t high = entryCount - 1;
  while (low <= high) {
    const int32_t middle = static_cast<int32_t>((int64_t{low} + high) / 2);
    int order;
    if (hashNames) {
      const int32_t other = asSigned(entries[middle].name);
      order = hash < other ? -1 : hash > other ? 1 : 0;
    } else {
      order = compareNames(name, nameTable + entries[middle].name);
    }
    if (order == 0) return middle;
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

// The pointer leads into nameTable, so it is lost when the volume is closed or reopened.
const char* CPodVolume::entryName(int32_t index) const {
  if (hashNames || !nameTable || index < 0 || index >= entryCount) return nullptr;
  return nameTable + entries[index].name;
}

// The index is not checked: pass one from find or one below entryCount. info.name is left alone,
// so a caller that did not search by it, such as findNext, has to fill it in.
void CPodVolume::getInfo(int32_t index, SFileInfo& info) const {
  const PodDirEntry& entry = entries[index];
  std::snprintf(info.path, sizeof info.path, "%s", path);
  info.dataOffset = entry.offset;
  info.storedSize = entry.size;
  info.size = entry.unpackedSize;
  info.compression = entry.flags;
  info.inArchive = 1;
  info.platformWord = 0;
  info.archivePlatformWord = archivePlatformWord;
  info.handle = handle;
}

// A miss leaves info untouched, which lets CPod::findInfo try the next volume with the same
// record.
int CPodVolume::findInfo(SFileInfo& info) const {
  const int32_t index = find(info.name);
  if (index < 0) return 0;
  getInfo(index, info);
  return 1;
}

// ---- CPod ----

namespace {
// A CPod built by placement new in raw storage gets no automatic destructor call, so its volumes
// stay until unmountAll is called. A bare char array could be misaligned for the class, hence
// alignas.
alignas(CPod) unsigned char gPodStorage[sizeof(CPod)];
}  // namespace

CPod* gPod = new (gPodStorage) CPod;

int podFileInfoHook(SFileInfo& info) { return gPod ? gPod->findInfo(info) : 0; }

CPod::CPod() : count(0), volumes{} {}

CPod::~CPod() { unmountAll(); }

// Opens the new volume before touching the set, so a failed mount leaves the mounted volumes as
// they were, including an older mount of the same file. On success the older mount is dropped and
// the new one goes to the end, where it has the lowest priority.
int CPod::mount(const char* name, char* error, bool hashNames) {
  char ownError[kPodErrorSize];
  if (!error) error = ownError;
  debugPrintf("POD: mounting %s...", name ? name : "");
  CPodVolume* volume = heapNew<CPodVolume>();
  if (!volume) {
    std::snprintf(error, kPodErrorSize, "%s", lookupMessage("Out of memory"));
  } else {
    // Must precede open, which decides by it how to sort and whether to keep the names.
    volume->hashNames = hashNames ? 1 : 0;
    if (!volume->open(name, error)) {
      heapDelete(volume);
    } else {
      // Done before the count is tested, so mounting a file again when all 100 slots are taken
      // frees its own slot and succeeds.
      unmountPath(name);
      if (count < kMaxVolumes) {
        volumes[count++] = volume;
        debugPrintf("Mounted %s OK.  %d files\n", volume->path, volume->entryCount);
        return 1;
      }
      heapDelete(volume);
      std::snprintf(error, kPodErrorSize, "%s", lookupMessage("Too many PODs already mounted"));
    }
  }
  debugPrintf("FAILED.  %s\n", error);
  return 0;
}

// Does nothing while a volume is mounted, so a second call does not mount the defaults twice. The
// list is virtual, so a derived class can supply its own.
void CPod::init(CPod* pod) {
  if (!pod) FATAL_ERROR(kSite, "CPod::init - No .POD to init!");
  if (pod->count == 0) pod->mountDefaultPodFiles();
}

// The order of the mounts decides which volume wins a lookup. The test, package and localized
// sound volumes may be missing; the six at the end are fatal when they cannot be mounted.
void CPod::mountDefaultPodFiles() {
  debugPrintf("CPod::mountDefaultPodFiles {\n");
  adjustDebugIndent(1);
  const char* platform = getPlatformCode(kThisPlatform);
  const char* language = getLanguageCode(systemLanguage());
  const char* english = getLanguageCode(1);
  char name[256];
  char error[kPodErrorSize];

  bool packages = true;
  if (mount("TEST.POD", error, false)) {
    debugPrintf("Test POD in use.  Will not mount packages\n");
    packages = false;
  }
  if (packages) {
    std::snprintf(name, sizeof name, "%s%sPKG.POD", platform, language);
    if (!mount(name, error, false)) {
      debugPrintf("WARNING: Can't mount %s.  Trying English version\n", name);
      std::snprintf(name, sizeof name, "%s%sPKG.POD", platform, english);
      if (!mount(name, error, false)) debugPrintf("Can't mount %s.  Loading will be slow.\n", name);
    }
    std::snprintf(name, sizeof name, "%sPKG.POD", platform);
    if (!mount(name, error, false)) debugPrintf("WARNING: Can't mount %s.  Loading will be slow\n", name);
  }
  std::snprintf(name, sizeof name, "%s%sSND.POD", platform, language);
  if (!mount(name, error, false)) {
    debugPrintf("WARNING: Can't mount %s.  Trying English version\n", name);
    std::snprintf(name, sizeof name, "%s%sSND.POD", platform, english);
    if (!mount(name, error, false)) debugPrintf("Can't mount %s.  You might audio problems\n", name);
  }
  // Only the platform code goes into these names: with "PSP" the first is PSPSET.POD.
  for (const char* format : {"%sSET.POD", "%sART.POD", "%sMODEL.POD", "%sSOUND.POD"}) {
    std::snprintf(name, sizeof name, format, platform);
    if (!mount(name, error, false)) FATAL_ERROR(kSite, "Can't mount %s: %s", name, error);
  }
  for (const char* fixed : {"LANGUAGE.POD", "COMMON.POD"}) {
    if (!mount(fixed, error, false)) FATAL_ERROR(kSite, "Can't mount %s: %s", fixed, error);
  }
  debugPrintf("} CPod::mountDefaultPodFiles\n");
  adjustDebugIndent(-1);
}

// Closes the gap so that slots 0 to count - 1 stay filled and in mount order. Each index above the
// removed one drops by one: of 4 volumes, removing 1 moves 2 and 3 to 1 and 2.
void CPod::dismountPod(int32_t index) {
  if (index < 0 || index >= count) FATAL_ERROR(kSite, "CPod::dismountPod - invalid index");
  heapDelete(volumes[index]);
  for (int32_t i = index; i + 1 < count; ++i) volumes[i] = volumes[i + 1];
  volumes[count - 1] = nullptr;
  --count;
}

// The set can be used again afterwards; with count at 0, init mounts the defaults anew.
void CPod::unmountAll() {
  debugOutput("POD: Shutting down and unmounting all POD volumes...\n");
  for (int32_t i = 0; i < count; ++i) {
    heapDelete(volumes[i]);
    volumes[i] = nullptr;
  }
  count = 0;
}

// Volumes are reopened in place, so their indexes, pointers and name mode survive. Entry indexes
// and name pointers taken earlier do not.
void CPod::remountAll() {
  char error[kPodErrorSize];
  for (int32_t i = 0; i < count; ++i) {
    char where[256];
    std::snprintf(where, sizeof where, "%s", volumes[i]->path);  // open empties path first
    if (!volumes[i]->open(where, error)) FATAL_ERROR(kSite, "Can't re-mount %s: %s", where, error);
  }
}

// Compares paths as the disc lookup resolves them, not the name as given. When the file is not
// found on disc, nothing is unmounted.
void CPod::unmountPath(const char* name) {
  SFileInfo info{};
  if (!name || !joinPath(info.name, sizeof info.name, nullptr, name) || !getDiscFileInfo(info)) return;
  // The index advances only when nothing was removed: dismountPod moves the next volume into slot
  // i, and stepping on would skip it.
  for (int32_t i = 0; i < count;) {
    if (samePath(volumes[i]->path, info.path)) {
      dismountPod(i);
    } else {
      ++i;
    }
  }
}

int CPod::isMounted(const char* name) {
  SFileInfo info{};
  if (!name || !joinPath(info.name, sizeof info.name, nullptr, name) || !getDiscFileInfo(info)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (samePath(volumes[i]->path, info.path)) return 1;
  }
  return 0;
}

int CPod::findInfo(SFileInfo& info) {
  for (int32_t i = 0; i < count; ++i) {
    if (volumes[i]->findInfo(info)) return 1;
  }
  return 0;
}

// Gives the volume and the entry's number instead of a filled record. On a miss *index is not
// written.
CPodVolume* CPod::findVolume(const char* directory, const char* name, int32_t* index) {
  char joined[256];
  if (!name || !joinPath(joined, sizeof joined, directory, name)) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t found = volumes[i]->find(joined);
    if (found >= 0) {
      if (index) *index = found;
      return volumes[i];
    }
  }
  return nullptr;
}

// Both paths go through the same split and only one part is compared, so a volume can be found
// without its folder. The first match in mount order wins.
int32_t CPod::findVolumeByName(const char* name) {
  if (!name) return -1;
  char wanted[kPathPart];
  splitPath(name, nullptr, nullptr, wanted, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    char own[kPathPart];
    splitPath(volumes[i]->path, nullptr, nullptr, own, nullptr);
    if (samePath(wanted, own)) return i;
  }
  return -1;
}

void CPod::report(COutStream& stream, bool verbose) {
  int32_t totalFiles = 0;
  double totalBytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    const CPodVolume& volume = *volumes[i];
    // Estimates the memory a volume takes: a fixed amount, 20 bytes for each PodDirEntry and, if
    // kept, the names with their NULs. 100 entries with 10-character names give 1076 + 2000 + 1100
    // = 4176 bytes, printed as 4.1K.
    double bytes = 1076.0 + 20.0 * volume.entryCount;
    if (!volume.hashNames) {
      for (int32_t k = 0; k < volume.entryCount; ++k)
        bytes += static_cast<double>(std::strlen(volume.entryName(k)) + 1);
    }
    if (verbose) streamPrintf(stream, "%-20s %6d files %7.1fK\n", volume.path, volume.entryCount, bytes / 1024.0);
    totalFiles += volume.entryCount;
    totalBytes += bytes;
  }
  if (verbose) {
    streamPrintf(stream, "%-20s %6d files %7.1fK\n", "TOTAL", totalFiles, totalBytes / 1024.0);
  } else {
    streamPrintf(stream, "%d PODs, %d files, %.1fK\n", count, totalFiles, totalBytes / 1024.0);
  }
}

int CPod::findFirst(CPod* pod, const char* patterns, PodFinder& finder) {
  finder.info.name[0] = '\0';
  finder.volumeIndex = 0;
  finder.entryIndex = 0;
  // -1 marks a finder without a search, for which findNext returns 0. It stays so when the
  // arguments are refused below.
  finder.patternIndex = -1;
  finder.pattern[0] = '\0';
  // A list cut to fit would search for patterns nobody asked for.
  if (!pod || !patterns || std::strlen(patterns) >= sizeof finder.patterns) {
    finder.patterns[0] = '\0';
    return 0;
  }
  std::snprintf(finder.patterns, sizeof finder.patterns, "%s", patterns);
  finder.patternIndex = 0;
  if (!getSearchPathEntry(finder.patterns, 0, finder.pattern)) return 0;
  return pod->findNext(finder);
}

// Resumes from the finder's three indexes, with patterns outermost, then volumes, then entries, so
// matches of the first pattern come before those of the second. A file that matches two patterns
// is reported twice. The set must not change between calls.
int CPod::findNext(PodFinder& finder) {
  if (finder.patternIndex < 0) {
    finder.info.name[0] = '\0';
    return 0;
  }
  for (;;) {
    if (finder.volumeIndex < 0) finder.volumeIndex = 0;
    if (finder.entryIndex < 0) finder.entryIndex = 0;
    // entryIndex is cleared in the loop's step and not at the top of its body, because the first
    // pass must go on inside the volume where the last call stopped.
    for (; finder.volumeIndex < count; ++finder.volumeIndex, finder.entryIndex = 0) {
      const CPodVolume& volume = *volumes[finder.volumeIndex];
      if (volume.hashNames) continue;
      for (; finder.entryIndex < volume.entryCount; ++finder.entryIndex) {
        const char* name = volume.entryName(finder.entryIndex);
        if (!matchWildcard(finder.pattern, name, false)) continue;
        std::snprintf(finder.info.name, sizeof finder.info.name, "%s", name);
        volume.getInfo(finder.entryIndex, finder.info);
        // Advanced before returning, or the next call would report the same entry again.
        ++finder.entryIndex;
        return 1;
      }
    }
    ++finder.patternIndex;
    finder.volumeIndex = 0;
    finder.entryIndex = 0;
    if (!getSearchPathEntry(finder.patterns, finder.patternIndex, finder.pattern)) {
      finder.info.name[0] = '\0';
      return 0;
    }
  }
}

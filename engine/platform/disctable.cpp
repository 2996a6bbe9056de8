// Scanning the disc into its file table and opening files by their sector-address names.
#include "engine/platform/disctable.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "handheld/io/io.h"

namespace {
// Builds a table of the disc's files by walking its folders, sorts it by path hash and uses it to
// open files by block and size. A scan without a supplied table counts the files, allocates,
// fills, closes the list with a zero entry and sorts; lookups then search the active table that
// all functions here share. The hash, allocator and sort can be replaced, but the hash and
// allocator must stay the same for as long as a table built with them is in use.
constexpr size_t kSectorPathBuffer = 48;

DiscFileTable* gTable = nullptr;
DiscHashFunction gHash = hashDiscPath;
DiscAllocFunction gAlloc = heapAlloc;
DiscFreeFunction gFree = heapFree;
DiscSortFunction gSort = sortDiscTable;
char gSectorPath[kSectorPathBuffer];

bool isDirectory(const SceIoDirent& entry) { return (entry.d_stat.st_mode & FIO_S_IFMT) == FIO_S_IFDIR; }
bool isDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// "%s%s" (and a slash for a folder) into the walk's 256-byte buffer; false
// when it does not fit.
bool joinEntry(char* out, const char* directory, const char* name, bool folder) {
  // No slash is put between the two parts, so the directory must already end in one, or in a
  // device prefix that needs none.
  int n = std::snprintf(out, kDiscPathBuffer, folder ? "%s%s/" : "%s%s", directory, name);
  return n >= 0 && n < kDiscPathBuffer;
}

uint32_t readWord(const unsigned char* k) {
  return static_cast<uint32_t>(k[0]) | static_cast<uint32_t>(k[1]) << 8 | static_cast<uint32_t>(k[2]) << 16 |
         static_cast<uint32_t>(k[3]) << 24;
}

void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b;
  a -= c;
  a ^= c >> 13;
  b -= c;
  b -= a;
  b ^= a << 8;
  c -= a;
  c -= b;
  c ^= b >> 13;
  a -= b;
  a -= c;
  a ^= c >> 12;
  b -= c;
  b -= a;
  b ^= a << 16;
  c -= a;
  c -= b;
  c ^= b >> 5;
  a -= b;
  a -= c;
  a ^= c >> 3;
  b -= c;
  b -= a;
  b ^= a << 10;
  c -= a;
  c -= b;
  c ^= b >> 15;
}
}  // namespace

uint32_t hashDiscPath(const char* path) {
  if (!path) path = "";
  const auto* k = reinterpret_cast<const unsigned char*>(path);
  uint32_t length = static_cast<uint32_t>(std::strlen(path));
  uint32_t a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0x04C11DB7u;
  uint32_t left = length;
  while (left >= 12) {
    a += readWord(k);
    b += readWord(k + 4);
    c += readWord(k + 8);
    mix(a, b, c);
    k += 12;
    left -= 12;
  }
  // The length goes into the low byte of c upward, and the tail bytes 8 to 10 are shifted by 8 or
  // more to leave that byte to it. A 14-character path takes one full round and leaves 2 bytes,
  // which cases 2 and 1 add to a.
  c += length;
  switch (left) {
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  return c;
}

// Gives an upper bound for the table: files whose joined path is too long are counted here but
// skipped by fillDiscTable. A folder that can't be opened counts as 0.
int32_t countDiscFiles(const char* directory, bool recurse) {
  SceUID dir = sceIoDopen(directory);
  if (dir < 0) return 0;
  int32_t count = 0;
  SceIoDirent entry{};
  while (sceIoDread(dir, &entry) > 0) {
    if (isDirectory(entry)) {
      if (!recurse || isDotEntry(entry.d_name)) continue;
      char sub[kDiscPathBuffer];
      if (joinEntry(sub, directory, entry.d_name, true)) count += countDiscFiles(sub, recurse);
      continue;
    }
    ++count;
  }
  sceIoDclose(dir);
  return count;
}

DiscFileEntry* fillDiscTable(const char* directory, DiscFileEntry* entry, bool recurse, int32_t room) {
  SceUID dir = sceIoDopen(directory);
  if (dir < 0) return entry;
  DiscFileEntry* first = entry;
  SceIoDirent item{};
  while (sceIoDread(dir, &item) > 0) {
    char path[kDiscPathBuffer];
    if (isDirectory(item)) {
      if (!recurse || isDotEntry(item.d_name)) continue;
      if (!joinEntry(path, directory, item.d_name, true)) {
        debugPrintf("fillDiscTable - path too long, skipped: %s%s/\n", directory, item.d_name);
        continue;
      }
      // The subfolder gets what is left of this call's room: with room 10 and 4 entries written,
      // it may add 6. The returned pointer carries the fill position back.
      entry = fillDiscTable(path, entry, recurse, room - static_cast<int32_t>(entry - first));
      continue;
    }
    if (entry - first >= room) {
      debugPrintf("fillDiscTable - table full, skipped: %s%s\n", directory, item.d_name);
      continue;
    }
    if (!joinEntry(path, directory, item.d_name, false)) {
      debugPrintf("fillDiscTable - path too long, skipped: %s%s\n", directory, item.d_name);
      continue;
    }
    size_t n = std::strlen(path);
    // Each entry owns its copy of the path, which freeDiscTable releases.
    auto* copy = static_cast<char*>(gAlloc(n + 1));
    if (!copy) {
      debugPrintf("fillDiscTable - out of memory, skipped: %s\n", path);
      continue;
    }
    std::memcpy(copy, path, n + 1);
    entry->hash = gHash(path);
    entry->path = copy;
    entry->block = item.d_stat.st_private[0];
    entry->size = static_cast<uint32_t>(item.d_stat.st_size);
    ++entry;
  }
  sceIoDclose(dir);
  return entry;
}

// With a null table a new one is allocated; otherwise the given table's count is read as its
// capacity, and its entries array needs one element more for the closing zero entry. The result
// becomes the active table.
DiscFileTable* scanDiscFiles(const char* directory, DiscFileTable* table, bool recurse) {
  int32_t room;
  if (!table) {
    table = static_cast<DiscFileTable*>(gAlloc(sizeof(DiscFileTable)));
    if (!table) return nullptr;
    int32_t count = countDiscFiles(directory, recurse);
    size_t bytes = sizeof(DiscFileEntry) * (static_cast<size_t>(count) + 1);
    table->entries = static_cast<DiscFileEntry*>(gAlloc(bytes));
    if (!table->entries) {
      gFree(table);
      return nullptr;
    }
    std::memset(table->entries, 0, bytes);
    table->count = count;
    room = count;
  } else {
    room = table->count > 0 ? table->count : 0;
  }
  gTable = table;
  DiscFileEntry* end = fillDiscTable(directory, table->entries, recurse, room);
  // The real number of entries replaces the estimate, since files may have been skipped while
  // filling.
  table->count = static_cast<int32_t>(end - table->entries);
  std::memset(end, 0, sizeof(DiscFileEntry));
  gSort(table);
  return table;
}

// Orders by unsigned hash with an exchange sort, so the time grows with the square of the count.
// findDiscFile depends on this order, and so does any replacement set through setDiscTableSort.
void sortDiscTable(DiscFileTable* table) {
  if (!table || !table->entries) return;
  for (int32_t i = 0; i + 1 < table->count; ++i) {
    for (int32_t j = i + 1; j < table->count; ++j) {
      if (table->entries[j].hash < table->entries[i].hash) {
        DiscFileEntry t = table->entries[i];
        table->entries[i] = table->entries[j];
        table->entries[j] = t;
      }
    }
  }
}

void freeDiscTable(DiscFileTable* table) {
  // Null stands for the active table. Freeing a table that isn't active leaves the active one in
  // place.
  if (!table || table == gTable) {
    if (!table) table = gTable;
    gTable = nullptr;
  }
  if (!table) return;
  if (table->entries) {
    for (int32_t i = 0; i < table->count; ++i) gFree(table->entries[i].path);
  }
  table->count = -1;
  gFree(table->entries);
  gFree(table);
}

DiscFileTable* getDiscTable() { return gTable; }
void setDiscTable(DiscFileTable* table) { gTable = table; }
int32_t discTableCount() { return gTable ? gTable->count : 0; }

int32_t discTableMemory() {
  if (!gTable) return 0;
  // Uses fixed sizes rather than sizeof: two entries with paths of 10 and 20 characters give 24 +
  // 32 + 11 + 21 = 88.
  int32_t bytes = 24 + 16 * gTable->count;
  for (int32_t i = 0; i < gTable->count; ++i)
    if (gTable->entries[i].path) bytes += static_cast<int32_t>(std::strlen(gTable->entries[i].path)) + 1;
  return bytes;
}

DiscFileEntry* findDiscFile(const char* path) {
  if (!gTable || !gTable->entries || gTable->count <= 0 || !path) return nullptr;
  // The binary search needs the hash function the table was built with. The path is compared
  // exactly, so letter case and slashes must match the recorded spelling.
  uint32_t hash = gHash(path);
  int32_t low = 0, high = gTable->count - 1;
  while (low <= high) {
    int32_t mid = low + (high - low) / 2;
    DiscFileEntry& e = gTable->entries[mid];
    if (e.hash == hash && std::strcmp(e.path, path) == 0) return &e;
    if (hash < e.hash)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return nullptr;
}

// Walks the whole table, so unlike findDiscFile it doesn't need sorted entries; the first match is
// returned.
DiscFileEntry* findDiscFileByHash(uint32_t hash) {
  if (!gTable || !gTable->entries) return nullptr;
  for (int32_t i = 0; i < gTable->count; ++i)
    if (gTable->entries[i].hash == hash) return &gTable->entries[i];
  return nullptr;
}

// Stops at the first entry of size 0 rather than at a count, which lets a caller start from the
// middle of a table.
DiscFileEntry* findHashInList(uint32_t hash, DiscFileEntry* first) {
  for (DiscFileEntry* e = first; e && e->size != 0; ++e)
    if (e->hash == hash) return e;
  return nullptr;
}

int32_t countDuplicateHashes() {
  if (!gTable || !gTable->entries) return 0;
  int32_t count = 0;
  // Each entry is looked up only among those after it, so three non-empty files that share a hash
  // count as 2.
  for (DiscFileEntry* e = gTable->entries; e->size != 0; ++e)
    if (findHashInList(e->hash, e + 1)) ++count;
  return count;
}

DiscFileEntry* getSectorPath(const char* path, char* out) {
  DiscFileEntry* e = findDiscFile(path);
  // Block 0x1a2b and size 0x800 give "disc0:/sce_lbn0x1a2b_size0x800". When the path isn't in the
  // table, out is left untouched.
  if (e) std::snprintf(out, kSectorPathBuffer, "disc0:/sce_lbn0x%x_size0x%x", e->block, e->size);
  return e;
}

// The result points to one shared buffer that the next successful call overwrites.
const char* getSectorPathStatic(const char* path) { return getSectorPath(path, gSectorPath) ? gSectorPath : nullptr; }

int openDiscFileAsync(const char* path, int flags, int mode) {
  char sector[kSectorPathBuffer];
  DiscFileEntry* e = getSectorPath(path, sector);
  // A file that isn't in the table, or whose block is 0, is opened by its ordinary path.
  return sceIoOpenAsync(e && e->block ? sector : path, flags, mode);
}

int openDiscFileFast(const char* path, int flags, int mode) {
  int handle = openDiscFileAsync(path, flags, mode);
  if (handle < 0) return handle;
  SceInt64 result = 0;
  int wait = sceIoWaitAsyncCB(handle, &result);
  if (wait != 0) return wait;
  // The outcome of the open itself arrives here, so a negative value is an error even though the
  // wait succeeded.
  return static_cast<int>(result);
}

// Null restores the built-in function, here and in the two setters below.
void setDiscHashFunction(DiscHashFunction hash) { gHash = hash ? hash : hashDiscPath; }
void setDiscAllocator(DiscAllocFunction allocate, DiscFreeFunction release) {
  gAlloc = allocate ? allocate : heapAlloc;
  gFree = release ? release : heapFree;
}
void setDiscTableSort(DiscSortFunction sort) { gSort = sort ? sort : sortDiscTable; }

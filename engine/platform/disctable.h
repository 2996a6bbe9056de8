// The disc file table: every file of the disc with a hash of its full path,
// its first logical block and its size, so that known files open by their
// sector-address name "disc0:/sce_lbn0x%x_size0x%x" without a directory search.
#pragma once
#include <cstddef>
#include <cstdint>

struct DiscFileEntry {
  uint32_t hash;
  char* path;
  uint32_t block;
  uint32_t size;
};

struct DiscFileTable {
  int32_t count;
  DiscFileEntry* entries;  // count + 1, the last all zero
};

using DiscHashFunction = uint32_t (*)(const char* path);
using DiscAllocFunction = void* (*)(size_t bytes);
using DiscFreeFunction = void (*)(void* block);
using DiscSortFunction = void (*)(DiscFileTable* table);

// Paths of at most 255 characters are recorded; longer ones are skipped.
constexpr int kDiscPathBuffer = 256;

DiscFileTable* scanDiscFiles(const char* directory, DiscFileTable* table, bool recurse);
int32_t countDiscFiles(const char* directory, bool recurse);
// Fills at most `room` entries; the entry after the last one written.
DiscFileEntry* fillDiscTable(const char* directory, DiscFileEntry* entry, bool recurse, int32_t room = INT32_MAX);
void freeDiscTable(DiscFileTable* table);
DiscFileTable* getDiscTable();
void setDiscTable(DiscFileTable* table);
int32_t discTableCount();
int32_t discTableMemory();
DiscFileEntry* findDiscFile(const char* path);
DiscFileEntry* findDiscFileByHash(uint32_t hash);
DiscFileEntry* findHashInList(uint32_t hash, DiscFileEntry* first);
int32_t countDuplicateHashes();
// out holds 48 bytes (a sector path has at most 39 characters).
DiscFileEntry* getSectorPath(const char* path, char* out);
const char* getSectorPathStatic(const char* path);
int openDiscFileFast(const char* path, int flags, int mode);
int openDiscFileAsync(const char* path, int flags, int mode);
uint32_t hashDiscPath(const char* path);
void sortDiscTable(DiscFileTable* table);
void setDiscHashFunction(DiscHashFunction hash);
void setDiscAllocator(DiscAllocFunction allocate, DiscFreeFunction release);
void setDiscTableSort(DiscSortFunction sort);

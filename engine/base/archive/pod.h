// POD archive volumes: a header, a directory of entries and a name table, then
// the member files' data. A mounted volume keeps its directory in memory; the
// file-information hook answers lookups of its members with the archive's path
// and the member's offset and sizes, so reads go straight into the archive.
#pragma once
#include <cstdint>

#include "engine/platform/filelookup.h"

class COutStream;

struct PodDirEntry {
  // Offset of the entry's name in the name table; in name-hash mode the hash.
  uint32_t name;
  uint32_t size;
  uint32_t offset;
  uint32_t unpackedSize;
  uint32_t flags;
};
static_assert(sizeof(PodDirEntry) == 20);

constexpr int kPodErrorSize = 256;

class CPodVolume {
 public:
  CPodVolume();
  ~CPodVolume();
  CPodVolume(const CPodVolume&) = delete;
  CPodVolume& operator=(const CPodVolume&) = delete;

  // error: kPodErrorSize bytes, or null.
  int open(const char* name, char* error);
  void close();
  int32_t find(const char* name) const;
  void getInfo(int32_t index, SFileInfo& info) const;
  int findInfo(SFileInfo& info) const;
  // The entry's name; null in name-hash mode or for a bad index.
  const char* entryName(int32_t index) const;

  int32_t version;  // 300, 400; 0 when closed
  char path[256];
  uint32_t archivePlatformWord;
  char text1[256];
  char text2[256];
  char text3[256];
  uint32_t wordC;
  uint32_t wordB;
  uint8_t hashNames;
  int32_t handle;
  int32_t entryCount;
  PodDirEntry* entries;
  char* nameTable;
  uint32_t wordA;
  uint32_t recordsEnd;
  uint32_t recordCount;
  uint32_t nameTableEnd;
  // Bytes of the name table (kept so that names are never read past it).
  uint32_t nameTableSize;
};

struct PodFinder {
  SFileInfo info;
  char patterns[256];
  int32_t volumeIndex;
  int32_t entryIndex;
  int32_t patternIndex;
  char pattern[256];
};

class CPod {
 public:
  static constexpr int32_t kMaxVolumes = 100;

  CPod();
  virtual ~CPod();
  CPod(const CPod&) = delete;
  CPod& operator=(const CPod&) = delete;
  virtual void mountDefaultPodFiles();

  // error: kPodErrorSize bytes.
  int mount(const char* name, char* error, bool hashNames);
  static void init(CPod* pod);
  void dismountPod(int32_t index);
  void unmountAll();
  void remountAll();
  void unmountPath(const char* name);
  int isMounted(const char* name);
  int findInfo(SFileInfo& info);
  CPodVolume* findVolume(const char* directory, const char* name, int32_t* index);
  int32_t findVolumeByName(const char* name);
  void report(COutStream& stream, bool verbose);
  static int findFirst(CPod* pod, const char* patterns, PodFinder& finder);
  int findNext(PodFinder& finder);

  int32_t count;
  CPodVolume* volumes[kMaxVolumes];
};

// The program's volume set. It lives until the process ends: the start-up
// unmounts it explicitly, so nothing runs at static destruction.
extern CPod* gPod;

// gPod's findInfo; 0 without a gPod.
int podFileInfoHook(SFileInfo& info);

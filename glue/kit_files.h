// The kit's disc calls: whole files through one shared channel (gdFs/gsFs),
// and numbered files inside the four AFS data partitions (ADXF_), read by
// requests to the asynchronous I/O thread.
#pragma once
#include <cstdint>

constexpr int kAfsPartitions = 4;
constexpr int kAfsHandles = 100;
constexpr int32_t kKitSectorSize = 2048;

struct AfsEntry {
  uint32_t offset;  // from the start of the partition file
  uint32_t size;
};

struct AfsPartition {
  char name[256];  // empty while not loaded
  uint32_t fileCount;
  AfsEntry* table;  // heap block of fileCount pairs, owned; null until loaded
};

struct AfsHandle {
  uint8_t inUse;
  int32_t fileSize;
  int32_t partitionId;
  int32_t lastReadSectors;
  int32_t sectorsRead;
  uint32_t fileOffset;
  char partitionName[40];
  AfsPartition* partition;
  // The handle's read request in flight (an asynchronous I/O handle, 0 none).
  int32_t pending;
};

// While set, every partition read waits for its data.
extern uint32_t adxfSyncReads;

// ---- data partitions ----
// Loads the partition's table of contents; 0. Fatal for an id above 3, a file
// that cannot be opened or a table that does not fit the file.
int ADXF_LoadPartitionNw(int id, const char* name, void* unused1, void* unused2);
// Always 3: loading is synchronous.
int ADXF_GetPartitionLoadState(int id);
// A handle for file number `file` of the partition; fatal for a bad id, a
// partition not loaded, a bad file number or all handles in use.
AfsHandle* ADXF_OpenAfs(int id, int file);
// Queues the next `sectors` sectors of the file into the destination and
// returns the sectors counted for it; waits for the data when reads are
// synchronous, on partition 2, and on partition 1 in network play.
int ADXF_ReadNw32(AfsHandle* handle, int sectors, void* destination);
void ADXF_Close(AfsHandle* handle);
int ADXF_GetSectorCount(AfsHandle* handle);
// 2 while the handle's request is queued or being read, else 3.
int ADXF_GetReadState(AfsHandle* handle);
int ADXF_GetLastReadSectors(AfsHandle* handle);

// ---- whole files, one open at a time ----
using GdFsHandle = void*;
GdFsHandle gsFsOpen(const char* name, void* unused);
void gsFsClose(GdFsHandle handle);
int gdFsSeek(GdFsHandle handle, int sector, int mode);
// Reads sectors x 2,048 bytes from the current position: 0, or -1 when the
// stream reports a failure or the bytes end before the file does.
int gdFsRead(GdFsHandle handle, int sectors, void* destination);
int gdFsGetFileSize(GdFsHandle handle, int32_t* size);
int gsFsMount();
int gsFsGetStat(GdFsHandle handle);
void gsFsStartup(int count, void* buffer, int size, void* buffer2);
void gsFsFinish();

// ---- for tests ----
AfsPartition* afsPartition(int id);
AfsHandle* afsHandlePool();
// Closes the channel, frees the tables and every handle (releasing their
// requests), and sets adxfSyncReads to 1.
void resetKitFiles();

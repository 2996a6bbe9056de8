// The kit's disc calls: gdFs/gsFs files and the ADXF_ partitions.
#include "glue/kit_files.h"

#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "glue/shell_state.h"
#include "handheld/kernel/kernel.h"

uint32_t adxfSyncReads = 1;

namespace {

constexpr const char* kSite = "glue/glue";
constexpr int kPartitionReadPriority = 2;

AfsPartition gPartitions[kAfsPartitions];
// File details kept from load time under the same index as gPartitions, so ADXF_ReadNw32 can queue
// a read without looking the file up again.
SFileInfo gPartitionInfo[kAfsPartitions];
AfsHandle gHandles[kAfsHandles];

// The whole-file channel.
CInStreamRawFile gFileStream;
bool gFileOpen = false;
char gFileName[256];
// What gsFsOpen hands out; the other calls ignore it.
uint8_t gFileToken;

// Folds only the letters A to Z. The final comparison makes a name that is merely a prefix of the
// other unequal.
bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Cuts text that is too long and terminates it in every case; null text gives an empty string. The
// size must be at least 1.
void copyText(char* out, size_t size, const char* text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
  out[n] = '\0';
}

// An empty name is what marks a slot as not loaded, so it is cleared together with the table and
// count.
void freePartition(AfsPartition& p) {
  heapFree(p.table);
  p.table = nullptr;
  p.fileCount = 0;
  p.name[0] = '\0';
}

// Why a disc file did not open, for the fatal message that names it.
const char* openFailure(const char* name) {
  SFileInfo info{};
  copyText(info.name, sizeof info.name, name);
  return name && getFileInfo(info) ? "it cannot be read" : "it is not on the disc";
}

// The handle must be one of the pool's.
AfsHandle* checked(AfsHandle* handle, const char* call) {
  // Catches null and foreign pointers before they are dereferenced. It tests the range only, not
  // whether the slot is in use; ADXF_ReadNw32 tests that itself.
  if (handle < gHandles || handle >= gHandles + kAfsHandles) FATAL_ERROR(kSite, "%s - Bad handle", call);
  return handle;
}

// Once pending is 0, ADXF_GetReadState reports the handle as finished without asking for a status.
void dropPending(AfsHandle& h) {
  releaseAsync(h.pending);
  h.pending = 0;
}

// Rounds up: 2048 bytes are 1 sector, 2049 are 2 and 0 are none. The 64-bit sum can't overflow for
// a size near the 32-bit limit.
int32_t sectorsFor(int64_t bytes) { return static_cast<int32_t>((bytes + kKitSectorSize - 1) / kKitSectorSize); }

// Reads exactly n bytes from the stream; false on a short read.
bool readExactly(CInStreamRawFile& stream, void* out, int32_t n) { return n == 0 || stream.read(out, n) == n; }

}  // namespace

// Reads the header and table, closes the file, fetches its details and checks each entry before
// filling in the slot. The name goes in last, and ADXF_OpenAfs goes by the name, so it can't hand
// out files from a table that failed a check.
int ADXF_LoadPartitionNw(int id, const char* name, void*, void*) {
  debugPrintf("ADXF_LoadPartitionNw : %s as id %d\n", name ? name : "(null)", id);
  if (id < 0 || id >= kAfsPartitions)
    FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Attempt to load partition out of range");
  AfsPartition& p = gPartitions[id];
  // The old table goes first, so an id can be loaded again. Handles opened on the earlier contents
  // still point at this slot, which is why ADXF_ReadNw32 compares names.
  freePartition(p);

  CInStreamRawFile stream;
  if (!name || !stream.open(name, 1))
    FATAL_ERROR(kSite, "Cannot open partition %s: %s", name ? name : "(null)", openFailure(name));
  uint8_t header[8];
  if (!readExactly(stream, header, 8)) FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Bad table in %s", name);
  uint32_t count;
  // The count is the second word of the header. The first four bytes are read but not examined.
  std::memcpy(&count, header + 4, 4);
  // The count is checked against the file before anything is taken for it.
  const int64_t tableBytes = static_cast<int64_t>(count) * 8;
  // Three entries need 8 + 24 = 32 bytes. The product is 64-bit because a count of 0x20000000
  // times 8 would wrap to 0 in 32 bits and pass.
  if (8 + tableBytes > stream.size()) FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Bad table in %s", name);
  AfsEntry* table = nullptr;
  // An empty partition loads with a null table; ADXF_OpenAfs then refuses every file number, so
  // the table isn't touched.
  if (count > 0) {
    table = static_cast<AfsEntry*>(heapAlloc(static_cast<size_t>(tableBytes)));
    if (!table) FATAL_ERROR(kSite, "Bad file offset");
    if (!readExactly(stream, table, static_cast<int32_t>(tableBytes))) {
      heapFree(table);
      FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Bad table in %s", name);
    }
  }
  stream.close();

  SFileInfo& info = gPartitionInfo[id];
  std::memset(&info, 0, sizeof info);
  copyText(info.name, sizeof info.name, name);
  if (!getFileInfo(info)) {
    heapFree(table);
    FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Unable to get file info on %s\n", name);
  }
  // Every file must lie inside the partition and its size fit the handles' word.
  for (uint32_t i = 0; i < count; ++i) {
    // The sum is widened so that offset 0xFFFFF800 plus size 0x1000 can't wrap to 0x800 and look
    // as if it fitted.
    if (table[i].size > INT32_MAX || static_cast<uint64_t>(table[i].offset) + table[i].size > info.storedSize) {
      heapFree(table);
      FATAL_ERROR(kSite, "ADXF_LoadPartitionNw - Bad table in %s", name);
    }
  }
  p.table = table;
  p.fileCount = count;
  copyText(p.name, sizeof p.name, name);
  return 0;
}

int ADXF_GetPartitionLoadState(int id) {
  debugPrintf("ADXF_GetPartitionLoadState : %d\n", id);
  return 3;
}

// Takes the first free slot of the pool and copies the file's offset and size into it, so later
// reads don't return to the table. The disc isn't touched here.
AfsHandle* ADXF_OpenAfs(int id, int file) {
  debugPrintf("ADXF_OpenAfs, partition %d, file : %d\n", id, file);
  if (id < 0 || id >= kAfsPartitions) FATAL_ERROR(kSite, "ADXF_OpenAfs - Bad partition id %d", id);
  AfsPartition& p = gPartitions[id];
  if (p.name[0] == '\0') FATAL_ERROR(kSite, "ADXF_OpenAfs - Partition %d not loaded", id);
  if (file < 0 || static_cast<uint32_t>(file) >= p.fileCount) FATAL_ERROR(kSite, "ADXF_OpenAfs - Bad file number");
  AfsHandle* h = nullptr;
  for (AfsHandle& candidate : gHandles) {
    if (!candidate.inUse) {
      h = &candidate;
      break;
    }
  }
  if (!h) FATAL_ERROR(kSite, "ADXF_OpenAfs - Too many open files");
  h->inUse = 1;
  // The field holds 39 characters and the terminator, so a longer partition name is cut.
  copyText(h->partitionName, sizeof h->partitionName, p.name);
  h->partition = &p;
  h->fileOffset = p.table[file].offset;
  h->fileSize = static_cast<int32_t>(p.table[file].size);
  h->partitionId = id;
  h->sectorsRead = 0;
  h->lastReadSectors = 0;
  h->pending = 0;
  return h;
}

// Reads on from where the handle's last read ended, counting in whole sectors. For a 5000-byte
// file read two sectors at a time, the first call queues 4096 bytes and returns 2, the second
// queues the remaining 904 and returns 1, and a third queues nothing.
int ADXF_ReadNw32(AfsHandle* handle, int sectors, void* destination) {
  AfsHandle& h = *checked(handle, "ADXF_ReadNw32");
  if (!h.inUse) FATAL_ERROR(kSite, "ADXF_ReadNw32 - Handle not open");
  AfsPartition& p = *h.partition;
  // Stops a handle whose partition slot has since been loaded under another name. Only 39
  // characters are compared, so a name cut by ADXF_OpenAfs still matches its full form.
  if (std::strncmp(h.partitionName, p.name, sizeof h.partitionName - 1) != 0)
    FATAL_ERROR(kSite, "Partition does not match id");

  const int64_t left = static_cast<int64_t>(h.fileSize) - static_cast<int64_t>(h.sectorsRead) * kKitSectorSize;
  const int64_t asked = static_cast<int64_t>(sectors) * kKitSectorSize;
  const int64_t bytes = asked < left ? asked : left;
  const uint32_t offset = h.fileOffset + static_cast<uint32_t>(h.sectorsRead) * kKitSectorSize;
  debugPrintf("ADXF_ReadNw32 of %s at offset %x, size of %d\n", h.partitionName, offset, static_cast<int>(bytes));
  // At the end of the file the previous count comes back, not 0, so the return value can't serve
  // as an end test.
  if (bytes <= 0) return h.lastReadSectors;

  // A handle tracks one request, so the old one must be released before its number is overwritten.
  dropPending(h);
  const SFileInfo& info = gPartitionInfo[h.partitionId];
  h.pending = queueAsyncRead(info, offset, static_cast<uint32_t>(bytes), destination, kPartitionReadPriority);
  if (h.pending == 0) FATAL_ERROR(kSite, "ADXF_ReadNw32 - Can't open handle");

  // Without this wait the call returns while data may still be arriving, and the destination must
  // stay valid until ADXF_GetReadState gives 3.
  if (adxfSyncReads || h.partitionId == 2 || (h.partitionId == 1 && isNetworkPlay())) {
    for (;;) {
      int status = asyncStatus(h.pending);
      if (status == -1) FATAL_ERROR(kSite, "ADXF_ReadNw32 - Read of %s failed", info.name);
      // Statuses 1 and 2 mean the request is still queued or being read; anything else except -1
      // ends the wait.
      if (status != 1 && status != 2) break;
      // Sleeps a millisecond between polls, giving other threads time to run, and lets this
      // thread's callbacks be served meanwhile.
      sceKernelDelayThreadCB(1000);
    }
  }

  const int32_t counted = sectorsFor(bytes);
  // Counted when queued, not on arrival, so the next call continues behind this request even if it
  // is unfinished.
  h.sectorsRead += counted;
  h.lastReadSectors = counted;
  debugPrintf("ADXF_ReadNw32 read %d sectors\n", counted);
  return counted;
}

// Only the request and the in-use mark are cleared; the other fields keep their values until
// ADXF_OpenAfs takes the slot again.
void ADXF_Close(AfsHandle* handle) {
  AfsHandle& h = *checked(handle, "ADXF_Close");
  debugPrintf("ADXF_Close : %s\n", h.partitionName);
  dropPending(h);
  h.inUse = 0;
}

int ADXF_GetSectorCount(AfsHandle* handle) {
  AfsHandle& h = *checked(handle, "ADXF_GetSectorCount");
  debugPrintf("ADXF_GetSectorCount : %s\n", h.partitionName);
  return sectorsFor(h.fileSize);
}

int ADXF_GetReadState(AfsHandle* handle) {
  AfsHandle& h = *checked(handle, "ADXF_GetReadState");
  debugPrintf("ADXF_GetReadState : %s\n", h.partitionName);
  // A handle that has not read anything yet also counts as finished.
  if (h.pending == 0) return 3;
  int status = asyncStatus(h.pending);
  // For a read that was not waited for, a failure comes to light here.
  if (status == -1) FATAL_ERROR(kSite, "ADXF_GetReadState - Read of %s failed", gPartitionInfo[h.partitionId].name);
  return status == 1 || status == 2 ? 2 : 3;
}

int ADXF_GetLastReadSectors(AfsHandle* handle) {
  AfsHandle& h = *checked(handle, "ADXF_GetLastReadSectors");
  debugPrintf("ADXF_GetLastReadSectors : %s\n", h.partitionName);
  return h.lastReadSectors;
}

GdFsHandle gsFsOpen(const char* name, void*) {
  debugPrintf("gsFsOpen : %s\n", name ? name : "(null)");
  // Asking for this one file ends the input bypass, and from then on sxaInputGetData refreshes the
  // pads. It happens before the open is tried.
  if (name && equalsNoCase(name, "kz6_adve.pvm")) inputSyncBypass = 0;
  if (gFileOpen) FATAL_ERROR(kSite, "File already open");
  // Kept because gdFsGetFileSize looks the file up by name and not through the stream.
  copyText(gFileName, sizeof gFileName, name);
  if (!name || !gFileStream.open(name, 1))
    FATAL_ERROR(kSite, "Can't open file %s: %s", name ? name : "(null)", openFailure(name));
  gFileOpen = true;
  return &gFileToken;
}

void gsFsClose(GdFsHandle) {
  debugPrintf("gsFsClose\n");
  if (!gFileOpen) FATAL_ERROR(kSite, "Closing file - none open");
  gFileStream.close();
  gFileOpen = false;
}

// Only mode 0, counting from the start of the file, is accepted. The largest sector is 1048575,
// beyond which the byte offset would no longer fit 32 bits.
int gdFsSeek(GdFsHandle, int sector, int mode) {
  debugPrintf("gsFsSeek to sector %d, offset %d bytes\n", sector, static_cast<int>(int64_t{sector} * kKitSectorSize));
  if (mode != 0) FATAL_ERROR(kSite, "gdFsSeek - unknown type of seek");
  if (sector < 0 || sector > INT32_MAX / kKitSectorSize) FATAL_ERROR(kSite, "gdFsSeek - Bad sector %d", sector);
  if (!gFileOpen) FATAL_ERROR(kSite, "Can't open file");
  gFileStream.seek(sector * kKitSectorSize, 0);
  return 0;
}

// Success is 0 even when fewer bytes arrive at the file's end, so a caller that needs the length
// asks gdFsGetFileSize. With one sector asked at byte 4096 of a 5000-byte file, 904 bytes are
// expected and getting them is success.
int gdFsRead(GdFsHandle, int sectors, void* destination) {
  debugPrintf("gdFsRead of %d bytes\n", static_cast<int>(int64_t{sectors} * kKitSectorSize));
  if (!gFileOpen) FATAL_ERROR(kSite, "Can't open file");
  if (sectors < 0 || sectors > INT32_MAX / kKitSectorSize)
    FATAL_ERROR(kSite, "gdFsRead - Bad sector count %d", sectors);
  // A read the stream reports failed, or one that ends before the file does,
  // is a failure the loader retries; a short read at the file's end is not.
  const int32_t position = gFileStream.tell();
  // A failed position query or one at the end leaves 0 expected, and the call then returns 0
  // whatever the stream reports.
  const int32_t left = position >= 0 && position < gFileStream.size() ? gFileStream.size() - position : 0;
  const int32_t asked = sectors * kKitSectorSize;
  const int32_t expected = asked < left ? asked : left;
  const int32_t got = gFileStream.read(destination, asked);
  if (expected > 0 && got != expected) {
    debugPrintf("gdFsRead failed: %d of %d bytes\n", got < 0 ? 0 : got, expected);
    return -1;
  }
  return 0;
}

// Returns 1 on success, unlike the seek and read calls with their 0. The remembered name outlives
// gsFsClose, so the size can still be asked for afterwards.
int gdFsGetFileSize(GdFsHandle, int32_t* size) {
  SFileInfo info{};
  copyText(info.name, sizeof info.name, gFileName);
  if (!getFileInfo(info)) FATAL_ERROR(kSite, "gdFsGetFileSize - Can't get info on %s", gFileName);
  *size = static_cast<int32_t>(info.size);
  debugPrintf("gdFsGetFileSize.  Length is %d bytes\n", *size);
  return 1;
}

int gsFsMount() {
  debugPrintf("gsFsMount\n");
  return 0;
}

int gsFsGetStat(GdFsHandle) {
  debugPrintf("gsFsGetStat returning idle\n");
  return 0;
}

void gsFsStartup(int, void*, int, void*) {}

void gsFsFinish() { debugPrintf("gsFsFinish\n"); }

AfsPartition* afsPartition(int id) { return id >= 0 && id < kAfsPartitions ? &gPartitions[id] : nullptr; }
AfsHandle* afsHandlePool() { return gHandles; }

void resetKitFiles() {
  if (gFileOpen) gFileStream.close();
  gFileOpen = false;
  gFileName[0] = '\0';
  for (AfsHandle& h : gHandles) {
    // The request has to be released before the handle is wiped, since wiping loses its number.
    dropPending(h);
    h = AfsHandle{};
  }
  for (AfsPartition& p : gPartitions) freePartition(p);
  std::memset(gPartitionInfo, 0, sizeof gPartitionInfo);
  adxfSyncReads = 1;
}

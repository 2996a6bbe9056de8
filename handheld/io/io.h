// The handheld's file manager calls that the program uses, under their own
// names. Devices: "disc0:" (the disc root, read-only), "fatms0:" and "ms0:"
// (the memory-stick root). Names resolve case-insensitively on both roots and
// never leave their root.
#pragma once
#include <cstdint>

#include "handheld/types.h"

// ---- open flags ----
constexpr int PSP_O_RDONLY = 0x0001;
constexpr int PSP_O_WRONLY = 0x0002;
constexpr int PSP_O_RDWR = 0x0003;
constexpr int PSP_O_NBLOCK = 0x0004;
constexpr int PSP_O_DIROPEN = 0x0008;
constexpr int PSP_O_APPEND = 0x0100;
constexpr int PSP_O_CREAT = 0x0200;
constexpr int PSP_O_TRUNC = 0x0400;
constexpr int PSP_O_EXCL = 0x0800;
constexpr int PSP_O_NOWAIT = 0x8000;

constexpr int PSP_SEEK_SET = 0;
constexpr int PSP_SEEK_CUR = 1;
constexpr int PSP_SEEK_END = 2;

// ---- status ----
constexpr int FIO_S_IFMT = 0xF000;
constexpr int FIO_S_IFDIR = 0x1000;
constexpr int FIO_S_IFREG = 0x2000;

struct SceIoTime {
  uint16_t year, month, day, hour, minute, second;
  uint32_t microsecond;
};
static_assert(sizeof(SceIoTime) == 16);

struct SceIoStat {
  SceMode st_mode;
  uint32_t st_attr;
  SceOff st_size;
  SceIoTime st_created;
  SceIoTime st_accessed;
  SceIoTime st_modified;
  // st_private[0] is the file's first logical block on the disc (0 elsewhere).
  uint32_t st_private[6];
};

struct SceIoDirent {
  SceIoStat d_stat;
  char d_name[256];
  void* d_private;
  int dummy;
};

// ---- device control ----
// On "fatms0:": a 4-byte word, 1 while a memory stick is in.
constexpr unsigned kDevctlMemoryStickInserted = 0x02425823;

// ---- error codes of this service ----
namespace hh::err {
constexpr int kIoBadHandle = static_cast<int>(0x80020323u);
constexpr int kIoTooManyOpen = static_cast<int>(0x80010018u);
constexpr int kIoAsyncBusy = static_cast<int>(0x80020329u);
constexpr int kIoNoAsync = static_cast<int>(0x8002032au);
constexpr int kIoNoDevice = static_cast<int>(0x80020321u);
constexpr int kIoNotReady = static_cast<int>(0x80010013u);  // no disc in the drive
constexpr int kIoAccess = static_cast<int>(0x8001000du);    // refused: leaves the root
constexpr int kIoExists = static_cast<int>(0x80010011u);
constexpr int kIoNotDirectory = static_cast<int>(0x80010014u);
constexpr int kIoIsDirectory = static_cast<int>(0x80010015u);
constexpr int kIoInvalid = static_cast<int>(0x80010016u);
constexpr int kIoReadOnly = static_cast<int>(0x8001001eu);
constexpr int kIoNameTooLong = static_cast<int>(0x8001005bu);
constexpr int kIoFailed = static_cast<int>(0x80010005u);  // the host's read or write failed
}  // namespace hh::err

// ---- synchronous calls ----
SceUID sceIoOpen(const char* path, int flags, SceMode mode);
int sceIoClose(SceUID fd);
int sceIoRead(SceUID fd, void* data, SceSize size);
int sceIoWrite(SceUID fd, const void* data, SceSize size);
SceOff sceIoLseek(SceUID fd, SceOff offset, int whence);
int sceIoLseek32(SceUID fd, int offset, int whence);

// ---- asynchronous calls: one pending call per handle; it completes after a
// small fixed latency plus a per-sector cost on the virtual clock ----
SceUID sceIoOpenAsync(const char* path, int flags, SceMode mode);
int sceIoCloseAsync(SceUID fd);
int sceIoReadAsync(SceUID fd, void* data, SceSize size);
int sceIoWriteAsync(SceUID fd, const void* data, SceSize size);
int sceIoLseekAsync(SceUID fd, SceOff offset, int whence);
// 0 and the call's result once the pending call has finished.
int sceIoWaitAsync(SceUID fd, SceInt64* result);
int sceIoWaitAsyncCB(SceUID fd, SceInt64* result);
// 1 while the pending call runs; 0 and its result once it has finished.
int sceIoPollAsync(SceUID fd, SceInt64* result);

// ---- status and directories ----
int sceIoGetstat(const char* path, SceIoStat* stat);
SceUID sceIoDopen(const char* path);
// 1 and an entry ("." and ".." first, then the names in byte order), 0 after
// the last.
int sceIoDread(SceUID fd, SceIoDirent* entry);
int sceIoDclose(SceUID fd);
int sceIoMkdir(const char* path, SceMode mode);
int sceIoRmdir(const char* path);
int sceIoRemove(const char* path);
int sceIoRename(const char* oldPath, const char* newPath);

int sceIoDevctl(const char* device, unsigned int command, void* input, int inputLength, void* output, int outputLength);

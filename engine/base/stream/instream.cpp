// The input streams: files, memory and archive members behind one reading interface.
#include "engine/base/stream/instream.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "engine/base/core/remheap.h"
#include "engine/base/text/textutil.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/disctable.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "handheld/io/io.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"

namespace {
// Reads files and memory blocks through the same set of calls, with -1 for the end of the data and
// -2 for a closed or failing stream. Opening a raw file looks up its place and size, opens a
// handle and takes a one-sector window from a pool shared by all raw files. Single bytes go
// through byteAt, which refills the window with fillBuffer and readAt; block reads copy from the
// window or bypass it for whole sectors. The memory stream keeps only a block, a size and a
// position, and frees the block on close if it owns it.
constexpr const char* kSite = "engine/base/trstream";
// 16 bytes more than the pool itself, because rounding the start up to a multiple of 16 can skip
// as many as 15.
constexpr int32_t kPoolBlock = 7232;
constexpr int32_t kPoolSize = 7216;
constexpr SceUInt kWindowRetryMicros = 100;
constexpr SceUInt kDirectRetryMicros = 1000;

CRemoteHeap& pool() {
  static CRemoteHeap instance;
  return instance;
}
// Non-null exactly while the pool may be used; initStreams, allocBuffer and releaseBuffer decide
// by it.
void* gPoolBlock = nullptr;

bool onDisc(const char* path) { return strncasecmp(path, "disc0:", 6) == 0 || strncasecmp(path, "umd0:", 5) == 0; }

// Waits while the drive has no disc or is not ready; callbacks run meanwhile.
void waitForDisc() {
  // Has no time limit: it returns only once a disc is in and the drive also reports ready.
  for (;;) {
    while (sceUmdCheckMedium() != 1) {
      sceUmdWaitDriveStatCB(PSP_UMD_READY, 1000);
      sceKernelDelayThreadCB(100);
      sceUmdCancelWaitDriveStat();
    }
    if (sceUmdGetDriveStat() & PSP_UMD_READY) return;
    sceKernelDelayThreadCB(100);
  }
}
}  // namespace

// ---- CInStream ----

CInStream::~CInStream() = default;
// Defaults for streams that cannot step back or seek: 0 refuses the request and -1 means no known
// position.
int CInStream::ungetc(int) { return 0; }
int CInStream::seek(int32_t, int) { return 0; }
int32_t CInStream::tell() { return -1; }

// ---- the pool ----

void streamPlatformInit() {}
void streamPlatformPathHook(const char*) {}
// Both hooks are empty here. readAt still calls them in pairs around every read, including one
// that fails.
void beginDiscAccess() {}
void endDiscAccess() {}

// Further calls do nothing while the pool exists. allocBuffer calls this on demand, so the first
// open works without explicit setup.
void initStreams() {
  if (gPoolBlock) return;
  debugPrintf("STREAM: Initializing %d byte file buffer pool...\n", kPoolSize);
  gPoolBlock = heapAlloc(kPoolBlock);
  if (!gPoolBlock) FATAL_ERROR(kSite, "Out of memory!");
  uintptr_t start = (reinterpret_cast<uintptr_t>(gPoolBlock) + 15) & ~uintptr_t{15};
  pool().init(start, kPoolSize, 16, 6);
  streamPlatformInit();
}

// Open raw files have their windows inside this block, so they should be closed first.
void shutdownStreams() {
  debugPrintf("STREAM: Shutting down stream file I/O system...\n");
  streamPlatformPathHook(nullptr);
  if (!gPoolBlock) return;
  pool().shutdown();
  heapFree(gPoolBlock);
  gPoolBlock = nullptr;
}

// The wait is made only if the close was accepted. The handle becomes -1 in either case, so a
// second close does not reuse it.
void closeAsyncHandle(int32_t& handle) {
  if (sceIoCloseAsync(handle) >= 0) {
    SceInt64 result = 0;
    sceIoWaitAsyncCB(handle, &result);
  }
  handle = -1;
}

// ---- CInStreamRawFile ----

CInStreamRawFile::CInStreamRawFile()
    : mHandle(-1),
      mPath{},
      mSize(0),
      mBaseOffset(0),
      mPosition(0),
      mBufferBlock(nullptr),
      mReadBuffer(nullptr),
      mWindowStart(0),
      mWindowLength(0),
      mBinary(0) {}

// Unlike open, which returns 0, the constructors that take a path treat a failure as fatal.
CInStreamRawFile::CInStreamRawFile(const char* path, uint32_t binary) : CInStreamRawFile() {
  if (!open(path, binary)) FATAL_ERROR(kSite, "Can't open '%s' for reading", path ? path : "");
}

CInStreamRawFile::CInStreamRawFile(const char* directory, const char* name, uint32_t binary) : CInStreamRawFile() {
  if (!open(directory, name, binary)) FATAL_ERROR(kSite, "Can't open '%s' for reading", name ? name : "");
}

CInStreamRawFile::~CInStreamRawFile() { close(); }

// Also works on a stream that was never opened, and always returns 1. The open functions call it
// first, so one object can serve several files in turn.
int CInStreamRawFile::close() {
  if (mHandle != -1) closeAsyncHandle(mHandle);
  mBaseOffset = 0;
  mPosition = 0;
  mSize = 0;
  mPath[0] = '\0';
  releaseBuffer();
  return 1;
}

int CInStreamRawFile::open(const char* path, uint32_t binary) { return open(nullptr, path, binary); }

int CInStreamRawFile::open(const char* directory, const char* name, uint32_t binary) {
  close();
  SFileInfo info{};
  if (!name || !joinPath(info.name, sizeof info.name, directory, name) || !getFileInfo(info)) {
    close();
    return 0;
  }
  return openInfo(info, binary);
}

int CInStreamRawFile::openInfo(SFileInfo& info, uint32_t binary) {
  close();
  // While asyncOnlyMode is set, a synchronous open counts as a programming error and stops the
  // program.
  if (asyncOnlyMode) FATAL_ERROR(kSite, "Opening file %s synchronously!", info.name);
  mSize = static_cast<int32_t>(info.storedSize);
  // Positions count from the start of the data, which may lie inside a larger file: with a base of
  // 5000, position 10 is byte 5010 of the file.
  mBaseOffset = static_cast<int32_t>(info.dataOffset);
  mPosition = 0;
  int handle;
  if (!forceDiscFiles || findNoCase(info.path, "host0"))
    handle = sceIoOpen(info.path, PSP_O_RDONLY, 0);
  else
    handle = openDiscFileFast(info.path, PSP_O_RDONLY, 0);
  info.handle = handle;
  if (handle < 0) {
    // The error code is not kept, because the other methods recognise a closed stream only by -1.
    mHandle = -1;
    mSize = mBaseOffset = 0;
    return 0;
  }
  mHandle = handle;
  // A longer path is cut to fit. The copy serves onDisc, which looks only at the device prefix.
  size_t n = strnlen(info.path, sizeof mPath - 1);
  std::memcpy(mPath, info.path, n);
  mPath[n] = '\0';
  if (!allocBuffer()) {
    // No window to read through: the open fails rather than share a buffer.
    close();
    return 0;
  }
  mBinary = binary;
  return 1;
}

int32_t CInStreamRawFile::handle() { return mHandle; }

bool CInStreamRawFile::allocBuffer() {
  releaseBuffer();
  if (!gPoolBlock) initStreams();
  uintptr_t block = pool().alloc(kSectorSize);
  if (!block) {
    debugPrintf("Unable to allocate memory for instreamfile\n");
    return false;
  }
  mBufferBlock = mReadBuffer = reinterpret_cast<uint8_t*>(block);
  // An empty window makes the first byteAt fill it.
  mWindowStart = mWindowLength = 0;
  return true;
}

void CInStreamRawFile::releaseBuffer() {
  // After shutdownStreams the block is gone, and the window with it, so nothing is given back to
  // the pool.
  if (mBufferBlock && gPoolBlock) pool().free(reinterpret_cast<uintptr_t>(mBufferBlock));
  mBufferBlock = mReadBuffer = nullptr;
  mWindowStart = mWindowLength = 0;
}

// Reads n bytes at an absolute file offset. A shorter count means the file ended or the retries
// ran out; -2 means they ran out with nothing read.
int32_t CInStreamRawFile::readAt(int32_t at, void* out, int32_t n, uint32_t retryDelay) {
  bool disc = onDisc(mPath);
  int32_t got = 0;
  int errors = 0;
  while (got < n) {
    if (disc) waitForDisc();
    SceInt64 result = 0;
    // Every turn seeks again from the bytes received so far, since a failed request may leave the
    // file position anywhere.
    int64_t target = static_cast<int64_t>(at) + got;
    bool ok = sceIoLseekAsync(mHandle, target, PSP_SEEK_SET) >= 0 && sceIoWaitAsyncCB(mHandle, &result) == 0 &&
              result == target;
    if (ok) {
      beginDiscAccess();
      ok = sceIoReadAsync(mHandle, static_cast<uint8_t*>(out) + got, static_cast<SceSize>(n - got)) >= 0 &&
           sceIoWaitAsyncCB(mHandle, &result) == 0 && result >= 0;
      endDiscAccess();
    }
    if (!ok) {
      // While the disc is out the error is waited out, not counted.
      if (!disc || sceUmdCheckMedium() == 1) {
        if (++errors >= kStreamReadRetries) return got > 0 ? got : -2;
      }
      sceKernelDelayThreadCB(retryDelay);
      continue;
    }
    // A successful read of 0 bytes is the end of the file.
    if (result == 0) break;
    got += static_cast<int32_t>(std::min<SceInt64>(result, n - got));
    // Only failures in a row count towards the limit; any progress starts the count again.
    errors = 0;
  }
  return got;
}

int CInStreamRawFile::fillBuffer(int32_t index) {
  // Rounds the file offset, not the index, down to a sector boundary. If sectors were 2048 bytes,
  // a base of 5000 and index 10 would give 5010, rounded to 4096, and a window start of -904. A
  // negative start is therefore normal.
  int64_t a = (static_cast<int64_t>(index) + mBaseOffset) & ~int64_t{kSectorSize - 1};
  mWindowStart = static_cast<int32_t>(a - mBaseOffset);
  // Stops at the end of this stream's data, so whatever follows it in the same file is not read.
  int64_t want = std::min<int64_t>(static_cast<int64_t>(mSize) + mBaseOffset - a, kSectorSize);
  // Cleared before the read, so a failure leaves an empty window rather than old bytes under a new
  // start.
  mWindowLength = 0;
  if (want <= 0) return 0;
  int32_t got = readAt(static_cast<int32_t>(a), mReadBuffer, static_cast<int32_t>(want), kWindowRetryMicros);
  if (got < 0) return -2;
  // The window is what was read: a file cut short ends where its bytes end.
  mWindowLength = got;
  return got > 0 && index < mWindowStart + mWindowLength ? 1 : 0;
}

// Returns the byte, -1 outside the data or -2 on failure, and never moves mPosition. getc, peek
// and ungetc rely on that to look around freely.
int CInStreamRawFile::byteAt(int32_t index) {
  if (mHandle == -1) return -2;
  if (index < 0 || index >= mSize) return -1;
  if (index < mWindowStart || index >= mWindowStart + mWindowLength) {
    int filled = fillBuffer(index);
    if (filled < 0) return -2;
    if (filled == 0) return -1;
  }
  return mReadBuffer[index - mWindowStart];
}

int CInStreamRawFile::getc() {
  int c = byteAt(mPosition);
  if (c < 0) return c;
  ++mPosition;
  // In text mode both CR LF and a lone CR come out as one newline. Reading "a\r\nb" gives a,
  // newline, b and leaves the position at 1, 3 and 4.
  if (!mBinary && c == '\r') {
    if (byteAt(mPosition) == '\n') ++mPosition;
    return '\n';
  }
  return c;
}

int CInStreamRawFile::peek() {
  int c = byteAt(mPosition);
  if (!mBinary && c == '\r') return '\n';
  return c;
}

// Nothing is stored: the position just steps back, and the byte tells whether a newline is being
// returned.
int CInStreamRawFile::ungetc(int byte) {
  if (byte < 0 || byte > 255 || mHandle == -1 || mPosition == 0) return 0;
  --mPosition;
  // A newline read from CR LF took two bytes, so both are given back. After "a\r\n" the position
  // goes from 3 to 2 and then to 1, where getc meets the pair again.
  if (!mBinary && byte == '\n' && mPosition > 0 && byteAt(mPosition) == '\n' && byteAt(mPosition - 1) == '\r')
    --mPosition;
  return 1;
}

// Delivers the bytes as stored: line ends are not converted, even in text mode.
int32_t CInStreamRawFile::read(void* buffer, int32_t n) {
  if (mHandle == -1) return -2;
  if (mPosition >= mSize) return -1;
  if (n <= 0) return 0;
  int32_t remaining = std::min(n, mSize - mPosition);
  int32_t total = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (remaining > 0) {
    bool inWindow = mPosition >= mWindowStart && mPosition < mWindowStart + mWindowLength;
    if (!inWindow) {
      int32_t whole = remaining & ~(kSectorSize - 1);
      int64_t fileOffset = static_cast<int64_t>(mPosition) + mBaseOffset;
      // Whole sectors go straight into the caller's buffer, provided the address and the file
      // offset are both multiples of 16. Everything else passes through the window, including the
      // tail: of 5000 bytes with 2048-byte sectors, 4096 go directly and 904 through the window.
      if (whole >= kSectorSize && (reinterpret_cast<uintptr_t>(out) & 15) == 0 && (fileOffset & 15) == 0) {
        SceInt64 result = 0;
        if (sceIoLseekAsync(mHandle, fileOffset, PSP_SEEK_SET) < 0 || sceIoWaitAsyncCB(mHandle, &result) != 0 ||
            result < 0) {
          debugPrintf("Error in LSeek.\n");
          return -3;
        }
        int32_t got = readAt(static_cast<int32_t>(fileOffset), out, whole, kDirectRetryMicros);
        if (got < 0) return total > 0 ? total : -2;
        mPosition += got;
        out += got;
        total += got;
        remaining -= got;
        // The position already covers what arrived, so the caller can carry on from there after a
        // short count.
        if (got < whole) return total > 0 ? total : -2;
        continue;
      }
      int filled = fillBuffer(mPosition);
      if (filled <= 0) return total > 0 ? total : -2;
    }
    // Limited by both the end of the window and the request; the loop refills for the rest.
    int32_t n2 = std::min(mWindowStart + mWindowLength - mPosition, remaining);
    std::memcpy(out, mReadBuffer + (mPosition - mWindowStart), static_cast<size_t>(n2));
    mPosition += n2;
    out += n2;
    total += n2;
    remaining -= n2;
  }
  return total;
}

// whence 0, 1 and 2 count from the start, the current position and the end. The end itself is a
// valid target, and a refused seek leaves the position alone. The window is kept, as byteAt and
// read check whether it still covers the position.
int CInStreamRawFile::seek(int32_t offset, int whence) {
  if (mHandle == -1) return 0;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = mPosition; break;
    case 2: base = mSize; break;
    default: return 0;
  }
  int64_t target = base + offset;
  if (target < 0 || target > mSize) return 0;
  mPosition = static_cast<int32_t>(target);
  return 1;
}

int32_t CInStreamRawFile::tell() { return mHandle == -1 ? -1 : mPosition; }
bool CInStreamRawFile::isOpen() { return mHandle != -1; }
int CInStreamRawFile::eof() {
  if (mHandle == -1) return -1;
  return mPosition >= mSize ? 1 : 0;
}

// ---- CInStreamMemory ----

CInStreamMemory::CInStreamMemory() : mBlock(nullptr), mSize(0), mPosition(0), mOwned(0) {}
CInStreamMemory::CInStreamMemory(const void* block, int32_t size) : CInStreamMemory() { attach(block, size); }
CInStreamMemory::~CInStreamMemory() { close(); }

// Frees only an owned block; one passed to attach still belongs to the caller and must outlive its
// use here.
void CInStreamMemory::close() {
  if (mOwned && mBlock) heapFree(const_cast<uint8_t*>(mBlock));
  mBlock = nullptr;
  mSize = mPosition = 0;
  mOwned = 0;
}

void CInStreamMemory::attach(const void* block, int32_t size) {
  close();
  mBlock = static_cast<const uint8_t*>(block);
  // A null block or a size that is not positive gives an empty stream.
  mSize = block && size > 0 ? size : 0;
}

void CInStreamMemory::attachOwned(void* block, int32_t size) {
  attach(block, size);
  // Set after attach, whose close clears the flag. The block must come from heapAlloc, since
  // heapFree releases it, and must not be the one already owned, which that close frees.
  mOwned = block ? 1 : 0;
}

int CInStreamMemory::getc() {
  if (!mBlock) return -2;
  if (mPosition >= mSize) return -1;
  return mBlock[mPosition++];
}

// The block is not written, so the next getc returns the stored byte whatever was passed in.
int CInStreamMemory::ungetc(int byte) {
  if (byte < 0 || byte > 255 || !mBlock || mPosition == 0) return 0;
  --mPosition;
  return 1;
}

int CInStreamMemory::peek() {
  if (!mBlock) return -2;
  if (mPosition >= mSize) return -1;
  return mBlock[mPosition];
}

int32_t CInStreamMemory::read(void* buffer, int32_t n) {
  if (!mBlock) return -2;
  if (mPosition >= mSize) return -1;
  if (n <= 0) return 0;
  int32_t count = std::min(n, mSize - mPosition);
  std::memcpy(buffer, mBlock + mPosition, static_cast<size_t>(count));
  mPosition += count;
  return count;
}

int CInStreamMemory::seek(int32_t offset, int whence) {
  if (!mBlock) return -2;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = mPosition; break;
    case 2: base = mSize; break;
    default: return 0;
  }
  // Summed in 64 bits, so a large offset cannot wrap round into the valid range.
  int64_t target = base + offset;
  if (target < 0 || target > mSize) return 0;
  mPosition = static_cast<int32_t>(target);
  return 1;
}

int32_t CInStreamMemory::tell() { return mBlock ? mPosition : -1; }
bool CInStreamMemory::isOpen() { return mBlock != nullptr; }
int CInStreamMemory::eof() {
  if (!mBlock) return -1;
  return mPosition >= mSize ? 1 : 0;
}

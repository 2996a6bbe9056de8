// The output streams: files, fixed and growing memory buffers behind one writing interface.
#include "engine/base/stream/outstream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/platform/debug.h"
#include "engine/platform/disctable.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"
#include "engine/platform/platform.h"
#include "handheld/io/io.h"

// Implements output sinks behind one interface of putc, write, seek and tell: a memory buffer, a
// file, the debug output and a byte counter. streamPrintf and streamVPrintf format text piece by
// piece and pass it to whichever sink they are given, so they stop at the sink's first negative
// code. Open files share a small pool of static write buffers, each claimed in open and given back
// in close, while the debug sink gathers its line in one static buffer. File failures go through
// writeError, which consults this switch to decide whether they are fatal.
bool gFatalWriteErrors = true;

namespace {
constexpr const char* kSite = "engine/base/trstream";
constexpr int32_t kWriteBuffer = 512;
constexpr int kWriteBuffers = 4;
// Lower bound of the growth step in putc, and also the spare room that write adds beyond the bytes
// it needs.
constexpr int32_t kGrowMinimum = 16384;
constexpr int32_t kGrowMaximum = 1048576;

uint8_t gWriteBuffers[kWriteBuffers][kWriteBuffer];
// An entry is true from a successful open until that stream's close; the stream keeps the index in
// mSlot.
bool gWriteBufferUsed[kWriteBuffers];

// 256 characters plus the terminator. The line is static, so a partial line stays here until a
// later putc completes it.
char gDebugLine[257];
int32_t gDebugLength = 0;
}  // namespace

COutStream::~COutStream() = default;
// Default for sinks without a position: seek reports failure and tell gives -1.
int COutStream::seek(int32_t, int) { return 0; }
int32_t COutStream::tell() { return -1; }

// ---- COutStreamMemory ----

COutStreamMemory::COutStreamMemory() : mBuffer(nullptr), mCapacity(0), mPosition(0), mLength(0), mGrowable(1) {}
COutStreamMemory::COutStreamMemory(void* block, int32_t size) : COutStreamMemory() { attach(block, size); }
COutStreamMemory::~COutStreamMemory() { close(); }

// On failure the old block and its contents stay in place, so the caller can return an error with
// the stream still usable. The added bytes are zeroed, so a gap left by seeking forward reads as
// zeros.
bool COutStreamMemory::grow(int64_t newCapacity) {
  if (newCapacity > INT32_MAX || newCapacity <= mCapacity) return false;
  auto* block = static_cast<uint8_t*>(heapAlloc(static_cast<size_t>(newCapacity)));
  if (!block) return false;
  if (mBuffer) std::memcpy(block, mBuffer, static_cast<size_t>(mCapacity));
  std::memset(block + mCapacity, 0, static_cast<size_t>(newCapacity - mCapacity));
  heapFree(mBuffer);
  mBuffer = block;
  mCapacity = static_cast<int32_t>(newCapacity);
  return true;
}

int COutStreamMemory::putc(int byte) {
  // A seek may have put the position beyond the capacity, hence the comparison with >= and growth
  // measured from the position.
  if (mPosition >= mCapacity) {
    if (!mGrowable) return -1;
    // The step is one and a half times the capacity, held between the two bounds. An empty stream
    // gets 16,384 bytes; when those are full the step is 24,576 and the new capacity 40,960. From
    // a capacity of 1,000,000 the step is cut to 1,048,576.
    int64_t step =
        std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(mCapacity) * 3 / 2, kGrowMinimum), kGrowMaximum);
    if (!grow(static_cast<int64_t>(mPosition) + step)) return -2;
  }
  mBuffer[mPosition++] = static_cast<uint8_t>(byte);
  mLength = std::max(mLength, mPosition);
  return 0;
}

int32_t COutStreamMemory::write(const void* buffer, int32_t n) {
  if (n <= 0) return 0;
  // Widened to 64 bits before subtracting; the difference is negative when a seek went past the
  // capacity, which also leads to growth.
  if (static_cast<int64_t>(mCapacity) - mPosition < n) {
    if (mGrowable) {
      if (!grow(static_cast<int64_t>(mPosition) + n + kGrowMinimum)) return -2;
    } else {
      // A fixed block takes what fits: with capacity 10 and position 8, writing 5 bytes stores 2
      // and returns 2, and the next write returns -1. Callers must compare the result with n to
      // notice a short write.
      int32_t room = mCapacity - mPosition;
      if (room <= 0) return -1;
      n = room;
    }
  }
  std::memcpy(mBuffer + mPosition, buffer, static_cast<size_t>(n));
  mPosition += n;
  // Overwriting earlier bytes after a seek back must not shorten the length, so it only rises to
  // the furthest position written.
  mLength = std::max(mLength, mPosition);
  return n;
}

int COutStreamMemory::seek(int32_t offset, int whence) {
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(mPosition) + offset; break;
    case 2: target = static_cast<int64_t>(mCapacity) + offset; break;
    default: return 0;
  }
  if (target < 0 || target > INT32_MAX) return 0;
  // A growing stream may seek past its capacity; nothing is allocated until the next putc or
  // write. A fixed block refuses, since it could never reach that position.
  if (target > mCapacity && !mGrowable) return 0;
  mPosition = static_cast<int32_t>(target);
  return 1;
}

int32_t COutStreamMemory::tell() { return mPosition; }

// Only a block the stream grew itself is freed; an attached one remains the caller's. Afterwards
// the stream is empty and growing again, so it can be reused without a new attach.
void COutStreamMemory::close() {
  if (mGrowable) heapFree(mBuffer);
  mBuffer = nullptr;
  mCapacity = mPosition = mLength = 0;
  mGrowable = 1;
}

// Closing first frees a buffer the stream had grown. A null block or a size of zero or less gives
// capacity 0, so putc and any write of at least one byte return -1.
void COutStreamMemory::attach(void* block, int32_t size) {
  close();
  mBuffer = static_cast<uint8_t*>(block);
  mCapacity = block && size > 0 ? size : 0;
  mGrowable = 0;
}

// The length is the furthest byte written, not the capacity, which usually includes spare room.
// The stream drops its pointer, so its later close cannot free what the caller now holds.
void* COutStreamMemory::detach(int32_t& length) {
  void* buffer = mBuffer;
  length = mLength;
  mBuffer = nullptr;
  mCapacity = mPosition = mLength = 0;
  mGrowable = 1;
  return buffer;
}

void moveToInStream(COutStreamMemory& out, CInStreamMemory& in) {
  // Only a buffer the stream grew itself is the heap's to hand on; a caller's
  // fixed block is read without being owned.
  bool owned = out.growable();
  int32_t length = 0;
  // detach resets the stream to growing, so ownership has to be read before this call.
  void* buffer = out.detach(length);
  if (!buffer) {
    in.close();
    return;
  }
  if (owned)
    in.attachOwned(buffer, length);
  else
    in.attach(buffer, length);
}

// ---- COutStreamFile ----

COutStreamFile::COutStreamFile()
    : mHandle(-1), mTextMode(0), mFlushedPosition(0), mPosition(0), mBuffered(0), mSlot(-1), mPath{} {}

COutStreamFile::COutStreamFile(const char* path, const char* mode) : COutStreamFile() {
  if (!open(path, mode)) FATAL_ERROR(kSite, "Can't open '%s' for writing", path ? path : "");
}

COutStreamFile::~COutStreamFile() { close(); }

int COutStreamFile::isOpen() { return mHandle != -1; }
bool COutStreamFile::isOpenFlag() { return mHandle != -1; }

// With the switch off this only logs, and the calling method goes on to return its own failure
// value.
void COutStreamFile::writeError() {
  debugPrintf("!WARNING! Write error on file '%s'\n", mPath);
  if (gFatalWriteErrors) FATAL_ERROR(kSite, "Error writing file '%s'", mPath);
}

// Any stream already open is flushed and closed first. A mode without 'a' opens as for "w", and
// each failure path ends in close, leaving no handle, slot or path behind.
bool COutStreamFile::open(const char* path, const char* mode) {
  close();
  streamPlatformPathHook(path);
  if (!path) path = "";
  if (!mode) mode = "";
  if (std::strchr(mode, '+')) FATAL_ERROR(kSite, "COutStreamFile::open: Sorry, '+' mode specifier not supported");
  bool text = std::strchr(mode, 't') != nullptr;
  bool append = std::strchr(mode, 'a') != nullptr;
  if (!mapPlatformPath(mPath, path, 2)) {
    debugPrintf("fullPathPSP failed to open %s\n", path);
    close();
    return false;
  }
  debugPrintf("Attempting to open %s\n", mPath);
  int handle = openDiscFileFast(mPath, append ? 0x302 : 0x602, 0x2777);
  debugPrintf("sceIoOpen returned %d\n", handle);
  if (handle < 0) {
    debugOutput("COutStreamFile::open() failed\n");
    close();
    return false;
  }
  // Stored before the slot search so that close releases the handle if no buffer is free.
  mHandle = handle;
  for (int i = 0; i < kWriteBuffers; ++i) {
    if (!gWriteBufferUsed[i]) {
      gWriteBufferUsed[i] = true;
      mSlot = i;
      mTextMode = text ? 1 : 0;
      return true;
    }
  }
  // close clears mPath, so the path is copied first for the message below.
  char mapped[sizeof mPath];
  std::memcpy(mapped, mPath, sizeof mPath);
  close();
  debugPrintf("FAILED TO OPEN '%s'.  Too many other files open for writing\n", mapped);
  return false;
}

bool COutStreamFile::open(const char* directory, const char* name, const char* mode) {
  if (directory && *directory) {
    char path[256];
    makePath(path, nullptr, directory, name, nullptr);
    return open(path, mode);
  }
  return open(name, mode);
}

// The buffered bytes belong at file offsets from mFlushedPosition up to mFlushedPosition +
// mBuffered. They are written there and the two positions then meet at mPosition. With nothing
// buffered it returns early, before mSlot is used as an index, which close relies on when no slot
// was claimed.
bool COutStreamFile::flush() {
  if (mHandle == -1) return false;
  if (mBuffered == 0) {
    mFlushedPosition = mPosition;
    return true;
  }
  SceInt64 result = 0;
  // The wait delivers the operation's own result, so the seek must land exactly on the requested
  // offset.
  if (sceIoLseekAsync(mHandle, mFlushedPosition, PSP_SEEK_SET) < 0 || sceIoWaitAsyncCB(mHandle, &result) != 0 ||
      result != mFlushedPosition) {
    debugPrintf("flush died in seek\n");
    writeError();
    return false;
  }
  // A short write counts as a failure; mBuffered is reset only once all the bytes are accepted.
  if (sceIoWriteAsync(mHandle, gWriteBuffers[mSlot], static_cast<SceSize>(mBuffered)) >= 0 &&
      sceIoWaitAsyncCB(mHandle, &result) == 0 && result == mBuffered) {
    mBuffered = 0;
    mFlushedPosition = mPosition;
    return true;
  }
  debugPrintf("tried to write %d bytes but failed\n", mBuffered);
  writeError();
  return false;
}

int COutStreamFile::putc(int byte) {
  if (mHandle == -1) return -2;
  // The nested call passes '\r', so it goes no deeper. The added byte advances mPosition, so tell
  // counts it.
  if (mTextMode && byte == '\n') {
    int r = putc('\r');
    if (r != 0) return r;
  }
  // The buffer is flushed only when another byte needs room: byte 512 fills it and byte 513 causes
  // the write.
  if (mFlushedPosition + mBuffered != mPosition || mBuffered == kWriteBuffer) {
    if (!flush()) return -2;
  }
  gWriteBuffers[mSlot][mBuffered++] = static_cast<uint8_t>(byte);
  ++mPosition;
  return 0;
}

int32_t COutStreamFile::write(const void* buffer, int32_t n) {
  if (mHandle == -1) return -2;
  if (n <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (mTextMode) {
    for (int32_t i = 0; i < n; ++i)
      if (putc(bytes[i]) != 0) return -2;
    // Counts the caller's bytes, not the added carriage returns: writing "a\n" returns 2 while
    // tell moves by 3.
    return n;
  }
  // Small writes gather in the buffer. With 500 bytes held, 12 more fit exactly; 13 more cause a
  // flush and then go straight to the file, bypassing the buffer.
  if (mFlushedPosition + mBuffered == mPosition && mBuffered + n <= kWriteBuffer) {
    std::memcpy(gWriteBuffers[mSlot] + mBuffered, bytes, static_cast<size_t>(n));
    mBuffered += n;
    mPosition += n;
    return n;
  }
  flush();
  if (mHandle == -1) return -2;
  // seek records a position without moving the handle there, so the handle must be placed before a
  // direct write.
  if (sceIoLseek(mHandle, mPosition, PSP_SEEK_SET) < 0) {
    debugPrintf("write died in seek\n");
    writeError();
    return 0;
  }
  int written = sceIoWrite(mHandle, bytes, static_cast<SceSize>(n));
  if (written != n) {
    debugPrintf("bytesWritten = %d, count = %d\n", written, n);
    writeError();
    return -2;
  }
  mPosition += n;
  mFlushedPosition = mPosition;
  return n;
}

int COutStreamFile::seek(int32_t offset, int whence) {
  // Flushing first empties the buffer before the position changes, and makes the file's end
  // include the pending bytes: 1,000 bytes on disc plus 24 appended in the buffer give an end of
  // 1,024.
  if (mHandle == -1 || !flush()) return 0;
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(mPosition) + offset; break;
    case 2: {
      SceOff end = sceIoLseek(mHandle, 0, PSP_SEEK_END);
      if (end < 0) return 0;
      target = end + offset;
      break;
    }
    default: return 0;
  }
  if (target < 0 || target > INT32_MAX) return 0;
  // Both positions move together, keeping the rule that mFlushedPosition + mBuffered equals
  // mPosition. The next flush or direct write does the actual file seek.
  mPosition = mFlushedPosition = static_cast<int32_t>(target);
  return 1;
}

int32_t COutStreamFile::tell() { return mHandle == -1 ? -1 : mPosition; }

int COutStreamFile::close() {
  bool flushed = true;
  if (mHandle != -1) {
    // Must come before the handle is closed and the slot released, as it needs both. A failed
    // flush still closes the stream and makes the result 0.
    flushed = flush();
    sceIoClose(mHandle);
    mHandle = -1;
  }
  mTextMode = 0;
  mFlushedPosition = mPosition = mBuffered = 0;
  if (mSlot >= 0) gWriteBufferUsed[mSlot] = false;
  mSlot = -1;
  mPath[0] = '\0';
  return flushed ? 1 : 0;
}

// ---- COutStreamDebug ----

int COutStreamDebug::putc(int byte) {
  gDebugLine[gDebugLength++] = static_cast<char>(byte);
  // Index 256 is kept for the terminator, so a longer line goes out in pieces of 256 characters.
  if (byte == '\n' || gDebugLength == 256) {
    gDebugLine[gDebugLength] = '\0';
    debugOutput(gDebugLine);
    gDebugLength = 0;
  }
  return 0;
}

int32_t COutStreamDebug::write(const void* buffer, int32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (int32_t i = 0; i < n; ++i) putc(bytes[i]);
  return n;
}

COutStreamDebug& debugOutStream() {
  static COutStreamDebug instance;
  return instance;
}

// ---- COutStreamCount ----

COutStreamCount::COutStreamCount() : mPosition(0), mLength(0) {}

int COutStreamCount::putc(int) {
  ++mPosition;
  // Rewriting after a seek back adds nothing until it passes the old end: after 10 bytes, a seek
  // to 4 and 3 more, the length is still 10.
  mLength = std::max(mLength, mPosition);
  return 0;
}

int32_t COutStreamCount::write(const void*, int32_t n) {
  if (n <= 0) return 0;
  mPosition += n;
  mLength = std::max(mLength, mPosition);
  return n;
}

int COutStreamCount::seek(int32_t offset, int whence) {
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(mPosition) + offset; break;
    case 2: target = static_cast<int64_t>(mLength) + offset; break;
    default: return 0;
  }
  if (target < 0 || target > INT32_MAX) return 0;
  mPosition = static_cast<int32_t>(target);
  return 1;
}

int32_t COutStreamCount::tell() { return mPosition; }

// ---- streamPrintf ----

namespace {
// strchr also matches the terminating zero, so callers must test for the end of the string
// themselves.
bool isConversion(char c) { return std::strchr("cCdDoOxXpsuieEfFgGaAn%", c) != nullptr; }

// Formats one conversion: at most 2,048 bytes on the stack, longer ones at
// their measured size.
template <typename T>
int32_t emit(COutStream& stream, const char* spec, T value) {
  char local[2048];
  int n = std::snprintf(local, sizeof local, spec, value);
  if (n < 0) return 0;
  // snprintf's count leaves out the terminator, so 2,047 characters are the most that fit here; a
  // result of 2,048 takes the second path.
  if (n < static_cast<int>(sizeof local)) return stream.write(local, n);
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec, value);
  return stream.write(big.data(), n);
}
}  // namespace

int32_t streamPrintf(COutStream& stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t r = streamVPrintf(stream, format, args);
  va_end(args);
  return r;
}

int32_t streamVPrintf(COutStream& stream, const char* format, va_list args) {
  if (!format) return 0;
  int32_t total = 0;
  va_list ap;
  // Arguments are taken from a copy, so each return after this point needs its own va_end on it.
  va_copy(ap, args);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      int r = stream.putc(static_cast<unsigned char>(*p));
      if (r != 0) {
        va_end(ap);
        return r;
      }
      ++total;
      ++p;
      continue;
    }
    // Gather one specification; a '*' takes its number from the arguments.
    std::string spec = "%";
    const char* q = p + 1;
    // Flags, width, precision and length letters are gathered up to the conversion letter. For
    // "%*d" with 5 and 42 the text becomes "%5", then "%5d", and prints 42 padded to five
    // characters. The limit of 255 stops a runaway specification.
    while (*q && !isConversion(*q) && spec.size() < 255) {
      if (*q == '*')
        spec += std::to_string(va_arg(ap, int));
      else
        spec += *q;
      ++q;
    }
    if (!*q || !isConversion(*q)) {
      // Not a conversion: written as it stands.
      int32_t r = stream.write(spec.data(), static_cast<int32_t>(spec.size()));
      if (r < 0) {
        va_end(ap);
        return r;
      }
      total += r;
      // Resumes at the character that stopped the gathering; a lone '%' at the end of the format
      // is thus printed and the loop ends.
      p = q;
      continue;
    }
    char letter = *q;
    p = q + 1;
    std::string length;
    // Picks out the length letters in order, so "%-08lld" gives "ll", which decides the type read
    // from the arguments below.
    for (char c : spec)
      if (c == 'h' || c == 'l' || c == 'L' || c == 'z' || c == 'j' || c == 't' || c == 'q') length += c;
    // The capital forms are treated as their lower-case letters; 'D' becomes 'd', and the length
    // letters alone still choose the type.
    if (letter == 'D' || letter == 'O' || letter == 'C') letter = static_cast<char>(letter - 'A' + 'a');
    int32_t r = 0;
    if (letter == '%') {
      r = stream.write("%", 1);
    } else if (letter == 'n') {
      // Stores the count so far through the caller's pointer and writes nothing; the pointer type
      // must match the length letters.
      if (length == "hh")
        *va_arg(ap, signed char*) = static_cast<signed char>(total);
      else if (length == "h")
        *va_arg(ap, short*) = static_cast<short>(total);
      else if (length == "l")
        *va_arg(ap, long*) = total;
      else if (length == "ll" || length == "L" || length == "q")
        *va_arg(ap, long long*) = total;
      else
        *va_arg(ap, int*) = total;
      continue;
    } else {
      std::string full = spec;
      // Length letters are kept as the caller wrote them; the argument is taken
      // with the type they name.
      full += letter;
      switch (letter) {
        case 'c': r = emit(stream, full.c_str(), va_arg(ap, int)); break;
        case 's': r = emit(stream, full.c_str(), va_arg(ap, const char*)); break;
        case 'p': r = emit(stream, full.c_str(), va_arg(ap, void*)); break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
          if (length == "L")
            r = emit(stream, full.c_str(), va_arg(ap, long double));
          else
            r = emit(stream, full.c_str(), va_arg(ap, double));
          break;
        // Integer conversions. "h" and "hh" fall to the int case because variadic arguments
        // narrower than int are promoted. Reading a wrong width here would also misplace the
        // arguments that follow.
        default:
          if (length == "l")
            r = emit(stream, full.c_str(), va_arg(ap, long));
          else if (length == "ll" || length == "L" || length == "q")
            r = emit(stream, full.c_str(), va_arg(ap, long long));
          else if (length == "z")
            r = emit(stream, full.c_str(), va_arg(ap, size_t));
          else if (length == "j")
            r = emit(stream, full.c_str(), va_arg(ap, intmax_t));
          else if (length == "t")
            r = emit(stream, full.c_str(), va_arg(ap, ptrdiff_t));
          else
            r = emit(stream, full.c_str(), va_arg(ap, int));
          break;
      }
    }
    // Output already sent stays in the stream; the caller gets the error code instead of the
    // partial count.
    if (r < 0) {
      va_end(ap);
      return r;
    }
    total += r;
  }
  va_end(ap);
  return total;
}

// Input streams. A byte is 0 to 255, -1 is the end, -2 an error or a stream
// that is not open. seek takes whence 0 (start), 1 (position), 2 (end) and
// gives 1 on success, 0 on failure.
#pragma once
#include <cstdint>

struct SFileInfo;

class CInStream {
 public:
  virtual ~CInStream();
  virtual int getc() = 0;
  virtual int ungetc(int byte);
  virtual int peek() = 0;
  virtual int32_t read(void* buffer, int32_t n) = 0;
  virtual int seek(int32_t offset, int whence);
  virtual int32_t tell();
  virtual bool isOpen() = 0;
  virtual int eof() = 0;
};

// A file, or a member of an archive volume, read through a 2,048-byte sector
// window taken from the stream buffer pool (three streams at once).
class CInStreamRawFile : public CInStream {
 public:
  static constexpr int32_t kSectorSize = 2048;

  CInStreamRawFile();
  // Fatal "Can't open '%s' for reading" when the file cannot be opened.
  CInStreamRawFile(const char* path, uint32_t binary);
  CInStreamRawFile(const char* directory, const char* name, uint32_t binary);
  ~CInStreamRawFile() override;
  CInStreamRawFile(const CInStreamRawFile&) = delete;
  CInStreamRawFile& operator=(const CInStreamRawFile&) = delete;

  int getc() override;
  int ungetc(int byte) override;
  int peek() override;
  int32_t read(void* buffer, int32_t n) override;
  int seek(int32_t offset, int whence) override;
  int32_t tell() override;
  bool isOpen() override;
  int eof() override;

  virtual int close();
  virtual int open(const char* path, uint32_t binary);
  virtual int open(const char* directory, const char* name, uint32_t binary);
  virtual int openInfo(SFileInfo& info, uint32_t binary);
  virtual int32_t handle();

  // For tests: the window [start, start + length) in stream positions.
  int32_t windowStart() const { return mWindowStart; }
  int32_t windowLength() const { return mWindowLength; }
  int32_t size() const { return mSize; }

 private:
  bool allocBuffer();
  void releaseBuffer();
  int byteAt(int32_t index);
  int fillBuffer(int32_t index);
  // Reads exactly the bytes at file offset `at` into `out`; the count read (0
  // at the end), or -2 after persistent errors.
  int32_t readAt(int32_t at, void* out, int32_t n, uint32_t retryDelay);

  int32_t mHandle;
  char mPath[256];
  int32_t mSize;
  int32_t mBaseOffset;
  int32_t mPosition;
  uint8_t* mBufferBlock;
  uint8_t* mReadBuffer;
  int32_t mWindowStart;
  int32_t mWindowLength;
  uint32_t mBinary;
};

class CInStreamMemory : public CInStream {
 public:
  CInStreamMemory();
  CInStreamMemory(const void* block, int32_t size);
  ~CInStreamMemory() override;
  CInStreamMemory(const CInStreamMemory&) = delete;
  CInStreamMemory& operator=(const CInStreamMemory&) = delete;

  int getc() override;
  int ungetc(int byte) override;
  int peek() override;
  int32_t read(void* buffer, int32_t n) override;
  int seek(int32_t offset, int whence) override;
  int32_t tell() override;
  bool isOpen() override;
  int eof() override;

  virtual void close();
  virtual void attach(const void* block, int32_t size);
  // The stream frees the block (heapFree) when it closes.
  virtual void attachOwned(void* block, int32_t size);

 private:
  const uint8_t* mBlock;
  int32_t mSize;
  int32_t mPosition;
  uint32_t mOwned;
};

// The stream buffer pool: 7,216 bytes for the raw-file streams' windows.
void initStreams();
void shutdownStreams();
// Closes with sceIoCloseAsync (and waits when that succeeded); -1 afterwards.
void closeAsyncHandle(int32_t& handle);

// Platform hooks; they do nothing on this platform.
void streamPlatformInit();
void streamPlatformPathHook(const char* path);
void beginDiscAccess();
void endDiscAccess();

// Consecutive read errors on a present disc after which a read gives up.
constexpr int kStreamReadRetries = 8;

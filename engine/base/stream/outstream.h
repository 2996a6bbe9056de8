// Output streams. putc gives 0 or a negative code; write the bytes written or
// a negative code; -1 means a fixed buffer is full, -2 an error or a stream
// that is not open.
#pragma once
#include <cstdarg>
#include <cstdint>

class CInStreamMemory;

class COutStream {
 public:
  virtual ~COutStream();
  virtual int putc(int byte) = 0;
  virtual int32_t write(const void* buffer, int32_t n) = 0;
  virtual int seek(int32_t offset, int whence);
  virtual int32_t tell();
};

// A growing heap buffer, or a fixed caller block.
class COutStreamMemory : public COutStream {
 public:
  COutStreamMemory();
  COutStreamMemory(void* block, int32_t size);
  ~COutStreamMemory() override;
  COutStreamMemory(const COutStreamMemory&) = delete;
  COutStreamMemory& operator=(const COutStreamMemory&) = delete;

  int putc(int byte) override;
  int32_t write(const void* buffer, int32_t n) override;
  int seek(int32_t offset, int whence) override;
  int32_t tell() override;
  virtual void close();
  virtual void attach(void* block, int32_t size);
  // Hands the buffer (heap block when growable) to the caller.
  void* detach(int32_t& length);

  const uint8_t* buffer() const { return mBuffer; }
  int32_t capacity() const { return mCapacity; }
  int32_t length() const { return mLength; }
  bool growable() const { return mGrowable != 0; }

 private:
  bool grow(int64_t newCapacity);

  uint8_t* mBuffer;
  int32_t mCapacity;
  int32_t mPosition;
  int32_t mLength;
  uint32_t mGrowable;
};

void moveToInStream(COutStreamMemory& out, CInStreamMemory& in);

// A file written through one of four 512-byte write buffers.
class COutStreamFile : public COutStream {
 public:
  COutStreamFile();
  // Fatal "Can't open '%s' for writing" when the file cannot be opened.
  COutStreamFile(const char* path, const char* mode);
  ~COutStreamFile() override;
  COutStreamFile(const COutStreamFile&) = delete;
  COutStreamFile& operator=(const COutStreamFile&) = delete;

  int putc(int byte) override;
  int32_t write(const void* buffer, int32_t n) override;
  int seek(int32_t offset, int whence) override;
  int32_t tell() override;
  virtual int isOpen();
  virtual bool isOpenFlag();
  virtual int close();
  // Mode "w" or "a", with "t" for text (line feeds written as CR LF), "b"
  // ignored; '+' is fatal.
  virtual bool open(const char* path, const char* mode);
  virtual bool open(const char* directory, const char* name, const char* mode);
  bool flush();

  const char* path() const { return mPath; }

 private:
  void writeError();

  int32_t mHandle;
  uint8_t mTextMode;
  int32_t mFlushedPosition;
  int32_t mPosition;
  int32_t mBuffered;
  int32_t mSlot;
  char mPath[256];
};

// Lines to the debug output (256 characters at most each).
class COutStreamDebug : public COutStream {
 public:
  int putc(int byte) override;
  int32_t write(const void* buffer, int32_t n) override;
};
COutStreamDebug& debugOutStream();

// Counts what would be written.
class COutStreamCount : public COutStream {
 public:
  COutStreamCount();
  int putc(int byte) override;
  int32_t write(const void* buffer, int32_t n) override;
  int seek(int32_t offset, int whence) override;
  int32_t tell() override;
  int32_t length() const { return mLength; }

 private:
  int32_t mPosition;
  int32_t mLength;
};

// printf conventions onto any stream; the bytes written, or the first failure.
int32_t streamPrintf(COutStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t streamVPrintf(COutStream& stream, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// The program-wide switch that makes write errors fatal (on).
extern bool gFatalWriteErrors;

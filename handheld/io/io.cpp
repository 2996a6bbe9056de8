// The file manager: handles over host files, synchronous calls, and the
// asynchronous calls whose completion the virtual clock delivers.
#include "handheld/io/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "handheld/io/faults.h"
#include "handheld/io/internal.h"
#include "handheld/kernel/session.h"

namespace fs = std::filesystem;
using hh::io::Fault;
using hh::io::FaultOp;
using hh::io::detail::Device;
using hh::io::detail::Resolved;

namespace {

// Handle numbers are table indexes shifted by this base: index 0 is handle 3, and with 64 slots
// the last is handle 66. Each conversion in either direction uses this constant.
constexpr int kFirstHandle = 3;
constexpr int kMaxHandles = 64;

// One directory entry, captured with its status when the folder is opened and handed out later by
// sceIoDread.
struct DirItem {
  std::string name;
  SceIoStat stat{};
};

// One slot of the handle table, for an open file, an open directory, or a failed asynchronous open
// still waiting to be collected. Resetting it to Handle{} does not close hostFd, so an open slot
// has to go through release.
struct Handle {
  bool used = false;
  // Taken from gNextGeneration when the slot is reserved, so no two reservations share a number. A
  // completion timer carries it to detect that its slot has since been freed or reused.
  uint64_t generation = 0;
  bool directory = false;
  // -1 while no host file is open: for directories, after a failed open, and once sceIoCloseAsync
  // has closed it early.
  int hostFd = -1;
  Device device = Device::Disc;
  bool canRead = false;
  bool canWrite = false;
  bool append = false;
  // The one file position. Reads and writes pass it to pread and pwrite, so the host descriptor's
  // own offset plays no part.
  int64_t position = 0;
  // Counted from the start of the host file; -1 means no limit other than the file's real end.
  int64_t window = -1;  // bytes visible through a sector-address name
  std::string asked;    // the name it was opened with
  std::string stored;   // root-relative path as stored
  // Used by directory handles alone: the listing taken by sceIoDopen and, in next, the index of
  // the entry to give out next.
  std::vector<DirItem> items;
  size_t next = 0;
  // The one pending asynchronous call.
  bool pending = false;
  // With pending set, false means the call is still running and true means its result waits to be
  // collected. Pending stays set until collect, so a finished but uncollected call still makes
  // other file calls return kIoAsyncBusy.
  bool done = false;
  int64_t result = 0;
  // Makes collect free the slot too. Set for a failed asynchronous open and for an asynchronous
  // close, whose handle number must stay valid until the result is picked up.
  bool releaseOnCollect = false;
  bool spansDisc = false;
  // The ejection count when the call was issued; complete compares it with the current one if
  // spansDisc is set.
  uint32_t ejectGeneration = 0;
  // Created by the first waitAsync that has to block, so handles that are never waited on carry
  // none.
  std::unique_ptr<hh::kernel::WaitQueue> queue;
};

// Guards the table and gNextGeneration. The helpers that take a Handle&, and find and reserve,
// expect the caller to hold it. It is not recursive, so nothing called under it may come back
// through a function that locks it, such as complete or resetHandles.
std::mutex gMutex;
uint64_t gNextGeneration = 1;

Handle* table() {
  // Never destroyed: pending timers and wait queues may outlive static data.
  static Handle* handles = new Handle[kMaxHandles];
  return handles;
}

// Maps a handle number to its slot, or null when it is out of range or free: 3 gives index 0, 67
// gives null. The pointer holds good only while gMutex is held, because another thread may release
// the slot afterwards.
Handle* find(SceUID fd) {
  int index = fd - kFirstHandle;
  if (index < 0 || index >= kMaxHandles) return nullptr;
  Handle* h = &table()[index];
  return h->used ? h : nullptr;
}

// Takes the lowest free slot, so a closed handle's number is soon used again; the fresh generation
// tells the two uses apart. Returns -1 when the table is full.
int reserve() {
  for (int i = 0; i < kMaxHandles; ++i) {
    Handle& h = table()[i];
    if (!h.used) {
      // Resetting the slot would destroy a queue left in it while the lock is held, so the queue
      // is set aside and put back.
      std::unique_ptr<hh::kernel::WaitQueue> keep = std::move(h.queue);
      h = Handle{};
      h.queue = std::move(keep);
      h.used = true;
      h.generation = gNextGeneration++;
      return i;
    }
  }
  return -1;
}

// Frees the slot; the wait queue is handed back so that it is destroyed after
// the lock is let go.
std::unique_ptr<hh::kernel::WaitQueue> release(Handle& h) {
  if (h.hostFd >= 0) ::close(h.hostFd);
  std::unique_ptr<hh::kernel::WaitQueue> queue = std::move(h.queue);
  h = Handle{};
  return queue;
}

int hostError(int e) {
  switch (e) {
    case ENOENT: return hh::err::kFileNotFound;
    case EEXIST: return hh::err::kIoExists;
    case EISDIR: return hh::err::kIoIsDirectory;
    case ENOTDIR: return hh::err::kFileNotFoundDisc;
    case EACCES:
    case EPERM: return hh::err::kIoAccess;
    case ENAMETOOLONG: return hh::err::kIoNameTooLong;
    default: return hh::err::kIoFailed;
  }
}

// Converts a host file time to calendar fields in UTC. gmtime_r counts years from 1900 and months
// from 0, hence the two additions. The microsecond field stays 0, and a time that cannot be
// converted gives an all-zero result.
SceIoTime toIoTime(const fs::file_time_type& when) {
  SceIoTime t{};
  auto sys = std::chrono::file_clock::to_sys(when);
  std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm parts{};
  if (!gmtime_r(&seconds, &parts)) return t;
  t.year = static_cast<uint16_t>(parts.tm_year + 1900);
  t.month = static_cast<uint16_t>(parts.tm_mon + 1);
  t.day = static_cast<uint16_t>(parts.tm_mday);
  t.hour = static_cast<uint16_t>(parts.tm_hour);
  t.minute = static_cast<uint16_t>(parts.tm_min);
  t.second = static_cast<uint16_t>(parts.tm_sec);
  return t;
}

// Host failures are not reported: an unreadable size becomes 0 and an unreadable time leaves the
// three time fields zero. A caller that needs to know whether the file exists must check that
// beforehand.
void fillStat(const fs::path& host, Device device, const std::string& stored, SceIoStat& st) {
  st = SceIoStat{};
  std::error_code ec;
  bool dir = fs::is_directory(host, ec);
  st.st_mode = (dir ? FIO_S_IFDIR : FIO_S_IFREG) | 0x1FF;
  st.st_attr = dir ? 0x10 : 0x20;
  if (!dir) {
    uintmax_t size = fs::file_size(host, ec);
    st.st_size = ec ? 0 : static_cast<SceOff>(size);
    if (device == Device::Disc) st.st_private[0] = hh::io::discBlockOf(stored);
  }
  auto when = fs::last_write_time(host, ec);
  if (!ec) st.st_created = st.st_accessed = st.st_modified = toIoTime(when);
}

bool deviceReady(Device device) {
  return device == Device::Disc ? hh::io::detail::discPresent() : hh::io::detail::stickInserted();
}

// Resolves a name for writing on the memory stick, creating its root first.
int resolveForWrite(const char* path, Resolved& r) {
  int rc = hh::io::detail::resolve(path, r);
  if (rc < 0) return rc;
  if (r.device == Device::Disc) return hh::err::kIoReadOnly;
  if (!hh::io::detail::stickInserted()) return hh::err::kIoNotReady;
  if (!hh::io::detail::ensureStickRoot()) return hh::err::kIoFailed;
  return hh::io::detail::resolve(path, r);
}

// Opens into a reserved handle; 0 or a negative code.
int openInto(Handle& h, const char* path, int flags) {
  int access = flags & PSP_O_RDWR;
  if (access == 0) return hh::err::kIoInvalid;
  bool writing = (access & PSP_O_WRONLY) != 0;
  // Create, truncate and append count as changes even with read access, so a disc name opened with
  // one of them gets kIoReadOnly.
  bool changes = writing || (flags & (PSP_O_CREAT | PSP_O_TRUNC | PSP_O_APPEND));
  Resolved r;
  int rc = changes ? resolveForWrite(path, r) : hh::io::detail::resolve(path, r);
  if (rc < 0) return rc;
  if (!deviceReady(r.device)) return hh::err::kIoNotReady;
  if (r.isDirectory) return hh::err::kIoIsDirectory;
  if (!r.exists && !(flags & PSP_O_CREAT)) return hh::err::kFileNotFound;
  if (r.exists && (flags & PSP_O_CREAT) && (flags & PSP_O_EXCL)) return hh::err::kIoExists;
  int hostFlags = O_CLOEXEC;
  hostFlags |= access == PSP_O_RDWR ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  if (flags & PSP_O_CREAT) hostFlags |= O_CREAT;
  // Truncation needs write access; with read access alone the flag has no effect on the file's
  // contents.
  if (writing && (flags & PSP_O_TRUNC)) hostFlags |= O_TRUNC;
  int fd = ::open(r.host.c_str(), hostFlags, 0644);
  if (fd < 0) return hostError(errno);
  h.hostFd = fd;
  h.device = r.device;
  h.canRead = (access & PSP_O_RDONLY) != 0;
  h.canWrite = writing;
  // The host file is not opened with O_APPEND; writeNow moves to the end itself before each write,
  // which keeps position in step with the data.
  h.append = (flags & PSP_O_APPEND) != 0;
  h.window = r.sectorName ? r.windowSize : -1;
  h.asked = path;
  h.stored = r.stored;
  return 0;
}

// Gives the window size for a sector-address name, otherwise the current host file size. It can be
// a negative code, which callers test before using it as a position.
int64_t fileEnd(const Handle& h) {
  if (h.window >= 0) return h.window;
  struct stat st {};
  if (::fstat(h.hostFd, &st) != 0) return hh::err::kIoFailed;
  return st.st_size;
}

// The read itself; `moved` receives the bytes transferred for the timing.
int64_t readNow(Handle& h, void* data, uint64_t size, uint64_t& extraMicros) {
  if (h.directory || !h.canRead) return hh::err::kIoBadHandle;
  if (!deviceReady(h.device)) return hh::err::kIoNotReady;
  if (size > 0 && !data) return hh::err::kIoInvalid;
  uint64_t want = size;
  if (h.device == Device::Disc) {
    Fault fault;
    // Asked after the drive and argument checks, so a call refused by those does not use up an
    // armed fault.
    if (hh::io::detail::takeFault(FaultOp::Read, h.asked, h.stored, fault)) {
      extraMicros = fault.extraMicros;
      if (fault.error) return fault.error;
      if (fault.shortCount >= 0) want = std::min<uint64_t>(want, static_cast<uint64_t>(fault.shortCount));
    }
  }
  // Limits the read to what is left of the window: with a window of 10,000 and position 9,000, a
  // request for 4,096 becomes 1,000. At or past the window's end it becomes 0, which also avoids a
  // negative difference turning into a huge unsigned count.
  if (h.window >= 0) want = std::min<uint64_t>(want, h.position >= h.window ? 0 : h.window - h.position);
  uint64_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(h.hostFd, static_cast<char*>(data) + got, want - got, h.position + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return hh::err::kIoFailed;
    // The host file has ended; the short count is returned, not an error.
    if (n == 0) break;
    got += static_cast<uint64_t>(n);
  }
  h.position += static_cast<int64_t>(got);
  return static_cast<int64_t>(got);
}

int64_t writeNow(Handle& h, const void* data, uint64_t size) {
  if (h.directory || !h.canWrite) return hh::err::kIoBadHandle;
  if (!deviceReady(h.device)) return hh::err::kIoNotReady;
  if (size > 0 && !data) return hh::err::kIoInvalid;
  // The end is looked up on each write, so data added through another handle is kept, and an
  // earlier seek does not decide where appended data goes.
  if (h.append) {
    int64_t end = fileEnd(h);
    if (end < 0) return end;
    h.position = end;
  }
  uint64_t put = 0;
  while (put < size) {
    ssize_t n = ::pwrite(h.hostFd, static_cast<const char*>(data) + put, size - put, h.position + put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return put ? static_cast<int64_t>(put) : hh::err::kIoFailed;
    put += static_cast<uint64_t>(n);
  }
  h.position += static_cast<int64_t>(put);
  return static_cast<int64_t>(put);
}

// Returns the new position or a negative code, and leaves the position alone on failure. Seeking
// past the end is allowed.
int64_t seekNow(Handle& h, SceOff offset, int whence) {
  if (h.directory) return hh::err::kIoBadHandle;
  if (h.device == Device::Disc) {
    Fault fault;
    if (hh::io::detail::takeFault(FaultOp::Seek, h.asked, h.stored, fault) && fault.error) return fault.error;
  }
  int64_t base;
  switch (whence) {
    case PSP_SEEK_SET: base = 0; break;
    case PSP_SEEK_CUR: base = h.position; break;
    case PSP_SEEK_END:
      base = fileEnd(h);
      if (base < 0) return base;
      break;
    default: return hh::err::kIoInvalid;
  }
  // The first test rules out overflow before the sum is formed. The second refuses a position
  // before the start: from 100, an offset of -150 would give -50 and returns kIoInvalid.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return hh::err::kIoInvalid;
  h.position = base + offset;
  return h.position;
}

// ---- asynchronous completion ----

void complete(int index, uint64_t generation) {
  hh::kernel::WaitQueue* queue = nullptr;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Handle& h = table()[index];
    if (!h.used || h.generation != generation || !h.pending || h.done) return;
    // A transfer that the disc's removal interrupted fails.
    if (h.spansDisc && h.ejectGeneration != hh::io::detail::ejectGeneration()) h.result = hh::err::kIoNotReady;
    h.done = true;
    // Waiters are woken after the lock is let go, since each goes back to the top of waitAsync and
    // takes the lock itself.
    queue = h.queue.get();
  }
  if (queue) queue->wakeAll(0);
}

// Marks the handle's call pending (under the lock) and returns what schedule needs.
void markPending(Handle& h, int64_t result, bool spansDisc) {
  h.pending = true;
  h.done = false;
  h.result = result;
  h.spansDisc = spansDisc;
  // Remembering the count, not just whether a disc is present, catches an eject followed by a
  // re-insert. If the count was 2 at the read and is 3 at completion, the read fails although a
  // disc is in the drive again.
  h.ejectGeneration = hh::io::detail::ejectGeneration();
}

// Call this with gMutex released: outside a handheld thread it runs complete at once, which takes
// the lock. There the call has therefore finished by the time the asynchronous function returns.
void schedule(int index, uint64_t generation, uint64_t micros) {
  if (!hh::kernel::onHandheldThread()) {
    complete(index, generation);
    return;
  }
  hh::kernel::addTimer(hh::kernel::now() + micros, [index, generation] { complete(index, generation); });
}

// Returns 0 even when the operation failed; its error code travels in *result, which may be null
// if the caller does not want it. The result is copied first because release wipes the slot.
int collect(Handle& h, SceInt64* result, std::unique_ptr<hh::kernel::WaitQueue>& dropped) {
  if (result) *result = h.result;
  h.pending = false;
  h.done = false;
  if (h.releaseOnCollect) dropped = release(h);
  return 0;
}

// Loops until the call is done, looking the handle up afresh each time, since it may change hands
// during a wait. If several threads wait on one call, the first to collect gets the result and the
// others then find nothing pending.
int waitAsync(SceUID fd, SceInt64* result, bool callbacks) {
  for (;;) {
    hh::kernel::WaitQueue* queue = nullptr;
    std::unique_ptr<hh::kernel::WaitQueue> fresh;
    // Declared outside the locked block, as is fresh, so that a queue left in either is destroyed
    // after the lock is released.
    std::unique_ptr<hh::kernel::WaitQueue> dropped;
    {
      std::unique_lock<std::mutex> lock(gMutex);
      Handle* h = find(fd);
      if (!h) return hh::err::kIoBadHandle;
      if (!h->pending) return hh::err::kIoNoAsync;
      if (h->done) {
        int rc = collect(*h, result, dropped);
        lock.unlock();
        return rc;
      }
      // Blocking needs a handheld thread; elsewhere an unfinished call is reported instead of
      // waited for.
      if (!hh::kernel::onHandheldThread()) return hh::err::kIllegalContext;
      if (!h->queue) {
        lock.unlock();
        fresh = std::make_unique<hh::kernel::WaitQueue>();
        lock.lock();
        // The lock was dropped to build the queue, so the handle may be gone and another waiter
        // may have installed a queue. That one is kept, and the loop starts over because the call
        // may also have finished meanwhile.
        h = find(fd);
        if (!h) return hh::err::kIoBadHandle;
        if (!h->queue) h->queue = std::move(fresh);
        continue;
      }
      queue = h->queue.get();
    }
    int rc = queue->wait(std::nullopt, callbacks);
    // A deleted queue means the slot was released during the wait. Going round again lets the
    // lookup decide what to return.
    if (rc != 0 && rc != hh::err::kWaitDeleted) return rc;
  }
}

}  // namespace

namespace hh::io::detail {
// Frees slots even with a call pending, unlike sceIoClose. Timers already set find the slot unused
// or under another generation and do nothing. The queues are gathered in dropped and destroyed
// after the lock is released.
void resetHandles() {
  std::vector<std::unique_ptr<hh::kernel::WaitQueue>> dropped;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (int i = 0; i < kMaxHandles; ++i)
      if (table()[i].used || table()[i].queue) dropped.push_back(release(table()[i]));
  }
}
}  // namespace hh::io::detail

// ---- synchronous calls ----

SceUID sceIoOpen(const char* path, int flags, SceMode) {
  std::lock_guard<std::mutex> lock(gMutex);
  // The slot is reserved before the name is looked at, so a full table is reported ahead of any
  // path error.
  int index = reserve();
  if (index < 0) return hh::err::kIoTooManyOpen;
  Handle& h = table()[index];
  int rc = openInto(h, path, flags);
  if (rc < 0) {
    release(h);
    return rc;
  }
  return index + kFirstHandle;
}

int sceIoClose(SceUID fd) {
  // Declared before the lock so that it is destroyed after it, since locals go in reverse order.
  std::unique_ptr<hh::kernel::WaitQueue> dropped;
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h || h->directory) return hh::err::kIoBadHandle;
  if (h->pending) return hh::err::kIoAsyncBusy;
  dropped = release(*h);
  return 0;
}

int sceIoRead(SceUID fd, void* data, SceSize size) {
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h) return hh::err::kIoBadHandle;
  if (h->pending) return hh::err::kIoAsyncBusy;
  uint64_t extra = 0;
  return static_cast<int>(readNow(*h, data, size, extra));
}

int sceIoWrite(SceUID fd, const void* data, SceSize size) {
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h) return hh::err::kIoBadHandle;
  if (h->pending) return hh::err::kIoAsyncBusy;
  return static_cast<int>(writeNow(*h, data, size));
}

SceOff sceIoLseek(SceUID fd, SceOff offset, int whence) {
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h) return hh::err::kIoBadHandle;
  if (h->pending) return hh::err::kIoAsyncBusy;
  return seekNow(*h, offset, whence);
}

int sceIoLseek32(SceUID fd, int offset, int whence) {
  SceOff r = sceIoLseek(fd, offset, whence);
  return static_cast<int>(r);
}

// ---- asynchronous calls ----

SceUID sceIoOpenAsync(const char* path, int flags, SceMode) {
  int index;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    index = reserve();
    if (index < 0) return hh::err::kIoTooManyOpen;
    Handle& h = table()[index];
    int rc = openInto(h, path, flags);
    markPending(h, rc < 0 ? rc : index + kFirstHandle, false);
    // A failed open keeps its handle until the wait reports the failure.
    h.releaseOnCollect = rc < 0;
    generation = h.generation;
  }
  schedule(index, generation, hh::io::detail::asyncCost(0));
  return index + kFirstHandle;
}

int sceIoCloseAsync(SceUID fd) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Handle* h = find(fd);
    if (!h || h->directory) return hh::err::kIoBadHandle;
    if (h->pending) return hh::err::kIoAsyncBusy;
    if (h->hostFd >= 0) ::close(h->hostFd);
    // Stops release from closing the same descriptor again when the result is collected.
    h->hostFd = -1;
    markPending(*h, 0, false);
    h->releaseOnCollect = true;
    generation = h->generation;
  }
  schedule(fd - kFirstHandle, generation, hh::io::detail::asyncCost(0));
  return 0;
}

// The data is copied into the buffer and the position moves before this returns; the timer delays
// just the result. An ejection before completion replaces the result with kIoNotReady but undoes
// neither.
int sceIoReadAsync(SceUID fd, void* data, SceSize size) {
  uint64_t generation, cost;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Handle* h = find(fd);
    if (!h || h->directory) return hh::err::kIoBadHandle;
    if (h->pending) return hh::err::kIoAsyncBusy;
    uint64_t extra = 0;
    int64_t r = readNow(*h, data, size, extra);
    markPending(*h, r, h->device == Device::Disc);
    generation = h->generation;
    // A failed read is charged as moving no bytes. A read of 5,000 bytes is charged for three
    // sectors, as each started 2,048 bytes counts, plus any delay from a fault.
    cost = hh::io::detail::asyncCost(r > 0 ? static_cast<uint64_t>(r) : 0) + extra;
  }
  schedule(fd - kFirstHandle, generation, cost);
  return 0;
}

int sceIoWriteAsync(SceUID fd, const void* data, SceSize size) {
  uint64_t generation, cost;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Handle* h = find(fd);
    if (!h || h->directory) return hh::err::kIoBadHandle;
    if (h->pending) return hh::err::kIoAsyncBusy;
    int64_t r = writeNow(*h, data, size);
    markPending(*h, r, false);
    generation = h->generation;
    cost = hh::io::detail::asyncCost(r > 0 ? static_cast<uint64_t>(r) : 0);
  }
  schedule(fd - kFirstHandle, generation, cost);
  return 0;
}

int sceIoLseekAsync(SceUID fd, SceOff offset, int whence) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    Handle* h = find(fd);
    if (!h || h->directory) return hh::err::kIoBadHandle;
    if (h->pending) return hh::err::kIoAsyncBusy;
    // The position changes here, and a refused seek is reported through the collected result, not
    // the return value.
    int64_t r = seekNow(*h, offset, whence);
    markPending(*h, r, false);
    generation = h->generation;
  }
  schedule(fd - kFirstHandle, generation, hh::io::detail::asyncCost(0));
  return 0;
}

int sceIoWaitAsync(SceUID fd, SceInt64* result) { return waitAsync(fd, result, false); }
int sceIoWaitAsyncCB(SceUID fd, SceInt64* result) { return waitAsync(fd, result, true); }

int sceIoPollAsync(SceUID fd, SceInt64* result) {
  std::unique_ptr<hh::kernel::WaitQueue> dropped;
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h) return hh::err::kIoBadHandle;
  if (!h->pending) return hh::err::kIoNoAsync;
  if (!h->done) return 1;
  return collect(*h, result, dropped);
}

// ---- status and directories ----

int sceIoGetstat(const char* path, SceIoStat* stat) {
  if (!stat) return hh::err::kIoInvalid;
  Resolved r;
  int rc = hh::io::detail::resolve(path, r);
  if (rc < 0) return rc;
  if (!deviceReady(r.device)) return hh::err::kIoNotReady;
  if (r.device == Device::Disc) {
    Fault fault;
    if (hh::io::detail::takeFault(FaultOp::Stat, path, r.stored, fault) && fault.error) return fault.error;
  }
  if (!r.exists) return hh::err::kFileNotFound;
  fillStat(r.host, r.device, r.stored, *stat);
  // fillStat reports the whole host file's size, so a sector-address name has it replaced by its
  // window.
  if (r.sectorName) stat->st_size = r.windowSize;
  return 0;
}

// Takes a snapshot of the folder, so later changes on the host do not show up in sceIoDread. The
// listing is built before the lock is taken, which keeps slow host calls from holding up other
// handles.
SceUID sceIoDopen(const char* path) {
  Resolved r;
  int rc = hh::io::detail::resolve(path, r);
  if (rc < 0) return rc;
  if (!deviceReady(r.device)) return hh::err::kIoNotReady;
  if (!r.exists) return hh::err::kFileNotFound;
  if (!r.isDirectory) return hh::err::kIoNotDirectory;

  std::vector<DirItem> items;
  // The host iterator leaves these two out, so they are made here, with zero size and times.
  for (const char* dot : {".", ".."}) {
    DirItem item;
    item.name = dot;
    item.stat.st_mode = FIO_S_IFDIR | 0x1FF;
    item.stat.st_attr = 0x10;
    items.push_back(item);
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Host directory order is unspecified; sorting makes the listing repeatable.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    fs::path host = r.host / name;
    std::error_code e2;
    // Entries that lead out of the root, or are neither files nor folders, are not shown.
    Resolved check;
    std::string stored = r.stored.empty() ? name : r.stored + "/" + name;
    std::string device = r.device == Device::Disc ? "disc0:/" : "fatms0:/";
    if (hh::io::detail::resolve((device + stored).c_str(), check) < 0 || !check.exists) continue;
    if (!fs::is_directory(host, e2) && !fs::is_regular_file(host, e2)) continue;
    // d_name holds 256 bytes including the terminator, so 255 is the longest name sceIoDread can
    // copy.
    if (name.size() > 255) continue;
    DirItem item;
    item.name = name;
    fillStat(host, r.device, stored, item.stat);
    items.push_back(item);
  }

  std::lock_guard<std::mutex> lock(gMutex);
  int index = reserve();
  if (index < 0) return hh::err::kIoTooManyOpen;
  Handle& h = table()[index];
  h.directory = true;
  h.device = r.device;
  h.asked = path;
  h.stored = r.stored;
  h.items = std::move(items);
  return index + kFirstHandle;
}

int sceIoDread(SceUID fd, SceIoDirent* entry) {
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h || !h->directory) return hh::err::kIoBadHandle;
  if (!entry) return hh::err::kIoInvalid;
  if (h->next >= h->items.size()) return 0;
  const DirItem& item = h->items[h->next++];
  // The caller's d_private pointer has to survive the clearing of the entry.
  void* keep = entry->d_private;
  std::memset(entry, 0, sizeof(*entry));
  entry->d_private = keep;
  entry->d_stat = item.stat;
  std::memcpy(entry->d_name, item.name.c_str(), item.name.size() + 1);
  return 1;
}

// No check for a pending call is needed, because the asynchronous calls refuse directory handles.
int sceIoDclose(SceUID fd) {
  std::unique_ptr<hh::kernel::WaitQueue> dropped;
  std::lock_guard<std::mutex> lock(gMutex);
  Handle* h = find(fd);
  if (!h || !h->directory) return hh::err::kIoBadHandle;
  dropped = release(*h);
  return 0;
}

int sceIoMkdir(const char* path, SceMode) {
  Resolved r;
  int rc = resolveForWrite(path, r);
  if (rc < 0) return rc;
  if (r.exists) return hh::err::kIoExists;
  std::error_code ec;
  // create_directory returns false without an error when the folder is already there, for instance
  // if it appeared after the check above.
  if (!fs::create_directory(r.host, ec)) return ec ? hostError(ec.value()) : hh::err::kIoExists;
  return 0;
}

int sceIoRmdir(const char* path) {
  Resolved r;
  int rc = resolveForWrite(path, r);
  if (rc < 0) return rc;
  if (!r.exists) return hh::err::kFileNotFound;
  // An empty stored path is the root itself, which may not be removed.
  if (!r.isDirectory || r.stored.empty()) return hh::err::kIoNotDirectory;
  if (::rmdir(r.host.c_str()) != 0) return hostError(errno);
  return 0;
}

int sceIoRemove(const char* path) {
  Resolved r;
  int rc = resolveForWrite(path, r);
  if (rc < 0) return rc;
  if (!r.exists) return hh::err::kFileNotFound;
  if (r.isDirectory) return hh::err::kIoIsDirectory;
  if (::unlink(r.host.c_str()) != 0) return hostError(errno);
  return 0;
}

int sceIoRename(const char* oldPath, const char* newPath) {
  Resolved from, to;
  int rc = resolveForWrite(oldPath, from);
  if (rc < 0) return rc;
  if (!from.exists || from.stored.empty()) return hh::err::kFileNotFound;
  // The new name may be given relative to the old one's folder, as the handheld allows.
  std::string target = newPath ? newPath : "";
  if (target.find(':') == std::string::npos) {
    // Keeps the old folder with its slash: for "SAVE/a.bin" it is "SAVE/", so a new name "b.bin"
    // becomes "fatms0:/SAVE/b.bin". Without a slash, npos + 1 wraps to 0 and the folder is empty.
    std::string folder = from.stored.substr(0, from.stored.find_last_of('/') + 1);
    target = "fatms0:/" + folder + target;
  }
  rc = resolveForWrite(target.c_str(), to);
  if (rc < 0) return rc;
  // The host's rename would silently replace an existing file, so that case is refused first.
  if (to.exists) return hh::err::kIoExists;
  if (::rename(from.host.c_str(), to.host.c_str()) != 0) return hostError(errno);
  return 0;
}

int sceIoDevctl(const char* device, unsigned int command, void*, int, void* output, int outputLength) {
  if (!device) return hh::err::kIoInvalid;
  std::string name = hh::io::detail::lower(device);
  if (name != "fatms0:" && name != "ms0:") return hh::err::kIoNoDevice;
  if (command != kDevctlMemoryStickInserted) return hh::err::kIoInvalid;
  if (!output || outputLength < 4) return hh::err::kIoInvalid;
  // Writes 1 with the stick in and 2 without, so a caller must compare with 1, not test for
  // non-zero. The copy by memcpy places no alignment demand on output.
  uint32_t word = hh::io::detail::stickInserted() ? 1 : 2;
  std::memcpy(output, &word, 4);
  return 0;
}

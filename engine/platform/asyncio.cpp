// The "Async IO Thread" and its queue of background reads by priority.
#include "engine/platform/asyncio.h"

#include <strings.h>

#include <climits>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/disctable.h"
#include "engine/platform/filelookup.h"
#include "handheld/io/io.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"

// Reads byte ranges of files in the background on one thread. A caller queues a request into a
// free slot and polls the slot's state; the thread picks a queued slot, keeps the last file open
// between requests, fills the caller's buffer and marks the slot done or failed. The slot stays
// taken until the caller releases it. Slot states change under a one-count semaphore that
// initAsyncIO creates before it starts the thread, and shutdownAsyncIO empties the slots before it
// stops the thread.
uint8_t asyncOnlyMode = 0;

namespace {
constexpr const char* kSite = "engine/psp/pspasync";
constexpr SceUInt kIdleMicros = 10000;

// The fields besides state are written under the lock while the slot is free; the thread then
// reads them without the lock while state is 2. The destination buffer has to stay valid until the
// request is done, failed or released.
struct AsyncRequest {
  int32_t state;
  char path[256];
  uint32_t fileOffset;
  uint32_t byteCount;
  void* destination;
  int32_t priority;
  uint32_t sequence;
};

AsyncRequest gSlots[kAsyncSlots];
SceUID gSema = -1;
SceUID gThread = -1;
volatile int32_t gThreadState = 0;
uint32_t gRequestCounter = 0;

// The thread's open file.
int32_t gFile = -1;
char gFilePath[256];
uint32_t gFilePosition = 0;

// Takes the queue lock itself, so it must be called with the lock free: the semaphore counts to
// one, and a second wait by the same thread would never return.
void setState(AsyncRequest& slot, int32_t state) {
  lockAsyncQueue();
  slot.state = state;
  unlockAsyncQueue();
}

void forgetFile() {
  if (gFile >= 0) sceIoClose(gFile);
  gFile = -1;
  gFilePath[0] = '\0';
  gFilePosition = 0;
}

bool seekTo(uint32_t offset) {
  SceInt64 result = 0;
  if (sceIoLseekAsync(gFile, offset, PSP_SEEK_SET) < 0) return false;
  if (sceIoWaitAsyncCB(gFile, &result) != 0) return false;
  return static_cast<uint32_t>(result) == offset && result >= 0;
}

// Reads the request's bytes. A short read goes on where it stopped; while the
// disc is out errors are waited out; on a present disc a read of 0 bytes (past
// the end) or kAsyncReadRetries errors in a row give up.
bool readRequest(AsyncRequest& slot) {
  uint32_t done = 0;
  int errors = 0;
  bool reposition = false;
  while (done < slot.byteCount) {
    bool ok = true;
    SceInt64 result = -1;
    if (reposition) ok = seekTo(slot.fileOffset + done);
    if (ok) {
      // A read may deliver less than asked: with byteCount 5000 and 2048 bytes delivered, done
      // becomes 2048 and the next pass asks for 2952 bytes at destination + 2048.
      ok = sceIoReadAsync(gFile, static_cast<uint8_t*>(slot.destination) + done, slot.byteCount - done) >= 0 &&
           sceIoWaitAsyncCB(gFile, &result) == 0;
    }
    if (ok && result > 0) {
      done += static_cast<uint32_t>(result);
      errors = 0;
      reposition = false;
      continue;
    }
    bool present = sceUmdCheckMedium() == 1;
    if (present && ok && result == 0) return false;
    if (present && ++errors >= kAsyncReadRetries) return false;
    sceKernelDelayThreadCB(kIdleMicros);
    // After an error the file position can't be relied on, so the next pass seeks to fileOffset +
    // done first; bytes already received are kept.
    reposition = true;
  }
  return true;
}

void serve(AsyncRequest& slot) {
  // Consecutive requests for the same path, ignoring case, reuse the open handle.
  if (strcasecmp(slot.path, gFilePath) != 0 || gFile < 0) {
    forgetFile();
    int handle = openDiscFileFast(slot.path, 0xf0001, 0);
    if (handle >= 0) {
      gFile = handle;
      std::memcpy(gFilePath, slot.path, sizeof gFilePath);
    }
    gFilePosition = 0;
  }
  if (gFile < 0) {
    setState(slot, -1);
    return;
  }
  // The seek is skipped only when the request starts at 0 and the handle stands at 0, as after a
  // fresh open.
  if (slot.fileOffset != 0 || gFilePosition != 0) {
    if (!seekTo(slot.fileOffset)) {
      forgetFile();
      setState(slot, -1);
      return;
    }
  }
  if (!readRequest(slot)) {
    forgetFile();
    setState(slot, -1);
    return;
  }
  gFilePosition = slot.fileOffset + slot.byteCount;
  // Stored last, so a caller that sees 3 finds the whole range in its buffer.
  setState(slot, 3);
}

int asyncLoadThreadProc(SceSize, void*) {
  if (gThreadState != 1)
    FATAL_ERROR(kSite, "Thread status not correct when starting up asyncLoadThreadProc. Fix the code.");
  gThreadState = 2;
  for (;;) {
    while (sceUmdCheckMedium() != 1) sceUmdWaitDriveStatCB(PSP_UMD_READY, kIdleMicros);
    lockAsyncQueue();
    if (gThreadState <= 0) {
      gThreadState = 0;
      unlockAsyncQueue();
      // State 0 is already visible while the file is being closed, which is why shutdownAsyncIO
      // also waits for the thread's end.
      forgetFile();
      sceKernelExitThread(0);
      return 0;
    }
    // Visiting in slot order, a request replaces the choice only when it is
    // older and at least as urgent.
    int choice = 0;
    uint32_t bestSequence = 0xFFFFFFFFu;
    int32_t bestPriority = INT32_MIN;
    for (int i = 1; i < kAsyncSlots; ++i) {
      const AsyncRequest& s = gSlots[i];
      // With sequence 9, priority 5 in slot 1 and sequence 4, priority 5 in slot 2, slot 2 is
      // chosen; at priority 3 it would lose despite its age.
      if (s.state == 1 && s.sequence < bestSequence && s.priority >= bestPriority) {
        choice = i;
        bestSequence = s.sequence;
        bestPriority = s.priority;
      }
    }
    if (!choice) {
      unlockAsyncQueue();
      sceKernelDelayThreadCB(kIdleMicros);
      continue;
    }
    // Marked under the same lock as the choice, so releaseAsync can't free the slot before the
    // read begins.
    gSlots[choice].state = 2;
    unlockAsyncQueue();
    serve(gSlots[choice]);
  }
}
}  // namespace

void lockAsyncQueue() {
  if (gSema <= 0) return;
  int r = sceKernelWaitSemaCB(gSema, 1, nullptr);
  if (r < 0) debugPrintf("Failure on sceKernelWaitSema() 0x%x\n", static_cast<unsigned>(r));
}

void unlockAsyncQueue() {
  if (gSema <= 0) return;
  int r = sceKernelSignalSema(gSema, 1);
  if (r < 0) debugPrintf("Failure on sceKernelSignalSema() 0x%x\n", static_cast<unsigned>(r));
}

int asyncThreadState() { return gThreadState; }

void initAsyncIO() {
  SceUID sema = sceKernelCreateSema("Async IO Semaphore", 0, 1, 1, nullptr);
  if (sema < 0) {
    debugPrintf("error value 0x%x\n", static_cast<unsigned>(sema));
    FATAL_ERROR(kSite, "Unable to create async io semaphore");
  }
  gSema = sema;
  gThreadState = 1;
  SceUID thread =
      sceKernelCreateThread("Async IO Thread", asyncLoadThreadProc, 44, 4096, PSP_THREAD_ATTR_CLEAR_STACK, nullptr);
  if (thread < 0) {
    debugPrintf("error value 0x%x\n", static_cast<unsigned>(thread));
    FATAL_ERROR(kSite, "Unable to create async load thread");
  }
  gThread = thread;
  int r = sceKernelStartThread(thread, 0, nullptr);
  if (r != 0) {
    debugPrintf("error value 0x%x\n", static_cast<unsigned>(r));
    FATAL_ERROR(kSite, "Unable to start async load thread");
  }
  while (gThreadState == 1) sceKernelDelayThreadCB(10000);
  if (gThreadState != 2) FATAL_ERROR(kSite, "The thread *seemed* to start, but failed in some way.");
}

void shutdownAsyncIO() {
  // Done while the thread still runs, because a slot in state 2 leaves it only when the thread
  // finishes that read.
  for (int i = 1; i < kAsyncSlots; ++i) releaseAsync(i);
  if (gThread >= 0) {
    while (gThreadState == 1) sceKernelDelayThread(10000);
    if (gThreadState > 0) {
      lockAsyncQueue();
      gThreadState = -1;
      unlockAsyncQueue();
    }
    while (gThreadState != 0) sceKernelDelayThread(10000);
    sceKernelWaitThreadEnd(gThread, nullptr);
    sceKernelDeleteThread(gThread);
    gThread = -1;
  }
  gThreadState = 0;
  if (gSema >= 0) sceKernelDeleteSema(gSema);
  gSema = -1;
}

int queueAsyncRead(const SFileInfo& info, uint32_t offset, uint32_t count, void* destination, int32_t priority) {
  uint32_t sequence = ++gRequestCounter;
  // Summed in 64 bits so that a large offset can't wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10
  // in 32 bits and pass.
  if (static_cast<uint64_t>(offset) + count > info.storedSize) {
    debugPrintf("Handle failed 1\n");
    return 0;
  }
  lockAsyncQueue();
  int slot = 0;
  for (int i = 1; i < kAsyncSlots && !slot; ++i)
    if (gSlots[i].state == 0) slot = i;
  if (!slot) {
    unlockAsyncQueue();
    debugPrintf("Handle failed 2\n");
    return 0;
  }
  AsyncRequest& r = gSlots[slot];
  std::memset(&r, 0, sizeof r);
  r.state = 1;
  std::memcpy(r.path, info.path, sizeof r.path);
  r.path[sizeof r.path - 1] = '\0';
  r.byteCount = count;
  r.sequence = sequence;
  // The caller's offset counts from the start of the described data; dataOffset turns it into a
  // position in the file that is opened.
  r.fileOffset = info.dataOffset + offset;
  r.destination = destination;
  r.priority = priority;
  unlockAsyncQueue();
  return slot;
}

int queueAsyncReadDefault(const SFileInfo& info, uint32_t offset, uint32_t count, void* destination) {
  return queueAsyncRead(info, offset, count, destination, 0);
}

int asyncStatus(int handle) {
  if (handle < 1 || handle >= kAsyncSlots) return -1;
  return gSlots[handle].state;
}

// Drops a queued request unread or waits out a running one, then gives the slot back, after which
// the handle may belong to another request. The lock is let go during each wait because the thread
// needs it to store its final state.
void releaseAsync(int handle) {
  if (handle < 1 || handle >= kAsyncSlots) return;
  lockAsyncQueue();
  while (gSlots[handle].state == 2) {
    unlockAsyncQueue();
    sceKernelDelayThread(10000);
    lockAsyncQueue();
  }
  gSlots[handle].state = 0;
  unlockAsyncQueue();
}

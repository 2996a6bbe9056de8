// The disc drive: presence, drive state bits, waits for a state, disc info and
// the disc callback. The memory stick's presence lives here too.
#include "handheld/io/umd.h"

#include <strings.h>

#include <mutex>
#include <optional>
#include <vector>

#include "handheld/io/faults.h"
#include "handheld/io/internal.h"
#include "handheld/io/io.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"

namespace {

// Models the disc drive as a set of state bits plus a presence flag. Ejecting and inserting go
// through setState, which wakes the threads queued in waitDrive and notifies the registered
// callbacks; a woken thread tests the bits again before it returns. gDrive guards all the
// variables below and is released before any kernel call, because such a call may switch to
// another thread that needs it.
std::mutex gDrive;
bool gPresent = true;
int gState = PSP_UMD_PRESENT | PSP_UMD_READY;
uint32_t gEjections = 0;
uint32_t gInsertSerial = 0;  // a settle timer of an older insertion does nothing
bool gActivated = false;
bool gStick = true;
std::vector<SceUID> gCallbacks;
// Never destroyed: a waiter may still be queued when the program ends.
hh::kernel::WaitQueue* gWaiters = nullptr;

// An unchanged state wakes and notifies nobody. Otherwise the list and queue are copied under the
// lock and used after it. Callbacks are notified only inside a kernel session.
void setState(int state) {
  std::vector<SceUID> callbacks;
  hh::kernel::WaitQueue* waiters;
  {
    std::lock_guard<std::mutex> lock(gDrive);
    if (gState == state) return;
    gState = state;
    callbacks = gCallbacks;
    waiters = gWaiters;
  }
  if (waiters && !waiters->empty()) waiters->wakeAll(0);
  if (hh::kernel::inSession())
    for (SceUID cb : callbacks) sceKernelNotifyCallback(cb, state);
}

int waitDrive(int state, std::optional<uint64_t> timeout, bool acceptCallbacks) {
  std::optional<uint64_t> deadline;
  // A fixed deadline keeps repeated wakeups from stretching the wait: 5000 us started at 1000 ends
  // at 6000, so a wakeup at 3000 leaves 3000.
  if (timeout) deadline = hh::kernel::now() + *timeout;
  for (;;) {
    hh::kernel::WaitQueue* waiters;
    {
      std::lock_guard<std::mutex> lock(gDrive);
      // Any one bit of the mask is enough. Waiting for PRESENT|READY (0x22) succeeds while the
      // drive is at PRESENT|INITING (0x0A), since 0x02 is shared.
      if (gState & state) return 0;
      waiters = gWaiters;
    }
    // Other threads cannot block in the kernel, so they get an immediate answer instead of a wait.
    if (!hh::kernel::onHandheldThread()) return timeout ? hh::err::kWaitTimeout : hh::err::kIllegalContext;
    if (!waiters) {
      // Created on first need and outside the lock. If another thread stored a queue meanwhile,
      // this one is dropped; the loop then rereads both state and queue.
      auto* created = new hh::kernel::WaitQueue();
      std::lock_guard<std::mutex> lock(gDrive);
      if (!gWaiters)
        gWaiters = created;
      else
        delete created;
      continue;
    }
    std::optional<uint64_t> remaining;
    if (deadline) {
      uint64_t t = hh::kernel::now();
      if (t >= *deadline) return hh::err::kWaitTimeout;
      remaining = *deadline - t;
    }
    int rc = waiters->wait(remaining, acceptCallbacks);
    // Zero only means that the state changed, so the loop tests it again. Any other code, such as
    // kWaitCancelled, goes to the caller.
    if (rc != 0) return rc;
  }
}

// Zero microseconds means no time limit here, not an immediate poll.
std::optional<uint64_t> timeoutOf(SceUInt micros) {
  if (micros == 0) return std::nullopt;
  return micros;
}

}  // namespace

namespace hh::io {

void ejectDisc() {
  {
    std::lock_guard<std::mutex> lock(gDrive);
    gPresent = false;
    ++gEjections;
    // Makes a settle timer still pending from an earlier insertion stale, so it cannot report a
    // ready disc after the ejection.
    ++gInsertSerial;
  }
  setState(PSP_UMD_NOT_PRESENT);
}

void insertDisc(uint64_t settleMicros) {
  uint32_t serial;
  {
    std::lock_guard<std::mutex> lock(gDrive);
    gPresent = true;
    serial = ++gInsertSerial;
  }
  // The settling phase needs a handheld thread; from elsewhere the disc is ready at once.
  if (settleMicros == 0 || !hh::kernel::onHandheldThread()) {
    setState(PSP_UMD_PRESENT | PSP_UMD_READY);
    return;
  }
  setState(PSP_UMD_PRESENT | PSP_UMD_INITING);
  hh::kernel::addTimer(hh::kernel::now() + settleMicros, [serial] {
    {
      std::lock_guard<std::mutex> lock(gDrive);
      // If this insertion took serial 5 and an ejection then made it 6, the timer finds 5 and does
      // nothing.
      if (serial != gInsertSerial) return;
    }
    setState(PSP_UMD_PRESENT | PSP_UMD_READY);
  });
}

bool discInserted() {
  std::lock_guard<std::mutex> lock(gDrive);
  return gPresent;
}

void setMemoryStickInserted(bool inserted) {
  std::lock_guard<std::mutex> lock(gDrive);
  gStick = inserted;
}

namespace detail {
bool discPresent() { return discInserted(); }
uint32_t ejectGeneration() {
  std::lock_guard<std::mutex> lock(gDrive);
  return gEjections;
}
bool stickInserted() {
  std::lock_guard<std::mutex> lock(gDrive);
  return gStick;
}
// Sets the state directly, so no waiter is woken and no callback notified. The serial moves on to
// void pending timers, and the ejection count is kept rather than restarted.
void resetDrive() {
  {
    std::lock_guard<std::mutex> lock(gDrive);
    gPresent = true;
    gState = PSP_UMD_PRESENT | PSP_UMD_READY;
    ++gInsertSerial;
    gActivated = false;
    gStick = true;
    gCallbacks.clear();
  }
}
}  // namespace detail
}  // namespace hh::io

int sceUmdActivate(int, const char* drive) {
  if (!drive || strcasecmp(drive, "disc0:") != 0) return hh::err::kIoNoDevice;
  std::lock_guard<std::mutex> lock(gDrive);
  gActivated = true;
  return 0;
}

int sceUmdDeactivate(int, const char* drive) {
  if (!drive || strcasecmp(drive, "disc0:") != 0) return hh::err::kIoNoDevice;
  std::lock_guard<std::mutex> lock(gDrive);
  gActivated = false;
  return 0;
}

// Reports presence, not readiness: it is already 1 while an inserted disc settles.
int sceUmdCheckMedium() { return hh::io::discInserted() ? 1 : 0; }

int sceUmdGetDriveStat() {
  std::lock_guard<std::mutex> lock(gDrive);
  return gState;
}

int sceUmdWaitDriveStat(int state) { return waitDrive(state, std::nullopt, false); }
int sceUmdWaitDriveStatWithTimer(int state, SceUInt timeout) { return waitDrive(state, timeoutOf(timeout), false); }
int sceUmdWaitDriveStatCB(int state, SceUInt timeout) { return waitDrive(state, timeoutOf(timeout), true); }

// Affects only threads waiting now; a later wait is not cancelled.
int sceUmdCancelWaitDriveStat() {
  hh::kernel::WaitQueue* waiters;
  {
    std::lock_guard<std::mutex> lock(gDrive);
    waiters = gWaiters;
  }
  if (waiters && !waiters->empty()) waiters->wakeAll(hh::err::kWaitCancelled);
  return 0;
}

int sceUmdGetDiscInfo(pspUmdInfo* info) {
  if (!info) return hh::err::kIoInvalid;
  if (!hh::io::discInserted()) return hh::err::kIoNotReady;
  info->type = static_cast<SceUInt>(hh::io::discType());
  return 0;
}

int sceUmdGetErrorStat() { return 0; }

int sceUmdRegisterUMDCallBack(SceUID callback) {
  std::lock_guard<std::mutex> lock(gDrive);
  // A second registration succeeds without adding an entry, so each change notifies the callback
  // once.
  for (SceUID cb : gCallbacks)
    if (cb == callback) return 0;
  gCallbacks.push_back(callback);
  return 0;
}

int sceUmdUnRegisterUMDCallBack(SceUID callback) {
  std::lock_guard<std::mutex> lock(gDrive);
  for (auto it = gCallbacks.begin(); it != gCallbacks.end(); ++it) {
    if (*it == callback) {
      gCallbacks.erase(it);
      return 0;
    }
  }
  return hh::err::kUnknownCallback;
}

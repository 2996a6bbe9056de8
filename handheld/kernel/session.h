// The host side of the kernel: running a session of handheld threads, and the
// wait and timer primitives that the other services build on.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "handheld/kernel/kernel.h"

namespace hh::kernel {

struct Config {
  // Hold the virtual clock back to real time (a window, network play).
  bool realtime = false;
  // Debug switch bits (--gpi).
  uint32_t gpi = 0;
  // Where sceKernelLoadExec writes the hand-back text; empty: nowhere.
  std::string handbackPath;
  // Guards for tests: the session ends with status kLimitStatus once virtual
  // time passes maxVirtualMicros or the scheduler has switched maxSwitches
  // times (0: no limit).
  uint64_t maxVirtualMicros = 0;
  uint64_t maxSwitches = 0;
  // Heap size of the arena for this session (0: leave the arena as it is).
  uint32_t heapSize = 0;
};

constexpr int kLimitStatus = 124;
constexpr int kDeadlockStatus = 125;
// The display went away under the window: the run failed.
constexpr int kDisplayLostStatus = 3;

// Runs a session: creates "user_main" (priority 0x30, 1 MB of stack) with the
// argument block, and schedules handheld threads until the program ends:
// sceKernelExitGame, sceKernelLoadExec or exitProcess end it with their status;
// the session also ends (status 0) when every thread has ended. An exception
// escaping a thread body ends the session and is rethrown here. Returns the
// exit status.
int run(const Config& config, SceKernelThreadEntry userMain, SceSize argLength, void* argData);
// The same, with a host function as the body of the first thread (tests).
int run(const Config& config, std::function<void()> body, const char* name = "user_main", int priority = 0x30);

// Ends the whole program from a handheld thread (or from the host thread that
// runs the session) with the status; outside a session, ends the process.
[[noreturn]] void exitProcess(int status);

bool inSession();
// True when the caller is a handheld thread of the running session.
bool onHandheldThread();

// Holds the virtual clock to real time from now on (network play needs it
// even headless: the peer's time-outs run on a real clock).
void setRealtime(bool on);

// ---- virtual clock ----
uint64_t now();                 // virtual microseconds since the session began; no cost
void consume(uint64_t micros);  // the caller spends CPU time (may let timers fire)

// ---- timers: run in interrupt context on the virtual clock; must not block ----
using TimerId = uint64_t;
TimerId addTimer(uint64_t atMicros, std::function<void()> fn);
bool cancelTimer(TimerId id);

// ---- vertical blank ----
uint64_t vblankCount();  // blanks so far; blank k at floor(k * 10^8 / 5994) us
uint64_t vblankTime(uint64_t k);
// Waits until the next vertical blank begins (callbacks run meanwhile if cb).
int waitVblankStart(bool acceptCallbacks);

// ---- waits for other services ----
// A queue of waiting threads. Wake results become the return value of wait().
class WaitQueue {
 public:
  WaitQueue();
  ~WaitQueue();
  WaitQueue(const WaitQueue&) = delete;
  WaitQueue& operator=(const WaitQueue&) = delete;
  // Blocks the calling handheld thread until woken, the timeout passes
  // (returns hh::err::kWaitTimeout) or the queue is destroyed
  // (hh::err::kWaitDeleted). With acceptCallbacks the thread's callbacks run
  // while it waits.
  int wait(std::optional<uint64_t> timeoutMicros = std::nullopt, bool acceptCallbacks = false);
  // Wakes the first waiter (false when none), or all of them.
  bool wakeOne(int result = 0);
  int wakeAll(int result = 0);
  bool empty() const;

 private:
  struct Impl;
  Impl* impl_;
};

// Sleeps the calling handheld thread until the virtual time (callbacks run if cb).
int sleepUntil(uint64_t atMicros, bool acceptCallbacks = false);

// The exit callback, as the system raises it (SIGINT, SIGTERM, a closed window).
void raiseExitRequest();

}  // namespace hh::kernel

// The kernel's private state: the one CPU, its threads, the virtual clock and
// the kernel objects. Everything here is guarded by Kernel::m; host code that
// is not kernel code (thread bodies, callbacks, interrupt handlers, timers)
// always runs with it released.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "handheld/kernel/session.h"

namespace hh::kernel::detail {

using Lock = std::unique_lock<std::mutex>;

// Thrown into a handheld thread that must stop: it was terminated, or the
// session ends. Caught by the thread's host wrapper; not a std::exception, so
// the program's own handlers let it pass.
struct ThreadUnwind {};
// sceKernelExitThread and sceKernelExitDeleteThread.
struct ThreadExit {
  int status;
  bool deleteSelf;
};

struct Thread;
struct WaitFrame;

enum class WaitKind { Delay, Sleep, Sema, EventFlag, Mutex, ThreadEnd, Queue, Vblank };

// Threads blocked on one object, in arrival order.
struct WaitList {
  explicit WaitList(bool byPriority = false) : byPriority(byPriority) {}
  bool byPriority;
  std::vector<WaitFrame*> frames;
  // The frames in the order they are served: arrival, or priority then arrival.
  std::vector<WaitFrame*> ordered() const;
  WaitFrame* first() const;
};

using EventKey = std::pair<uint64_t, uint64_t>;  // (virtual time, sequence)

// One blocking call in progress; lives on the waiting thread's stack, always
// constructed and destroyed with the kernel lock held.
struct WaitFrame {
  WaitFrame(Thread* thread, WaitKind kind, const std::string* name, bool acceptCallbacks);
  ~WaitFrame();
  WaitFrame(const WaitFrame&) = delete;
  WaitFrame& operator=(const WaitFrame&) = delete;
  void enter(WaitList& list);

  Thread* thread;
  WaitKind kind;
  const std::string* name;  // of the object waited on, for the deadlock report
  bool acceptCallbacks;
  WaitFrame* outer;  // the thread's enclosing wait (a wait inside a callback)
  WaitList* list = nullptr;
  uint64_t seq = 0;
  std::optional<EventKey> timeout;
  bool done = false;
  int result = 0;
  // Per kind: semaphore or mutex count; event flag bits, mode and result.
  int count = 0;
  uint32_t bits = 0;
  uint32_t mode = 0;
  uint32_t outBits = 0;
  // Called when the frame leaves its list without being served (a timeout, an
  // unwinding), so the object can serve the waiters behind it.
  void (*onLeave)(SceUID object) = nullptr;
  SceUID object = 0;
};

enum class ThreadState { Dormant, Ready, Running, Waiting };

struct Thread {
  SceUID id = 0;
  std::string name;
  int priority = 0;
  int initPriority = 0;
  int stackSize = 0;
  uint32_t attributes = 0;
  SceKernelThreadEntry entry = nullptr;
  std::function<void()> body;
  std::vector<uint8_t> args;
  bool hasArgs = false;

  ThreadState state = ThreadState::Dormant;
  int exitStatus = 0;
  std::thread host;
  bool hostFinished = true;  // the host thread no longer touches kernel state
  std::condition_variable cv;
  bool pinned = false;        // woken on one core: free it once running
  WaitFrame* wait = nullptr;  // innermost wait in progress
  bool terminated = false;    // must unwind at its next kernel call or wake
  bool unwinding = false;     // its stack is being unwound: kernel calls do not block
  bool deleteAtEnd = false;
  bool deleted = false;
  bool inCallbacks = false;
  Thread* returnTo = nullptr;  // the thread waiting for this one's unwinding
  int wakeupCount = 0;
  WaitList endWaiters;
};

struct Callback {
  std::string name;
  SceKernelCallbackFunction function = nullptr;
  void* common = nullptr;
  Thread* owner = nullptr;
  int notifyCount = 0;
  int notifyArg = 0;
};

struct Sema {
  std::string name;
  uint32_t attributes = 0;
  int count = 0;
  int maxCount = 0;
  WaitList waiters;
};

struct EventFlag {
  std::string name;
  uint32_t attributes = 0;
  uint32_t initialPattern = 0;
  uint32_t pattern = 0;
  WaitList waiters;
};

struct Mutex {
  std::string name;
  uint32_t attributes = 0;
  Thread* owner = nullptr;
  int count = 0;
  WaitList waiters;
};

struct Module {
  std::string path;
  bool started = false;
};

struct SubIntr {
  SceKernelSubIntrHandler handler = nullptr;
  void* arg = nullptr;
  bool enabled = false;
};
constexpr int kSubIntrSlots = 16;

struct Event {
  WaitFrame* frame = nullptr;   // a wait's timeout
  std::function<void()> timer;  // or an addTimer timer
};

class Kernel {
 public:
  std::mutex m;

  // ---- session ----
  bool active = false;
  std::atomic<bool> activeFlag{false};
  uint64_t serial = 0;
  Config config;
  bool ending = false;
  int endStatus = 0;
  std::exception_ptr error;
  std::condition_variable runCv;
  uint64_t realStart = 0;
  uint64_t switches = 0;
  Thread* lastRan = nullptr;

  // ---- CPU ----
  Thread* current = nullptr;  // the thread whose host thread may execute
  // Handed the CPU by a thread about to wait for it again, and woken by that
  // thread's waitCpu once the lock is free (only ever set while it is held).
  Thread* wakeNext = nullptr;
  std::map<int, std::deque<Thread*>> ready;
  std::vector<std::unique_ptr<Thread>> allThreads;
  bool interruptsSuspended = false;

  // ---- clock and events ----
  uint64_t now = 0;
  uint64_t vblanks = 0;
  uint64_t nextSeq = 1;
  std::map<EventKey, Event> events;
  std::unordered_map<TimerId, uint64_t> timerTimes;
  WaitList vblankWaiters;
  SubIntr subIntr[kSubIntrSlots];

  // ---- objects ----
  SceUID nextId = 0x1001;
  std::map<SceUID, Thread*> threads;
  std::map<SceUID, Callback> callbacks;
  std::map<SceUID, Sema> semas;
  std::map<SceUID, EventFlag> flags;
  std::map<SceUID, Mutex> mutexes;
  std::map<SceUID, Module> modules;
  SceUID exitCallback = 0;
  bool volatileLocked = false;

  // ---- the calling context ----
  // The running handheld thread making this call outside interrupt context, or null.
  Thread* caller() const;
  bool inInterrupt() const;

  // ---- scheduling (lock held) ----
  void makeReady(Thread* t);
  void removeReady(Thread* t);
  bool anyReady() const;
  std::optional<int> topReadyPriority() const;
  bool anyAlive() const;
  // Gives the CPU to the best ready thread, running the idle loop meanwhile.
  // thenWait: the caller goes on to waitCpu with the lock still held.
  void schedule(Lock& lk, bool thenWait = false);
  void handTo(Thread* next, bool thenWait = false);
  void waitCpu(Lock& lk, Thread* t);
  void unwindIfNeeded(Thread* t);
  void preemptIfNeeded(Lock& lk, Thread* t);
  void yield(Lock& lk, Thread* t);
  // The end of every kernel call of a running thread: interrupts that are due,
  // a pending exit request, a higher-priority thread.
  void switchPoint(Lock& lk);
  // Blocks the caller until the frame is done; runs callbacks if it accepts them.
  int block(Lock& lk, WaitFrame& f, std::optional<uint64_t> deadline);
  void wake(WaitFrame* f, int result);
  void wakeAll(WaitList& list, int result);

  // ---- clock (lock held) ----
  static uint64_t blankTime(uint64_t k);
  uint64_t nextBlankTime() const { return blankTime(vblanks + 1); }
  // Blanks nobody watches (no handler, no waiter, no window to pump) are
  // counted in bulk instead of fired one by one.
  bool blankObserved() const;
  void skipBlanks(uint64_t until);
  // Time passes for the caller's work: due interrupts fire on the way.
  void advance(Lock& lk, uint64_t micros);
  void deliverDue(Lock& lk);
  void fireNext(Lock& lk);
  void fireBlank(Lock& lk);
  EventKey addEvent(uint64_t at, Event event);
  void idle(Lock& lk);
  bool paceTo(Lock& lk, uint64_t at);
  void advanceSessionless(uint64_t micros);

  template <typename F>
  void callInterrupt(Lock& lk, F&& fn);

  // ---- callbacks (lock held) ----
  bool pendingCallbacks(const Thread* t) const;
  bool runCallbacks(Lock& lk, Thread* t);
  int notify(SceUID id, int arg);
  void pollExitRequest(Lock& lk);

  // ---- ending ----
  void endSession(int status);
  void fail(std::exception_ptr e);
  void limitReached(const char* what, uint64_t value);
  void reportDeadlock();
  void deleteThreadRecord(Thread* t);
  void finishThread(Lock& lk, Thread* t, int status, bool deleteSelf, std::exception_ptr e);
  void reapHosts();
  void resetObjects();

  SceUID newId() { return nextId++; }
};

Kernel& kernel();

// The handheld thread this host thread runs (null on other host threads), and
// how deep in interrupt handlers it is. Functions, not extern thread_locals:
// the toolchain's TLS relaxation trips the sanitizers' null checks.
Thread* hostThread();
void setHostThread(Thread* t);
int interruptDepth();
void enterInterrupt();
void leaveInterrupt();

// The exit request flags: raiseExitRequest and the signal handlers.
extern std::atomic<bool> gExitRequested;
extern std::atomic<int> gSignalled;

template <typename F>
void Kernel::callInterrupt(Lock& lk, F&& fn) {
  std::exception_ptr e;
  enterInterrupt();
  lk.unlock();
  try {
    fn();
  } catch (const ThreadUnwind&) {
    // exitProcess from an interrupt: the session is already ending.
  } catch (...) {
    e = std::current_exception();
  }
  lk.lock();
  leaveInterrupt();
  if (e) fail(e);
}

// Releases the kernel lock for host code and takes it back, even on a throw.
struct Unlocked {
  explicit Unlocked(Lock& lk) : lk(lk) { lk.unlock(); }
  ~Unlocked() { lk.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;
  Lock& lk;
};

// The thread's stack is being unwound: its kernel calls neither block nor switch.
bool quiet(const Thread* t);

void hostMain(Thread* t);
Thread* newThread(Kernel& k, const char* name, int priority, int stackSize, uint32_t attributes);
// Gives a dormant thread a host thread and makes it ready.
int startThread(Kernel& k, Thread* t, SceSize length, const void* data);

// Remaining microseconds of a timed wait, written back as the handheld does.
void writeRemaining(SceUInt* timeout, std::optional<uint64_t> deadline, uint64_t now);
std::optional<uint64_t> deadlineFor(const SceUInt* timeout, uint64_t now);

}  // namespace hh::kernel::detail

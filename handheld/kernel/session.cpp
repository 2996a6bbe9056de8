// Sessions: host threads for handheld threads, the first thread, the end of
// the program and the exit request.
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "handheld/host/host.h"
#include "handheld/kernel/console/console.h"
#include "handheld/kernel/state.h"
#include "handheld/memory/memory.h"

namespace hh::kernel::detail {

// ---- host threads ----

void hostMain(Thread* t) {
  Kernel& k = kernel();
  setHostThread(t);
  Lock lk(k.m);
  // The host thread parks here until the scheduler names t as current, so the body never starts
  // merely because its host thread exists.
  k.waitCpu(lk, t);
  int status = 0;
  bool deleteSelf = false;
  std::exception_ptr e;
  // A thread terminated before its first run, or first woken while the session ends, skips its
  // body but still passes through finishThread, which hands the CPU on.
  if (!k.ending && !t->terminated) {
    lk.unlock();
    try {
      if (t->entry) {
        status = t->entry(static_cast<SceSize>(t->args.size()), t->hasArgs ? t->args.data() : nullptr);
      } else {
        t->body();
      }
    } catch (const ThreadExit& x) {
      status = x.status;
      deleteSelf = x.deleteSelf;
    } catch (const ThreadUnwind&) {
    } catch (...) {
      e = std::current_exception();
    }
    lk.lock();
  }
  k.finishThread(lk, t, status, deleteSelf, e);
  // Set under the same lock hold that ends this function, so whoever sees it true under the lock
  // can join without a deadlock.
  t->hostFinished = true;
  setHostThread(nullptr);
}

Thread* newThread(Kernel& k, const char* name, int priority, int stackSize, uint32_t attributes) {
  k.allThreads.push_back(std::make_unique<Thread>());
  Thread* t = k.allThreads.back().get();
  t->id = k.newId();
  t->name = std::string(name).substr(0, 31);
  t->priority = t->initPriority = priority;
  t->stackSize = stackSize;
  t->attributes = attributes;
  t->exitStatus = hh::err::kDormant;
  k.threads[t->id] = t;
  return t;
}

int startThread(Kernel& k, Thread* t, SceSize length, const void* data) {
  if (k.ending) return hh::err::kIllegalContext;
  // Assigning to a joinable std::thread would terminate the process, so the host thread of an
  // earlier run is joined first. If it has not finished yet, the start is refused.
  if (t->host.joinable()) {
    if (!t->hostFinished) return hh::err::kNotDormant;
    t->host.join();
  }
  k.reapHosts();
  auto bytes = static_cast<const uint8_t*>(data);
  t->hasArgs = data != nullptr && length > 0;
  if (t->hasArgs) {
    // The block is copied, so the caller's buffer need not outlive this call.
    t->args.assign(bytes, bytes + length);
  } else {
    t->args.clear();
  }
  t->priority = t->initPriority;
  t->terminated = t->unwinding = false;
  t->wakeupCount = 0;
  t->hostFinished = false;
  try {
    t->host = std::thread(hostMain, t);
  } catch (const std::system_error&) {
    // No host thread exists, so the mark goes back; otherwise the unwinding loop in runSession
    // would wait for it forever. The thread becomes ready only after creation succeeds.
    t->hostFinished = true;
    return hh::err::kNoMemory;
  }
  k.makeReady(t);
  return 0;
}

// ---- the session ----

namespace {

// A signal handler may not take the kernel lock, so it only stores a flag for kernel code to look
// at later.
extern "C" void onSignal(int) { gSignalled.store(1); }

// Holds the session's SIGINT and SIGTERM handlers and puts the previous ones back on every way out
// of runSession, exceptions included.
class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;  // other services' blocking host calls carry on
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~SignalGuard() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

int runSession(const Config& config, const char* name, int priority, const std::function<void(Thread*)>& setup,
               SceSize argLength, const void* argData) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (k.active) throw std::logic_error("kernel: a session is already running");
  if (priority < 1 || priority > 127) throw std::invalid_argument("kernel: bad priority for the first thread");
  // Comes after both checks, so a refused call leaves a running session untouched. It does not
  // clear allThreads or events; the end of the previous session emptied those.
  k.resetObjects();
  k.config = config;
  k.active = true;
  k.activeFlag = true;
  ++k.serial;
  gExitRequested = false;
  gSignalled = 0;
  hh::console::setGpi(config.gpi);
  if (config.heapSize) hh::mem::init(config.heapSize);
  k.realStart = hh::host::realMicroseconds();
  SignalGuard signals;

  Thread* first = newThread(k, name ? name : "user_main", priority, 0x100000, PSP_THREAD_ATTR_USER);
  setup(first);
  if (startThread(k, first, argLength, argData) < 0) {
    k.active = false;
    k.activeFlag = false;
    throw std::runtime_error("kernel: cannot start the first thread");
  }
  k.schedule(lk);
  // Waiting releases the lock, which lets the first thread run. The session is over only when
  // ending is set and schedule has cleared current, so no handheld thread still holds the CPU.
  k.runCv.wait(lk, [&] { return k.ending && k.current == nullptr; });

  // Unwind every thread still parked in the kernel, one at a time.
  for (size_t i = 0; i < k.allThreads.size(); ++i) {
    Thread* t = k.allThreads[i].get();
    if (t->hostFinished) continue;
    // Naming t as current wakes it in waitCpu, where it unwinds or skips its body. Its
    // finishThread then reaches schedule, which clears current again because the session is
    // ending. Going one by one keeps the threads' destructors from running at the same time.
    k.current = t;
    t->cv.notify_one();
    k.runCv.wait(lk, [&] { return k.current == nullptr; });
  }
  // Moved into locals so that thread bodies and timer functions, with whatever they captured, are
  // destroyed after the lock is released; the mutex is not recursive.
  std::vector<std::unique_ptr<Thread>> threads = std::move(k.allThreads);
  std::map<EventKey, Event> events = std::move(k.events);
  k.allThreads.clear();
  k.events.clear();
  int status = k.endStatus;
  std::exception_ptr error = k.error;
  k.ready.clear();
  k.threads.clear();
  k.callbacks.clear();
  k.current = nullptr;
  k.active = false;
  k.activeFlag = false;
  lk.unlock();
  for (auto& t : threads)
    if (t->host.joinable()) t->host.join();
  threads.clear();
  events.clear();
  // Left until the host threads are joined and the kernel is inactive, so the caller can catch the
  // exception and start another session.
  if (error) std::rethrow_exception(error);
  return status;
}

}  // namespace

}  // namespace hh::kernel::detail

namespace hh::kernel {

using namespace detail;

int run(const Config& config, SceKernelThreadEntry userMain, SceSize argLength, void* argData) {
  if (!userMain) throw std::invalid_argument("kernel: no entry for the first thread");
  // setup runs inside runSession before it returns, so capturing by reference is sound here and in
  // the overload below.
  return runSession(
      config, "user_main", 0x30, [&](Thread* t) { t->entry = userMain; }, argLength, argData);
}

int run(const Config& config, std::function<void()> body, const char* name, int priority) {
  if (!body) throw std::invalid_argument("kernel: no body for the first thread");
  return runSession(
      config, name, priority, [&](Thread* t) { t->body = std::move(body); }, 0, nullptr);
}

void exitProcess(int status) {
  Kernel& k = kernel();
  {
    Lock lk(k.m);
    if (Thread* self = hostThread(); k.active && self) {
      // The first status wins: endSession does nothing if the session is already ending.
      k.endSession(status);
      // From an interrupt the exception only leaves the handler; the thread
      // that drives the clock unwinds at its next check.
      if (interruptDepth() == 0) self->unwinding = true;
      throw ThreadUnwind{};
    }
  }
  // Reached with the lock already released, since exit handlers and static destructors run inside
  // std::exit.
  std::fflush(nullptr);
  std::exit(status);
}

bool inSession() { return kernel().activeFlag.load(); }

bool onHandheldThread() { return kernel().activeFlag.load() && hostThread() != nullptr; }

void raiseExitRequest() {
  gExitRequested.store(true);
  // A handheld thread outside an interrupt passes a switch point at once. Other callers leave just
  // the flag, to be noticed when the kernel next polls it.
  if (hostThread() && interruptDepth() == 0) {
    Kernel& k = kernel();
    Lock lk(k.m);
    k.switchPoint(lk);
  }
}

}  // namespace hh::kernel

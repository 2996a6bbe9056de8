// The scheduling model. One CPU: each handheld thread has a host thread, but
// only the one named by Kernel::current executes; the others sleep on their
// own condition variable until the CPU is handed to them. The best ready
// thread runs (lowest priority number, first come first served; a preempted
// thread keeps its place at the head, a yielding one goes to the back).
// Switches happen only inside kernel calls: blocking, yielding, or at the end
// of any call once a higher-priority thread is ready. The virtual clock moves
// by clock reads (1 us each), consume() and idle jumps to the next event, which
// fire timers and blanks on the host thread that drives the clock, with the
// lock released and no switching. Threads and sessions end by unwinding host
// stacks with an internal exception; host threads are never killed.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "handheld/host/host.h"
#include "handheld/kernel/state.h"

namespace hh::kernel::detail {

namespace {
thread_local Thread* tlsThread = nullptr;
thread_local int tlsInterrupt = 0;
}  // namespace

Thread* hostThread() { return tlsThread; }
void setHostThread(Thread* t) { tlsThread = t; }
int interruptDepth() { return tlsInterrupt; }
void enterInterrupt() { ++tlsInterrupt; }
void leaveInterrupt() { --tlsInterrupt; }
std::atomic<bool> gExitRequested{false};
std::atomic<int> gSignalled{0};

Kernel& kernel() {
  // Never destroyed: wait queues in other services' statics may outlive main.
  static Kernel* k = new Kernel;
  return *k;
}

// ---- wait lists and frames ----

std::vector<WaitFrame*> WaitList::ordered() const {
  std::vector<WaitFrame*> out = frames;
  if (byPriority) {
    std::stable_sort(out.begin(), out.end(),
                     [](const WaitFrame* a, const WaitFrame* b) { return a->thread->priority < b->thread->priority; });
  }
  return out;
}

WaitFrame* WaitList::first() const {
  WaitFrame* best = nullptr;
  for (WaitFrame* f : frames) {
    if (!best || (byPriority && f->thread->priority < best->thread->priority)) best = f;
    if (!byPriority) break;
  }
  return best;
}

WaitFrame::WaitFrame(Thread* thread, WaitKind kind, const std::string* name, bool acceptCallbacks)
    : thread(thread), kind(kind), name(name), acceptCallbacks(acceptCallbacks), outer(thread->wait) {
  thread->wait = this;
}

WaitFrame::~WaitFrame() {
  Kernel& k = kernel();
  if (list) {
    std::erase(list->frames, this);
    list = nullptr;
    if (onLeave) onLeave(object);
  }
  if (timeout) k.events.erase(*timeout);
  if (thread->wait == this) thread->wait = outer;
}

void WaitFrame::enter(WaitList& l) {
  list = &l;
  seq = kernel().nextSeq++;
  l.frames.push_back(this);
}

void writeRemaining(SceUInt* timeout, std::optional<uint64_t> deadline, uint64_t now) {
  if (!timeout || !deadline) return;
  *timeout = *deadline > now ? static_cast<SceUInt>(*deadline - now) : 0;
}

std::optional<uint64_t> deadlineFor(const SceUInt* timeout, uint64_t now) {
  if (!timeout) return std::nullopt;
  return now + *timeout;
}

// ---- context ----

Thread* Kernel::caller() const {
  Thread* t = tlsThread;
  if (!active || !t || tlsInterrupt > 0 || current != t) return nullptr;
  return t;
}

bool Kernel::inInterrupt() const { return tlsInterrupt > 0; }

bool quiet(const Thread* t) { return t->unwinding || std::uncaught_exceptions() > 0; }

// ---- ready queue ----

void Kernel::makeReady(Thread* t) {
  t->state = ThreadState::Ready;
  ready[t->priority].push_back(t);
}

void Kernel::removeReady(Thread* t) {
  auto it = ready.find(t->priority);
  if (it == ready.end()) return;
  std::erase(it->second, t);
  if (it->second.empty()) ready.erase(it);
}

bool Kernel::anyReady() const { return !ready.empty(); }

std::optional<int> Kernel::topReadyPriority() const {
  if (ready.empty()) return std::nullopt;
  return ready.begin()->first;
}

bool Kernel::anyAlive() const {
  for (const auto& t : allThreads)
    if (t->state != ThreadState::Dormant) return true;
  return false;
}

// ---- handing the CPU over ----

void Kernel::schedule(Lock& lk, bool thenWait) {
  for (;;) {
    if (ending) {
      current = nullptr;
      runCv.notify_all();
      return;
    }
    if (!ready.empty()) {
      auto it = ready.begin();
      Thread* next = it->second.front();
      if (next != lastRan && config.maxSwitches && switches >= config.maxSwitches) {
        limitReached("thread switches", config.maxSwitches);
        continue;
      }
      it->second.pop_front();
      if (it->second.empty()) ready.erase(it);
      handTo(next, thenWait);
      return;
    }
    idle(lk);
  }
}

// A host thread woken on another core costs tens of microseconds more on a
// virtual machine (the idle core must be woken first), and the caches the
// running thread warmed stay behind. Only one host thread runs at a time, so
// the one taking the CPU is woken on the core of the one giving it away and,
// once running, may go anywhere again: a thread it starts inherits no pin,
// and the host's balancer can still move it off a busy core.
namespace {

#ifdef __linux__
const cpu_set_t& processCpus() {
  static const cpu_set_t cpus = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    if (sched_getaffinity(0, sizeof s, &s) != 0) CPU_ZERO(&s);
    return s;
  }();
  return cpus;
}
#endif

// True when t's host thread now wakes on this core only. A process held to
// one core has nowhere else to wake it: two system calls a switch saved.
bool pinToThisCpu(Thread* t) {
#ifdef __linux__
  static const bool oneCpu = CPU_COUNT(&processCpus()) <= 1;
  if (oneCpu) return false;
  int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &processCpus())) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return pthread_setaffinity_np(t->host.native_handle(), sizeof one, &one) == 0;
#else
  (void)t;
  return false;
#endif
}

void unpinSelf() {
#ifdef __linux__
  pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &processCpus());
#endif
}

}  // namespace

void Kernel::handTo(Thread* next, bool thenWait) {
  if (next != lastRan) ++switches;
  lastRan = next;
  next->state = ThreadState::Running;
  current = next;
  if (next != tlsThread && next->host.joinable() && !next->hostFinished) next->pinned = pinToThisCpu(next);
  if (thenWait) {
    wakeNext = next;
  } else {
    next->cv.notify_one();
  }
}

void Kernel::waitCpu(Lock& lk, Thread* t) {
  // Woken under the lock, the next thread would often run only to wait for
  // it, and hand the CPU back: two more switches. (Thread records live as
  // long as the session, so it is there to be woken.)
  if (Thread* next = std::exchange(wakeNext, nullptr)) {
    lk.unlock();
    next->cv.notify_one();
    lk.lock();
  }
  t->cv.wait(lk, [&] { return current == t; });
  if (t->pinned) {
    t->pinned = false;
    unpinSelf();
  }
}

void Kernel::unwindIfNeeded(Thread* t) {
  if ((ending || t->terminated) && !quiet(t)) {
    t->unwinding = true;
    throw ThreadUnwind{};
  }
}

void Kernel::preemptIfNeeded(Lock& lk, Thread* t) {
  if (quiet(t) || ending) return;
  auto top = topReadyPriority();
  if (!top || *top >= t->priority) return;
  t->state = ThreadState::Ready;
  ready[t->priority].push_front(t);
  schedule(lk, true);
  waitCpu(lk, t);
  unwindIfNeeded(t);
}

void Kernel::yield(Lock& lk, Thread* t) {
  if (quiet(t) || ending) return;
  auto top = topReadyPriority();
  if (!top || *top > t->priority) return;
  makeReady(t);
  schedule(lk, true);
  waitCpu(lk, t);
  unwindIfNeeded(t);
}

void Kernel::switchPoint(Lock& lk) {
  Thread* t = caller();
  if (!t || quiet(t)) return;
  pollExitRequest(lk);
  if (!interruptsSuspended) deliverDue(lk);
  unwindIfNeeded(t);
  preemptIfNeeded(lk, t);
}

int Kernel::block(Lock& lk, WaitFrame& f, std::optional<uint64_t> deadline) {
  Thread* t = f.thread;
  if (deadline && *deadline <= now) {
    // A zero timeout: the condition was not met, so the wait fails at once.
    if (f.acceptCallbacks && !t->inCallbacks && pendingCallbacks(t)) runCallbacks(lk, t);
    return f.done ? f.result : hh::err::kWaitTimeout;
  }
  if (deadline) f.timeout = addEvent(*deadline, Event{&f, {}});
  for (;;) {
    if (f.acceptCallbacks && !t->inCallbacks && pendingCallbacks(t)) {
      runCallbacks(lk, t);
      unwindIfNeeded(t);
      continue;
    }
    if (f.done) return f.result;
    t->state = ThreadState::Waiting;
    schedule(lk, true);
    waitCpu(lk, t);
    unwindIfNeeded(t);
  }
}

void Kernel::wake(WaitFrame* f, int result) {
  if (f->done) return;
  f->done = true;
  f->result = result;
  f->name = nullptr;  // the object may go away now
  if (f->list) {
    std::erase(f->list->frames, f);
    f->list = nullptr;
  }
  if (f->timeout) {
    events.erase(*f->timeout);
    f->timeout.reset();
  }
  Thread* t = f->thread;
  if (t->wait == f && t->state == ThreadState::Waiting) makeReady(t);
}

void Kernel::wakeAll(WaitList& list, int result) {
  for (WaitFrame* f : list.ordered()) wake(f, result);
}

// ---- the clock ----

uint64_t Kernel::blankTime(uint64_t k) { return k * 100000000ull / 5994ull; }

bool Kernel::blankObserved() const {
  if (config.realtime || !vblankWaiters.frames.empty()) return true;
  for (const SubIntr& s : subIntr)
    if (s.handler && s.enabled) return true;
  return false;
}

namespace {
// The number of blanks whose time has come by t.
uint64_t blanksUpTo(uint64_t t) { return ((t + 1) * 5994ull - 1) / 100000000ull; }
}  // namespace

void Kernel::skipBlanks(uint64_t until) {
  if (!blankObserved()) vblanks = std::max(vblanks, blanksUpTo(until));
}

EventKey Kernel::addEvent(uint64_t at, Event event) {
  EventKey key{at, nextSeq++};
  events.emplace(key, std::move(event));
  return key;
}

void Kernel::advance(Lock& lk, uint64_t micros) {
  if (!active) {
    advanceSessionless(micros);
    return;
  }
  uint64_t target = now + micros;
  if (config.maxVirtualMicros && target > config.maxVirtualMicros) {
    if (now < config.maxVirtualMicros) now = config.maxVirtualMicros;
    limitReached("virtual microseconds", config.maxVirtualMicros);
    return;
  }
  if (caller() && !interruptsSuspended) {
    while (!ending) {
      skipBlanks(events.empty() ? target : std::min(target, events.begin()->first.first));
      uint64_t next = nextBlankTime();
      if (!events.empty()) next = std::min(next, events.begin()->first.first);
      if (next > target) break;
      if (next > now) now = next;
      fireNext(lk);
    }
  }
  if (target > now) now = target;
}

void Kernel::advanceSessionless(uint64_t micros) {
  now += micros;
  vblanks = blanksUpTo(now);
}

void Kernel::deliverDue(Lock& lk) {
  while (!ending) {
    skipBlanks(events.empty() ? now : std::min(now, events.begin()->first.first));
    uint64_t next = nextBlankTime();
    if (!events.empty()) next = std::min(next, events.begin()->first.first);
    if (next > now) return;
    fireNext(lk);
  }
}

void Kernel::fireNext(Lock& lk) {
  if (events.empty() || nextBlankTime() <= events.begin()->first.first) {
    fireBlank(lk);
    return;
  }
  auto it = events.begin();
  EventKey key = it->first;
  Event ev = std::move(it->second);
  events.erase(it);
  if (ev.frame) {
    WaitFrame* f = ev.frame;
    f->timeout.reset();
    wake(f, hh::err::kWaitTimeout);
    if (f->onLeave) f->onLeave(f->object);
  } else {
    timerTimes.erase(key.second);
    callInterrupt(lk, ev.timer);
  }
}

void Kernel::fireBlank(Lock& lk) {
  ++vblanks;
  for (int i = 0; i < kSubIntrSlots && !ending; ++i) {
    SubIntr s = subIntr[i];
    if (s.handler && s.enabled) callInterrupt(lk, [&] { s.handler(i, s.arg); });
  }
  wakeAll(vblankWaiters, 0);
  if (config.realtime && !ending) {
    callInterrupt(lk, [] {
      hh::host::Backend& host = hh::host::backend();
      if (host.pumpEvents()) return;
      // Without a display no exit callback may run: nothing more is written.
      if (host.displayLost()) exitProcess(kDisplayLostStatus);
      raiseExitRequest();
    });
  }
}

void Kernel::idle(Lock& lk) {
  pollExitRequest(lk);
  if (ending || anyReady()) return;
  // The blank alone keeps nothing alive: someone must wait for it, or for
  // something else that lies ahead.
  if (events.empty() && vblankWaiters.frames.empty()) {
    reportDeadlock();
    endSession(kDeadlockStatus);
    return;
  }
  if (!events.empty()) skipBlanks(events.begin()->first.first);
  uint64_t at = nextBlankTime();
  if (!events.empty()) at = std::min(at, events.begin()->first.first);
  if (at > now) {
    if (config.maxVirtualMicros && at > config.maxVirtualMicros) {
      now = std::max(now, config.maxVirtualMicros);
      limitReached("virtual microseconds", config.maxVirtualMicros);
      return;
    }
    if (config.realtime && !paceTo(lk, at)) return;
    now = at;
  }
  deliverDue(lk);
}

bool Kernel::paceTo(Lock& lk, uint64_t at) {
  uint64_t due = realStart + at;
  uint64_t real = hh::host::realMicroseconds();
  if (real >= due) return true;
  if (gExitRequested.load() || gSignalled.load()) return false;
  uint64_t slice = std::min<uint64_t>(due - real, 5000);
  {
    Unlocked u(lk);
    std::this_thread::sleep_for(std::chrono::microseconds(slice));
  }
  // Look again: the exit request or another host thread may have changed things.
  return false;
}

// ---- ending ----

void Kernel::endSession(int status) {
  if (ending) return;
  ending = true;
  endStatus = status;
  runCv.notify_all();
}

void Kernel::fail(std::exception_ptr e) {
  if (ending) return;
  error = e;
  endSession(0);
}

void Kernel::limitReached(const char* what, uint64_t value) {
  if (ending) return;
  std::fprintf(stderr, "kernel: limit reached: %llu %s\n", static_cast<unsigned long long>(value), what);
  std::fflush(stderr);
  endSession(kLimitStatus);
}

namespace {

std::string describe(const WaitFrame* f) {
  if (!f) return "nothing";
  auto named = [&](const char* what) {
    std::string s = what;
    if (f->name) s += " \"" + *f->name + "\"";
    return s;
  };
  std::string s;
  switch (f->kind) {
    case WaitKind::Delay: s = "a delay"; break;
    case WaitKind::Sleep: s = "a wakeup"; break;
    case WaitKind::Sema: s = named("semaphore"); break;
    case WaitKind::EventFlag: s = named("event flag"); break;
    case WaitKind::Mutex: s = named("mutex"); break;
    case WaitKind::ThreadEnd: s = named("the end of thread"); break;
    case WaitKind::Queue: s = "a wait queue"; break;
    case WaitKind::Vblank: s = "the vertical blank"; break;
  }
  if (f->acceptCallbacks) s += " (accepting callbacks)";
  return s;
}

}  // namespace

void Kernel::reportDeadlock() {
  std::fprintf(stderr, "kernel: deadlock: no thread can run\n");
  for (const auto& t : allThreads) {
    if (t->state == ThreadState::Dormant) continue;
    std::fprintf(stderr, "kernel:   thread \"%s\" (priority %d) waits for %s\n", t->name.c_str(), t->priority,
                 t->state == ThreadState::Waiting ? describe(t->wait).c_str() : "the CPU");
  }
  std::fflush(stderr);
}

void Kernel::deleteThreadRecord(Thread* t) {
  threads.erase(t->id);
  t->deleted = true;
  for (auto it = callbacks.begin(); it != callbacks.end();) {
    if (it->second.owner == t) {
      if (exitCallback == it->first) exitCallback = 0;
      it = callbacks.erase(it);
    } else {
      ++it;
    }
  }
}

void Kernel::finishThread(Lock& lk, Thread* t, int status, bool deleteSelf, std::exception_ptr e) {
  if (e) fail(e);
  if (t->terminated) {
    status = hh::err::kThreadTerminated;
    deleteSelf = deleteSelf || t->deleteAtEnd;
  }
  removeReady(t);
  t->state = ThreadState::Dormant;
  t->exitStatus = status;
  t->terminated = false;
  t->unwinding = false;
  t->deleteAtEnd = false;
  t->inCallbacks = false;
  t->wakeupCount = 0;
  wakeAll(t->endWaiters, status);
  if (deleteSelf) deleteThreadRecord(t);
  if (Thread* r = t->returnTo) {
    t->returnTo = nullptr;
    lastRan = r;
    current = r;
    r->cv.notify_one();
    return;
  }
  if (!ending && !anyAlive()) endSession(0);
  schedule(lk);
}

void Kernel::reapHosts() {
  for (auto& t : allThreads)
    if (t->host.joinable() && t->hostFinished) t->host.join();
}

void Kernel::resetObjects() {
  ready.clear();
  threads.clear();
  callbacks.clear();
  semas.clear();
  flags.clear();
  mutexes.clear();
  modules.clear();
  timerTimes.clear();
  vblankWaiters.frames.clear();
  for (auto& s : subIntr) s = SubIntr{};
  exitCallback = 0;
  volatileLocked = false;
  interruptsSuspended = false;
  now = 0;
  vblanks = 0;
  nextSeq = 1;
  nextId = 0x1001;
  switches = 0;
  lastRan = nullptr;
  current = nullptr;
  ending = false;
  endStatus = 0;
  error = nullptr;
}

}  // namespace hh::kernel::detail

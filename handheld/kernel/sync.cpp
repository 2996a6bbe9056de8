// Semaphores, event flags, the kernel mutex and the wait queue of the other
// services.
#include <cstring>

#include "handheld/kernel/state.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

namespace {

// Wait queue by thread priority (else by arrival).
constexpr uint32_t kAttrPriorityQueue = 0x100;
// Without this bit tryTake refuses a count above 1 and a second lock by the owner.
constexpr uint32_t kMutexAttrRecursive = 0x200;
// Zeroes the whole pattern on a match, while PSP_EVENT_WAITCLEAR drops just the bits waited for.
// If both are set, this one wins in applyClear.
constexpr uint32_t kEventWaitClearAll = 0x10;
// A mode with a bit outside this mask is refused by checkWait. Waiting for all bits has no flag of
// its own: it is the absence of PSP_EVENT_WAITOR.
constexpr uint32_t kEventWaitModes = PSP_EVENT_WAITOR | kEventWaitClearAll | PSP_EVENT_WAITCLEAR;

// ---- semaphores ----

Sema* findSema(Kernel& k, SceUID id) {
  auto it = k.semas.find(id);
  return it == k.semas.end() ? nullptr : &it->second;
}

// Strictly in order: a waiter that needs more than there is holds the rest back.
void serveSema(Kernel& k, Sema& s) {
  // With a count of 3 and waiters for 2, 2 and 1, the first is served and leaves 1. The second
  // needs 2 and ends the loop, so the third keeps waiting although 1 would do.
  for (;;) {
    WaitFrame* f = s.waiters.first();
    if (!f || f->count > s.count) return;
    // The units are taken on the waiter's behalf before it runs, so a thread that gets the CPU
    // sooner cannot take them.
    s.count -= f->count;
    k.wake(f, 0);
  }
}

// Set as onLeave by waitSema. With a count of 1, a front waiter for 2 holds back one for 1 behind
// it; once the front one has gone, the other can be served. The semaphore is looked up by id, so
// one deleted in the meantime is skipped. It takes no lock, so k.m must already be held.
void serveSemaById(SceUID id) {
  Kernel& k = kernel();
  if (Sema* s = findSema(k, id)) serveSema(k, *s);
}

// Either takes the units at once or queues a frame and blocks. A waiter woken with 0 already has
// its units, since serveSema subtracted them, so nothing is left to do here but report the time
// left.
int waitSema(SceUID id, int count, SceUInt* timeout, bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  Sema* s = findSema(k, id);
  if (!s) return err::kUnknownSema;
  // More than maxCount can never be there, so such a wait would not end by a signal.
  if (count <= 0 || count > s->maxCount) return err::kIllegalCount;
  // Enough units are not sufficient: while others wait, a newcomer queues too. Otherwise a run of
  // small requests could keep a large one waiting forever.
  if (s->waiters.frames.empty() && s->count >= count) {
    s->count -= count;
    k.switchPoint(lk);
    return 0;
  }
  auto deadline = deadlineFor(timeout, k.now);
  // The frame lives on this thread's stack and the queue refers to it, so this function must not
  // return before block does.
  WaitFrame f(me, WaitKind::Sema, &s->name, acceptCallbacks);
  f.count = count;
  f.onLeave = serveSemaById;
  f.object = id;
  f.enter(s->waiters);
  // Do not use s after this call: the semaphore may have been deleted and erased during the wait.
  int r = k.block(lk, f, deadline);
  writeRemaining(timeout, deadline, k.now);
  return r;
}

// ---- event flags ----

EventFlag* findFlag(Kernel& k, SceUID id) {
  auto it = k.flags.find(id);
  return it == k.flags.end() ? nullptr : &it->second;
}

// With pattern 0101 and bits 0011, the OR mode matches on the lowest bit, while the other mode
// fails because the second bit is missing.
bool matches(uint32_t pattern, uint32_t bits, uint32_t mode) {
  return (mode & PSP_EVENT_WAITOR) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

// With pattern 0111 and bits 0011, PSP_EVENT_WAITCLEAR leaves 0100 and kEventWaitClearAll leaves
// 0. With neither the pattern stays as it is.
void applyClear(uint32_t& pattern, uint32_t bits, uint32_t mode) {
  if (mode & kEventWaitClearAll) {
    pattern = 0;
  } else if (mode & PSP_EVENT_WAITCLEAR) {
    pattern &= ~bits;
  }
}

int checkWait(uint32_t bits, uint32_t mode) {
  // An empty set of bits would match at once when all are asked for, and never in OR mode.
  if (bits == 0) return err::kIllegalWaitPattern;
  if (mode & ~kEventWaitModes) return err::kIllegalWaitMode;
  return 0;
}

// Unlike serveSema, this passes over a waiter that does not match and goes on to the next. Each
// one is tested against the pattern its predecessors left: if two wait for the same bit and the
// first clears it, the second stays queued.
void serveFlag(Kernel& k, EventFlag& flag) {
  for (WaitFrame* f : flag.waiters.ordered()) {
    if (!matches(flag.pattern, f->bits, f->mode)) continue;
    // Kept before the clear, so the waiter learns the pattern that matched. waitFlag copies it out
    // when its thread runs again, by which time the flag may have changed.
    f->outBits = flag.pattern;
    applyClear(flag.pattern, f->bits, f->mode);
    k.wake(f, 0);
  }
}

int waitFlag(SceUID id, uint32_t bits, uint32_t mode, uint32_t* outBits, SceUInt* timeout, bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  EventFlag* flag = findFlag(k, id);
  if (!flag) return err::kUnknownEventFlag;
  if (int r = checkWait(bits, mode)) return r;
  // This comes before the match, so a second thread is refused while one is queued even if its
  // bits are already set.
  if (!(flag->attributes & PSP_EVENT_WAITMULTIPLE) && !flag->waiters.frames.empty()) return err::kEventFlagNoMultiWait;
  if (matches(flag->pattern, bits, mode)) {
    if (outBits) *outBits = flag->pattern;
    applyClear(flag->pattern, bits, mode);
    k.switchPoint(lk);
    return 0;
  }
  auto deadline = deadlineFor(timeout, k.now);
  WaitFrame f(me, WaitKind::EventFlag, &flag->name, acceptCallbacks);
  f.bits = bits;
  f.mode = mode;
  f.enter(flag->waiters);
  int r = k.block(lk, f, deadline);
  // After a success the caller gets the pattern saved at the wakeup, otherwise the present one.
  // The flag is looked up again because it may have been deleted during the wait; then *outBits is
  // left alone.
  if (outBits) {
    if (r == 0) {
      *outBits = f.outBits;
    } else if (EventFlag* still = findFlag(k, id)) {
      *outBits = still->pattern;
    }
  }
  writeRemaining(timeout, deadline, k.now);
  return r;
}

// ---- mutex ----

Mutex* findMutex(Kernel& k, SceUID id) {
  auto it = k.mutexes.find(id);
  return it == k.mutexes.end() ? nullptr : &it->second;
}

// 1: taken; 0: must wait; negative: refused.
int tryTake(Mutex& m, Thread* me, int count) {
  bool recursive = m.attributes & kMutexAttrRecursive;
  if (count <= 0 || (count > 1 && !recursive)) return err::kIllegalCount;
  if (m.owner == me) {
    // Waiting here would mean the owner waiting for itself.
    if (!recursive) return err::kMutexRecursive;
    // Written as a subtraction so that the test itself cannot overflow; count is at least 1 here.
    // From INT32_MAX - 1 a further 1 is accepted and a further 2 refused.
    if (m.count > INT32_MAX - count) return err::kIllegalCount;
    m.count += count;
    return 1;
  }
  // The queue needs no look here: sceKernelUnlockMutex passes a mutex with waiters straight on
  // instead of leaving it free.
  if (!m.owner) {
    m.owner = me;
    m.count = count;
    return 1;
  }
  return 0;
}

// tryTake runs once, before the wait. When block returns 0 the unlocking thread has already made
// this one the owner, so trying again would count the lock twice or be refused as recursive.
int lockMutex(SceUID id, int count, SceUInt* timeout, bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  Mutex* m = findMutex(k, id);
  if (!m) return err::kUnknownMutex;
  int r = tryTake(*m, me, count);
  if (r < 0) return r;
  if (r == 1) {
    k.switchPoint(lk);
    return 0;
  }
  auto deadline = deadlineFor(timeout, k.now);
  WaitFrame f(me, WaitKind::Mutex, &m->name, acceptCallbacks);
  // The lock depth that sceKernelUnlockMutex copies into the mutex when it hands it over.
  f.count = count;
  f.enter(m->waiters);
  r = k.block(lk, f, deadline);
  writeRemaining(timeout, deadline, k.now);
  return r;
}

}  // namespace

// ---- semaphores ----

SceUID sceKernelCreateSema(const char* name, SceUInt attributes, int initialCount, int maxCount, void*) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!name) return err::kIllegalArgument;
  if (initialCount < 0 || maxCount <= 0 || initialCount > maxCount) return err::kIllegalCount;
  SceUID id = k.newId();
  Sema& s = k.semas[id];
  s.name = std::string(name).substr(0, 31);
  s.attributes = attributes;
  s.count = initialCount;
  s.maxCount = maxCount;
  s.waiters.byPriority = attributes & kAttrPriorityQueue;
  k.switchPoint(lk);
  return id;
}

int sceKernelDeleteSema(SceUID sema) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Sema* s = findSema(k, sema);
  if (!s) return err::kUnknownSema;
  // The waiters' frames are queued in the list inside the semaphore, so they are woken before
  // erase destroys it.
  k.wakeAll(s->waiters, err::kWaitDeleted);
  k.semas.erase(sema);
  k.switchPoint(lk);
  return 0;
}

int sceKernelSignalSema(SceUID sema, int count) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Sema* s = findSema(k, sema);
  if (!s) return err::kUnknownSema;
  if (count <= 0) return err::kIllegalCount;
  // The sum is made in 64 bits so it cannot wrap. The limit applies before waiters are served:
  // with a count of 1, a maximum of 2 and a waiter for 2, a signal of 2 is refused whole, although
  // the waiter would have used it up.
  if (static_cast<int64_t>(s->count) + count > s->maxCount) return err::kSemaOverflow;
  s->count += count;
  serveSema(k, *s);
  k.switchPoint(lk);
  return 0;
}

int sceKernelWaitSema(SceUID sema, int count, SceUInt* timeout) { return waitSema(sema, count, timeout, false); }

int sceKernelWaitSemaCB(SceUID sema, int count, SceUInt* timeout) { return waitSema(sema, count, timeout, true); }

int sceKernelPollSema(SceUID sema, int count) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Sema* s = findSema(k, sema);
  if (!s) return err::kUnknownSema;
  if (count <= 0) return err::kIllegalCount;
  int r = err::kSemaZero;
  // Only the count matters here, not the queue, so a poll can succeed while a larger request is
  // waiting.
  if (s->count >= count) {
    s->count -= count;
    r = 0;
  }
  k.switchPoint(lk);
  return r;
}

// ---- event flags ----

SceUID sceKernelCreateEventFlag(const char* name, int attributes, int bits, void*) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!name) return err::kIllegalArgument;
  SceUID id = k.newId();
  EventFlag& f = k.flags[id];
  f.name = std::string(name).substr(0, 31);
  f.attributes = static_cast<uint32_t>(attributes);
  // initialPattern is kept for sceKernelReferEventFlagStatus; setting, clearing and waiting change
  // only pattern.
  f.initialPattern = f.pattern = static_cast<uint32_t>(bits);
  f.waiters.byPriority = f.attributes & kAttrPriorityQueue;
  k.switchPoint(lk);
  return id;
}

int sceKernelDeleteEventFlag(SceUID flag) {
  Kernel& k = kernel();
  Lock lk(k.m);
  EventFlag* f = findFlag(k, flag);
  if (!f) return err::kUnknownEventFlag;
  k.wakeAll(f->waiters, err::kWaitDeleted);
  k.flags.erase(flag);
  k.switchPoint(lk);
  return 0;
}

int sceKernelSetEventFlag(SceUID flag, uint32_t bits) {
  Kernel& k = kernel();
  Lock lk(k.m);
  EventFlag* f = findFlag(k, flag);
  if (!f) return err::kUnknownEventFlag;
  f->pattern |= bits;
  // Waiters are served at once and may clear bits, so the new bits can be gone again before this
  // call returns.
  serveFlag(k, *f);
  k.switchPoint(lk);
  return 0;
}

int sceKernelClearEventFlag(SceUID flag, uint32_t bits) {
  Kernel& k = kernel();
  Lock lk(k.m);
  EventFlag* f = findFlag(k, flag);
  if (!f) return err::kUnknownEventFlag;
  // bits names what to keep, not what to clear: 0111 with 0101 leaves 0101. To clear some bits,
  // pass their complement. No waiter is served, since removing bits cannot complete a wait.
  f->pattern &= bits;
  k.switchPoint(lk);
  return 0;
}

int sceKernelPollEventFlag(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits) {
  Kernel& k = kernel();
  Lock lk(k.m);
  EventFlag* f = findFlag(k, flag);
  if (!f) return err::kUnknownEventFlag;
  if (int r = checkWait(bits, wait)) return r;
  int r = err::kEventFlagPollFailed;
  // Written before any clear and also when the poll fails, so the caller sees the pattern that was
  // tested.
  if (outBits) *outBits = f->pattern;
  if (matches(f->pattern, bits, wait)) {
    applyClear(f->pattern, bits, wait);
    r = 0;
  }
  k.switchPoint(lk);
  return r;
}

int sceKernelWaitEventFlag(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits, SceUInt* timeout) {
  return waitFlag(flag, bits, wait, outBits, timeout, false);
}

int sceKernelWaitEventFlagCB(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits, SceUInt* timeout) {
  return waitFlag(flag, bits, wait, outBits, timeout, true);
}

int sceKernelReferEventFlagStatus(SceUID flag, SceKernelEventFlagInfo* info) {
  Kernel& k = kernel();
  Lock lk(k.m);
  EventFlag* f = findFlag(k, flag);
  if (!f) return err::kUnknownEventFlag;
  if (!info) return err::kIllegalArgument;
  std::memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  // Copying at most one byte less than the field holds leaves a zero from the memset as the
  // terminator.
  std::memcpy(info->name, f->name.c_str(), std::min(f->name.size(), sizeof info->name - 1));
  info->attributes = f->attributes;
  info->initialPattern = f->initialPattern;
  info->currentPattern = f->pattern;
  info->waitingThreads = static_cast<int>(f->waiters.frames.size());
  k.switchPoint(lk);
  return 0;
}

// ---- mutex ----

SceUID sceKernelCreateMutex(const char* name, SceUInt attributes, int initialCount, void*) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!name) return err::kIllegalArgument;
  bool recursive = attributes & kMutexAttrRecursive;
  if (initialCount < 0 || (initialCount > 1 && !recursive)) return err::kIllegalCount;
  Thread* me = k.caller();
  // A mutex created locked needs a thread to own it.
  if (initialCount > 0 && !me) return err::kIllegalContext;
  SceUID id = k.newId();
  Mutex& m = k.mutexes[id];
  m.name = std::string(name).substr(0, 31);
  m.attributes = attributes;
  // Mutex waiters queue by priority whatever the attributes say, unlike those of semaphores and
  // event flags.
  m.waiters.byPriority = true;
  if (initialCount > 0) {
    m.owner = me;
    m.count = initialCount;
  }
  k.switchPoint(lk);
  return id;
}

int sceKernelDeleteMutex(SceUID mutex) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Mutex* m = findMutex(k, mutex);
  if (!m) return err::kUnknownMutex;
  k.wakeAll(m->waiters, err::kWaitDeleted);
  k.mutexes.erase(mutex);
  k.switchPoint(lk);
  return 0;
}

int sceKernelLockMutex(SceUID mutex, int count, SceUInt* timeout) { return lockMutex(mutex, count, timeout, false); }

int sceKernelLockMutexCB(SceUID mutex, int count, SceUInt* timeout) { return lockMutex(mutex, count, timeout, true); }

int sceKernelTryLockMutex(SceUID mutex, int count) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) return err::kIllegalContext;
  Mutex* m = findMutex(k, mutex);
  if (!m) return err::kUnknownMutex;
  int r = tryTake(*m, me, count);
  if (r < 0) return r;
  k.switchPoint(lk);
  // tryTake's 0 means another thread holds the mutex, which is an error here, whereas its 1
  // becomes the usual 0 for success.
  return r == 1 ? 0 : err::kMutexLocked;
}

int sceKernelUnlockMutex(SceUID mutex, int count) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Mutex* m = findMutex(k, mutex);
  if (!m) return err::kUnknownMutex;
  if (count <= 0) return err::kIllegalCount;
  Thread* me = k.caller();
  if (!me || m->owner != me) return err::kMutexNotOwner;
  // Too large a count is refused whole. A smaller one is a partial unlock: 2 off a depth of 3
  // leaves 1, and the caller still owns the mutex.
  if (count > m->count) return err::kMutexUnlockUnderflow;
  m->count -= count;
  if (m->count == 0) {
    m->owner = nullptr;
    // Hand it straight to the best waiter, so nobody can overtake it.
    if (WaitFrame* f = m->waiters.first()) {
      m->owner = f->thread;
      m->count = f->count;
      k.wake(f, 0);
    }
  }
  k.switchPoint(lk);
  return 0;
}

// ---- the wait queue ----

namespace hh::kernel {

struct WaitQueue::Impl {
  WaitList list;
};

WaitQueue::WaitQueue() : impl_(new Impl) {}

// Remaining waiters return with kWaitDeleted before their list is destroyed. The inner block
// releases the kernel lock before the delete.
WaitQueue::~WaitQueue() {
  {
    Kernel& k = detail::kernel();
    Lock lk(k.m);
    k.wakeAll(impl_->list, err::kWaitDeleted);
  }
  delete impl_;
}

// Blocks without testing any condition. A wake on an empty queue is not remembered, so a caller
// must check its own condition before waiting. Without a timeout there is no deadline.
int WaitQueue::wait(std::optional<uint64_t> timeoutMicros, bool acceptCallbacks) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  std::optional<uint64_t> deadline;
  if (timeoutMicros) deadline = k.now + *timeoutMicros;
  WaitFrame f(me, WaitKind::Queue, nullptr, acceptCallbacks);
  f.enter(impl_->list);
  return k.block(lk, f, deadline);
}

// result is the outcome given to the waiter. False means nobody was waiting and the wake had no
// effect.
bool WaitQueue::wakeOne(int result) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  WaitFrame* f = impl_->list.first();
  if (!f) return false;
  k.wake(f, result);
  k.switchPoint(lk);
  return true;
}

int WaitQueue::wakeAll(int result) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  // Counted before the wake, while the waiters are still in the list.
  int n = static_cast<int>(impl_->list.frames.size());
  k.wakeAll(impl_->list, result);
  k.switchPoint(lk);
  return n;
}

// The answer may be out of date as soon as the lock is released.
bool WaitQueue::empty() const {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  return impl_->list.frames.empty();
}

}  // namespace hh::kernel

// Thread calls: create, start, end, delete, terminate, wait for the end,
// priorities, sleep and wakeup.
#include "handheld/kernel/state.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

namespace {

// Starting at 1 leaves 0 free for sceKernelRotateThreadReadyQueue, where it stands for the
// caller's own priority.
constexpr int kMinPriority = 1;
constexpr int kMaxPriority = 127;
constexpr int kMinStack = 0x200;

bool validPriority(int p) { return p >= kMinPriority && p <= kMaxPriority; }

Thread* findThread(Kernel& k, SceUID id) {
  auto it = k.threads.find(id);
  return it == k.threads.end() ? nullptr : it->second;
}

// The thread ends by an exception, so the destructors on its stack run, including the one that
// releases the caller's kernel lock. Code in between must let ThreadExit pass; swallowing it would
// keep the thread running.
[[noreturn]] void exitCurrent(Thread* t, int status, bool deleteSelf) {
  t->unwinding = true;
  throw ThreadExit{status, deleteSelf};
}

int terminate(SceUID id, bool deleteAfter) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  Thread* t = findThread(k, id);
  if (!t) return err::kUnknownThread;
  if (t == me) return err::kIllegalThread;
  if (t->state == ThreadState::Dormant) {
    if (!deleteAfter) return err::kDormant;
    // Dormant alone is not enough: the host thread behind the record may still be finishing, so
    // the record has to stay until hostFinished is set.
    if (t->host.joinable() && !t->hostFinished) return err::kNotDormant;
    k.deleteThreadRecord(t);
    k.switchPoint(lk);
    return 0;
  }
  // The target unwinds now, on the CPU, and hands it straight back.
  t->terminated = true;
  // All marks, returnTo included, are set before handTo, so they are in place when the target gets
  // the CPU.
  t->deleteAtEnd = deleteAfter;
  // The target gets the CPU directly, so it must not also stand in a ready queue.
  k.removeReady(t);
  t->returnTo = me;
  k.handTo(t, true);
  // Do not use t after this; with deleteAfter its record may be gone.
  k.waitCpu(lk, me);
  k.unwindIfNeeded(me);
  k.switchPoint(lk);
  return 0;
}

// Returns the exit status of a thread that is already dormant, otherwise waits in its endWaiters.
// A thread that was created but not yet started is dormant too, so it does not block the caller.
int waitEnd(SceUID id, SceUInt* timeout, bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  Thread* t = findThread(k, id);
  if (!t) return err::kUnknownThread;
  if (t == me) return err::kIllegalThread;
  if (t->state == ThreadState::Dormant) {
    // Copied before the switch point, where another thread may run and delete t.
    int status = t->exitStatus;
    k.switchPoint(lk);
    return status;
  }
  auto deadline = deadlineFor(timeout, k.now);
  WaitFrame f(me, WaitKind::ThreadEnd, &t->name, acceptCallbacks);
  f.enter(t->endWaiters);
  int r = k.block(lk, f, deadline);
  writeRemaining(timeout, deadline, k.now);
  return r;
}

// Wakeups that came early are used up first: after two sent to a thread that was awake, its next
// two sleeps return at once and the third blocks.
int sleepThread(bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  if (me->wakeupCount > 0) {
    --me->wakeupCount;
    k.switchPoint(lk);
    return 0;
  }
  // This frame enters no wait list. sceKernelWakeupThread finds it through the thread's own chain
  // of waits.
  WaitFrame f(me, WaitKind::Sleep, nullptr, acceptCallbacks);
  return k.block(lk, f, std::nullopt);
}

}  // namespace

SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority, int stackSize,
                             SceUInt attributes, void* /*options*/) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.active || k.inInterrupt()) return err::kIllegalContext;
  if (!name || !entry || stackSize < kMinStack) return err::kIllegalArgument;
  if (!validPriority(initPriority)) return err::kIllegalPriority;
  Thread* t = newThread(k, name, initPriority, stackSize, attributes);
  t->entry = entry;
  // Read before the switch point, because another thread may delete the new one there.
  SceUID id = t->id;
  k.switchPoint(lk);
  return id;
}

int sceKernelStartThread(SceUID thread, SceSize argLength, void* argData) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.active) return err::kIllegalContext;
  Thread* t = findThread(k, thread);
  if (!t) return err::kUnknownThread;
  if (t->state != ThreadState::Dormant) return err::kNotDormant;
  // A null argData is accepted only with a length of 0.
  if (argLength > 0 && !argData) return err::kIllegalArgument;
  int r = startThread(k, t, argLength, argData);
  if (r < 0) return r;
  k.switchPoint(lk);
  return 0;
}

// Comes back only with an error; otherwise exitCurrent throws and the code after the call does not
// run.
int sceKernelExitThread(int status) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  exitCurrent(me, status, false);
}

int sceKernelExitDeleteThread(int status) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return err::kIllegalContext;
  exitCurrent(me, status, true);
}

int sceKernelDeleteThread(SceUID thread) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.active || k.inInterrupt()) return err::kIllegalContext;
  Thread* t = findThread(k, thread);
  if (!t) return err::kUnknownThread;
  // The record of the host thread is not one a program may delete.
  if (t == hostThread()) return err::kIllegalThread;
  if (t->state != ThreadState::Dormant || (t->host.joinable() && !t->hostFinished)) return err::kNotDormant;
  k.deleteThreadRecord(t);
  k.switchPoint(lk);
  return 0;
}

int sceKernelTerminateThread(SceUID thread) { return terminate(thread, false); }

int sceKernelTerminateDeleteThread(SceUID thread) { return terminate(thread, true); }

int sceKernelWaitThreadEnd(SceUID thread, SceUInt* timeout) { return waitEnd(thread, timeout, false); }

int sceKernelWaitThreadEndCB(SceUID thread, SceUInt* timeout) { return waitEnd(thread, timeout, true); }

SceUID sceKernelGetThreadId() {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) return err::kIllegalContext;
  SceUID id = me->id;
  k.switchPoint(lk);
  return id;
}

int sceKernelGetThreadCurrentPriority() {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) return err::kIllegalContext;
  int priority = me->priority;
  k.switchPoint(lk);
  return priority;
}

int sceKernelChangeThreadPriority(SceUID thread, int priority) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.active) return err::kIllegalContext;
  // An id of 0 means the calling thread.
  Thread* t = thread == 0 ? k.caller() : findThread(k, thread);
  if (!t) return thread == 0 ? err::kIllegalContext : err::kUnknownThread;
  if (!validPriority(priority)) return err::kIllegalPriority;
  if (t->state == ThreadState::Dormant) return err::kDormant;
  // Ready queues are keyed by priority, so the thread leaves its queue under the old number and
  // joins one under the new. Changing the number first would make the removal look in the wrong
  // queue.
  if (t->state == ThreadState::Ready) {
    k.removeReady(t);
    t->priority = priority;
    k.makeReady(t);
  } else {
    t->priority = priority;
  }
  k.switchPoint(lk);
  return 0;
}

int sceKernelRotateThreadReadyQueue(int priority) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) return err::kIllegalContext;
  if (priority == 0) priority = me->priority;
  if (!validPriority(priority)) return err::kIllegalPriority;
  k.switchPoint(lk);
  // The caller is running, so giving up its turn takes a yield. For another priority the queue
  // itself is turned, if it holds at least two threads.
  if (priority == me->priority) {
    k.yield(lk, me);
  } else if (auto it = k.ready.find(priority); it != k.ready.end() && it->second.size() > 1) {
    // The front thread goes to the back: A, B, C becomes B, C, A.
    it->second.push_back(it->second.front());
    it->second.pop_front();
  }
  return 0;
}

int sceKernelSleepThread() { return sleepThread(false); }

int sceKernelSleepThreadCB() { return sleepThread(true); }

int sceKernelWakeupThread(SceUID thread) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.active) return err::kIllegalContext;
  Thread* t = thread == 0 ? k.caller() : findThread(k, thread);
  if (!t) return thread == 0 ? err::kIllegalContext : err::kUnknownThread;
  if (t->state == ThreadState::Dormant) return err::kDormant;
  WaitFrame* sleeping = nullptr;
  // Waits can be nested, and the walk goes from the inner to the outer ones. Each hit replaces the
  // last, so the outermost unfinished sleep is woken. If there is none, the wakeup is counted for
  // a later sleepThread.
  for (WaitFrame* f = t->wait; f; f = f->outer)
    if (f->kind == WaitKind::Sleep && !f->done) sleeping = f;
  if (sleeping) {
    k.wake(sleeping, 0);
  } else {
    ++t->wakeupCount;
  }
  k.switchPoint(lk);
  return 0;
}

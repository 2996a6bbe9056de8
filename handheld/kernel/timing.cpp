// The virtual clock as the program sees it: clock reads, delays, timers, the
// vertical blank and its sub-interrupt handlers.
#include "handheld/host/host.h"
#include "handheld/kernel/internal.h"
#include "handheld/kernel/state.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

namespace {

// Backs both delay calls. A wait ends at a time on the virtual clock, and the result of block() is
// dropped, so a caller with a legal context gets 0 however the wait ended.
int delay(SceUInt micros, bool acceptCallbacks) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) {
    // Without a session time still passes, so polling loops end.
    if (!k.active && !k.inInterrupt()) {
      k.advanceSessionless(micros);
      return 0;
    }
    // Reached with no calling thread while a session is active or an interrupt is running, where
    // nothing could be put to sleep.
    return err::kIllegalContext;
  }
  if (quiet(me)) return err::kIllegalContext;
  // A zero delay never enters a wait, so due callbacks have to be run here by hand. The
  // inCallbacks test keeps a callback that itself delays from starting a nested round. The yield
  // then gives other threads a turn.
  if (micros == 0) {
    if (acceptCallbacks && !me->inCallbacks) k.runCallbacks(lk, me);
    k.switchPoint(lk);
    k.yield(lk, me);
    return 0;
  }
  WaitFrame f(me, WaitKind::Delay, nullptr, acceptCallbacks);
  // The deadline is absolute: with the clock at 5000, a delay of 200 waits for 5200.
  k.block(lk, f, k.now + micros);
  return 0;
}

}  // namespace

namespace hh::kernel::detail {

// Each read costs one microsecond of virtual time, so a loop that only polls the clock still moves
// it forward. The value is saved before advance() and switchPoint(), because both may let time
// pass: a read at 1000 returns 1000 and leaves the clock at 1001 or later.
uint64_t readClock() {
  Kernel& k = kernel();
  Lock lk(k.m);
  uint64_t t = k.now;
  k.advance(lk, 1);
  k.switchPoint(lk);
  return t;
}

}  // namespace hh::kernel::detail

SceInt64 sceKernelGetSystemTimeWide() { return static_cast<SceInt64>(readClock()); }

// Keeps the low 32 bits, which wrap after 4,294,967,296 microseconds, about 71.6 minutes. Unsigned
// subtraction of two readings stays right across one wrap.
SceUInt32 sceKernelGetSystemTimeLow() { return static_cast<SceUInt32>(readClock()); }

// Splits a microsecond count into whole seconds and the rest: 2,500,000 gives 2 and 500,000.
// Either output may be null and is then skipped.
int sceKernelSysClock2USecWide(SceInt64 clock, SceUInt32* seconds, SceUInt32* microseconds) {
  auto c = static_cast<uint64_t>(clock);
  if (seconds) *seconds = static_cast<SceUInt32>(c / 1000000u);
  if (microseconds) *microseconds = static_cast<SceUInt32>(c % 1000000u);
  return 0;
}

int sceKernelDelayThread(SceUInt microseconds) { return delay(microseconds, false); }

int sceKernelDelayThreadCB(SceUInt microseconds) { return delay(microseconds, true); }

// ---- interrupts ----

int sceKernelRegisterSubIntrHandler(int intr, int subIntr, SceKernelSubIntrHandler handler, void* arg) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (intr != PSP_VBLANK_INT) return err::kIllegalInterrupt;
  if (subIntr < 0 || subIntr >= kSubIntrSlots || !handler) return err::kIllegalArgument;
  SubIntr& s = k.subIntr[subIntr];
  // An occupied slot is refused rather than replaced; the old handler has to be released first.
  if (s.handler) return err::kHandlerExists;
  s.handler = handler;
  s.arg = arg;
  // A new handler starts disabled, so registering must be followed by sceKernelEnableSubIntr.
  s.enabled = false;
  k.switchPoint(lk);
  return 0;
}

namespace {

// Shared checks for the calls that change a registered handler. The change runs with the kernel
// lock held and must not take it itself. It is a plain function pointer, so the lambdas passed in
// cannot capture anything.
int withHandler(int intr, int subIntr, void (*change)(SubIntr&)) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (intr != PSP_VBLANK_INT) return err::kIllegalInterrupt;
  if (subIntr < 0 || subIntr >= kSubIntrSlots) return err::kIllegalArgument;
  SubIntr& s = k.subIntr[subIntr];
  if (!s.handler) return err::kHandlerNotFound;
  change(s);
  k.switchPoint(lk);
  return 0;
}

}  // namespace

// Resets the whole slot, argument and enabled flag included, so nothing carries over to the next
// handler registered there.
int sceKernelReleaseSubIntrHandler(int intr, int subIntr) {
  return withHandler(intr, subIntr, [](SubIntr& s) { s = SubIntr{}; });
}

int sceKernelEnableSubIntr(int intr, int subIntr) {
  return withHandler(intr, subIntr, [](SubIntr& s) { s.enabled = true; });
}

int sceKernelDisableSubIntr(int intr, int subIntr) {
  return withHandler(intr, subIntr, [](SubIntr& s) { s.enabled = false; });
}

// Returns 1 if interrupts were on and 0 if they were already suspended. Handing that value to
// sceKernelCpuResumeIntr makes pairs nest: the outer call gets 1, the inner one 0, so the inner
// resume leaves interrupts suspended and the outer one turns them on.
unsigned int sceKernelCpuSuspendIntr() {
  Kernel& k = kernel();
  Lock lk(k.m);
  unsigned int previous = k.interruptsSuspended ? 0 : 1;
  k.interruptsSuspended = true;
  return previous;
}

void sceKernelCpuResumeIntr(unsigned int flags) {
  Kernel& k = kernel();
  Lock lk(k.m);
  k.interruptsSuspended = flags == 0;
  // Whatever came due meanwhile is delivered now.
  if (!k.interruptsSuspended) k.switchPoint(lk);
}

// ---- the host side ----

namespace hh::kernel {

void setRealtime(bool on) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  // Picks the origin so that host time minus realStart equals the virtual clock at the switch:
  // host 9,000,000 and clock 2,000,000 give 7,000,000. If real time is already on, the origin is
  // left alone and the clock does not jump.
  if (on && !k.config.realtime) k.realStart = hh::host::realMicroseconds() - k.now;
  k.config.realtime = on;
}

uint64_t now() {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  return k.now;
}

void consume(uint64_t micros) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  k.advance(lk, micros);
  k.switchPoint(lk);
}

// Returns 0, which stands for no timer, without an active session or with an empty function. The
// id is the second half of the event key; the time is stored beside it because cancelTimer needs
// both halves to find the event.
TimerId addTimer(uint64_t atMicros, std::function<void()> fn) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  if (!k.active || !fn) return 0;
  EventKey key = k.addEvent(atMicros, Event{nullptr, std::move(fn)});
  k.timerTimes[key.second] = atMicros;
  return key.second;
}

bool cancelTimer(TimerId id) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  auto it = k.timerTimes.find(id);
  if (it == k.timerTimes.end()) return false;
  // Must come before the timerTimes entry is erased, since the iterator supplies the time half of
  // the key.
  k.events.erase(EventKey{it->second, id});
  k.timerTimes.erase(it);
  return true;
}

uint64_t vblankCount() {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  return k.vblanks;
}

// Here k is the number of a blank, not the kernel as elsewhere in these functions.
uint64_t vblankTime(uint64_t k) { return Kernel::blankTime(k); }

int waitVblankStart(bool acceptCallbacks) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) {
    if (!k.active && !k.inInterrupt()) {
      uint64_t blank = k.nextBlankTime();
      // The comparison keeps the unsigned subtraction from wrapping to a huge advance if the blank
      // is not ahead of the clock.
      k.advanceSessionless(blank > k.now ? blank - k.now : 0);
      return 0;
    }
    return err::kIllegalContext;
  }
  if (quiet(me)) return err::kIllegalContext;
  WaitFrame f(me, WaitKind::Vblank, nullptr, acceptCallbacks);
  f.enter(k.vblankWaiters);
  // There is no deadline: the thread depends on its place in vblankWaiters to be woken. Unlike the
  // delays, this passes the result of block() on to the caller.
  return k.block(lk, f, std::nullopt);
}

// Takes an absolute time, so a loop that adds a fixed step to its target does not drift. A time
// already reached returns without waiting and, unlike a zero delay, without an explicit yield.
int sleepUntil(uint64_t atMicros, bool acceptCallbacks) {
  Kernel& k = detail::kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) {
    if (!k.active && !k.inInterrupt()) {
      if (atMicros > k.now) k.advanceSessionless(atMicros - k.now);
      return 0;
    }
    return err::kIllegalContext;
  }
  if (quiet(me)) return err::kIllegalContext;
  if (atMicros <= k.now) {
    if (acceptCallbacks && !me->inCallbacks) k.runCallbacks(lk, me);
    k.switchPoint(lk);
    return 0;
  }
  WaitFrame f(me, WaitKind::Delay, nullptr, acceptCallbacks);
  k.block(lk, f, atMicros);
  return 0;
}

}  // namespace hh::kernel

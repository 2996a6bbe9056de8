// Callbacks: notified from anywhere, run only on the thread that created
// them, inside its callback-accepting waits.
#include "handheld/kernel/internal.h"
#include "handheld/kernel/state.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

// Keeps callbacks in the kernel's table, each owned by the thread that created it. Notifying only
// raises a count and stores an argument; the owner later runs the function through runCallbacks,
// from sceKernelCheckCallback for example. The public calls work under the kernel lock and, on
// success, offer a thread switch before returning.
SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction function, void* common) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me) return err::kIllegalContext;
  if (!name || !function) return err::kIllegalArgument;
  SceUID id = k.newId();
  Callback& c = k.callbacks[id];
  c.name = std::string(name).substr(0, 31);
  c.function = function;
  c.common = common;
  c.owner = me;
  k.switchPoint(lk);
  return id;
}

int sceKernelDeleteCallback(SceUID callback) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.callbacks.erase(callback)) return err::kUnknownCallback;
  // Without a registered exit callback, a later exit request ends the session directly.
  if (k.exitCallback == callback) k.exitCallback = 0;
  k.switchPoint(lk);
  return 0;
}

int sceKernelNotifyCallback(SceUID callback, int arg2) {
  Kernel& k = kernel();
  Lock lk(k.m);
  int r = k.notify(callback, arg2);
  k.switchPoint(lk);
  return r;
}

int sceKernelCheckCallback() {
  Kernel& k = kernel();
  Lock lk(k.m);
  Thread* me = k.caller();
  if (!me || quiet(me)) return 0;
  // A callback that calls this gets 0 instead of running callbacks inside callbacks.
  bool any = !me->inCallbacks && k.runCallbacks(lk, me);
  k.switchPoint(lk);
  return any ? 1 : 0;
}

int sceKernelRegisterExitCallback(SceUID callback) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.callbacks.count(callback)) return err::kUnknownCallback;
  k.exitCallback = callback;
  k.switchPoint(lk);
  return 0;
}

namespace hh::kernel::detail {

// ---- kernel side ----

bool Kernel::pendingCallbacks(const Thread* t) const {
  for (const auto& [id, c] : callbacks)
    if (c.owner == t && c.notifyCount > 0) return true;
  return false;
}

// Each round searches from the start, because the lock is released while a callback runs and the
// table may change. Mark clears inCallbacks however the function is left, even by an exception.
bool Kernel::runCallbacks(Lock& lk, Thread* t) {
  struct Mark {
    Thread* t;
    explicit Mark(Thread* t) : t(t) { t->inCallbacks = true; }
    ~Mark() { t->inCallbacks = false; }
  } mark(t);
  bool any = false;
  for (;;) {
    auto it = callbacks.begin();
    while (it != callbacks.end() && !(it->second.owner == t && it->second.notifyCount > 0)) ++it;
    if (it == callbacks.end()) break;
    SceUID id = it->first;
    Callback& c = it->second;
    int count = c.notifyCount;
    int arg = c.notifyArg;
    // Cleared before the call, so a notification arriving during it causes another round.
    c.notifyCount = 0;
    SceKernelCallbackFunction fn = c.function;
    void* common = c.common;
    int r;
    {
      Unlocked u(lk);
      r = fn(count, arg, common);
    }
    any = true;
    // A callback that returns non-zero asks to be deleted.
    if (r != 0) {
      // The entry must be looked up again, since the callback may have deleted itself while the
      // lock was free.
      auto again = callbacks.find(id);
      if (again != callbacks.end() && again->second.owner == t) {
        if (exitCallback == id) exitCallback = 0;
        callbacks.erase(again);
      }
    }
  }
  return any;
}

// Notifications merge: three with arguments 1, 2 and 3 lead to one call with count 3 and argument
// 3. The owner is made ready only from a wait that accepts callbacks; otherwise the count stays
// pending.
int Kernel::notify(SceUID id, int arg) {
  auto it = callbacks.find(id);
  if (it == callbacks.end()) return hh::err::kUnknownCallback;
  Callback& c = it->second;
  ++c.notifyCount;
  c.notifyArg = arg;
  Thread* o = c.owner;
  if (o && o->state == ThreadState::Waiting && o->wait && o->wait->acceptCallbacks && !o->inCallbacks) makeReady(o);
  return 0;
}

// Both flags are cleared in one go, so a request raised through both is handled once. It is
// dropped if the session is already ending.
void Kernel::pollExitRequest(Lock&) {
  bool requested = gExitRequested.exchange(false);
  if (gSignalled.exchange(0)) requested = true;
  if (!requested || ending) return;
  auto it = callbacks.find(exitCallback);
  if (exitCallback && it != callbacks.end() && it->second.owner && it->second.owner->state != ThreadState::Dormant) {
    notify(exitCallback, 0);
  } else {
    // Nobody can hear the request: the program simply ends.
    endSession(0);
  }
}

bool callbackExists(SceUID callback) {
  Kernel& k = kernel();
  Lock lk(k.m);
  return k.callbacks.count(callback) != 0;
}

uint64_t sessionSerial() {
  Kernel& k = kernel();
  Lock lk(k.m);
  return k.active ? k.serial : 0;
}

}  // namespace hh::kernel::detail

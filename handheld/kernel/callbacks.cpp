// Callbacks: notified from anywhere, run only on the thread that created
// them, inside its callback-accepting waits.
#include "handheld/kernel/internal.h"
#include "handheld/kernel/state.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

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

// Loading and unloading the network modules, with injected failures for tests.
#include <mutex>

#include "handheld/utility/netconf.h"

namespace hh::utility {
namespace {

// Tracks which network modules are loaded, without loading anything real. Load and unload both go
// through change, which checks the number, then any injected failure, then the current state, all
// under one lock. The arrays are indexed by module number, so entry 0 stays unused.
constexpr int kModules = 8;  // numbers 1 to 7

struct Modules {
  std::mutex lock;
  bool loaded[kModules] = {};
  int loadFailure[kModules] = {};
  int unloadFailure[kModules] = {};
};

Modules& modules() {
  static Modules m;
  return m;
}

bool known(int module) { return module >= PSP_NET_MODULE_COMMON && module <= PSP_NET_MODULE_SSL; }

int change(int module, bool load) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!known(module)) return kNetErrorUnknownModule;
  int& failure = (load ? m.loadFailure : m.unloadFailure)[module];
  // An injected failure is used up by one call and comes before the loaded check, so its code is
  // returned even for a module already loaded, and the loaded state does not change.
  if (int code = failure) {
    failure = 0;
    return code;
  }
  if (m.loaded[module] == load) return load ? kNetErrorAlreadyLoaded : kNetErrorNotLoaded;
  m.loaded[module] = load;
  return 0;
}

}  // namespace

bool isNetModuleLoaded(int module) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  return known(module) && m.loaded[module];
}

void injectNetModuleFailure(int module, int code, bool unload) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  if (known(module)) (unload ? m.unloadFailure : m.loadFailure)[module] = code;
}

void resetNetModules() {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  for (int i = 0; i < kModules; ++i) m.loaded[i] = false, m.loadFailure[i] = 0, m.unloadFailure[i] = 0;
}

}  // namespace hh::utility

int sceUtilityLoadNetModule(int module) { return hh::utility::change(module, true); }
int sceUtilityUnloadNetModule(int module) { return hh::utility::change(module, false); }

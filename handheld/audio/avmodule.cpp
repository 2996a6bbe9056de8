// Loading and unloading the AV modules, with injected failures for tests.
#include "handheld/audio/avmodule.h"

#include <mutex>

namespace hh::audio {
namespace {

// Keeps a loaded flag for each AV module, along with failure codes that tests plant for the next
// load or unload. The functions that use this state lock its one static instance, so calls may
// come from several threads. Load and unload check the module number first, then a planted
// failure, and only then the flag.
struct Modules {
  std::mutex lock;
  bool loaded[kAvModuleCount] = {};
  int loadFailure[kAvModuleCount] = {};
  int unloadFailure[kAvModuleCount] = {};
};

Modules& modules() {
  static Modules m;
  return m;
}

bool known(int module) { return module >= 0 && module < kAvModuleCount; }

}  // namespace

bool isAvModuleLoaded(int module) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  // known is tested first, so a number out of range gives false and does not index the array.
  return known(module) && m.loaded[module];
}

void injectAvModuleFailure(int module, int code, bool unload) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!known(module)) return;
  (unload ? m.unloadFailure : m.loadFailure)[module] = code;
}

void resetAvModules() {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  for (int i = 0; i < kAvModuleCount; ++i) m.loaded[i] = false, m.loadFailure[i] = 0, m.unloadFailure[i] = 0;
}

}  // namespace hh::audio

using namespace hh::audio;

int sceUtilityLoadAvModule(int module) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!known(module)) return kAvErrorUnknownModule;
  // A planted code is used up by one call and leaves the loaded flag as it was; 0 means none is
  // planted.
  if (int code = m.loadFailure[module]) {
    m.loadFailure[module] = 0;
    return code;
  }
  if (m.loaded[module]) return kAvErrorAlreadyLoaded;
  m.loaded[module] = true;
  return 0;
}

int sceUtilityUnloadAvModule(int module) {
  Modules& m = modules();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!known(module)) return kAvErrorUnknownModule;
  if (int code = m.unloadFailure[module]) {
    m.unloadFailure[module] = 0;
    return code;
  }
  if (!m.loaded[module]) return kAvErrorNotLoaded;
  m.loaded[module] = false;
  return 0;
}

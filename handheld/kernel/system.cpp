// Memory, cache and module stand-ins, and leaving the program.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "handheld/kernel/modules.h"
#include "handheld/kernel/state.h"
#include "handheld/memory/memory.h"

using namespace hh::kernel::detail;
namespace err = hh::err;

namespace {

constexpr const char* kLauncher = "disc0:/PSP_GAME/SYSDIR/BOOT.BIN";

std::mutex gInjectLock;
std::map<std::string, int>& injected() {
  static auto* m = new std::map<std::string, int>;
  return *m;
}

int lockVolatile(void** address, SceSize* size) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!address || !size) return err::kIllegalArgument;
  // One holder at a time; a second lock fails rather than waits, so a caller
  // that merely probes it (the hand-back) cannot hang behind the sound thread.
  if (k.volatileLocked) return err::kVolatileMemLocked;
  k.volatileLocked = true;
  *address = hh::mem::ptr(hh::mem::kVolatileBase, hh::mem::kVolatileSize);
  *size = hh::mem::kVolatileSize;
  k.switchPoint(lk);
  return 0;
}

Module* findModule(Kernel& k, SceUID id) {
  auto it = k.modules.find(id);
  return it == k.modules.end() ? nullptr : &it->second;
}

void writeHandback(const std::string& path, const SceKernelLoadExecParam* param) {
  const char* text = param && param->argp ? static_cast<const char*>(param->argp) : nullptr;
  size_t length = text ? param->args : 0;
  if (text) {
    if (const void* nul = std::memchr(text, 0, length))
      length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr;
  int error = ok ? 0 : errno;
  if (ok && length > 0 && std::fwrite(text, 1, length, f) != length) {
    ok = false;
    error = errno;
  }
  if (f && std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    std::fprintf(stderr, "kernel: cannot write the hand-back file '%s': %s\n", path.c_str(), std::strerror(error));
    std::fflush(stderr);
  }
}

}  // namespace

// ---- memory ----

int sceKernelVolatileMemLock(int, void** address, SceSize* size) { return lockVolatile(address, size); }

int sceKernelVolatileMemTryLock(int, void** address, SceSize* size) { return lockVolatile(address, size); }

int sceKernelVolatileMemUnlock(int) {
  Kernel& k = kernel();
  Lock lk(k.m);
  if (!k.volatileLocked) return err::kIllegalArgument;
  k.volatileLocked = false;
  k.switchPoint(lk);
  return 0;
}

SceSize sceKernelMaxFreeMemSize() { return static_cast<SceSize>(hh::mem::heapLargestFree()); }

SceSize sceKernelTotalFreeMemSize() { return static_cast<SceSize>(hh::mem::heapBytesFree()); }

// Memory is coherent on the host: the graphics engine reads what was written.
void sceKernelDcacheWritebackAll() {}
void sceKernelDcacheWritebackRange(const void*, SceSize) {}
void sceKernelDcacheWritebackInvalidateAll() {}
void sceKernelDcacheWritebackInvalidateRange(const void*, SceSize) {}

int sceKernelPowerTick(int) { return 0; }

// ---- modules ----

namespace hh::kernel {

void injectModuleFailure(const char* path, int code) {
  if (!path) return;
  std::lock_guard g(gInjectLock);
  if (code == 0) {
    injected().erase(path);
  } else {
    injected()[path] = code;
  }
}

}  // namespace hh::kernel

SceUID sceKernelLoadModule(const char* path, int, void*) {
  if (!path) return err::kIllegalArgument;
  {
    std::lock_guard g(gInjectLock);
    auto it = injected().find(path);
    if (it != injected().end()) return it->second;
  }
  Kernel& k = kernel();
  Lock lk(k.m);
  SceUID id = k.newId();
  k.modules[id].path = path;
  k.switchPoint(lk);
  return id;
}

int sceKernelStartModule(SceUID module, SceSize, void*, int* status, void*) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Module* m = findModule(k, module);
  if (!m) return err::kUnknownModule;
  if (m->started) return err::kModuleAlreadyStarted;
  m->started = true;
  if (status) *status = 0;
  k.switchPoint(lk);
  return 0;
}

int sceKernelStopModule(SceUID module, SceSize, void*, int* status, void*) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Module* m = findModule(k, module);
  if (!m) return err::kUnknownModule;
  if (!m->started) return err::kModuleNotStarted;
  m->started = false;
  if (status) *status = 0;
  k.switchPoint(lk);
  return 0;
}

int sceKernelUnloadModule(SceUID module) {
  Kernel& k = kernel();
  Lock lk(k.m);
  Module* m = findModule(k, module);
  if (!m) return err::kUnknownModule;
  if (m->started) return err::kModuleAlreadyStarted;
  k.modules.erase(module);
  k.switchPoint(lk);
  return 0;
}

// ---- leaving the program ----

void sceKernelExitGame() { hh::kernel::exitProcess(0); }

int sceKernelLoadExec(const char* file, SceKernelLoadExecParam* param) {
  if (!file) return err::kIllegalArgument;
  if (strcasecmp(file, kLauncher) != 0) return err::kFileNotFound;
  std::string path;
  {
    Kernel& k = kernel();
    Lock lk(k.m);
    if (k.active) path = k.config.handbackPath;
  }
  if (!path.empty()) writeHandback(path, param);
  hh::kernel::exitProcess(0);
}

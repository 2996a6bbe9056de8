// Memory, cache and module stand-ins, and leaving the program.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

bool writeAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// A file that is not a regular one (a pipe to the launcher, a device) is
// written in place: renaming over it would replace it.
bool writeInPlace(const std::string& path, const char* text, size_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text, length);
  const int error = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = error;
  return ok;
}

// The launcher's file is replaced whole or not at all: the text goes to a
// file beside it, reaches the disk, and only then takes the old one's name,
// so that a full disk or a crash leaves the old profile as it was. False
// with errno set.
bool replaceFile(const std::string& target, const char* text, size_t length) {
  std::string path = target;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The link stays; its file is replaced.
    if (char* real = realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return writeInPlace(path, text, length);
  const std::string temporary = path + ".kz6-" + std::to_string(::getpid()) + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)  // left by a run that died
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The new file keeps the old one's permissions.
  bool ok = (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && writeAll(fd, text, length) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) ::unlink(temporary.c_str());
  errno = error;
  return ok;
}

// False, after one line on stderr naming the file and the reason.
bool writeHandback(const std::string& path, const SceKernelLoadExecParam* param) {
  const char* text = param && param->argp ? static_cast<const char*>(param->argp) : nullptr;
  size_t length = text ? param->args : 0;
  if (text) {
    if (const void* nul = std::memchr(text, 0, length))
      length = static_cast<size_t>(static_cast<const char*>(nul) - text);
  }
  if (replaceFile(path, text ? text : "", length)) return true;
  std::fprintf(stderr, "kernel: cannot write the hand-back file '%s': %s; it is left as it was\n", path.c_str(),
               std::strerror(errno));
  std::fflush(stderr);
  return false;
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
  // The launcher would start on an old or missing profile: the run failed.
  if (!path.empty() && !writeHandback(path, param)) hh::kernel::exitProcess(3);
  hh::kernel::exitProcess(0);
}

#include "handheld/ge/ge.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

std::mutex gLock;

Interpreter& instance() {
  static std::unique_ptr<Interpreter> ge = std::make_unique<Interpreter>();
  return *ge;
}

}  // namespace

RunResult run(uint32_t address) {
  std::lock_guard lock(gLock);
  return instance().run(address);
}

RunResult run(const void* list) {
  uint32_t address = mem::addr(list);
  if (address == 0 && list != mem::base()) {
    std::fprintf(stderr, "ge: list outside memory\n");
    return RunResult{ListEnd::kAddress, 0};
  }
  return run(address);
}

void reset() {
  std::lock_guard lock(gLock);
  instance().reset();
}

Stats stats() {
  std::lock_guard lock(gLock);
  return instance().stats();
}

const GeState& state() { return instance().state(); }

}  // namespace hh::ge

void* sceGeEdramGetAddr() { return hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize); }

unsigned int sceGeEdramGetSize() { return hh::mem::kVramDisplaySize; }

// The kernel console, the debug switches (GPI) and lights (GPO).
#include "handheld/kernel/console/console.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
std::atomic<uint32_t> gGpi{0};
std::atomic<uint32_t> gGpo{0};
std::atomic<hh::console::Sink> gSink{nullptr};
}  // namespace

namespace hh::console {
void setGpi(uint32_t bits) { gGpi = bits; }
void setSink(Sink sink) { gSink = sink; }
}  // namespace hh::console

int sceKernelPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
  va_end(ap);
  if (auto sink = gSink.load()) {
    sink(text.c_str());
  } else {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }
  return n;
}

uint32_t sceKernelGetGPI() { return gGpi; }

void sceKernelSetGPO(uint32_t lights) {
  uint32_t old = gGpo.exchange(lights & 0xff);
  // The lights have no hardware here; show changes only when debugging.
  if (old != (lights & 0xff) && (gGpi & 1)) {
    std::fprintf(stderr, "[gpo] lights 0x%02x\n", lights & 0xff);
  }
}

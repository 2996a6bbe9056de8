// The engine's heap, debug print and debug switch over the handheld's services.
#include "engine/platform/platform.h"

#include <cstdio>

#include "handheld/kernel/console/console.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"

void* heapAlloc(size_t size) { return hh::mem::heapAlloc(size); }
void* heapAllocAligned(size_t alignment, size_t size) { return hh::mem::heapAllocAligned(alignment, size); }
void heapFree(void* block) { hh::mem::heapFree(block); }

uint32_t platformDebugSwitches() { return sceKernelGetGPI(); }

// The line goes through "%s" or fputs, so percent signs in it print as they are.
void platformDebugPrint(const char* line) {
  if ((sceKernelGetGPI() & 0x01) == 0) return;
  if (sceKernelGetGPI() & 0x10) {
    sceKernelPrintf("%s", line);
  } else {
    std::fputs(line, stdout);
    std::fflush(stdout);
  }
}

void platformConsolePrint(const char* text) { sceKernelPrintf("%s", text); }

void platformExit(int status) { hh::kernel::exitProcess(status); }

void* platformScratchpad(uint32_t address, uint32_t bytes) {
  if (address < hh::mem::kScratchpadBase) return nullptr;
  // Summed in 64 bits, so a large bytes cannot wrap past the test. The end may touch the limit: 16
  // bytes at 0x13FF0 end at 0x14000 and pass, 17 do not.
  if (uint64_t{address} + bytes > uint64_t{hh::mem::kScratchpadBase} + hh::mem::kScratchpadSize) return nullptr;
  return hh::mem::ptr(address, bytes);
}

// The scratchpad's stack of short-lived blocks and its guard words.
#include "engine/base/core/scratch.h"

#include <cinttypes>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

// Keeps a stack that grows upwards through the scratchpad around one shared top address, where 0
// means not set up, so initScratchMemory must run before a push or pop. A push fills the 16 bytes
// after its block with guard words, and a pop checks them before lowering the top. Entering
// scratchpad mode rewrites the word just below the top and leaving compares it, which shows
// whether the other user changed it.
uintptr_t gScratchRendererAddress = 0;

namespace {
constexpr uint32_t kGuardBytes = 16;
uint32_t gTop = 0;
bool gScratchpadMode = false;

// Rounds up to 16, then adds the guard: 20 bytes take 32 + 16 = 48, and 0 bytes still take 16.
uint64_t reservation(uint32_t size) { return (uint64_t{size} + 15) / 16 * 16 + kGuardBytes; }

uint32_t readWord(uint32_t address) {
  uint32_t word = 0;
  // Without a pointer the word stays 0, which differs from the guard word, so a guard check fails.
  if (void* p = platformScratchpad(address, 4)) std::memcpy(&word, p, 4);
  return word;
}

void writeWord(uint32_t address, uint32_t word) {
  if (void* p = platformScratchpad(address, 4)) std::memcpy(p, &word, 4);
}
}  // namespace

void initScratchMemory() { gTop = kScratchStackBase; }
void shutdownScratchMemory() { gTop = 0; }
uint32_t scratchTop() { return gTop; }
bool inScratchpadMode() { return gScratchpadMode; }
void scratchNoOp() {}

void* pushScratchMemory(uint32_t size, const char* file, int line) {
  if (gScratchpadMode) {
    FATAL_ERROR("engine/base/scratch", "Tried to pushScratchMemory(%d) when stack on scratchpad! (%s line: %d)",
                static_cast<int>(size), file ? file : "?", line);
  }
  // A stack that was never set up (or was shut down) has nowhere to put a block.
  if (gTop == 0) FATAL_ERROR("engine/base/scratch", "pushScratchMemory - stack not initialised");
  uint32_t block = gTop;
  // Sized in 64 bits: a huge request must overflow the stack, not wrap round.
  uint64_t top = uint64_t{gTop} + reservation(size);
  if (top > kScratchStackEnd) FATAL_ERROR("engine/base/scratch", "pushScratchMemory - stack overflow");
  gTop = static_cast<uint32_t>(top);
  // The top is already past the guard: a 20-byte push at 0x10800 moves it to 0x10830 and fills
  // 0x10820 to 0x1082F.
  for (uint32_t a = gTop - kGuardBytes; a < gTop; a += 4) writeWord(a, kScratchGuardWord);
  return platformScratchpad(block, gTop - block);
}

void popScratchMemory(uint32_t size) {
  if (gTop == 0) FATAL_ERROR("engine/base/scratch", "popScratchMemory - stack not initialised");
  for (uint32_t a = gTop - kGuardBytes; a < gTop; a += 4) {
    if (readWord(a) != kScratchGuardWord) FATAL_ERROR("engine/base/scratch", "popScratchMemory - Overrun detected");
  }
  // Signed 64-bit arithmetic lets an oversized pop land below the base, where the next test sees
  // it, instead of wrapping. The size must round to the same multiple of 16 as at the push.
  int64_t top = int64_t{gTop} - static_cast<int64_t>(reservation(size));
  if (top < kScratchStackBase) FATAL_ERROR("engine/base/scratch", "popScratchMemory - stack imbalance");
  gTop = static_cast<uint32_t>(top);
  writeWord(gTop - 4, kScratchGuardWord);
}

void armScratchGuard() {
  if (gTop != 0) writeWord(gTop - 4, kScratchGuardWord);
}

void enterScratchpadMode() {
  gScratchpadMode = true;
  armScratchGuard();
}

void scratchOverrunCheck2() {
  if (gTop == 0) return;
  uint32_t guard = gTop - 4;
  if (readWord(guard) != kScratchGuardWord) {
    debugPrintf("Dead beef pointer is : %x\n", guard);
    FATAL_ERROR("engine/base/scratch", "scratchOverrunCheck2 - Scratchpad is overrun, vptr = %" PRIxPTR ", size is %x",
                gScratchRendererAddress, 256);
  }
}

void leaveScratchpadMode() {
  // Compared before the flag clears, and so before pushes are accepted again.
  scratchOverrunCheck2();
  gScratchpadMode = false;
}

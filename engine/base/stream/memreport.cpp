// Listing the largest free heap blocks for the memory reports.
#include "engine/base/stream/memreport.h"

#include <vector>

#include "engine/base/stream/outstream.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"

namespace {
constexpr const char* kSite = "engine/base/run";

// Holds each measured block until the listing ends, so the next measurement
// sees the heap without it; the host's vector keeps the engine heap untouched.
struct HeldBlocks {
  std::vector<void*> blocks;
  ~HeldBlocks() {
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) heapFree(*it);
  }
  void* take(int32_t size) {
    void* block = heapAlloc(static_cast<size_t>(size));
    if (!block)
      FATAL_ERROR(kSite,
                  "getLargestAvailableMemoryBlock returned block size, but now I can't allocate a block of that size");
    blocks.push_back(block);
    return block;
  }
};
}  // namespace

int32_t listLargestBlocks(int32_t* out, int32_t count, int32_t minimum) {
  HeldBlocks held;
  int32_t written = 0;
  while (written < count) {
    int32_t size = getLargestAvailableMemoryBlock(minimum);
    if (size <= 0) break;
    out[written++] = size;
    if (written < count) held.take(size);
  }
  return written;
}

void writeLargestBlocks(COutStream& stream, int32_t minimum) {
  HeldBlocks held;
  for (;;) {
    int32_t size = getLargestAvailableMemoryBlock(minimum);
    if (size <= 0 || size < minimum) break;
    void* block = held.take(size);
    streamPrintf(stream, "%9dK   %p\n", size / 1024, block);
  }
}

void writeMemoryReport(COutStream& stream, int32_t minimum) {
  streamPrintf(stream, "Largest available memory blocks:\n\n");
  streamPrintf(stream, "-- Size --   Address\n");
  writeLargestBlocks(stream, minimum);
  streamPrintf(stream, "----------   --------\n");
}

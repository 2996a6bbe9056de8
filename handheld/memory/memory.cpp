// The memory arena, its heap and its poisoning under the address sanitizer.
#include "handheld/memory/memory.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define KZ6_HEAP_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KZ6_HEAP_POISON 1
#endif
#endif
#if KZ6_HEAP_POISON
#include <sanitizer/asan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace hh::mem {
namespace {

struct Arena {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  uint32_t heapSize = 0;
  // Free blocks by address (start -> length) and used blocks (start -> length).
  std::map<uint32_t, uint32_t> freeBlocks;
  std::map<uint32_t, uint32_t> usedBlocks;
  size_t freeBytes = 0;
};

std::recursive_mutex gLock;
Arena gArena;

void ensure() {
  if (!gArena.base) init(kDefaultHeapSize);
}

// With poisoning on (under AddressSanitizer), the heap's free bytes and the
// bytes a block was rounded up by (and a 16-byte zone after it) are poisoned:
// an engine read or write past its block is reported like one past a host
// allocation. Off by default: the
// devices (and tests acting as them) read any part of the arena.
bool gPoisoning = false;

void poison(uint32_t start, uint64_t bytes) {
#if KZ6_HEAP_POISON
  if (gPoisoning) ASAN_POISON_MEMORY_REGION(gArena.base + start, bytes);
#else
  (void)start, (void)bytes;
#endif
}
void unpoison(uint32_t start, uint64_t bytes) {
#if KZ6_HEAP_POISON
  ASAN_UNPOISON_MEMORY_REGION(gArena.base + start, bytes);
#else
  (void)start, (void)bytes;
#endif
}

uint32_t roundUp(uint64_t v, uint32_t a) { return static_cast<uint32_t>((v + a - 1) / a * a); }

void insertFree(uint32_t start, uint32_t len) {
  auto next = gArena.freeBlocks.lower_bound(start);
  if (next != gArena.freeBlocks.end() && start + len == next->first) {
    len += next->second;
    next = gArena.freeBlocks.erase(next);
  }
  if (next != gArena.freeBlocks.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      prev->second += len;
      return;
    }
  }
  gArena.freeBlocks.emplace(start, len);
}

}  // namespace

void setHeapPoisoning(bool on) {
  std::lock_guard lock(gLock);
  gPoisoning = on;
}

void init(uint32_t heapSize) {
  std::lock_guard lock(gLock);
  if (heapSize > kMaxHeapSize) heapSize = kMaxHeapSize;
  heapSize &= ~15u;
  uint32_t size = kHeapBase + heapSize;
  if (gArena.base) {
    // Only the heap is ever poisoned; the next mapping may lie where it was.
    unpoison(kHeapBase, gArena.heapSize);
    munmap(gArena.base, gArena.size);
  }
  void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) {
    std::fprintf(stderr, "handheld memory: cannot reserve %u bytes\n", size);
    std::abort();
  }
  gArena.base = static_cast<uint8_t*>(m);
  gArena.size = size;
  gArena.heapSize = heapSize;
  gArena.freeBlocks.clear();
  gArena.usedBlocks.clear();
  if (heapSize) gArena.freeBlocks.emplace(kHeapBase, heapSize);
  gArena.freeBytes = heapSize;
  poison(kHeapBase, heapSize);
}

uint8_t* base() {
  ensure();
  return gArena.base;
}

uint32_t arenaSize() {
  ensure();
  return gArena.size;
}

View view() {
  ensure();
  return View{gArena.base, gArena.size};
}

bool contains(uint32_t address, uint32_t bytes) {
  ensure();
  return address != 0 && static_cast<uint64_t>(address) + bytes <= gArena.size;
}

void* ptr(uint32_t address, uint32_t bytes) {
  if (!contains(address, bytes)) return nullptr;
  return gArena.base + address;
}

uint32_t addr(const void* p) {
  ensure();
  auto b = static_cast<const uint8_t*>(p);
  if (b < gArena.base || b >= gArena.base + gArena.size) return 0;
  return static_cast<uint32_t>(b - gArena.base);
}

void* heapAllocAligned(size_t alignment, size_t size) {
  std::lock_guard lock(gLock);
  ensure();
  if (alignment < 16) alignment = 16;
  if ((alignment & (alignment - 1)) != 0 || size == 0 || size > gArena.heapSize) return nullptr;
  // A poisoned heap keeps 16 bytes after every block, so that running off a
  // block's end is caught even where the next block follows at once.
  uint32_t need = roundUp(size, 16) + (gPoisoning ? 16 : 0);
  for (auto it = gArena.freeBlocks.begin(); it != gArena.freeBlocks.end(); ++it) {
    uint32_t start = it->first, len = it->second;
    uint32_t aligned = roundUp(start, static_cast<uint32_t>(alignment));
    uint64_t lead = aligned - start;
    if (lead + need > len) continue;
    gArena.freeBlocks.erase(it);
    if (lead) gArena.freeBlocks.emplace(start, static_cast<uint32_t>(lead));
    uint32_t tail = static_cast<uint32_t>(len - lead - need);
    if (tail) gArena.freeBlocks.emplace(aligned + need, tail);
    gArena.usedBlocks.emplace(aligned, need);
    gArena.freeBytes -= need;
    unpoison(aligned, size);
    return gArena.base + aligned;
  }
  return nullptr;
}

void* heapAlloc(size_t size) { return heapAllocAligned(16, size); }

void heapFree(void* p) {
  if (!p) return;
  std::lock_guard lock(gLock);
  uint32_t a = addr(p);
  auto it = gArena.usedBlocks.find(a);
  if (it == gArena.usedBlocks.end()) {
    std::fprintf(stderr, "handheld memory: free of an unknown block %p\n", p);
    return;
  }
  uint32_t len = it->second;
  gArena.usedBlocks.erase(it);
  gArena.freeBytes += len;
  poison(a, len);
  insertFree(a, len);
}

size_t heapBytesFree() {
  std::lock_guard lock(gLock);
  ensure();
  return gArena.freeBytes;
}

size_t heapLargestFree() {
  std::lock_guard lock(gLock);
  ensure();
  size_t best = 0;
  for (auto& [start, len] : gArena.freeBlocks) best = len > best ? len : best;
  return best;
}

uint32_t heapSize() {
  ensure();
  return gArena.heapSize;
}

}  // namespace hh::mem

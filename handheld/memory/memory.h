// The handheld's memory as one arena. Every address the graphics engine, the
// sound core or a record handle holds is an offset into it, so the 24- and
// 28-bit address fields of GE commands carry it exactly.
//
//   0x00010000  scratchpad, 16 KiB (the scratch stack's addresses hold literally)
//   0x04000000  video memory: 2 MiB display memory, then room for render targets
//   0x08400000  volatile memory, 4 MiB
//   0x08800000  the engine's heap, bounded (24 MiB unless a test asks less)
#pragma once
#include <cstddef>
#include <cstdint>

namespace hh::mem {

constexpr uint32_t kScratchpadBase = 0x00010000;
constexpr uint32_t kScratchpadSize = 0x00004000;
constexpr uint32_t kVramBase = 0x04000000;
constexpr uint32_t kVramDisplaySize = 0x00200000;  // what sceGeEdramGetSize reports
constexpr uint32_t kVramSize = 0x00800000;         // display memory plus render targets
constexpr uint32_t kVolatileBase = 0x08400000;
constexpr uint32_t kVolatileSize = 0x00400000;
constexpr uint32_t kHeapBase = 0x08800000;
constexpr uint32_t kDefaultHeapSize = 24u << 20;
constexpr uint32_t kMaxHeapSize = 0x0F000000u - kHeapBase;

// (Re)creates the arena with an empty heap of heapSize bytes (rounded down to
// 16). Everything allocated before is forgotten. Called lazily with the default
// size on first use.
void init(uint32_t heapSize = kDefaultHeapSize);

uint8_t* base();
uint32_t arenaSize();

// Address <-> pointer. ptr() gives null for an address (and byte count) that is
// not wholly inside the arena; addr() gives 0 for a pointer outside it.
void* ptr(uint32_t address, uint32_t bytes = 1);
uint32_t addr(const void* p);
bool contains(uint32_t address, uint32_t bytes);

// The arena as it stands between two init()s, for callers that look up many
// addresses in a row: its ptr() answers as ptr() does.
struct View {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  void* ptr(uint32_t address, uint64_t bytes) const {
    return address != 0 && address + bytes <= size ? base + address : nullptr;
  }
};
View view();

template <typename T>
T* at(uint32_t address) {
  return static_cast<T*>(ptr(address, sizeof(T)));
}

// The engine's heap. Blocks are 16-byte aligned; null when it does not fit.
void* heapAlloc(size_t size);
void* heapAllocAligned(size_t alignment, size_t size);
void heapFree(void* p);
size_t heapBytesFree();
size_t heapLargestFree();
uint32_t heapSize();

// ---- test hooks ----
// Under AddressSanitizer, from the next init on: the heap's free bytes, and 16
// bytes after every block, are poisoned, so that a read or write outside the
// blocks handed out is reported (the fuzz harnesses turn it on). Does nothing
// in other builds.
void setHeapPoisoning(bool on);

}  // namespace hh::mem

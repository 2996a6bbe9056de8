// The few handheld services beneath the engine's debug output and heaps: the heap,
// the debug print and the debug switch.
#pragma once
#include <cstddef>
#include <cstdint>

// The engine's heap (bounded like the device's; see hh::mem).
void* heapAlloc(size_t size);
void* heapAllocAligned(size_t alignment, size_t size);
void heapFree(void* block);

// Prints one finished line: only while debug switch bit 0 is set; on the kernel
// console when bit 4 is set too, else on the standard output.
void platformDebugPrint(const char* line);
// Prints on the kernel console whatever the debug switch says.
void platformConsolePrint(const char* text);
uint32_t platformDebugSwitches();
// Ends the program with the status (the fatal path on this host).
[[noreturn]] void platformExit(int status);

// The processor's scratchpad by its own addresses (0x10000..0x14000): a pointer
// to bytes bytes at address, null unless they lie wholly in the scratchpad.
void* platformScratchpad(uint32_t address, uint32_t bytes);

// Placement-new helpers for engine objects on the heap.
template <typename T, typename... Args>
T* heapNew(Args&&... args) {
  void* p = heapAllocAligned(alignof(T) > 16 ? alignof(T) : 16, sizeof(T));
  return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}
template <typename T>
void heapDelete(T* p) {
  if (!p) return;
  p->~T();
  heapFree(p);
}
#include <new>

// A last-in, first-out stack of short-lived blocks in the scratchpad, with
// guard words after every block that catch overruns. In scratchpad mode
// another user owns the scratchpad and the stack must not be pushed.
//
// Addresses are the scratchpad's own: the stack runs from 0x10800 up to
// 0x14000 (the first 2,048 bytes of the scratchpad are not part of it).
#pragma once
#include <cstdint>

constexpr uint32_t kScratchStackBase = 0x10800;
constexpr uint32_t kScratchStackEnd = 0x14000;
constexpr uint32_t kScratchGuardWord = 0xDEADBEEF;

// The renderer front end's address, named when its use of the scratchpad is
// found overrun. 0 while no renderer is set up (CMini3D::init sets it).
extern uintptr_t gScratchRendererAddress;

void initScratchMemory();
void shutdownScratchMemory();
// Reserves size bytes (raised to a multiple of 16) and 16 guard bytes after
// them; returns the block. file and line name the caller in the message of a
// push in scratchpad mode.
void* pushScratchMemory(uint32_t size, const char* file, int line);
// Releases the most recent block, given the size it was pushed with.
void popScratchMemory(uint32_t size);
void enterScratchpadMode();
void leaveScratchpadMode();
// Fatal when the guard word below the top is damaged.
void scratchOverrunCheck2();
// Writes the guard word below the top.
void armScratchGuard();
void scratchNoOp();

// The next free address (0 when shut down), and the mode flag.
uint32_t scratchTop();
bool inScratchpadMode();

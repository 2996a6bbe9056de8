// The kernel console, the debug switch input (GPI) and the debug lights (GPO).
// Kept apart from the scheduler: these work from any host thread, in or out of
// a kernel session.
#pragma once
#include <cstdint>

#include "handheld/types.h"

int sceKernelPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t sceKernelGetGPI();
void sceKernelSetGPO(uint32_t lights);

namespace hh::console {
// Debug switch bits, from --gpi.
void setGpi(uint32_t bits);
// Where sceKernelPrintf writes; stderr when null. Tests capture it here.
using Sink = void (*)(const char* text);
void setSink(Sink sink);
}  // namespace hh::console

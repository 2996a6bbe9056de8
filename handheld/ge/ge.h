// The GE as the rest of the handheld layer sees it: display lists run
// synchronously, when they are handed over, into video memory.
#pragma once
#include <cstdint>

#include "handheld/ge/interpreter.h"

// Video memory's pointer, and the size of its display part (2 MiB).
void* sceGeEdramGetAddr();
unsigned int sceGeEdramGetSize();

namespace hh::ge {

// Runs the list at arena address `address` (bit 30 ignored) to its end word,
// or to a return with no call pending. A broken list ends early, logged.
RunResult run(uint32_t address);
RunResult run(const void* list);

// The rasterizer lists draw with from now on (RasterConfig, interpreter.h).
// threads is held to 1 .. kMaxRasterThreads.
void configureRaster(const RasterConfig& config);
RasterConfig rasterConfig();

// The GE as at power-on; the statistics and the once-only log lines restart.
void reset();

Stats stats();

// The registers, for tests.
const GeState& state();
// Replaces the registers (a recorded frame's replay).
void setState(const GeState& s);

}  // namespace hh::ge

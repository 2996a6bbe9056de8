// Between the GE and its capture (capture.h): the byte ranges a list reads
// while a frame is being recorded. Callers hold the GE's lock.
#pragma once
#include <cstdint>

#include "handheld/ge/state.h"

namespace hh::ge::record {

extern bool gActive;  // a list of the requested flip is running

void noteRange(uint32_t address, uint64_t bytes);
inline void read(uint32_t address, uint64_t bytes) {
  if (gActive) noteRange(address, bytes);
}

// Around every list: whether it belongs to the flip asked for is decided here.
void beginRun(uint32_t address, const GeState& state);
void endRun();

}  // namespace hh::ge::record

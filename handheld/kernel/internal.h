// Kernel services for the other handheld services (power, clock, utility).
#pragma once
#include <cstdint>

#include "handheld/types.h"

namespace hh::kernel::detail {

// A clock read as a kernel call: returns the virtual time, then spends 1 us,
// lets due interrupts fire and a higher-priority thread run.
uint64_t readClock();

bool callbackExists(SceUID callback);

// Which session is running (0: none); ids from an earlier one mean nothing.
uint64_t sessionSerial();

}  // namespace hh::kernel::detail

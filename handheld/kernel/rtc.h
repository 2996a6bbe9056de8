// The real-time clock: a fixed local date (2026-01-01 00:00:00) plus the
// virtual clock, so runs stay deterministic. Every read costs 1 us.
#pragma once
#include <cstdint>

struct ScePspDateTime {
  uint16_t year, month, day, hour, minute, second;
  uint32_t microsecond;
};

int sceRtcGetCurrentClockLocalTime(ScePspDateTime* time);
// Microseconds since 0001-01-01 00:00:00.
int sceRtcGetCurrentTick(uint64_t* tick);
int sceRtcGetTickResolution();

// The real-time clock over the virtual clock.
#include "handheld/kernel/rtc.h"

#include "handheld/kernel/internal.h"
#include "handheld/types.h"

namespace {

// Presents the virtual clock as a calendar date and as a tick count. Both reads add the same clock
// value to one fixed start, held as days since 1970 for the date and as microseconds since year 1
// for the tick, so they lie on one time line. The date path splits the clock into whole days and a
// remainder, and civilFromDays inverts daysFromCivil to recover the date.
constexpr uint64_t kMicrosPerSecond = 1000000;
constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March here, so a leap day comes last. 2026-01-01 becomes y 2025, era 5, yoe 25,
  // doy 306, doe 9437, and the result is 20454.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

constexpr Civil civilFromDays(int64_t z) {
  z += 719468;
  // Division truncates toward zero, so the offset makes negative day counts round down and keeps
  // doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr int64_t kEpochDay = daysFromCivil(2026, 1, 1);
constexpr uint64_t kEpochTick =
    static_cast<uint64_t>(kEpochDay - daysFromCivil(1, 1, 1)) * kSecondsPerDay * kMicrosPerSecond;

}  // namespace

int sceRtcGetCurrentClockLocalTime(ScePspDateTime* time) {
  if (!time) return hh::err::kIllegalArgument;
  // One read serves every field, so they cannot disagree: 90061000005 gives the second day,
  // 01:01:01 and microsecond 5.
  uint64_t micros = hh::kernel::detail::readClock();
  uint64_t seconds = micros / kMicrosPerSecond;
  int64_t days = kEpochDay + static_cast<int64_t>(seconds / kSecondsPerDay);
  uint64_t inDay = seconds % kSecondsPerDay;
  Civil c = civilFromDays(days);
  time->year = static_cast<uint16_t>(c.year);
  time->month = static_cast<uint16_t>(c.month);
  time->day = static_cast<uint16_t>(c.day);
  time->hour = static_cast<uint16_t>(inDay / 3600);
  time->minute = static_cast<uint16_t>(inDay / 60 % 60);
  time->second = static_cast<uint16_t>(inDay % 60);
  time->microsecond = static_cast<uint32_t>(micros % kMicrosPerSecond);
  return 0;
}

int sceRtcGetCurrentTick(uint64_t* tick) {
  if (!tick) return hh::err::kIllegalArgument;
  *tick = kEpochTick + hh::kernel::detail::readClock();
  return 0;
}

int sceRtcGetTickResolution() { return static_cast<int>(kMicrosPerSecond); }

// The local clock, the engine timer, the platform poll, the system language and the engine's threads.
#include "engine/platform/runtime.h"

#include "engine/platform/debug.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/rtc.h"
#include "handheld/utility/sysparam.h"

uint64_t gMilliseconds = 0;

namespace {
// The local clock: the last full reading in microseconds, and the microseconds
// counted but not yet a whole millisecond.
bool gHaveReading = false;
uint64_t gLastReadingMicros = 0;
// Below 1000 after each successful tick, because the whole milliseconds move into gMilliseconds.
uint64_t gPendingMicros = 0;

int gLanguage = 0;
bool gLanguageRead = false;

SPlatformPollServices gPollServices;

// Counts days from 1 January 1970, working in eras of 400 years, which have 146097 days each. That
// date itself gives 4 * 146097 + 135080 - 719468 = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February go with the year before, which puts the leap day at the end of the
  // counted year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint64_t toMicros(const ScePspDateTime& t) {
  int64_t days = daysFromCivil(t.year, t.month ? t.month : 1, t.day ? t.day : 1);
  int64_t seconds = ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  return static_cast<uint64_t>(seconds) * 1000000u + t.microsecond;
}
}  // namespace

void setPlatformPollServices(const SPlatformPollServices& services) { gPollServices = services; }
const SPlatformPollServices& platformPollServices() { return gPollServices; }

void resetPlatformRunState() {
  gMilliseconds = 0;
  gHaveReading = false;
  gLastReadingMicros = 0;
  gPendingMicros = 0;
  gLanguageRead = false;
  gLanguage = 0;
}

// Returns the part of a millisecond not yet counted. With 400 us pending and 2700 more elapsed,
// gMilliseconds grows by 3, 100 us stay and the result is 0.1. A failed clock read changes
// nothing, and the next good one covers the gap.
float tickLocalClock() {
  ScePspDateTime now{};
  if (sceRtcGetCurrentClockLocalTime(&now) < 0) return static_cast<float>(gPendingMicros) * 0.001f;
  uint64_t reading = toMicros(now);
  // Whole seconds between readings count too, however long the stall.
  if (gHaveReading && reading > gLastReadingMicros) gPendingMicros += reading - gLastReadingMicros;
  gHaveReading = true;
  // Stored even when the clock was set back: that step adds no time, and counting goes on from the
  // new reading.
  gLastReadingMicros = reading;
  gMilliseconds += gPendingMicros / 1000;
  gPendingMicros %= 1000;
  return static_cast<float>(gPendingMicros) * 0.001f;
}

// Ticks the clock itself, so it advances between polls too. It moves in steps of 1180, as only
// whole milliseconds are multiplied.
uint32_t readTimer() {
  tickLocalClock();
  return static_cast<uint32_t>(gMilliseconds * 1180u);
}

// Blocks until the local clock has moved on by at least one counted millisecond, then prints the
// step it saw.
void initInt() {
  debugPrintf("initInt\n");
  tickLocalClock();
  uint64_t start = gMilliseconds;
  while (gMilliseconds == start) tickLocalClock();
  debugPrintf("Timer resolution is %d us\n", static_cast<int>((gMilliseconds - start) * 1000));
}

void pollPlatform() {
  tickLocalClock();
  if (gPollServices.pollControls) gPollServices.pollControls();
  if (gPollServices.pollTextureStreaming) gPollServices.pollTextureStreaming();
}

// Asks the system once and keeps the value until resetPlatformRunState. A kept 0 gives 6, every
// other value 1.
int systemLanguage() {
  if (!gLanguageRead) {
    sceUtilityGetSystemParamInt(8, &gLanguage);
    gLanguageRead = true;
  }
  return gLanguage == 0 ? 6 : 1;
}

void delayMilliseconds(double milliseconds) {
  double micros = milliseconds * 1000.0;
  // Limited before the cast, since converting a double outside the range of uint32_t is undefined.
  // 1.5 ms gives 1500.
  uint32_t count = micros <= 0 ? 0 : micros >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(micros);
  sceKernelDelayThreadCB(count);
}

void readLocalDateTime(LocalDateTime* out) {
  ScePspDateTime now{};
  // On a failed clock read the caller's record stays untouched.
  if (!out || sceRtcGetCurrentClockLocalTime(&now) < 0) return;
  out->second = now.second;
  out->minute = now.minute;
  out->hour = now.hour;
  out->day = now.day;
  out->month = now.month;
  out->year = now.year;
  out->unused[0] = out->unused[1] = out->unused[2] = 0;
}

int createMutex() {
  debugPrintf("createMutex not defined\n");
  return 0;
}
int lockMutex(int) { return 0; }
void unlockMutex(int) {}
int getCurrentThreadId() { return 0; }
int platformStartThread(ThreadStartRecord*) { return 0; }

// The record lives on this stack frame, so its address holds only during the call.
// platformStartThread here runs nothing and gives 0.
int startThread(int (*entry)(void*), void* argument) {
  ThreadStartRecord record{};
  record.entry = entry;
  record.argument = argument;
  record.flag = 1;
  return platformStartThread(&record);
}

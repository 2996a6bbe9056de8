/*
 * Brings the program up on the handheld, then serves it with time, power and disc state. Control
 * passes from userMainEntry to engineMain, which copies the arguments to the heap and ends its own
 * thread; alternateMainThread waits for that end and starts threadMain, which sets up the callback
 * thread and the disc files and calls the registered game main. The callbacks keep powerSuspending
 * and the disc-ejected flag current. The engine timer rests on tickLocalClock, which adds up
 * differences between clock readings, so gMilliseconds moves only when something ticks it.
 */
#include "engine/psp/psprun.h"

#include <fenv.h>

#include <cstring>

#include "engine/base/archive/pod.h"
#include "engine/base/core/debug.h"
#include "engine/base/core/random.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/psp/controls.h"
#include "engine/psp/disctable.h"
#include "engine/psp/filelookup.h"
#include "engine/psp/platform/platform.h"
#include "frontend/gamemodeblock.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/rtc.h"
#include "handheld/power/power.h"
#include "handheld/utility/sysparam.h"

// Weak: absent from programs built without the graphics engine.
namespace CMini3D {
void shutdown() __attribute__((weak));
}

int32_t gArgCount = 0;
char** gArgCopies = nullptr;
// Written by powerCallback and read by umdCallback. callbackThread creates both callbacks, so they
// run on that one thread, one after the other.
uint8_t powerSuspending = 0;
int32_t startupLargestBlock = 0;
uint64_t gMilliseconds = 0;

namespace {
constexpr const char* kSite = "engine/psp/psprun";
constexpr int kMaxArguments = 20;

GameMainFunction gGameMain = nullptr;
SceUID gMainThreadId = 0;
// engineMain replaces this with the main thread's real priority, which the alternate thread and
// the game thread then take over.
int gMainPriority = 0x30;

// The local clock: the last full reading in microseconds, and the microseconds
// counted but not yet a whole millisecond.
bool gHaveReading = false;
uint64_t gLastReadingMicros = 0;
uint64_t gPendingMicros = 0;

int gLanguage = 0;
bool gLanguageRead = false;

// Days since 1 January 1970. Years are counted from March, so a leap day falls at a year's end.
// For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 gives 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A zero month or day counts as 1, which keeps a partly filled date within the range daysFromCivil
// expects.
uint64_t toMicros(const ScePspDateTime& t) {
  int64_t days = daysFromCivil(t.year, t.month ? t.month : 1, t.day ? t.day : 1);
  int64_t seconds = ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  return static_cast<uint64_t>(seconds) * 1000000u + t.microsecond;
}

// The own disc-ejected flag of the front end's game-mode block, published to
// the peer at once while connected.
void publishDiscState(int ejected) { setNetDiscEjected(ejected); }
}  // namespace

// Has to be called before threadMain gets to its hand-over; with nothing registered, threadMain
// goes straight on to its shutdown steps.
void setGameMain(GameMainFunction gameMain) { gGameMain = gameMain; }

// The registered game main and the main thread's id and priority keep their values.
void resetPlatformRunState() {
  gArgCount = 0;
  gArgCopies = nullptr;
  powerSuspending = 0;
  startupLargestBlock = 0;
  gMilliseconds = 0;
  gHaveReading = false;
  gLastReadingMicros = 0;
  gPendingMicros = 0;
  gLanguageRead = false;
  gLanguage = 0;
}

// The strings stay inside the caller's block, and args holds only pointers into it. A block of
// "a", 0, "b", 0 with length 4 gives two arguments, at offsets 0 and 2; two zero bytes in a row
// give an empty argument.
int userMainEntry(SceSize argLength, void* argData) {
  char* args[kMaxArguments];
  int count = 0;
  auto* block = static_cast<char*>(argData);
  SceSize at = 0;
  while (block && at < argLength && count < kMaxArguments) {
    SceSize end = at;
    while (end < argLength && block[end] != '\0') ++end;
    if (end == argLength) break;  // an unterminated tail is no argument
    args[count++] = block + at;
    at = end + 1;
  }
  return engineMain(count, args);
}

int engineMain(int argCount, char** args) {
  // Must be stored before the alternate thread starts, since that thread waits on this id.
  gMainThreadId = sceKernelGetThreadId();
  gMainPriority = sceKernelGetThreadCurrentPriority();
  SceUID alternate =
      sceKernelCreateThread("Alternate Main Thread", alternateMainThread, gMainPriority, 2048, 0, nullptr);
  gArgCount = argCount;
  if (argCount > 0) {
    // The strings passed in may lie in memory that goes away with this thread, so the game thread
    // gets heap copies. They must be complete before this thread exits, as its end is what lets
    // the game thread start.
    gArgCopies = static_cast<char**>(heapAlloc(sizeof(char*) * argCount));
    if (!gArgCopies) FATAL_ERROR(kSite, "out of memory");
    for (int i = 0; i < argCount; ++i) {
      size_t n = std::strlen(args[i]);
      gArgCopies[i] = static_cast<char*>(heapAlloc(n + 1));
      if (!gArgCopies[i]) FATAL_ERROR(kSite, "out of memory");
      std::memcpy(gArgCopies[i], args[i], n + 1);
    }
  }
  sceKernelStartThread(alternate, 0, nullptr);
  sceKernelExitDeleteThread(0);
  return 0;
}

// By waiting for the main thread to end, this makes sure the main thread's stack has been given
// back before the game thread asks for its own 128 KB.
int alternateMainThread(SceSize argLength, void* argData) {
  sceKernelWaitThreadEnd(gMainThreadId, nullptr);
  SceUID game = sceKernelCreateThread("threadMain", threadMain, gMainPriority, 0x20000, PSP_THREAD_ATTR_VFPU, nullptr);
  sceKernelStartThread(game, argLength, argData);
  sceKernelExitDeleteThread(0);
  return 0;
}

int threadMain(SceSize, void*) {
  gRandomState = 43033;

  SceUID callbacks =
      sceKernelCreateThread("Callback Thread", callbackThread, 0x10, 0x4000, PSP_THREAD_ATTR_CLEAR_STACK, nullptr);
  if (callbacks < 0) FATAL_ERROR(kSite, "Could not create callback thread");
  if (sceKernelStartThread(callbacks, 0, nullptr) != 0) FATAL_ERROR(kSite, "Could not start callback thread");

  startupLargestBlock = getLargestAvailableMemoryBlock(0x8000);
  debugPrintf("PSPRUN: Largest available memory block: %.1fK\n", startupLargestBlock / 1024.0);
  // Assumes 32 MB in total, and 64 MB if the free block is larger than that. A 20 MB block gives
  // 12 MB in use; a 40 MB block gives -8 MB at first, then 24 MB.
  int64_t staticUse = (int64_t{1} << 25) - startupLargestBlock;
  if (staticUse < 0) staticUse = (int64_t{1} << 26) - startupLargestBlock;
  debugPrintf("PSPRUN: Static memory usage: %.1fK\n", staticUse / 1024.0);

  sceUmdActivate(1, "disc0:");
  forceDiscFiles = 1;
  useFallbackFileInfo = 0;
  debugPrintf("Forcing files on disc0:\n");
  sceUmdWaitDriveStat(PSP_UMD_READY);
  pspUmdInfo info{};
  info.size = 8;
  sceUmdGetDiscInfo(&info);
  // Only video and audio discs switch the scan off; an unknown type is still scanned as a game
  // disc would be.
  bool scan = true;
  switch (info.type) {
    case PSP_UMD_TYPE_GAME: debugPrintf("Game disc detected\n"); break;
    case PSP_UMD_TYPE_VIDEO:
      debugPrintf("Video disc detected\n");
      scan = false;
      break;
    case PSP_UMD_TYPE_AUDIO:
      debugPrintf("Audio disc detected\n");
      scan = false;
      break;
    default: debugPrintf("Unknown disc detected\n"); break;
  }
  if (scan) {
    scanDiscFiles("disc0:/", nullptr, true);
  }

  // Floating-point faults never trap.
  fedisableexcept(FE_ALL_EXCEPT);

  int language = 1;
  sceUtilityGetSystemParamInt(8, &language);
  sceImposeSetLanguageMode(language, 1);

  if (gGameMain) gGameMain(gArgCount, gArgCopies);

  // The game main does not return in practice.
  gPod->unmountAll();
  if (CMini3D::shutdown) CMini3D::shutdown();
  sceKernelExitThread(0);
  return 0;
}

int callbackThread(SceSize, void*) {
  SceUID exitId = sceKernelCreateCallback("exit", exitCallback, nullptr);
  sceKernelRegisterExitCallback(exitId);
  SceUID umdId = sceKernelCreateCallback("umd", umdCallback, nullptr);
  sceUmdRegisterUMDCallBack(umdId);
  SceUID powerId = sceKernelCreateCallback("power", powerCallback, nullptr);
  scePowerRegisterCallback(-1, powerId);
  // Callbacks are delivered only while their thread waits in a call of the CB kind, so this
  // endless sleep is what lets the three callbacks run. A plain delay would leave them pending.
  for (;;) sceKernelDelayThreadCB(100000);
  return 0;
}

int exitCallback(int, int, void*) {
  // The game thread may still be using the argument copies: free nothing.
  sceKernelExitGame();
}

int umdCallback(int, int driveState, void*) {
  // During a suspend the drive may report no disc although nobody took it out, so that report is
  // ignored. A report that the disc is present clears the flag at any time.
  if ((driveState & PSP_UMD_NOT_PRESENT) && !powerSuspending) publishDiscState(1);
  if (driveState & PSP_UMD_PRESENT) publishDiscState(0);
  if (driveState & PSP_UMD_INITING) {
    debugPrintf("UMD Not ready!\n");
    if (sceUmdCheckMedium() != 0) debugPrintf("Error: 0x%x\n", static_cast<unsigned>(sceUmdGetErrorStat()));
  }
  return 0;
}

// Either bit marks a suspend; the next power event with neither bit set ends it.
int powerCallback(int, int powerState, void*) {
  powerSuspending = (powerState & (0x80000 | 0x10000)) ? 1 : 0;
  return 0;
}

// Returns the part of a millisecond left over, from 0 to 0.999. With 700 us pending and 1,600 us
// gone by, the sum of 2,300 adds 2 to gMilliseconds, keeps 300 and returns 0.3. A failed clock
// read changes nothing.
float tickLocalClock() {
  ScePspDateTime now{};
  if (sceRtcGetCurrentClockLocalTime(&now) < 0) return static_cast<float>(gPendingMicros) * 0.001f;
  uint64_t reading = toMicros(now);
  // Whole seconds between readings count too, however long the stall.
  if (gHaveReading && reading > gLastReadingMicros) gPendingMicros += reading - gLastReadingMicros;
  // The base moves even when the clock was set back: that step adds no time, and counting goes on
  // from the new reading.
  gHaveReading = true;
  gLastReadingMicros = reading;
  gMilliseconds += gPendingMicros / 1000;
  gPendingMicros %= 1000;
  return static_cast<float>(gPendingMicros) * 0.001f;
}

uint32_t readTimer() {
  tickLocalClock();
  return static_cast<uint32_t>(gMilliseconds * 1180u);
}

// Spins until the millisecond count moves, so it needs a running clock. A step of one millisecond
// is logged as 1000 us.
void initInt() {
  debugPrintf("initInt\n");
  tickLocalClock();
  uint64_t start = gMilliseconds;
  while (gMilliseconds == start) tickLocalClock();
  debugPrintf("Timer resolution is %d us\n", static_cast<int>((gMilliseconds - start) * 1000));
}

void pollPlatform() {
  tickLocalClock();
  pollControls();
  // Weak: absent from programs built without the graphics engine.
  if (pollTextureStreaming) pollTextureStreaming();
}

// Asks the system once and keeps the answer: 0 becomes 6, and every other value becomes 1.
int systemLanguage() {
  if (!gLanguageRead) {
    sceUtilityGetSystemParamInt(8, &gLanguage);
    gLanguageRead = true;
  }
  return gLanguage == 0 ? 6 : 1;
}

// Clamped to what 32 bits of microseconds can hold: 2.5 gives 2500, a negative delay gives 0. The
// calling thread's callbacks may run during the wait.
void delayMilliseconds(double milliseconds) {
  double micros = milliseconds * 1000.0;
  uint32_t count = micros <= 0 ? 0 : micros >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(micros);
  sceKernelDelayThreadCB(count);
}

// On a null pointer or a failed clock read, out is left as it was, so callers should fill it
// beforehand if they rely on its values.
void readLocalDateTime(LocalDateTime* out) {
  ScePspDateTime now{};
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

int startThread(int (*entry)(void*), void* argument) {
  ThreadStartRecord record{};
  record.entry = entry;
  record.argument = argument;
  record.flag = 1;
  return platformStartThread(&record);
}

// The start-up threads and system callbacks that bring the engine up and call the game main.
#include "engine/startup/psprun.h"

#include <fenv.h>

#include <cstring>

#include "engine/base/archive/pod.h"
#include "engine/base/core/random.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/disctable.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/gebackend.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"
#include "handheld/power/power.h"
#include "handheld/utility/sysparam.h"

// Takes the program from its module entry to the game main through a chain of threads.
// userMainEntry splits the arguments, engineMain copies them to the heap and ends its own thread,
// alternateMainThread waits for that end and starts threadMain, which prepares the disc and calls
// the game main. A further thread, started by threadMain, exists to receive the exit, disc and
// power callbacks. The globals here carry the arguments and the power state between these threads,
// so they must be filled before the next thread starts.
int32_t gArgCount = 0;
char** gArgCopies = nullptr;
uint8_t powerSuspending = 0;
int32_t startupLargestBlock = 0;

namespace {
constexpr const char* kSite = "engine/psp/psprun";
constexpr int kMaxArguments = 20;

GameMainFunction gGameMain = nullptr;
SceUID gMainThreadId = 0;
int gMainPriority = 0x30;

DiscStateHandler gDiscStateHandler = nullptr;

void publishDiscState(int ejected) {
  if (gDiscStateHandler) gDiscStateHandler(ejected);
}
}  // namespace

void setGameMain(GameMainFunction gameMain) { gGameMain = gameMain; }
void setDiscStateHandler(DiscStateHandler handler) { gDiscStateHandler = handler; }

void installEngineLayers() {
  installGeBackEnd();
  SPlatformPollServices poll;
  poll.pollControls = pollControls;
  poll.pollTextureStreaming = pollTextureStreaming;
  setPlatformPollServices(poll);
}

// The installed game main and disc handler stay in place.
void resetStartupState() {
  gArgCount = 0;
  gArgCopies = nullptr;
  powerSuspending = 0;
  startupLargestBlock = 0;
  resetPlatformRunState();
}

int userMainEntry(SceSize argLength, void* argData) {
  char* args[kMaxArguments];
  int count = 0;
  auto* block = static_cast<char*>(argData);
  SceSize at = 0;
  // The strings are not copied: each entry points into the block. The bytes "a\0bc\0" with length
  // 5 give "a" and "bc", two zero bytes in a row give an empty argument, and whatever follows the
  // twentieth string is dropped.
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
  installEngineLayers();
  gMainThreadId = sceKernelGetThreadId();
  gMainPriority = sceKernelGetThreadCurrentPriority();
  SceUID alternate =
      sceKernelCreateThread("Alternate Main Thread", alternateMainThread, gMainPriority, 2048, 0, nullptr);
  gArgCount = argCount;
  if (argCount > 0) {
    // The args array can sit on this thread's stack, as it does when userMainEntry calls, and this
    // thread deletes itself below, so the game thread needs heap copies. The copied array has no
    // null entry after its last argument.
    gArgCopies = static_cast<char**>(heapAlloc(sizeof(char*) * argCount));
    if (!gArgCopies) FATAL_ERROR(kSite, "out of memory");
    for (int i = 0; i < argCount; ++i) {
      size_t n = std::strlen(args[i]);
      gArgCopies[i] = static_cast<char*>(heapAlloc(n + 1));
      if (!gArgCopies[i]) FATAL_ERROR(kSite, "out of memory");
      std::memcpy(gArgCopies[i], args[i], n + 1);
    }
  }
  // Started only now, when the copies and gMainThreadId, which the new thread reads, are in place.
  sceKernelStartThread(alternate, 0, nullptr);
  sceKernelExitDeleteThread(0);
  return 0;
}

int alternateMainThread(SceSize argLength, void* argData) {
  sceKernelWaitThreadEnd(gMainThreadId, nullptr);
  // Runs at the priority engineMain recorded, with a 128 KB stack; the VFPU attribute is what lets
  // a thread use the vector unit.
  SceUID game = sceKernelCreateThread("threadMain", threadMain, gMainPriority, 0x20000, PSP_THREAD_ATTR_VFPU, nullptr);
  sceKernelStartThread(game, argLength, argData);
  sceKernelExitDeleteThread(0);
  return 0;
}

int threadMain(SceSize, void*) {
  gRandomState = 43033;

  // A smaller number is a higher priority on this system, so at 0x10 the callbacks run ahead of a
  // game thread at 0x30.
  SceUID callbacks =
      sceKernelCreateThread("Callback Thread", callbackThread, 0x10, 0x4000, PSP_THREAD_ATTR_CLEAR_STACK, nullptr);
  if (callbacks < 0) FATAL_ERROR(kSite, "Could not create callback thread");
  if (sceKernelStartThread(callbacks, 0, nullptr) != 0) FATAL_ERROR(kSite, "Could not start callback thread");

  startupLargestBlock = getLargestAvailableMemoryBlock(0x8000);
  debugPrintf("PSPRUN: Largest available memory block: %.1fK\n", startupLargestBlock / 1024.0);
  int64_t staticUse = (int64_t{1} << 25) - startupLargestBlock;
  // A negative result means the block is larger than 32 MB, so the total is taken as 64 MB: a 40
  // MB block gives 32 - 40 = -8, then 64 - 40 = 24 MB.
  if (staticUse < 0) staticUse = (int64_t{1} << 26) - startupLargestBlock;
  debugPrintf("PSPRUN: Static memory usage: %.1fK\n", staticUse / 1024.0);

  sceUmdActivate(1, "disc0:");
  forceDiscFiles = 1;
  useFallbackFileInfo = 0;
  debugPrintf("Forcing files on disc0:\n");
  // The drive must be ready before the disc information is read and the files are scanned.
  sceUmdWaitDriveStat(PSP_UMD_READY);
  pspUmdInfo info{};
  info.size = 8;
  sceUmdGetDiscInfo(&info);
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

  // Gives the mode call below a defined value even if the read stores nothing.
  int language = 1;
  sceUtilityGetSystemParamInt(8, &language);
  sceImposeSetLanguageMode(language, 1);

  if (gGameMain) gGameMain(gArgCount, gArgCopies);

  // The game main does not return in practice.
  gPod->unmountAll();
  CMini3D::shutdown();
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
  // Callbacks run on the thread that created them, and only while it waits in a CB call. A plain
  // delay here would leave all three undelivered.
  for (;;) sceKernelDelayThreadCB(100000);
  return 0;
}

int exitCallback(int, int, void*) {
  // The game thread may still be using the argument copies: free nothing.
  sceKernelExitGame();
}

int umdCallback(int, int driveState, void*) {
  // While powerSuspending is set, a missing disc is not reported as ejected. Presence is reported
  // regardless, so the handler can get a 0 with no 1 before it.
  if ((driveState & PSP_UMD_NOT_PRESENT) && !powerSuspending) publishDiscState(1);
  if (driveState & PSP_UMD_PRESENT) publishDiscState(0);
  if (driveState & PSP_UMD_INITING) {
    debugPrintf("UMD Not ready!\n");
    if (sceUmdCheckMedium() != 0) debugPrintf("Error: 0x%x\n", static_cast<unsigned>(sceUmdGetErrorStat()));
  }
  return 0;
}

int powerCallback(int, int powerState, void*) {
  // Recomputed on each power event, so an event with neither bit clears the flag that umdCallback
  // reads.
  powerSuspending = (powerState & (0x80000 | 0x10000)) ? 1 : 0;
  return 0;
}

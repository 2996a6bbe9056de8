#include "glue/gamemain.h"

#include "engine/base/core/debug.h"
#include "engine/psp/psprun.h"
#include "handheld/kernel/kernel.h"

int32_t gFrameTimeTicks = 0;
float gFrameTime = 0.0f;

namespace {
uint32_t gPreviousReading = 0;
}  // namespace

void resetFrameTime() {
  gFrameTimeTicks = 0;
  gFrameTime = 0.0f;
  gPreviousReading = 0;
}

void updateFrameTime() {
  uint32_t reading = readTimer();
  // The timer wraps at 2^32 ticks (about 42 days); the difference does not care.
  int32_t difference = static_cast<int32_t>(reading - gPreviousReading);
  gFrameTimeTicks = difference / 18;
  gFrameTime = static_cast<float>(gFrameTimeTicks) * 0.00001f;
  gPreviousReading = reading;
}

void gameMain(int, char**) {
  // Until the engine and the arcade game stand on it, the shell hands straight
  // back to the launcher with an empty argument.
  static char empty[1] = {0};
  SceKernelLoadExecParam param{16, 0, empty, nullptr};
  int result = sceKernelLoadExec("disc0:/PSP_GAME/SYSDIR/BOOT.BIN", &param);
  debugPrintf("returnToLauncher - load-execute failed 0x%x\n", static_cast<unsigned>(result));
  for (;;) sceKernelSleepThreadCB();
}

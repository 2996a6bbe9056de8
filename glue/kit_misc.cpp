// The kit's log, state calls and the board entry points with nothing to do here.
#include "glue/kit_misc.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "handheld/kernel/kernel.h"

// Sends text to the debug output or the console, keeps the background colour and answers the board
// calls that need no real work here. The two formatting calls build their text in a local buffer
// and hand it on finished, while the heap, debug switch and delay calls pass straight through to
// the platform or kernel. The remaining entry points return a constant, log a line or do nothing,
// so the game can call them in its usual order. The one variable kept here is the background
// colour, which resetKitMisc sets back to 0.
uint32_t backgroundColor = 0;

namespace {
constexpr const char* kSite = "glue/glue";
// Counts the terminating zero, so at most 1,023 characters of a formatted line survive.
constexpr int kLogBufferSize = 1024;
}  // namespace

// A null text is printed as an empty string, so callers need not check it first.
void logPrint(const char* text) { debugOutput(text ? text : ""); }

// The finished buffer goes to debugOutput without a second format pass at this level. vsnprintf
// gets the buffer size, so a long result is cut and still ends in a zero.
void logPrintf(const char* format, ...) {
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  debugOutput(buffer);
}

// Formats exactly as logPrintf does, but hands the result to platformConsolePrint instead of
// debugOutput.
void consolePrintf(const char* format, ...) {
  char buffer[kLogBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  platformConsolePrint(buffer);
}

// The message is passed as an argument to "%s", not as the format itself, so a percent sign in it
// is printed as it stands. Null becomes an empty message.
void raiseGlueError(const char* message) { FATAL_ERROR(kSite, "%s", message ? message : ""); }

void njSetBackgroundColor(uint32_t color, uint32_t, uint32_t) { backgroundColor = color; }

void njSetBlendFactor(int which, int factor) {
  // The kit's factor code is reduced to two cases: factor 6 gives 0, while factor 1 or 5, for
  // example, gives 1. With any other value of which, the renderer is not touched.
  if (which == 1) CMini3D::setDestBlend(factor == 6 ? 0 : 1);
}

// Blocks from here come from the engine heap, so they must go back through syHeapFree and not
// through the C library's free.
void* syMalloc(uint32_t size) { return heapAlloc(size); }
void syHeapFree(void* block) { heapFree(block); }
int glueLoopHook() { return 0; }
uint32_t glueDebugSwitches() { return platformDebugSwitches(); }
void glueDelayThreadCB(uint32_t microseconds) { sceKernelDelayThreadCB(microseconds); }

int sxaGetMonitorType() { return 1; }
int njGetScanMode() { return 1; }
// Writes exactly five bytes, so the caller's record must be at least that long.
void sxaGetSystemConfig(uint8_t record[5]) { std::memset(record, 0, 5); }
int sxaGetExitRequest() { return 0; }
int sxaOpenPorts() { return 0; }
int sxaSetPortConfig(int, int) { return 0; }
int sxaSetConfigA(int) { return 0; }
int sxaSetConfigB(int) { return 0; }
int sxaGetTestMenuCommand() { return 0; }
int sxaCheckEnteredName(const char*) { return 0; }

// The record is not read: the answer is 1,048,576 whatever it holds.
int njCalcVertexBufferSize(void*) {
  debugPrintf("njCalcVertexBufferSize\n");
  return 0x100000;
}

// No fiber is created and neither memory area is touched; the 0 is returned whatever the arguments
// are.
int syFbrInitEx(void*, int, void*, int) {
  debugPrintf("syFbrInitEx called.  Fibers fortunately not needed.\n");
  return 0;
}

int syFbrExit() {
  debugPrintf("syFbrExit called\n");
  return 0;
}

// Since no sequence runs through this driver, the answer is 0 for any handle, and a loop that
// waits for 0 ends at its first test.
int sndSeqIsBusy(int) { return 0; }
int sndVoiceIsBusy(int) { return 0; }
int sndSeqRelease(int) { return 0; }
int sndVSyncService() { return 0; }
int sndExitStep7() { return 0; }
int njBeginSprite3D() { return 0; }
int njEndSprite3D() { return 0; }
int njIsDrawSuspended() { return 0; }
int syStartupHookC() { return 0; }

int njInitSystem(int, int, int) {
  debugPrintf("njInitSystem\n");
  return 0;
}
void njInitVertexBufferEx(void*) { debugPrintf("njInitVertexBufferEx\n"); }
void njInitDevice() { debugPrintf("njInitDevice\n"); }
void njInit3D(void*, int) { debugPrintf("njInit3D\n"); }
void syMngInit() { debugPrintf("syMngInit\n"); }
void syMngFinish() { debugPrintf("syMngFinish\n"); }

int sxaCheckMenuFontSize() {
  debugPrintf("sxaCheckMenuFontSize - nothing yet\n");
  return 0;
}

// Reads six consecutive floats, three for each logged line, so a camera that is not null must
// point to at least six. The renderer is not told about the camera here.
void njSetCamera(const float* camera) {
  debugPrintf("njSetCamera\n");
  // The call itself is logged even for a null camera; only the values are left out.
  if (!camera) return;
  debugPrintf("px = %f,py = %f,pz = %f\n", camera[0], camera[1], camera[2]);
  debugPrintf("vx = %f,vy = %f,vz = %f\n", camera[3], camera[4], camera[5]);
}

void sxaInitScreenMode(void*, int) {}
void sxaBeginConfig() {}
void sxaSetScreenMode(int) {}
void sxaFinishScreenMode() {}
void sxaRestartBoard() {}
void sxaStartHook() {}
void sxaGameEndHook() {}
void sxaCreditUsedHook() {}
// The routine is not stored, so registering it here never leads to a call. The same holds for the
// two registrations below.
void sxaSetInputTestCallback(SxaCallback) {}
void sxaSetGameSettingsCallback(SxaCallback) {}
void sxaSetBackupClearCallback(SxaCallback) {}
void sxaSetTestMenuText(const void*, int) {}

void sndResetDriver(int, int) {}
void sndSetDriverMode(int) {}
void sndSetOutputMode(int) {}
void sndSetOutputLevel(int) {}
void sndSeqInitAll() {}
void sndSeqStart(int, int, int, int) {}
void sndSeqStop(int) {}
void sndSeqHalt(int) {}
void sndSeqSetVolume(int, int, int) {}
void sndSeqSetPan(int, int, int) {}
void sndSeqSetPitch(int, int, int) {}
int sndSeqGetStatus(int) { return 0; }
int sndSeqGetPlayTime(int) { return 0; }
void sndVoiceStart(int, int, int, int) {}
void sndVoiceStop(int) {}
void sndVoiceHalt(int) {}
void sndVoiceSetVolume(int, int, int) {}
void sndVoiceSetPan(int, int, int) {}
void sndVoiceSetPitch(int, int, int) {}
int sndVoiceGetStatus(int) { return 0; }
int sndVoiceGetPlayTime(int) { return 0; }
void sndExitStep1() {}
void sndExitStep2() {}
void sndExitStep3() {}
void sndExitStep4() {}
void sndExitStep5() {}
void sndExitStep6() {}

// The format and its arguments are not read, so nothing is formatted or shown.
void njPrintDebugText(uint32_t, const char*, ...) {}
void njInitTextSystem(int, int, int) {}
void njFinishTextSystem() {}
void njSetTextSize(int) {}
void njSetTextColor(uint32_t) {}
void njDrawMenuText(int, int, const char*) {}
void njDrawMenuNumber(int, int, int) {}
void njSetDisplayConfig(const void*) {}
void njFinishDisplayConfig() {}
void njInitDrawBuffer(int) {}
void njFinishDrawBuffer() {}
void njSetDrawFlags(uint32_t) {}
void njSetFrameLevel(int) {}
void njSetDisplayOption(int) {}
void njApplyDisplayOption() {}
void njResetDisplayOption() {}
void njResetDrawState() {}
void njSetFadeColor(uint32_t) {}
void njSetFadeLevel(float) {}
void njApplyFade() {}
void njClearFade() {}
void njResetCamera(void*) {}
void njBeginFrame() {}
void njAfterFrame() {}
// The matrix is left exactly as the caller passed it.
void njTranslateMatrix2D(float*, float, float, int16_t) {}
void njBeginPolygons(int) {}
void njEndPolygons() {}
void njEndLineDrawing() {}
void njDrawLineFrame(const float*, int) {}
void njDrawLineSegment(const float*, int) {}
void njDrawTriangle(const void*, int) {}
void njDrawSprite2D(const void*, int) {}

void syPrepare(int) {}
void sySetWorkArea(void*) {}
void syReleaseWorkArea() {}
void syStartupHookA(void*, uint32_t) {}
void syStartupHookB() {}
void syStartupHookD() {}
void syShutdownHookA() {}
void syShutdownHookB() {}
void syShutdownHookC() {}
void syShutdownHookD() {}
void syFbrPrepareExit() {}
// Nothing is written to the record, so it keeps what the caller put there.
void syGetMemoryInfo(void*) {}

// Covers only the state held here; the destination blend set through njSetBlendFactor belongs to
// the renderer and stays.
void resetKitMisc() { backgroundColor = 0; }

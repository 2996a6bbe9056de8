// The kit's log, its few state-setting calls outside drawing, and the board
// entry points that have nothing to do on the handheld: most do nothing, some
// log their name, a few answer the constant that sends the game down the
// handheld's path.
#pragma once
#include <cstdint>

// ---- the kit log ----
void logPrint(const char* text);
// Formats into 1,024 bytes (longer results are cut at 1,023 characters) and
// writes the result as plain text.
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line on the console whatever the debug switches say: what the one who
// runs the program must learn.
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fatal error with the message (the game's disc loader uses it).
[[noreturn]] void raiseGlueError(const char* message);

// ---- state ----
// The colour the end of frame fills each new frame with (its alpha is forced
// to 0xFF there).
extern uint32_t backgroundColor;
void njSetBackgroundColor(uint32_t color, uint32_t unused1, uint32_t unused2);
// which 1 (destination): code 6 sets the renderer's destination blend to 0,
// any other to 1; which 0 (source) changes nothing.
void njSetBlendFactor(int which, int factor);
// A block of the engine's heap (null when it has no room), and its release.
void* syMalloc(uint32_t size);
void syHeapFree(void* block);
int glueLoopHook();
// The debug switch bits the program was started with (--gpi).
uint32_t glueDebugSwitches();
// Gives the handheld's other threads (the asynchronous file reads) the CPU
// for a while, in a wait that accepts callbacks.
void glueDelayThreadCB(uint32_t microseconds);

// ---- constant answers ----
int sxaGetMonitorType();  // 1
int njGetScanMode();      // 1
// Five zero bytes.
void sxaGetSystemConfig(uint8_t record[5]);
int sxaGetExitRequest();  // 0
int sxaOpenPorts();
int sxaSetPortConfig(int port, int config);
int sxaSetConfigA(int value);
int sxaSetConfigB(int value);
int sxaGetTestMenuCommand();
int sxaCheckEnteredName(const char* name);
int njCalcVertexBufferSize(void* record);  // 0x100000
int syFbrInitEx(void* area, int count, void* work, int flags);
int syFbrExit();
int sndSeqIsBusy(int handle);
int sndVoiceIsBusy(int handle);
int sndSeqRelease(int handle);
int sndVSyncService();
int sndExitStep7();
int njBeginSprite3D();
int njEndSprite3D();
int njIsDrawSuspended();
int syStartupHookC();

// ---- log only ----
int njInitSystem(int mode, int frameBuffer, int count);
void njInitVertexBufferEx(void* record);
void njInitDevice();
void njInit3D(void* area, int count);
void syMngInit();
void syMngFinish();
int sxaCheckMenuFontSize();
// Logs the camera's first six floats (position and direction).
void njSetCamera(const float* camera);

// ---- without effect ----
// board set-up
void sxaInitScreenMode(void* system, int mode);
void sxaBeginConfig();
void sxaSetScreenMode(int mode);
void sxaFinishScreenMode();
void sxaRestartBoard();
void sxaStartHook();
void sxaGameEndHook();
void sxaCreditUsedHook();
// board test menu
using SxaCallback = void (*)();
void sxaSetInputTestCallback(SxaCallback routine);
void sxaSetGameSettingsCallback(SxaCallback routine);
void sxaSetBackupClearCallback(SxaCallback routine);
void sxaSetTestMenuText(const void* text, int zero);
// board sound driver
void sndResetDriver(int a, int b);
void sndSetDriverMode(int mode);
void sndSetOutputMode(int mode);
void sndSetOutputLevel(int level);
void sndSeqInitAll();
void sndSeqStart(int handle, int bank, int number, int zero);
void sndSeqStop(int handle);
void sndSeqHalt(int handle);
void sndSeqSetVolume(int handle, int value, int ramp);
void sndSeqSetPan(int handle, int value, int ramp);
void sndSeqSetPitch(int handle, int value, int ramp);
int sndSeqGetStatus(int handle);
int sndSeqGetPlayTime(int handle);
void sndVoiceStart(int handle, int bank, int number, int zero);
void sndVoiceStop(int handle);
void sndVoiceHalt(int handle);
void sndVoiceSetVolume(int handle, int value, int ramp);
void sndVoiceSetPan(int handle, int value, int ramp);
void sndVoiceSetPitch(int handle, int value, int ramp);
int sndVoiceGetStatus(int handle);
int sndVoiceGetPlayTime(int handle);
void sndExitStep1();
void sndExitStep2();
void sndExitStep3();
void sndExitStep4();
void sndExitStep5();
void sndExitStep6();
// board text and display
void njPrintDebugText(uint32_t cell, const char* format, ...);
void njInitTextSystem(int a, int b, int c);
void njFinishTextSystem();
void njSetTextSize(int size);
void njSetTextColor(uint32_t color);
void njDrawMenuText(int x, int y, const char* text);
void njDrawMenuNumber(int x, int y, int value);
void njSetDisplayConfig(const void* record);
void njFinishDisplayConfig();
void njInitDrawBuffer(int size);
void njFinishDrawBuffer();
void njSetDrawFlags(uint32_t flags);
void njSetFrameLevel(int level);
void njSetDisplayOption(int option);
void njApplyDisplayOption();
void njResetDisplayOption();
void njResetDrawState();
void njSetFadeColor(uint32_t color);
void njSetFadeLevel(float level);
void njApplyFade();
void njClearFade();
void njResetCamera(void* camera);
void njBeginFrame();
void njAfterFrame();
void njTranslateMatrix2D(float* matrix, float x, float y, int16_t angle);
void njBeginPolygons(int alpha);
void njEndPolygons();
void njEndLineDrawing();
void njDrawLineFrame(const float* points, int count);
void njDrawLineSegment(const float* points, int count);
void njDrawTriangle(const void* vertices, int count);
void njDrawSprite2D(const void* sprite, int count);
// system
void syPrepare(int value);
void sySetWorkArea(void* area);
void syReleaseWorkArea();
void syStartupHookA(void* start, uint32_t size);
void syStartupHookB();
void syStartupHookD();
void syShutdownHookA();
void syShutdownHookB();
void syShutdownHookC();
void syShutdownHookD();
void syFbrPrepareExit();
void syGetMemoryInfo(void* record);

// Back to the state at program start (tests).
void resetKitMisc();

// The handheld's kernel calls that the program uses, under their own names.
// One handheld thread holds the CPU at a time; switches happen only inside
// these calls or when the virtual clock delivers an interrupt.
#pragma once
#include <cstdint>

#include "handheld/kernel/console/console.h"
#include "handheld/types.h"

// ---- threads ----
using SceKernelThreadEntry = int (*)(SceSize argLength, void* argData);

constexpr uint32_t PSP_THREAD_ATTR_VFPU = 0x00004000;
constexpr uint32_t PSP_THREAD_ATTR_USER = 0x80000000;
constexpr uint32_t PSP_THREAD_ATTR_CLEAR_STACK = 0x00200000;

SceUID sceKernelCreateThread(const char* name, SceKernelThreadEntry entry, int initPriority, int stackSize,
                             SceUInt attributes, void* options);
// Copies argLength bytes of argData to the new thread (as the handheld does).
int sceKernelStartThread(SceUID thread, SceSize argLength, void* argData);
int sceKernelExitThread(int status);
int sceKernelExitDeleteThread(int status);
int sceKernelDeleteThread(SceUID thread);
int sceKernelTerminateThread(SceUID thread);
int sceKernelTerminateDeleteThread(SceUID thread);
// timeout: microseconds, null for none.
int sceKernelWaitThreadEnd(SceUID thread, SceUInt* timeout);
int sceKernelWaitThreadEndCB(SceUID thread, SceUInt* timeout);
SceUID sceKernelGetThreadId();
int sceKernelGetThreadCurrentPriority();
int sceKernelChangeThreadPriority(SceUID thread, int priority);
int sceKernelRotateThreadReadyQueue(int priority);
int sceKernelDelayThread(SceUInt microseconds);
int sceKernelDelayThreadCB(SceUInt microseconds);
int sceKernelSleepThread();
int sceKernelSleepThreadCB();
int sceKernelWakeupThread(SceUID thread);

// ---- callbacks ----
using SceKernelCallbackFunction = int (*)(int arg1, int arg2, void* common);
SceUID sceKernelCreateCallback(const char* name, SceKernelCallbackFunction function, void* common);
int sceKernelDeleteCallback(SceUID callback);
int sceKernelNotifyCallback(SceUID callback, int arg2);
// Runs the calling thread's pending callbacks; returns 1 when any ran.
int sceKernelCheckCallback();
int sceKernelRegisterExitCallback(SceUID callback);

// ---- semaphores ----
SceUID sceKernelCreateSema(const char* name, SceUInt attributes, int initialCount, int maxCount, void* options);
int sceKernelDeleteSema(SceUID sema);
int sceKernelSignalSema(SceUID sema, int count);
int sceKernelWaitSema(SceUID sema, int count, SceUInt* timeout);
int sceKernelWaitSemaCB(SceUID sema, int count, SceUInt* timeout);
int sceKernelPollSema(SceUID sema, int count);

// ---- event flags ----
constexpr uint32_t PSP_EVENT_WAITAND = 0x00;
constexpr uint32_t PSP_EVENT_WAITOR = 0x01;
constexpr uint32_t PSP_EVENT_WAITCLEAR = 0x20;
constexpr uint32_t PSP_EVENT_WAITMULTIPLE = 0x200;
struct SceKernelEventFlagInfo {
  SceSize size;
  char name[32];
  SceUInt attributes;
  SceUInt initialPattern;
  SceUInt currentPattern;
  int waitingThreads;
};
SceUID sceKernelCreateEventFlag(const char* name, int attributes, int bits, void* options);
int sceKernelDeleteEventFlag(SceUID flag);
int sceKernelSetEventFlag(SceUID flag, uint32_t bits);
// Keeps only the bits that are set in `bits` (the handheld's meaning).
int sceKernelClearEventFlag(SceUID flag, uint32_t bits);
// Non-blocking: 0 and the pattern when the wait condition holds, else
// hh::err::kEventFlagPollFailed.
int sceKernelPollEventFlag(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits);
int sceKernelWaitEventFlag(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits, SceUInt* timeout);
int sceKernelWaitEventFlagCB(SceUID flag, uint32_t bits, uint32_t wait, uint32_t* outBits, SceUInt* timeout);
int sceKernelReferEventFlagStatus(SceUID flag, SceKernelEventFlagInfo* info);

// ---- mutex ----
SceUID sceKernelCreateMutex(const char* name, SceUInt attributes, int initialCount, void* options);
int sceKernelDeleteMutex(SceUID mutex);
int sceKernelLockMutex(SceUID mutex, int count, SceUInt* timeout);
int sceKernelLockMutexCB(SceUID mutex, int count, SceUInt* timeout);
int sceKernelTryLockMutex(SceUID mutex, int count);
int sceKernelUnlockMutex(SceUID mutex, int count);

// ---- time ----
// Every clock read costs 1 us of virtual time, so polling loops advance.
SceInt64 sceKernelGetSystemTimeWide();
SceUInt32 sceKernelGetSystemTimeLow();
struct SceKernelSysClock {
  SceUInt32 low;
  SceUInt32 hi;
};
int sceKernelSysClock2USecWide(SceInt64 clock, SceUInt32* seconds, SceUInt32* microseconds);

// ---- interrupts: the vertical blank (59.94 Hz on the virtual clock) ----
constexpr int PSP_VBLANK_INT = 30;
using SceKernelSubIntrHandler = void (*)(int subIntr, void* arg);
int sceKernelRegisterSubIntrHandler(int intr, int subIntr, SceKernelSubIntrHandler handler, void* arg);
int sceKernelReleaseSubIntrHandler(int intr, int subIntr);
int sceKernelEnableSubIntr(int intr, int subIntr);
int sceKernelDisableSubIntr(int intr, int subIntr);
unsigned int sceKernelCpuSuspendIntr();
void sceKernelCpuResumeIntr(unsigned int flags);

// ---- memory ----
int sceKernelVolatileMemLock(int unknown, void** address, SceSize* size);
int sceKernelVolatileMemTryLock(int unknown, void** address, SceSize* size);
int sceKernelVolatileMemUnlock(int unknown);
SceSize sceKernelMaxFreeMemSize();
SceSize sceKernelTotalFreeMemSize();
void sceKernelDcacheWritebackAll();
void sceKernelDcacheWritebackRange(const void* address, SceSize size);
void sceKernelDcacheWritebackInvalidateAll();
void sceKernelDcacheWritebackInvalidateRange(const void* address, SceSize size);
int sceKernelPowerTick(int type);

// ---- modules (stand-ins: no module files are needed) ----
SceUID sceKernelLoadModule(const char* path, int flags, void* options);
int sceKernelStartModule(SceUID module, SceSize argLength, void* argData, int* status, void* options);
int sceKernelStopModule(SceUID module, SceSize argLength, void* argData, int* status, void* options);
int sceKernelUnloadModule(SceUID module);

// ---- leaving the program ----
struct SceKernelLoadExecParam {
  SceSize size;
  SceSize args;
  void* argp;
  const char* key;
};
// Ends the program with status 0; no hand-back.
[[noreturn]] void sceKernelExitGame();
// The hand-back to the launcher: writes the argument text (without its
// terminator) to the hand-back file, if one is set, then ends the program with
// status 0. Returns a negative code only when the file name is not the
// launcher's.
int sceKernelLoadExec(const char* file, SceKernelLoadExecParam* param);

// Further kernel error codes (our own values, in the kernel's range).
namespace hh::err {
constexpr int kIllegalPriority = static_cast<int>(0x80020193u);
constexpr int kIllegalThread = static_cast<int>(0x80020197u);     // an operation a thread may not do to itself
constexpr int kThreadTerminated = static_cast<int>(0x800201acu);  // exit status of a terminated thread
constexpr int kIllegalCount = static_cast<int>(0x800201bdu);
constexpr int kIllegalWaitMode = static_cast<int>(0x800201b1u);
constexpr int kIllegalWaitPattern = static_cast<int>(0x800201b3u);
constexpr int kEventFlagNoMultiWait = static_cast<int>(0x800201b0u);
constexpr int kMutexLocked = static_cast<int>(0x800201c4u);
constexpr int kMutexRecursive = static_cast<int>(0x800201c6u);
constexpr int kMutexNotOwner = static_cast<int>(0x800201c7u);
constexpr int kMutexUnlockUnderflow = static_cast<int>(0x800201c8u);
constexpr int kIllegalInterrupt = static_cast<int>(0x80020066u);
constexpr int kHandlerExists = static_cast<int>(0x80020067u);
constexpr int kHandlerNotFound = static_cast<int>(0x80020068u);
constexpr int kUnknownModule = static_cast<int>(0x8002012eu);
constexpr int kModuleAlreadyStarted = static_cast<int>(0x80020133u);
constexpr int kModuleNotStarted = static_cast<int>(0x80020134u);
constexpr int kVolatileMemLocked = static_cast<int>(0x802b0200u);
}  // namespace hh::err

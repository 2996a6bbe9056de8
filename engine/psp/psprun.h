// The program's entry on the handheld and its platform spine: start-up threads,
// system callbacks, the local clock and engine timer, the platform poll.
#pragma once
#include <cstdint>

#include "handheld/types.h"

extern int32_t gArgCount;
extern char** gArgCopies;
extern uint8_t powerSuspending;
extern int32_t startupLargestBlock;
// Whole milliseconds since start; 64 bits so that it never wraps.
extern uint64_t gMilliseconds;

// The port layer's game main; the start-up hands over to it.
using GameMainFunction = void (*)(int argCount, char** argCopies);
void setGameMain(GameMainFunction gameMain);

// The module entry: "user_main" splits its argument block at its zero bytes into
// at most 20 argument strings and calls engineMain.
int userMainEntry(SceSize argLength, void* argData);
int engineMain(int argCount, char** args);

int alternateMainThread(SceSize argLength, void* argData);
int threadMain(SceSize argLength, void* argData);
int callbackThread(SceSize argLength, void* argData);
int exitCallback(int arg1, int arg2, void* common);
int umdCallback(int arg1, int driveState, void* common);
int powerCallback(int arg1, int powerState, void* common);

float tickLocalClock();
// Engine ticks, 1,180 per millisecond, modulo 2^32: take differences modulo 2^32.
uint32_t readTimer();
void initInt();
void pollPlatform();
int systemLanguage();
void delayMilliseconds(double milliseconds);

struct LocalDateTime {
  int32_t second, minute, hour, day, month, year;
  int32_t unused[3];
};
static_assert(sizeof(LocalDateTime) == 36);
void readLocalDateTime(LocalDateTime* out);

// The engine's generic start-up, each step between "name {" and "} name" log
// lines: timer, file layer, scratch stack, streams, the volume set's default
// volumes, ".\\msglist.txt", 1,024 texture slots, the renderer front end and
// the pad. The game main brings the engine up in its own order instead.
void initEngine();

// The engine's mutex and thread interface: nothing behind it on this platform.
int createMutex();
int lockMutex(int mutex);
void unlockMutex(int mutex);
int getCurrentThreadId();
// Entry, argument, nine zero words, a flag word (1), one zero word.
struct ThreadStartRecord {
  int (*entry)(void*);
  void* argument;
  uint32_t zero[9];
  uint32_t flag;
  uint32_t last;
};
int platformStartThread(ThreadStartRecord* record);
int startThread(int (*entry)(void*), void* argument);

// Resets the module state between test sessions.
void resetPlatformRunState();

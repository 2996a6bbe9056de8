// The program's entry on the handheld: the start-up threads and the system
// callbacks. They bring the engine up and hand over to the game main.
#pragma once
#include <cstdint>

#include "handheld/types.h"

extern int32_t gArgCount;
extern char** gArgCopies;
extern uint8_t powerSuspending;
extern int32_t startupLargestBlock;

// The port layer's game main; the start-up hands over to it.
using GameMainFunction = void (*)(int argCount, char** argCopies);
void setGameMain(GameMainFunction gameMain);
// The disc callback's ejected flag (1 out, 0 in) for the layers above the
// engine; the program installs it with the game main. Unset: nothing is told.
using DiscStateHandler = void (*)(int ejected);
void setDiscStateHandler(DiscStateHandler handler);

// Installs the tables through which the engine's lower layers reach its higher
// ones: the GE back end into the renderer, the pad and the texture streaming
// into the platform poll. engineMain runs it first; tests that bring the
// engine up without the start-up call it themselves.
void installEngineLayers();

// The engine's generic start-up, each step between "name {" and "} name" log
// lines: timer, file layer, scratch stack, streams, the volume set's default
// volumes, ".\\msglist.txt", 1,024 texture slots, the renderer front end and
// the pad. The game main brings the engine up in its own order instead.
void initEngine();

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

// Resets the start-up's state and the platform's (resetPlatformRunState)
// between test sessions.
void resetStartupState();

// The port layer's game shell: the game main that brings the engine up, runs
// the "Game Mode" menu and enters the arcade game; the hand-back to the
// launcher; the save prompt before it; the engine frame time.
#pragma once
#include <cstdint>
#include <string>

#include "handheld/kernel/kernel.h"

[[noreturn]] void gameMain(int argCount, char** argCopies);
// Hands the engine's start-up the game main and the front end's side of the
// disc callback (its ejected flag); the program runs it before the kernel.
void installGameMain();

// Serialises the profile and load-executes the launcher with it; never
// returns (a failed load-execute sleeps until the system's exit request).
[[noreturn]] void returnToLauncher();
// The yes/no prompt that may save the profile before a single-play hand-back.
void askSaveOnExit();

// Where the launcher's profile came from (a file name), for what the shell
// tells the player when it cannot be read; empty: the argument.
void setProfileSource(const std::string& name);

// The profile's token count right after the launcher's profile was read.
extern int32_t tokensAtStart;

// Gives back what the statics loaded by the game main hold on the engine heap,
// and forgets the network the session ran. The program calls it once the
// session is over: the heap goes before the statics are destroyed.
void releaseShellStatics();

// The frame time of the last end of frame: about 1/65,536 s units, and seconds.
extern int32_t gFrameTimeTicks;
extern float gFrameTime;
void updateFrameTime();
void resetFrameTime();

// Fills the zeroed buffer with the profile text and answers the argument
// length to pass: the text and its terminator, or 0 when the text could not be
// written whole with a terminator behind it.
int32_t writeHandbackText(char* buffer, int32_t size);

// Mounts one archive volume of the disc, waiting while the disc is out; fatal
// for a volume that is corrupt, or still unopenable 10 seconds into a present
// disc.
void mountVolumeOrFail(const char* name);
constexpr uint32_t kVolumeOpenPatienceMs = 10000;

// What the shell reaches outside the engine: the system's calls unless
// replaced (tests). A missing entry takes the system's.
struct ShellServices {
  int (*loadExec)(const char* file, SceKernelLoadExecParam* param) = nullptr;
  // 1 mounted; 0 with the reason in error (kPodErrorSize bytes).
  int (*mountVolume)(const char* name, char* error) = nullptr;
  int (*driveState)() = nullptr;
  // One full-screen message; whether START was pressed.
  bool (*quitScreen)(const char* text) = nullptr;
  int (*endNetwork)(bool force) = nullptr;
};
void setShellServices(const ShellServices& services);

// After the mode menu, a network start that failed with `result`: the error
// screen until START (none for -2, when the network game already showed its
// own), then the network game ends.
void reportFailedNetworkStart(int result);
// The shell takes "Single Player Game" without showing the "Game Mode" menu
// (the command line's stage test).
void setModeMenuSkipped(bool skipped);
const ShellServices& shellServices();

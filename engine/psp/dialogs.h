// Small platform services: relocatable modules with retries, the two font
// modules, the system dialogs' language, the engine's own full-screen dialogs
// (message, error, yes/no) drawn with the system font's labels while the game
// is stopped, and the development hardware's debug lights and switches.
#pragma once
#include <cstdint>

#include "handheld/types.h"

struct SceUtilityDialogCommon;

// The module manager's load option record.
struct SModuleLoadOption {
  SceSize size;  // 20
  SceUID textPartition;
  SceUID dataPartition;
  int position;
  int access;
};
static_assert(sizeof(SModuleLoadOption) == 20);

// Loads (retrying every 3 seconds while the error is not final, each try after
// the disc drive is ready) and starts a module; its id, or a negative code.
int loadModule(const char* path, SModuleLoadOption* loadOption, void* startOption);
int stopModule(SceUID module);
// "libfont.prx" and "libccc.prx": 0, or -1 after unloading what was loaded.
int loadFontModules();
int unloadFontModules();
SceUID fontModuleId(int index);

// Writes the system language into a utility dialog's header.
int setDialogLanguage(SceUtilityDialogCommon* header);

// What the dialogs and the save-utility calls need from the sound system,
// which sits above this layer; the game main installs them. A missing entry
// does nothing.
struct SPlatformServices {
  void (*updateSound)() = nullptr;  // CSound::update
  void (*stopSoundOutput)(bool stop) = nullptr;
  void (*startSoundOutput)(bool start) = nullptr;
};
void setPlatformServices(const SPlatformServices& services);
const SPlatformServices& platformServices();

// The dialogs block until answered; each turn presents one frame.
void runMessageDialog(const char* text);  // at most 30 frames, or until cross
// With a null text, shows "An error has occurred (%x)" with the code.
void runErrorDialog(int code, const char* text);
bool runYesNoDialog(const char* text);  // cross: true, circle: false

// Breaks a message's lines in place, at spaces, until none is wider than 420
// pixels at the font cache's scale (what the dialogs do on a system that is
// not Japanese).
void wrapDialogText(char* text);

void setDebugLights(const char* text);
void setDebugLightBits(int bits);
void debugScreenPrint(int x, int y, const char* text);

// Forgets the module ids and the services (tests).
void resetDialogsForTests();

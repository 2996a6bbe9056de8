// The handheld's AV modules: the sound core, the AV codec and the ATRAC3plus
// decoder come as system modules that a program loads before use. No module
// files are needed here; loading only marks the module present.
#pragma once

constexpr int PSP_AV_MODULE_AVCODEC = 0;
constexpr int PSP_AV_MODULE_SASCORE = 1;
constexpr int PSP_AV_MODULE_ATRAC3PLUS = 2;
constexpr int PSP_AV_MODULE_MPEGBASE = 3;

int sceUtilityLoadAvModule(int module);
int sceUtilityUnloadAvModule(int module);

namespace hh::audio {

constexpr int kAvModuleCount = 8;
constexpr int kAvErrorUnknownModule = static_cast<int>(0x80110f01u);
constexpr int kAvErrorAlreadyLoaded = static_cast<int>(0x80110f02u);
constexpr int kAvErrorNotLoaded = static_cast<int>(0x80110f03u);

bool isAvModuleLoaded(int module);

// ---- test hooks ----
// The next load (or unload, with unload set) of module fails with code.
void injectAvModuleFailure(int module, int code, bool unload = false);
// Every module unloaded, no failures pending.
void resetAvModules();

}  // namespace hh::audio

// The handheld's controller calls, and the scripted pad of --input.
//
// The pad is the host back end's (hh::host::Backend::readPad) unless a script
// is loaded: then every read returns the script's state for the current flip
// (hh::display::flipCount()) and the keyboard and controllers are ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SceCtrlData {
  uint32_t TimeStamp;  // microseconds, low word
  uint32_t Buttons;    // the handheld's button bits (hh::host::PadState)
  uint8_t Lx;
  uint8_t Ly;
  uint8_t Rsrv[6];
};
static_assert(sizeof(SceCtrlData) == 16);

constexpr int PSP_CTRL_MODE_DIGITAL = 0;
constexpr int PSP_CTRL_MODE_ANALOG = 1;

// Previous value.
int sceCtrlSetSamplingCycle(int cycle);
int sceCtrlGetSamplingCycle(int* cycle);
int sceCtrlSetSamplingMode(int mode);
int sceCtrlGetSamplingMode(int* mode);
int sceCtrlSetIdleCancelThreshold(int idleReset, int idleBack);
// The pad now, without waiting; count records (all the same), the count read.
// In digital mode the stick reads centred.
int sceCtrlPeekBufferPositive(SceCtrlData* data, int count);
// The same after waiting for the next sample (the next vertical blank).
int sceCtrlReadBufferPositive(SceCtrlData* data, int count);

namespace hh::ctrl {

constexpr int kErrorArgument = static_cast<int>(0x80000107u);

// One line of a pad script: from flip `frame` on, the pad holds these.
struct ScriptEvent {
  uint64_t frame = 0;
  uint32_t buttons = 0;
  uint8_t stickX = 128;
  uint8_t stickY = 128;
};

// Reads a pad script: one event per line, "FRAME BUTTONS [STICKX STICKY]";
// BUTTONS is "-" or names joined by '+' (select start up right down left
// ltrigger rtrigger triangle circle cross square); '#' starts a comment.
// Frames count from 1 and rise from line to line. On failure, false and one
// line "FILE:LINE: what is wrong" (or why the file cannot be read).
bool parseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& events,
                 std::string& error);
// Loads and installs a script file for the whole process.
bool loadScript(const std::string& path, std::string& error);
void setScript(std::vector<ScriptEvent> events);
void clearScript();
bool scriptActive();
// The script's pad at a flip.
ScriptEvent scriptStateAt(uint64_t flip);

// Sampling settings back to power-on (tests); the script stays.
void reset();

}  // namespace hh::ctrl

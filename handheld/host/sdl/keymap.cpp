// The window's default key bindings and their help text.
#include "handheld/host/sdl/keymap.h"

#include <SDL.h>

#include <string>

namespace hh::host {
namespace {

// Keeps the default keyboard bindings in one table and builds the help text from it.
// sdlKeyBindings hands out the table itself, which sdlKeyButtons scans, so a key changed here
// changes both the control and its help line. The controller names in the help are plain text and
// have to be kept in step with the controller bindings by hand.
constexpr uint32_t kSelect = 0x1, kStart = 0x8, kUp = 0x10, kRight = 0x20, kDown = 0x40, kLeft = 0x80;
constexpr uint32_t kLTrigger = 0x100, kRTrigger = 0x200;
constexpr uint32_t kTriangle = 0x1000, kCircle = 0x2000, kCross = 0x4000, kSquare = 0x8000;

// Several keys may share a button, as both Enter keys do for start; the help lists them in this
// order.
constexpr KeyBinding kKeys[] = {
    {SDL_SCANCODE_UP, kUp, "Up"},
    {SDL_SCANCODE_RIGHT, kRight, "Right"},
    {SDL_SCANCODE_DOWN, kDown, "Down"},
    {SDL_SCANCODE_LEFT, kLeft, "Left"},
    {SDL_SCANCODE_K, kCross, "K"},
    {SDL_SCANCODE_L, kCircle, "L"},
    {SDL_SCANCODE_J, kSquare, "J"},
    {SDL_SCANCODE_I, kTriangle, "I"},
    {SDL_SCANCODE_Q, kLTrigger, "Q"},
    {SDL_SCANCODE_E, kRTrigger, "E"},
    {SDL_SCANCODE_RETURN, kStart, "Enter"},
    {SDL_SCANCODE_KP_ENTER, kStart, "keypad Enter"},
    {SDL_SCANCODE_RSHIFT, kSelect, "Right Shift"},
    {SDL_SCANCODE_BACKSPACE, kSelect, "Backspace"},
};

struct HelpRow {
  uint32_t button;
  const char* name;
  const char* controller;
};

constexpr HelpRow kRows[] = {
    {kUp, "up", "d-pad up"},
    {kRight, "right", "d-pad right"},
    {kDown, "down", "d-pad down"},
    {kLeft, "left", "d-pad left"},
    {kCross, "cross", "A"},
    {kCircle, "circle", "B"},
    {kSquare, "square", "X"},
    {kTriangle, "triangle", "Y"},
    {kLTrigger, "ltrigger", "left shoulder, left trigger"},
    {kRTrigger, "rtrigger", "right shoulder, right trigger"},
    {kStart, "start", "Start"},
    {kSelect, "select", "Back"},
};

std::string buildHelp() {
  std::string text = "Window controls (button: keys; game controller):\n";
  for (const HelpRow& row : kRows) {
    std::string keys;
    for (const KeyBinding& k : kKeys) {
      if (k.button != row.button) continue;
      if (!keys.empty()) keys += ", ";
      keys += k.key;
    }
    std::string line = "  " + std::string(row.name) + ":";
    // Pads the name to a fixed column: the longest, "  ltrigger:", takes 11 of the 12 characters.
    // A button name of more than 9 letters would be cut here.
    line.resize(12, ' ');
    line += keys + "; " + row.controller + "\n";
    text += line;
  }
  text += "  stick:    left stick of the game controller\n";
  return text;
}

}  // namespace

const KeyBinding* sdlKeyBindings(size_t& count) {
  count = sizeof kKeys / sizeof kKeys[0];
  return kKeys;
}

const char* sdlKeymapHelp() {
  // Static, so the text is built once, on the first call, and the returned pointer stays valid
  // after it.
  static const std::string help = buildHelp();
  return help.c_str();
}

}  // namespace hh::host

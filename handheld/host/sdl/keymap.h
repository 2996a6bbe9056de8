// The window back end's default controls. Free of SDL, so the program's help
// can print them.
//
//   handheld     keyboard                   game controller (first one found)
//   d-pad        arrow keys                 d-pad
//   cross        K                          A
//   circle       L                          B
//   square       J                          X
//   triangle     I                          Y
//   ltrigger     Q                          left shoulder, left trigger
//   rtrigger     E                          right shoulder, right trigger
//   start        Enter, keypad Enter        Start
//   select       Right Shift, Backspace     Back
//   stick        -                          left stick
#pragma once
#include <cstddef>
#include <cstdint>

namespace hh::host {

struct KeyBinding {
  int scancode;     // SDL scancode (USB usage number)
  uint32_t button;  // PadState button bit
  const char* key;  // as the help names it
};

// The keyboard rows of the table above.
const KeyBinding* sdlKeyBindings(size_t& count);
// The pad buttons held by a set of pressed keys; pressed(scancode) tells.
template <typename Pressed>
uint32_t sdlKeyButtons(Pressed pressed) {
  size_t count = 0;
  const KeyBinding* table = sdlKeyBindings(count);
  uint32_t buttons = 0;
  for (size_t i = 0; i < count; ++i)
    if (pressed(table[i].scancode)) buttons |= table[i].button;
  return buttons;
}

// The table above as lines for --help.
const char* sdlKeymapHelp();

}  // namespace hh::host

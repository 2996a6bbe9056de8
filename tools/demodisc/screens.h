// The demo disc's front-end screens, drawn from arithmetic alone: the sprite
// lists and templates of every screen (program data, text form) and the four
// texture-set files, each texture a tinted panel with a frame and its number
// in bars, so that a screen shows which texture each entry draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demodisc {

struct DemoScreens {
  std::string tables;                // Menu_Sprite_Table and Title_Tex_Table
  std::vector<uint8_t> setFiles[4];  // "kz6_adve.pvm" ... "kz6_stff.pvm"
};

DemoScreens makeDemoScreens();

}  // namespace demodisc

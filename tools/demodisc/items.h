// The items' object bank (bank 3) of the demo disc, drawn from arithmetic
// alone: its tiles, cells, animations and the palettes its forms set, for the
// items the test stage drops (coin, medal, three jewels, letter); every other
// animation number the forms name plays a twinkle, so no item ends early.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdisc/lib/objbank.h"

namespace demodisc {

constexpr int kItemBank = 3;

struct DemoItemBank {
  std::vector<mkdisc::Tile4> tiles;  // tile 0 empty
  std::vector<mkdisc::CompositionCell> cells;
  std::vector<std::string> animations;  // scripts by animation number
  std::vector<std::string> palettes;    // Palette_Bank_Table rows
};

DemoItemBank makeItemBank();

}  // namespace demodisc

// The items' object bank (bank 3) of the demo disc, drawn from arithmetic
// alone: its tiles, cells, animations and the palettes its forms set, for the
// items the test stage drops (coin, medal, three jewels, letter); every other
// animation number the forms name plays a twinkle, so no item ends early.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mkdisc/lib/objbank.h"

namespace demodisc {

constexpr int kItemBank = 3;

// A drawn bank: its tiles, cells, animations by number and the palettes its
// art is drawn for.
struct DrawnBank {
  std::vector<mkdisc::Tile4> tiles;  // tile 0 empty
  std::vector<mkdisc::CompositionCell> cells;
  std::vector<std::string> animations;  // scripts by animation number
  std::vector<std::string> palettes;    // Palette_Bank_Table rows
  std::vector<std::string> hitDefs;     // its damage-box sets, Hit_Def_Table rows
};

DrawnBank makeItemBank();

// A tile from a painter giving the colour index of texel (x, y), y down.
mkdisc::Tile4 paintTile(const std::function<int(double x, double y)>& paint);
// A palette row: colour 0 clear, then the given colours (r, g, b in turn),
// black for the rest.
std::string paletteRow(int bank, int number, const std::vector<int>& rgb);
// The same palette's 16 colours.
std::array<uint16_t, 16> paletteColours(const std::vector<int>& rgb);

}  // namespace demodisc

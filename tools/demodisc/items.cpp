// The demo disc's items bank (bank 3).
#include "tools/demodisc/items.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace demodisc {

namespace {

// The animation numbers the forms name in bank 3 run up to 171.
constexpr int kAnimations = 172;

// Palette 940's indices: 1 outline, 2-5 gold from dark to light, 6-7 red,
// 8-10 paper. Palette 208's: 1 outline, 2-5 blue, 6-9 red, 10-13 yellow, 14
// the sparkle.
// A coin seen turning: an ellipse of half-width w, lit from the top left.
mkdisc::Tile4 coin(double w) {
  return paintTile([w](double x, double y) {
    const double dx = (x - 8) / w, dy = (y - 9) / 6.5;
    // Scaling by the half-width makes e = 1 the rim whatever w is, so one test serves the whole
    // turn.
    const double e = dx * dx + dy * dy;
    if (e > 1) return 0;
    // A coin seen almost edge-on has no room for shading and is drawn in the outline colour alone.
    if (e > 0.7 || w < 1.5) return 1;
    return dx + dy < -0.6 ? 5 : dx + dy < 0 ? 4 : e < 0.25 ? 3 : 2;
  });
}

mkdisc::Tile4 medal(bool shine) {
  return paintTile([shine](double x, double y) {
    // Tested before the disc so that the ribbon's end covers the disc's top, which starts at y =
    // 5.
    if (y < 6 && std::abs(x - 8) < 4 - y / 3) return x < 8 ? 6 : 7;  // the ribbon
    const double dx = x - 8, dy = y - 10.5;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d > 5.5) return 0;
    if (d > 4.6) return 1;
    // The shine is a diagonal band through the centre, tested after the rim so that the outline
    // stays whole.
    if (shine && std::abs(dx + dy) < 1.2) return 5;
    return d < 2.5 ? 4 : 3;
  });
}

// A cut jewel in ramp base..base + 3 (dark to light).
mkdisc::Tile4 jewel(int base, bool sparkle) {
  return paintTile([base, sparkle](double x, double y) {
    const double dx = std::abs(x - 8), top = 5, middle = 8, bottom = 14;
    if (y < top || y > bottom) return 0;
    // Both slopes meet at a half-width of 7 at the middle: it widens from 3 at the top, then
    // narrows to a point at the bottom.
    const double half = y < middle ? 3 + (y - top) * 4 / (middle - top) : 7 * (bottom - y) / (bottom - middle);
    if (dx > half) return 0;
    if (dx > half - 1) return 1;
    // The sparkle is index 14 whatever the base, so a ramp may start no higher than 10 or it would
    // run into it.
    if (sparkle && std::abs(x - 6) < 1 && std::abs(y - 7) < 2.5) return 14;
    if (y < middle) return x < 8 ? base + 3 : base + 2;
    return x < 8 ? base + 1 : base;
  });
}

mkdisc::Tile4 letter() {
  return paintTile([](double x, double y) {
    if (x < 2 || x > 14 || y < 5 || y > 14) return 0;
    if (x < 3 || x > 13 || y < 6 || y > 13) return 1;
    if (std::abs((y - 6) - std::abs(x - 8) * 0.7) < 0.6 && y < 11) return 10;  // the flap
    return y > 11 ? 9 : 8;
  });
}

mkdisc::Tile4 star(double size) {
  return paintTile([size](double x, double y) {
    const double dx = std::abs(x - 8), dy = std::abs(y - 10);
    // The product bound pinches the shape into four thin arms and the sum bound cuts them off, at
    // 3.75 texels for size 1.5.
    if (dx * dy > size || dx + dy > 2.5 * size) return 0;
    return dx + dy < size ? 5 : 4;
  });
}

// Each pair is a cell number and its wait; dy shifts every second frame. Frames {12, 24} twice
// with dy 1 give "loop 0 cell 4 12 0 0 wait 24 cell 4 12 0 1 wait 24 next".
std::string loop(const std::vector<std::pair<int, int>>& frames, int dy = 0) {
  std::string script = "loop 0";
  for (size_t k = 0; k < frames.size(); ++k)
    script += " cell 4 " + std::to_string(frames[k].first) + " 0 " + std::to_string(k % 2 ? dy : 0) + " wait " +
              std::to_string(frames[k].second);
  return script + " next";
}

}  // namespace

mkdisc::Tile4 paintTile(const std::function<int(double x, double y)>& paint) {
  mkdisc::Tile4 t(mkdisc::kTile4Side * mkdisc::kTile4Side, 0);
  for (int y = 0; y < mkdisc::kTile4Side; ++y)
    for (int x = 0; x < mkdisc::kTile4Side; ++x)
      t[y * mkdisc::kTile4Side + x] = static_cast<uint8_t>(paint(x + 0.5, y + 0.5));
  return t;
}

std::array<uint16_t, 16> paletteColours(const std::vector<int>& rgb) {
  std::array<uint16_t, 16> colours{};
  for (size_t i = 0; i < 15; ++i) {
    int color = 0x8000;
    // Each component loses its low three bits and must lie in 0 to 255, or it would spill into its
    // neighbour: 72, 40, 16 becomes 0xA4A2. A missing or incomplete triple leaves 0x8000, black
    // but distinct from the clear 0x0000.
    if (3 * i + 2 < rgb.size()) color |= (rgb[3 * i] >> 3) << 10 | (rgb[3 * i + 1] >> 3) << 5 | rgb[3 * i + 2] >> 3;
    colours[i + 1] = static_cast<uint16_t>(color);
  }
  return colours;
}

std::string paletteRow(int bank, int number, const std::vector<int>& rgb) {
  std::string row = std::to_string(bank) + " " + std::to_string(number) + " 0x0000";
  const std::array<uint16_t, 16> colours = paletteColours(rgb);
  // Starts at 1 because the row's opening text already holds colour 0.
  for (size_t i = 1; i < colours.size(); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, " 0x%04X", colours[i]);
    row += text;
  }
  return row;
}

DrawnBank makeItemBank() {
  DrawnBank bank;
  // The order matters: the loops below name cells, one less than the tile's index here. Coins are
  // cells 0-3, the medal 4-5, the jewels 6-11, the letter 12 and the stars 13-14, so a tile put in
  // between shifts every later number.
  bank.tiles = {
      mkdisc::Tile4(256, 0), coin(6.5),       coin(4.5),      coin(2.5),       coin(1),        medal(false),
      medal(true),           jewel(2, false), jewel(2, true), jewel(6, false), jewel(6, true), jewel(10, false),
      jewel(10, true),       letter(),        star(1.5),      star(2.5)};
  // Cell n shows tile n + 1, standing on the item's position.
  for (uint16_t n = 1; n < bank.tiles.size(); ++n)
    bank.cells.push_back({0, {mkdisc::CompositionPart{-8, -16, 1, 1, {n}}}});
  const std::string twinkle = loop({{13, 8}, {14, 8}});
  // Fills every slot first; the assignments below then replace single ones, and would be lost if
  // made before this.
  bank.animations.assign(kAnimations, twinkle);
  // The coin narrows from 6.5 to 1 and widens again, leaving out a second full face because the
  // loop's restart supplies it; one turn waits 22 units.
  bank.animations[2] = loop({{0, 5}, {1, 4}, {2, 3}, {3, 3}, {2, 3}, {1, 4}});  // the coin
  bank.animations[14] = loop({{4, 24}, {5, 6}});                                // the medal
  bank.animations[65] = loop({{6, 30}, {7, 6}});                                // the jewels
  bank.animations[69] = loop({{8, 30}, {9, 6}});
  bank.animations[73] = loop({{10, 30}, {11, 6}});
  bank.animations[38] = loop({{12, 24}, {12, 24}}, 1);  // the letter, rocking
  // Palette 940 (bank 1, 428) and palette 208 (bank 0).
  bank.palettes.push_back(
      paletteRow(1, 940 - 512, {72,  40, 16, 176, 120, 24, 224, 168, 40,  248, 208, 80,  255, 248, 176,
                                160, 24, 32, 224, 56,  56, 248, 248, 240, 200, 200, 216, 96,  112, 160}));
  // Fourteen colours cover the outline, three ramps of four and the sparkle, leaving only index 15
  // black.
  bank.palettes.push_back(paletteRow(
      0, 208, {24,  24, 48, 32,  64,  160, 48,  104, 208, 88,  152, 240, 152, 200, 255, 128, 16,  24,  184, 32,  40,
               232, 72, 72, 255, 144, 144, 160, 120, 8,   216, 176, 24,  248, 216, 64,  255, 248, 160, 255, 255, 255}));
  return bank;
}

}  // namespace demodisc

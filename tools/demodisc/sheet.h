// The index pictures the drawn banks are cut from, and the small helpers
// every drawn bank uses: cells, frame runs and palette ramps.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/demodisc/glyphs.h"
#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kSide = mkdisc::kTile4Side;

// An index picture of whole tiles, cut into a bank's tiles and cells.
class Sheet {
 public:
  Sheet(int columns, int rows) : w_(columns * kSide), h_(rows * kSide), px_(static_cast<size_t>(w_ * h_), 0) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void put(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<size_t>(y * w_ + x)] = static_cast<uint8_t>(index);
  }
  int at(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_ ? px_[static_cast<size_t>(y * w_ + x)] : 0; }
  void paint(const std::function<int(double x, double y)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (const int i = f(x + 0.5, y + 0.5)) put(x, y, i);
  }
  // Text in the 5 x 7 font, each font pixel s texels, the strokes shaded top
  // to bottom from `light` down by `fall`, with a dark rim round them.
  void text(int x, int y, const std::string& s, int sx, int sy, int light, int fall) {
    Sheet mask(w_ / kSide, h_ / kSide);
    forEachFontPixel(s, [&](int fx, int fy) {
      for (int v = 0; v < sy; ++v)
        for (int u = 0; u < sx; ++u) mask.put(x + fx * sx + u, y + fy * sy + v, 1);
    });
    for (int ty = 0; ty < h_; ++ty)
      for (int tx = 0; tx < w_; ++tx) {
        if (mask.at(tx, ty)) {
          put(tx, ty, std::max(2, light - fall * (ty - y) / std::max(1, 7 * sy)));
          continue;
        }
        for (int d = 0; d < 4; ++d)
          if (mask.at(tx + (d == 0) - (d == 1), ty + (d == 2) - (d == 3))) put(tx, ty, 1);
      }
  }
  static int textWidth(const std::string& s, int sx) { return static_cast<int>(s.size()) * 6 * sx - sx; }

  // Appends the sheet's tiles to the bank (empty ones are tile 0, repeated
  // ones kept once) and returns one part of them at (x, y).
  mkdisc::CompositionPart part(DrawnBank& bank, int16_t x, int16_t y) const {
    mkdisc::CompositionPart p{x, y, static_cast<uint8_t>(w_ / kSide), static_cast<uint8_t>(h_ / kSide), {}};
    for (int c = 0; c < w_ / kSide; ++c)
      for (int r = 0; r < h_ / kSide; ++r) {
        mkdisc::Tile4 t(kSide * kSide);
        bool empty = true;
        for (int v = 0; v < kSide; ++v)
          for (int u = 0; u < kSide; ++u) {
            t[static_cast<size_t>(v * kSide + u)] = static_cast<uint8_t>(at(c * kSide + u, r * kSide + v));
            empty = empty && t[static_cast<size_t>(v * kSide + u)] == 0;
          }
        if (empty) {
          p.tiles.push_back(0);
          continue;
        }
        const auto found = std::find(bank.tiles.begin() + 1, bank.tiles.end(), t);
        p.tiles.push_back(static_cast<uint16_t>(found - bank.tiles.begin()));
        if (found == bank.tiles.end()) bank.tiles.push_back(t);
      }
    return p;
  }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// Cell `n` of the bank, made of the parts given (the cells before it that no
// one has drawn stay empty).
inline void setCell(DrawnBank& bank, size_t n, std::vector<mkdisc::CompositionPart> parts, uint8_t flags = 0) {
  if (bank.cells.size() <= n) bank.cells.resize(n + 1);
  bank.cells[n] = {flags, std::move(parts)};
}

// A new cell of the bank: the sheet at (x, y) from the cell's origin.
inline int addCell(DrawnBank& bank, const Sheet& s, int16_t x, int16_t y) {
  const size_t cell = bank.cells.size();
  setCell(bank, cell, {s.part(bank, x, y)});
  return static_cast<int>(cell);
}

inline DrawnBank emptyBank() {
  DrawnBank bank;
  bank.tiles.push_back(mkdisc::Tile4(kSide * kSide, 0));
  return bank;
}

inline std::string frames(const std::vector<std::pair<int, int>>& cells, bool loop) {
  std::string s = loop ? "loop 0" : "";
  for (const auto& [cell, wait] : cells)
    s.append(s.empty() ? "" : " ").append("cell 4 " + std::to_string(cell) + " 0 0 wait " + std::to_string(wait));
  return s + (loop ? " next" : " end");
}

// A ramp of one colour from dark to light (r, g, b in turn), and the same as
// a palette row.
inline std::vector<int> rampRgb(int r, int g, int b) {
  std::vector<int> rgb;
  for (int i = 1; i < 16; ++i) {
    const double t = 0.15 + 0.85 * i / 15.0, white = i > 11 ? (i - 11) / 5.0 : 0;
    for (int c : {r, g, b}) rgb.push_back(std::min(255, static_cast<int>(c * t + (255 - c * t) * white)));
  }
  return rgb;
}
inline std::string ramp(int bank, int number, int r, int g, int b) {
  return paletteRow(bank, number, rampRgb(r, g, b));
}

}  // namespace demodisc

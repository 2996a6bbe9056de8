// What the tests see of the drawn banks: their scripts' events in time, and
// a sheet of their frames to look at (slots of a fixed size on grey, each
// frame in a palette row's colours, its origin a little above the slot's
// foot).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/anim_calls.h"
#include "tools/demodisc/items.h"

namespace demodisc_test {

// A script's events with the units at which they happen; the cells it shows
// are left out, so two scripts that differ only in their frames agree.
inline std::vector<std::string> timeline(const std::string& script) {
  std::istringstream in(script);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  std::vector<std::string> events;
  int units = 0;
  auto event = [&](size_t from, size_t count) {
    std::string e = std::to_string(units) + ":";
    for (size_t k = from; k < from + count && k < t.size(); ++k) e += " " + t[k];
    events.push_back(e);
  };
  for (size_t i = 0; i < t.size();) {
    const std::string& w = t[i];
    if (w == "cell") {
      i += 5;
    } else if (w == "wait") {
      units += std::stoi(t[i + 1]);
      i += 2;
    } else if (w == "call") {
      const int bytes = Anim_call_operand_bytes(static_cast<uint32_t>(std::stoi(t[i + 1])));
      event(i, 2 + static_cast<size_t>(bytes));
      i += 2 + static_cast<size_t>(bytes);
    } else if (w == "pick") {
      event(i, 3);
      i += 3;
    } else if (w == "switch") {
      const size_t rows = static_cast<size_t>(std::stoi(t[i + 2]));
      event(i, 3 + 2 * rows);
      i += 3 + 2 * rows;
    } else {
      static const std::map<std::string, size_t> operands = {{"set8", 2}, {"set16", 2},  {"set32", 2}, {"hitbox", 1},
                                                             {"loop", 1}, {"branch", 3}, {"goto", 1},  {"dec", 1}};
      const auto o = operands.find(w);
      const size_t n = o == operands.end() ? 0 : o->second;
      event(i, 1 + n);
      i += 1 + n;
    }
  }
  events.push_back(std::to_string(units) + ": (length)");
  return events;
}

// The cells an animation's script shows, in order.
inline std::vector<int> cellsOf(const std::string& script) {
  std::istringstream in(script);
  std::vector<int> cells;
  std::string w, sel, cell;
  while (in >> w)
    if (w == "cell" && in >> sel >> cell) cells.push_back(std::stoi(cell));
  return cells;
}

// The cells of some animations, each shown once, at most `most` of them.
inline std::vector<int> shown(const demodisc::DrawnBank& bank, const std::vector<int>& animations, size_t most) {
  std::vector<int> cells;
  for (int a : animations)
    for (int c : cellsOf(bank.animations.at(static_cast<size_t>(a))))
      if (cells.size() < most && std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
  return cells;
}

// A 15-bit colour as 0x00BBGGRR.
inline uint32_t colourOf(int v) {
  auto ch = [&](int shift) { return static_cast<uint32_t>(((v >> shift) & 31) * 255 / 31); };
  return ch(0) << 16 | ch(5) << 8 | ch(10);
}

// A palette row's colours.
inline std::vector<uint32_t> palette(const std::string& row) {
  std::istringstream in(row);
  int bank = 0, number = 0;
  in >> bank >> number;
  std::vector<uint32_t> colours;
  for (std::string c; in >> c;) colours.push_back(colourOf(std::stoi(c, nullptr, 0)));
  return colours;
}

// A run-time palette's colours.
inline std::vector<uint32_t> palette(const std::array<uint16_t, 16>& row) {
  std::vector<uint32_t> colours;
  for (uint16_t v : row) colours.push_back(colourOf(v));
  return colours;
}

class FrameSheet {
 public:
  FrameSheet(int columns, int rows, int cell = 64)
      : cell_(cell),
        columns_(columns),
        rows_(rows),
        pixels_(static_cast<size_t>(cell * columns * cell * rows), 0x606060) {}

  int width() const { return cell_ * columns_; }
  int height() const { return cell_ * rows_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  int slot = 0;   // the next slot, row by row
  int lift = 4;   // the origin this far above a slot's foot
  int shift = 0;  // and this far right of its middle
  void row(int r) { slot = r * columns_; }

  // The cells, one slot each.
  void draw(const demodisc::DrawnBank& bank, const std::vector<uint32_t>& colours, const std::vector<int>& cells) {
    for (int c : cells) {
      const int ox = (slot % columns_) * cell_ + cell_ / 2 - 4 + shift, oy = (slot / columns_) * cell_ + cell_ - lift;
      ++slot;
      for (const auto& part : bank.cells.at(static_cast<size_t>(c)).parts)
        for (int col = 0; col < part.columns; ++col)
          for (int r = 0; r < part.rows; ++r) {
            const auto& tile = bank.tiles.at(part.tiles.at(static_cast<size_t>(col * part.rows + r)));
            for (int v = 0; v < 16; ++v)
              for (int u = 0; u < 16; ++u) {
                const int index = tile[static_cast<size_t>(v * 16 + u)];
                const int x = ox + part.x + col * 16 + u, y = oy + part.y + r * 16 + v;
                if (index && x >= 0 && y >= 0 && x < width() && y < height())
                  pixels_[static_cast<size_t>(y * width() + x)] = colours.at(static_cast<size_t>(index));
              }
          }
    }
  }

 private:
  int cell_, columns_, rows_;
  std::vector<uint32_t> pixels_;
};

}  // namespace demodisc_test

// Looking at drawn banks in tests: timelines, cells, palettes, frame sheets.
#include "tests/tools/demodisc/bank_view.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "game/data/anim_calls.h"

namespace demodisc_test {

// Reads animation scripts as whitespace-separated words and draws the cells they show. One path
// turns a script into a list of events stamped with the units waited so far; the other goes from
// script to cell numbers, palette row to colours, and both into a sheet of pixels. The sheet keeps
// a running slot, so successive draws follow one another until the caller moves it.
std::vector<std::string> timeline(const std::string& script) {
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
      // The number of operands depends on the routine called, one word for each byte, so the
      // routine number has to be read before the next word can be found.
      const int bytes = Anim_call_operand_bytes(static_cast<uint32_t>(std::stoi(t[i + 1])));
      event(i, 2 + static_cast<size_t>(bytes));
      i += 2 + static_cast<size_t>(bytes);
    } else if (w == "pick") {
      // Only the pick and its two operands are the event; the cells after it are then skipped like
      // other cells.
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
      // A word not in the table, such as "end" or "next", is an event without operands.
      const size_t n = o == operands.end() ? 0 : o->second;
      event(i, 1 + n);
      i += 1 + n;
    }
  }
  events.push_back(std::to_string(units) + ": (length)");
  return events;
}

std::vector<int> cellsOf(const std::string& script) {
  std::istringstream in(script);
  std::vector<int> cells;
  std::string w, sel, cell;
  while (in >> w)
    if (w == "cell" && in >> sel >> cell) cells.push_back(std::stoi(cell));
  return cells;
}

namespace {
// Widens three five-bit channels to eight bits, the lowest going to the top byte: 31 gives
// 0xFF0000.
uint32_t colourOf(int v) {
  auto ch = [&](int shift) { return static_cast<uint32_t>(((v >> shift) & 31) * 255 / 31); };
  return ch(0) << 16 | ch(5) << 8 | ch(10);
}
}  // namespace

std::vector<uint32_t> paletteOf(const std::string& row) {
  std::istringstream in(row);
  int bank = 0, number = 0;
  in >> bank >> number;
  std::vector<uint32_t> colours;
  for (std::string c; in >> c;) colours.push_back(colourOf(std::stoi(c, nullptr, 0)));
  return colours;
}

std::vector<uint32_t> paletteOf(const std::array<uint16_t, 16>& row) {
  std::vector<uint32_t> colours;
  for (uint16_t c : row) colours.push_back(colourOf(c));
  return colours;
}

FrameSheet::FrameSheet(int rows)
    : pixels(static_cast<size_t>(kCell * kColumns * kCell * rows), 0x606060), rows_(rows) {}

void FrameSheet::draw(const demodisc::DrawnBank& bank, const std::vector<uint32_t>& colours,
                      const std::vector<int>& cells) {
  for (int c : cells) {
    // Slot 17 with a lift of 4 is column 1, row 1, so its origin is x 92, y 124.
    const int ox = (slot % kColumns) * kCell + kCell / 2 - 4, oy = (slot / kColumns) * kCell + kCell - lift;
    ++slot;
    for (const auto& part : bank.cells.at(static_cast<size_t>(c)).parts)
      for (int col = 0; col < part.columns; ++col)
        for (int r = 0; r < part.rows; ++r) {
          // Tiles run down each column first: in a part of 3 rows, column 1 starts at tile 3.
          const auto& tile = bank.tiles.at(part.tiles.at(static_cast<size_t>(col * part.rows + r)));
          for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) {
              const int index = tile[static_cast<size_t>(v * 16 + u)];
              const int x = ox + part.x + col * 16 + u, y = oy + part.y + r * 16 + v;
              // Index 0 is transparent, and pixels off the sheet are dropped, but a large cell can
              // spill into neighbouring slots.
              if (index && x >= 0 && y >= 0 && x < width() && y < height())
                pixels[static_cast<size_t>(y * width() + x)] = colours.at(static_cast<size_t>(index));
            }
        }
  }
}

// Keeps first-seen order, and the limit spans all the animations together: cells 3, 4, 3, 5 with a
// limit of 2 give 3, 4.
std::vector<int> shown(const demodisc::DrawnBank& bank, const std::vector<int>& animations, size_t most) {
  std::vector<int> cells;
  for (int a : animations)
    for (int c : cellsOf(bank.animations.at(static_cast<size_t>(a))))
      if (cells.size() < most && std::find(cells.begin(), cells.end(), c) == cells.end()) cells.push_back(c);
  return cells;
}

}  // namespace demodisc_test

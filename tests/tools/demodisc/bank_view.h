// Looking at drawn banks in tests: a script's events without its frames, the
// cells it shows, a palette row's colours, and a sheet of frames to view.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demodisc/bank_art.h"

namespace demodisc_test {

// A script's events with the units at which they happen; the cells it shows
// are left out, so two scripts that differ only in their frames agree.
std::vector<std::string> timeline(const std::string& script);

// The cells an animation's script shows, in order.
std::vector<int> cellsOf(const std::string& script);

// A palette row ("bank number colour...") as 0x00BBGGRR colours.
std::vector<uint32_t> paletteOf(const std::string& row);
// A run-time palette's colours, the same way.
std::vector<uint32_t> paletteOf(const std::array<uint16_t, 16>& row);

// A sheet of 64 x 64 slots on grey, filled in reading order; each frame is
// drawn with its origin `lift` above its slot's foot.
class FrameSheet {
 public:
  static constexpr int kCell = 64, kColumns = 16;
  explicit FrameSheet(int rows);
  // The cells, a slot each.
  void draw(const demodisc::DrawnBank& bank, const std::vector<uint32_t>& colours, const std::vector<int>& cells);
  // Moves to the start of a row of slots.
  void row(int n) { slot = n * kColumns; }
  int slot = 0, lift = 4;
  std::vector<uint32_t> pixels;
  int width() const { return kCell * kColumns; }
  int height() const { return kCell * rows_; }

 private:
  int rows_;
};

// The cells of some animations, each shown once, at most `most`.
std::vector<int> shown(const demodisc::DrawnBank& bank, const std::vector<int>& animations, size_t most);

}  // namespace demodisc_test

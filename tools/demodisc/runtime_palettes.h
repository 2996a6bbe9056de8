// The mission's run-time palettes (numbers 4096 and up, banks 8-10, which the
// game loads from the loose files "obj_pal01.dat" to "obj_pal03.dat"): the
// colours of the drawn banks that the game's objects set by those numbers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demodisc {

struct RuntimePalette {
  int number;  // bank x 512 + index, bank 8-10
  std::array<uint16_t, 16> colours;
};

std::vector<RuntimePalette> missionRuntimePalettes();

// The disc description with its palette files' blocks given these palettes
// (each file grown to hold them; the colours it had elsewhere kept).
std::string withRuntimePalettes(const std::string& description, const std::vector<RuntimePalette>& palettes);

}  // namespace demodisc

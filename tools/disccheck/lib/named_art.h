// The demo mission's own rules (disccheck --mission): every animation the
// built objects play exists and draws a cell of its bank, every routine a
// script calls is one the game registers, and every palette the built objects
// set shows colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace disccheck {

// A bank and the animations of it that the built objects play.
struct NamedAnimations {
  int bank;
  std::vector<int> animations;
};
const std::vector<NamedAnimations>& namedAnimations();
// The palettes (number = bank × 512 + index: constant banks 0-5, run-time
// banks 8-10) the built objects set.
const std::vector<int>& namedPalettes();

// The faults of these rules on the loaded program data, the disc's
// composition pack ("cmp_all.pak") and its run-time palette files (banks 8,
// 9, 10 in turn: "obj_pal01.dat" ...); `checked` counts what was looked at.
std::vector<std::string> checkNamedArt(const std::vector<uint8_t>& compositionPack,
                                       const std::vector<std::vector<uint8_t>>& runtimePalettes, int* checked);

}  // namespace disccheck

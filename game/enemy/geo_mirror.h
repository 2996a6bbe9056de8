// The solid shapes of the enemies that players stand on or are blocked by,
// written once for a task facing -x; the +x form is made from it at compile
// time: the columns reversed, each cell's shape mirrored (the 45-degree
// slopes 60 and 61 trade places, so do the half-height slopes 32 and 33).
// The +x form's column offset is the one the family's design gives (it is
// not always the mirror of the -x offset).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "game/world/map_cell.h"

namespace enemy {

constexpr uint8_t Geo_mirror_cell(uint8_t code) {
  switch (code) {
    case 60: return 61;
    case 61: return 60;
    case 32: return 33;
    case 33: return 32;
    default: return code;
  }
}

// Cells top row first, W per row.
template <int W, int H>
constexpr std::array<uint8_t, static_cast<size_t>(W) * H> Geo_mirror(
    const std::array<uint8_t, static_cast<size_t>(W) * H>& cells) {
  std::array<uint8_t, static_cast<size_t>(W) * H> out{};
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) out[r * W + c] = Geo_mirror_cell(cells[r * W + (W - 1 - c)]);
  return out;
}

// Both forms as GEO_MAPs over cells of their own (the terrain may dig them).
// Make it constinit at namespace scope: the maps point into the object.
template <int W, int H>
struct Geo_shape {
  using Cells = std::array<uint8_t, static_cast<size_t>(W) * H>;
  Cells minusCells;
  Cells plusCells;
  GEO_MAP minus;
  GEO_MAP plus;

  constexpr Geo_shape(const Cells& cells, int16_t x0, int16_t y0, int16_t plusX0, uint16_t high)
      : minusCells(cells),
        plusCells(Geo_mirror<W, H>(cells)),
        minus{x0, y0, W, H, high, minusCells.data()},
        plus{plusX0, y0, W, H, high, plusCells.data()} {}
  Geo_shape(const Geo_shape&) = delete;
  Geo_shape& operator=(const Geo_shape&) = delete;

  // The form for the task's facing (flip x set: +x).
  GEO_MAP* facing(bool plusX) { return plusX ? &plus : &minus; }
};

}  // namespace enemy

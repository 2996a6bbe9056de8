// Object bank writers: compositions (a bank's sprite cells), the offset-table
// pack "cmp_all.pak", and the 4-bit twiddled textures the object stream and
// the "pvr_" files carry, from tiles or from a paletted PNG.
//
// A composition (little-endian): four header words (word 0 the cell count,
// the others 0), one word per cell holding the cell's offset from the start,
// then the cells: part count, texture flags, then per part x, y (signed
// 16-bit), columns, rows (bytes) and columns x rows tile numbers (16-bit, 0 =
// none), column by column.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mkdisc {

struct CompositionPart {
  int16_t x = 0, y = 0;
  uint8_t columns = 0, rows = 0;
  std::vector<uint16_t> tiles;  // columns x rows, column by column
};
struct CompositionCell {
  uint8_t textureFlags = 0;  // bit 0 mirror the tiles in x, bit 1 in y
  std::vector<CompositionPart> parts;
};

// Throws std::invalid_argument for a part whose tiles are not columns x rows
// or a cell of more than 255 parts.
std::vector<uint8_t> writeComposition(const std::vector<CompositionCell>& cells);

// The pack: 12 zero bytes, the entry count n, n + 1 offsets from the start
// (0 for an absent entry; the last marks the end), the entries' bytes.
std::vector<uint8_t> writeOffsetPack(const std::vector<std::optional<std::vector<uint8_t>>>& entries);

// A tile: 16 x 16 indices 0-15 in row order.
using Tile4 = std::vector<uint8_t>;
constexpr int kTile4Side = 16;

// Textures of 64 x 64 (the object areas): tile n is tile number n of the
// bank; 16 tiles a texture of 2,048 bytes, row by row of 4 tiles, each tile
// twiddled by itself. The count is padded to whole textures.
std::vector<uint8_t> writeBankTexture4(const std::vector<Tile4>& tiles);
// Pages of 256 x 256 (the grouped banks): tile n is column n & 15, row
// (n >> 4) & 15 of page n >> 8; each page twiddled whole, in the block order
// the loader's untwiddle undoes. The count is padded to whole pages.
std::vector<uint8_t> writeGroupTexture4(const std::vector<Tile4>& tiles);

// The tiles of a palette PNG (at most 16 colours; indices 0-15), 16 x 16 each,
// row by row from the top left. Throws std::runtime_error naming the file for
// anything else.
std::vector<Tile4> tilesFromPng(const std::string& path);

// The banks' numbers, codes and file names, one bank a line.
std::string bankListing();

}  // namespace mkdisc

// Writing compositions, the offset-table pack and the 4-bit bank textures.
#include "tools/mkdisc/lib/objbank.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "game/common/le.h"
#include "game/data/objset.h"
#include "tools/mkdisc/lib/pvr.h"

namespace mkdisc {

namespace {

// Turns sprite cells, ready-made entries and 4-bit tiles into the bytes of bank files, and cuts a
// palette PNG into tiles for the texture writers. Compositions and packs are built alike: a table
// of zero words is reserved, the bodies are appended, and each body's offset is patched into its
// slot once known. The two texture writers check each tile's size and values, then twiddle, one
// tile by tile and the other a page at a time. tilesFromPng gives tiles in the row order both
// expect.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}

constexpr int kGroupSide = 256;
// Bytes of one 16 x 16 tile at 4 bits a texel.
constexpr size_t kBlock = 128;

// Where the loader's untwiddle puts block k of a 256-block group.
uint32_t groupBlock(uint32_t k) {
  // Spreads the low four bits of k over bits 1, 3, 5 and 7 and the high four over bits 0, 2, 4 and
  // 6. No two k share a result: 1 gives 2, 16 gives 1 and 18 gives 9.
  return ((k >> 3 & 1) << 7) | ((k >> 7 & 1) << 6) | ((k >> 2 & 1) << 5) | ((k >> 6 & 1) << 4) | ((k >> 1 & 1) << 3) |
         ((k >> 5 & 1) << 2) | ((k & 1) << 1) | (k >> 4 & 1);
}

void checkTile(const Tile4& tile) {
  if (tile.size() != kTile4Side * kTile4Side) throw std::invalid_argument("a tile holds 256 texels");
  for (uint8_t t : tile)
    if (t > 15) throw std::invalid_argument("a 4-bit texel of " + std::to_string(t));
}

}  // namespace

std::vector<uint8_t> writeComposition(const std::vector<CompositionCell>& cells) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(cells.size()));
  for (int i = 0; i < 3; ++i) put32(out, 0);
  const size_t table = out.size();
  // With two cells the table covers bytes 16 to 23 and the first cell starts at 24.
  out.resize(table + 4 * cells.size());
  for (size_t c = 0; c < cells.size(); ++c) {
    const CompositionCell& cell = cells[c];
    if (cell.parts.size() > 255) throw std::invalid_argument("a cell of more than 255 parts");
    // The address is taken afresh for each cell, since appending can move the buffer; table is an
    // index for the same reason.
    Le_put32(out.data() + table + 4 * c, static_cast<uint32_t>(out.size()));
    out.push_back(static_cast<uint8_t>(cell.parts.size()));
    out.push_back(cell.textureFlags);
    for (const CompositionPart& p : cell.parts) {
      // The file holds no tile count of its own, just columns and rows, so a mismatch would
      // misplace everything after this part.
      if (p.tiles.size() != size_t{p.columns} * p.rows)
        throw std::invalid_argument("a part of " + std::to_string(p.columns) + " x " + std::to_string(p.rows) +
                                    " tiles lists " + std::to_string(p.tiles.size()));
      put16(out, static_cast<uint16_t>(p.x));
      put16(out, static_cast<uint16_t>(p.y));
      out.push_back(p.columns);
      out.push_back(p.rows);
      for (uint16_t t : p.tiles) put16(out, t);
    }
  }
  return out;
}

std::vector<uint8_t> writeOffsetPack(const std::vector<std::optional<std::vector<uint8_t>>>& entries) {
  const size_t n = entries.size();
  std::vector<uint8_t> out(12, 0);
  put32(out, static_cast<uint32_t>(n));
  const size_t table = out.size();
  out.resize(table + 4 * (n + 1));
  for (size_t i = 0; i < n; ++i) {
    // An absent entry keeps the 0 that resize put in its slot. An entry that is present but empty
    // gets a real offset, the same as the one after it.
    if (!entries[i]) continue;
    Le_put32(out.data() + table + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), entries[i]->begin(), entries[i]->end());
  }
  // The extra slot holds the total size, which ends the last entry. Entries of 5 and 3 bytes give
  // the offsets 28, 33 and 36.
  Le_put32(out.data() + table + 4 * n, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint8_t> writeBankTexture4(const std::vector<Tile4>& tiles) {
  // Rounds up: 17 tiles need two textures, and the 15 places left over stay zero.
  const size_t textures = (tiles.size() + 15) / 16;
  std::vector<uint8_t> out(textures * 2048, 0);
  for (size_t t = 0; t < tiles.size(); ++t) {
    checkTile(tiles[t]);
    const std::vector<uint8_t> twiddled = twiddle4Bit(tiles[t], kTile4Side, kTile4Side);
    // Tile 17 goes to byte 2,176, which is byte 128 of the second texture.
    std::copy(twiddled.begin(), twiddled.end(), out.begin() + static_cast<std::ptrdiff_t>(kBlock * t));
  }
  return out;
}

std::vector<uint8_t> writeGroupTexture4(const std::vector<Tile4>& tiles) {
  const size_t pages = (tiles.size() + 255) / 256;
  std::vector<uint8_t> out;
  for (size_t page = 0; page < pages; ++page) {
    // One byte per texel until twiddle4Bit packs the page. Places without a tile keep index 0.
    std::vector<uint8_t> image(kGroupSide * kGroupSide, 0);
    for (size_t n = 0; n < 256 && page * 256 + n < tiles.size(); ++n) {
      const Tile4& tile = tiles[page * 256 + n];
      checkTile(tile);
      // Tile 35 of a page is column 3, row 2, so its corner is x 48, y 32.
      const size_t x0 = 16 * (n & 15), y0 = 16 * ((n >> 4) & 15);
      for (int y = 0; y < kTile4Side; ++y)
        for (int x = 0; x < kTile4Side; ++x) image[(y0 + y) * kGroupSide + x0 + x] = tile[y * kTile4Side + x];
    }
    const std::vector<uint8_t> scratch = twiddle4Bit(image, kGroupSide, kGroupSide);
    for (uint32_t k = 0; k < 256; ++k) {
      // Output block k is taken from the place the loader will move block k to, so its reordering
      // restores the twiddled page.
      const auto from = scratch.begin() + static_cast<std::ptrdiff_t>(kBlock * groupBlock(k));
      out.insert(out.end(), from, from + kBlock);
    }
  }
  return out;
}

std::vector<Tile4> tilesFromPng(const std::string& path) {
  // Always throws, so no code after a call to it runs. The file handle closes itself on the way
  // out.
  auto fail = [&](const std::string& why) { throw std::runtime_error(path + ": " + why); };
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) fail("cannot read it");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures, since info is also null when png could not be made.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    fail("out of memory");
  }
  // Everything the read fills lies before the jump point.
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  std::string error;
  // libpng reports a read error by jumping back here with a nonzero result. Its structs have no
  // owner that frees them, so they are destroyed before fail throws.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fail("not a PNG it can read");
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  if (type != PNG_COLOR_TYPE_PALETTE) {
    // Refusals are kept as text and thrown after the structs are destroyed below.
    error = "a 4-bit texture is a palette PNG";
  } else if (width % kTile4Side || height % kTile4Side || width == 0 || height == 0 || width > 4096 || height > 4096) {
    error = "sides of whole 16-texel tiles, at most 4096";
  } else {
    // Spreads indices of 1, 2 or 4 bits to a byte each, which the rows of width bytes rely on.
    png_set_packing(png);
    png_read_update_info(png, info);
    pixels.resize(size_t{width} * height);
    rows.resize(height);
    // The row pointers point into pixels, so it must not be resized from here on.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{y} * width;
    png_read_image(png, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!error.empty()) fail(error);
  std::vector<Tile4> tiles;
  for (png_uint_32 ty = 0; ty < height / kTile4Side; ++ty)
    for (png_uint_32 tx = 0; tx < width / kTile4Side; ++tx) {
      Tile4 tile(kTile4Side * kTile4Side);
      for (int y = 0; y < kTile4Side; ++y)
        for (int x = 0; x < kTile4Side; ++x) {
          const uint8_t index = pixels[(size_t{ty} * kTile4Side + y) * width + tx * kTile4Side + x];
          // A palette PNG with 8-bit indices can pass the type check and still hold more than 16
          // colours, so each texel is tested.
          if (index > 15) fail("palette index " + std::to_string(index) + ": a 4-bit texture has 16 colours");
          tile[y * kTile4Side + x] = index;
        }
      tiles.push_back(std::move(tile));
    }
  return tiles;
}

std::string bankListing() {
  std::string out;
  for (int b = 0; b < kObjBanks; ++b) {
    // The row's place in the game's table is the bank number.
    const OBJECT_SET_ROW& r = Object_Set_Table[b];
    out += std::to_string(b) + " " + r.code + " " + r.textureFile + " " + r.compositionFile + "\n";
  }
  return out;
}

}  // namespace mkdisc

// Optimized texture writer (".tex" in "art"): a 32-byte header, the palette
// of the indexed formats, then every mip level's texels in the GE's layout,
// level 0 first, rows top to bottom, not swizzled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdisc {

struct TexImage {
  uint32_t format = 29;  // 29 8888, 30 5650, 31 4444, 32 DXT3, 33/34 8-bit, 35 4-bit, 36 5551
  int32_t width = 0;     // level 0
  int32_t height = 0;
  int32_t transparency = 0;      // 0, or 8 when some texels are transparent
  int32_t levels = 0;            // index of the last mip level
  int32_t word5 = 0, word6 = 0;  // carried with the texture, not interpreted
  std::vector<uint8_t> palette;  // 33/34: 1,024 bytes; 35: 64; others none (colours 0xAABBGGRR)
  std::vector<uint8_t> pixels;   // all levels back to back
};

struct TexLayout {
  static constexpr size_t kHeaderSize = 32;
  static constexpr size_t kMarkerAt = 0;
  static constexpr size_t kFormatAt = 4;
  static constexpr size_t kWidthAt = 8;
  static constexpr size_t kHeightAt = 12;
  static constexpr size_t kTransparencyAt = 16;
  static constexpr size_t kLevelsAt = 20;
};

// Palette bytes of a format (0 when it has none).
size_t texPaletteBytes(uint32_t format);
// Pixel bytes of all levels; throws std::invalid_argument for a format outside
// 29..36, or sizes that are not positive powers of two, or levels outside 0..7
// or past a 1 x 1 level.
size_t texPixelBytes(uint32_t format, int32_t width, int32_t height, int32_t levels);

// Throws std::invalid_argument as texPixelBytes does, and when the palette or
// the pixels are not exactly the sizes the header promises.
std::vector<uint8_t> writeTex(const TexImage& image);

// Texel packing from 0xAABBGGRR colours (red in the low byte).
uint16_t pack5650(uint32_t abgr);
uint16_t pack4444(uint32_t abgr);
uint16_t pack5551(uint32_t abgr);

// An image of the direct-colour formats (29, 30, 31, 32, 36) from level-0
// colours (width x height, 0xAABBGGRR); further levels are 2 x 2 box
// averages. DXT3 keeps each block's two extreme colours and 4-bit alpha.
TexImage texFromColors(uint32_t format, int32_t width, int32_t height, const std::vector<uint32_t>& colors,
                       int32_t levels = 0);
// An indexed image (33, 34: one byte per texel; 35: the low nibble first) from
// level-0 indices; further levels take every second texel of every second row.
TexImage texFromIndices(uint32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                        const std::vector<uint32_t>& palette, int32_t levels = 0);

}  // namespace mkdisc

// PVR texture and PVM archive writers, with a vector quantiser for the VQ
// data format. Texels are in twiddled (Morton) order: texel (x, y) of a
// texture lies at offset twiddle(y) | twiddle(x) << 1, twiddle spreading the
// bits of its argument to the even bit positions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdisc {

// Pixel formats (0 ARGB1555, 1 RGB565, 2 ARGB4444) and data formats.
constexpr int kPvrPixelFormats = 3;
constexpr int kPvrVq = 3;
constexpr int kPvr4Bit = 5;
constexpr size_t kPvrCodebookBytes = 2048;
constexpr int kPvrCodebookEntries = 256;

uint32_t pvrTwiddle(uint32_t i);

// Colours are 0xAARRGGBB. Packing truncates each channel to its field;
// expanding is what the game's decoder does (low bits zero, ARGB1555 alpha 0
// or 255, RGB565 alpha 255). Both throw std::invalid_argument for a pixel
// format outside 0..2.
uint16_t packPvrTexel(uint32_t argb, int pixelFormat);
uint32_t expandPvrTexel(uint16_t texel, int pixelFormat);

// VQ data: 256 codebook entries of four texels each (the 2 x 2 block in
// twiddled order: (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1)), then one
// index byte per block at the twiddled offset of the block. Sides are even,
// 2 to 2048.
struct VqStats {
  size_t distinctBlocks = 0;
  bool exact = false;  // every block is in the codebook as it is
  int rounds = 0;      // refinement rounds run when it is not
};
// Quantises the colours (width x height, rows top to bottom) to the pixel
// format and chooses the codebook: the blocks themselves when there are at
// most 256 different ones, else a refinement of the most frequent ones by
// nearest-entry assignment and averaging. Deterministic.
std::vector<uint8_t> encodeVq(const std::vector<uint32_t>& colors, int width, int height, int pixelFormat,
                              VqStats* stats = nullptr);
// From a given codebook (1,024 texels; a shorter one is padded with zeros)
// and one index per block in row order of the blocks.
std::vector<uint8_t> vqData(const std::vector<uint16_t>& codebook, const std::vector<uint8_t>& blockIndices, int width,
                            int height);
// 4-bit data from one index (0..15) per texel in row order: texel (x, y) is
// in the byte at twiddle(y & ~1) >> 1 | twiddle(x), the even row in the low
// four bits. Sides are even, 2 to 2048.
std::vector<uint8_t> twiddle4Bit(const std::vector<uint8_t>& texels, int width, int height);

// Bytes of data that a texture of a data format and size holds.
size_t pvrDataBytes(int dataFormat, int width, int height);

struct PvrTexture {
  int pixelFormat = 0;
  int dataFormat = kPvrVq;
  int width = 0;  // the source size (a VQ texture decodes to half of it)
  int height = 0;
  std::vector<uint8_t> data;
};

struct PvrLayout {
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kLengthAt = 4;
  static constexpr size_t kPixelFormatAt = 8;
  static constexpr size_t kDataFormatAt = 9;
  static constexpr size_t kWidthAt = 12;
  static constexpr size_t kHeightAt = 14;
};

// One "PVRT" chunk: magic, length (8 + data), pixel format, data format, two
// zero bytes, 16-bit width and height, the data. Throws std::invalid_argument
// for a pixel format outside 0..2, a data format other than 3 and 5, or data
// of another size than pvrDataBytes.
std::vector<uint8_t> writePvr(const PvrTexture& texture);

// A VQ texture of the colours (as encodeVq takes them).
PvrTexture vqTexture(const std::vector<uint32_t>& colors, int width, int height, int pixelFormat);

struct PvmTexture {
  std::string name;  // at most 27 characters
  PvrTexture texture;
};

struct PvmLayout {
  static constexpr size_t kHeaderLengthAt = 4;
  static constexpr size_t kFlagsAt = 8;
  static constexpr size_t kCountAt = 10;
  size_t firstChunk = 0;             // 8 + the header length
  std::vector<size_t> chunkOffsets;  // each texture's "PVRT"
};

// "PVMH", the header length, flags (names present), the count, per texture
// its number and a 28-byte name; the header padded so that the first chunk
// starts at a multiple of 32, and every chunk padded to a multiple of 32.
// Throws as writePvr does, and for a name of 28 characters or more or more
// than 65,535 textures.
std::vector<uint8_t> writePvm(const std::vector<PvmTexture>& textures, PvmLayout* layout = nullptr);

}  // namespace mkdisc

// Conversion of the arcade board's PVR texels (twiddled order) into the
// linear texels the handheld's renderer takes. A VQ texture (a codebook of 256
// 2 x 2 blocks, then one codebook index per block) becomes a half-size 8-bit
// indexed texture whose palette holds each block's average colour; a 4-bit
// texture is untwiddled into rows.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kTwiddleTableSize = 1024;
constexpr uint32_t kVqCodebookBytes = 2048;
constexpr int kVqPaletteEntries = 256;
// The largest stored side a conversion takes.
constexpr int kMaxPvrSide = 1024;

// Pixel formats of the codebook texels.
enum : int { kPvrArgb1555 = 0, kPvrRgb565 = 1, kPvrArgb4444 = 2 };
// Data formats, as in bits 8 to 15 of a texture attribute.
enum : int { kPvrDataVq = 3, kPvrData4Bit = 5 };

// While set, a codebook texel that expands to red 0, green 0x68, blue 0 turns
// black (the PVM loader's colour key).
extern uint8_t pvmColorKey;

// Entry i: the ten bits of i spread to the even bit positions.
void buildTwiddleTable(uint32_t table[kTwiddleTableSize]);

// Index bytes a stored width x height VQ decode reads, and data bytes a
// width x height 4-bit untwiddle reads: the highest twiddled offset + 1.
uint32_t vqIndexBytes(int width, int height);
uint32_t raw4Bytes(int width, int height);

// A "PVRT" chunk header (16 bytes): magic, length, pixel format, data format,
// two zero bytes, width, height.
constexpr uint32_t kPvrChunkHeaderBytes = 16;
struct PvrChunkHeader {
  uint32_t length;
  uint8_t pixelFormat;
  uint8_t dataFormat;
  uint16_t width;
  uint16_t height;
  // Pixel format in bits 0-7, data format in bits 8-15.
  uint32_t attribute() const { return static_cast<uint32_t>(dataFormat) << 8 | pixelFormat; }
};
// False when fewer than 16 bytes are given or they do not start "PVRT".
bool readPvrChunkHeader(const void* data, size_t size, PvrChunkHeader* out);

// The VQ conversion of stored size width x height (half the source's): the
// palette (256 colours, bytes red, green, blue, alpha) and width x height
// index bytes. vqData holds the codebook and the index bytes; dataSize is
// how much of it there is. A pixel format outside 0-2, a side outside
// 1..1024 or data too short for the decode is fatal.
void decodeVqTexture(uint8_t* indices, uint8_t* palette, const void* vqData, size_t dataSize, int width, int height,
                     int pixelFormat);
// The worker: no checks.
void decodeVqToIndexed8(uint8_t* indices, uint32_t* palette, const uint8_t* indexData, const uint16_t* codebook,
                        int width, int height, int pixelFormat);

// The 4-bit conversion: rows of width / 2 bytes, the left texel of each pair
// in the low four bits. The attribute's data format must be 5; sides must be
// even and at most 1024 and the data at least raw4Bytes long (all fatal).
void pvr2raw4(uint8_t* out, const void* data, size_t dataSize, int width, int height, uint32_t attribute);
// The worker: no checks.
void untwiddle4bit(uint8_t* out, const uint8_t* data, int width, int height);

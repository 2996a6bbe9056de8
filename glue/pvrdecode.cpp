// Decoding the board's PVR texels, twiddled and VQ, into linear texels.
#include "glue/pvrdecode.h"

#include <cstring>

#include "engine/platform/debug.h"

// Texels stored in twiddled order, with the bits of x and y interleaved, are put into rows through
// one shared table that spreads a coordinate's bits. VQ data also has each codebook block averaged
// to one palette colour, so its index bytes can serve as 8-bit texels. The entry points
// decodeVqTexture and pvr2raw4 check format, sides and data length, the length against the highest
// offset the decode will read. The workers they call index without checks.
uint8_t pvmColorKey = 0;

namespace {

constexpr const char* kSite = "glue/pvrdecode";

struct Rgba {
  uint32_t r, g, b, a;
};

// Each field is moved to the top of its byte and the low bits stay zero, so a full 5-bit red of 31
// becomes 248, not 255. Formats other than the two named cases are read as 4444.
Rgba expandTexel(uint16_t v, int pixelFormat) {
  switch (pixelFormat) {
    case kPvrArgb1555: return {(v >> 7) & 0xF8u, (v >> 2) & 0xF8u, (v << 3) & 0xF8u, (v & 0x8000) ? 255u : 0u};
    case kPvrRgb565: return {(v >> 8) & 0xF8u, (v >> 3) & 0xFCu, (v << 3) & 0xF8u, 255u};
    default: return {(v >> 4) & 0xF0u, v & 0xF0u, (v << 4) & 0xF0u, (v >> 8) & 0xF0u};
  }
}

// Bit k moves to bit 2k, so 5 (binary 101) becomes 17 (10001). Only ten bits are taken; 1024 would
// give 0.
uint32_t twiddle(uint32_t i) {
  uint32_t out = 0;
  for (int k = 0; k < 10; ++k) out |= ((i >> k) & 1u) << (2 * k);
  return out;
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool sideInRange(int side) { return side >= 1 && side <= kMaxPvrSide; }

struct TwiddleTable {
  uint32_t at[kTwiddleTableSize];
  TwiddleTable() { buildTwiddleTable(at); }
};

// Built once: the stage's tiles are untwiddled thousands of times a level,
// and building the table cost far more than a small tile's texels.
const uint32_t* twiddleTable() {
  static const TwiddleTable table;
  return table.at;
}

}  // namespace

void buildTwiddleTable(uint32_t table[kTwiddleTableSize]) {
  for (uint32_t i = 0; i < 32; ++i) table[i] = twiddle(i);
  // The upper five bits spread just like the lower five, ten places higher, so the first 32
  // entries must exist already. Entry 33 is table[1] | table[1] << 10, or 1025.
  for (uint32_t i = 32; i < kTwiddleTableSize; ++i) table[i] = table[i % 32] | table[(i / 32) % 32] << 10;
}

// The two halves of a twiddled offset use disjoint bits, so the largest offset
// is the sum of the largest of each half.
uint32_t vqIndexBytes(int width, int height) {
  if (!sideInRange(width) || !sideInRange(height)) return 0;
  // For 4 x 4, twiddle(3) is 5, so the result is 5 + 10 + 1 = 16.
  return twiddle(static_cast<uint32_t>(height - 1)) + (twiddle(static_cast<uint32_t>(width - 1)) << 1) + 1;
}

uint32_t raw4Bytes(int width, int height) {
  if (!sideInRange(width) || !sideInRange(height)) return 0;
  // A byte holds two texels, so y loses its lowest bit: 4 x 4 gives 2 + 5 + 1 = 8 bytes.
  return (twiddle(static_cast<uint32_t>(height - 1)) >> 1) + twiddle(static_cast<uint32_t>(width - 1)) + 1;
}

bool readPvrChunkHeader(const void* data, size_t size, PvrChunkHeader* out) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p || size < kPvrChunkHeaderBytes || std::memcmp(p, "PVRT", 4) != 0) return false;
  // The top byte is widened to unsigned before its shift, which keeps it out of an int's sign bit.
  out->length = static_cast<uint32_t>(p[4] | p[5] << 8 | p[6] << 16) | static_cast<uint32_t>(p[7]) << 24;
  out->pixelFormat = p[8];
  out->dataFormat = p[9];
  out->width = readU16(p + 12);
  out->height = readU16(p + 14);
  return true;
}

void decodeVqToIndexed8(uint8_t* indices, uint32_t* palette, const uint8_t* indexData, const uint16_t* codebook,
                        int width, int height, int pixelFormat) {
  const uint32_t* table = twiddleTable();
  for (int e = 0; e < kVqPaletteEntries; ++e) {
    uint32_t r = 0, g = 0, b = 0, a = 0;
    for (int t = 0; t < 4; ++t) {
      Rgba c = expandTexel(codebook[4 * e + t], pixelFormat);
      // Green 0x68 can come from the 1555 and 565 formats; 4444 greens are multiples of 16 and
      // never match. The key applies before averaging, so one keyed texel darkens its block's
      // colour.
      if (pvmColorKey && c.r == 0 && c.g == 0x68 && c.b == 0) c.g = 0;
      r += c.r;
      g += c.g;
      b += c.b;
      a += c.a;
    }
    // The sums are divided by four, alpha included: two opaque and two clear 1555 texels give 510
    // >> 2 = 127. Red sits in the lowest byte.
    palette[e] = (a >> 2) << 24 | (b >> 2) << 16 | (g >> 2) << 8 | (r >> 2);
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = indices + static_cast<size_t>(y) * width;
    // y fills the even bits and x the odd ones: x = 3, y = 1 reads index 10 | 1 = 11.
    for (int x = 0; x < width; ++x) row[x] = indexData[table[y] | table[x] << 1];
  }
}

void decodeVqTexture(uint8_t* indices, uint8_t* palette, const void* vqData, size_t dataSize, int width, int height,
                     int pixelFormat) {
  if (pixelFormat < kPvrArgb1555 || pixelFormat > kPvrArgb4444)
    FATAL_ERROR(kSite, "decodeVqTexture - Bad pixel format %d", pixelFormat);
  if (!sideInRange(width) || !sideInRange(height))
    FATAL_ERROR(kSite, "decodeVqTexture - Bad size %dx%d", width, height);
  // A 64 x 64 result needs 2048 + 4096 = 6144 bytes.
  const size_t needed = kVqCodebookBytes + vqIndexBytes(width, height);
  if (!vqData || dataSize < needed)
    FATAL_ERROR(kSite, "decodeVqTexture - Data too short (%zu bytes, %zu needed)", dataSize, needed);

  // The data may sit at any byte offset in a file image: copy the codebook out.
  const uint8_t* bytes = static_cast<const uint8_t*>(vqData);
  uint16_t codebook[kVqCodebookBytes / 2];
  for (uint32_t i = 0; i < kVqCodebookBytes / 2; ++i) codebook[i] = readU16(bytes + 2 * i);
  uint32_t local[kVqPaletteEntries];
  decodeVqToIndexed8(indices, local, bytes + kVqCodebookBytes, codebook, width, height, pixelFormat);
  // Building the palette in local words and copying it as bytes spares the caller's pointer any
  // alignment demand.
  std::memcpy(palette, local, sizeof local);
}

void untwiddle4bit(uint8_t* out, const uint8_t* data, int width, int height) {
  const uint32_t* table = twiddleTable();
  const size_t rowBytes = static_cast<size_t>(width / 2);
  for (int y = 0; y < height; y += 2) {
    uint8_t* upper = out + static_cast<size_t>(y) * rowBytes;
    uint8_t* lower = upper + rowBytes;
    for (int x = 0; x < width; x += 2) {
      // Each byte is a vertical pair, upper texel in the low four bits. b is the left column and c
      // the right, so two bytes fill one output byte in each of two rows; that is why both sides
      // must be even.
      uint8_t b = data[(table[y] >> 1) | table[x]];
      uint8_t c = data[(table[y] >> 1) | table[x + 1]];
      upper[x / 2] = static_cast<uint8_t>((b & 0xF) | (c << 4));
      lower[x / 2] = static_cast<uint8_t>((b >> 4) | (c & 0xF0));
    }
  }
}

void pvr2raw4(uint8_t* out, const void* data, size_t dataSize, int width, int height, uint32_t attribute) {
  // The whole value above bit 7 is compared, so a flag left in the higher attribute bits is fatal
  // too.
  if ((attribute >> 8) != kPvrData4Bit) FATAL_ERROR(kSite, "pvr2raw4 - Bad format");
  if (!sideInRange(width) || !sideInRange(height) || (width & 1) || (height & 1))
    FATAL_ERROR(kSite, "pvr2raw4 - Bad size %dx%d", width, height);
  const size_t needed = raw4Bytes(width, height);
  if (!data || dataSize < needed)
    FATAL_ERROR(kSite, "pvr2raw4 - Data too short (%zu bytes, %zu needed)", dataSize, needed);
  untwiddle4bit(out, static_cast<const uint8_t*>(data), width, height);
}

// Writing PVR textures and PVM archives, with the VQ quantiser.
#include "tools/mkdisc/lib/pvr.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace mkdisc {
namespace {

// Builds texture data in twiddled order and wraps it in PVR chunks and PVM archives. encodeVq cuts
// the colours into 2 x 2 blocks, chooses up to 256 of them as a codebook and passes codebook and
// indices to vqData, which places each index at its twiddled offset. twiddle4Bit does the same
// placing for 4-bit texels. pvrDataBytes is the shared rule for data size: the encoders size their
// output by it and writePvr refuses data that differs. writePvm appends one writePvr chunk per
// texture behind a padded name table.
constexpr int kMaxSide = 2048;
// Ends the codebook refinement even if blocks keep changing entries.
constexpr int kMaxRounds = 12;

using Block = std::array<uint16_t, 4>;

void checkPixelFormat(int pixelFormat) {
  if (pixelFormat < 0 || pixelFormat >= kPvrPixelFormats) throw std::invalid_argument("PVR pixel format not 0..2");
}

// Sides need not be powers of two or equal; the twiddled layout then has gaps, which stay zero.
void checkSides(int width, int height) {
  if (width < 2 || height < 2 || width > kMaxSide || height > kMaxSide || (width & 1) || (height & 1))
    throw std::invalid_argument("PVR sides must be even, 2 to 2048");
}

uint32_t channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Offset of the block (bx, by) among the index bytes, and their count.
size_t blockOffset(int bx, int by) {
  // Bits of by go to the even positions and bits of bx to the odd ones: (0, 1) is 1, (1, 0) is 2,
  // (1, 1) is 3.
  return pvrTwiddle(static_cast<uint32_t>(by)) | pvrTwiddle(static_cast<uint32_t>(bx)) << 1;
}
// The last block has the largest offset, since twiddling keeps order. An 8 x 8 texture ends at
// block (3, 3), offset 15, so 16 bytes. An 8 x 4 one ends at (3, 1), offset 11, so 12 bytes for 8
// blocks, with 4 to 7 unused.
size_t indexBytes(int width, int height) { return blockOffset(width / 2 - 1, height / 2 - 1) + 1; }
// Rows 2n and 2n + 1 share bytes, so the lowest bit of y is dropped here and picks the nibble in
// twiddle4Bit. For (3, 2): twiddle(2) >> 1 is 2, twiddle(3) is 5, together byte 7.
size_t nibbleOffset(int x, int y) {
  return (pvrTwiddle(static_cast<uint32_t>(y & ~1)) >> 1) | pvrTwiddle(static_cast<uint32_t>(x));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Least significant byte first, like put16.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Counts from the start of the buffer, and adds nothing when the size is already a multiple of 32.
void padTo32(std::vector<uint8_t>& out) {
  while (out.size() % 32) out.push_back(0);
}

// The four texels fill the 64 bits exactly, so two blocks share a key only when they are
// identical.
uint64_t keyOf(const Block& b) {
  return static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 16 | static_cast<uint64_t>(b[2]) << 32 |
         static_cast<uint64_t>(b[3]) << 48;
}

// A block as 16 expanded channels, the space in which blocks are compared.
using Point = std::array<int32_t, 16>;
// Channel k of texel t sits at 4 * t + k, with blue at k = 0 and alpha at k = 3. The averaging in
// encodeVq puts colours together again by the same order.
Point pointOf(const Block& b, int pixelFormat) {
  Point p{};
  for (int t = 0; t < 4; ++t) {
    uint32_t c = expandPvrTexel(b[t], pixelFormat);
    for (int k = 0; k < 4; ++k) p[4 * t + k] = static_cast<int32_t>(channel(c, 8 * k));
  }
  return p;
}
// Squared distance, with alpha counting as much as a colour channel. The largest value is 16 * 255
// * 255 = 1,040,400.
int64_t distance(const Point& a, const Point& b) {
  int64_t d = 0;
  for (int i = 0; i < 16; ++i) d += static_cast<int64_t>(a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

}  // namespace

// Bit k moves to bit 2k, so 5 (binary 101) becomes 17 (binary 10001). Bits above the lowest 16 are
// ignored.
uint32_t pvrTwiddle(uint32_t i) {
  uint32_t out = 0;
  for (int k = 0; k < 16; ++k) out |= ((i >> k) & 1u) << (2 * k);
  return out;
}

// In ARGB1555 alpha becomes one bit, set from 128 up. As an RGB565 example, 0xFF8040 has fields
// 31, 32 and 8 and packs to 0xFC08.
uint16_t packPvrTexel(uint32_t argb, int pixelFormat) {
  checkPixelFormat(pixelFormat);
  uint32_t a = channel(argb, 24), r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0);
  switch (pixelFormat) {
    case 0: return static_cast<uint16_t>((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case 1: return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    default: return static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
  }
}

// Shifts each field to the top of its byte, so RGB565 white comes back as 0xF8FCF8. Packing the
// result again gives the same texel, and different texels of a format give different colours.
uint32_t expandPvrTexel(uint16_t v, int pixelFormat) {
  checkPixelFormat(pixelFormat);
  uint32_t r, g, b, a;
  switch (pixelFormat) {
    case 0: r = (v >> 7) & 0xF8, g = (v >> 2) & 0xF8, b = (v << 3) & 0xF8, a = (v & 0x8000) ? 255 : 0; break;
    case 1: r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v << 3) & 0xF8, a = 255; break;
    default: r = (v >> 4) & 0xF0, g = v & 0xF0, b = (v << 4) & 0xF0, a = (v >> 8) & 0xF0; break;
  }
  return a << 24 | r << 16 | g << 8 | b;
}

// An 8 x 8 texture needs 2048 + 16 = 2064 bytes as VQ and 32 as 4-bit data. Sides and data format
// are both checked here, which writePvr relies on.
size_t pvrDataBytes(int dataFormat, int width, int height) {
  checkSides(width, height);
  if (dataFormat == kPvrVq) return kPvrCodebookBytes + indexBytes(width, height);
  if (dataFormat == kPvr4Bit) return nibbleOffset(width - 1, height - 1) + 1;
  throw std::invalid_argument("PVR data format not 3 (VQ) or 5 (4-bit)");
}

std::vector<uint8_t> vqData(const std::vector<uint16_t>& codebook, const std::vector<uint8_t>& blockIndices, int width,
                            int height) {
  checkSides(width, height);
  const int bw = width / 2, bh = height / 2;
  if (codebook.size() > 4 * kPvrCodebookEntries) throw std::invalid_argument("VQ codebook above 1,024 texels");
  if (blockIndices.size() != static_cast<size_t>(bw) * bh) throw std::invalid_argument("VQ needs one index a block");
  std::vector<uint8_t> out;
  out.reserve(pvrDataBytes(kPvrVq, width, height));
  // The codebook is filled up to its full size, since the index bytes start at a fixed offset
  // behind it.
  for (size_t i = 0; i < 4 * kPvrCodebookEntries; ++i) put16(out, i < codebook.size() ? codebook[i] : 0);
  // Zero-filled first because indices are stored by offset, not in sequence, and some offsets may
  // have no block.
  out.resize(kPvrCodebookBytes + indexBytes(width, height), 0);
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx)
      out[kPvrCodebookBytes + blockOffset(bx, by)] = blockIndices[static_cast<size_t>(by) * bw + bx];
  return out;
}

std::vector<uint8_t> encodeVq(const std::vector<uint32_t>& colors, int width, int height, int pixelFormat,
                              VqStats* stats) {
  checkSides(width, height);
  checkPixelFormat(pixelFormat);
  if (colors.size() != static_cast<size_t>(width) * height)
    throw std::invalid_argument("VQ needs width x height colours");
  const int bw = width / 2, bh = height / 2;

  // The blocks, quantised, and the different ones in order of first use.
  std::vector<Block> blocks(static_cast<size_t>(bw) * bh);
  // Maps a block's key to its position in distinct.
  std::map<uint64_t, size_t> seen;
  std::vector<Block> distinct;
  std::vector<uint32_t> weight;
  std::vector<size_t> blockDistinct(blocks.size());
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      auto at = [&](int x, int y) { return packPvrTexel(colors[static_cast<size_t>(y) * width + x], pixelFormat); };
      Block b{at(2 * bx, 2 * by), at(2 * bx, 2 * by + 1), at(2 * bx + 1, 2 * by), at(2 * bx + 1, 2 * by + 1)};
      size_t i = static_cast<size_t>(by) * bw + bx;
      blocks[i] = b;
      // For a block seen before, emplace changes nothing and returns the old entry. For a new one
      // the stored position is the size of distinct before the push below, so the order of these
      // steps matters.
      auto [it, fresh] = seen.emplace(keyOf(b), distinct.size());
      if (fresh) {
        distinct.push_back(b);
        weight.push_back(0);
      }
      ++weight[it->second];
      blockDistinct[i] = it->second;
    }

  VqStats local;
  local.distinctBlocks = distinct.size();
  std::vector<Block> book;
  std::vector<size_t> assignment(distinct.size());
  // With no more than 256 different blocks each gets its own entry, and no loss is added beyond
  // the pixel format's.
  if (distinct.size() <= static_cast<size_t>(kPvrCodebookEntries)) {
    local.exact = true;
    book = distinct;
    for (size_t d = 0; d < distinct.size(); ++d) assignment[d] = d;
  } else {
    std::vector<Point> points(distinct.size());
    for (size_t d = 0; d < distinct.size(); ++d) points[d] = pointOf(distinct[d], pixelFormat);
    // Start from the most frequent block, then each time the block farthest
    // from every entry chosen so far (ties to the first in order of use).
    size_t first = 0;
    // The strict comparison keeps the earliest block when weights are equal, so the result does
    // not depend on chance.
    for (size_t d = 1; d < distinct.size(); ++d)
      if (weight[d] > weight[first]) first = d;
    std::vector<int64_t> nearest(distinct.size(), INT64_MAX);
    // A chosen block has distance 0 from then on. With more than 256 different blocks some other
    // block is still farther away, so the 256 starting entries all differ.
    for (size_t pick = first; book.size() < static_cast<size_t>(kPvrCodebookEntries);) {
      book.push_back(distinct[pick]);
      size_t farthest = 0;
      for (size_t d = 0; d < distinct.size(); ++d) {
        // nearest holds each block's distance to the entries chosen so far, so a pass compares
        // with the newest entry alone.
        nearest[d] = std::min(nearest[d], distance(points[d], points[pick]));
        if (nearest[d] > nearest[farthest]) farthest = d;
      }
      pick = farthest;
    }
    // SIZE_MAX is no entry's number, so the first round counts as a change and goes on to
    // averaging.
    std::fill(assignment.begin(), assignment.end(), SIZE_MAX);
    for (int round = 0; round < kMaxRounds; ++round) {
      local.rounds = round + 1;
      std::vector<Point> centres(book.size());
      for (size_t e = 0; e < book.size(); ++e) centres[e] = pointOf(book[e], pixelFormat);
      bool changed = false;
      for (size_t d = 0; d < distinct.size(); ++d) {
        size_t best = 0;
        int64_t bestDistance = INT64_MAX;
        for (size_t e = 0; e < centres.size(); ++e) {
          int64_t dd = distance(points[d], centres[e]);
          if (dd < bestDistance) bestDistance = dd, best = e;
        }
        if (assignment[d] != best) changed = true, assignment[d] = best;
      }
      // Stable assignments would give the same means again. The round that finds this out is
      // included in local.rounds.
      if (!changed) break;
      // Each entry becomes the weighted mean of its blocks, quantised again.
      std::vector<std::array<int64_t, 16>> sums(book.size(), std::array<int64_t, 16>{});
      std::vector<int64_t> counts(book.size(), 0);
      for (size_t d = 0; d < distinct.size(); ++d) {
        // Weighting by use lets a block that occurs 100 times pull the mean as hard as 100
        // separate blocks.
        for (int k = 0; k < 16; ++k) sums[assignment[d]][k] += static_cast<int64_t>(points[d][k]) * weight[d];
        counts[assignment[d]] += weight[d];
      }
      for (size_t e = 0; e < book.size(); ++e) {
        // An entry that no block chose keeps its colours; it has no mean, and dividing by its
        // count would be a division by zero.
        if (counts[e] == 0) continue;
        for (int t = 0; t < 4; ++t) {
          uint32_t c[4];
          // Adding half the count rounds to nearest: a sum of 7 over 2 gives (7 + 1) / 2 = 4.
          for (int k = 0; k < 4; ++k) c[k] = static_cast<uint32_t>((sums[e][4 * t + k] + counts[e] / 2) / counts[e]);
          book[e][t] = packPvrTexel(c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0], pixelFormat);
        }
      }
    }
  }

  std::vector<uint16_t> codebook;
  for (const Block& b : book) codebook.insert(codebook.end(), b.begin(), b.end());
  std::vector<uint8_t> indices(blocks.size());
  // Goes from block to distinct block to entry. Entry numbers stay below 256, so they fit the
  // byte.
  for (size_t i = 0; i < blocks.size(); ++i) indices[i] = static_cast<uint8_t>(assignment[blockDistinct[i]]);
  if (stats) *stats = local;
  return vqData(codebook, indices, width, height);
}

std::vector<uint8_t> twiddle4Bit(const std::vector<uint8_t>& texels, int width, int height) {
  checkSides(width, height);
  if (texels.size() != static_cast<size_t>(width) * height)
    throw std::invalid_argument("4-bit needs width x height texels");
  std::vector<uint8_t> out(pvrDataBytes(kPvr4Bit, width, height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t t = texels[static_cast<size_t>(y) * width + x];
      if (t > 15) throw std::invalid_argument("4-bit texel above 15");
      // Combined with OR because the two rows of a pair write to the same byte: the odd row fills
      // the high nibble without disturbing the low one.
      out[nibbleOffset(x, y)] |= static_cast<uint8_t>((y & 1) ? t << 4 : t);
    }
  return out;
}

std::vector<uint8_t> writePvr(const PvrTexture& texture) {
  checkPixelFormat(texture.pixelFormat);
  if (texture.data.size() != pvrDataBytes(texture.dataFormat, texture.width, texture.height))
    throw std::invalid_argument("PVR data is not the size its format and sides need");
  std::vector<uint8_t> out{'P', 'V', 'R', 'T'};
  // The length counts what follows it: two format bytes, two zeros, four bytes of sides, then the
  // data.
  put32(out, static_cast<uint32_t>(8 + texture.data.size()));
  out.push_back(static_cast<uint8_t>(texture.pixelFormat));
  out.push_back(static_cast<uint8_t>(texture.dataFormat));
  put16(out, 0);
  put16(out, static_cast<uint16_t>(texture.width));
  put16(out, static_cast<uint16_t>(texture.height));
  out.insert(out.end(), texture.data.begin(), texture.data.end());
  return out;
}

std::vector<uint8_t> writePvm(const std::vector<PvmTexture>& textures, PvmLayout* layout) {
  constexpr uint16_t kFlagNames = 0x8;
  if (textures.size() > 0xFFFF) throw std::invalid_argument("PVM holds at most 65,535 textures");
  std::vector<uint8_t> out{'P', 'V', 'M', 'H'};
  // Holds the place of the header length, which is known only after the names and padding are
  // written.
  put32(out, 0);
  put16(out, kFlagNames);
  put16(out, static_cast<uint16_t>(textures.size()));
  for (size_t i = 0; i < textures.size(); ++i) {
    const std::string& name = textures[i].name;
    // 27 characters leave at least one zero at the end of the 28-byte field; a zero inside the
    // name would end it early.
    if (name.size() >= 28 || name.find('\0') != std::string::npos)
      throw std::invalid_argument("PVM texture name of 28 characters or more");
    put16(out, static_cast<uint16_t>(i));
    std::string field = name;
    field.resize(28, '\0');
    out.insert(out.end(), field.begin(), field.end());
  }
  padTo32(out);
  // The 8 bytes of magic and length are not counted. One texture gives 12 + 30 = 42 bytes, padded
  // to 64, so the length is 56.
  const uint32_t headerLength = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[PvmLayout::kHeaderLengthAt + i] = static_cast<uint8_t>(headerLength >> (8 * i));
  PvmLayout local;
  local.firstChunk = out.size();
  for (const PvmTexture& t : textures) {
    std::vector<uint8_t> chunk = writePvr(t.texture);
    // Taken before the chunk is added. The buffer has just been padded, so each offset is a
    // multiple of 32.
    local.chunkOffsets.push_back(out.size());
    out.insert(out.end(), chunk.begin(), chunk.end());
    padTo32(out);
  }
  // Filled in at the end, so a throw leaves the caller's layout untouched.
  if (layout) *layout = local;
  return out;
}

PvrTexture vqTexture(const std::vector<uint32_t>& colors, int width, int height, int pixelFormat) {
  PvrTexture texture;
  texture.pixelFormat = pixelFormat;
  texture.dataFormat = kPvrVq;
  texture.width = width;
  texture.height = height;
  texture.data = encodeVq(colors, width, height, pixelFormat);
  return texture;
}

}  // namespace mkdisc

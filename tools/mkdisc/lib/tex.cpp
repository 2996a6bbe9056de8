// Writing ".tex" textures with their mip levels.
#include "tools/mkdisc/lib/tex.h"

#include <stdexcept>
#include <string>

namespace mkdisc {
namespace {

// Builds texture files with a chain of mip levels, each half the size of the one before.
// texFromColors packs ABGR colours into a direct format or DXT3 and averages them down for the
// next level; texFromIndices stores palette indices and picks single texels for the smaller
// levels. Both return a TexImage, which writeTex turns into bytes. texPixelBytes is the common
// check of format, sides and levels, and also gives the pixel size that writeTex insists on.
constexpr int32_t kMaxSide = 1024;
// Levels beyond the full-size one, so a texture holds at most 8 images.
constexpr int32_t kMaxLevels = 7;

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t channel(uint32_t abgr, int i) { return (abgr >> (8 * i)) & 0xFF; }

// Averages each channel by itself, alpha included, rounding halves up: 10, 10, 10 and 12 give (42
// + 2) / 4 = 11.
uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t sum = channel(a, i) + channel(b, i) + channel(c, i) + channel(d, i);
    out |= ((sum + 2) / 4) << (8 * i);
  }
  return out;
}

// Reads a 2 x 2 square per result, so both sides must be at least 2 and even. The callers' checks
// on powers of two and levels ensure that.
std::vector<uint32_t> halve(const std::vector<uint32_t>& c, int32_t w, int32_t h) {
  int32_t hw = w / 2, hh = h / 2;
  std::vector<uint32_t> out(static_cast<size_t>(hw) * hh);
  for (int32_t y = 0; y < hh; ++y)
    for (int32_t x = 0; x < hw; ++x) {
      size_t i = static_cast<size_t>(2 * y) * w + 2 * x;
      out[static_cast<size_t>(y) * hw + x] = average4(c[i], c[i + 1], c[i + w], c[i + w + 1]);
    }
  return out;
}

// The weights 3, 6 and 1 are not divided by 10, since the result is used only for comparing
// texels.
uint32_t luminance(uint32_t abgr) { return channel(abgr, 0) * 3 + channel(abgr, 1) * 6 + channel(abgr, 2); }

// Repeats each field's top bits in its low bits so that the full range is reached: 31 becomes 248
// | 7 = 255. Alpha stays 0.
uint32_t unpack5650(uint16_t v) {
  uint32_t r = v & 31, g = (v >> 5) & 63, b = (v >> 11) & 31;
  return (r << 3 | r >> 2) | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << 16;
}

// The weights must add up to 3. Weights 2 and 1 on 255 and 0 give 170; fractions are cut off and
// alpha is left at 0.
uint32_t mix(uint32_t c0, uint32_t c1, int w0, int w1) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) out |= ((channel(c0, i) * w0 + channel(c1, i) * w1) / 3) << (8 * i);
  return out;
}

// Leaves alpha out, because the palette colours it is compared with carry none.
uint32_t distance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int i = 0; i < 3; ++i) {
    int diff = static_cast<int>(channel(a, i)) - static_cast<int>(channel(b, i));
    d += static_cast<uint32_t>(diff * diff);
  }
  return d;
}

// Appends 16 bytes: 4 bits of alpha per texel, two end colours, then a 2-bit palette code per
// texel. The brightest and darkest texels serve as end colours, and two mixes between them
// complete the palette.
void encodeDxt3Block(const uint32_t texel[16], std::vector<uint8_t>& out) {
  uint64_t alpha = 0;
  for (int i = 0; i < 16; ++i) alpha |= static_cast<uint64_t>(channel(texel[i], 3) >> 4) << (4 * i);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(alpha >> (8 * i)));
  int hi = 0, lo = 0;
  // Strict comparisons keep the first texel on ties; in a block of equal brightness both ends are
  // texel 0.
  for (int i = 1; i < 16; ++i) {
    if (luminance(texel[i]) > luminance(texel[hi])) hi = i;
    if (luminance(texel[i]) < luminance(texel[lo])) lo = i;
  }
  uint16_t c0 = pack5650(texel[hi]), c1 = pack5650(texel[lo]);
  // Built from the packed colours, so that the codes are chosen against what is stored and not
  // against the original texels.
  uint32_t palette[4] = {unpack5650(c0), unpack5650(c1), 0, 0};
  palette[2] = mix(palette[0], palette[1], 2, 1);
  palette[3] = mix(palette[0], palette[1], 1, 2);
  uint32_t codes = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    // Equal distances keep the lowest code, so a block of one colour gets code 0 throughout.
    for (uint32_t k = 1; k < 4; ++k)
      if (distance(texel[i], palette[k]) < distance(texel[i], palette[best])) best = k;
    codes |= best << (2 * i);
  }
  out.push_back(static_cast<uint8_t>(c0));
  out.push_back(static_cast<uint8_t>(c0 >> 8));
  out.push_back(static_cast<uint8_t>(c1));
  out.push_back(static_cast<uint8_t>(c1 >> 8));
  put32(out, codes);
}

void appendLevel(uint32_t format, const std::vector<uint32_t>& c, int32_t w, int32_t h, std::vector<uint8_t>& out) {
  switch (format) {
    case 29:
      for (uint32_t v : c) put32(out, v);
      break;
    case 30:
    case 31:
    case 36:
      for (uint32_t v : c) {
        uint16_t p = format == 30 ? pack5650(v) : format == 31 ? pack4444(v) : pack5551(v);
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
      }
      break;
    case 32:
      // Blocks are stored row by row. Each reads a full 4 x 4 square, so levels must not be
      // smaller; texFromColors checks this first.
      for (int32_t by = 0; by < h; by += 4)
        for (int32_t bx = 0; bx < w; bx += 4) {
          uint32_t block[16];
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) block[y * 4 + x] = c[static_cast<size_t>(by + y) * w + bx + x];
          encodeDxt3Block(block, out);
        }
      break;
    // Palette formats 33 to 35 pass texPixelBytes and are turned away here.
    default: throw std::invalid_argument("texFromColors: format " + std::to_string(format) + " is not direct colour");
  }
}

}  // namespace

// Entries take 4 bytes each: 256 for formats 33 and 34, 16 for format 35.
size_t texPaletteBytes(uint32_t format) { return format == 33 || format == 34 ? 1024 : format == 35 ? 64 : 0; }

size_t texPixelBytes(uint32_t format, int32_t width, int32_t height, int32_t levels) {
  if (format < 29 || format > 36)
    throw std::invalid_argument("tex: format " + std::to_string(format) + " outside 29..36");
  if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("tex: width and height must be powers of two up to 1024");
  // The range of levels is tested first, so the shifts that follow are by 0 to 7.
  if (levels < 0 || levels > kMaxLevels || (width >> levels) == 0 || (height >> levels) == 0)
    throw std::invalid_argument("tex: levels must be 0..7 and end at 1 x 1 or larger");
  size_t total = 0;
  // Level 0 is the full size, so levels = 1 means two images: 8 x 8 in format 29 takes 256 + 64 =
  // 320 bytes.
  for (int32_t k = 0; k <= levels; ++k) {
    size_t texels = static_cast<size_t>(width >> k) * static_cast<size_t>(height >> k);
    switch (format) {
      case 29: total += texels * 4; break;
      case 30:
      case 31:
      case 36: total += texels * 2; break;
      case 35: total += texels / 2; break;
      // Formats 32 to 34 take one byte per texel; for DXT3 that is 16 bytes per 4 x 4 block.
      default: total += texels; break;
    }
  }
  return total;
}

// Refuses palettes and pixels of the wrong size before writing, then puts out eight 32-bit words,
// the palette and the levels without gaps.
std::vector<uint8_t> writeTex(const TexImage& image) {
  size_t pixels = texPixelBytes(image.format, image.width, image.height, image.levels);
  if (image.palette.size() != texPaletteBytes(image.format))
    throw std::invalid_argument("tex: palette of " + std::to_string(image.palette.size()) + " bytes, expected " +
                                std::to_string(texPaletteBytes(image.format)));
  if (image.pixels.size() != pixels)
    throw std::invalid_argument("tex: " + std::to_string(image.pixels.size()) + " pixel bytes, expected " +
                                std::to_string(pixels));
  std::vector<uint8_t> out;
  out.reserve(TexLayout::kHeaderSize + image.palette.size() + pixels);
  put32(out, 4);
  put32(out, image.format);
  put32(out, static_cast<uint32_t>(image.width));
  put32(out, static_cast<uint32_t>(image.height));
  put32(out, static_cast<uint32_t>(image.transparency));
  put32(out, static_cast<uint32_t>(image.levels));
  put32(out, static_cast<uint32_t>(image.word5));
  put32(out, static_cast<uint32_t>(image.word6));
  out.insert(out.end(), image.palette.begin(), image.palette.end());
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

// Red is in the low bits here, so opaque red, 0xFF0000FF, packs to 0x001F.
uint16_t pack5650(uint32_t abgr) {
  return static_cast<uint16_t>((channel(abgr, 0) >> 3) | (channel(abgr, 1) >> 2) << 5 | (channel(abgr, 2) >> 3) << 11);
}

uint16_t pack4444(uint32_t abgr) {
  return static_cast<uint16_t>((channel(abgr, 0) >> 4) | (channel(abgr, 1) >> 4) << 4 | (channel(abgr, 2) >> 4) << 8 |
                               (channel(abgr, 3) >> 4) << 12);
}

// Alpha keeps its top bit alone, so it is set from 128 up.
uint16_t pack5551(uint32_t abgr) {
  return static_cast<uint16_t>((channel(abgr, 0) >> 3) | (channel(abgr, 1) >> 3) << 5 | (channel(abgr, 2) >> 3) << 10 |
                               (channel(abgr, 3) >> 7) << 15);
}

TexImage texFromColors(uint32_t format, int32_t width, int32_t height, const std::vector<uint32_t>& colors,
                       int32_t levels) {
  // Called for its checks; the size is not needed here. It must come before the shifts and
  // products below.
  texPixelBytes(format, width, height, levels);
  if (colors.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("texFromColors: need width x height colours");
  if (format == 32 && ((width >> levels) < 4 || (height >> levels) < 4))
    throw std::invalid_argument("texFromColors: DXT3 levels must be at least 4 x 4");
  TexImage image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.levels = levels;
  // A single colour with alpha below 255 is enough to change transparency; otherwise the TexImage
  // default stays.
  for (uint32_t c : colors)
    if ((c >> 24) != 0xFF) image.transparency = 8;
  std::vector<uint32_t> level = colors;
  int32_t w = width, h = height;
  for (int32_t k = 0; k <= levels; ++k) {
    appendLevel(format, level, w, h, image.pixels);
    // No halving after the last level, whose sides may already be 1.
    if (k < levels) {
      level = halve(level, w, h);
      w /= 2;
      h /= 2;
    }
  }
  return image;
}

// Smaller levels take existing indices and do not average, since the mean of two palette numbers
// says nothing about the colour between them.
TexImage texFromIndices(uint32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                        const std::vector<uint32_t>& palette, int32_t levels) {
  if (format < 33 || format > 35) throw std::invalid_argument("texFromIndices: format must be 33, 34 or 35");
  texPixelBytes(format, width, height, levels);
  // Two texels share a byte, so a row must have an even width; a power of two from 2 up has one.
  if (format == 35 && (width >> levels) < 2)
    throw std::invalid_argument("texFromIndices: 4-bit levels must be at least 2 texels wide");
  size_t entries = format == 35 ? 16 : 256;
  if (palette.size() > entries) throw std::invalid_argument("texFromIndices: too many palette entries");
  if (indices.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("texFromIndices: need width x height indices");
  TexImage image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.levels = levels;
  for (size_t i = 0; i < entries; ++i) {
    // A short palette is filled up with zero entries, because writeTex demands the full size.
    uint32_t c = i < palette.size() ? palette[i] : 0;
    put32(image.palette, c);
  }
  for (int32_t k = 0; k <= levels; ++k) {
    int32_t w = width >> k, h = height >> k;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Takes the top left texel of each 2^k square: in level 1, texel (3, 2) reads (6, 4) of
        // the source.
        uint8_t v = indices[(static_cast<size_t>(y) << k) * width + (static_cast<size_t>(x) << k)];
        // Level 0 visits each source texel, so a bad index is found even if no smaller level uses
        // it.
        if (v >= entries) throw std::invalid_argument("texFromIndices: index past the palette");
        // In 4-bit data an even x starts a new byte in the low nibble and the next x fills the
        // high one: indices 3 and 10 make 0xA3.
        if (format != 35)
          image.pixels.push_back(v);
        else if (x % 2 == 0)
          image.pixels.push_back(v);
        else
          image.pixels.back() |= static_cast<uint8_t>(v << 4);
      }
  }
  return image;
}

}  // namespace mkdisc

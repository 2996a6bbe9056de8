// Writing the background's page, animation and overwrite files.
#include "tools/mkdisc/lib/bgfiles.h"

#include <stdexcept>

#include "handheld/display/png.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/pvr.h"

namespace mkdisc {

// Runs encodeVq and passes its result on only if it is exactly kBgImageBytes long, because
// writeBgImageFile joins images with nothing between them.
std::vector<uint8_t> bgImage(const std::vector<uint32_t>& picture, int pixelFormat) {
  if (picture.size() != size_t{kBgImageSide} * kBgImageSide)
    throw std::invalid_argument("a background image is 256 x 256");
  std::vector<uint8_t> image = encodeVq(picture, kBgImageSide, kBgImageSide, pixelFormat);
  if (image.size() != kBgImageBytes) throw std::invalid_argument("a VQ image of 256 x 256 is not 0x4800 bytes");
  return image;
}

std::vector<uint8_t> bgImageFilled(uint32_t argb, int pixelFormat) {
  return bgImage(std::vector<uint32_t>(size_t{kBgImageSide} * kBgImageSide, argb), pixelFormat);
}

std::vector<uint32_t> bgPicture(const std::string& pngPath) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!hh::display::readPng(pngPath, pixels, w, h)) throw std::runtime_error("cannot read the picture " + pngPath);
  if (w != kBgImageSide || h != kBgImageSide)
    throw std::runtime_error(pngPath + " is " + std::to_string(w) + " x " + std::to_string(h) + ", not 256 x 256");
  for (uint32_t& p : pixels) {
    // 0x00BBGGRR as read, 0xAARRGGBB as kept.
    const uint32_t r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
    // Only exact magenta loses its alpha; one step off in a channel stays opaque. Read 0x00FF00FF
    // becomes 0x00FF00FF (alpha 0), while 0x000080FF (red 255, green 128, blue 0) becomes
    // 0xFFFF8000.
    const uint32_t a = r == 255 && g == 0 && b == 255 ? 0 : 255;
    p = a << 24 | r << 16 | g << 8 | b;
  }
  return pixels;
}

std::vector<uint8_t> writeBgImageFile(const std::vector<std::vector<std::vector<uint8_t>>>& files) {
  std::vector<std::vector<uint8_t>> entries;
  for (const auto& images : files) {
    std::vector<uint8_t> entry;
    // A file without images becomes an empty entry rather than being dropped, so the files after
    // it keep their numbers.
    for (const auto& image : images) entry.insert(entry.end(), image.begin(), image.end());
    entries.push_back(std::move(entry));
  }
  return writeAfs(entries);
}

std::vector<uint8_t> writePaletteFile(const std::vector<uint16_t>& colors) {
  // Each colour takes two bytes, so 0x2800 bytes hold 5120 colours. A shorter list gives a shorter
  // file, with no padding.
  if (colors.size() * 2 > kPaletteFileBytes)
    throw std::invalid_argument(std::to_string(colors.size()) + " colours, a palette file holds at most 5120");
  std::vector<uint8_t> bytes;
  for (uint16_t c : colors) {
    // Low byte first: 0x7C1F is stored as 1F 7C.
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

}  // namespace mkdisc

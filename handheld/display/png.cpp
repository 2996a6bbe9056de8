// Writing and reading the PNG files of screenshots and golden pictures.
#include "handheld/display/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hh::display {
namespace {
// Converts 0x00BBGGRR pixels to an RGB PNG file and back through libpng's simplified API, with a
// packed buffer of three bytes a pixel in between. Both directions refuse a side above this limit
// before allocating that buffer, and both return false on failure, but only the writer prints why.
constexpr int kMaxSide = 16384;
}

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    std::fprintf(stderr, "cannot write the picture '%s': bad size %dx%d\n", path.c_str(), width, height);
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i]);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i] >> 16);
  }
  png_image image;
  // libpng needs the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Written through our own stream: the library's own file writer removes
  // the path when a write fails, which would take a device (or any file the
  // user named) with it.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "cannot write the picture '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  // Flushing pushes out what stdio still buffers, so a full disk shows up here, while errno still
  // names the cause.
  bool ok = encoded && std::fflush(file) == 0;
  // Saved now because the later calls may change errno.
  int error = errno;
  // A failed write says why better than the library's "Write Error".
  const std::string reason = !encoded && !std::ferror(file) ? image.message : "";
  // Closing can fail too, but an earlier error is kept as the one reported.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!encoded) png_image_free(&image);
  if (!ok) {
    std::fprintf(stderr, "cannot write the picture '%s': %s\n", path.c_str(),
                 reason.empty() ? std::strerror(error) : reason.c_str());
    return false;
  }
  return true;
}

bool readPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header, so the size can be checked before memory is taken for the pixels.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return false;
  }
  // Set after the header read, which fills in the file's own format; libpng then converts to 8-bit
  // RGB, and PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // The outputs are touched only from here on, so a failed read leaves the caller's values as they
  // were.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] =
        rgb[3 * i] | (static_cast<uint32_t>(rgb[3 * i + 1]) << 8) | (static_cast<uint32_t>(rgb[3 * i + 2]) << 16);
  return true;
}

}  // namespace hh::display

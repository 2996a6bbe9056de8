#include "handheld/display/capture.h"

#include <zlib.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "handheld/display/display.h"
#include "handheld/display/internal.h"
#include "handheld/display/png.h"
#include "handheld/host/host.h"

namespace hh::display {
namespace {

constexpr size_t kPixels = static_cast<size_t>(hh::host::kScreenWidth) * hh::host::kScreenHeight;

struct Capture {
  CaptureConfig config;
  FILE* log = nullptr;
  bool finished = false;
  // An output could not be written; said on stderr when it happened.
  bool failed = false;
  // Which of config.screenshots have been written (or tried).
  std::vector<bool> taken;
  // The frame log's, of the flip being logged.
  std::vector<uint16_t> pixels = std::vector<uint16_t>(kPixels);
  std::vector<uint32_t> picture = std::vector<uint32_t>(kPixels);
};

std::mutex gLock;
Capture gCapture;

void logFailed(int error) {
  std::fprintf(stderr, "cannot write the frame log '%s': %s\n", gCapture.config.frameLogPath.c_str(),
               std::strerror(error));
  std::fflush(stderr);
  gCapture.failed = true;
}

void closeLog() {
  if (gCapture.log && std::fclose(gCapture.log) != 0) logFailed(errno);
  gCapture.log = nullptr;
}

void takeScreenshot(const std::string& path, const uint32_t* picture) {
  if (!writePng(path, picture, hh::host::kScreenWidth, hh::host::kScreenHeight)) gCapture.failed = true;
}

}  // namespace

// The CRC-32 of the pixels' bytes, low byte first.
uint32_t frameCrc(const uint16_t* pixels5650) {
  constexpr size_t kBytes = kPixels * 2;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(pixels5650), static_cast<uInt>(kBytes)));
#else
  std::vector<uint8_t> bytes(kBytes);
  for (size_t i = 0; i < kPixels; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(pixels5650[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(pixels5650[i] >> 8);
  }
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(kBytes)));
#endif
}

bool configureCapture(const CaptureConfig& config, std::string* error) {
  std::lock_guard lock(gLock);
  closeLog();
  gCapture.config = config;
  gCapture.finished = false;
  gCapture.failed = false;
  gCapture.taken.assign(config.screenshots.size(), false);
  if (config.frameLogPath.empty()) return true;
  gCapture.log = std::fopen(config.frameLogPath.c_str(), "w");
  if (!gCapture.log) {
    const std::string line = "cannot create the frame log '" + config.frameLogPath + "': " + std::strerror(errno);
    if (error) {
      *error = line;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    return false;
  }
  return true;
}

bool finishCapture() {
  std::lock_guard lock(gLock);
  if (gCapture.finished) return !gCapture.failed;
  gCapture.finished = true;
  if (!gCapture.config.lastScreenshotPath.empty()) {
    std::vector<uint32_t> picture(kPixels);
    convertTo0BGR(shown(), picture.data());
    takeScreenshot(gCapture.config.lastScreenshotPath, picture.data());
  }
  const uint64_t flips = flipCount();
  for (size_t i = 0; i < gCapture.config.screenshots.size(); ++i) {
    if (gCapture.taken[i]) continue;
    const auto& [flip, path] = gCapture.config.screenshots[i];
    std::fprintf(stderr, "no screenshot '%s': the run ended after flip %llu, before flip %llu\n", path.c_str(),
                 static_cast<unsigned long long>(flips), static_cast<unsigned long long>(flip));
    gCapture.failed = true;
  }
  std::fflush(stderr);
  closeLog();
  return !gCapture.failed;
}

namespace detail {

bool flipNeedsPicture(uint64_t n) {
  std::lock_guard lock(gLock);
  for (const auto& shot : gCapture.config.screenshots)
    if (shot.first == n) return true;
  return false;
}

bool recordFlip(uint64_t n, const FrameBuf& fb, const uint32_t* picture) {
  std::lock_guard lock(gLock);
  if (gCapture.finished) return false;
  auto made = [&] {
    if (!picture) {
      convertTo0BGR(fb, gCapture.picture.data());
      picture = gCapture.picture.data();
    }
    return picture;
  };
  if (gCapture.log) {
    size_t rowBytes = 0;
    const uint8_t* rows = picture ? nullptr : rows5650(fb, rowBytes);
    uint32_t crc;
    if (rows) {
      // A 5650 picture is its buffer's rows again: their bytes are summed
      // where they lie.
      uLong sum = crc32(0, nullptr, 0);
      for (int y = 0; y < hh::host::kScreenHeight; ++y)
        sum = crc32(sum, rows + y * rowBytes, static_cast<uInt>(2 * hh::host::kScreenWidth));
      crc = static_cast<uint32_t>(sum);
    } else {
      const uint32_t* shown = made();
      uint16_t* pixels = gCapture.pixels.data();
      for (size_t i = 0; i < kPixels; ++i) pixels[i] = to5650(shown[i]);
      crc = frameCrc(pixels);
    }
    // Each line reaches the file at once: a run that is killed keeps its log.
    // A log that cannot take a line says so once and records no more.
    if (std::fprintf(gCapture.log, "%llu %08x\n", static_cast<unsigned long long>(n), static_cast<unsigned>(crc)) < 0 ||
        std::fflush(gCapture.log) != 0) {
      logFailed(errno);
      std::fclose(gCapture.log);
      gCapture.log = nullptr;
    }
  }
  for (size_t i = 0; i < gCapture.config.screenshots.size(); ++i) {
    const auto& [flip, path] = gCapture.config.screenshots[i];
    if (flip != n) continue;
    takeScreenshot(path, made());
    gCapture.taken[i] = true;
  }
  return gCapture.config.frameLimit != 0 && n >= gCapture.config.frameLimit;
}

}  // namespace detail
}  // namespace hh::display

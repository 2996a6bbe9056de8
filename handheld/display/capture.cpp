#include "handheld/display/capture.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <mutex>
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
};

std::mutex gLock;
Capture gCapture;

const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void closeLog() {
  if (gCapture.log) std::fclose(gCapture.log);
  gCapture.log = nullptr;
}

}  // namespace

uint32_t frameCrc(const uint16_t* pixels5650) {
  const auto& table = crcTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < kPixels; ++i) {
    uint16_t v = pixels5650[i];
    crc = table[(crc ^ (v & 0xff)) & 0xff] ^ (crc >> 8);
    crc = table[(crc ^ (v >> 8)) & 0xff] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

bool configureCapture(const CaptureConfig& config) {
  std::lock_guard lock(gLock);
  closeLog();
  gCapture.config = config;
  gCapture.finished = false;
  if (config.frameLogPath.empty()) return true;
  gCapture.log = std::fopen(config.frameLogPath.c_str(), "w");
  if (!gCapture.log) {
    std::fprintf(stderr, "cannot create the frame log '%s'\n", config.frameLogPath.c_str());
    return false;
  }
  return true;
}

void finishCapture() {
  std::lock_guard lock(gLock);
  if (gCapture.finished) return;
  gCapture.finished = true;
  if (!gCapture.config.lastScreenshotPath.empty()) {
    std::vector<uint32_t> picture(kPixels);
    convertTo0BGR(shown(), picture.data());
    writePng(gCapture.config.lastScreenshotPath, picture.data(), hh::host::kScreenWidth, hh::host::kScreenHeight);
  }
  closeLog();
}

namespace detail {

bool recordFlip(uint64_t n, const uint32_t* picture) {
  std::lock_guard lock(gLock);
  if (gCapture.finished) return false;
  if (gCapture.log) {
    std::vector<uint16_t> pixels(kPixels);
    for (size_t i = 0; i < kPixels; ++i) pixels[i] = to5650(picture[i]);
    std::fprintf(gCapture.log, "%llu %08x\n", static_cast<unsigned long long>(n),
                 static_cast<unsigned>(frameCrc(pixels.data())));
    // Each line reaches the file at once: a run that is killed keeps its log.
    std::fflush(gCapture.log);
  }
  for (const auto& [flip, path] : gCapture.config.screenshots)
    if (flip == n) writePng(path, picture, hh::host::kScreenWidth, hh::host::kScreenHeight);
  return gCapture.config.frameLimit != 0 && n >= gCapture.config.frameLimit;
}

}  // namespace detail
}  // namespace hh::display

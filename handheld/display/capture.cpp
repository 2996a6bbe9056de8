// The display's capture: the frame log, screenshots and the flip limit.
#include "handheld/display/capture.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// zlib's crc32() (the same sums), 64 bytes a step by carry-less
// multiplication where the processor has it: the frame log sums every flip.
#if defined(__x86_64__)
#define KZ6_CLMUL __attribute__((target("pclmul,sse4.1")))

KZ6_CLMUL __m128i load16(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// x times k's two halves, and next added.
KZ6_CLMUL __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KZ6_CLMUL uint32_t crcFolded(uint32_t crc, const uint8_t* p, size_t n) {
  if (n < 64) return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
  // Powers of x modulo the bit-reflected polynomial 0x104C11DB7 for folding
  // 512 and 128 bits ahead and 64 bits down, and Barrett's constants.
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x[4];
  for (int i = 0; i < 4; ++i) x[i] = load16(p + 16 * i);
  x[0] = _mm_xor_si128(x[0], _mm_cvtsi32_si128(static_cast<int>(~crc)));
  p += 64, n -= 64;
  for (; n >= 64; p += 64, n -= 64)
    for (int i = 0; i < 4; ++i) x[i] = fold(x[i], k1k2, load16(p + 16 * i));
  __m128i v = fold(fold(fold(x[0], k3k4, x[1]), k3k4, x[2]), k3k4, x[3]);
  for (; n >= 16; p += 16, n -= 16) v = fold(v, k3k4, load16(p));
  // 128 bits to 64, to 32, then Barrett's reduction.
  v = _mm_xor_si128(_mm_clmulepi64_si128(v, k3k4, 0x10), _mm_srli_si128(v, 8));
  v = _mm_xor_si128(_mm_srli_si128(v, 4), _mm_clmulepi64_si128(_mm_and_si128(v, low32), k5, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(v, low32), poly, 0x10), low32);
  v = _mm_xor_si128(v, _mm_clmulepi64_si128(t, poly, 0x00));
  auto folded = ~static_cast<uint32_t>(_mm_extract_epi32(v, 1));
  return static_cast<uint32_t>(crc32(folded, p, static_cast<uInt>(n)));
}
#endif

}  // namespace

namespace detail {
uint32_t crc32Of(uint32_t crc, const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  static const bool folded = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  if (folded) return crcFolded(crc, p, n);
#endif
  return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

}  // namespace detail

// The CRC-32 of the pixels' bytes, low byte first.
uint32_t frameCrc(const uint16_t* pixels5650) {
  constexpr size_t kBytes = kPixels * 2;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return detail::crc32Of(0, reinterpret_cast<const uint8_t*>(pixels5650), kBytes);
#else
  std::vector<uint8_t> bytes(kBytes);
  for (size_t i = 0; i < kPixels; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(pixels5650[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(pixels5650[i] >> 8);
  }
  return detail::crc32Of(0, bytes.data(), kBytes);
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
      crc = 0;
      for (int y = 0; y < hh::host::kScreenHeight; ++y)
        crc = detail::crc32Of(crc, rows + y * rowBytes, 2 * static_cast<size_t>(hh::host::kScreenWidth));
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

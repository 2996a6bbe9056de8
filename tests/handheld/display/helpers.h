// Frame buffers in video memory and an independent checksum of what the frame
// log must say about them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "handheld/memory/memory.h"

namespace displaytest {

constexpr int kW = 480;
constexpr int kH = 272;
constexpr int kStride = 512;
constexpr uint32_t kBufA = hh::mem::kVramBase;
constexpr uint32_t kBufB = hh::mem::kVramBase + 0x44000;
constexpr uint32_t kBufC = hh::mem::kVramBase + 0x88000;

inline void* at(uint32_t address) { return hh::mem::ptr(address); }

// Writes pixels of 2 or 4 bytes, little-endian, into a buffer of kStride
// pixels; the padding columns get a value the display must never read.
inline void fill(uint32_t address, int bytesPerPixel, const std::function<uint32_t(int, int)>& pixel) {
  auto* p = static_cast<uint8_t*>(hh::mem::ptr(address, kStride * kH * bytesPerPixel));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kStride; ++x) {
      uint32_t v = x < kW ? pixel(x, y) : 0xA5C3E1F7u;
      for (int b = 0; b < bytesPerPixel; ++b)
        p[(y * kStride + x) * bytesPerPixel + b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

// CRC-32 bit by bit, as zlib computes it.
inline uint32_t referenceCrc(const std::vector<uint16_t>& pixels) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint16_t v : pixels)
    for (uint8_t byte : {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
  return ~crc;
}

inline std::vector<uint16_t> picture5650(const std::function<uint16_t(int, int)>& pixel) {
  std::vector<uint16_t> out(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) out[y * kW + x] = pixel(x, y);
  return out;
}

inline std::string line(uint64_t flip, uint32_t crc) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llu %08x\n", static_cast<unsigned long long>(flip), crc);
  return buf;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string tempPath(const std::string& name) {
  return testing::TempDir() + "display_" + std::to_string(::getpid()) + "_" + name;
}

// Distinct test patterns in 5650.
inline uint16_t patternA(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 131) ^ (y << 9)); }
inline uint16_t patternB(int x, int y) { return static_cast<uint16_t>(0xF800 | ((x + y) & 0x7FF)); }
inline uint16_t patternC(int x, int y) { return static_cast<uint16_t>(x * y); }

}  // namespace displaytest

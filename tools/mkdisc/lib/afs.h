// AFS partition writer: "AFS" and a zero byte, the file count, a table of
// {offset, size} pairs (32-bit little-endian, offsets from the start of the
// partition), then each file's data at a multiple of 2,048 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdisc {

constexpr size_t kAfsAlignment = 2048;

struct AfsLayout {
  static constexpr size_t kCountAt = 4;
  static constexpr size_t kTableAt = 8;
  std::vector<uint32_t> offsets;  // per file

  // Where file i's table pair lies.
  static size_t entryAt(size_t index) { return kTableAt + 8 * index; }
};

// Throws std::invalid_argument when the partition would not fit 4 GiB.
std::vector<uint8_t> writeAfs(const std::vector<std::vector<uint8_t>>& files, AfsLayout* layout = nullptr);

}  // namespace mkdisc

// Writing AFS partitions.
#include "tools/mkdisc/lib/afs.h"

#include <algorithm>
#include <stdexcept>

namespace mkdisc {
namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rounds up to the next multiple of 2,048: 2,048 stays as it is, 2,049 becomes 4,096.
size_t alignUp(size_t v) { return (v + kAfsAlignment - 1) / kAfsAlignment * kAfsAlignment; }

}  // namespace

std::vector<uint8_t> writeAfs(const std::vector<std::vector<uint8_t>>& files, AfsLayout* layout) {
  constexpr uint64_t kLimit = 0xFFFFFFFFull;
  // Kept in 64 bits so that a total past 4 GiB is caught before the offsets are narrowed to 32
  // bits. With one file the table ends at 8 + 8 = 16, so its data starts at 2,048.
  uint64_t end = AfsLayout::kTableAt + 8ull * files.size();
  std::vector<uint32_t> offsets;
  for (const std::vector<uint8_t>& f : files) {
    end = alignUp(end);
    if (end + f.size() > kLimit) throw std::invalid_argument("AFS partition larger than 4 GiB");
    offsets.push_back(static_cast<uint32_t>(end));
    end += f.size();
  }
  if (end > kLimit) throw std::invalid_argument("AFS partition larger than 4 GiB");

  // The zero fill supplies the magic's fourth byte and the gaps between files. Nothing pads the
  // last file, so the partition ends with its data.
  std::vector<uint8_t> out(static_cast<size_t>(end), 0);
  out[0] = 'A';
  out[1] = 'F';
  out[2] = 'S';
  put32(out, AfsLayout::kCountAt, static_cast<uint32_t>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    put32(out, AfsLayout::entryAt(i), offsets[i]);
    put32(out, AfsLayout::entryAt(i) + 4, static_cast<uint32_t>(files[i].size()));
    std::copy(files[i].begin(), files[i].end(), out.begin() + offsets[i]);
  }
  if (layout) layout->offsets = offsets;
  return out;
}

}  // namespace mkdisc

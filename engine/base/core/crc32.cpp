// The bitwise CRC-32 (most significant bit first, generator 0x04C11DB7).
#include "engine/base/core/crc32.h"

#include <array>
#include <bit>

namespace {
// The functions that take text, numbers or blocks all break their input into bytes and pass them
// to crc32Update, the one place where the running value changes. Calls can therefore be mixed
// freely, but the same data must be fed in the same order to give the same checksum.
constexpr uint32_t kPolynomial = 0x04C11DB7u;

constexpr std::array<uint8_t, 256> makeUpperTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
  return table;
}
constexpr std::array<uint8_t, 256> kUpper = makeUpperTable();

void feedLittleEndian(uint32_t& crc, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) crc32Update(crc, static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

void crc32Update(uint32_t& crc, uint8_t byte) {
  // The byte enters at the top because bits leave at bit 31. From crc 0, byte 1 starts as
  // 0x01000000; seven plain shifts bring it to bit 31, and the eighth leaves 0x04C11DB7.
  uint32_t c = crc ^ (static_cast<uint32_t>(byte) << 24);
  for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ kPolynomial : c << 1;
  crc = c;
}

void crc32Bytes(uint32_t& crc, const void* data, int32_t count) {
  if (count <= 0 || !data) return;
  auto bytes = static_cast<const uint8_t*>(data);
  for (int32_t i = 0; i < count; ++i) crc32Update(crc, bytes[i]);
}

void crc32String(uint32_t& crc, const char* text) {
  if (!text) return;
  const char* p = text;
  // Feeding the NUL keeps "ab" then "c" distinct from "a" then "bc".
  do {
    crc32Update(crc, static_cast<uint8_t>(*p));
  } while (*p++);
}

void crc32StringNoCase(uint32_t& crc, const char* text) {
  if (!text) return;
  const char* p = text;
  do {
    crc32Update(crc, kUpper[static_cast<uint8_t>(*p)]);
  } while (*p++);
}

void crc32Int(uint32_t& crc, int32_t value) { feedLittleEndian(crc, static_cast<uint32_t>(value), 4); }
void crc32Float(uint32_t& crc, float value) { feedLittleEndian(crc, std::bit_cast<uint32_t>(value), 4); }
void crc32Pair(uint32_t& crc, uint64_t value) { feedLittleEndian(crc, value, 8); }

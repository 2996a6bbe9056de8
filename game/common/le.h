// Little-endian reads and writes of program data and disc formats, whatever
// the alignment of the bytes.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint16_t Le_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline int16_t Le_s16(const uint8_t* p) { return static_cast<int16_t>(Le_u16(p)); }
inline uint32_t Le_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t Le_s32(const uint8_t* p) { return static_cast<int32_t>(Le_u32(p)); }

inline void Le_put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Le_put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

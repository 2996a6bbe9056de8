// 32-bit arithmetic that wraps as the handheld's registers did: every result
// is computed through unsigned types, so long sums and products (a slide's
// K·s, a far position plus a velocity) wrap instead of being undefined.
#pragma once
#include <cstdint>

inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t Neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t Shl32(int32_t a, int k) { return static_cast<int32_t>(static_cast<uint32_t>(a) << k); }
// A value worked out exactly in 64 bits, kept to the register's low 32.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// The low 16 bits as a signed halfword, as a halfword store keeps them.
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(v); }
// Whole pixels to 16.16.
inline int32_t Px(int32_t pixels) { return Shl32(pixels, 16); }
// The integer part of a 16.16 value (arithmetic shift).
inline int16_t Int16of(int32_t fixed) { return static_cast<int16_t>(fixed >> 16); }
inline int32_t Abs32(int32_t a) { return a < 0 ? Neg32(a) : a; }

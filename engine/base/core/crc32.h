// CRC-32 checksums: the most significant bit first, generator 0x04C11DB7, one
// bit at a time. The caller owns the running value and chooses its start and
// any final inversion.
#pragma once
#include <cstdint>

void crc32Update(uint32_t& crc, uint8_t byte);
// Nothing when count <= 0.
void crc32Bytes(uint32_t& crc, const void* data, int32_t count);
// The text's characters and then its terminating NUL. A null text feeds nothing.
void crc32String(uint32_t& crc, const char* text);
// As crc32String with a to z fed as A to Z.
void crc32StringNoCase(uint32_t& crc, const char* text);
// Values are fed as their bytes in the handheld's memory order (least
// significant first), whatever the host's order.
void crc32Int(uint32_t& crc, int32_t value);
void crc32Float(uint32_t& crc, float value);
void crc32Pair(uint32_t& crc, uint64_t value);

// CRC-32 over a stream or a whole file (see engine/base/core/crc32.h).
#pragma once
#include <cstdint>

class CInStream;

// n > 0: at most n bytes, 1 when all n were fed; n < 0: to the end, 1 when it
// ended cleanly; n = 0: nothing, 1. 0 otherwise.
int crc32Stream(uint32_t& crc, CInStream& stream, int32_t n);
// The whole file as a binary raw-file stream; 0 when it cannot be opened.
int crc32File(uint32_t& crc, const char* directory, const char* name);

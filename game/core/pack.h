// Packed data blocks: a 16-byte header with the signature "PK", the method
// (0 stored, 1 byte-pair encoding, 2 LZ) and the unpacked size, then the data.
#pragma once
#include <cstdint>

constexpr uint32_t kPackHeaderSize = 16;

// Byte 3 of a block that begins with "PK", else -1 (also for a block shorter
// than its header).
int Pack_method(const uint8_t* block, uint32_t blockSize);
// Bytes 4-7, or 0 without "PK".
uint32_t Pack_size(const uint8_t* block, uint32_t blockSize);
// Unpacks the block into target, which has room bytes: the bytes written (a
// stored block copies whole 32-byte units and reports its size), or 0 for an
// unknown method, a block without "PK", and anything the data would make go
// past the block, before the target's start, past the unpacked size or past
// the room.
uint32_t Pack_unpack(const uint8_t* block, uint32_t blockSize, uint8_t* target, uint32_t room);
// The methods on the data after the header; 0 on the same faults.
uint32_t Pack_bpe(const uint8_t* data, uint32_t dataSize, uint8_t* target, uint32_t total);
uint32_t Pack_lz(const uint8_t* data, uint32_t dataSize, uint8_t* target, uint32_t total);

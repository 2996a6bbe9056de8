// Packed data blocks ("PK"): a 16-byte header (signature, method, unpacked
// size) and the data stored, byte-pair encoded or LZ packed, as the game's
// unpacker reads them.
#pragma once
#include <cstdint>
#include <vector>

namespace mkdisc {

constexpr int kPackStored = 0;
constexpr int kPackPairs = 1;
constexpr int kPackLz = 2;

// Throws std::invalid_argument for another method.
std::vector<uint8_t> writePack(const std::vector<uint8_t>& data, int method);

// The methods' data alone (what follows the header).
std::vector<uint8_t> packPairs(const std::vector<uint8_t>& data);
std::vector<uint8_t> packLz(const std::vector<uint8_t>& data);

}  // namespace mkdisc

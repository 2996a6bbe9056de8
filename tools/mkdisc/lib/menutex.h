// The front-end texture sets' files ("kz6_adve.pvm" and the three others):
// raw 0x4800-byte VQ blocks, texture number n at byte n x 0x4800, each
// block in the pixel format of the slot its set loads it into.
#pragma once
#include <cstdint>
#include <vector>

namespace mkdisc {

// pictures[n]: texture number n, 256 x 256 colours (0xAARRGGBB, rows top to
// bottom). Throws std::invalid_argument for a set outside 0-3 or a picture
// of another size.
std::vector<uint8_t> writeMenuTexSet(int set, const std::vector<std::vector<uint32_t>>& pictures);
// The pixel format set `set` loads texture number n in (0 when no slot
// loads it).
int menuTexPixelFormat(int set, int number);

}  // namespace mkdisc

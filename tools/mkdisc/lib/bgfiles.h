// The background's disc files: page files and the animation and overwrite
// files ("KZ6_0101.afs" ..., "KZ6_MAPANM.afs", "KZ6_MAPWRI.afs"), AFS
// partitions whose files are runs of 0x4800-byte VQ images of 256 x 256
// pictures (a page file holds one image per file, its file numbers the
// pages); and the run-time palette files ("obj_pal01.dat" ...), 16-bit
// colours (bit 15, then the fields in bits 10-14, 5-9 and 0-4), at most
// 0x2800 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdisc {

constexpr int kBgImageSide = 256;
constexpr size_t kBgImageBytes = 0x4800;
constexpr size_t kPaletteFileBytes = 0x2800;

// A 256 x 256 picture (0xAARRGGBB, rows top to bottom) as a VQ image in
// pixel format 0-2 (the page slots of layer 0 take 1, layer 1 0, layer 2 and
// the animation pages 2). Throws std::invalid_argument for another size.
std::vector<uint8_t> bgImage(const std::vector<uint32_t>& picture, int pixelFormat);
// A picture of one colour.
std::vector<uint8_t> bgImageFilled(uint32_t argb, int pixelFormat);
// A PNG file of 256 x 256 as a picture; its magenta (255, 0, 255) is
// transparent. Throws std::runtime_error when it cannot be read.
std::vector<uint32_t> bgPicture(const std::string& pngPath);

// An AFS partition: file i holds the images of files[i], one after another.
std::vector<uint8_t> writeBgImageFile(const std::vector<std::vector<std::vector<uint8_t>>>& files);

// Throws std::invalid_argument past 0x2800 bytes.
std::vector<uint8_t> writePaletteFile(const std::vector<uint16_t>& colors);

}  // namespace mkdisc

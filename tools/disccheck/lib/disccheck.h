// The demo disc's checker: every file the arcade game opens is on the disc,
// its program data loads, every front-end texture block decodes and shows a
// picture, and every sprite list entry names a slot its texture set fills.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace disccheck {

// How varied a picture is: its distinct colours and the share (0-1) of its
// most frequent one.
struct ColourStats {
  size_t colours = 0;
  double topShare = 1;
};
ColourStats colourStats(const std::vector<uint32_t>& pixels);

// A texture is blank with fewer than 8 colours or one colour on over 90 % of
// its texels.
bool blankTexture(const ColourStats& stats);

// The 256 x 256 texels (0xAARRGGBB, in stored order) of a 0x4800-byte VQ
// block in the given pixel format (0 ARGB1555, 1 RGB565, 2 ARGB4444).
std::vector<uint32_t> vqBlockTexels(const uint8_t* block, int pixelFormat);

// A file the checker requires: its volume (a POD of the disc's USRDIR, or
// "" for a loose file there) and its name.
struct RequiredFile {
  const char* volume;
  const char* name;
};
// The stage's files, kept apart so that the stage content extends them.
extern const RequiredFile kStageFiles[];
extern const size_t kStageFileCount;

// The member files of a POD volume by lower-case name; throws
// std::runtime_error for a volume that cannot be read.
std::map<std::string, std::vector<uint8_t>> readPod(const std::string& path);

// The faults found on the disc rooted at `disc` (empty when it passes), and
// a count of what was checked in `summary`. The demo mission's disc is held
// to its own rules besides (named_art.h).
std::vector<std::string> checkDisc(const std::string& disc, std::string* summary = nullptr, bool mission = false);

}  // namespace disccheck

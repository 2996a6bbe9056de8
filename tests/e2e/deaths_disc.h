// The deaths' stage disc: the demo disc with stage 0's near collision map
// redrawn (level ground, two dry pits, a pit holding a water pool, and a
// wall) and the water's palettes set, written from the demo disc's own
// description and content with mkdisc, as the build writes it.
#pragma once
#include <string>

namespace deaths_disc {

// Whole pixels from the map's left edge.
constexpr int kPits[] = {480, 864, 1248};
constexpr int kPitWidth = 128, kWall = 1600;
// The second pit holds water from the map's foot up to 64 px: the pit line
// runs through it.
constexpr int kPool = 864, kPoolDepth = 64;

// The demo disc's stage text with map 1 redrawn and the water's palettes.
std::string stageText();
// The disc, written once for the test binary (removed when it ends).
const std::string& disc();

}  // namespace deaths_disc

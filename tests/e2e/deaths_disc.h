// The deaths' stage disc: the demo disc with stage 0's near collision map
// redrawn (level ground, three dry pits and a wall), written from the
// demo disc's own description and content with mkdisc, as the build writes it.
#pragma once
#include <string>

namespace deaths_disc {

// Whole pixels from the map's left edge.
constexpr int kPits[] = {480, 864, 1248};
constexpr int kPitWidth = 128, kWall = 1600;

// The demo disc's stage text with map 1 redrawn.
std::string stageText();
// The disc, written once for the test binary (removed when it ends).
const std::string& disc();

}  // namespace deaths_disc

// The deaths' stage disc: the demo disc with stage 0's near collision map
// redrawn (level ground, two dry pits, a pit holding a water pool, and a
// wall) and the water's palettes set, and the players' and their shots'
// banks (1, 7-9, 11, 14, 21, 23-25, 27) as the player and soldier tests hold
// them, written from the demo disc's own description and content with mkdisc.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace deaths_disc {

// Whole pixels from the map's left edge.
constexpr int kPits[] = {480, 864, 1248};
constexpr int kPitWidth = 128, kWall = 1600;
// The second pit holds water from the map's foot up to 64 px: the pit line
// runs through it.
constexpr int kPool = 864, kPoolDepth = 64;

// The demo disc's stage text with map 1 redrawn and the water's palettes.
std::string stageText();
// The fixture banks by number, their animations in order; a placeholder
// cell starts each animation of the player's and its shots' banks, so they
// are seen.
std::map<int, std::vector<std::string>> fixtureBanks();
// The program tables' text with `hitRows` first in Hit_Def_Table and the
// upper-body tests' motion rows and maps, which bank 27's scripts read.
std::string tablesText(const std::string& hitRows);
// The demo banks' text with these banks' animations and the soldiers' damage
// boxes (and any more banks' of `hitSets`).
std::string banksText(const std::map<int, std::vector<std::string>>& banks,
                      std::map<int, std::vector<int>> hitSets = {});
// The disc, written once for the test binary (removed when it ends).
const std::string& disc();

}  // namespace deaths_disc

// Writing the soldier runs' discs.
#include "soldier_disc.h"

#include <fstream>
#include <stdexcept>
#include <utility>

#include "game/core/loader.h"

namespace soldier_disc {

namespace {

// The stage text with background area `area`'s row (one line) made area 0's.
std::string withArea0As(const std::string& stage, int area) {
  const std::string heading = "[Bg_Area_Table]\n";
  const size_t table = stage.find(heading);
  if (table == std::string::npos) throw std::runtime_error("the demo stage has no background areas");
  size_t first = table + heading.size(), end = first;
  while ((end = stage.find('\n', end)) != std::string::npos && stage[end - 1] == '\\') ++end;
  const std::string area0 = stage.substr(first, end + 1 - first);
  size_t row = end + 1;
  for (int k = 1; k < area; ++k) row = stage.find('\n', row) + 1;
  const size_t rowEnd = stage.find('\n', row);
  if (row == 0 || rowEnd == std::string::npos || stage[rowEnd - 1] == '\\')
    throw std::runtime_error("background area " + std::to_string(area) + " is not a one-line row");
  return stage.substr(0, row) + area0 + stage.substr(rowEnd + 1);
}

}  // namespace

std::string write(const Content& c) {
  const std::string d = demo_variant::scratchDir(c.name + "-text");
  std::string stage = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), c.cells);
  if (c.backgroundArea) stage = withArea0As(stage, c.backgroundArea);
  if (c.water) stage = demo_variant::withWaterPalettes(stage);
  std::ofstream(d + "/stage.txt") << demo_variant::withFirstStageArea(
      demo_variant::withStandingEntryAndFollow(stage),
      "0 3 0 0 1 0 2 \"" + c.label + "\" " + std::to_string(c.backgroundArea));
  // The soldiers' palette (526) is the first player's, so they are seen.
  std::string banks = demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"), c.banks, c.hitSets);
  const size_t player = banks.find("\n1 374 ");
  if (player == std::string::npos) throw std::runtime_error("the demo banks have no palette 886");
  const std::string colours = banks.substr(player + 7, banks.find('\n', player + 1) - player - 7);
  std::ofstream(d + "/banks.txt") << demo_variant::withRowsFirst(banks, "Palette_Bank_Table", "1 14 " + colours + "\n");
  std::string progdata =
      demo_variant::withRowsFirst(demo_variant::sourceText("progdata.txt"), "Hit_Def_Table", c.hitRows);
  if (!c.levels.empty()) progdata = demo_variant::withTableBody(progdata, "Level_Table", c.levels);
  std::ofstream(d + "/progdata.txt") << progdata;
  std::ofstream(d + "/events.txt") << c.events;
  // The area's page file is area 0's, under the area's own name.
  constexpr int kFirstPages = 4;
  if (c.backgroundArea < 0 || c.backgroundArea + kFirstPages >= kAfsNames)
    throw std::runtime_error("no background area " + std::to_string(c.backgroundArea));
  // The demo's description names area 1's own page file (the mission's
  // arena): that line takes area 0's pages instead.
  const std::string pages = "file KZ6_0101.afs < content/game/KZ6_0101.afs";
  const std::string name = Afs_Name_Table[c.backgroundArea + kFirstPages];
  const std::string own = "file " + name + " < content/game/" + name;
  const std::pair<std::string, std::string> pageChange =
      c.backgroundArea == 1   ? std::pair{own, "file " + name + " < content/game/KZ6_0101.afs"}
      : c.backgroundArea != 0 ? std::pair{pages, pages + "\n  file " + name + " < content/game/KZ6_0101.afs"}
                              : std::pair{pages, pages};
  return demo_variant::writeVariant(
      c.name, {pageChange,
               {"< progdata.txt ", "< " + d + "/progdata.txt "},
               {"content/banks.txt", d + "/banks.txt"},
               {"content/stage.txt", d + "/stage.txt"},
               {"file eset_0101.bin < content/game/eset_0101.bin", "eset eset_0101.bin < " + d + "/events.txt"}});
}

}  // namespace soldier_disc

// Writing the soldier runs' discs.
#include "soldier_disc.h"

#include <algorithm>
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

// The page file of background area n, as the game names them (areas 0-23).
std::string pageFile(int area) {
  constexpr int kFirstPages = 4;
  if (area < 0 || area + kFirstPages >= kAfsNames)
    throw std::runtime_error("no background area " + std::to_string(area));
  return Afs_Name_Table[area + kFirstPages];
}

}  // namespace

std::string write(const Content& c) {
  const std::string d = demo_variant::scratchDir(c.name + "-text");
  std::string stage = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), c.cells);
  std::vector<int> areas = {c.backgroundArea};
  for (const Area& a : c.more) areas.push_back(a.backgroundArea);
  std::string rows = "0 3 0 0 1 0 2 \"" + c.label + "\" " + std::to_string(c.backgroundArea);
  for (size_t i = 0; i < c.more.size(); ++i)
    rows += " \\\n  3 3 0 0 " + std::to_string(i + 2) + " 0 2 \"" + c.more[i].label + "\" " +
            std::to_string(c.more[i].backgroundArea);
  // The rows made area 0's, from the last up: an earlier one, once made
  // area 0's, spans lines the later ones are counted past.
  std::vector<int> done;
  for (int a : areas)
    if (a && std::find(done.begin(), done.end(), a) == done.end()) done.push_back(a);
  std::sort(done.rbegin(), done.rend());
  for (int a : done) stage = withArea0As(stage, a);
  if (c.water) stage = demo_variant::withWaterPalettes(stage);
  std::ofstream(d + "/stage.txt") << demo_variant::withFirstStageArea(demo_variant::withStandingEntryAndFollow(stage),
                                                                      rows);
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
  std::vector<std::pair<std::string, std::string>> changes = {{"< progdata.txt ", "< " + d + "/progdata.txt "},
                                                              {"content/banks.txt", d + "/banks.txt"},
                                                              {"content/stage.txt", d + "/stage.txt"}};
  const std::vector<std::string> events = [&] {
    std::vector<std::string> e = {c.events};
    for (const Area& a : c.more) e.push_back(a.events);
    return e;
  }();
  for (size_t i = 0; i < events.size(); ++i) {
    const std::string file = "eset_010" + std::to_string(i + 1) + ".bin";
    std::ofstream(d + "/events" + std::to_string(i + 1) + ".txt") << events[i];
    changes.push_back({"file " + file + " < content/game/" + file,
                       "eset " + file + " < " + d + "/events" + std::to_string(i + 1) + ".txt"});
  }
  // The areas' page files are area 0's. The demo's description names area
  // 1's own page file (the mission's arena): that line takes area 0's pages
  // instead; the others are added.
  const std::string pages = "file KZ6_0101.afs < content/game/KZ6_0101.afs";
  std::string added;
  for (int a : done) {
    const std::string name = pageFile(a);
    if (a == 1)
      changes.push_back({"file " + name + " < content/game/" + name, "file " + name + " < content/game/KZ6_0101.afs"});
    else
      added += "\n  file " + name + " < content/game/KZ6_0101.afs";
  }
  if (!added.empty()) changes.push_back({pages, pages + added});
  return demo_variant::writeVariant(c.name, changes);
}

}  // namespace soldier_disc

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

// The page file of a background area.
std::string pageFile(int area) {
  if (area < 0 || area > 23) throw std::runtime_error("background areas 0-23 only");
  return Afs_Name_Table[4 + area];
}

std::string areaRow(int close, int event, const std::string& label, int area) {
  return std::to_string(close) + " 3 0 0 " + std::to_string(event) + " 0 2 \"" + label + "\" " + std::to_string(area);
}

}  // namespace

std::string write(const Content& c) {
  const std::string d = demo_variant::scratchDir(c.name + "-text");
  std::string stage = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), c.cells);
  std::vector<int> areas = {c.backgroundArea};
  for (const Area& a : c.more) areas.push_back(a.backgroundArea);
  // Each copied row spans lines: the later areas are copied first, while the
  // rows before them are still one line each.
  std::vector<int> copied = areas;
  std::sort(copied.rbegin(), copied.rend());
  copied.erase(std::unique(copied.begin(), copied.end()), copied.end());
  for (int area : copied)
    if (area) stage = withArea0As(stage, area);
  if (c.water) stage = demo_variant::withWaterPalettes(stage);
  std::string rows = areaRow(0, 1, c.label, c.backgroundArea);
  for (size_t k = 0; k < c.more.size(); ++k)
    rows += " \\\n  " + areaRow(3, static_cast<int>(k + 2), c.more[k].label, c.more[k].backgroundArea);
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
  for (size_t k = 0; k <= c.more.size(); ++k) {
    const std::string table = "eset_010" + std::to_string(k + 1) + ".bin";
    const std::string text = d + "/events" + std::to_string(k + 1) + ".txt";
    std::ofstream(text) << (k == 0 ? c.events : c.more[k - 1].events);
    changes.push_back({"file " + table + " < content/game/" + table, "eset " + table + " < " + text});
  }
  // Each area's page file is area 0's (its pages drawn once). The demo's
  // description names area 1's own page file (the mission's arena): that
  // line takes area 0's pages instead.
  const std::string pages = "file KZ6_0101.afs < content/game/KZ6_0101.afs";
  std::string morePages;
  for (int area : areas) {
    if (area == 0) continue;
    const std::string name = pageFile(area);
    if (area == 1) {
      changes.push_back({"file " + name + " < content/game/" + name, "file " + name + " < content/game/KZ6_0101.afs"});
    } else if (morePages.find(name) == std::string::npos) {
      morePages += "\n  file " + name + " < content/game/KZ6_0101.afs";
    }
  }
  if (!morePages.empty()) changes.push_back({pages, pages + morePages});
  return demo_variant::writeVariant(c.name, changes);
}

}  // namespace soldier_disc

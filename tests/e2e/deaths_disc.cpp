#include "deaths_disc.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "run_kz6.h"
#include "shell_runs.h"
#include "tools/mkdisc/lib/discspec.h"

namespace deaths_disc {

namespace {

namespace fs = std::filesystem;

// The collision map the first row of the table's body holds: a width and
// height in blocks, then 2 x height quoted art rows of 2 x width cells.
std::string redrawnMap(int width, int height) {
  std::string map = std::to_string(width) + " " + std::to_string(height) + " \\\n";
  const int cols = 2 * width, rows = 2 * height;
  for (int r = 0; r < rows; ++r) {
    std::string row(static_cast<size_t>(cols), r < rows - 12 ? '.' : '#');
    // The wall: 80 pixels above the ground, 16 wide.
    if (r >= rows - 22 && r < rows - 12) row.replace(kWall / 8, 2, 2, '#');
    for (int pit : kPits) {
      const char fill = pit == kPool && r >= rows - kPoolDepth / 8 ? '~' : '.';
      row.replace(pit / 8, kPitWidth / 8, kPitWidth / 8, fill);
    }
    map += "  \"" + row + "\"" + (r + 1 < rows ? " \\\n" : "\n");
  }
  return map;
}

struct Cleanup {
  std::string path;
  ~Cleanup() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
} gCleanup;

}  // namespace

std::string stageText() {
  const std::string text = readFile(std::string(KZ6_DEMO_SOURCE) + "/content/stage.txt");
  const std::string heading = "[Collision_Map_Table]\n";
  const size_t at = text.find(heading);
  if (at == std::string::npos) throw std::runtime_error("the demo stage has no collision maps");
  const size_t body = at + heading.size();
  // Map 1's row ends at the first line that continues nothing.
  size_t end = body;
  while ((end = text.find('\n', end)) != std::string::npos && text[end - 1] == '\\') ++end;
  int width = 0, height = 0;
  if (std::sscanf(text.c_str() + body, "%d %d", &width, &height) != 2) throw std::runtime_error("map 1 has no size");
  std::string stage = text.substr(0, body) + redrawnMap(width, height) + text.substr(end + 1);
  // The water's palettes, set as the area's scroll script starts: a stretch
  // without them has no water.
  const std::string scroll = "[Scroll_Script_Table]\n";
  const size_t script = stage.find(scroll);
  if (script == std::string::npos) throw std::runtime_error("the demo stage has no scroll script");
  const size_t first = stage.find('\n', script + scroll.size());
  stage.insert(first + 1, "  17 528 524 \\\n");
  return stage;
}

const std::string& disc() {
  static const std::string path = [] {
    const std::string d = copyDemoDisc("deaths-disc");
    const std::string source = KZ6_DEMO_SOURCE;
    std::ofstream(d + "/stage.txt") << stageText();
    std::string description = readFile(source + "/demodisc.txt");
    const std::string stage = "content/stage.txt";
    const size_t at = description.find(stage);
    if (at == std::string::npos) throw std::runtime_error("the demo description reads no stage text");
    description.replace(at, stage.size(), d + "/stage.txt");
    mkdisc::Disc volume;
    mkdisc::readDiscSpec(description, "deaths.txt", source, volume);
    volume.write(d);
    gCleanup.path = d;
    return d;
  }();
  return path;
}

}  // namespace deaths_disc

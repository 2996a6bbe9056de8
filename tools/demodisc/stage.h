// The demo disc's test stage, made from arithmetic alone: background area 0
// (its page file, animation and overwrite images, drawn as sky, hills and
// ground), the stage tables (the 14 stage records, all on that area, its
// route, scroll and layer scripts, route points and collision maps matching
// the drawn ground), the 25 areas' event tables (items dropping along the
// route), the first stage's music and the items' sounds.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdisc/lib/wav.h"

namespace demodisc {

// The mission's last yard: background area 23, whose bank list streams the
// last stage's result window's bank, drawn as the arena (its page file is
// the arena's under the area's own name).
constexpr int kLastYardArea = 23;
constexpr const char* kLastYardPageFile = "KZ6_0506.afs";
// Mission 5's fifth area: background area 22, whose bank list streams the
// aliens' banks, drawn as the arena under the area's own name.
constexpr int kAlienArea = 22;
constexpr const char* kAlienPageFile = "KZ6_0505.afs";
// Mission 2's yard: background area 5, whose bank list streams the fan
// units, drawn as the arena (its page file is the arena's under the area's
// own name).
constexpr int kSecondYardArea = 5;
constexpr const char* kSecondYardPageFile = "KZ6_0202.afs";
// Mission 3's walker yard: background area 9, whose lists stream the walker
// and its riders, drawn as the arena under the area's own name.
constexpr int kWalkerYardArea = 9;
constexpr const char* kWalkerYardPageFile = "KZ6_0301.afs";
// Mission 4's yard: background area 14, whose lists stream the jet and its
// pilots, drawn of its own.
constexpr int kYardArea = 14;
constexpr const char* kYardPageFile = "KZ6_0401.afs";
// Mission 4's third area, the miners' yard: background area 4, whose bank list
// streams the miners' bank, drawn as the ground (its page file is the
// ground's under the area's own name).
constexpr int kMinersYardArea = 4;
constexpr const char* kMinersYardPageFile = "KZ6_0201.afs";
// Mission 2's yard of the later enemies: background area 8, whose bank
// list streams their banks (87, 88, 92, 100) beside the players' own (area
// 6 streams the same list but its players' list the sky forms, which the
// disc does not draw), drawn as mission 4's yard under its own name.
constexpr int kLaterYardArea = 8;
constexpr const char* kLaterYardPageFile = "KZ6_0205.afs";

struct DemoStage {
  std::vector<uint8_t> pageFile;   // "KZ6_0101.afs", area 0's pages
  std::vector<uint8_t> animFile;   // "KZ6_MAPANM.afs", the animation sets' images
  std::vector<uint8_t> writeFile;  // "KZ6_MAPWRI.afs", the areas' overwrite images
  std::string tables;              // the stage tables, program-data text form
  // "eset_0101.bin" ... "eset_0506.bin" and their bytes, in table order.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> eventTables;
  std::vector<uint8_t> arenaPageFile;  // "KZ6_0102.afs", the demo mission's arena (area 1)
  std::vector<uint8_t> yardPageFile;   // kYardPageFile, mission 4's yard (the mission's only)
  std::vector<uint8_t> stageMusic;     // "02_stg1_1_22k.at3", a looping tune
  std::vector<uint8_t> arenaMusic;     // "03_stg1_2_22k.at3", the arena's
  // The samples the stage's sounds ask for (name without ".wav").
  std::vector<std::pair<std::string, mkdisc::WavSound>> sounds;
};

DemoStage makeDemoStage();

}  // namespace demodisc

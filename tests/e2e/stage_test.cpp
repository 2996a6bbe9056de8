// The demo disc's stages, run as a player would start them: `--test-stage`
// on the default disc, the mission's ground and arena as drawn and as their
// collision maps hold them, their pictures and their music.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "demo_variant.h"
#include "game/common/le.h"
#include "game/data/bg_data.h"
#include "game/data/collision_data.h"
#include "game/data/fix_data.h"
#include "game/data/progdata.h"
#include "game/data/stage_data.h"
#include "game/world/geo_shapes.h"
#include "game/world/map_cell.h"
#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/notblank.h"
#include "tools/demodisc/glyphs.h"
#include "tools/disccheck/lib/disccheck.h"
#include "tools/mkdisc/lib/bgfiles.h"
#include "tools/mkdisc/lib/progdata.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint32_t> readPicture(const std::string& png) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  EXPECT_TRUE(hh::display::readPng(png, pixels, w, h)) << png;
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 272);
  return pixels;
}

std::map<long, std::string> frameLog(const std::string& path) {
  std::map<long, std::string> crcs;
  std::istringstream in(readFile(path));
  long flip;
  std::string crc;
  while (in >> flip >> crc) crcs[flip] = crc;
  return crcs;
}

// The demo disc's program data, loaded with the program's own check.
bool loadDemoProgramData() {
  const std::string source = std::string(KZ6_DEMO_SOURCE) + "/";
  std::string text;
  for (const char* file : {"progdata.txt", "content/banks.txt", "content/screens.txt", "content/stage.txt"})
    text += readFile(source + file);
  std::string error;
  const bool loaded = Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text, "demo")), error);
  EXPECT_TRUE(loaded) << error;
  return loaded;
}

// The demo disc's program data passes the program's own check, and its
// stage records are the game's: kind flags, areas, close and reveal kinds,
// event tables, start positions and music, every area on background area 0
// with scroll script 0 and route point 0 (none in the end markers) but the
// first mission's arena and the third mission's first area, on background
// area 1 with scroll script 1 (the arena by route point 1, where a kept
// vehicle comes back), the fourth mission's first area, its yard
// (background area 14, whose lists stream the jet and its pilots, scroll
// script 2), and the last mission's first areas, in the last yard
// (background area 23, whose list streams the last result window's bank).
// Mission 4's ground, its second area now, keeps its tune, and record 10
// plays it still. The last mission's fifth area, and record 9 from its
// start, play the aliens' area (background area 22, whose list streams
// their banks, scroll script 1).
TEST(DemoStage, TheStageRecordsAreTheGamesOnTheMissionsGroundAndArena) {
  ASSERT_TRUE(loadDemoProgramData());
  struct Record {
    int flags;
    std::vector<int> close, reveal, event, start, music;
  };
  const std::vector<int> zero8(8, 0);
  const Record records[kStageRecords] = {
      {0, {0, 3, 3, 3, 3}, {3, 3, 3, 3, 3}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {2, 3, 3, 3, 3}},
      {0, {3, 3, 3, 3}, {3, 3, 3, 3}, {6, 7, 8, 9}, {0, 0, 0, 0}, {4, 4, 4, 4}},
      {0, {0, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {10, 11, 12, 13, 14, 15}, {0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}},
      {0, {3, 3, 3, 3}, {3, 3, 3, 3}, {16, 17, 18, 19}, {0, 0, 0, 48}, {6, 6, 7, 6}},
      {0,
       {3, 3, 3, 3, 3, 3, 3, 1},
       {3, 3, 3, 3, 3, 3, 1, 7},
       {20, 21, 22, 23, 24, 25, 20, 0},
       zero8,
       {2, 8, 8, 8, 8, 8, 2, 0}},
      {4, {1, 1}, {7, 1}, {0, 0}, {0, 0}, {0, 18}},
      {1, {0, 3}, {3, 6}, {1, 0}, {3392, 0}, {0, 0}},
      {1, {0, 3}, {3, 6}, {11, 0}, {944, 0}, {0, 0}},
      {1, {0, 3}, {3, 6}, {1, 0}, {3392, 0}, {0, 0}},
      {0, {3}, {3}, {24}, {0}, {8}},
      {0, {3}, {3}, {17}, {944}, {6}},
      {0, {3}, {3}, {21}, {2241}, {8}},
      {0, {3}, {3}, {25}, {816}, {8}},
      {0, {3}, {3}, {6}, {2235}, {4}},
  };
  for (uint32_t n = 0; n < kStageRecords; ++n) {
    SCOPED_TRACE(n);
    const Record& r = records[n];
    EXPECT_EQ(Stage_record_flags(n), r.flags);
    ASSERT_EQ(Stage_record_areas(n), r.close.size());
    for (uint32_t i = 0; i < r.close.size(); ++i) {
      SCOPED_TRACE(i);
      const STAGE_AREA a = Stage_record_area(n, i);
      const bool end = r.reveal[i] >= 6;
      EXPECT_EQ(a.closeKind, r.close[i]);
      EXPECT_EQ(a.revealKind, r.reveal[i]);
      EXPECT_EQ(a.eventTable, r.event[i]);
      EXPECT_EQ(a.startPosition, r.start[i]);
      EXPECT_EQ(a.music, r.music[i]);
      // The arena's script plays the last yard (drawn as the arena) too.
      const bool arena = (n == 0 && i == 1) || (n == 2 && i == 0), yard = n == 4 && (i == 0 || i == 6);
      const bool fourthYard = n == 3 && i == 0, aliens = (n == 4 && i == 4) || n == 9;
      const bool secondYard = n == 1 && i == 1, laterYard = n == 1 && i == 2, walkerYard = n == 2 && i == 2;
      // Mission 4's third area is the miners' yard, drawn as the ground.
      const bool miners = n == 3 && i == 2;
      EXPECT_EQ(a.backgroundArea, arena        ? 1
                                  : yard       ? 23
                                  : fourthYard ? 14
                                  : aliens     ? 22
                                  : secondYard ? 5
                                  : laterYard  ? 8
                                  : walkerYard ? 9
                                  : miners     ? 4
                                               : 0);
      EXPECT_EQ(a.scrollScript, end                                                   ? kStageNone
                                : arena || yard || aliens || secondYard || walkerYard ? 1
                                : fourthYard || laterYard                             ? 2
                                                                                      : 0);
      EXPECT_EQ(a.routePoint, end ? kStageNone : n == 0 && i == 1 ? 1 : 0);
    }
  }
  Prog_data().clear();
}

// A layer of a demo stage area as drawn on its pages and as its collision
// map holds it, both in game pixels with y up from the layer's bottom.
class DemoLayer {
 public:
  static constexpr int kPage = 128, kCell = 8;
  // Background area `area`'s layer `layer` (pages in `format`, in the page
  // file `file`) over collision map `map`.
  DemoLayer(uint32_t area, const char* file, int layer, int format, uint32_t map)
      : layer_(Bg_area_map(area, layer)),
        format_(format),
        file_(readFile(std::string(KZ6_DEMO_SOURCE) + "/content/game/" + file)) {
    ok_ = Collision_map(map, &map_) && file_.size() > 8 && map_.width * 16 == width() && map_.height * 16 == height();
  }
  bool ok() const { return ok_; }
  int width() const { return layer_.width * kPage; }
  int height() const { return layer_.height * kPage; }

  // The pixel is drawn (not clear) on its page; a page past the file counts
  // as drawn, so that it shows as a fault elsewhere.
  bool drawn(int x, int y) {
    const int down = height() - 1 - y;
    const int32_t page = layer_.page(static_cast<uint32_t>(down / kPage + x / kPage * layer_.height));
    if (page == kBgNoPage) return false;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(file_.data());
      if (page < 0 || static_cast<uint32_t>(page) >= Le_u32(bytes + 4)) return true;
      const uint32_t at = Le_u32(bytes + 8 + 8 * static_cast<uint32_t>(page));
      if (at + 0x4800 > file_.size()) return true;
      it = pages_.emplace(page, disccheck::vqBlockTexels(bytes + at, format_)).first;
    }
    const uint32_t u = 2 * static_cast<uint32_t>(x % kPage), v = 2 * static_cast<uint32_t>(down % kPage);
    return (it->second[twiddle(v) | twiddle(u) << 1] >> 24) != 0;
  }
  // The shape of the collision cell holding the pixel.
  uint16_t shape(int x, int y) const {
    const uint32_t column = static_cast<uint32_t>(x / kCell), row = static_cast<uint32_t>((height() - 1 - y) / kCell);
    const uint32_t cell = column + map_.entry(column) + row;
    return cell < map_.entries ? Map_cell_from_stored(map_.entry(cell)) & 0xFF : kShapeEmpty;
  }
  // The game's y-distance at the pixel's centre to its cell's surface (below
  // it when negative), or kGeoNone.
  int32_t ydist(int x, int y) const {
    return Shape_ydist(shape(x, y), (x % kCell) * 0x10000 + 0x8000, (y % kCell) * 0x10000 + 0x8000, -1, false);
  }

 private:
  static uint32_t twiddle(uint32_t v) {
    uint32_t t = 0;
    for (int b = 0; b < 8; ++b) t |= (v >> b & 1) << (2 * b);
    return t;
  }
  BgLayerMap layer_;
  int format_;
  std::string file_;
  CollisionMap map_;
  bool ok_ = false;
  std::map<int32_t, std::vector<uint32_t>> pages_;  // decoded, by page number
};

// The near layer shows the ground its collision map holds, pixel by pixel
// over the whole layer: every pixel the map makes solid (the game's own
// shapes, at the pixel's centre) is drawn on the layer's page, and every
// pixel drawn where the map is not solid is a tuft of grass standing at most
// two pixels above solid ground; the pit is empty from top to bottom. The
// middle layer's one-way floors lie on its ledges: under every floor's
// surface the planks are drawn, over every column of the floor. For the
// ground (area 0: its two ledges, 256 and 416 pixels, and a pit of 48) and
// the arena (area 1: level, no ledge, no pit).
TEST(DemoStage, TheLayersDrawTheGroundTheirCollisionMapsHold) {
  ASSERT_TRUE(loadDemoProgramData());
  struct Area {
    uint32_t area;
    const char* file;
    uint32_t nearMap, middleMap;
    size_t floorColumns, pitColumns;
  } areas[] = {{0, "KZ6_0101.afs", 1, 2, 672, 48}, {1, "KZ6_0102.afs", 3, 4, 0, 0}};
  for (const Area& area : areas) {
    SCOPED_TRACE(area.file);
    DemoLayer near(area.area, area.file, 2, 2, area.nearMap);  // scroll layer 0, ARGB4444 pages
    ASSERT_TRUE(near.ok());
    auto solid = [&](int x, int y) {
      if (y < 0) return true;
      const int32_t d = near.ydist(x, y);
      return d != kGeoNone && d < 0;
    };
    size_t solidPixels = 0, faults = 0, pitColumns = 0;
    std::string firstFault;
    auto fault = [&](const char* what, int x, int y) {
      if (faults++ == 0) firstFault = std::string(what) + " at " + std::to_string(x) + ", " + std::to_string(y);
    };
    for (int x = 0; x < near.width(); ++x) {
      bool any = false;
      for (int y = 0; y < near.height(); ++y) {
        const bool s = solid(x, y), d = near.drawn(x, y);
        solidPixels += s;
        any |= s || d;
        if (s && !d) fault("near: solid but not drawn", x, y);
        if (d && !s && !solid(x, y - 1) && !solid(x, y - 2)) fault("near: drawn over no ground", x, y);
      }
      pitColumns += !any;
    }
    EXPECT_GT(solidPixels, static_cast<size_t>(near.width()) * 90) << "the ground is about as high as its level part";
    EXPECT_EQ(pitColumns, area.pitColumns) << "columns with neither ground nor anything drawn";

    DemoLayer middle(area.area, area.file, 1, 0, area.middleMap);  // scroll layer 1, ARGB1555 pages
    ASSERT_TRUE(middle.ok());
    size_t floorColumns = 0;
    for (int x = 0; x < middle.width(); ++x)
      for (int y = DemoLayer::kCell - 1; y < middle.height(); y += DemoLayer::kCell) {
        if (middle.shape(x, y) == kShapeEmpty) continue;
        // The floor's surface, from the top row of its cell.
        const int32_t d = middle.ydist(x, y);
        ASSERT_NE(d, kGeoNone) << x << ", " << y;
        const int surface = y - (d >> 16);
        ++floorColumns;
        if (!middle.drawn(x, surface - 1)) fault("middle: a floor over nothing drawn", x, surface);
      }
    EXPECT_EQ(floorColumns, area.floorColumns) << "the ledges' floors";
    EXPECT_EQ(faults, 0u) << firstFault;
  }
  Prog_data().clear();
}

// Image k of file `file` of an AFS partition (its images one after another).
std::string afsImage(const std::string& partition, uint32_t file, uint32_t k) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(partition.data());
  const size_t at = Le_u32(bytes + 8 + 8 * file) + k * mkdisc::kBgImageBytes;
  return at + mkdisc::kBgImageBytes <= partition.size() ? partition.substr(at, mkdisc::kBgImageBytes) : std::string();
}

// The ground's overwrites as its set pieces arm them. The steel wall's
// four places (its two pages of the middle layer, the near layer's ground
// under it and right of it) take entries 2-17 by damage stage, each stage
// a new picture at every place, and its pages without it (0 and 1) are
// new again. The barricade's opening arms entries 0-26 at once, and of one
// arming a place shows its last entry: at the wall's places that is its
// page as it stands, at the barricade's four pages one without it.
TEST(DemoStage, TheGroundsOverwritesDentTheWallAndOpenTheBarricade) {
  ASSERT_TRUE(loadDemoProgramData());
  const std::string game = std::string(KZ6_DEMO_SOURCE) + "/content/game/";
  const std::string pages = readFile(game + "KZ6_0101.afs"), writes = readFile(game + "KZ6_MAPWRI.afs");
  struct Place {
    int x, y, layer;
    bool operator==(const Place& o) const { return x == o.x && y == o.y && o.layer == layer; }
  };
  const Place wall[4] = {{3584, 0, 1}, {3584, 128, 1}, {3584, 0, 2}, {3712, 0, 2}};
  const Place barricade[4] = {{2944, 128, 1}, {2944, 256, 1}, {3072, 128, 1}, {3072, 256, 1}};
  ASSERT_EQ(Bg_write_list_size(0), 26u);
  auto placeOf = [](uint32_t i) {
    const BgWriteEntry e = Bg_write_list_entry(0, i);
    return Place{e.x, e.y, e.layer};
  };
  // The page the area's map shows at a place.
  auto pageAt = [&](const Place& p) {
    const BgLayerMap map = Bg_area_map(0, p.layer);
    const int32_t page = map.page(static_cast<uint32_t>(p.y / 128 + p.x / 128 * static_cast<int>(map.height)));
    return page < 0 ? std::string() : afsImage(pages, static_cast<uint32_t>(page), 0);
  };
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(placeOf(i), wall[i]) << i;
  for (uint32_t i = 2; i < 22; ++i) EXPECT_EQ(placeOf(i), wall[(i - 2) % 4]) << i;
  for (uint32_t i = 22; i < 26; ++i) EXPECT_EQ(placeOf(i), barricade[i - 22]) << i;
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    std::string before = pageAt(wall[p]);
    ASSERT_FALSE(before.empty());
    for (uint32_t stage = 1; stage <= 4; ++stage) {
      const std::string now = afsImage(writes, 0, 2 + 4 * (stage - 1) + static_cast<uint32_t>(p));
      ASSERT_FALSE(now.empty()) << stage;
      EXPECT_NE(now, before) << "stage " << stage << " shows the picture of the stage before";
      before = now;
    }
    if (p < 2) {
      EXPECT_NE(afsImage(writes, 0, static_cast<uint32_t>(p)), pageAt(wall[p])) << "the wall gone";
    }
  }
  // The arming of 0-26: the last entry at each place.
  auto shownAfterAll = [&](const Place& p) {
    std::string shown;
    for (uint32_t i = 0; i < 26; ++i)
      if (placeOf(i) == p) shown = afsImage(writes, 0, i);
    return shown;
  };
  for (const Place& p : wall) EXPECT_EQ(shownAfterAll(p), pageAt(p)) << p.x << ", " << p.y << ", " << p.layer;
  for (const Place& p : barricade) {
    EXPECT_FALSE(pageAt(p).empty());
    EXPECT_NE(shownAfterAll(p), pageAt(p)) << p.x << ", " << p.y;
  }
  Prog_data().clear();
}

// The stage result's name rows and award (character modes 'h' and 'k')
// draw on an opaque ground: every code either a character of bank 0 (the
// font's own at its code, small letters as capitals, accented vowels as
// plain ones) or tile 0, the text layer's black; none in the HUD font's
// bank 3, whose ground is clear.
TEST(DemoStage, TheResultsNameRowsDrawOnAnOpaqueGround) {
  ASSERT_TRUE(loadDemoProgramData());
  for (uint8_t mode : {'h', 'k'})
    for (int c = 0; c < 256; ++c) {
      SCOPED_TRACE(std::string(1, static_cast<char>(mode)) + " " + std::to_string(c));
      const uint16_t tile = Fix_char_value(mode, static_cast<uint8_t>(c)) & 0xFFF;
      const char plain = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
      const bool drawn = std::any_of(std::begin(demodisc::kGlyphs), std::end(demodisc::kGlyphs),
                                     [plain](const demodisc::Glyph& g) { return g.code == plain; });
      if (c < 0x80 && drawn)
        EXPECT_EQ(tile, static_cast<uint8_t>(plain));
      else if (c >= 0x80 && c <= 0x8A)
        EXPECT_NE(std::string("AEOU").find(static_cast<char>(tile)), std::string::npos) << tile;
      else
        EXPECT_EQ(tile, 0);
    }
  Prog_data().clear();
}

// The ground entered at 2,650 (stage 0's first area on a copy of the demo
// disc): the player walks right firing, by the barricade, which stands
// until its group is gone and then leaves the ground's pages, to the foot
// of the ledge's steel wall, and fires up into it. The wall shows each of
// its damage stages, then falls; the pictures keep each step.
TEST(DemoStage, TheBarricadeOpensAndTheWallDentsStageByStage) {
  std::string stage = readFile(std::string(KZ6_DEMO_SOURCE) + "/content/stage.txt");
  stage = demo_variant::replaced(stage, "  0 3 0 0 1 0 2 \"1-01:FIELD\" 0", "  0 3 0 0 1 2650 2 \"1-01:FIELD\" 0");
  const std::string texts = demo_variant::scratchDir("ground-text");
  std::ofstream(texts + "/stage.txt") << stage;
  const std::string disc =
      demo_variant::writeMissionVariant("ground-disc", {{"content/stage.txt", texts + "/stage.txt"}});
  const std::string dir = makeTempDir("demo-ground");
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f < 408; f += 12) pad += std::to_string(f) + " square+right\n" + std::to_string(f + 4) + " right\n";
  pad += "414 -\n";
  for (int f = 418; f < 600; f += 8) pad += std::to_string(f) + " up+square\n" + std::to_string(f + 4) + " up\n";
  std::ofstream(dir + "/pad.txt") << pad;
  // Flips of the pictures, and the wall's state each shows (none: gone).
  struct Shot {
    int flip;
    const char* golden;
    const char* wall;
  } shots[] = {{180, "ground_barricade_standing", nullptr}, {215, "ground_barricade_open", nullptr},
               {445, "ground_wall_standing", "standing"},   {485, "ground_wall_damaged_1", "damaged_1"},
               {525, "ground_wall_damaged_2", "damaged_2"}, {556, "ground_wall_damaged_3", "damaged_3"},
               {600, "ground_wall_gone", nullptr}};
  std::vector<std::string> args = demo_variant::stageRunArgs(disc, dir, 600);
  args.insert(args.end(), {"--gpi", "0x1", "--player-trace", dir + "/trace.txt"});
  for (const Shot& s : shots)
    args.insert(args.end(), {"--screenshot", std::to_string(s.flip) + ":" + dir + "/" + s.golden + ".png"});
  const Kz6Run run = runKz6(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The barricade, its group, then the map effect once the group is gone;
  // then the wall.
  size_t at = 0;
  for (const char* line : {"Spawning enemy: 0xd9\n", "Spawning enemy: 0xb\n", "Spawning enemy: 0xb\n",
                           "Spawning enemy: 0xda\n", "Spawning enemy: 0xd9\n"}) {
    const size_t next = run.out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  // The wall's state by frame (the trace's lines of enemy 0xd9).
  std::map<long, std::string> wall;
  std::istringstream in(readFile(dir + "/trace.txt"));
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = demo_variant::fields(line);
    if (f.size() < 4 || f[1] != "E") continue;
    if (f[2] == "D9") wall[std::stol(f[0])] = f[3];
  }
  ASSERT_FALSE(wall.empty());
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.golden);
    if (s.flip > 300) {
      const auto it = wall.upper_bound(s.flip);
      if (s.wall) {
        ASSERT_NE(it, wall.begin());
        EXPECT_EQ(std::prev(it)->second, s.wall);
      } else {
        EXPECT_EQ(it, wall.end()) << "the wall stands after the picture";
        EXPECT_LT(wall.rbegin()->first, s.flip - 20);
      }
    }
    demo_variant::expectShot(dir + "/" + s.golden + ".png", s.golden);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

// Player 1 presses START after the area's wipe and confirms the choice; the
// player enters standing and walks right from flip 120, the view following.
// The pictures come before the first wave, which waits for progress 160.
constexpr int kStart = 60, kWalk = 120, kFirstShot = 150, kSecondShot = 185;

// The mission's ground scrolls with its player over its three layers: two
// pictures 35 flips apart differ, each shows a landscape and matches its
// golden picture, the flips before the second are new pictures, and the
// stage's music plays into the WAV.
TEST(DemoStage, TheGroundScrollsWithItsPlayerAndPlaysItsMusic) {
  const std::string dir = makeTempDir("demo-stage");
  const std::string first = dir + "/first.png", second = dir + "/second.png";
  std::ofstream(dir + "/pad.txt") << kStart << " start\n"
                                  << kStart + 6 << " -\n90 square\n96 -\n"
                                  << kWalk << " right\n";
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "1", "--test-stage", "0", "--input",
                       dir + "/pad.txt", "--frames", std::to_string(kSecondShot + 1), "--frame-log",
                       dir + "/frames.log", "--screenshot", std::to_string(kFirstShot) + ":" + first, "--screenshot",
                       std::to_string(kSecondShot) + ":" + second, "--wav", dir + "/stage.wav"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The stage's content: its page file, its event table (checked, not
  // refused) with the mission's banner, and its music.
  for (const char* line : {"ADXF_LoadPartitionNw : KZ6_0101.afs as id 0", "Starting music 02_stg1_1_22k.at3",
                           "gsFsOpen : eset_0101.bin", "Spawning enemy: 0xd8"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  for (const char* fault : {"ETBL", "Error", "ERROR", "has no animation"})
    EXPECT_EQ(run.out.find(fault), std::string::npos) << fault << "\n" << run.out;

  const std::vector<uint32_t> a = readPicture(first), b = readPicture(second);
  EXPECT_TRUE(kz6test::looksLikeAPicture(a));
  EXPECT_TRUE(kz6test::looksLikeAPicture(b));
  size_t differing = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) differing += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  EXPECT_GT(differing, a.size() / 4) << "the layers moved";
  kz6test::expectGoldenPicture("tests/e2e", "test_stage_first", a);
  kz6test::expectGoldenPicture("tests/e2e", "test_stage_second", b);

  const std::map<long, std::string> crcs = frameLog(dir + "/frames.log");
  for (long flip = kSecondShot - 15; flip <= kSecondShot; ++flip) {
    ASSERT_TRUE(crcs.count(flip) && crcs.count(flip - 1)) << flip;
    EXPECT_NE(crcs.at(flip), crcs.at(flip - 1)) << "flip " << flip << " shows the same picture as the one before";
  }

  // The march's bass (65.4 Hz, C two octaves below middle C) sounds between
  // the two pictures, and not in the first flips, before the stage; the
  // front end's music holds no such note.
  const std::vector<double> mono = wavMono(dir + "/stage.wav");
  const size_t perFlip = mono.size() / (kSecondShot + 1);
  ASSERT_GT(perFlip, 0u);
  const double bass = powerAt(mono, 65.41, kFirstShot * perFlip, kSecondShot * perFlip);
  EXPECT_GT(bass, 1e-3);
  EXPECT_GT(bass, 50 * powerAt(mono, 3000, kFirstShot * perFlip, kSecondShot * perFlip));
  EXPECT_LT(powerAt(mono, 65.41, 0, 30 * perFlip), bass / 100);
  if (!HasFailure()) fs::remove_all(dir);
}

// Stages entered part-way, by a fade and as an attract demo start on the
// ground (the fade's, the last mission's alternative area, in the last
// yard, mission 2's ground): each loads its own event table (checked, not
// refused). With nobody playing the view stands, so only the tables'
// opening events run: the last mission's banner and arrival point, the
// aliens' area's arrival point and camera (record 9), none of its aliens.
TEST(DemoStage, OtherStagesEnterTheGround) {
  const std::string dir = makeTempDir("demo-stages");
  struct Case {
    const char* stage;
    const char* table;
    const char* spawn;  // null: none
  } cases[] = {{"9", "eset_0505.bin", "Spawning enemy: 0xd2\n(commonly known as ----\nSpawning enemy: 0xd7\n"},
               {"4:6", "eset_0501.bin", "Spawning enemy: 0xd8\n(commonly known as ----\nSpawning enemy: 0xd2\n"},
               {"6", "eset_0101.bin", nullptr},
               {"13", "eset_0201.bin", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--gpi", "1", "--test-stage", c.stage, "--frames", "150"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("gsFsOpen : ") + c.table), std::string::npos) << run.out;
    // The openings, and nothing of the tables' main events.
    if (c.spawn)
      EXPECT_NE(run.out.find(c.spawn), std::string::npos) << run.out;
    else
      EXPECT_EQ(run.out.find("Spawning enemy: "), std::string::npos) << run.out;
    for (const char* fault : {"ETBL", "ERROR", "Spawning enemy: 0x93\n"})
      EXPECT_EQ(run.out.find(fault), std::string::npos) << fault;
  }
  fs::remove_all(dir);
}

}  // namespace

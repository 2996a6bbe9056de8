// The demo disc's test stage: its background, tables and event table.
#include "tools/demodisc/stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

#include "tools/demodisc/edition.h"
#include "tools/demodisc/front_sounds.h"
#include "tools/demodisc/mission.h"
#include "tools/mkdisc/lib/bgfiles.h"
#include "tools/mkdisc/lib/eset.h"
#include "tools/mkdisc/lib/music.h"

namespace demodisc {

namespace {

// The areas' event tables, mission by mission.
constexpr int kAreasOfMission[5] = {5, 4, 6, 4, 6};
// The route's last stage position an item is dropped at (it ends at 4,241).
constexpr int kLastDrop = 4160;
constexpr int kDropSpacing = 96;

// A small deterministic generator, so every build draws the same choices.
struct Lcg {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// The item kinds that drop: simple forms of bank 3, which lie where they land
// (the coin, the medal, the three jewels and the letter, which floats down).
constexpr int kDropKinds[] = {27, 31, 47, 48, 49, 37};

// Table n (1-25): items falling from the top of the view, one every
// kDropSpacing pixels of progress, each at a wait of its own so that an area
// entered part-way starts with the drops ahead of it.
std::string eventTableText(int n) {
  Lcg rng{0x5EED0000u + static_cast<uint32_t>(n)};
  std::string text =
      "# items drop from the top of the view onto the ground below\n"
      "opening\n"
      "  margins x=160 y=128\n"
      "main\n";
  for (int at = 0; at <= kLastDrop; at += kDropSpacing) {
    const int kind = kDropKinds[rng.below(static_cast<int>(std::size(kDropKinds)))];
    const int x = 120 + rng.below(180);
    char line[160];
    // Both axes camera-relative; kind, lifetime (0: 600 frames), flags,
    // appear at once, start type 2 (falls to the ground).
    std::snprintf(line, sizeof line, "  wait %d\n  spawn id=0xC8 flags=0x03 x=%d y=232 params=%d,0,0,0,2\n", at, x,
                  kind);
    text += line;
  }
  // Past the last drop the table waits for good: its end byte would send it
  // back to the opening, whose waits have all passed.
  return text + "  frames 0\n";
}

// ---- background area 0 ----
// Pages are 128 game pixels square (256 texels, each game pixel 2 x 2).
constexpr int kPage = 128;
constexpr int kSide = mkdisc::kBgImageSide;
// The ground: level at kBaseGround, terraces of 16-pixel slopes (one every
// 128 pixels) from riseA, of 32-pixel slopes from riseB, level again from
// riseEnd, 256 pixels higher; the route's camera rises with it at 1/8 and
// 1/4.
constexpr int kBaseGround = 96;
// The one-way ledges of the middle layer: from x0 to x1 at height top.
struct Ledge {
  int x0, x1, top;
};
// A stage area's ground, drawn on its three layers and held by its
// collision maps. Sizes in pages (far, middle, near).
struct Ground {
  int farW, farH, midW, midH, nearW, nearH;
  int riseA, riseB, riseEnd;  // past the width: level throughout
  std::vector<Ledge> ledges;
  int pitX0 = 0, pitX1 = 0;  // no ground at all from pitX0 to pitX1
  int ladderX = -1;          // a ladder up to the first high ledge
  int wallX = -1;            // a steel wall standing on that ledge
  int barricadeX = -1;       // group 7's barricade on the high ground
  int mapTop(int pages) const { return pages * kPage; }
  int columns() const { return nearW * kPage / 8; }  // 8-pixel collision columns
};

// The test stage's area 0 (the fixture base's).
Ground baseGround() { return {35, 2, 36, 4, 36, 3, 1280, 2304, 2816, {{640, 896, 160}, {3328, 3584, 416}}}; }

struct Terrain {
  const Ground& g;
  std::vector<int> height;  // at each column's left edge
  std::vector<bool> slope;  // the column rises 8 pixels across it
  explicit Terrain(const Ground& ground) : g(ground), height(ground.columns() + 1), slope(ground.columns()) {
    int h = kBaseGround;
    const int columns = g.columns();
    for (int c = 0; c < columns; ++c) {
      const int x = 8 * c, o = (x - g.riseA) % kPage;
      height[c] = h;
      slope[c] =
          (x >= g.riseA && x < g.riseB && o >= 56 && o < 72) || (x >= g.riseB && x < g.riseEnd && o >= 48 && o < 80);
      if (slope[c]) h += 8;
    }
    height[columns] = h;
  }
  bool pit(int x) const { return x >= g.pitX0 && x < g.pitX1; }
  // The ground's height under game pixel x (its centre), and 0 over the pit.
  double surface(int x) const { return pit(x) ? 0 : level(x); }
  // The same, with the pit filled in: what the hills behind stand on.
  double level(int x) const {
    const int c = std::clamp(x / 8, 0, g.columns() - 1);
    return height[c] + (slope[c] ? (x - 8 * c) + 0.5 : 0);
  }
  int groundAt(int column) const { return pit(8 * column) ? 0 : height[column]; }
};

// Small hashes, so a pattern is the same wherever it is drawn.
uint32_t mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

constexpr uint32_t argb(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
// Colours the pixel formats hold exactly (4 bits a channel, 5 bits).
uint32_t argb4(int r, int g, int b) {
  auto q = [](int v) { return std::clamp(v, 0, 255) / 17 * 17; };
  return argb(q(r), q(g), q(b));
}
uint32_t rgb5(int r, int g, int b) {
  auto q = [](int v) { return std::clamp(v, 0, 255) & 0xF8; };
  return argb(q(r), q(g), q(b));
}

// A picture of one page from a game-pixel painter (x, v: the page's pixel,
// v from its top).
template <class Paint>
std::vector<uint32_t> pagePicture(Paint paint) {
  std::vector<uint32_t> picture(static_cast<size_t>(kSide) * kSide);
  for (int v = 0; v < kPage; ++v)
    for (int x = 0; x < kPage; ++x) {
      const uint32_t c = paint(x, v);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) picture[static_cast<size_t>(2 * v + dy) * kSide + 2 * x + dx] = c;
    }
  return picture;
}

// A page with next to nothing on it (a few tufts) is left out: no page.
bool clear(const std::vector<uint32_t>& picture) {
  return std::count_if(picture.begin(), picture.end(), [](uint32_t c) { return (c >> 24) != 0; }) < 256;
}

// The near layer at game pixel x, map height y: grass over layered earth
// with stones (their pattern repeats every page, so buried pages repeat).
uint32_t groundColor(const Terrain& t, int x, int y) {
  if (t.pit(x)) return 0;
  const double depth = t.surface(x) - (y + 0.5);
  if (depth < 0) {
    // Tufts of grass stand a pixel or two above the edge.
    const uint32_t h = mix(static_cast<uint32_t>(x), 7);
    return depth > -static_cast<double>(h % 3) && h % 5 == 0 ? argb4(90, 170, 60) : 0;
  }
  if (depth < 3) return argb4(110, 190, 70);
  if (depth < 7) return argb4(70, 150, 50);
  if (depth < 9) return argb4(90, 70, 40);
  const int sx = (x % kPage + kPage) % kPage, sy = (y % kPage + kPage) % kPage;
  const uint32_t cell = mix(static_cast<uint32_t>(sx / 16), static_cast<uint32_t>(sy / 16) + 100);
  const int cx = sx / 16 * 16 + 4 + static_cast<int>(cell % 8), cy = sy / 16 * 16 + 4 + static_cast<int>(cell / 8 % 8);
  const int rx = 2 + static_cast<int>(cell / 64 % 3), ry = 2 + static_cast<int>(cell / 256 % 2);
  if (cell % 3 == 0 && (sx - cx) * (sx - cx) * ry * ry + (sy - cy) * (sy - cy) * rx * rx <= rx * rx * ry * ry)
    return sy - cy < 0 ? argb4(170, 160, 150) : argb4(120, 110, 105);
  const int band = std::min(3, static_cast<int>(depth) / 40);
  // Nine grains of earth, a step of the 4-bit channels apart.
  const int grain = static_cast<int>(mix(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy)) % 9);
  return argb4(153 - 17 * band - 17 * (grain % 3), 102 - 17 * band - 17 * (grain / 3) / 2, 68 - 17 * band / 2);
}

// The middle layer: rolling hills behind the ground, and the ledges' planks
// on their posts; clear everywhere else.
double hillTop(const Terrain& t, int x) {
  return t.level(x) + 56 + 34 * std::sin(2 * M_PI * x / 768.0) + 18 * std::sin(2 * M_PI * x / 320.0 + 1.3);
}

// The steel wall on the high ledge: riveted plates, 32 wide and 128 high.
// Its damage stages 1-3 dent it, four dents more each (dark on the upper
// left inside, lit on the lower right), tear its top down from stage 2 and
// the first dents through at 3; stage 4 leaves a stump. Clear (0) where the
// hills behind show.
constexpr int kWallWidth = 32, kWallHeight = 128;
uint32_t wallColor(int x, int y, int stage) {
  if (stage >= 2) {
    const int torn = (stage == 2   ? 8
                      : stage == 3 ? 24
                                   : 84) +
                     static_cast<int>(mix(static_cast<uint32_t>(x / 3), 40u + stage) % 10);
    if (y < torn) return 0;
    if (y < torn + 2) return rgb5(40, 40, 48);  // the torn edge, scorched
  }
  Lcg rng{0xDE47u};
  for (int k = 0; k < 4 * std::min(stage, 3); ++k) {
    const int cx = 5 + rng.below(22), cy = 10 + rng.below(108), r = 3 + rng.below(3);
    const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    if (d2 > (r + 1) * (r + 1)) continue;
    if (stage >= 3 && k < 4 && d2 <= (r - 1) * (r - 1)) return 0;  // torn through
    if (d2 > r * r) return rgb5(88, 92, 104);                      // the dent's rim, buckled
    return dx + dy < 0 ? rgb5(64, 68, 80) : rgb5(184, 188, 200);
  }
  if (x == 0 || x == kWallWidth - 1 || y == kWallHeight - 1) return rgb5(48, 52, 64);
  if ((x % 16 == 4 || x % 16 == 11) && y % 32 == 6) return rgb5(200, 204, 216);  // rivets
  if (y % 32 == 0) return rgb5(72, 76, 88);
  return rgb5(120 + 4 * (x % 16 < 8), 128 + 4 * (x % 16 < 8), 144);
}

// The barricade of spawn group 7 on the high ground, where its solid stands
// (x from its left, y up from its foot): a timber gatehouse whose front, 32
// wide, has a post either side, a lintel over a dark recess and a gate of
// planks under it, logs above; a deck 128 wide on top (its top ledge, the
// floor at 128) on a middle and a far post with cross braces. Clear (0)
// elsewhere.
constexpr int kBarricadeWidth = 128, kBarricadeHeight = 128;
uint32_t barricadeColor(int x, int y) {
  const uint32_t wood = rgb5(152, 100, 52), dark = rgb5(88, 56, 24), light = rgb5(192, 140, 80);
  if (y >= 120) return y == 127 ? light : y == 120 || x % 16 == 0 ? dark : wood;  // the deck's planks
  if ((x >= 72 && x < 78) || x >= 120) return x == 72 || x == 120 ? light : x == 77 || x == 127 ? dark : wood;
  if (x >= 32) {
    // Two braces across under the deck, between the front and the far post.
    const int up = 8 + (x - 32) * 104 / 88, down = 112 - (x - 32) * 104 / 88;
    if (std::abs(y - up) <= 1 || std::abs(y - down) <= 1)
      return std::abs(y - up) == 1 || std::abs(y - down) == 1 ? dark : wood;
    return 0;
  }
  if (x < 8 && y >= 48) return x == 0 ? dark : x == 1 ? light : wood;             // the left post
  if (x >= 24) return x == 31 ? dark : x == 24 ? light : wood;                    // the right post
  if (y >= 48 && y < 56) return y == 48 || y == 55 ? dark : wood;                 // the lintel
  if (y >= 56) return (x - 8) % 4 == 0 ? dark : (x - 8) % 4 == 1 ? light : wood;  // logs
  if (x >= 12) {
    // The gate: planks with two iron bands.
    if ((y >= 14 && y < 18) || (y >= 34 && y < 38)) return (x + y) % 6 == 0 ? rgb5(160, 164, 176) : rgb5(72, 76, 88);
    return x % 4 == 0 ? dark : wood;
  }
  return rgb5(32, 24, 16);  // the recess
}

// The ladder up to the high ledge: two rails and a rung every 8 pixels.
uint32_t ladderColor(int x, int y) {
  if (x == 1 || x == 14) return rgb5(96, 64, 32);
  if (x == 2 || x == 13) return rgb5(144, 96, 48);
  if (x > 2 && x < 13 && y % 8 < 2) return y % 8 ? rgb5(120, 80, 40) : rgb5(168, 112, 56);
  return 0;
}

// What the middle layer shows of the ground's set pieces: the steel wall at
// a damage stage (0 standing, 1-4; kGone none) and the barricade or not.
constexpr int kGone = -1;
struct SetPieces {
  int wallStage = 0;
  bool barricade = true;
};

uint32_t hillColor(const Terrain& t, int x, int y, SetPieces show = {}) {
  const Ground& g = t.g;
  if (show.wallStage != kGone && g.wallX >= 0 && x >= g.wallX && x < g.wallX + kWallWidth) {
    const int top = g.ledges.back().top;
    if (y >= top && y < top + kWallHeight)
      if (const uint32_t c = wallColor(x - g.wallX, kWallHeight - 1 - (y - top), show.wallStage)) return c;
  }
  if (show.barricade && g.barricadeX >= 0 && x >= g.barricadeX && x < g.barricadeX + kBarricadeWidth) {
    const int foot = static_cast<int>(t.level(g.barricadeX));
    if (y >= foot && y < foot + kBarricadeHeight)
      if (const uint32_t c = barricadeColor(x - g.barricadeX, y - foot)) return c;
  }
  if (g.ladderX >= 0 && x >= g.ladderX && x < g.ladderX + 16 && y >= t.surface(x) - 2 && y < g.ledges.back().top - 6) {
    if (const uint32_t c = ladderColor(x - g.ladderX, y)) return c;
  }
  for (const Ledge& l : g.ledges) {
    if (x < l.x0 || x >= l.x1 || y >= l.top) continue;
    if (y >= l.top - 6) return (x - l.x0) % 16 == 0 || y == l.top - 6 ? rgb5(90, 56, 24) : rgb5(160, 104, 48);
    const int post = (x - l.x0) % 64;
    if (post >= 8 && post < 14 && y >= t.surface(x) - 2) return post == 8 ? rgb5(72, 48, 24) : rgb5(120, 80, 40);
  }
  const double depth = hillTop(t, x) - (y + 0.5);
  if (depth < 0) return 0;
  if (depth < 2) return rgb5(40, 96, 56);
  const int shade = std::min(5, static_cast<int>(depth / 14));
  const bool fleck = mix(static_cast<uint32_t>(x / 3), static_cast<uint32_t>(y / 3)) % 11 == 0;
  // Patches of grass in eight tones, so deep inside a hill is no flat colour.
  const int tone = 4 * static_cast<int>(mix(static_cast<uint32_t>(x / 6), static_cast<uint32_t>(y / 6) + 50) % 8);
  return rgb5(64 + 8 * shade + tone + (fleck ? 16 : 0), 136 - 12 * shade + tone + (fleck ? 16 : 0), 72 - 6 * shade);
}

// The far layer, held still on the screen's height: a sky fading towards the
// horizon, a sun, clouds and a range of blue mountains; it repeats every
// seven pages.
constexpr int kFarPeriod = 7 * kPage;

uint32_t skyColor(int x, int v) {
  const int px = (x % kFarPeriod + kFarPeriod) % kFarPeriod;
  const double ridge = 104 + 22 * std::sin(2 * M_PI * px / 448.0) + 12 * std::sin(2 * M_PI * px / 128.0 + 0.7) +
                       5 * std::sin(2 * M_PI * px / 64.0);
  if (v >= ridge) {
    const int shade = std::min(6, static_cast<int>((v - ridge) / 10));
    const int rock = 4 * static_cast<int>(mix(static_cast<uint32_t>(px / 5), static_cast<uint32_t>(v / 5) + 9) % 8);
    return v < ridge + 3 && ridge < 94 ? rgb5(232, 232, 248)
                                       : rgb5(96 - 8 * shade + rock, 104 - 8 * shade + rock, 160 - 8 * shade + rock);
  }
  // The sun, and soft clouds at the places the generator gives.
  const int sx = px - 600, sy = v - 40;
  if (sx * sx + sy * sy <= 18 * 18) return rgb5(248, 232, 152);
  Lcg rng{0xC10D5u};
  for (int k = 0; k < 9; ++k) {
    const int cx = rng.below(kFarPeriod), cy = 16 + rng.below(56), w = 24 + rng.below(28);
    int dx = px - cx;
    if (dx > kFarPeriod / 2) dx -= kFarPeriod;
    if (dx < -kFarPeriod / 2) dx += kFarPeriod;
    const double e = double(dx) * dx / (w * w) + double(v - cy) * (v - cy) / 81.0;
    if (e <= 1) return e < 0.5 ? rgb5(248, 248, 248) : rgb5(216, 224, 240);
  }
  const int t = std::min(120, v);
  return rgb5(48 + t * 120 / 120, 88 + t * 112 / 120, 176 + t * 56 / 120);
}

// The waving flag of the animation set: frame k of 4, a pole and a cloth
// whose wave runs along it (ARGB4444, clear around them).
std::vector<uint32_t> flagFrame(int k) {
  return pagePicture([k](int x, int v) -> uint32_t {
    if (x >= 60 && x < 63 && v >= 24) return x == 60 ? argb4(200, 200, 210) : argb4(120, 120, 130);
    if (v >= 20 && v < 24 && x >= 58 && x < 65) return argb4(230, 200, 60);
    const int along = x - 63;
    if (along < 0 || along >= 44) return 0;
    const double wave = 3 * std::sin(2 * M_PI * (along / 22.0 - k / 4.0)) * along / 44.0;
    const double top = 26 + wave;
    if (v < top || v >= top + 24) return 0;
    return (v - static_cast<int>(top)) < 12 ? argb4(220, 40, 40) : argb4(240, 240, 240);
  });
}

// The overwrite image: the near layer's page at (column 3, row 2) with a
// signpost planted in the ground.
std::vector<uint32_t> signPage(const Terrain& t) {
  return pagePicture([&t](int x, int v) -> uint32_t {
    const int gx = 3 * kPage + x, y = t.g.mapTop(t.g.nearH) - 2 * kPage - v - 1;
    const double ground = t.surface(gx);
    if (x >= 40 && x < 88 && y >= ground + 30 && y < ground + 52)
      return (x == 40 || x == 87 || y == static_cast<int>(ground) + 30) ? argb4(90, 60, 30) : argb4(200, 150, 80);
    if (x >= 61 && x < 67 && y >= ground - 4 && y < ground + 30) return argb4(120, 80, 40);
    return groundColor(t, gx, y);
  });
}

// The pages of the page file, each kept once.
struct PageFile {
  std::vector<std::vector<uint8_t>> images;
  // By the image's bytes as text: a map of byte vectors meets a false bounds
  // warning of GCC 12's optimiser in their comparison.
  std::map<std::string, int> index;
  int add(const std::vector<uint32_t>& picture, int format) {
    if (clear(picture)) return -2;  // no page
    std::vector<uint8_t> image = mkdisc::bgImage(picture, format);
    const auto [it, fresh] = index.emplace(std::string(image.begin(), image.end()), static_cast<int>(images.size()));
    if (fresh) images.push_back(std::move(image));
    return it->second;
  }
};

// A layer's map in the area row's text form: "W H" and its pages row by row.
template <class PageOf>
std::string layerMap(int w, int h, PageOf pageOf) {
  std::string text = std::to_string(w) + " " + std::to_string(h);
  for (int r = 0; r < h; ++r) {
    text += " \\\n ";
    for (int c = 0; c < w; ++c) text.append(" ").append(std::to_string(pageOf(c, r)));
  }
  return text;
}

// A collision map's row: "W H" and its cells as text art, top row first.
template <class CellOf>
std::string collisionMap(int columns, int rows, CellOf cellOf) {
  std::string text = std::to_string(columns / 2) + " " + std::to_string(rows / 2);
  for (int r = 0; r < rows; ++r) {
    text += " \\\n  \"";
    for (int c = 0; c < columns; ++c) {
      const char cell = cellOf(c, r);
      text += cell == '\\' ? std::string("\\\\") : std::string(1, cell);
    }
    text += "\"";
  }
  return text + "\n";
}

// ---- the stage tables ----
// The start of the route's camera, and the lock that scrolls the area by
// itself: at 512 (2 pixels a frame) up to kLockStop, beyond the largest
// start position of the stage records (4,096).
constexpr int kRouteStartY = 24, kLockStop = 4200;

// A stage record's areas: close, reveal, event table, start position, music;
// an area revealed with 6 or 7 is an end marker (no script, no point).
struct AreaRow {
  int close, reveal, event, start, music;
  const char* label;  // null: the event table's mission and area, "M-AA:FIELD"
  int script = 0, background = 0;
  int point = 0;  // the route-point row the players arrive by
};
struct StageRow {
  int flags;
  std::vector<AreaRow> areas;
};

std::vector<StageRow> stageRows() {
  auto mission = [](int close, int reveal, std::vector<int> events, std::vector<int> music,
                    std::vector<int> starts = {}) {
    std::vector<AreaRow> areas;
    for (size_t a = 0; a < events.size(); ++a)
      areas.push_back({a == 0 ? close : 3, reveal, events[a], a < starts.size() ? starts[a] : 0, music[a], nullptr});
    return areas;
  };
  std::vector<StageRow> rows(14);
  rows[0] = {0, mission(0, 3, {1, 2, 3, 4, 5}, {2, 3, 3, 3, 3})};
  // The demo mission's second area is the arena, background area 1 under
  // scroll script 1.
  // A tank kept from the ground comes back under its rider (arrival kind 13,
  // route point 1).
  if (demodisc::mission()) rows[0].areas[1] = {3, 3, 2, 0, 3, "1-02:ARENA", 1, 1, 1};
  rows[1] = {0, mission(3, 3, {6, 7, 8, 9}, {4, 4, 4, 4})};
  // Mission 2's second area is the craft's yard (background area 5 under the
  // arena's script), its third the later enemies' yard.
  if (demodisc::mission()) rows[1].areas[1] = {3, 3, 7, 0, 4, "2-02:YARD", 1, kSecondYardArea};
  if (demodisc::mission()) rows[1].areas[2] = {3, 3, 8, 0, 4, "2-03:YARD", 2, kLaterYardArea};
  rows[2] = {0, mission(0, 3, {10, 11, 12, 13, 14, 15}, {5, 5, 5, 5, 5, 5})};
  // Mission 3's third area is the walker's yard (background area 9 under the
  // arena's script).
  if (demodisc::mission()) rows[2].areas[2] = {3, 3, 12, 0, 5, "3-03:YARD", 1, kWalkerYardArea};
  rows[3] = {0, mission(3, 3, {16, 17, 18, 19}, {6, 7, 7, 6}, {0, 0, 0, 48})};
  // Mission 4 opens in its yard (background area 14 under scroll script 2);
  // the ground follows as its second area, with the ground's tune.
  if (demodisc::mission()) {
    rows[3].areas[0] = {3, 3, 16, 0, 6, "4-01:YARD", 2, kYardArea};
    rows[3].areas[1].music = 6;
    // Its third area is the miners' yard, drawn as the ground.
    rows[3].areas[2].label = "4-03:YARD";
    rows[3].areas[2].background = kMinersYardArea;
  }
  rows[4] = {0, mission(3, 3, {20, 21, 22, 23, 24, 25}, {2, 8, 8, 8, 8, 8})};
  // The alternative first area (area 0's table, revealed by a fade) and the
  // end of the game.
  rows[4].areas.push_back({3, 1, 20, 0, 2, nullptr});
  rows[4].areas.push_back({1, 7, 0, 0, 0, "GAME END"});
  // Mission 3 opens in the arena, whose list streams the bats; mission 5 in
  // the last yard (both first areas, the alternative one too).
  if (demodisc::mission()) {
    rows[2].areas[0].script = rows[2].areas[0].background = 1;
    for (size_t a : {size_t{0}, size_t{6}}) {
      rows[4].areas[a].script = 1;
      rows[4].areas[a].background = kLastYardArea;
    }
    // Its first area's exit leads to the fifth, the aliens' (under the
    // arena's script).
    rows[4].areas[4].script = 1;
    rows[4].areas[4].background = kAlienArea;
  }
  rows[5] = {4, {{1, 7, 0, 0, 0, "GAME END"}, {1, 1, 0, 0, 18, "MISSION ALL OVER"}}};
  rows[6] = {1, {{0, 3, 1, 3392, 0, nullptr}, {3, 6, 0, 0, 0, "DEMO1 END"}}};
  rows[7] = {1, {{0, 3, 11, 944, 0, nullptr}, {3, 6, 0, 0, 0, "DEMO2 END"}}};
  rows[8] = rows[6];
  rows[9] = {0, {{3, 3, 24, 4096, 8, nullptr}}};
  // On the mission its table is the aliens' area's: it plays there, from the
  // start.
  if (demodisc::mission()) rows[9].areas[0] = {3, 3, 24, 0, 8, nullptr, 1, kAlienArea};
  // Mission 4's ground from 944: on the mission, its second area's table.
  rows[10] = {0, {{3, 3, demodisc::mission() ? 17 : 16, 944, 6, nullptr}}};
  rows[11] = {0, {{3, 3, 21, 2241, 8, nullptr}}};
  rows[12] = {0, {{3, 3, 25, 816, 8, nullptr}}};
  // Mission 2's ground from 2235: on the mission, its first area's table
  // (the second is the yard's).
  rows[13] = {0, {{3, 3, demodisc::mission() ? 6 : 7, 2235, 4, nullptr}}};
  return rows;
}

// Event table n's mission and area digits.
std::string missionArea(int n) {
  int mission = 0;
  while (n > kAreasOfMission[mission]) n -= kAreasOfMission[mission++];
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d", mission + 1, n);
  return text;
}

std::string stageTable() {
  std::string text = mission() ? "# Every area plays background area 0 with scroll script 0 and route point\n"
                                 "# 0 but the first mission's arena and mission 3's first area (background\n"
                                 "# area 1, script 1), mission 2's second area (its yard, background area\n"
                                 "# 5, script 1), mission 4's first area (its yard, background area 14,\n"
                                 "# script 2) and third (the miners' yard, background area 4, drawn as the\n"
                                 "# ground), mission 5's first areas (the last yard, background area 23,\n"
                                 "# script 1) and its fifth (the aliens', background area 22, script 1).\n"
                                 "# The arena takes route point 1. Per area: close reveal script point\n"
                                 "# event start music \"label\" area.\n"
                                 "[Stage_Table]\n"
                               : "# Every area plays background area 0 with scroll script 0 and route point\n"
                                 "# 0. Per area: close reveal script point event start music \"label\" area.\n"
                                 "[Stage_Table]\n";
  for (const StageRow& row : stageRows()) {
    text += std::to_string(row.flags);
    for (const AreaRow& a : row.areas) {
      const bool end = a.reveal == 6 || a.reveal == 7;
      const std::string label = a.label ? a.label : missionArea(a.event) + ":FIELD";
      char line[128];
      std::snprintf(line, sizeof line, " \\\n  %d %d %d %d %d %d %d \"%s\" %d", a.close, a.reveal,
                    end ? 65535 : a.script, end ? 65535 : a.point, a.event, a.start, a.music, label.c_str(),
                    a.background);
      text += line;
    }
    text += "\n";
  }
  return text;
}

// A scroll script's set-up block: route `route` from (0, kRouteStartY),
// route-point table 1, the layers at the map frame, following both axes
// about (96, 128), the pit 16 pixels below the view, layer scripts from
// `layers`, the far layer at half the speed across and held on the
// screen's height, all layers on, shadows a quarter high.
std::string scrollSetUp(int route, int layers) {
  const std::string l = std::to_string(layers), m = std::to_string(layers + 1), n = std::to_string(layers + 2);
  return "0 0 " + std::to_string(kRouteStartY) + " " + std::to_string(route) +
         " \\\n  4 1 0 \\\n  5 0 0 0 \\\n  5 1 0 0 \\\n  5 2 0 0 \\\n  13 0xFFFF \\\n  12 96 128 0 0 \\\n"
         "  15 -16 \\\n  9 0 " +
         l + " \\\n  9 1 " + m + " \\\n  9 2 " + n +
         " \\\n  6 2 50 0 \\\n  7 0 1 \\\n  7 1 1 \\\n  7 2 1 \\\n"
         "  28 1024 \\\n";
}

std::string scrollScript() {
  if (mission())
    return "# Script 0 (the ground): route 1 from (0, " + std::to_string(kRouteStartY) +
           "), route-point table 1, the layers at\n"
           "# the map frame, following both axes about (96, 128), the pit 16 pixels\n"
           "# below the view, layer scripts 1-3, the far layer at half the speed\n"
           "# across and held on the screen's height, all layers on, shadows a\n"
           "# quarter high. Script 1 (the arena): the same on route 2, layer scripts\n"
           "# 4-6; script 2 (the yard) on route 3, layer scripts 7-9.\n"
           "[Scroll_Script_Table]\n" +
           scrollSetUp(1, 1) + "  0xFFFF\n" + scrollSetUp(2, 4) + "  0xFFFF\n" + scrollSetUp(3, 7) + "  0xFFFF\n";
  return "# Script 0: route 1 from (0, " + std::to_string(kRouteStartY) +
         "), route-point table 1, the layers at the map frame,\n"
         "# following both axes about (96, 128), the pit 16 pixels below the view,\n"
         "# layer scripts 1-3, the far layer at half the speed across and held on\n"
         "# the screen's height, all layers on, shadows a quarter high; then a lock\n"
         "# of kind 0 that scrolls at 512 (2 pixels a frame) with nobody playing.\n"
         "[Scroll_Script_Table]\n" +
         scrollSetUp(1, 1) + "  11 " + std::to_string(kLockStop) + " 0 2 0 512 \\\n  0xFFFF\n";
}

// The first stage's music: a march of 16 beats at 120 a minute (8 seconds),
// a bass on the beat and a tune over it drawn from a pentatonic scale, each
// note faded in and out so that none begins or ends mid-wave. It loops whole.
// The arena's tune is a quicker one (150 a minute) in a minor scale over a
// bass of its own, drawn from another seed.
struct Tune {
  int beatsPerMinute;
  double scale[6], bass[4];
  uint32_t seed;
};
constexpr Tune kMarch = {120, {261.63, 293.66, 329.63, 392.00, 440.00, 523.25}, {65.41, 65.41, 87.31, 98.00}, 0x70E5u};
constexpr Tune kArenaTune = {
    150, {220.00, 261.63, 293.66, 329.63, 392.00, 440.00}, {55.00, 55.00, 73.42, 82.41}, 0xA12Eu};

std::vector<uint8_t> stageMusic(const Tune& tune, double level) {
  constexpr int kRate = 44100, kBeats = 16;
  const int kBeat = kRate * 60 / tune.beatsPerMinute;
  Lcg rng{tune.seed};
  int notes[2 * kBeats];
  for (int& note : notes) note = rng.below(6);
  mkdisc::PcmMusic music;
  music.samples.resize(static_cast<size_t>(kBeats) * kBeat * 2);
  for (int i = 0; i < kBeats * kBeat; ++i) {
    const int beat = i / kBeat, half = i / (kBeat / 2);
    const double tb = static_cast<double>(i % kBeat) / kBeat;
    const double th = static_cast<double>(i % (kBeat / 2)) / (kBeat / 2);
    const double beatSeconds = static_cast<double>(kBeat) / kRate;
    auto envelope = [](double t, double length) {
      return std::min(1.0, t * length / 0.005) * std::min(1.0, (1 - t) * length / 0.01) * (1 - 0.7 * t);
    };
    const double seconds = static_cast<double>(i) / kRate;
    const double f = tune.bass[(beat / 4) % 4];
    const double bass =
        0.22 * envelope(tb, beatSeconds) * (std::sin(2 * M_PI * f * seconds) + 0.3 * std::sin(4 * M_PI * f * seconds));
    const double g = tune.scale[notes[half]];
    const double lead = 0.16 * envelope(th, beatSeconds / 2) *
                        (std::sin(2 * M_PI * g * seconds) + 0.25 * std::sin(6 * M_PI * g * seconds));
    // The lead leans left, the bass right.
    const double left = level * (bass * 0.8 + lead), right = level * (bass + lead * 0.7);
    music.samples[2 * static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(32767 * left));
    music.samples[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(std::lround(32767 * right));
  }
  return mkdisc::writePcmMusic(music);
}

// The item pickup's sound ("POINT"): two quick rising blips.
mkdisc::WavSound pointSound() {
  mkdisc::WavSound sound;
  sound.rate = 22050;
  const int n = sound.rate / 8;
  std::vector<int16_t> samples(static_cast<size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    phase += 2 * M_PI * (t < 0.5 ? 1320.0 : 1760.0) / sound.rate;
    const double local = t < 0.5 ? t * 2 : t * 2 - 1;
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(0.45 * 32767 * (1 - local) * std::sin(phase)));
  }
  sound.data = mkdisc::pcm16(samples);
  return sound;
}

// What an area's layers show: the far one by (x, v from its top), the
// middle and near ones by map (x, y up).
struct Painters {
  std::function<uint32_t(int x, int v)> far;
  std::function<uint32_t(int x, int y)> middle, near;
};

// An area's three layers drawn onto pages of its page file (far, middle,
// near, in that order), as the area row's three layer maps.
std::string drawLayers(const Ground& g, const Painters& paint, PageFile& pages) {
  const int midTop = g.mapTop(g.midH), nearTop = g.mapTop(g.nearH);
  // Far (RGB565), middle (ARGB1555, clear above the hills) and near
  // (ARGB4444, clear above the ground) layers; the map rows run down from
  // each layer's top.
  const std::string far = layerMap(g.farW, g.farH, [&](int c, int r) {
    return pages.add(pagePicture([&](int x, int v) { return paint.far(c * kPage + x, r * kPage + v); }), 1);
  });
  const std::string mid = layerMap(g.midW, g.midH, [&](int c, int r) {
    return pages.add(pagePicture([&](int x, int v) { return paint.middle(c * kPage + x, midTop - r * kPage - v - 1); }),
                     0);
  });
  const std::string near = layerMap(g.nearW, g.nearH, [&](int c, int r) {
    return pages.add(pagePicture([&](int x, int v) { return paint.near(c * kPage + x, nearTop - r * kPage - v - 1); }),
                     2);
  });
  return far + " \\\n  " + mid + " \\\n  " + near;
}

// The ground's and the arena's: the sky (repeating every seven pages), the
// hills and the ground.
std::string drawLayers(const Terrain& t, PageFile& pages) {
  const Painters paint{[](int x, int v) { return skyColor(x, v); }, [&t](int x, int y) { return hillColor(t, x, y); },
                       [&t](int x, int y) { return groundColor(t, x, y); }};
  return drawLayers(t.g, paint, pages);
}

std::vector<uint8_t> pageFileOf(PageFile& pages, const char* area) {
  if (pages.images.size() > 511) throw std::runtime_error(std::string(area) + " needs more than 511 pages");
  std::vector<std::vector<std::vector<uint8_t>>> entries;
  for (std::vector<uint8_t>& image : pages.images) entries.push_back({std::move(image)});
  return mkdisc::writeBgImageFile(entries);
}

// The near layer's map: level ground and 45-degree slopes, nothing over the
// pit; the middle layer's: its ledges' one-way floors along their planks.
std::string groundMaps(const Terrain& t) {
  const Ground& g = t.g;
  const int columns = g.columns(), nearTop = g.mapTop(g.nearH), midTop = g.mapTop(g.midH);
  std::string text = collisionMap(columns, nearTop / 8, [&](int c, int r) {
    const int bottom = nearTop - 8 * (r + 1);
    if (t.pit(8 * c)) return '.';
    if (bottom < t.height[c]) return '#';
    return t.slope[c] && bottom == t.height[c] ? '/' : '.';
  });
  text += collisionMap(columns, midTop / 8, [&](int c, int r) {
    for (const Ledge& l : g.ledges)
      if (8 * c >= l.x0 && 8 * c < l.x1 && midTop - 8 * r == l.top) return '=';
    return '.';
  });
  return text;
}

// ---- the demo mission's ground and arena ----
// The ground: level, the terraces up, a high level stretch with a ledge
// (a ladder at its foot, a steel wall at its far end), a pit, level to the
// end: 42 pages, a route of 5,009.
Ground missionGround() {
  Ground g{35, 2, 42, 5, 42, 3, 1280, 2304, 2816, {{640, 896, 160}, {3200, 3616, 416}}};
  g.pitX0 = 3904;
  g.pitX1 = 3952;
  g.ladderX = 3200;
  g.wallX = 3584 + 16;
  g.barricadeX = kGroundBarricadeX;
  return g;
}
constexpr int kMissionRouteEnd = 5009;
// The arena: level ground, 8 pages, a route of 657.
Ground arenaGround() { return {8, 2, 8, 4, 8, 3, 1 << 20, 1 << 20, 1 << 20, {}}; }
constexpr int kArenaRouteEnd = 657;

// Mission 4's yard: a concrete apron as long as the arena, a wire fence
// along it, the sky with distant hangars. Everything repeats every page, so
// its page file holds four pages.
Ground yardGround() { return {8, 2, 8, 4, 8, 3, 1 << 20, 1 << 20, 1 << 20, {}}; }
constexpr int kYardRouteEnd = kArenaRouteEnd;

uint32_t yardSky(int x, int v) {
  const int px = x % kPage;
  // Two hangars' roofs on the horizon, an arc each.
  const int hx = px % 64 - 32;
  const double roof = 226 - std::sqrt(std::max(0.0, 28.0 * 28 - hx * hx)) * 0.5;
  if (v >= 230) return rgb5(96, 104, 96);
  if (v >= roof && std::abs(hx) < 28) return hx % 8 == 0 ? rgb5(88, 92, 104) : rgb5(120, 124, 136);
  const int t = std::min(200, v);
  return rgb5(120 + t * 80 / 200, 152 + t * 64 / 200, 200 + t * 32 / 200);
}

uint32_t yardFence(int x, int y) {
  const int px = x % kPage, h = y - kBaseGround;
  if (h < 0 || h >= 48) return 0;
  if (px % 64 < 3) return px % 64 == 0 ? rgb5(72, 76, 80) : rgb5(136, 140, 148);  // the posts
  if (h >= 44) return rgb5(112, 116, 124);                                        // the top rail
  const int a = (px + h) % 8, b = (px - h + 512) % 8;
  return a == 0 || b == 0 ? rgb5(152, 156, 164) : 0;  // the mesh
}

uint32_t yardApron(int x, int y) {
  const int px = x % kPage;
  const double depth = kBaseGround - (y + 0.5);
  if (depth < 0) return 0;
  if (depth < 2) return argb4(200, 200, 190);
  if (depth >= 6 && depth < 9 && px % 32 < 20) return argb4(230, 190, 40);  // the painted line
  if (px % 32 == 0 || static_cast<int>(depth) % 32 == 31) return argb4(110, 110, 105);
  const int grain = static_cast<int>(mix(static_cast<uint32_t>(px), static_cast<uint32_t>(y % kPage)) % 3);
  return argb4(170 - 17 * grain, 170 - 17 * grain, 160 - 17 * grain);
}

// ---- the ground's overwrites ----
// An overwrite entry: the place of a page (its column, its row from the
// layer's top, layer 1 the middle and 2 the near one) and its image.
struct Overwrite {
  int column, row, layer;
  std::vector<uint8_t> image;
};

// Chunks of the wall lying on the ground right of it, where its debris
// falls: eight more each damage stage, half of them under it, half on the
// next page of ground.
uint32_t rubbleColor(const Terrain& t, int x, int y, int stage) {
  Lcg rng{0x2B1Eu};
  const int next = (t.g.wallX / kPage + 1) * kPage;
  for (int k = 0; k < 8 * stage; ++k) {
    const int cx = k % 2 ? next + 4 + rng.below(60) : t.g.wallX + 4 + rng.below(next - t.g.wallX - 12);
    const int w = 3 + rng.below(5), h = 2 + rng.below(4);
    if (t.pit(cx) || std::abs(x - cx) > w) continue;
    const int foot = static_cast<int>(t.surface(cx)) - 1, top = foot + h - std::abs(x - cx) * h / (w + 1);
    if (y >= foot && y <= top) return y == top ? argb4(170, 176, 190) : argb4(100, 104, 120);
  }
  return 0;
}

// The ground's overwrites, in entry order, as the set pieces arm them. The
// wall's places: A and B its two pages of the middle layer (rows 0 and 1),
// C and D the near layer's ground under it and right of it. Entries 0 and
// 1: A and B without the wall (its fall arms them last); 2-17: A, B, C, D
// at damage stages 1 to 4 (each stage arms its four), the wall dented, the
// rubble growing. The barricade's opening (a map effect arming entries 0-26
// at once) shows, of one arming, the last entry at each place: 18-21 keep
// the wall's places as they stand, 22-25 are the barricade's four pages of
// the middle layer without it.
std::vector<Overwrite> groundOverwrites(const Terrain& t) {
  const Ground& g = t.g;
  const int midTop = g.mapTop(g.midH), nearTop = g.mapTop(g.nearH), wall = g.wallX / kPage;
  auto middle = [&](int c, int r, SetPieces show) {
    return Overwrite{c, r, 1,
                     mkdisc::bgImage(pagePicture([&](int x, int v) {
                                       return hillColor(t, c * kPage + x, midTop - r * kPage - v - 1, show);
                                     }),
                                     0)};
  };
  auto near = [&](int c, int stage) {
    return Overwrite{c, 0, 2,
                     mkdisc::bgImage(pagePicture([&](int x, int v) {
                                       const int gx = c * kPage + x, y = nearTop - v - 1;
                                       const uint32_t rubble = rubbleColor(t, gx, y, stage);
                                       return rubble ? rubble : groundColor(t, gx, y);
                                     }),
                                     2)};
  };
  auto wallPlaces = [&](int stage) {
    return std::vector<Overwrite>{middle(wall, 0, {stage, true}), middle(wall, 1, {stage, true}), near(wall, stage),
                                  near(wall + 1, stage)};
  };
  std::vector<Overwrite> entries = {middle(wall, 0, {kGone, true}), middle(wall, 1, {kGone, true})};
  for (int stage = 1; stage <= 4; ++stage)
    for (Overwrite& o : wallPlaces(stage)) entries.push_back(std::move(o));
  for (Overwrite& o : wallPlaces(0)) entries.push_back(std::move(o));
  const int first = g.barricadeX / kPage, last = (g.barricadeX + kBarricadeWidth - 1) / kPage;
  const int foot = static_cast<int>(t.level(g.barricadeX));
  const int top = (midTop - foot - kBarricadeHeight) / kPage, bottom = (midTop - foot - 1) / kPage;
  for (int c = first; c <= last; ++c)
    for (int r = top; r <= bottom; ++r) entries.push_back(middle(c, r, {0, false}));
  return entries;
}

std::string layerScript(int map, const Ground& g, int layer) {
  // Near layer: map origin 24 (its height in 16-pixel units); middle: its own.
  const int w = (layer == 0 ? g.nearW : layer == 1 ? g.midW : g.farW) * 8;
  const int h = (layer == 0 ? g.nearH : layer == 1 ? g.midH : g.farH) * 8;
  if (layer == 2) return "0 0 0  1 0 0 " + std::to_string(g.farW) + " " + std::to_string(g.farH) + " 0  0xFFFF\n";
  return "0 0 " + std::to_string(h) + "  1 0 " + std::to_string(map) + " " + std::to_string(w) + " " +
         std::to_string(h) + " 0  0xFFFF\n";
}

}  // namespace

DemoStage makeDemoStage() {
  DemoStage out;
  const Ground ground = mission() ? missionGround() : baseGround();
  const Terrain terrain(ground);
  PageFile pages;
  const std::string area0 = drawLayers(terrain, pages);
  out.pageFile = pageFileOf(pages, "area 0");
  std::vector<std::vector<uint8_t>> flag;
  for (int k = 0; k < 4; ++k) flag.push_back(mkdisc::bgImage(flagFrame(k), 2));
  out.animFile = mkdisc::writeBgImageFile({flag});
  std::vector<std::vector<std::vector<uint8_t>>> writes(24);
  const std::vector<Overwrite> overwrites = mission() ? groundOverwrites(terrain) : std::vector<Overwrite>{};
  for (const Overwrite& o : overwrites) writes[0].push_back(o.image);
  if (!mission()) writes[0].push_back(mkdisc::bgImage(signPage(terrain), 2));
  out.writeFile = mkdisc::writeBgImageFile(writes);

  std::string t = "# ---- the test stage (tools/demodisc/stage.cpp) ----\n[Collision_Map_Table]\n";
  t += groundMaps(terrain);
  // The arena's page file is on both discs; the fixture base's tables leave
  // background area 1 empty.
  const Ground arena = arenaGround();
  const Terrain arenaTerrain(arena);
  PageFile arenaPages;
  const std::string arenaLayers = drawLayers(arenaTerrain, arenaPages);
  out.arenaPageFile = pageFileOf(arenaPages, "area 1");
  std::string area1 = "0xFFFF 1 1 -2 1 1 -2 1 1 -2", yard = area1;
  if (mission()) {
    area1 = "0xFFFF \\\n  " + arenaLayers;
    t += groundMaps(arenaTerrain);
    const Ground yardG = yardGround();
    const Terrain yardTerrain(yardG);
    PageFile yardPages;
    yard = "0xFFFF \\\n  " + drawLayers(yardG, {yardSky, yardFence, yardApron}, yardPages);
    out.yardPageFile = pageFileOf(yardPages, "the yard");
    t += groundMaps(yardTerrain);
    t += "# 1: the near layer (scroll layer 0) on map 1 from its top; 2: the middle\n"
         "# layer (scroll layer 1) on map 2 from its top; 3: the far layer. 4-6: the\n"
         "# arena's, on maps 3 and 4; 7-9 the yard's, on maps 5 and 6.\n"
         "[Layer_Script_Table]\n" +
         layerScript(1, ground, 0) + layerScript(2, ground, 1) + layerScript(0, ground, 2) + layerScript(3, arena, 0) +
         layerScript(4, arena, 1) + layerScript(0, arena, 2) + layerScript(5, yardGround(), 0) +
         layerScript(6, yardGround(), 1) + layerScript(0, yardGround(), 2);
    t += "# Route 1: level, then rising to the right (1/8, then 1/4), level again.\n"
         "# Routes 2 and 3, the arena's and the yard's: level.\n"
         "[Route_Table]\n" +
         std::to_string(kMissionRouteEnd) + "  0 5 0 0  " + std::to_string(ground.riseA) + " 4 0 0  " +
         std::to_string(ground.riseB) + " 3 0 0  " + std::to_string(ground.riseEnd) + " 5 0 0\n" +
         std::to_string(kArenaRouteEnd) + "  0 5 0 0\n" + std::to_string(kYardRouteEnd) + "  0 5 0 0\n";
  } else {
    t += "# 1: the near layer (scroll layer 0) on map 1 from y 384; 2: the middle\n"
         "# layer (scroll layer 1) on map 2 from y 512; 3: the far layer.\n"
         "[Layer_Script_Table]\n"
         "0 0 24  1 0 1 288 24 0  0xFFFF\n"
         "0 0 32  1 0 2 288 32 0  0xFFFF\n"
         "0 0 0  1 0 0 35 2 0  0xFFFF\n";
    t += "# Route 1: level, then rising to the right (1/8, then 1/4), level again.\n"
         "[Route_Table]\n"
         "4241  0 5 0 0  " +
         std::to_string(ground.riseA) + " 4 0 0  " + std::to_string(ground.riseB) + " 3 0 0  " +
         std::to_string(ground.riseEnd) + " 5 0 0\n";
  }
  t += "# Set 0: the flag by the start, four frames of 8 (near layer, in front).\n"
       "[Bg_Anim_Set_Table]\n"
       "0 10 192 " +
       std::to_string(ground.mapTop(ground.nearH) - kBaseGround - kPage) + " 1 1 4 8 0 1 0\n";
  t += "[Bg_Area_Table]\n0 \\\n  " + area0 + "\n" + area1 + "\n";
  for (int a = 2; a < 24; ++a)
    t += (mission() && (a == kLastYardArea || a == kAlienArea || a == kSecondYardArea || a == kWalkerYardArea) ? area1
          : a == kYardArea || (mission() && a == kLaterYardArea)                                               ? yard
          : mission() && a == kMinersYardArea ? "0xFFFF \\\n  " + area0
                                              : "0xFFFF 1 1 -2 1 1 -2 1 1 -2") +
         "\n";
  t += "[Bg_Area7_Table]\n";
  if (mission()) {
    t += "# Area 0: the steel wall's two pages without it; the wall's pages and the\n"
         "# ground under it by damage stage, then as they stand; the barricade's four\n"
         "# pages without it.\n[Bg_Write_Table]\n" +
         std::to_string(overwrites.size());
    for (const Overwrite& o : overwrites)
      t += " \\\n  " + std::to_string(o.column * kPage) + " " + std::to_string(o.row * kPage) + " " +
           std::to_string(o.layer);
    t += "\n";
  } else {
    t += "# Area 0: the signpost over the near layer's page (3, 2), once armed.\n[Bg_Write_Table]\n1 384 256 2\n";
  }
  for (int a = 1; a < 24; ++a) t += "0\n";
  t += "[Bg_Dig_Mask_Table]\n";
  t += "# The items a re-entering player drops, by the route-point rows' index.\n[Item_Kind_List]\n";
  for (int kind : {1, 4, 3, 2, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18}) t += std::to_string(kind) + "\n";
  if (mission()) {
    // The players enter standing (kind 6): the mission's view follows them.
    t += "# Table 1: one row for the whole route, (96, 256) by the camera, kind 6.\n"
         "[Route_Point_Set_Table]\n0xFFFF 0 0  96 256 3 8 0 6\n";
    t += "# The first point: (72, 256) by the camera, moving 16 right, kind 6; the\n"
         "# arena's the same with kind 13 (a kept vehicle comes back).\n"
         "[Route_Point_Table]\n72 256 3 16 0 6\n72 256 3 16 0 13\n";
  } else {
    t += "# Table 1: one row for the whole route, (96, 256) by the camera, kind 11.\n"
         "[Route_Point_Set_Table]\n0xFFFF 0 0  96 256 3 8 0 11\n";
    // Kind 2 drops the player to the ground at once: the disc has no parachute
    // art, and the runs stay short.
    t += "# The first point: (72, 256) by the camera, moving 16 right, kind 2.\n"
         "[Route_Point_Table]\n72 256 3 16 0 2\n";
  }
  t += scrollScript() + stageTable();
  out.tables = t;

  int n = 0;
  for (int mission = 1; mission <= 5; ++mission)
    for (int area = 1; area <= kAreasOfMission[mission - 1]; ++area) {
      char name[32];
      std::snprintf(name, sizeof name, "eset_%02d%02d.bin", mission, area);
      ++n;
      const std::string text = demodisc::mission() ? missionEventTable(mission, area) : std::string();
      std::vector<uint8_t> table = mkdisc::writeEset(text.empty() ? eventTableText(n) : text, name);
      mkdisc::checkEset(table, name);
      out.eventTables.emplace_back(name, std::move(table));
    }
  // The fixture base keeps the level its runs were made with.
  const double level = demodisc::mission() ? kMissionMusicLevel : 1.0;
  out.stageMusic = stageMusic(kMarch, level);
  out.arenaMusic = stageMusic(kArenaTune, level);
  out.sounds.emplace_back("POINT", pointSound());
  return out;
}

}  // namespace demodisc

#include "tools/demodisc/stage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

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
// The layers' sizes in pages (far, middle, near) and the map y of the top
// of the middle and near layers (origins 32 and 24 in 16-pixel units).
constexpr int kFarW = 35, kFarH = 2, kMidW = 36, kMidH = 4, kNearW = 36, kNearH = 3;
constexpr int kMidTop = kMidH * kPage, kNearTop = kNearH * kPage;
constexpr int kColumns = kNearW * kPage / 8;  // 8-pixel collision columns
// The ground: level at kBaseGround, terraces of 16-pixel slopes (one every
// 128 pixels) from kRiseA, of 32-pixel slopes from kRiseB, level again from
// kRiseEnd, 256 pixels higher; the route's camera rises with it at 1/8 and
// 1/4.
constexpr int kBaseGround = 96, kRiseA = 1280, kRiseB = 2304, kRiseEnd = 2816;
// The one-way ledges of the middle layer: from x0 to x1 at height top.
struct Ledge {
  int x0, x1, top;
};
constexpr Ledge kLedges[] = {{640, 896, 160}, {3328, 3584, 416}};

struct Terrain {
  int height[kColumns + 1];  // at each column's left edge
  bool slope[kColumns];      // the column rises 8 pixels across it
  Terrain() {
    int h = kBaseGround;
    for (int c = 0; c < kColumns; ++c) {
      const int x = 8 * c, o = (x - kRiseA) % kPage;
      height[c] = h;
      slope[c] = (x >= kRiseA && x < kRiseB && o >= 56 && o < 72) || (x >= kRiseB && x < kRiseEnd && o >= 48 && o < 80);
      if (slope[c]) h += 8;
    }
    height[kColumns] = h;
  }
  // The ground's height under game pixel x (its centre).
  double surface(int x) const {
    const int c = std::clamp(x / 8, 0, kColumns - 1);
    return height[c] + (slope[c] ? (x - 8 * c) + 0.5 : 0);
  }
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
  return t.surface(x) + 56 + 34 * std::sin(2 * M_PI * x / 768.0) + 18 * std::sin(2 * M_PI * x / 320.0 + 1.3);
}

uint32_t hillColor(const Terrain& t, int x, int y) {
  for (const Ledge& l : kLedges) {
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
    const int gx = 3 * kPage + x, y = kNearTop - 2 * kPage - v - 1;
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
  std::map<std::vector<uint8_t>, int> index;
  int add(const std::vector<uint32_t>& picture, int format) {
    if (clear(picture)) return -2;  // no page
    std::vector<uint8_t> image = mkdisc::bgImage(picture, format);
    const auto [it, fresh] = index.emplace(image, static_cast<int>(images.size()));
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
    for (int c = 0; c < w; ++c) text += " " + std::to_string(pageOf(c, r));
  }
  return text;
}

// A collision map's row: "W H" and its cells as text art, top row first.
template <class CellOf>
std::string collisionMap(int rows, CellOf cellOf) {
  std::string text = std::to_string(kColumns / 2) + " " + std::to_string(rows / 2);
  for (int r = 0; r < rows; ++r) {
    text += " \\\n  \"";
    for (int c = 0; c < kColumns; ++c) {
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
  rows[1] = {0, mission(3, 3, {6, 7, 8, 9}, {4, 4, 4, 4})};
  rows[2] = {0, mission(0, 3, {10, 11, 12, 13, 14, 15}, {5, 5, 5, 5, 5, 5})};
  rows[3] = {0, mission(3, 3, {16, 17, 18, 19}, {6, 7, 7, 6}, {0, 0, 0, 48})};
  rows[4] = {0, mission(3, 3, {20, 21, 22, 23, 24, 25}, {2, 8, 8, 8, 8, 8})};
  // The alternative first area (area 0's table, revealed by a fade) and the
  // end of the game.
  rows[4].areas.push_back({3, 1, 20, 0, 2, nullptr});
  rows[4].areas.push_back({1, 7, 0, 0, 0, "GAME END"});
  rows[5] = {4, {{1, 7, 0, 0, 0, "GAME END"}, {1, 1, 0, 0, 18, "MISSION ALL OVER"}}};
  rows[6] = {1, {{0, 3, 1, 3392, 0, nullptr}, {3, 6, 0, 0, 0, "DEMO1 END"}}};
  rows[7] = {1, {{0, 3, 11, 944, 0, nullptr}, {3, 6, 0, 0, 0, "DEMO2 END"}}};
  rows[8] = rows[6];
  rows[9] = {0, {{3, 3, 24, 4096, 8, nullptr}}};
  rows[10] = {0, {{3, 3, 16, 944, 6, nullptr}}};
  rows[11] = {0, {{3, 3, 21, 2241, 8, nullptr}}};
  rows[12] = {0, {{3, 3, 25, 816, 8, nullptr}}};
  rows[13] = {0, {{3, 3, 7, 2235, 4, nullptr}}};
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
  std::string text =
      "# Every area plays background area 0 with scroll script 0 and route point\n"
      "# 0. Per area: close reveal script point event start music \"label\" area.\n"
      "[Stage_Table]\n";
  for (const StageRow& row : stageRows()) {
    text += std::to_string(row.flags);
    for (const AreaRow& a : row.areas) {
      const bool end = a.reveal == 6 || a.reveal == 7;
      const std::string label = a.label ? a.label : missionArea(a.event) + ":FIELD";
      char line[128];
      std::snprintf(line, sizeof line, " \\\n  %d %d %d %d %d %d %d \"%s\" 0", a.close, a.reveal, end ? 65535 : 0,
                    end ? 65535 : 0, a.event, a.start, a.music, label.c_str());
      text += line;
    }
    text += "\n";
  }
  return text;
}

std::string scrollScript() {
  return "# Script 0: route 1 from (0, " + std::to_string(kRouteStartY) +
         "), route-point table 1, the layers at the map frame,\n"
         "# following both axes about (96, 128), the pit 16 pixels below the view,\n"
         "# layer scripts 1-3, the far layer at half the speed across and held on\n"
         "# the screen's height, all layers on, shadows a quarter high; then a lock\n"
         "# of kind 0 that scrolls at 512 (2 pixels a frame) with nobody playing.\n"
         "[Scroll_Script_Table]\n"
         "0 0 " +
         std::to_string(kRouteStartY) +
         " 1 \\\n  4 1 0 \\\n  5 0 0 0 \\\n  5 1 0 0 \\\n  5 2 0 0 \\\n  13 0xFFFF \\\n  12 96 128 0 0 \\\n"
         "  15 -16 \\\n  9 0 1 \\\n  9 1 2 \\\n  9 2 3 \\\n  6 2 50 0 \\\n  7 0 1 \\\n  7 1 1 \\\n  7 2 1 \\\n"
         "  28 1024 \\\n  11 " +
         std::to_string(kLockStop) + " 0 2 0 512 \\\n  0xFFFF\n";
}

// The first stage's music: a march of 16 beats at 120 a minute (8 seconds),
// a bass on the beat and a tune over it drawn from a pentatonic scale, each
// note faded in and out so that none begins or ends mid-wave. It loops whole.
std::vector<uint8_t> stageMusic() {
  constexpr int kRate = 44100, kBeat = kRate / 2, kBeats = 16;
  constexpr double kScale[6] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
  constexpr double kBass[4] = {65.41, 65.41, 87.31, 98.00};
  Lcg rng{0x70E5u};
  int tune[2 * kBeats];
  for (int& note : tune) note = rng.below(6);
  mkdisc::PcmMusic music;
  music.samples.resize(static_cast<size_t>(kBeats) * kBeat * 2);
  for (int i = 0; i < kBeats * kBeat; ++i) {
    const int beat = i / kBeat, half = i / (kBeat / 2);
    const double tb = static_cast<double>(i % kBeat) / kBeat;
    const double th = static_cast<double>(i % (kBeat / 2)) / (kBeat / 2);
    auto envelope = [](double t, double length) {
      return std::min(1.0, t * length / 0.005) * std::min(1.0, (1 - t) * length / 0.01) * (1 - 0.7 * t);
    };
    const double seconds = static_cast<double>(i) / kRate;
    const double f = kBass[(beat / 4) % 4];
    const double bass =
        0.22 * envelope(tb, 0.5) * (std::sin(2 * M_PI * f * seconds) + 0.3 * std::sin(4 * M_PI * f * seconds));
    const double g = kScale[tune[half]];
    const double lead =
        0.16 * envelope(th, 0.25) * (std::sin(2 * M_PI * g * seconds) + 0.25 * std::sin(6 * M_PI * g * seconds));
    // The lead leans left, the bass right.
    const double left = bass * 0.8 + lead, right = bass + lead * 0.7;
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

}  // namespace

DemoStage makeDemoStage() {
  DemoStage out;
  const Terrain terrain;
  PageFile pages;
  // Far (RGB565), middle (ARGB1555, clear above the hills) and near
  // (ARGB4444, clear above the ground) layers; the map rows run down from
  // each layer's top.
  const std::string far = layerMap(kFarW, kFarH, [&](int c, int r) {
    return pages.add(pagePicture([&](int x, int v) { return skyColor(c % 7 * kPage + x, r * kPage + v); }), 1);
  });
  const std::string mid = layerMap(kMidW, kMidH, [&](int c, int r) {
    return pages.add(
        pagePicture([&](int x, int v) { return hillColor(terrain, c * kPage + x, kMidTop - r * kPage - v - 1); }), 0);
  });
  const std::string near = layerMap(kNearW, kNearH, [&](int c, int r) {
    return pages.add(
        pagePicture([&](int x, int v) { return groundColor(terrain, c * kPage + x, kNearTop - r * kPage - v - 1); }),
        2);
  });
  if (pages.images.size() > 511) throw std::runtime_error("area 0 needs more than 511 pages");
  std::vector<std::vector<std::vector<uint8_t>>> pageEntries;
  for (std::vector<uint8_t>& image : pages.images) pageEntries.push_back({std::move(image)});
  out.pageFile = mkdisc::writeBgImageFile(pageEntries);
  std::vector<std::vector<uint8_t>> flag;
  for (int k = 0; k < 4; ++k) flag.push_back(mkdisc::bgImage(flagFrame(k), 2));
  out.animFile = mkdisc::writeBgImageFile({flag});
  std::vector<std::vector<std::vector<uint8_t>>> writes(24);
  writes[0].push_back(mkdisc::bgImage(signPage(terrain), 2));
  out.writeFile = mkdisc::writeBgImageFile(writes);

  // Map 1, the near layer's ground: level, 45-degree slopes; map 2, the
  // middle layer's ledges, one-way floors along their planks.
  std::string t = "# ---- the test stage (tools/demodisc/stage.cpp) ----\n[Collision_Map_Table]\n";
  t += collisionMap(kNearTop / 8, [&](int c, int r) {
    const int bottom = kNearTop - 8 * (r + 1);
    if (bottom < terrain.height[c]) return '#';
    return terrain.slope[c] && bottom == terrain.height[c] ? '/' : '.';
  });
  t += collisionMap(kMidTop / 8, [&](int c, int r) {
    for (const Ledge& l : kLedges)
      if (8 * c >= l.x0 && 8 * c < l.x1 && kMidTop - 8 * r == l.top) return '=';
    return '.';
  });
  t += "# 1: the near layer (scroll layer 0) on map 1 from y 384; 2: the middle\n"
       "# layer (scroll layer 1) on map 2 from y 512; 3: the far layer.\n"
       "[Layer_Script_Table]\n"
       "0 0 24  1 0 1 288 24 0  0xFFFF\n"
       "0 0 32  1 0 2 288 32 0  0xFFFF\n"
       "0 0 0  1 0 0 35 2 0  0xFFFF\n";
  t += "# Route 1: level, then rising to the right (1/8, then 1/4), level again.\n"
       "[Route_Table]\n"
       "4241  0 5 0 0  " +
       std::to_string(kRiseA) + " 4 0 0  " + std::to_string(kRiseB) + " 3 0 0  " + std::to_string(kRiseEnd) +
       " 5 0 0\n";
  t += "# Set 0: the flag by the start, four frames of 8 (near layer, in front).\n"
       "[Bg_Anim_Set_Table]\n"
       "0 10 192 " +
       std::to_string(kNearTop - kBaseGround - kPage) + " 1 1 4 8 0 1 0\n";
  t += "[Bg_Area_Table]\n0 \\\n  " + far + " \\\n  " + mid + " \\\n  " + near + "\n";
  for (int a = 1; a < 24; ++a) t += "0xFFFF 1 1 -2 1 1 -2 1 1 -2\n";
  t += "[Bg_Area7_Table]\n";
  t += "# Area 0: the signpost over the near layer's page (3, 2), once armed.\n[Bg_Write_Table]\n1 384 256 2\n";
  for (int a = 1; a < 24; ++a) t += "0\n";
  t += "[Bg_Dig_Mask_Table]\n";
  t += "# The items a re-entering player drops, by the route-point rows' index.\n[Item_Kind_List]\n";
  for (int kind : {1, 4, 3, 2, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 18}) t += std::to_string(kind) + "\n";
  t += "# Table 1: one row for the whole route, (96, 256) by the camera, kind 11.\n"
       "[Route_Point_Set_Table]\n0xFFFF 0 0  96 256 3 8 0 11\n";
  // Kind 2 drops the player to the ground at once: the disc has no parachute
  // art, and the runs stay short.
  t += "# The first point: (72, 256) by the camera, moving 16 right, kind 2.\n"
       "[Route_Point_Table]\n72 256 3 16 0 2\n";
  t += scrollScript() + stageTable();
  out.tables = t;

  int n = 0;
  for (int mission = 1; mission <= 5; ++mission)
    for (int area = 1; area <= kAreasOfMission[mission - 1]; ++area) {
      char name[32];
      std::snprintf(name, sizeof name, "eset_%02d%02d.bin", mission, area);
      std::vector<uint8_t> table = mkdisc::writeEset(eventTableText(++n), name);
      mkdisc::checkEset(table, name);
      out.eventTables.emplace_back(name, std::move(table));
    }
  out.stageMusic = stageMusic();
  out.sounds.emplace_back("POINT", pointSound());
  return out;
}

}  // namespace demodisc

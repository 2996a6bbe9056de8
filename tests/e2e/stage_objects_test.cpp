// The prisoners and the stage objects on the program's real road: stage 0's
// first area is flat ground whose near layer shows a steel wall, with the
// wall's damaged and destroyed pictures as the area's overwrites. Its event
// table sets the arrival point and the GO sign, places a kneeling prisoner
// with a reward, a hanging one, a carrier with three items, a crate, a
// release object of two prisoners, the steel wall itself and, behind it, an
// exit zone to the second area. Player 1 joins with START, walks right and
// fires: it frees and collects the prisoners, shoots the wall down stage by
// stage and walks into the exit, and the second area's table is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "deaths_disc.h"
#include "demo_variant.h"
#include "fixture_banks.h"
#include "run_kz6.h"
#include "tests/support/golden.h"
#include "tools/mkdisc/lib/bgfiles.h"

namespace {

// Whole map pixels. The ground is 96 px high; the wall stands kWallHeight
// above it, its picture kWallHalf either side of kWallX, a page boundary,
// so its pictures take the near layer's pages of columns 7 and 8, rows 1
// and 2; its rubble falls on the ground pages of columns 6 and 9.
constexpr int kGround = 96, kWallX = 1024, kWallHalf = 16, kWallHeight = 128, kExitX = 1200;
constexpr int kPage = 128, kNearRows = 3, kNearTop = kNearRows * kPage;
constexpr int kWallColumns[] = {7, 8}, kRubbleColumns[] = {6, 9};

char flatGround(int, int row, int, int rows) { return 8 * (rows - row) <= kGround ? '#' : '.'; }

constexpr uint32_t argb4(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r / 17 * 17) << 16 | static_cast<uint32_t>(g / 17 * 17) << 8 |
         static_cast<uint32_t>(b / 17 * 17);
}

uint32_t hash(int a, int b) {
  uint32_t h = static_cast<uint32_t>(a) * 0x9E3779B1u ^ static_cast<uint32_t>(b + 0x7F4A7C15) * 0x85EBCA77u;
  h ^= h >> 15;
  return h * 0x2C1B3C6Du ^ (h >> 13);
}

uint32_t groundColor(int gx, int gy) {
  if (gy >= kGround) return 0;
  if (gy >= kGround - 4) return argb4(70, 150, 60);
  return (hash(gx / 4, gy / 4) & 7) == 0 ? argb4(100, 70, 40) : argb4(140, 105, 60);
}

// The wall at damage stage 0 (standing) to 4 (gone): each stage knocks a
// ragged piece off its top and tears more holes in its plates.
uint32_t wallColor(int stage, int gx, int gy) {
  if (stage >= 4 || gx < kWallX - kWallHalf || gx >= kWallX + kWallHalf || gy < kGround) return 0;
  const int top = kGround + kWallHeight - 28 * stage - (stage ? static_cast<int>(hash(gx / 3, stage) % 12) : 0);
  if (gy >= top) return 0;
  if (stage && (hash(gx / 5, gy / 5) % 9) < static_cast<uint32_t>(2 * stage)) return argb4(30, 30, 40);
  const int dx = gx - (kWallX - kWallHalf), dy = gy - kGround;
  if (dx < 2 || dx >= 2 * kWallHalf - 2 || dy % 32 < 2) return argb4(60, 65, 85);
  if ((dx % 8 == 4) && (dy % 16 == 8)) return argb4(220, 220, 230);
  return argb4(120, 130, 155);
}

// Grey chunks of the wall on the ground.
uint32_t rubbleColor(int gx, int gy) {
  if (gy >= kGround && gy < kGround + 10 && (hash(gx / 6, gy / 5) % 3) == 0) return argb4(100, 105, 125);
  return 0;
}

// A near-layer page (column c, row r from the top) painted by the game-pixel
// painter paint(gx, gy), each game pixel 2 x 2 texels.
template <class Paint>
std::vector<uint8_t> nearPage(int c, int r, Paint paint) {
  const int side = mkdisc::kBgImageSide;
  std::vector<uint32_t> picture(static_cast<size_t>(side) * side);
  for (int v = 0; v < kPage; ++v)
    for (int x = 0; x < kPage; ++x) {
      const int gx = c * kPage + x, gy = kNearTop - r * kPage - v - 1;
      const uint32_t color = paint(gx, gy);
      for (int k = 0; k < 4; ++k) picture[static_cast<size_t>(2 * v + k / 2) * side + 2 * x + k % 2] = color;
    }
  return mkdisc::bgImage(picture, 2);
}

std::vector<uint8_t> wallPage(int stage, int c, int r) {
  return nearPage(c, r, [stage](int gx, int gy) {
    const uint32_t wall = wallColor(stage, gx, gy);
    return wall ? wall : groundColor(gx, gy);
  });
}

// The page file: page 0 the sky, 1 the ground, 2-5 the standing wall's
// pages of (7, 1), (7, 2), (8, 1), (8, 2).
std::vector<uint8_t> pageFile() {
  std::vector<std::vector<std::vector<uint8_t>>> pages;
  pages.push_back({mkdisc::bgImageFilled(0xFF78B4E6, 1)});
  pages.push_back({nearPage(0, 2, groundColor)});
  for (int c : kWallColumns)
    for (int r : {1, 2}) pages.push_back({wallPage(0, c, r)});
  return mkdisc::writeBgImageFile(pages);
}

// The overwrite places of area 0, entry by entry: 0-1 the rubble, then for
// each of the damage stages 1-4 the wall's four pages.
std::vector<std::pair<int, int>> writePlaces() {
  std::vector<std::pair<int, int>> places;
  for (int c : kRubbleColumns) places.push_back({c, 2});
  for (int stage = 1; stage <= 4; ++stage)
    for (int c : kWallColumns)
      for (int r : {1, 2}) places.push_back({c, r});
  return places;
}

// Area 0's overwrite images in entry order; the other areas have none.
std::vector<uint8_t> writeFile() {
  std::vector<std::vector<std::vector<uint8_t>>> files(24);
  const std::vector<std::pair<int, int>> places = writePlaces();
  for (size_t i = 0; i < places.size(); ++i) {
    const auto [c, r] = places[i];
    files[0].push_back(i < 2 ? nearPage(c, r,
                                        [](int gx, int gy) {
                                          const uint32_t rubble = rubbleColor(gx, gy);
                                          return rubble ? rubble : groundColor(gx, gy);
                                        })
                             : wallPage(static_cast<int>(i - 2) / 4 + 1, c, r));
  }
  return mkdisc::writeBgImageFile(files);
}

// Background area 0 as the fixture draws it: the far layer all sky, the
// middle layer empty, the near layer the ground with the wall's pages.
std::string areaRow() {
  std::string far = "35 2", mid = "36 4", near = "36 3";
  for (int r = 0; r < 2; ++r) {
    far += " \\\n ";
    for (int c = 0; c < 35; ++c) far += " 0";
  }
  for (int r = 0; r < 4; ++r) {
    mid += " \\\n ";
    for (int c = 0; c < 36; ++c) mid += " -2";
  }
  for (int r = 0; r < kNearRows; ++r) {
    near += " \\\n ";
    for (int c = 0; c < 36; ++c) {
      int page = r == 2 ? 1 : -2;
      for (int k = 0; k < 2; ++k)
        if (c == kWallColumns[k] && r >= 1) page = 2 + 2 * k + (r - 1);
      near.append(" ").append(std::to_string(page));
    }
  }
  return "0 \\\n  " + far + " \\\n  " + mid + " \\\n  " + near + "\n";
}

std::string writeRow() {
  const std::vector<std::pair<int, int>> places = writePlaces();
  std::string row = std::to_string(places.size());
  for (const auto& [c, r] : places)
    row.append(" ").append(std::to_string(c * kPage) + " " + std::to_string(r * kPage) + " 2");
  return row + "\n";
}

// Stage 0 has two areas, the first with event table 1 on the fixture's
// background; the players enter standing and the camera follows them.
std::string stageText() {
  std::string t = demo_variant::withMap1(demo_variant::sourceText("content/stage.txt"), flatGround);
  t = demo_variant::withFirstStageArea(demo_variant::withStandingEntryAndFollow(t),
                                       "0 3 0 0 1 0 2 \"1-01:OBJECTS\" 0 \\\n  3 3 0 0 2 0 3 \"1-02:FIELD\" 0");
  const size_t area = t.find("[Bg_Area_Table]\n") + 16;
  const size_t area1 = t.find("\n0xFFFF ", area) + 1;
  t.replace(area, area1 - area, areaRow());
  return demo_variant::replaced(t, "[Bg_Write_Table]\n1 384 256 2\n", "[Bg_Write_Table]\n" + writeRow());
}

// The objects, each placed ahead of the view as the players move on.
std::string eventTable() {
  return "wait 0\n"
         "spawn id=0xd2 params=0,0,0,96,256,3,8,0,6\n"
         "spawn id=0xbc flags=2 x=200 y=200 params=0,0,1,52,0,0,1\n"
         "spawn id=0xbd flags=2 x=280 y=110 params=0,1,1,0,0,0,1\n"
         "wait 60\n"
         "spawn id=0xd1 flags=2 x=160 y=150 params=0,2,1\n"
         "spawn id=0xc0 flags=2 x=330 y=120 params=0,0,3,80,0\n"
         "wait 200\n"
         "spawn id=0xc9 flags=2 x=330 y=120 params=1,0,0,0,0,0\n"
         "wait 350\n"
         "spawn id=0xc4 flags=2 x=330 y=124 params=1,2,30,0,0,0,256,64,16,1\n"
         "wait 600\n"
         "spawn id=0xd9 x=" +
         std::to_string(kWallX) + " y=" + std::to_string(kGround) +
         " params=0,0,0,-16,0,32,128,-16,0\n"
         "spawn id=0xcd x=" +
         std::to_string(kExitX) + " y=" + std::to_string(kGround) +
         " params=2,-16,0,32,128,0\n"
         "frames 0\n";
}

// The disc: the fixture's stage, background and overwrites; the players'
// fixture banks with the soldiers', prisoners' and stage objects'. With
// `unsafeWords` the event table keeps spawn words the writer refuses.
std::string objectsDisc(const std::string& name, const std::string& events, bool unsafeWords = false) {
  const std::string d = demo_variant::scratchDir(name + "-text");
  std::ofstream(d + "/stage.txt") << stageText();
  std::map<int, std::vector<std::string>> banks = deaths_disc::fixtureBanks();
  std::vector<std::string> sign = fixture_banks::stageObjectBank(21);
  std::copy(sign.begin(), sign.end(), banks[21].begin());
  for (int bank : {6, 128}) banks[bank] = fixture_banks::stageObjectBank(bank);
  banks[22] = fixture_banks::soldierBank(22);
  banks[69] = fixture_banks::prisonerAndCarrierBank();
  std::map<int, std::vector<int>> hitSets = fixture_banks::soldierHitSets();
  const std::string soldierRows = fixture_banks::soldierHitRows();
  hitSets.merge(
      fixture_banks::prisonerHitSets(static_cast<int>(std::count(soldierRows.begin(), soldierRows.end(), '\n'))));
  std::ofstream(d + "/banks.txt") << demo_variant::withBanks(demo_variant::sourceText("content/banks.txt"), banks,
                                                             hitSets);
  std::ofstream(d + "/progdata.txt") << deaths_disc::tablesText(soldierRows + fixture_banks::prisonerHitRows());
  std::ofstream(d + "/events.txt") << events;
  const std::vector<uint8_t> pages = pageFile(), writes = writeFile();
  std::ofstream(d + "/pages.afs", std::ios::binary).write(reinterpret_cast<const char*>(pages.data()), pages.size());
  std::ofstream(d + "/writes.afs", std::ios::binary).write(reinterpret_cast<const char*>(writes.data()), writes.size());
  return demo_variant::writeVariant(
      name + "-disc",
      {{"< progdata.txt ", "< " + d + "/progdata.txt "},
       {"content/banks.txt", d + "/banks.txt"},
       {"content/stage.txt", d + "/stage.txt"},
       {"file KZ6_0101.afs < content/game/KZ6_0101.afs", "file KZ6_0101.afs < " + d + "/pages.afs"},
       {"file KZ6_MAPWRI.afs < content/game/KZ6_MAPWRI.afs", "file KZ6_MAPWRI.afs < " + d + "/writes.afs"},
       {"file eset_0101.bin < content/game/eset_0101.bin",
        std::string("eset eset_0101.bin ") + (unsafeWords ? "unchecked " : "") + "< " + d + "/events.txt"}});
}

// Frames of the run's trace: the wall stands until the player's shots have
// taken its first 100 hit points (403), then takes three more stages and is
// gone from 569; the exit is reached at 624 and the second area starts by
// 652. The screenshots show each stage.
constexpr int kFrames = 680;
struct Shot {
  int flip;
  const char* golden;
};
constexpr Shot kWallShots[] = {{400, "objects_wall_standing"},
                               {455, "objects_wall_damaged_1"},
                               {515, "objects_wall_damaged_2"},
                               {560, "objects_wall_damaged_3"},
                               {600, "objects_wall_gone"}};

// The exit 0's run: the exit is reached and the next area's table read well
// within this.
constexpr int kExit0Frames = 300;

// START, the choice confirmed; then a walk to the right with square pressed
// every 12 frames.
std::string padScript(int frames) {
  std::string pad = "60 start\n66 -\n90 square\n96 -\n";
  for (int f = 120; f < frames; f += 12)
    pad += std::to_string(f) + " square+right\n" + std::to_string(f + 3) + " right\n";
  return pad;
}

// The lines of out that begin with `head`, in order.
std::vector<std::string> linesOf(const std::string& out, const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(head, 0) == 0) lines.push_back(line);
  return lines;
}

// A trace line's fields.
struct TraceLine {
  long frame = 0;
  std::string kind, id, state;
  int32_t x = 0;
};
std::vector<TraceLine> traceLines(const std::string& trace) {
  std::vector<TraceLine> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TraceLine t;
    std::string x;
    fields >> t.frame >> t.kind;
    if (t.kind == "P") {
      fields >> t.id >> t.state >> x;
    } else if (t.kind == "E") {
      fields >> t.id >> t.state >> x;
    } else {
      continue;
    }
    t.x = static_cast<int32_t>(std::stoul(x, nullptr, 16)) >> 16;
    lines.push_back(t);
  }
  return lines;
}

TEST(StageObjects, PrisonersAreCountedTheWallFallsAndTheExitLeadsToTheNextArea) {
  const std::string disc = objectsDisc("objects", eventTable());
  const std::string shots = demo_variant::scratchDir("objects-shots");
  std::vector<std::string> more = {"--gpi", "0x1"};
  for (const Shot& s : kWallShots) {
    more.push_back("--screenshot");
    more.push_back(std::to_string(s.flip) + ":" + shots + "/" + s.golden + "-{run}.png");
  }
  const demo_variant::TracedRun run = demo_variant::tracedStageRun(disc, "objects", padScript(kFrames), kFrames, more);
  ASSERT_EQ(run.run.status, 0);
  const std::string& out = run.run.out;

  // Every object in the table's order, then, after the exit, the second
  // area's table.
  size_t at = 0;
  for (const char* line :
       {"Spawning enemy: 0xd2\n", "Spawning enemy: 0xbc\n", "Spawning enemy: 0xbd\n", "Spawning enemy: 0xd1\n",
        "Spawning enemy: 0xc0\n", "Spawning enemy: 0xc9\n", "Spawning enemy: 0xc4\n", "Spawning enemy: 0xd9\n",
        "Spawning enemy: 0xcd\n", "gsFsOpen : eset_0102.bin\n"}) {
    const size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after byte " << at;
    at = next + 1;
  }
  // The GO sign setting's part A shows at once, where the setting stood
  // (map y 150 is 126 above the camera's), part B as the stage start left it.
  const size_t setting = out.find("Spawning enemy: 0xd1\n");
  EXPECT_NE(out.find("GO_MARK_TASK : shows kinds 2 at (160, 126) and 0 at (264, 160)\n", setting), std::string::npos);
  EXPECT_EQ(out.find("not made"), std::string::npos);
  EXPECT_EQ(out.find("OBJSET ERROR"), std::string::npos) << "every bank an object binds was loaded";

  const std::vector<TraceLine> lines = traceLines(run.trace);
  // The rescues the trace shows: each prisoner entering its rescue (a
  // frame with more of them in it than the last), and the carrier's touch.
  std::map<std::string, int> rescues;
  std::map<long, std::map<std::string, int>> rescuing;
  bool carrierTouched = false, handedOver = false;
  for (const TraceLine& t : lines) {
    if (t.kind != "E") continue;
    if (t.state == "rescue") ++rescuing[t.frame][t.id];
    carrierTouched = carrierTouched || (t.id == "C0" && t.state == "surpriseFaced");
    handedOver = handedOver || (t.id == "BC" && t.state == "handOver");
  }
  std::map<std::string, int> last;
  long lastFrame = -2;
  for (const auto& [frame, ids] : rescuing) {
    if (frame != lastFrame + 1) last.clear();
    for (const auto& [id, n] : ids) rescues[id] += std::max(0, n - last[id]);
    last = ids;
    lastFrame = frame;
  }
  EXPECT_EQ(rescues, (std::map<std::string, int>{{"BC", 1}, {"BD", 1}, {"BF", 2}}))
      << "the kneeling, the hanging and the two released prisoners";
  EXPECT_TRUE(carrierTouched);
  EXPECT_TRUE(handedOver) << "the kneeling prisoner's reward";
  int seen = carrierTouched ? 1 : 0;
  for (const auto& [id, n] : rescues) seen += n;
  // Player 1's shown count and the result screens' count, as the last rescue
  // left them.
  const std::vector<std::string> counts = linesOf(out, "Horyo_count : player ");
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.size(), static_cast<size_t>(seen));
  EXPECT_EQ(counts.back(),
            "Horyo_count : player 1 shows " + std::to_string(seen) + ", rescued " + std::to_string(seen));

  // The crate broke and the release object (kind 230 once set up) let its
  // prisoners go.
  std::set<std::string> states;
  for (const TraceLine& t : lines)
    if (t.kind == "E") states.insert(t.id + " " + t.state);
  for (const char* s : {"C9 crateBreak", "E6 releasing"}) EXPECT_TRUE(states.count(s)) << s;

  // The wall's stages in order, each for a while; the player stays on its
  // side of the wall until it is gone, and walks on past it after.
  std::vector<std::pair<std::string, long>> stages;
  long gone = 0;
  for (const TraceLine& t : lines)
    if (t.kind == "E" && t.id == "D9") {
      if (stages.empty() || stages.back().first != t.state) stages.push_back({t.state, t.frame});
      gone = t.frame + 1;
    }
  std::vector<std::string> order;
  for (const auto& [state, frame] : stages) order.push_back(state);
  EXPECT_EQ(order, (std::vector<std::string>{"standing", "damaged_1", "damaged_2", "damaged_3"}));
  int mostBefore = 0, mostAfter = 0;
  for (const TraceLine& t : lines)
    if (t.kind == "P" && t.id == "1" && t.state != "Player_seized" && t.frame < gone + 60)
      (t.frame < gone ? mostBefore : mostAfter) = std::max(t.frame < gone ? mostBefore : mostAfter, t.x);
  EXPECT_LT(mostBefore, kWallX - kWallHalf);
  EXPECT_GT(mostAfter, kWallX + kWallHalf);

  kz6test::expectGoldenText("tests/e2e", "objects_frames.log", run.frames);
  for (const Shot& s : kWallShots) {
    for (const char* n : {"1", "2"}) demo_variant::expectShot(shots + "/" + s.golden + "-" + n + ".png", s.golden);
  }
}

// An exit zone whose next area is 0 (which would ask for no area at all and
// hold the players for ever) goes on to the following area, and says so once.
// The disc writer refuses that word, so the table is written unchecked.
TEST(StageObjects, AnExitToArea0GoesOnToTheFollowingArea) {
  const std::string disc = objectsDisc("exit0",
                                       "wait 0\n"
                                       "spawn id=0xcd flags=2 x=250 y=96 params=0,-16,0,32,128,0\n"
                                       "frames 0\n",
                                       true);
  const std::string dir = demo_variant::scratchDir("exit0-run");
  std::ofstream(dir + "/pad.txt") << padScript(kExit0Frames);
  const Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", dir + "/ms", "--gpi", "0x1", "--test-stage", "0",
                             "--input", dir + "/pad.txt", "--frames", std::to_string(kExit0Frames)});
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t exit = run.out.find("exit: next area 0 goes on to the following area\n");
  ASSERT_NE(exit, std::string::npos);
  EXPECT_EQ(run.out.find("exit: next area 0", exit + 1), std::string::npos) << "said once";
  EXPECT_NE(run.out.find("gsFsOpen : eset_0102.bin\n", exit), std::string::npos);
}

}  // namespace

// Stages entered with --test-stage on discs that mkdisc writes from a
// description: stage 0's two areas on background areas 1 and 2, with music,
// the first auto-scrolling under its scroll script's lock and spawning by its
// event table; stage 7 the demo; further stages whose event tables are broken.
// A second disc's stage 0 is a player's run: it walks, jumps and lands, and
// loses its lives in a pit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "demo_variant.h"
#include "handheld/display/png.h"
#include "handheld/font/font.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/music.h"

namespace {

namespace fs = std::filesystem;

// The table `name` of a program-data text, its heading line to the next
// table's, replaced by `rows`.
std::string withTable(const std::string& text, const std::string& name, const std::string& rows) {
  const size_t at = text.find("\n[" + name + "]\n");
  if (at == std::string::npos) throw std::runtime_error("no table " + name);
  const size_t body = at + name.size() + 4;
  const size_t next = text.find("\n[", body);
  return text.substr(0, body) + rows + (next == std::string::npos ? "" : text.substr(next));
}

// The stage record's areas: close reveal script point event start music "label" area.
constexpr const char* kStageRows =
    "0  3 3 1 0 2 0 2 \"0-01:RUN\" 1  0 3 0 0 3 0 3 \"0-02:FIELD\" 2\n"
    "0 0 3 0 0 0 0 0 \"1-01:FIELD\" 0\n"
    "0 0 3 0 0 7 0 0 \"2-01:BAD ID\" 0\n"
    "0 0 3 0 0 8 0 0 \"3-01:BAD LENGTH\" 0\n"
    "0 0 3 0 0 9 0 0 \"4-01:BAD SEEK\" 0\n"
    "4 0 3 0 0 10 0 0 \"5-01:BAD JUMP\" 0\n"
    "1 0 3 0 0 0 0 0 \"6-01:FIELD\" 0\n"
    "1  3 3 1 0 4 0 0 \"7-01:DEMO\" 1  3 6 0 0 0 0 0 \"DEMO2 END\" 0\n"
    "1 0 3 0 0 0 0 0 \"6-01:FIELD\" 0\n"
    "0 0 3 0 0 11 0 0 \"9-01:BAD PICK\" 0\n"
    "0 0 3 0 0 12 0 0 \"10-01:BAD EXPRESSION\" 0\n"
    "0 0 3 0 0 13 0 0 \"11-01:NO TABLE\" 0\n"
    "0 0 3 0 0 0 0 0 \"12-01:FIELD\" 0\n"
    "0 0 3 0 0 0 0 0 \"13-01:FIELD\" 0\n";

// The body of table `name` of a program-data text, up to the next table.
std::string tableBody(const std::string& text, const std::string& name) {
  const size_t at = text.find("\n[" + name + "]\n");
  if (at == std::string::npos) throw std::runtime_error("no table " + name);
  const size_t body = at + name.size() + 4;
  return text.substr(body, text.find("\n[", body) - body);
}

// The row of the table body that starts at `at`, with its continued lines.
std::string rowAt(const std::string& body, size_t at) {
  size_t end = at;
  while ((end = body.find('\n', end)) != std::string::npos && end > 0 && body[end - 1] == '\\') ++end;
  return body.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
}

// Background areas 1 and 2 are laid out as area 0, each from its own page
// file (copies of area 0's).
std::string withFieldAreas(const std::string& text) {
  const std::string body = tableBody(text, "Bg_Area_Table");
  const std::string area0 = rowAt(body, 0);
  size_t rest = area0.size();
  for (int row = 1; row <= 2; ++row) rest = body.find('\n', rest) + 1;
  return withTable(text, "Bg_Area_Table", area0 + area0 + area0 + body.substr(rest));
}

// Scroll script 1 is the test area's script 0 with its lock at 600, scrolling
// 4 pixels a frame.
constexpr int kLockProgress = 600, kPixelsPerFrame = 4;
std::string withAutoScroll(const std::string& text) {
  const std::string body = tableBody(text, "Scroll_Script_Table");
  const size_t first = body.find_first_of("0123456789");
  std::string script = rowAt(body, first);
  const size_t lock = script.find("\n  11 ");
  if (lock == std::string::npos) throw std::runtime_error("script 0 has no lock");
  const size_t end = script.find('\n', lock + 1);
  script = script.substr(0, lock + 1) + "  11 " + std::to_string(kLockProgress) + " 0 2 0 " +
           std::to_string(kPixelsPerFrame * 256) + " \\" + script.substr(end);
  return withTable(text, "Scroll_Script_Table", body.substr(first) + "\n" + script);
}

// Stage 0's first area: spawns at progress 0, 200 and 400 (0x0B twice: its
// stand-in says so once), then the event table's lock at 600; the table
// then waits for ever (its end byte would start it again).
constexpr const char* kSpawnTable =
    "wait 0\nspawn id=0x0B x=40 y=0\nwait 200\nspawn id=0x21 x=80 y=0\nwait 400\nspawn id=0x0B x=120 y=0\n"
    "lock 600 back=0\nframes 0\n";

// The broken event tables, each named by its file, with its offset and rule.
struct Broken {
  int stage;
  const char* file;
  std::string table;
  unsigned offset;
  const char* rule;
};
std::vector<Broken> brokenTables() {
  std::string deep = "wait 0\nuntil";
  for (int i = 0; i < 64; ++i) deep += " 1";
  std::string many = "wait 0\npick {\n";
  for (int i = 0; i < 17; ++i) many += "  count_up\n";
  return {
      {2, "eset_0202.bin", "wait 0\nspawn id=235\n", 8, "an enemy id of 235 or more"},
      {3, "eset_0203.bin", "wait 0\nframes 5 len=0\n", 8, "a length byte below the event's fixed operands"},
      {4, "eset_0204.bin", "wait 0 dist=0\n", 2, "a seek-chain distance of 0"},
      {5, "eset_0301.bin", "wait 0\nuntil false jump=200\n", 8, "a jump landing outside its table or sub-script"},
      {9, "eset_0302.bin", many + "}\n", 8, "a pick block of more than 16 sub-events"},
      {10, "eset_0303.bin", deep + "\n", 12 + 63, "an expression deeper than 63 entries"},
  };
}

constexpr double kAreaNote = 330.0;

// Two seconds of the area's tone, looped.
std::vector<uint8_t> areaMusic() {
  mkdisc::PcmMusic music;
  const int rate = 44100;
  music.samples.resize(2 * 2 * rate);
  for (int i = 0; i < 2 * rate; ++i) {
    const auto v = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * kAreaNote * i / rate)));
    music.samples[2 * static_cast<size_t>(i)] = music.samples[2 * static_cast<size_t>(i) + 1] = v;
  }
  return mkdisc::writePcmMusic(music);
}

// The discs go when the test binary ends.
struct DiscCleanup {
  std::vector<std::string> paths;
  ~DiscCleanup() {
    std::error_code ignored;
    for (const std::string& p : paths) fs::remove_all(p, ignored);
  }
} gDiscCleanup;

// Folder d with the volumes of the description written into it, removed
// when the test binary ends.
std::string writtenDisc(const std::string& d, const std::string& description) {
  mkdisc::Disc volume;
  mkdisc::readDiscSpec(description, "disc.txt", d, volume);
  volume.write(d);
  gDiscCleanup.paths.push_back(d);
  return d;
}

// The game files every disc here takes from the demo disc's content.
std::string demoFiles(const std::string& content) {
  std::string members;
  for (const char* file :
       {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_PVRALL.afs", "KZ6_ADXALL.afs", "KZ6_MAPWRI.afs", "fix.pvm",
        "cmp_all.pak", "kz6_fix_256x256.pvr", "kz6_adve.pvm", "kz6_csel.pvm", "kz6_allo.pvm", "kz6_stff.pvm"})
    members += std::string("  file ") + file + " < " + content + "game/" + file + "\n";
  return members;
}

// The demo disc's program-data text: its tables and its content's.
std::string demoTables() {
  const std::string source = std::string(KZ6_BASE_SOURCE);
  const std::string content = source + "/content/";
  return readFile(source + "/progdata.txt") + readFile(content + "banks.txt") + readFile(content + "screens.txt") +
         readFile(content + "stage.txt");
}

// The disc, written once for this test binary: the demo disc with its data
// and music volumes rewritten.
const std::string& stageDisc() {
  static const std::string disc = [] {
    const std::string d = copyDemoDisc("stages");
    const std::string content = std::string(KZ6_BASE_SOURCE) + "/content/";
    const std::string tables = withTable(withAutoScroll(withFieldAreas(demoTables())), "Stage_Table", kStageRows);
    std::ofstream(d + "/tables.txt") << tables;
    std::ofstream(d + "/spawns.txt") << kSpawnTable;
    std::ofstream(d + "/field.txt") << "wait 0\nend\n";
    for (const Broken& b : brokenTables()) std::ofstream(d + "/" + b.file + ".txt") << b.table;
    const std::vector<uint8_t> music = areaMusic();
    std::ofstream(d + "/area.at3", std::ios::binary)
        .write(reinterpret_cast<const char*>(music.data()), static_cast<std::streamsize>(music.size()));

    std::string description =
        "pod KZ6DATA.POD v4\n  progdata progdata.bin < " + d + "/tables.txt\n" + demoFiles(content);
    for (const char* file : {"KZ6_0102.afs", "KZ6_0103.afs"})
      description += std::string("  file ") + file + " < " + content + "game/KZ6_0101.afs\n";
    description += "  eset eset_0102.bin < " + d + "/spawns.txt\n";
    for (const char* file : {"eset_0103.bin", "eset_0104.bin"})
      description += std::string("  eset ") + file + " < " + d + "/field.txt\n";
    for (const Broken& b : brokenTables())
      description += std::string("  eset ") + b.file + " unchecked < " + d + "/" + b.file + ".txt\n";
    description += "end\npod KZ6AT3.POD v4\n  text1 \"kz6 demo music\"\n  file at3kz6\\kz_ui_01.at3 < " + content +
                   "at3kz6/kz_ui_01.at3\n  file at3kz6\\14_gameover_44k.at3 < " + content +
                   "at3kz6/14_gameover_44k.at3\n  file at3kz6\\02_stg1_1_22k.at3 < " + d + "/area.at3\nend\n";
    return writtenDisc(d, description);
  }();
  return disc;
}

Kz6Run runStage(const std::string& dir, const std::string& stage, std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "--disc", stageDisc(),    "--ms", dir + "/ms",
                                   "--gpi",      "1",      "--test-stage", stage};
  args.insert(args.end(), more.begin(), more.end());
  return runKz6(args);
}

std::vector<std::string> linesStartingWith(const std::string& out, const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    for (const std::string& p : prefixes)
      if (line.rfind(p, 0) == 0) found.push_back(line);
  return found;
}

bool haveFont() {
  for (const std::string& f : hh::font::fontFiles())
    if (fs::is_regular_file(f)) return true;
  return false;
}

constexpr int kStart = 60;  // the flip START is pressed

// The area starts at flip 64 (its first spawn's); its reveal wipes for 24.
// Player 1 is in from the stage's start; the tone is measured after the wipe.
constexpr int kRevealedFlip = 100, kLastPlayFlip = 200, kRunFlips = 900;

TEST(StageRuns, TheFirstStageLoadsItsAreaRevealsItAndPlaysItsMusic) {
  if (!haveFont()) GTEST_SKIP() << "the frames hold text, and no system font file is installed";
  const std::string dir = makeTempDir("stage-0");
  const std::string pad = padScript(dir, "pad.txt", {{kStart, "start"}});
  auto run = [&](int i) {
    const std::string log = dir + "/frames" + std::to_string(i) + ".log";
    std::vector<std::string> more = {"--frames", std::to_string(kRunFlips), "--input", pad, "--frame-log", log};
    if (i == 0) {
      for (const std::string& a : {std::string("--wav"), dir + "/run.wav", std::string("--screenshot"),
                                   std::to_string(kRevealedFlip) + ":" + dir + "/revealed.png"})
        more.push_back(a);
    }
    return runStage(dir + "/" + std::to_string(i), "0", more);
  };
  // Both runs at once: the second only shows the first is repeatable.
  stageDisc();
  auto again = std::async(std::launch::async, run, 1);
  const Kz6Run first = run(0), second = again.get();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  const std::string logs[2] = {readFile(dir + "/frames0.log"), readFile(dir + "/frames1.log")};
  // The area's page file is the background's partition before its event
  // table is read.
  const size_t pages = first.out.find("ADXF_LoadPartitionNw : KZ6_0102.afs as id 0");
  ASSERT_NE(pages, std::string::npos) << first.out;
  const size_t events = first.out.find("gsFsOpen : eset_0102.bin");
  ASSERT_NE(events, std::string::npos) << first.out;
  EXPECT_LT(pages, events);
  EXPECT_EQ(first.out.find("gsFsOpen : eset_0103.bin"), std::string::npos) << "the second area is not reached";

  EXPECT_EQ(logs[0], logs[1]) << "two runs of the same stage showed different frames";
  kz6test::expectGoldenText("tests/e2e", "stage0_frames.log", logs[0]);
  EXPECT_EQ(first.out.find("OBJSET ERROR"), std::string::npos) << "every bank a task binds was loaded";

  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  ASSERT_TRUE(hh::display::readPng(dir + "/revealed.png", picture, width, height));
  kz6test::expectGoldenPicture("tests/e2e", "stage0_revealed", picture, width, height);

  // The area's tone while the area plays, before the game over; the menu's
  // arpeggio is gone.
  const std::vector<double> mono = wavMono(dir + "/run.wav");
  const size_t perFlip = mono.size() / kRunFlips;
  ASSERT_GT(perFlip, 0u);
  const size_t from = kRevealedFlip * perFlip, to = kLastPlayFlip * perFlip;
  const double tone = powerAt(mono, kAreaNote, from, to);
  EXPECT_GT(tone, 1e-2);
  EXPECT_GT(tone, 50 * powerAt(mono, 1750, from, to));
  EXPECT_LT(powerAt(mono, 220.0, from, to), tone / 1000) << "the menu music still plays";
  EXPECT_LT(powerAt(mono, kAreaNote, 0, kStart * perFlip), tone / 100) << "the tone before the stage";
  fs::remove_all(dir);
}

TEST(StageRuns, StagesAndAreasOutsideTheDiscAreRefused) {
  const std::string dir = makeTempDir("refused");
  const struct {
    const char* stage;
    const char* line;
  } refused[] = {{"14", "--test-stage needs a stage from 0 to 13"},
                 {"0:2", "kz6: --test-stage 0:2: stage 0 has 2 areas\n"},
                 {"7:1",
                  "kz6: --test-stage 7:1: area 1 of stage 7 marks the end of a demo or of the game: nothing to "
                  "play\n"}};
  for (const auto& r : refused) {
    Kz6Run bad = runStage(dir, r.stage, {"--frames", "5"});
    EXPECT_EQ(bad.status, 2) << r.stage;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find(r.line), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("World_reset"), std::string::npos) << "refused before the game starts";
  }
  fs::remove_all(dir);
}

// The spawn and stand-in lines of a run of stage 0 that ends after flip n.
std::vector<std::string> spawnLines(const std::string& dir, int n) {
  Kz6Run run = runStage(dir, "0", {"--frames", std::to_string(n)});
  EXPECT_EQ(run.status, 0) << run.err;
  return linesStartingWith(run.out, {"Spawning enemy", "Enemy_Task_Table"});
}

size_t spawnCount(const std::vector<std::string>& lines) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Spawning", 0) == 0; }));
}

// The golden log holds the flip of each spawn; rewriting it finds each one
// by halving.
TEST(StageRuns, TheEventTableSpawnsInTheFramesTheAutoScrollGives) {
  const std::string dir = makeTempDir("spawns");
  const std::string golden = std::string(KZ6_SOURCE_DIR) + "/tests/e2e/golden/stage0_spawns.log";
  int flips[3] = {0, 0, 0};
  if (kz6test::updateGolden()) {
    for (size_t k = 0; k < 3; ++k) {
      int low = k ? flips[k - 1] + 1 : 1, high = 400;
      while (low < high) {
        const int mid = (low + high) / 2;
        if (spawnCount(spawnLines(dir, mid)) > k)
          high = mid;
        else
          low = mid + 1;
      }
      flips[k] = low;
    }
  } else {
    std::istringstream in(readFile(golden));
    std::string line;
    for (int k = 0; k < 3 && std::getline(in, line); ++k) flips[k] = std::atoi(line.c_str() + line.rfind(' ') + 1);
  }
  ASSERT_GT(flips[0], 0) << "missing golden " << golden << " (run with KZ6_UPDATE_GOLDEN=1 to write it)";
  // Progress 200 and 400 come 50 and 100 flips after progress 0.
  EXPECT_EQ(flips[1] - flips[0], 200 / kPixelsPerFrame);
  EXPECT_EQ(flips[2] - flips[0], 400 / kPixelsPerFrame);
  std::string log;
  std::vector<std::string> all;
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(spawnCount(spawnLines(dir, flips[k] - 1)), k) << "flip " << flips[k] - 1;
    all = spawnLines(dir, flips[k]);
    EXPECT_EQ(spawnCount(all), k + 1) << "flip " << flips[k];
    log += "spawn at progress " + std::to_string(200 * k) + ": flip " + std::to_string(flips[k]) + "\n";
  }
  // Each spawn is logged once: the walk-in soldier (0xb) and the walk-in
  // bazooka soldier (0x21) are built.
  const std::vector<std::string> want = {"Spawning enemy: 0xb", "Spawning enemy: 0x21", "Spawning enemy: 0xb"};
  EXPECT_EQ(all, want);
  for (const std::string& line : all) log += line + "\n";
  kz6test::expectGoldenText("tests/e2e", "stage0_spawns.log", log);
  fs::remove_all(dir);
}

TEST(StageRuns, EachBrokenOrMissingEventTableIsNamedAndHaltsTheGame) {
  const std::string dir = makeTempDir("broken");
  for (const Broken& b : brokenTables()) {
    SCOPED_TRACE(b.file);
    Kz6Run run = runStage(dir, std::to_string(b.stage), {"--frames", "80"});
    // The halt fails the run, with one line that says why.
    EXPECT_EQ(run.status, 3) << run.err;
    const std::string line =
        "ETBL DATA ERROR: " + std::string(b.file) + " offset " + std::to_string(b.offset) + ": " + b.rule + "\n";
    EXPECT_EQ(run.err, "kz6: the game halted: " + line);
    const size_t at = run.out.find(line);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The error screen's lines, and nothing of the game after them.
    const std::string screen = "ETBL DATA ERROR\n" + std::string(b.file) + "\n";
    EXPECT_EQ(run.out.compare(at + line.size(), screen.size(), screen), 0) << run.out.substr(at);
    EXPECT_EQ(run.out.find("ETBL DATA ERROR", at + line.size() + screen.size()), std::string::npos) << "once";
    EXPECT_EQ(run.out.find("Spawning enemy"), std::string::npos) << "the table never runs";
    EXPECT_EQ(run.out.find("gsFsOpen", at), std::string::npos) << "the game halts";
  }
  // A table that is not on the disc is fatal, naming it.
  Kz6Run run = runStage(dir, "11", {"--frames", "80"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("GTFO: Can't open file eset_0304.bin: it is not on the disc (", 0), 0u) << run.err;
  fs::remove_all(dir);
}

// ---- a player's run ----

// The player's run: stage 0 is one area on background area 0, the demo's
// ground with its one-way ledge and the first of its 45-degree rises, and
// past the rise a dry pit from x 1,344 to 1,856 down through the whole map;
// its route points enter by kind 6; the camera follows the player (the
// script's lock is gone); bank 27 sets a hit box in each animation;
// the players' palettes are the demo's own.
constexpr int kPitFrom = 1344, kPitTo = 1856;

// Map 1's cells of columns [from, to) emptied, in all its 48 rows.
std::string withPit(const std::string& text, int from, int to) {
  const size_t at = text.find("\n[Collision_Map_Table]\n");
  if (at == std::string::npos) throw std::runtime_error("no collision maps");
  std::string out = text;
  size_t p = at;
  for (int row = 0; row < 48; ++row) {
    p = out.find('"', p + 1);
    if (p == std::string::npos) throw std::runtime_error("map 1 has fewer rows");
    size_t q = p + 1;
    for (int cell = 0; out[q] != '"'; ++cell) {
      const size_t width = out[q] == '\\' ? 2 : 1;
      if (cell >= from / 8 && cell < to / 8) {
        out[q] = '.';
        if (width == 2) out.erase(q + 1, 1);
      }
      q += cell >= from / 8 && cell < to / 8 ? 1 : width;
    }
    p = q;
  }
  return out;
}

// Bank 27's row of Obj_Bank_Data with hit-box row 0, one set; its scripts
// each set that box first.
std::string withPlayerHitBox(std::string text) {
  text = demo_variant::replaced(text, "[Hit_Def_Table]\n", "[Hit_Def_Table]\n4 2 0 0  -12 0 24 40\n");
  text = demo_variant::replaced(text, "[Hit_Box_List]\n", "[Hit_Box_List]\n0\n");
  const std::string bank = "# bank 27 PL001_RAV\n";
  size_t at = text.find(bank);
  if (at == std::string::npos) throw std::runtime_error("no bank 27 scripts");
  at += bank.size();
  for (int n = 0; n < 4; ++n) {
    text.insert(at, "hitbox 0 ");
    at = text.find('\n', at) + 1;
  }
  const std::string heading = "\n[Obj_Bank_Data]\n";
  at = text.find(heading) + heading.size();
  for (int row = 0; row < 27; at = text.find('\n', at) + 1)
    if (text[at] != '#') ++row;
  const size_t end = text.find('\n', at);
  std::istringstream fields(text.substr(at, end - at));
  std::string first, count;
  fields >> first >> count;
  return text.replace(at, end - at, first + " " + count + " 0 1");
}

std::string playerTables() {
  std::string t = withPlayerHitBox(withPit(demoTables(), kPitFrom, kPitTo));
  t = demo_variant::withStandingEntryAndFollow(t);
  // Stage 0: one area, wiped in, its music the demo's first.
  const std::string body = tableBody(t, "Stage_Table");
  const size_t second = body.find("\n0 \\\n  3 3 0 0 6 ");
  if (second == std::string::npos) throw std::runtime_error("stage 1's record is not where the test looks");
  return withTable(t, "Stage_Table", "0  0 3 0 0 0 0 2 \"1-01:RUN\" 0" + body.substr(second));
}

const std::string& playerDisc() {
  static const std::string disc = [] {
    const std::string d = copyDemoDisc("player-run");
    std::ofstream(d + "/tables.txt") << playerTables();
    const std::string description = "pod KZ6DATA.POD v4\n  progdata progdata.bin < " + d + "/tables.txt\n" +
                                    demoFiles(std::string(KZ6_BASE_SOURCE) + "/content/") + "end\n";
    return writtenDisc(d, description);
  }();
  return disc;
}

// The trace's fields of one player's line.
struct TraceLine {
  long frame;
  std::string step;
  long x, y;
  int state, lives;
};
std::vector<TraceLine> playerLines(const std::string& trace, const std::string& player) {
  std::vector<TraceLine> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 16 || f[1] != "P" || f[2] != player) continue;
    lines.push_back({std::stol(f[0]), f[3], static_cast<long>(std::stoul(f[4], nullptr, 16)) >> 16,
                     static_cast<long>(std::stoul(f[5], nullptr, 16)) >> 16, std::stoi(f[14]), std::stoi(f[15])});
  }
  return lines;
}

// The run stops a little after the stage's game over hands the road to the
// after-play screens (scene code 5, about flip 1,520). Each pit fall runs the
// death sequence: when it changes, the trace and the frames change and their
// goldens are retaken (KZ6_UPDATE_GOLDEN=1).
constexpr int kPlayerRunFlips = 1540, kHudFlip = 300;

TEST(StageRuns, APlayerWalksJumpsLandsAndLosesItsLivesInThePitUntilTheGameOver) {
  if (!haveFont()) GTEST_SKIP() << "the frames hold text, and no system font file is installed";
  const std::string dir = makeTempDir("player-run-test");
  std::ofstream(dir + "/pad.txt") << "60 start\n66 -\n90 square\n96 -\n150 right\n200 right+cross\n206 right\n";
  // Both runs at once: the second only shows the first is repeatable.
  auto run = [&](int i) {
    const std::string n = std::to_string(i);
    std::vector<std::string> args = {"--headless",
                                     "--disc",
                                     playerDisc(),
                                     "--ms",
                                     dir + "/ms" + n,
                                     "--gpi",
                                     "1",
                                     "--test-stage",
                                     "0",
                                     "--input",
                                     dir + "/pad.txt",
                                     "--frames",
                                     std::to_string(kPlayerRunFlips),
                                     "--player-trace",
                                     dir + "/trace" + n + ".txt",
                                     "--frame-log",
                                     dir + "/frames" + n + ".log"};
    if (i == 0)
      for (const std::string& a : {std::string("--screenshot"), std::to_string(kHudFlip) + ":" + dir + "/hud.png"})
        args.push_back(a);
    return runKz6(args);
  };
  playerDisc();
  auto second = std::async(std::launch::async, run, 1);
  const Kz6Run first = run(0);
  const Kz6Run again = second.get();
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string trace = readFile(dir + "/trace0.txt"), frames = readFile(dir + "/frames0.log");
  EXPECT_EQ(trace, readFile(dir + "/trace1.txt")) << "two runs traced differently";
  EXPECT_EQ(frames, readFile(dir + "/frames1.log")) << "two runs showed different frames";

  // Player 1's controller states and steps in order; `-` while its task is
  // not alive.
  const std::vector<TraceLine> p1 = playerLines(trace, "1");
  ASSERT_FALSE(p1.empty());
  std::string states, steps;
  int continueFrames = 0;
  std::vector<int> livesLost;
  std::vector<std::string> lifeFirstSteps;
  long jumpedAt = -1, landedAt = -1, groundY = -1;
  const TraceLine* lastFall = nullptr;
  bool lifeStarts = true;
  for (size_t i = 0; i < p1.size(); ++i) {
    const TraceLine& l = p1[i];
    if (states.empty() || states.back() != '0' + l.state) states += static_cast<char>('0' + l.state);
    if (steps.empty() || steps.substr(steps.rfind(' ') + 1) != l.step) steps += " " + l.step;
    if (l.state == 3) ++continueFrames;
    if (l.step == "Player_stand" && groundY < 0) groundY = l.y;
    if (l.step == "Player_jump_fwd" && jumpedAt < 0) jumpedAt = l.frame;
    if (jumpedAt >= 0 && landedAt < 0 && l.step == "Player_walk") {
      landedAt = l.frame;
      EXPECT_EQ(l.y, groundY) << "the jump lands on the ground it left, frame " << l.frame;
    }
    // A life ends where the controller counts one off or offers the
    // continue: the player fell into the pit.
    const TraceLine* before = i ? &p1[i - 1] : nullptr;
    if (before && before->state == 2 && (l.state == 3 || (l.state == 2 && l.lives < before->lives))) {
      livesLost.push_back(before->lives);
      ASSERT_NE(lastFall, nullptr) << "frame " << l.frame;
      EXPECT_GE(lastFall->x, kPitFrom) << "in the pit, frame " << lastFall->frame;
      EXPECT_LT(lastFall->x, kPitTo) << "in the pit, frame " << lastFall->frame;
      EXPECT_LT(lastFall->y, groundY) << "below the ground, frame " << lastFall->frame;
      lastFall = nullptr;
      lifeStarts = true;
    }
    if (l.step == "Player_fall") lastFall = &l;
    if (lifeStarts && l.step != "-") {
      lifeFirstSteps.push_back(l.step);
      lifeStarts = false;
    }
  }
  EXPECT_EQ(states, "012350") << "wait, choose, play, continue, game over (the name entry registers at once), wait";
  // Kind 6 enters standing; the walk, the jump, its landing in the walk, the
  // fall; each later life falls from its route point into the pit.
  EXPECT_EQ(steps.rfind(" - Player_stand Player_walk Player_jump_fwd ", 0), 0u) << steps;
  EXPECT_NE(steps.find(" Player_walk Player_fall "), std::string::npos) << steps;
  EXPECT_EQ(lifeFirstSteps, (std::vector<std::string>{"Player_stand", "Player_fall", "Player_fall"})) << steps;
  EXPECT_GT(landedAt, jumpedAt);
  EXPECT_EQ(livesLost, (std::vector<int>{2, 1, 0})) << "three lives, the last with none left";
  // The continue's timer: 5,375 at 8 a frame.
  EXPECT_NEAR(continueFrames, 5375 / 8, 2);
  // Player 2 waits throughout.
  for (const TraceLine& l : playerLines(trace, "2")) ASSERT_EQ(l.state, 0) << "frame " << l.frame;
  // The stage's game over hands the road on with scene code 5.
  EXPECT_NE(first.out.find("Sys_over_scene : scene code 5, the after-play load starts"), std::string::npos);

  kz6test::expectGoldenText("tests/e2e", "player_run_trace.txt", trace);
  kz6test::expectGoldenText("tests/e2e", "player_run_frames.log", frames);
  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  ASSERT_TRUE(hh::display::readPng(dir + "/hud.png", picture, width, height));
  kz6test::expectGoldenPicture("tests/e2e", "player_run_hud", picture, width, height);
  fs::remove_all(dir);
}

}  // namespace

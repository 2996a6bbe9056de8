// The arcade game's boot and first frames on the demo disc, and the discs it
// refuses before anything starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include "handheld/display/png.h"
#include "run_kz6.h"
#include "shell_runs.h"
#include "tests/support/golden.h"
#include "tests/support/stage_tables.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/discspec.h"

namespace {

namespace fs = std::filesystem;

// The flip by which the mode menu stands; the world begins a few flips after.
constexpr int kMenuUp = 30;

// The number after `key` on the first line holding it, or -1.
long numberAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

long lastFlip(const std::string& frameLog) {
  std::istringstream in(frameLog);
  long flip = -1, n;
  std::string crc;
  while (in >> n >> crc) flip = n;
  return flip;
}

TEST(Game, SinglePlayBootsTheGameAndRunsItsFrames) {
  const std::string dir = makeTempDir("game");
  const std::string pad = padScript(dir, "pad.txt", {{kMenuUp, "cross"}});
  const std::string frames = dir + "/frames.log";
  Kz6Run run = runKz6(
      {"--headless", "--ms", dir + "/ms", "--input", pad, "--frames", "60", "--frame-log", frames, "--gpi", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The four partitions in the boot's order, then the text font.
  size_t at = 0;
  for (const char* line :
       {"ADXF_LoadPartitionNw : KZ6_0101.afs as id 0", "ADXF_LoadPartitionNw : KZ6_MAPANM.afs as id 1",
        "ADXF_LoadPartitionNw : KZ6_PVRALL.afs as id 2", "ADXF_LoadPartitionNw : KZ6_ADXALL.afs as id 3",
        "gsFsOpen : fix.pvm", "Game_mode : 1", "Game_mode : 3", "World_reset : mode 3 after flip "}) {
    const size_t found = run.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
    at = found;
  }
  // The program fills the screens' slots: the world's reset, the frame draw
  // and the start-up reach the screens.
  for (const char* slot : {"Scene_reset_all", "MenuSprite_draw_frame", "Ranking_load"})
    EXPECT_EQ(run.out.find(std::string(slot) + " not built"), std::string::npos) << slot;
  // Every flip after the world began is one of Head's frames; the last one
  // was still on its way when the run ended.
  const long began = numberAfter(run.out, "World_reset : mode 3 after flip ");
  const long head = numberAfter(run.out, "kz6: the game ended in mode 3, Head's frame ");
  const long last = lastFlip(readFile(frames));
  EXPECT_EQ(last, 60);
  EXPECT_GT(began, kMenuUp);
  EXPECT_EQ(head + 1, last - began) << run.out;
  fs::remove_all(dir);
}

// The object-texture files kz6 streamed at boot, in order.
std::vector<int> streamedBanks(const std::string& out) {
  std::vector<int> banks;
  const std::string key = "ADXF_OpenAfs, partition 2, file : ";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
    banks.push_back(std::atoi(out.c_str() + at + key.size()));
  return banks;
}

// The player trace of a stage run: after every pass of the ring one line per
// player, then the pass's sounds, the passes in order; player 1 is in (the
// test stage stands for the title's start), player 2 waits in state 0.
TEST(Game, ThePlayerTraceWritesEachPassOfAStageRun) {
  const std::string dir = makeTempDir("player-trace");
  const std::string trace = dir + "/trace.txt";
  Kz6Run run =
      runKz6({"--headless", "--ms", dir + "/ms", "--frames", "120", "--test-stage", "0", "--player-trace", trace});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream in(readFile(trace));
  std::string p1, p2, sounds;
  int passes = 0;
  long last = -1;
  while (std::getline(in, p1) && std::getline(in, p2) && std::getline(in, sounds)) {
    const long frame = std::stol(p1);
    ASSERT_EQ(p1.rfind(std::to_string(frame) + " P 1 - ", 0), 0u) << p1;
    ASSERT_EQ(p2.rfind(std::to_string(frame) + " P 2 - ", 0), 0u) << p2;
    ASSERT_EQ(sounds.rfind(std::to_string(frame) + " S", 0), 0u) << sounds;
    // Eighteen fields after the frame: the controller's state and lives, then
    // the grab and the seat, free.
    std::istringstream fields(p1);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_EQ(f.size(), 20u) << p1;
    EXPECT_EQ(f[17], "FFFF") << p1 << ": nobody holds the player";
    EXPECT_EQ(f[18], "0") << p1 << ": no seat offered";
    EXPECT_NE(f[14], "2") << p1 << ": no choice confirmed, no entry";
    std::istringstream fields2(p2);
    std::vector<std::string> g;
    for (std::string w; fields2 >> w;) g.push_back(w);
    ASSERT_EQ(g.size(), 20u) << p2;
    EXPECT_EQ(g[14] + " " + g[15], "0 0") << p2;
    // The world's reset starts again at 0.
    if (frame != 0) {
      EXPECT_EQ(frame, last + 1) << p1;
    }
    last = frame;
    ++passes;
  }
  EXPECT_GT(passes, 30);
  fs::remove_all(dir);
}

// A person plays the test stage: START, a confirmed choice, then the entry,
// the stand on the ground and a walk to the right under the pad.
TEST(Game, TheTestStagePlayerJoinsStandsAndWalks) {
  const std::string dir = makeTempDir("player-join");
  const std::string trace = dir + "/trace.txt";
  const std::string pad = dir + "/pad.txt";
  std::ofstream(pad) << "60 start\n66 -\n90 square\n96 -\n150 right\n";  // right held to the end
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", pad, "--frames", "200", "--test-stage", "0",
                       "--player-trace", trace});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream in(readFile(trace));
  std::string states, steps;
  long standY = -1, walkFrom = -1, walkTo = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() != 20 || f[1] != "P" || f[2] != "1") continue;
    if (states.empty() || states.back() != f[14][0]) states += f[14];
    if (steps.empty() || steps.substr(steps.rfind(' ') + 1) != f[3]) steps += " " + f[3];
    const long x = std::stol(f[4], nullptr, 16), y = std::stol(f[5], nullptr, 16);
    if (f[3] == "Player_stand") {
      if (standY < 0) standY = y;
      EXPECT_EQ(y, standY) << line;
      EXPECT_EQ(f[7], "00000000") << "standing still: " << line;
    }
    if (f[3] == "Player_walk") {
      if (walkFrom < 0) walkFrom = x;
      EXPECT_GE(x, walkTo) << line;
      walkTo = x;
    }
  }
  EXPECT_EQ(states, "012") << "waiting, choosing, playing";
  EXPECT_NE(steps.find("Player_stand"), std::string::npos) << steps;
  EXPECT_NE(steps.find("Player_stand Player_walk"), std::string::npos) << steps;
  EXPECT_GT(standY, 0);
  EXPECT_GT(walkTo, walkFrom + (16 << 16)) << "walked right";
  fs::remove_all(dir);
}

// The stage test skips the "Game Mode" menu: the first game world, flips
// before the menu could stand, enters the stage straight away, once.
TEST(Game, TestStageSkipsTheMenuIntoItsStage) {
  const std::string dir = makeTempDir("test-stage");
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--frames", "120", "--gpi", "1", "--test-stage", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  const long began = numberAfter(run.out, "World_reset : mode 3 after flip ");
  EXPECT_GE(began, 0) << run.out;
  EXPECT_LT(began, kMenuUp);
  const size_t first = run.out.find("Sys_test_stage : stage 0 area 0");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(run.out.find("Sys_test_stage", first + 1), std::string::npos) << "only the first game world";

  // No stage 14; the demo disc's stage 0 has five areas, stage 9 one;
  // stage 5 begins with the game's end.
  const struct {
    const char* stage;
    const char* line;
  } refused[] = {
      {"14", "--test-stage needs a stage from 0 to 13"},
      {"0:5", "kz6: --test-stage 0:5: stage 0 has 5 areas\n"},
      {"9:1", "kz6: --test-stage 9:1: stage 9 has 1 area\n"},
      {"5", "kz6: --test-stage 5:0: area 0 of stage 5 marks the end of a demo or of the game: nothing to play\n"}};
  for (const auto& r : refused) {
    Kz6Run bad = runKz6({"--headless", "--ms", dir + "/ms", "--frames", "5", "--test-stage", r.stage});
    EXPECT_EQ(bad.status, 2) << r.stage;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find(r.line), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("World_reset"), std::string::npos) << "refused before the game starts";
  }
}

TEST(Game, TheDemoDiscBootsThroughItsBanks) {
  const std::string dir = makeTempDir("banks");
  Kz6Run run = runKz6({"--headless", "--ms", dir + "/ms", "--input", padScript(dir, "pad.txt", {{kMenuUp, "cross"}}),
                       "--frames", "45", "--gpi", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<int> boot = {0, 21};
  for (int b = 1; b <= 20; ++b) boot.push_back(b);
  for (int b = 21; b <= 26; ++b) boot.push_back(b);
  // Then the game world's first-stage load takes stage 0's list, from 69 on.
  const std::vector<int> streamed = streamedBanks(run.out);
  ASSERT_GT(streamed.size(), boot.size());
  EXPECT_EQ(std::vector<int>(streamed.begin(), streamed.begin() + static_cast<long>(boot.size())), boot);
  EXPECT_EQ(streamed[boot.size()], 69);
  EXPECT_NE(run.out.find("gsFsOpen : cmp_all.pak"), std::string::npos);
  EXPECT_EQ(run.out.find("OVER"), std::string::npos) << run.out;
  fs::remove_all(dir);
}

// A copy of the demo disc whose data volume holds the given program data
// (none for an empty text) beside the boot's partitions and font, and the
// members that the description lines give.
std::string discWithProgramData(const std::string& name, const std::string& tables, const std::string& members = "") {
  const std::string disc = copyDemoDisc(name);
  const std::string content = std::string(KZ6_BASE_SOURCE) + "/content/game/";
  std::string description = "pod KZ6DATA.POD v4\n";
  if (!tables.empty()) {
    std::ofstream(disc + "/tables.txt") << tables;
    description += "  progdata progdata.bin < " + disc + "/tables.txt\n";
  }
  for (const char* file : {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_PVRALL.afs", "KZ6_ADXALL.afs", "KZ6_MAPWRI.afs",
                           "fix.pvm", "cmp_all.pak", "kz6_fix_256x256.pvr"})
    description += std::string("  file ") + file + " < " + content + file + "\n";
  description += members + "end\n";
  mkdisc::Disc volume;
  mkdisc::readDiscSpec(description, "volume.txt", disc, volume);
  volume.write(disc);
  return disc;
}

// The demo disc's bank tables with the first script that s names replaced.
std::string banksWith(const std::string& script, const std::string& replacement) {
  std::string banks = readFile(std::string(KZ6_BASE_SOURCE) + "/content/banks.txt");
  const size_t at = banks.find(script);
  return at == std::string::npos ? banks : banks.replace(at, script.size(), replacement);
}

// The demo disc's text and sound tables, from its character table on.
std::string textAndSoundTables() {
  const std::string all = readFile(std::string(KZ6_BASE_SOURCE) + "/progdata.txt");
  return all.substr(all.find("[Fix_Char_Table]"));
}

TEST(Game, DiscsWithoutGoodProgramDataAreRefusedBeforeAnythingStarts) {
  const std::string screens = readFile(std::string(KZ6_BASE_SOURCE) + "/content/screens.txt");
  const std::string demos = textAndSoundTables() + std::string(kz6test::kNoStageTables) +
                            "[Geo_Map_Table]\n[Level_Table]\n[Demo_Data_Table]\n{00*1536}\n{00*1536}\n" + screens;
  // The hit, enemy-kind and motion tables, empty or neutral.
  const std::string kOtherTables = "[Hit_Def_Table]\n[Enemy_Kind_Table]\n{00*235}\n[Motion_Script_Table]\n";
  struct Case {
    const char* what;
    std::string tables;
    int status;
    const char* message;
  } cases[] = {
      {"no program data", "", 2, "kz6: this disc carries no program data\n"},
      {"a demo stream cut short",
       textAndSoundTables() + std::string(kz6test::kNoStageTables) +
           "[Geo_Map_Table]\n[Level_Table]\n[Demo_Data_Table]\n{00*1536}\n{00*1535}\n" + kOtherTables + screens +
           readFile(std::string(KZ6_BASE_SOURCE) + "/content/banks.txt"),
       2, "kz6: progdata.bin: table Demo_Data_Table, row 1: a stream of 1535 bytes, a demo stream holds 1536\n"},
      // Bank 1's animation 1, after bank 0's faces and its own animation 0.
      {"a script calling a routine of unknown operands",
       demos + kOtherTables + banksWith("cell 4 2 0 0 hold", "{0A A1 00} hold"), 2,
       "kz6: progdata.bin: table Obj_Bank_Data, row 1: bank 1, animation 1, script offset 0xa2: call 161: its "
       "operand count is not known\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string disc = discWithProgramData("progdata", c.tables);
    Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--frames", "30", "--gpi", "1"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");  // refused before the engine started
    fs::remove_all(disc);
  }
}

// A copy of the demo disc whose data volume has some boot files replaced.
std::string discWithBootFiles(const std::string& name, const std::map<std::string, std::vector<uint8_t>>& files) {
  const std::string disc = copyDemoDisc(name);
  const std::string content = std::string(KZ6_BASE_SOURCE) + "/content/";
  std::string description = "pod KZ6DATA.POD v4\n  progdata progdata.bin < " + std::string(KZ6_BASE_SOURCE) +
                            "/progdata.txt " + content + "banks.txt " + content + "screens.txt " + content +
                            "stage.txt\n";
  // The boot's files and the screens' texture sets, which the system task's
  // title and select read.
  for (const char* file :
       {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_PVRALL.afs", "KZ6_ADXALL.afs", "KZ6_MAPWRI.afs", "fix.pvm",
        "cmp_all.pak", "kz6_fix_256x256.pvr", "kz6_adve.pvm", "kz6_csel.pvm", "kz6_allo.pvm", "kz6_stff.pvm"}) {
    std::string source = content + "game/" + file;
    if (const auto it = files.find(file); it != files.end()) {
      source = disc + "/" + file;
      std::ofstream(source, std::ios::binary)
          .write(reinterpret_cast<const char*>(it->second.data()), static_cast<std::streamsize>(it->second.size()));
    }
    description += std::string("  file ") + file + " < " + source + "\n";
  }
  description += "end\n";
  mkdisc::Disc volume;
  mkdisc::readDiscSpec(description, "volume.txt", disc, volume);
  volume.write(disc);
  return disc;
}

std::vector<uint8_t> contentFile(const std::string& name) {
  const std::string text = readFile(std::string(KZ6_BASE_SOURCE) + "/content/game/" + name);
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Game, BankFilesTooLargeOrCutShortGiveTheirMessageNotACrash) {
  // Bank 5's textures larger than area A; a pack cut inside its entries; a
  // bank texture cut short (it is shown as far as it goes).
  std::vector<std::vector<uint8_t>> textures;
  for (int b = 0; b < 133; ++b) textures.push_back(std::vector<uint8_t>(b == 5 ? (1u << 20) + 1 : 2048, 0x11));
  std::vector<uint8_t> pack = contentFile("cmp_all.pak");
  pack.resize(pack.size() / 2);
  // The first entry whose end (the next offset) the cut left out.
  uint32_t lost = 0;
  auto offset = [&](uint32_t i) {
    const uint8_t* p = pack.data() + 16 + 4 * i;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
  };
  while (offset(lost + 1) <= pack.size()) ++lost;
  char lostLine[32];
  std::snprintf(lostLine, sizeof lostLine, "no %08x\n", lost);
  std::vector<std::vector<uint8_t>> shortTextures = textures;
  shortTextures[5].assign(100, 0x22);
  struct Case {
    const char* what;
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> lines;
    int status;  // the pack's error halts the game, which fails the run
    std::string err;
  } cases[] = {
      {"too large",
       {{"KZ6_PVRALL.afs", mkdisc::writeAfs(textures)}},
       {"TEXTURE BUFFER OVER\n", "over 00003000 bytes pvr_OB002_CRT.bin\n", "PRESS 1P START BUTTON TO CONTINUE\n"},
       0,
       ""},
      {"a pack cut short",
       {{"cmp_all.pak", pack}},
       {"CMP NUMBER ERROR\n", lostLine},
       3,
       "kz6: the game halted: CMP NUMBER ERROR " + std::string(lostLine)},
      {"a texture cut short", {{"KZ6_PVRALL.afs", mkdisc::writeAfs(shortTextures)}}, {"World_reset : mode 3"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string disc = discWithBootFiles("bankfiles", c.files);
    Kz6Run run = runKz6({"--headless", "--disc", disc, "--ms", disc + "/ms", "--input",
                         padScript(disc, "pad.txt", {{kMenuUp, "cross"}}), "--frames", "45", "--gpi", "1"});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    for (const std::string& line : c.lines) {
      const size_t at = run.out.find(line);
      EXPECT_NE(at, std::string::npos) << line << "\n" << run.out;
      EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << "once: " << line;
    }
    fs::remove_all(disc);
  }
}

// ---- items on a stage ----

// The demo disc's bank tables with the apple's animations in bank 3 (the
// disc draws the coin and the pop before it) and the apple's palette.
std::string itemBanks() {
  const std::map<int, std::string> apple = {
      {84, "pick 1 2 cell 4 0 0 0 cell 4 1 0 0 wait 1 goto 84"},  // the roll
      {85, "cell 4 0 0 0 hold"},                                  // what it becomes
  };
  const std::string banks = readFile(std::string(KZ6_BASE_SOURCE) + "/content/banks.txt");
  std::istringstream in(banks);
  std::string out, line;
  int bank = -1, animation = 0;
  while (std::getline(in, line)) {
    if (line.rfind("# bank ", 0) == 0) {
      bank = std::atoi(line.c_str() + 7);
      animation = 0;
    } else if (line.empty() || line[0] == '[') {
      bank = -1;
    } else if (bank == 3 && line[0] != '#') {
      if (const auto a = apple.find(animation++); a != apple.end()) line = a->second;
    }
    out += line + "\n";
    // 292: the apple's reds, unless the disc draws that palette itself.
    if (line == "[Palette_Bank_Table]" && banks.find("\n0 292 ") == std::string::npos) {
      std::string row = "0 292 0";
      for (int c = 1; c < 16; ++c) row.append(" ").append(std::to_string(0x8000 | std::min(31, 8 + 4 * c) << 10));
      out += row + "\n";
    }
  }
  return out;
}

// The demo disc's program data with the item banks, its area held still: the
// lock that scrolls it stops at once.
std::string itemStageTables() {
  const std::string source = std::string(KZ6_BASE_SOURCE) + "/";
  std::string stage = readFile(source + "content/stage.txt");
  const std::string lock = " 11 4200 0 2 0 512 ";
  const size_t at = stage.find(lock);
  if (at == std::string::npos) return "";
  stage.replace(at, lock.size(), " 11 0 0 2 0 512 ");
  return readFile(source + "progdata.txt") + itemBanks() + readFile(source + "content/screens.txt") + stage;
}

// The run's length, and the flip of its picture: the items lie on the ground.
constexpr size_t kItemFrames = 210, kItemShot = 148;

struct StageRun {
  Kz6Run run;
  std::vector<std::string> crcs;  // by flip, from 1
};

// kz6 --test-stage 0 on a disc whose area event table is `events`.
StageRun runItemStage(const std::string& name, const std::string& events, const std::string& shot) {
  const std::string tables = itemStageTables();
  EXPECT_NE(tables, "") << "the area's scroll lock is not where the test looks";
  const std::string dir = makeTempDir(name + "-events");
  std::ofstream(dir + "/events.txt") << events;
  // The event table, and the screens' texture sets the stage's screens read.
  std::string members = "  eset eset_0101.bin < " + dir + "/events.txt\n";
  for (const char* set : {"kz6_adve.pvm", "kz6_csel.pvm", "kz6_allo.pvm", "kz6_stff.pvm"})
    members += std::string("  file ") + set + " < " + KZ6_BASE_SOURCE + "/content/game/" + set + "\n";
  const std::string disc = discWithProgramData(name, tables, members);
  std::vector<std::string> args = {"--headless", "--disc", disc,           "--ms", disc + "/ms",
                                   "--gpi",      "1",      "--test-stage", "0"};
  args.insert(args.end(), {"--frames", std::to_string(kItemFrames), "--frame-log", disc + "/frames.log"});
  if (!shot.empty()) args.insert(args.end(), {"--screenshot", std::to_string(kItemShot) + ":" + shot});
  StageRun r;
  r.run = runKz6(args);
  std::istringstream log(readFile(disc + "/frames.log"));
  long flip;
  std::string crc;
  while (log >> flip >> crc) r.crcs.push_back(crc);
  fs::remove_all(disc);
  fs::remove_all(dir);
  return r;
}

// The stage's event table drops an apple (kind 52, thrown with the bounce)
// and a coin (kind 27, after its pop, falling straight); with no player to
// take them they fall, the apple bounces and rolls, both rest on the field's
// ground and blink out after their 120 frames.
TEST(Game, ItemsOfTheEventTableFallRestAndBlinkOut) {
  const std::string dir = makeTempDir("item-shot");
  const std::string shot = dir + "/items.png";
  const StageRun items = runItemStage("items",
                                      "wait 0\n"
                                      "spawn id=0xC8 flags=3 x=120 y=200 params=52,120,0,0,0\n"
                                      "spawn id=0xC8 flags=3 x=200 y=200 params=27,120,0,1,2\n"
                                      "frames 0\n",
                                      shot);
  ASSERT_EQ(items.run.status, 0) << items.run.err;
  size_t spawned = 0;
  for (size_t at = items.run.out.find("Spawning enemy: 0xc8"); at != std::string::npos;
       at = items.run.out.find("Spawning enemy: 0xc8", at + 1))
    ++spawned;
  EXPECT_EQ(spawned, 2u) << items.run.out;
  // The same stage without them: the items show from the area's start on,
  // in every flip until their last 36, in which they blink, and once they
  // have gone the screen is the empty stage's again.
  const StageRun empty = runItemStage("no-items", "wait 0\nframes 0\n", "");
  ASSERT_EQ(empty.run.status, 0) << empty.run.err;
  ASSERT_EQ(items.crcs.size(), kItemFrames);
  ASSERT_EQ(empty.crcs.size(), kItemFrames);
  size_t first = 0, last = 0;  // the first and last flips (from 0) showing an item
  while (first < kItemFrames && items.crcs[first] == empty.crcs[first]) ++first;
  for (size_t f = first; f < kItemFrames; ++f)
    if (items.crcs[f] != empty.crcs[f]) last = f;
  ASSERT_GT(last, first + 36) << "no item shown";
  EXPECT_LT(first, kItemShot);
  EXPECT_LT(last + 10, kItemFrames) << "the items still show at the end";
  size_t hidden = 0;
  for (size_t f = first; f <= last; ++f) {
    if (f + 36 <= last) {
      EXPECT_NE(items.crcs[f], empty.crcs[f]) << "flip " << f + 1 << " shows no item before the blink";
    } else {
      hidden += items.crcs[f] == empty.crcs[f];
    }
  }
  EXPECT_GE(hidden, 12u) << "the items do not blink";
  EXPECT_LE(hidden, 24u) << "the items do not blink";

  std::string log;
  for (size_t f = 0; f < items.crcs.size(); ++f) log += std::to_string(f + 1) + " " + items.crcs[f] + "\n";
  kz6test::expectGoldenText("tests/e2e", "items_stage_frames.log", log);
  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  ASSERT_TRUE(hh::display::readPng(shot, picture, width, height)) << shot;
  kz6test::expectGoldenPicture("tests/e2e", "items_stage", picture, width, height);
  fs::remove_all(dir);
}

}  // namespace

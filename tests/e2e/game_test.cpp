// The arcade game's boot and first frames on the demo disc, and the discs it
// refuses before anything starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_kz6.h"
#include "shell_runs.h"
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

// A copy of the demo disc whose data volume holds the given program data
// (none for an empty text) beside the boot's partitions and font.
std::string discWithProgramData(const std::string& name, const std::string& tables) {
  const std::string disc = copyDemoDisc(name);
  const std::string content = std::string(KZ6_DEMO_SOURCE) + "/content/game/";
  std::string description = "pod KZ6DATA.POD v4\n";
  if (!tables.empty()) {
    std::ofstream(disc + "/tables.txt") << tables;
    description += "  progdata progdata.bin < " + disc + "/tables.txt\n";
  }
  for (const char* file : {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_PVRALL.afs", "KZ6_ADXALL.afs", "fix.pvm"})
    description += std::string("  file ") + file + " < " + content + file + "\n";
  description += "end\n";
  mkdisc::Disc volume;
  mkdisc::readDiscSpec(description, "volume.txt", disc, volume);
  volume.write(disc);
  return disc;
}

// The demo disc's bank tables with the first script that s names replaced.
std::string banksWith(const std::string& script, const std::string& replacement) {
  std::string banks = readFile(std::string(KZ6_DEMO_SOURCE) + "/content/banks.txt");
  const size_t at = banks.find(script);
  return at == std::string::npos ? banks : banks.replace(at, script.size(), replacement);
}

TEST(Game, DiscsWithoutGoodProgramDataAreRefusedBeforeAnythingStarts) {
  const std::string demos = "[Demo_Data_Table]\n{00*1536}\n{00*1536}\n";
  struct Case {
    const char* what;
    std::string tables;
    int status;
    const char* message;
  } cases[] = {
      {"no program data", "", 2, "kz6: this disc carries no program data\n"},
      {"a demo stream cut short",
       "[Demo_Data_Table]\n{00*1536}\n{00*1535}\n" + readFile(std::string(KZ6_DEMO_SOURCE) + "/content/banks.txt"), 3,
       "kz6: progdata.bin: table Demo_Data_Table, row 1: a stream of 1535 bytes, a demo stream holds 1536\n"},
      // Bank 0's animation 1 follows its 23-byte animation 0.
      {"a script calling a routine of unknown operands", demos + banksWith("cell 4 2 0 0 hold", "{0A A1 00} hold"), 3,
       "kz6: progdata.bin: table Obj_Bank_Data, row 0: bank 0, animation 1, script offset 0x18: call 161: its "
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

}  // namespace

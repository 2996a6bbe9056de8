// The spawn script on the stage flow's road, driven in-process: the event
// tables come from a disc that mkdisc writes from its description, and a
// driver does what the stage flow and the camera do for them (load into the
// 8192-byte buffer, refuse an oversized file, check the table, start the hit
// system and the script through the hook slots, then every frame advance the
// auto-scroll up to its stop and run the stage frame's hit service before the
// ring). Its log of spawns is kept as a golden file
// (KZ6_UPDATE_GOLDEN=1 rewrites it).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/world/world_hooks.h"
#include "tests/game/world/spawn_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/golden.h"
#include "tools/mkdisc/lib/discspec.h"

namespace {

using hits_test::logLines;
using hits_test::SpawnTest;
namespace fs = std::filesystem;

// Spawns at progress 0, 200 and 400, an id whose object is not built yet,
// and a lock at 600; the broken tables beside it.
const char* const kDisc =
    "eset eset_0101.bin < area.txt\n"
    "eset eset_0102.bin unchecked < far_id.txt\n"
    "eset eset_0103.bin unchecked < loop.txt\n"
    "eset eset_0104.bin unchecked < chain.txt\n"
    "eset eset_0105.bin unchecked < large.txt\n";
const char* const kArea =
    "opening\n"
    "  autoscroll\n"
    "main\n"
    "  wait 0\n"
    "  spawn id=0x0B flags=0x02 x=300 y=40\n"
    "  wait 200\n"
    "  spawn id=0x0C flags=0x02 x=300 y=80 group=1\n"
    "  wait 400\n"
    "  spawn id=0x33\n"
    "  spawn id=0x33\n"
    "  wait 600\n"
    "  lock 600 back=0\n"
    "  spawn id=0x0D\n"
    "  frames 0\n";

// The areas' tables as mkdisc writes them from their text form.
mkdisc::Disc stageDisc() {
  const fs::path dir = fs::temp_directory_path() / ("kz6-spawn-stage-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto host = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
  host("area.txt", kArea);
  host("far_id.txt", "wait 0\nspawn id=300\n");
  host("loop.txt", "wait 0\nspawn id=1 len=0\n");
  host("chain.txt", "wait 0 dist=0\n");
  std::string large = "wait 0\n";
  for (int i = 0; i < 4200; ++i) large += "count_up\n";  // two bytes each
  host("large.txt", large);
  mkdisc::Disc disc;
  mkdisc::readDiscSpec(kDisc, "disc.txt", dir.string(), disc);
  fs::remove_all(dir);
  return disc;
}

// The stage flow's steps for the area's table: refuse an oversized file,
// load it into the buffer, check it, start the hit system and the script
// through the hook slots.
void areaStart(const mkdisc::Disc& disc, const std::string& name, std::vector<uint8_t>& buffer) {
  const std::vector<uint8_t>& file = disc.files().at(mkdisc::discPath(name));
  if (file.size() > kEsetBufferSize) Error_halt(15, 16, "ETBL BUFFER OVER", nullptr);
  buffer.assign(kEsetBufferSize, 0);
  std::memcpy(buffer.data(), file.data(), file.size());
  hook::Spawn_table_check(buffer.data(), static_cast<uint32_t>(file.size()), name.c_str());
  hook::Hit_reset();
  hook::Spawn_script_set(buffer.data(), 0);
}

class SpawnStage : public SpawnTest {
 protected:
  // One frame: the camera's auto-scroll (2 pixels a frame while the floor is
  // on, up to the forward stop), the stage frame's hit service, the ring.
  void stageFrame() {
    const bool floor = Scroll_state.autoFloor != 0;
    const int32_t stop = static_cast<uint16_t>(Scroll_state.externalForwardStop);
    if (floor) progress_ = std::min(progress_ + 512 * 256, stop << 16);
    Game_Work.stageProgress = (static_cast<uint16_t>(progress_ >> 16)) << 16;
    Pos_stamp_toggle();
    hook::Hit_frame();
    runPass();
  }

  std::vector<uint8_t> buffer_;
  int32_t progress_ = 0;
};

TEST_F(SpawnStage, AnAutoScrollingAreaSpawnsInTheFramesItsProgressGives) {
  std::ostringstream log;
  areaStart(stageDisc(), "eset_0101.bin", buffer_);
  for (int frame = 1; frame <= 400; ++frame) {
    logLines().clear();
    stageFrame();
    for (const std::string& line : logLines())
      if (line.rfind("Spawning enemy", 0) == 0 || line.rfind("Enemy_Task_Table", 0) == 0)
        log << "frame " << frame << " progress " << Stage_progress() << ": " << line;
  }
  EXPECT_EQ(Stage_progress(), 600);  // the lock holds the scroll
  const fs::path golden = fs::path(KZ6_SOURCE_DIR) / "tests/game/world/golden/spawn_stage.log";
  if (kz6test::updateGolden()) {
    fs::create_directories(golden.parent_path());
    std::ofstream(golden) << log.str();
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in) << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(log.str(), expected.str());
}

// The stop screens draw their text: a session with the renderer.
class SpawnStageHalt : public shell_test::ShellTest {};

TEST_F(SpawnStageHalt, BrokenTablesHaltWithTheirLineAndGoodOnesRun) {
  session(
      [] {
        const mkdisc::Disc tables = stageDisc();
        Task_init();
        World_hooks_install();
        struct Stopped {};
        struct Case {
          const char* file;
          const char* screen;
          const char* line;  // null: no line of its own
        } cases[] = {
            {"eset_0102.bin", "ETBL DATA ERROR", "ETBL DATA ERROR: eset_0102.bin offset 8: an enemy id of 235 or more"},
            {"eset_0103.bin", "ETBL DATA ERROR",
             "ETBL DATA ERROR: eset_0103.bin offset 8: a length byte below the event's fixed operands"},
            {"eset_0104.bin", "ETBL DATA ERROR", "ETBL DATA ERROR: eset_0104.bin offset 2: a seek-chain distance of 0"},
            {"eset_0105.bin", "ETBL BUFFER OVER", nullptr},
        };
        std::vector<uint8_t> buffer;
        for (const Case& c : cases) {
          SCOPED_TRACE(c.file);
          shell_test::rec().log.clear();
          static int frames = 0;
          frames = 0;
          Error_screen_frame_hook = [] {
            if (++frames == 3) throw Stopped{};
          };
          EXPECT_THROW(areaStart(tables, c.file, buffer), Stopped);
          EXPECT_EQ(frames, 3) << "the stop holds frame after frame";
          EXPECT_EQ(shell_test::countLogged(c.screen), c.line ? 2 : 1) << "the screen's line, once";
          if (c.line) {
            EXPECT_EQ(shell_test::countLogged(c.line), 1);
            EXPECT_EQ(shell_test::countLogged(c.file), 2) << "the rule's line and the screen's second line";
          }
        }
        Error_screen_frame_hook = [] { throw Stopped{}; };
        EXPECT_NO_THROW(areaStart(tables, "eset_0101.bin", buffer));
        Error_screen_frame_hook = nullptr;
      },
      true);
}

}  // namespace

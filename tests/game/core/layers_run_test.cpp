// The first area as the stage flow will run it: a disc written with mkdisc
// (a page file of 16 numbered pages, route 1, a scroll script of the stages'
// set-up block with an auto-scrolling lock, a flat collision map), the
// arcade main booted, and a driver in the system task's place doing the
// stage flow's calls: the area set up, then the scroll and the background's
// scroll update every frame of a playing scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/psp/gebackend.h"
#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/shared.h"
#include "game/data/script_data.h"
#include "glue/kit_sound.h"
#include "handheld/display/png.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/stage_disc.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/progdata_fixture.h"

namespace {

namespace fs = std::filesystem;
using world_test::DiscWorldTest;

// The program data: map 1 flat ground 64 pixels up, 1,024 wide; layer script
// 1 places it with its top at 320; area 0's near layer 8 x 2 numbered pages;
// script 0 the set-up block and a lock of kind 0 that auto-scrolls at 512 to
// progress 600.
std::string tables(const std::string& routes, const std::string& layerScripts) {
  stage_disc::StageTables s;
  s.routes = routes;
  s.layerScripts = layerScripts;
  s.scrollScript =
      "0 0 96 1 \\\n  5 0 0 0 \\\n  5 1 0 0 \\\n  5 2 0 0 \\\n  13 0xFFFF \\\n  12 96 128 0 0 \\\n  15 -16 \\\n"
      "  9 0 1 \\\n  9 1 0 \\\n  9 2 0 \\\n  6 2 97 100 \\\n  7 0 1 \\\n  7 1 1 \\\n  7 2 1 \\\n  28 1024 \\\n"
      "  11 600 0 2 0 512 \\\n  0xFFFF";
  return stage_disc::tables(s);
}

constexpr const char* kLayerScripts = "0 0 20  1 0 1 64 20 0  0xFFFF";
constexpr int16_t kStop = 600;
// The frames whose pictures are kept: the start, half way, the stop.
constexpr int kPictureFrames[] = {1, 150, 301};

struct RunRecord {
  std::vector<int16_t> progress;  // after each driver frame
  std::vector<std::vector<uint32_t>> pictures;
};
RunRecord gRun;

std::vector<uint32_t> lastFrame() { return kz6test::screenPicture(((geFrameCounter() - 1) & 1) ? 0x44000 : 0); }

// What the stage flow does: the area's set-up in the first frame, the scroll
// and the background's scroll update in every frame after it.
void driver(TASK*) {
  const int frame = static_cast<int>(gRun.progress.size());
  for (int keep : kPictureFrames)
    if (frame == keep) gRun.pictures.push_back(lastFrame());
  if (frame == 0) {
    stage_disc::areaSetUp();
  } else {
    Scroll_frame();
    Bg_scroll_update();
  }
  gRun.progress.push_back(Stage_progress());
  if (frame == kPictureFrames[2]) throw stage_disc::DriverDone{};
}

class LayersRunTest : public DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    layers_test::resetLayers();
    resetKitSound();
    // The text layer shows nothing, whatever an earlier test printed.
    for (uint16_t& cell : Fix_cells) cell = 0xFF;
    Fix_dirty = 1;
    gRun = RunRecord{};
    dir = kz6test::freshTestDir("layers");
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    DiscWorldTest::TearDown();
  }

  void writeDisc() { stage_disc::writeDisc(dir, tables(layers_test::kRoutes, kLayerScripts), disc); }

  fs::path dir;
};

TEST_F(LayersRunTest, TheFirstAreaScrollsUnderItsLockAndStreamsThePagesComingIntoView) {
  writeDisc();
  world([] { stage_disc::playGameMain(driver); });
  ASSERT_EQ(gRun.progress.size(), size_t{kPictureFrames[2] + 1});
  // The lock the set-up made moves the camera from the first frame on: two
  // pixels of progress a frame, to the stop and no further.
  for (size_t f = 0; f < gRun.progress.size(); ++f)
    EXPECT_EQ(gRun.progress[f], std::min<int>(2 * static_cast<int>(f), kStop)) << f;
  // The window's first four columns came with the stage load; the others
  // streamed one page at a time, in the order they came into view.
  std::vector<int> streamed;
  for (const std::string& line : shell_test::rec().log) {
    const size_t at = line.find("ADXF_OpenAfs, partition 0, file : ");
    if (at != std::string::npos) streamed.push_back(std::stoi(line.substr(at + 34)));
  }
  EXPECT_EQ(streamed, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_EQ(gRun.pictures.size(), 3u);
  const char* names[] = {"layers_start", "layers_half_way", "layers_at_the_stop"};
  for (int i = 0; i < 3; ++i) kz6test::expectGoldenPicture("tests/game/core", names[i], gRun.pictures[i]);
}

TEST_F(LayersRunTest, ABadRouteShapeAndABranchOutsideItsScriptAreRefused) {
  struct Case {
    std::string routes, layerScripts;
    const char* message;
  } cases[] = {
      {"1057 0 5 0 0  512 40 0 0", kLayerScripts,
       "progdata.bin: table Route_Table, row 0: route 1: segment 1 has shape 40, not 0-35"},
      {layers_test::kRoutes, "0 0 20  1 0 1 64 20 0  3 0 0 0 0 40  0xFFFF",
       "progdata.bin: table Layer_Script_Table, row 0: layer script 1, byte 18: a branch to byte 40, which starts no "
       "opcode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::ofstream(dir / "tables.txt") << tables(c.routes, c.layerScripts);
    mkdisc::Disc bad;
    mkdisc::readDiscSpec("progdata progdata.bin < tables.txt\n", "bad.txt", dir.string(), bad);
    ProgData data;
    std::string error;
    EXPECT_FALSE(data.load(bad.files().at("PROGDATA.BIN"), error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace

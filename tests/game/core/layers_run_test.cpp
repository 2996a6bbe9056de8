// The first area as the stage flow will run it: a disc written with mkdisc
// (a page file of 16 numbered pages, route 1, a scroll script of the stages'
// set-up block with an auto-scrolling lock, a flat collision map), the
// arcade main booted, and a driver in the system task's place doing the
// stage flow's calls: the area set up, then the scroll and the background's
// scroll update every frame of a playing scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/asyncio.h"
#include "engine/psp/gebackend.h"
#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/shared.h"
#include "game/data/script_data.h"
#include "glue/kit_sound.h"
#include "handheld/display/png.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/progdata_fixture.h"

namespace {

namespace fs = std::filesystem;
using world_test::WorldTest;

// 3 x 5 digits, one row per entry, bit 2 the leftmost column.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Page n: a colour of its own, a dark frame, and its number in large digits
// (0x00BBGGRR, as PNG files are written).
std::vector<uint32_t> numberedPage(int n) {
  constexpr int kSide = 256, kScale = 24;
  const uint32_t hue = 0x303030u + static_cast<uint32_t>((n * 53) % 160) +
                       (static_cast<uint32_t>((n * 97) % 160) << 8) + (static_cast<uint32_t>((n * 31) % 160) << 16);
  std::vector<uint32_t> pixels(kSide * kSide, hue);
  for (int i = 0; i < kSide; ++i)
    for (int t = 0; t < 4; ++t) {
      pixels[t * kSide + i] = pixels[(kSide - 1 - t) * kSide + i] = 0x202020;
      pixels[i * kSide + t] = pixels[i * kSide + kSide - 1 - t] = 0x202020;
    }
  const int digits[2] = {n / 10, n % 10};
  for (int d = 0; d < 2; ++d)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) {
        if (!(kDigits[digits[d]][row] & (4 >> col))) continue;
        for (int y = 0; y < kScale; ++y)
          for (int x = 0; x < kScale; ++x)
            pixels[(68 + row * kScale + y) * kSide + 32 + d * 104 + col * kScale + x] = 0xFFFFFF;
      }
  return pixels;
}

std::string repeated(const std::string& row, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += row + "\n";
  return text;
}

// The program data: map 1 flat ground 64 pixels up, 1,024 wide; layer script
// 1 places it with its top at 320; area 0's near layer 8 x 2 numbered pages;
// script 0 the set-up block and a lock of kind 0 that auto-scrolls at 512 to
// progress 600.
std::string tables(const std::string& routes, const std::string& layerScripts) {
  std::string art = "64 20";
  for (int r = 0; r < 40; ++r) art += " \"" + std::string(128, r < 32 ? '.' : '#') + "\"";
  std::string nearMap = "8 2";
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) nearMap += " " + std::to_string(2 * c + r);
  const std::string stage = "0 3 3 0 0 0 0 0 \"1-01:NUMBERS\" 0";
  kz6test::ProgDataFixture f;
  f.stages = {
      {"Collision_Map_Table", art},
      {"Layer_Script_Table", layerScripts},
      {"Route_Table", routes},
      {"Bg_Area_Table", "0xFFFF 1 1 -2  1 1 -2  " + nearMap + "\n" + repeated("0xFFFF 1 1 -2 1 1 -2 1 1 -2", 23)},
      {"Bg_Write_Table", repeated("0", 24)},
      {"Item_Kind_List", "1"},
      {"Route_Point_Table", "72 256 3 16 0 1"},
      {"Scroll_Script_Table",
       "0 0 96 1 \\\n  5 0 0 0 \\\n  5 1 0 0 \\\n  5 2 0 0 \\\n  13 0xFFFF \\\n  12 96 128 0 0 \\\n  15 -16 \\\n"
       "  9 0 1 \\\n  9 1 0 \\\n  9 2 0 \\\n  6 2 97 100 \\\n  7 0 1 \\\n  7 1 1 \\\n  7 2 1 \\\n  28 1024 \\\n"
       "  11 600 0 2 0 512 \\\n  0xFFFF"},
      {"Stage_Table", repeated(stage, 14)},
  };
  return f.text();
}

constexpr const char* kLayerScripts = "0 0 20  1 0 1 64 20 0  0xFFFF";
constexpr int16_t kStop = 600;
// The frames whose pictures are kept: the start, half way, the stop.
constexpr int kPictureFrames[] = {1, 150, 301};

struct DriverDone {};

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
    Scene_kind = 99;
    Game_Work.area = 0;
    Bg_area_set(0);
    Scroll_init(0, 0, Scroll_script(0).bytes);
    Bg_scroll_update();
    Bg_prepare();
    Bg_stage_load();
  } else {
    Scroll_frame();
    Bg_scroll_update();
  }
  gRun.progress.push_back(Stage_progress());
  if (frame == kPictureFrames[2]) throw DriverDone{};
}

class LayersRunTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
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
    WorldTest::TearDown();
  }

  // The disc, made from a description: the pages from pictures, the empty
  // overwrite file, the palettes and the program data from its text.
  void writeDisc() {
    std::string description = "vqafs KZ6_0101.afs\n";
    for (int n = 0; n < 16; ++n) {
      const std::string png = "page" + std::to_string(n) + ".png";
      ASSERT_TRUE(hh::display::writePng((dir / png).string(), numberedPage(n).data(), 256, 256));
      description += "  entry\n  image 2 < " + png + "\n";
    }
    description += "end\nvqafs KZ6_MAPWRI.afs\n" + repeated("  entry", 24) + "end\n";
    for (const char* file : {"obj_pal01.dat", "obj_pal02.dat", "obj_pal03.dat"})
      description += std::string("palette ") + file + "\n  0x0000 0x7FFF\nend\n";
    description += "progdata progdata.bin < tables.txt\n";
    std::ofstream(dir / "tables.txt") << tables(layers_test::kRoutes, kLayerScripts);
    mkdisc::readDiscSpec(description, "layers.txt", dir.string(), disc);
    for (const char* name : {"KZ6_MAPANM.afs", "KZ6_ADXALL.afs"}) disc.addFile(name, mkdisc::writeAfs({{1, 2, 3}}));
    disc.addFile("fix.pvm", world_test::fixPvm());
    disc.addFile("KZ6_PVRALL.afs", bank_test::texturePartition());
    disc.addFile("cmp_all.pak", bank_test::compositionPack());
    disc.addFile("kz6_fix_256x256.pvr", bank_test::panelTexture());
    const std::vector<uint8_t>& bytes = disc.files().at("PROGDATA.BIN");
    std::string error;
    ASSERT_TRUE(Prog_data().load(bytes, error)) << error;
  }

  fs::path dir;
};

TEST_F(LayersRunTest, TheFirstAreaScrollsUnderItsLockAndStreamsThePagesComingIntoView) {
  writeDisc();
  world([] {
    initAsyncIO();
    gCoreHooks.System_task = driver;
    try {
      Game_main();
    } catch (const DriverDone&) {
    }
    Loader_reset();
    resetKitFiles();
    shutdownAsyncIO();
  });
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

// The background's page window, streaming, overwrites, animations and dig,
// on a disc of page files made with mkdisc.
#include <gtest/gtest.h>

#include <set>

#include "engine/platform/asyncio.h"
#include "game/core/background.h"
#include "game/core/bg_internal.h"
#include "game/core/loader.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/world_fixture.h"
#include "tools/mkdisc/lib/bgfiles.h"

namespace {

using layers_test::installStage;
using shell_test::countLogged;
using world_test::DiscWorldTest;

constexpr int kNear = 2;  // the near background layer, drawn with scroll layer 0
constexpr int kNearSlots = 40;

// Pages of one colour each, page n in colour n.
std::vector<uint8_t> pageFile(int pages, int format = 2, size_t shortPage = SIZE_MAX) {
  std::vector<std::vector<std::vector<uint8_t>>> files;
  for (int p = 0; p < pages; ++p) {
    std::vector<uint8_t> image = mkdisc::bgImageFilled(0xFF000000u | static_cast<uint32_t>(p * 0x10305), format);
    if (static_cast<size_t>(p) == shortPage) image.resize(0x4000);
    files.push_back({image});
  }
  return mkdisc::writeBgImageFile(files);
}

std::string areas(const std::string& first, const std::string& others = "0xFFFF 1 1 -2 1 1 -2 1 1 -2") {
  std::string rows = first + "\n";
  for (int a = 1; a < 24; ++a) rows += others + "\n";
  return rows;
}

// Area 0's near layer: 13 x 2 pages, page = 2 x column + row, and no page
// at column 2, row 0.
std::string nearMap() {
  std::string text = "0xFFFF 1 1 -2  1 1 -2  13 2";
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 13; ++c) text.append(" ").append(std::to_string(c == 2 && r == 0 ? -2 : 2 * c + r));
  return text;
}

class BgTest : public DiscWorldTest {
 protected:
  void SetUp() override {
    DiscWorldTest::SetUp();
    layers_test::resetLayers();
  }

  // A session with the asynchronous I/O thread, which the partition reads
  // go through.
  void bgWorld(const std::function<void()>& body) {
    world([&] {
      initAsyncIO();
      body();
      Loader_reset();
      resetKitFiles();
      shutdownAsyncIO();
    });
  }

  void install(const std::map<std::string, std::string>& rows) {
    std::map<std::string, std::string> all = rows;
    if (!all.count("Bg_Area_Table")) all["Bg_Area_Table"] = areas(nearMap());
    if (!all.count("Bg_Write_Table")) all["Bg_Write_Table"] = areas("1 256 0 2", "0");
    ASSERT_EQ(installStage(all), "");
  }

  // The area set up and its first pages in, the near layer on with its map's
  // top 256 pixels up, the camera at (x, 0).
  static void start(uint8_t area = 0, int16_t cameraX = 0) {
    ASSERT_EQ(Bg_tex_init(), 255);
    ASSERT_EQ(Bg_area_set(area), 255);
    Layer_flags_on(Layer_get(0));
    Layer_get(0)->originY = 16;
    Camera_x = cameraX << 16;
    Bg_scroll_update();
    Bg_prepare();
    Bg_stage_load();
  }

  // A frame of the background: preparation, then the streaming pass after
  // the end of the frame, until the pages wanted are in.
  static void frameAt(int16_t cameraX) {
    Camera_x = cameraX << 16;
    Bg_scroll_update();
    Bg_prepare();
    for (int pass = 0; pass < 200; ++pass) {
      bool wanted = false;
      for (const BG_SLOT& s : Bg_slots) wanted = wanted || s.wanted >= 0;
      if (!wanted && Bg_request == kStreamIdle) break;
      Bg_reload();
    }
  }

  static std::set<int32_t> nearPagesLoaded() {
    std::set<int32_t> pages;
    for (int s = kNearSlots; s < kNearSlots + 20; ++s)
      if (Bg_slots[s].loaded >= 0) pages.insert(Bg_slots[s].loaded);
    return pages;
  }

  static void streamIdle() {
    for (int step = 0; step < 100 && Bg_stream_state != kStreamIdle; ++step) Bg_stream_step();
    ASSERT_EQ(Bg_stream_state, kStreamIdle);
  }
};

TEST_F(BgTest, TheWindowReadsItsPagesAndScrollingRetargetsTheLeftColumn) {
  install({});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  bgWorld([] {
    start();
    // The window's four map columns (0-3) by two rows; the column left of the
    // map and the rows below it hold nothing.
    EXPECT_EQ(nearPagesLoaded(), (std::set<int32_t>{0, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(Bg_slots[kNearSlots + 2].wanted, kSlotEmpty);  // column 2, row 0: no page
    EXPECT_EQ(Bg_slots[kNearSlots + 4].wanted, kSlotEmpty);  // column -1
    EXPECT_EQ(countLogged("ADXF_OpenAfs, partition 0"), 0);  // the stage load reads them at once
    // 256 units to the right: the left column's slots take column 4.
    frameAt(128);
    EXPECT_EQ(Bg_slots[kNearSlots + 4].loaded, 8);
    EXPECT_EQ(Bg_slots[kNearSlots + 9].loaded, 9);
    EXPECT_EQ(countLogged("ADXF_OpenAfs, partition 0, file : 8"), 1);
    EXPECT_EQ(countLogged("ADXF_OpenAfs, partition 0, file : 9"), 1);
    EXPECT_EQ(countLogged("ADXF_OpenAfs, partition 0"), 2);
    // Shown slots become quads; the slot without a page does not.
    int quads = 0;
    for (int i = 0; i < Bg_state.quadCount; ++i) quads += Bg_state.quads[i].slot != kNearSlots + 2;
    EXPECT_EQ(quads, Bg_state.quadCount);
    EXPECT_GT(quads, 0);
  });
}

TEST_F(BgTest, AWrappingMapRepeatsAndTheBackgroundOffDoesNothing) {
  install({});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  bgWorld([] {
    start();
    Layer_state_get(0)->flags |= 0x2000;
    // 13 pages on, the slot at the screen's left edge shows column 0 again.
    frameAt(13 * 128);
    EXPECT_EQ(Bg_slots[kNearSlots + 3].wanted, kSlotShown);
    EXPECT_EQ(Bg_slots[kNearSlots + 3].loaded, 0);
    EXPECT_EQ(Bg_slots[kNearSlots + 8].loaded, 1);
    const int reads = countLogged("ADXF_OpenAfs, partition 0");
    Bg_area_set(255);
    frameAt(200);
    EXPECT_EQ(Bg_state.quadCount, 0);
    EXPECT_EQ(countLogged("ADXF_OpenAfs, partition 0"), reads);
    for (const BG_SLOT& s : Bg_slots) EXPECT_EQ(s.wanted, kSlotUnknown);
  });
}

TEST_F(BgTest, AnArmedOverwriteShowsWhereTheMapHasNoPage) {
  install({});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  disc.addFile("KZ6_MAPWRI.afs", mkdisc::writeBgImageFile({{mkdisc::bgImageFilled(0xFFFF0000u, 2)}}));
  bgWorld([] {
    ASSERT_EQ(Bg_write_area_set(0), 255);
    streamIdle();
    EXPECT_EQ(Bg_write_area_set(0), 0);  // the same area again reads nothing
    start();
    const int slot = kNearSlots + 2;  // column 2, row 0
    frameAt(0);
    Bg_write_upload();
    EXPECT_EQ(Bg_slots[slot].wanted, kSlotEmpty);  // not armed yet
    Bg_write_enable(0, 1);
    frameAt(0);
    Bg_write_upload();
    EXPECT_EQ(Bg_slots[slot].wanted, kSlotOverwritten);
    for (int frame = 0; frame < 3; ++frame) {
      frameAt(0);
      Bg_write_upload();
      EXPECT_EQ(Bg_slots[slot].wanted, kSlotOverwritten);
      bool drawn = false;
      for (int i = 0; i < Bg_state.quadCount; ++i) drawn = drawn || Bg_state.quads[i].slot == slot;
      EXPECT_TRUE(drawn);
    }
  });
}

// A wall's stages rewrite the same pages one after another: the image armed
// last stays, frame after frame, and arming an earlier one again brings it back.
TEST_F(BgTest, OfOverwritesAtOnePlaceTheOneArmedLastStaysShown) {
  install({{"Bg_Write_Table", areas("2 256 0 2 256 0 2", "0")}});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  disc.addFile("KZ6_MAPWRI.afs", mkdisc::writeBgImageFile(
                                     {{mkdisc::bgImageFilled(0xFFFF0000u, 2), mkdisc::bgImageFilled(0xFF00FF00u, 2)}}));
  bgWorld([] {
    ASSERT_EQ(Bg_write_area_set(0), 255);
    streamIdle();
    start();
    const int slot = kNearSlots + 2;  // column 2, row 0
    for (int armed : {0, 1, 0}) {
      SCOPED_TRACE("armed " + std::to_string(armed));
      Bg_write_enable(armed, 1);
      for (int frame = 0; frame < 3; ++frame) {
        frameAt(0);
        Bg_write_upload();
        EXPECT_EQ(Bg_slots[slot].overwrite, armed) << "frame " << frame;
      }
    }
  });
}

TEST_F(BgTest, AnOverwriteAlsoMatchesItsRepeatsAlongX) {
  install({});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  disc.addFile("KZ6_MAPWRI.afs", mkdisc::writeBgImageFile({{mkdisc::bgImageFilled(0xFFFF0000u, 2)}}));
  bgWorld([] {
    Bg_write_repeat = 3;
    Bg_write_spacing = 7;
    ASSERT_EQ(Bg_write_area_set(0), 255);
    EXPECT_EQ(Bg_write_repeat, 1) << "a loaded list matches once";
    EXPECT_EQ(Bg_write_spacing, 1);
    streamIdle();
    start();
    // The entry stands at column 2; five columns on, column 7 takes slot 2.
    const int slot = kNearSlots + 2;
    Bg_write_enable(0, 1);
    struct Case {
      int16_t repeat, spacing;
      int16_t overwrite;
    } cases[] = {{1, 5, -1}, {2, 4, -1}, {2, 5, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.repeat) + " every " + std::to_string(c.spacing));
      Bg_write_repeat = c.repeat;
      Bg_write_spacing = c.spacing;
      frameAt(5 * 128);
      Bg_write_upload();
      EXPECT_EQ(Bg_slots[slot].overwrite, c.overwrite);
    }
  });
}

TEST_F(BgTest, PagesTheHeaderCannotServeStopTheStageLoad) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* log;
  } cases[] = {
      {"a header shorter than 4096 bytes", mkdisc::writeAfs({}), "KZ6_0101.afs: no 4096-byte header"},
      {"a page past the file's count", pageFile(20), "KZ6_0101.afs: layer 2's page 20 is not in the file (20 files)"},
      {"a page shorter than 0x4800 bytes", pageFile(26, 2, 7), "KZ6_0101.afs: layer 2's page 7 is shorter than a page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell_test::rec().log.clear();
    install({});
    disc = mkdisc::Disc{};
    disc.addFile("KZ6_0101.afs", c.file);
    bgWorld([&] {
      EXPECT_NE(world_test::haltOf([] { start(); }).find("BGPtRead Error"), std::string::npos);
      EXPECT_EQ(countLogged(c.log), 1);
    });
  }
}

TEST_F(BgTest, ImageFilesLargerThanTheirBuffersOrImagesNotReadStop) {
  // Animation set 0: file 0, on the near layer, one tile of two frames from
  // image 0; set 1 the same from image 5, its first frame held.
  install({{"Bg_Anim_Set_Table", "0 2 0 0 1 1 2 1 0 1 0\n0 2 0 0 1 1 2 0 0 1 5"}});
  disc.addFile("KZ6_0101.afs", pageFile(26));
  auto images = [](int n) { return std::vector<std::vector<uint8_t>>(n, mkdisc::bgImageFilled(0xFF00FF00u, 2)); };
  disc.addFile("KZ6_MAPANM.afs", mkdisc::writeBgImageFile({images(2), images(kBgAnimImages + 1)}));
  disc.addFile("KZ6_MAPWRI.afs", mkdisc::writeBgImageFile({images(kBgWriteEntries + 1)}));
  bgWorld([&] {
    start();
    Bg_anim_set(0);
    streamIdle();
    frameAt(0);
    Bg_anim_update();
    Bg_anim_upload();  // images 0 and 1 were read
    Bg_anim_set(0xFFFF);
    Bg_anim_set(1);
    Bg_anim_update();
    EXPECT_NE(world_test::haltOf([] { Bg_anim_upload(); }).find("BGANMReLoad Error"), std::string::npos);
    EXPECT_EQ(countLogged("KZ6_MAPANM.afs: image 5 of file 0, 2 were read"), 1);
    EXPECT_NE(world_test::haltOf([] { Bg_stream_start(BgStreamKind::kAnim, 1, 1); }).find("BGANMReLoad Error"),
              std::string::npos);
    EXPECT_EQ(countLogged("KZ6_MAPANM.afs: file 1 holds 608256 bytes, the images take 589824"), 1);
    EXPECT_NE(world_test::haltOf([] { Bg_write_area_set(0); }).find("BGWRIReLoad Error"), std::string::npos);
  });
}

TEST_F(BgTest, DiggingClearsCellsOfTheKeptCodesButNotLeftOfTheMap) {
  std::string digMasks = "0\n0\n0\n0\n64";
  for (int i = 0; i < 64; ++i) digMasks.append(" ").append(std::to_string(i));
  std::string art = "20 16";
  for (int r = 0; r < 32; ++r) art += " \"" + std::string(40, '.') + "\"";
  // Area 20's middle layer: one page of stripes, so that its codes differ.
  std::vector<uint32_t> stripes(256 * 256);
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = (i / 2) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  std::string rows;
  for (int a = 0; a < 24; ++a) rows += a == 20 ? "0xFFFF 1 1 -2 1 1 0 1 1 -2\n" : "0xFFFF 1 1 -2 1 1 -2 1 1 -2\n";
  install({{"Bg_Dig_Mask_Table", digMasks},
           {"Collision_Map_Table", art},
           {"Layer_Script_Table", "0 0 16  1 0 1 20 16 0  0xFFFF"},
           {"Bg_Area_Table", rows}});
  disc.addFile("KZ6_0503.afs", mkdisc::writeBgImageFile({{mkdisc::bgImage(stripes, 0)}}));
  bgWorld([] {
    ASSERT_EQ(Bg_tex_init(), 255);
    ASSERT_EQ(Bg_area_set(20), 255);
    SCROLL_LAYER* middle = Layer_get(1);
    Layer_flags_on(middle);
    Layer_map_set(middle, Layer_script(1).bytes + 8, 0, 0, 16);
    Bg_scroll_update();
    Bg_prepare();
    Bg_stage_load();
    ASSERT_EQ(Bg_slots[20].loaded, 0);
    auto nonZero = [] {
      int n = 0;
      for (int i = 0; i < 0x4000; ++i) n += Bg_dig_codes(0)[i] != 0;
      return n;
    };
    const int before = nonZero();
    ASSERT_GT(before, 0);
    Bg_dig(-8, 250, 0, 0);
    EXPECT_EQ(nonZero(), before);
    Bg_dig(8, 250, 0, 0);
    EXPECT_EQ(nonZero(), before - 32);
    Bg_dig_upload();
  });
}

}  // namespace

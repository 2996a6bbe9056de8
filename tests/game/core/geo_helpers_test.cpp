// Tests of the objects' small geometry routines.
#include "game/core/geo_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/hooks.h"
#include "game/core/motion.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "tests/game/core/core_fixture.h"
#include "tests/game/core/layers_fixture.h"

namespace {

using layers_test::installStage;

class GeoHelpersTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layers_test::resetLayers();
    task = Task_make(&Object_Parent, core_test::noStep, 0, "probe");
  }

  // The probe at (x, y) relative to the camera at (1000, 500), moved by
  // (mx, my) since the last frame.
  void at(int32_t x, int32_t y, int32_t mx = 0, int32_t my = 0) {
    Camera_x = 1000 << 16;
    Camera_y = 500 << 16;
    TASK_POS& p = task->pos;
    p.absX = (1000 + x) << 16;
    p.absY = (500 + y) << 16;
    p.prevX = p.absX - (mx << 16);
    p.prevY = p.absY - (my << 16);
  }

  TASK* task = nullptr;
};

TEST_F(GeoHelpersTest, ScreenTestsAndTheirMargins) {
  const int16_t box[4] = {0, 0, 10, 10};
  struct Case {
    const char* what;
    int32_t x, y, mx, my;
    uint8_t out, outDir;
  } cases[] = {
      {"on screen", 100, 100, 0, 0, 0, 0},
      {"far edge 16 past the left edge", -26, 100, 0, 0, 0, 0},
      {"one pixel further", -27, 100, 0, 0, 255, 0},
      {"16 past the top", 256, 100, 0, 0, 0, 0},
      {"resting 500 below the view (margin 480)", 100, -500, 0, 0, 255, 255},
      {"resting 300 right of the view (margin 640)", 620, 100, 0, 0, 255, 0},
      {"moving right past the right edge", 321, 100, 2, 0, 0, 255},
      {"moving left, still inside", 321, 100, -2, 0, 0, 0},
      {"moving down below the view", 100, -11, 0, -1, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    at(c.x, c.y, c.mx, c.my);
    EXPECT_EQ(Screen_out(task, box), c.out) << "Screen_out";
    EXPECT_EQ(Screen_out_dir(task, box), c.outDir) << "Screen_out_dir";
  }
  // Flipped in x the box {-8, -16, 32, 80} spans -24 .. 8 of the position.
  const int16_t tall[4] = {-8, -16, 32, 80};
  task->drawFlags = 1;
  at(-9 - 16, 100);  // x1 = -25 + 8 = -17: 17 left of the view, past the margin
  EXPECT_EQ(Screen_out(task, tall), 255);
  at(-8 - 16, 100);
  EXPECT_EQ(Screen_out(task, tall), 0);
  task->drawFlags = 0;
  // The velocity test: none at rest, however far off.
  at(5000, 100);
  task->pos.vx = task->pos.vy = 0;
  EXPECT_EQ(Screen_out_vel(task, box), 0);
  task->pos.vx = 1;
  EXPECT_EQ(Screen_out_vel(task, box), 255);
  task->pos.vx = -1;
  EXPECT_EQ(Screen_out_vel(task, box), 0);
  // The stage test: no motion, no answer.
  at(5000, 100);
  Scroll_state.extentHighX = 1320;
  EXPECT_EQ(Stage_out_dir(task, box), 0);
  at(5000, 100, 1, 0);
  EXPECT_EQ(Stage_out_dir(task, box), 255);
}

TEST_F(GeoHelpersTest, TrigonometryOfTheTwoHundredFiftySixStepAngle) {
  EXPECT_EQ(Sine_Table[0], 0);
  EXPECT_EQ(Sine_Table[64], 256);
  EXPECT_EQ(Sine_Table[192], -256);
  EXPECT_EQ(Sine_Table[32], 181);
  struct Atan {
    int16_t dx, dy;
  } atans[] = {{10, 0}, {-10, 0}, {0, 10}, {0, -10}, {10, 10}, {-10, -10}, {1, 1}, {0, 0}};
  const uint8_t expected[] = {0, 128, 64, 192, 32, 160, 0, 0};
  for (size_t i = 0; i < std::size(atans); ++i)
    EXPECT_EQ(Atan_get(atans[i].dx, atans[i].dy), expected[i]) << atans[i].dx << ", " << atans[i].dy;
  EXPECT_EQ(Dist_get(3, 4), 5);
  EXPECT_EQ(Dist_get(-6, 2), 7);
  int32_t x, y;
  Polar_vel_px(1, 64, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0x10000);
  Polar_vel(0x20000, 128, &x, &y);
  EXPECT_EQ(x, -0x20000);
  EXPECT_EQ(y, 0);
  int16_t sx, sy;
  Polar_vel_s(-100, 0, &sx, &sy);
  EXPECT_EQ(sx, -100);
  Polar_vel_fine(0x20000, 0x4080, &x, &y);  // angle 64 from the high byte
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0x20000);
}

TEST_F(GeoHelpersTest, CellsOfTheCollisionLayersAndTheirEdges) {
  // Map 1: 1 x 1 (two columns by two rows of cells): solid, then a 45-degree
  // floor, row 0 first.
  ASSERT_EQ(installStage(
                {{"Collision_Map_Table", "1 1 \"#/\" \"_.\""}, {"Layer_Script_Table", "0 4 10  1 0 1 1 1 0  0xFFFF"}}),
            "");
  EXPECT_EQ(GeoCell_get(0, 70, 150), 0);  // no map yet
  Layer_map_set(Layer_get(0), Layer_script(1).bytes + 8, 0, 4, 10);
  // The map's left edge lies at x 64, its top at y 160; rows run downward.
  struct Cell {
    int16_t x, y;
    uint16_t cell;
  } cells[] = {
      {64, 159, 93 - 88}, {71, 152, 93 - 88}, {72, 159, 60 + 256 - 88},
      {64, 151, 89 - 88}, {79, 144, 0},       {63, 159, 0},
      {80, 159, 0},       {64, 160, 0},       {64, 143, 0},
  };
  for (const Cell& c : cells) EXPECT_EQ(GeoCell_get(0, c.x, c.y), c.cell) << c.x << ", " << c.y;
  EXPECT_EQ(GeoCell_get(3, 64, 159), 0);  // layer 3 is layer 2, which has no map

  // The debug view draws layer 1's cells that are not empty where they lie
  // on screen: the camera at (61, 101) samples every 8 pixels from (-419,
  // -139), so the map's cells are read at x 69 and 77, y 149 and 157.
  Layer_map_set(Layer_get(1), Layer_script(1).bytes + 8, 0, 4, 10);
  static std::vector<std::string> drawn;
  drawn.clear();
  gCoreHooks.Geo_shape_draw = [](uint16_t shape, int32_t x, int32_t y, uint32_t color) {
    drawn.push_back(std::to_string(shape) + " at " + std::to_string(x) + ", " + std::to_string(y) + " " +
                    std::to_string(color == 0xFFFF00FF));
  };
  Camera_x = 61 << 16;
  Camera_y = 101 << 16;
  Debug_flags = 8;
  Geo_debug_view();
  Debug_flags = 0;
  EXPECT_EQ(drawn, (std::vector<std::string>{"89 at 3, 51 1", "93 at 3, 59 1", "60 at 11, 59 1"}));
}

TEST_F(GeoHelpersTest, StageAreasCountOnASignedByte) {
  std::string stages;
  for (int r = 0; r < 14; ++r) {
    stages += std::to_string(r == 6 || r == 8 ? 1 : 0);
    for (int a = 0; a < (r == 2 ? 3 : 1); ++a)
      stages += " 3 3 65535 65535 0 " + std::to_string(100 * (r == 8 ? 6 : r) + a) + " 0 \"" +
                std::to_string(r == 8 ? 6 : r) + "\" 0";
    stages += "\n";
  }
  ASSERT_EQ(installStage({{"Stage_Table", stages}}), "");
  EXPECT_EQ(Stage_record_get(14), 0);
  EXPECT_EQ(Stage_record_get(255), 0);
  EXPECT_EQ(Stage_record_get(13), 13);
  STAGE_AREA area{};
  const std::pair<uint8_t, uint16_t> picks[] = {{0, 200},   {1, 201},   {2, 202},   {3, 202},
                                                {127, 202}, {128, 202}, {129, 200}, {255, 200}};
  for (const auto& [n, start] : picks) {
    ASSERT_TRUE(Stage_area_get(2, n, &area)) << int{n};
    EXPECT_EQ(area.startPosition, start) << int{n};
  }
}

TEST_F(GeoHelpersTest, WaterPalettesAndTheScrollStop) {
  Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;
  uint16_t splash = 0, column = 0;
  EXPECT_EQ(Water_palettes_get(&splash, &column), 0);
  EXPECT_EQ(splash, 528);
  EXPECT_EQ(column, 524);
  Scroll_state.waterSplash = 600;
  Scroll_state.waterColumn = 601;
  EXPECT_EQ(Water_palettes_get(&splash, &column), 255);
  EXPECT_EQ(splash, 600);
  EXPECT_EQ(column, 601);
  Scroll_state.forwardStop = 300;
  Game_Work.stageProgress = 299 << 16;
  EXPECT_EQ(Scroll_stop_reached(), 0);
  Game_Work.stageProgress = 300 << 16;
  EXPECT_EQ(Scroll_stop_reached(), 255);
}

}  // namespace

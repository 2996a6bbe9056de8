// Terrain queries: the ground below a point, below a screen position, and the
// class of the cell under a point.
#include "game/world/map_query.h"

#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/scroll_layer.h"
#include "game/data/script_data.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

using world_test::art;
using world_test::makeSolid;
using world_test::px;
using world_test::setLayer;
using world_test::Solid;
using world_test::WorldTest;

TEST_F(WorldTest, GroundSearchFindsTheNearestFloorBelow) {
  struct Case {
    const char* name;
    std::vector<const char*> map;  // bottom-left at stage cell (0, 0)
    uint16_t high;
    int32_t x, y, depth;
    uint8_t found;
    int32_t distance;
    uint16_t ground;
  } cases[] = {
      {"standing exactly on a floor line", {"..", "##"}, 0, px(4), px(8), px(-256), 1, 0, 0x4000},
      {"one pixel above a floor in the same cell reads 0", {"89"}, 0, px(4), px(1), px(-256), 1, 0, 0x4000},
      {"inside a slope's solid part: searched from the cell below",
       {"60", "##"},
       0,
       px(4),
       px(10),
       px(-256),
       1,
       px(2),
       0x4000},
      {"a one-way ceiling and a 1:8 ceiling are passed over",
       {"90", "02", "##"},
       0,
       px(4),
       px(20),
       px(-256),
       1,
       px(12),
       0x4000},
      {"a one-way floor is found", {"..", "89", ".."}, 0, px(4), px(14), px(-256), 1, px(6), 0x4000},
      {"a gentle floor gives its angle", {"00"}, 0, px(4), px(6), px(-256), 1, px(6) - 0x8000 - 1, 0x4500},
      {"a ground line exactly at the limit is not found",
       {"90", "02", "##"},
       0,
       px(4),
       px(20),
       px(-12),
       0,
       px(12),
       0x4000},
      {"just inside the limit it is", {"90", "02", "##"}, 0, px(4), px(20), px(-12) - 1, 1, px(12), 0x4000},
      {"a marker to start with and nothing below", {"94", ".."}, 0, px(4), px(12), px(-256), 0, px(256), 0x4000},
      {"an ignored cell and nothing else", {"##"}, 0xC000, px(4), px(4), px(-256), 0, px(256), 0x4000},
      {"nothing at all", {".."}, 0, px(4), px(4), px(-64), 0, px(64), 0x4000},
  };
  for (const Case& c : cases) {
    World_links_reset();
    setLayer(0, art(c.map), 0, 0, c.high);
    Map_regs.layerOpt = 2;
    TASK* t = mover(0, 0);
    EXPECT_EQ(Map_ground_search(t, nullptr, c.x, c.y, c.depth), c.found) << c.name;
    EXPECT_EQ(Map_regs.distance, c.distance) << c.name;
    EXPECT_EQ(Map_regs.shape, c.ground) << c.name;
    EXPECT_EQ(Map_regs.frame, c.found ? Collision_layer_pos(0) : nullptr) << c.name;
    EXPECT_EQ(Map_regs.x, c.x) << c.name;
    EXPECT_EQ(Map_regs.y, c.y) << c.name;
  }
}

TEST_F(WorldTest, GroundSearchPrefersANearerSolidAndAnswersInItsFrame) {
  setLayer(0, art({"..", "..", "..", "##"}), 0, 0);
  Solid s;
  makeSolid(s, art({"## ##"}), 0, -1, 0x0400);
  TASK* owner = mover(0, px(16));
  GeoObj_set(owner, &s.map);
  frameStart();
  GeoObj_set(owner, &s.map);
  Map_regs.layerOpt = 2;
  TASK* t = mover(0, 0);
  ASSERT_EQ(Map_ground_search(t, &Map_frame, px(4), px(30), px(-256)), 1);
  EXPECT_EQ(Map_regs.distance, px(14));
  EXPECT_EQ(Map_regs.frame, &Geo_Obj_Table[31].pos);
  EXPECT_EQ(Map_regs.x, px(4));
  EXPECT_EQ(Map_regs.y, px(14));
  EXPECT_EQ(Map_regs.cls, 4);
  // The solid far below the floor is not looked at beyond the floor.
  Pos_init(owner->posLink, &Map_frame, 0, -40);
  frameStart();
  GeoObj_set(owner, &s.map);
  ASSERT_EQ(Map_ground_search(t, &Map_frame, px(4), px(30), px(-256)), 1);
  EXPECT_EQ(Map_regs.distance, px(22));
  EXPECT_EQ(Map_regs.frame, Collision_layer_pos(0));
}

TEST_F(WorldTest, ShadowGroundMeasuresFromTheScreen) {
  setLayer(0, art({"## ## ## ## ## ## ## ##"}), 0, 0);
  Camera_x = px(8);
  Map_regs.layerOpt = 2;
  TASK* t = mover(0, 0);
  // Screen row 136 is 244 - 136 = 108 pixels above the camera's bottom edge:
  // 100 pixels above the floor's top at 8.
  ASSERT_EQ(Map_shadow_ground(t, 20, 136), 1);
  EXPECT_EQ(Map_regs.distance, px(97));
  EXPECT_EQ(Map_regs.frame, nullptr);
  EXPECT_EQ(Map_regs.x, px(28));
  EXPECT_EQ(Map_regs.y, px(108));
  // The sprite renderer asks through its hook, in whole pixels, with the
  // task's options; for a player the class-1 cells it passes are empty.
  setLayer(1, art({"## ## ## ## ## ## ## ##"}), 0, 4, 0x0100);  // class 1, top at 40
  int32_t distance = 0;
  uint8_t cls = 9;
  ASSERT_EQ(hook::Map_shadow_ground(t, 20, 136, false, &distance, &cls), 1);
  EXPECT_EQ(distance, 97 - 32);
  EXPECT_EQ(cls, 1);
  ASSERT_EQ(hook::Map_shadow_ground(&Player_Tasks[0], 20, 136, true, &distance, &cls), 1);
  EXPECT_EQ(distance, 97);
  EXPECT_EQ(cls, 0);
  world_test::clearLayer(1);
  // Too far: the 256-pixel search gives up, 3 pixels short of its limit.
  Camera_y = px(300);
  EXPECT_EQ(Map_shadow_ground(t, 20, 136), 0);
  EXPECT_EQ(Map_regs.distance, px(253));
}

TEST_F(WorldTest, PointClassAsksBothLayers) {
  setLayer(0, art({"## ##"}), 0, 0, 0x0100);
  setLayer(1, art({".. .."}), 0, 0, 0x0400);  // water, an empty cell of class 4
  TASK_POS floor{};
  Pos_init(&floor, nullptr, 3, 2);
  Map_regs.layerOpt = 2;
  EXPECT_EQ(Map_point_class(&floor, px(5), px(1), 4), 255);
  EXPECT_EQ(Map_regs.frame, Collision_layer_pos(1));
  EXPECT_EQ(Map_regs.x, px(8));
  EXPECT_EQ(Map_regs.y, px(3));
  EXPECT_EQ(Map_point_class(&floor, px(5), px(1), 1), 255);
  EXPECT_EQ(Map_regs.frame, Collision_layer_pos(0));
  EXPECT_EQ(Map_point_class(&floor, px(5), px(1), 8), 0);
  EXPECT_EQ(Map_regs.frame, &floor);
  EXPECT_EQ(Map_regs.x, px(5));
  EXPECT_EQ(Map_regs.y, px(1));
  world_test::clearLayer(1);
  EXPECT_EQ(Map_point_class(&floor, px(5), px(1), 4), 0);
}

TEST_F(WorldTest, TheDiscWritersWaterCellsAreWater) {
  // The disc writer's art: water over solid ground, its map's left edge at x
  // 64 and its top at y 160.
  kz6test::ProgDataFixture f;
  f.stages = {{"Collision_Map_Table", "1 1 \"~.\" \"#~\""}, {"Layer_Script_Table", "0 4 10  1 0 1 1 1 0  0xFFFF"}};
  ASSERT_EQ(f.install(), "");
  Layer_map_set(Layer_get(0), Layer_script(1).bytes + 8, 0, 4, 10);
  Map_regs.layerOpt = 2;
  struct Case {
    int32_t x, y;
    uint8_t water;
  } cases[] = {{66, 155, 255}, {76, 155, 0}, {66, 148, 0}, {76, 148, 255}, {76, 144, 255}, {76, 143, 0}};
  for (const Case& c : cases) EXPECT_EQ(Map_point_class(nullptr, px(c.x), px(c.y), 4), c.water) << c.x << ", " << c.y;
  // Water holds nothing up: the ground below the top cell is the solid one.
  TASK* t = mover(px(66), px(159));
  ASSERT_EQ(Map_ground_below(t, -32), 1);
  EXPECT_EQ(Map_regs.distance, -7);  // 7 px down, through the water
  world_test::clearLayer(0);
}

TEST_F(WorldTest, TheDiscWritersClassThreeCellsAreSolidGroundOfThatClass) {
  // A class-3 patch beside plain ground, the map's left edge at x 64 and its
  // top at y 160.
  kz6test::ProgDataFixture f;
  f.stages = {{"Collision_Map_Table", "1 1 \"..\" \"$#\""}, {"Layer_Script_Table", "0 4 10  1 0 1 1 1 0  0xFFFF"}};
  ASSERT_EQ(f.install(), "");
  Layer_map_set(Layer_get(0), Layer_script(1).bytes + 8, 0, 4, 10);
  for (const auto& [x, cls] : {std::pair{66, 1}, std::pair{76, 0}}) {
    TASK* t = mover(px(x), px(156));
    Obj_drop_ground(t);
    EXPECT_EQ(Int16of(t->posLink->absY), 152) << x << ": on the cell's top";
    EXPECT_EQ(Obj_ground_class3(t), cls) << x;
  }
  world_test::clearLayer(0);
}

}  // namespace

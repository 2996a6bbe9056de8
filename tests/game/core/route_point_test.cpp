// Tests of the route points.
#include "game/core/route_point.h"

#include <gtest/gtest.h>

#include "game/core/hooks.h"
#include "game/core/task.h"
#include "game/data/route_point_data.h"
#include "tests/game/core/core_fixture.h"
#include "tests/game/core/layers_fixture.h"

namespace {

using layers_test::installStage;

class RoutePointTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layers_test::resetLayers();
    // Point 0: (72, 256) camera-relative, move (16, 0), kind 1. Table 1: a
    // point in map pixels from progress 0, kind 14 from 500 on.
    ASSERT_EQ(installStage({{"Item_Kind_List", "1\n4\n3"},
                            {"Route_Point_Table", "72 256 3 16 0 1"},
                            {"Route_Point_Set_Table",
                             "0 0 2  400 300 0 4 2 7  500 0 1  20 30 3 0 0 14  0xFFFF 0 0  0 0 3 0 0 14"}}),
              "");
    Camera_x = 1000 << 16;
    Camera_y = 100 << 16;
    player = Task_make(&Object_Parent, core_test::noStep, 0, "player");
  }

  TASK* player = nullptr;
};

TEST_F(RoutePointTest, TheStagesOwnPointServesUntilTaken) {
  Route_points_set(1);
  Route_point_init(Route_point_record(0));
  EXPECT_EQ(Route_point_used(), 0);
  Game_Work.stageProgress = 600 << 16;
  Route_point_frame();
  EXPECT_EQ(Route_point_kind(), 1);
  // Taken, at the camera: (1072, 356), with its move for one frame.
  EXPECT_EQ(Route_point_move(player, 0), 1);
  EXPECT_EQ(Route_point_used(), 255);
  EXPECT_EQ(player->pos.absX, 1072 << 16);
  EXPECT_EQ(player->pos.absY, 356 << 16);
  EXPECT_EQ(player->pos.vx, 0);
  // From then on the point follows the progress through the table.
  Route_point_frame();
  EXPECT_EQ(Route_point_kind(), 14);
  int16_t x, y;
  Route_point_pos(Scroll_state.routePoint, &x, &y);
  EXPECT_EQ(x, 1020);
  EXPECT_EQ(y, 130);
  Game_Work.stageProgress = 0;
  Route_points_set(1);
  Route_point_frame();
  EXPECT_EQ(Route_point_kind(), 7);
  Route_point_pos(Scroll_state.routePoint, &x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

TEST_F(RoutePointTest, TheBuiltInTableAndAFlippedMove) {
  Route_points_set(0);
  Route_point_init(nullptr);
  EXPECT_EQ(Route_point_kind(), 0);
  Route_point_move(player, 0);
  Route_point_frame();
  EXPECT_EQ(Route_point_kind(), 11);
  int16_t x, y;
  Route_point_pos(Scroll_state.routePoint, &x, &y);
  EXPECT_EQ(x, 1096);
  EXPECT_EQ(y, 356);
  // The move is applied in one collision move, the terrain's; without it the
  // velocity is what the point asks, then 0.
  gCoreHooks.Obj_move = [](TASK* t) { Pos_move(t); };
  Route_point_move(player, 1);
  EXPECT_EQ(player->pos.absX, (1096 - 8) << 16);
  Route_point_move(player, 0);
  EXPECT_EQ(player->pos.absX, (1096 + 8) << 16);
  EXPECT_EQ(player->pos.vx, 0);
}

TEST_F(RoutePointTest, TheEntryDropMakesAnItemOfTheRowsKind) {
  gCoreHooks.KZ3_Item_Task = core_test::noStep;
  // Before any table is set there is no row: nothing is made.
  EXPECT_EQ(Route_item_drop(player, 0), 0);
  EXPECT_EQ(Object_Parent.next, player);
  Route_points_set(1);
  Route_point_init(nullptr);
  Game_Work.stageProgress = 600 << 16;
  EXPECT_EQ(Route_item_drop(player, 0), 0);  // the current point's kind
  TASK* item = Object_Parent.next;           // the newest child comes first
  ASSERT_EQ(item->step, gCoreHooks.KZ3_Item_Task);
  const int16_t* words = Task_work<int16_t>(item);
  EXPECT_EQ(words[0], 4);  // row 1 names item 1, kind 4
  EXPECT_EQ(words[1], 900);
  EXPECT_EQ(words[5], 0);
  EXPECT_EQ(words[6], -1);  // the creator value
  EXPECT_EQ(item->pos.absX, 1020 << 16);
  EXPECT_EQ(item->pos.absY, 130 << 16);
  // Without a route hook kind 29 does nothing.
  Route_hook_call(player);
  // Without an item task nothing is made, and nothing is placed.
  gCoreHooks.KZ3_Item_Task = nullptr;
  const int32_t dummyX = DummyTask.pos.absX;
  EXPECT_EQ(Route_item_drop(player, 0), 0);
  EXPECT_EQ(Object_Parent.next, item);
  EXPECT_EQ(DummyTask.pos.absX, dummyX);
}

}  // namespace

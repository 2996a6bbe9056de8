// Moving solids: slots, masks, linger and the candidates a move is offered.
#include "game/world/geo_obj.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/world/world_fixture.h"

namespace {

using world_test::art;
using world_test::makeSolid;
using world_test::px;
using world_test::Solid;
using world_test::WorldTest;

// The slots a move from (x, y) by (dx, dy) in the world is offered, in order.
std::vector<int> offered(const TASK* task, int32_t x, int32_t y, int32_t dx, int32_t dy, uint8_t layerOpt = 2) {
  Map_regs.layerOpt = layerOpt;
  GeoObj_candidates(nullptr, x, y, dx, dy);
  std::vector<int> slots;
  for (TASK_POS* f = GeoObj_next(nullptr, task); f; f = GeoObj_next(nullptr, task))
    slots.push_back(int(GeoObj_of_frame(f) - Geo_Obj_Table));
  return slots;
}

class GeoObjTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    makeSolid(block_, art({"##"}), 0, 0);
    asker_ = mover(0, 0, "asker");
  }
  Solid block_;
  TASK* asker_ = nullptr;
};

TEST_F(GeoObjTest, SlotsAreTakenFromTheTopAndTheThirtyThirdGetsNone) {
  std::vector<TASK*> owners;
  for (int n = 0; n < 33; ++n) owners.push_back(mover(px(10 * n), px(40)));
  for (int n = 0; n < 32; ++n) EXPECT_EQ(GeoObj_set(owners[n], &block_.map), 31 - n);
  EXPECT_EQ(GeoObj_set(owners[32], &block_.map), 255);
  EXPECT_EQ(owners[32]->geoSlot, 255);
  // A second set moves the solid in the slot it has.
  Pos_init(owners[0]->posLink, &Map_frame, 7, 9);
  EXPECT_EQ(GeoObj_set_at(owners[0], &block_.map, 1, -1), 31);
  EXPECT_EQ(Geo_Obj_Table[31].pos.absX, px(8));
  EXPECT_EQ(Geo_Obj_Table[31].pos.absY, px(8));
  EXPECT_EQ(Geo_Obj_Table[31].pos.parent, Pos_ref(&Map_frame));
}

TEST_F(GeoObjTest, AReleasedSlotLingersTwoFrames) {
  TASK* a = mover(px(50), px(50));
  ASSERT_EQ(GeoObj_set(a, &block_.map), 31);
  frameStart();
  EXPECT_EQ(offered(asker_, px(52), px(60), 0, px(-8)), std::vector<int>{31});
  GeoObj_clear(a);
  EXPECT_EQ(a->geoSlot, 255);
  // Gone at once, although its marks of this frame stand.
  EXPECT_TRUE(offered(asker_, px(52), px(60), 0, px(-8)).empty());
  TASK* b = mover(px(50), px(50));
  EXPECT_EQ(GeoObj_set(b, &block_.map), 30);  // 31 is lingering
  GeoObj_clear(b);
  frameStart();
  EXPECT_EQ(Geo_Obj_Table[31].linger, 1);
  EXPECT_EQ(GeoObj_set(b, &block_.map), 29);
  frameStart();
  EXPECT_EQ(Geo_Obj_Table[31].linger, 0);
  TASK* c = mover(px(50), px(50));
  EXPECT_EQ(GeoObj_set(c, &block_.map), 31);
}

TEST_F(GeoObjTest, AKilledOwnerGivesItsSlotBack) {
  TASK* a = mover(px(50), px(50));
  GeoObj_set(a, &block_.map);
  Task_kill(a);
  EXPECT_EQ(Geo_Obj_Table[31].map, nullptr);
  EXPECT_EQ(Geo_Obj_Table[31].linger, 2);
}

TEST_F(GeoObjTest, TheGridNarrowsWhatAMoveIsOffered) {
  struct Case {
    const char* name;
    int32_t solidX, solidY;  // pixels, camera at (0, 0); the block spans 8 by 8 above it
    uint16_t high;
    int32_t x, y, dx, dy;  // the move
    uint8_t layerOpt;
    bool offered;
  } cases[] = {
      {"a move over the solid", 100, 100, 0, px(104), px(120), 0, px(-16), 2, true},
      {"a move far beside it", 100, 100, 0, px(300), px(120), 0, px(-16), 2, false},
      {"a move that sweeps across it", 100, 100, 0, px(40), px(104), px(120), 0, 2, true},
      {"a solid left of -224 is in no column", -240, 100, 0, px(-236), px(104), 0, 0, 2, false},
      {"a move whose box misses the grid", 100, 100, 0, px(-300), px(104), px(-10), 0, 2, false},
      {"the row just below the map counts", 100, 100, 0, px(104), px(93), 0, 0, 2, true},
      {"layer option 0 takes layer-0 maps", 100, 100, 0x0000, px(104), px(120), 0, px(-16), 0, true},
      {"layer option 0 skips layer-1 maps", 100, 100, 0x4000, px(104), px(120), 0, px(-16), 0, false},
      {"option 1 takes layer 1", 100, 100, 0x4000, px(104), px(120), 0, px(-16), 1, true},
      {"options above 2 count as 2", 100, 100, 0x8000, px(104), px(120), 0, px(-16), 9, true},
      {"a layer-3 map is never offered", 100, 100, 0xC000, px(104), px(120), 0, px(-16), 2, false},
  };
  for (const Case& c : cases) {
    GeoObj_reset();
    block_.map.highBits = c.high;
    TASK* owner = mover(px(c.solidX), px(c.solidY));
    GeoObj_set(owner, &block_.map);
    frameStart();
    EXPECT_EQ(!offered(asker_, c.x, c.y, c.dx, c.dy, c.layerOpt).empty(), c.offered) << c.name;
    Task_kill(owner);
  }
  block_.map.highBits = 0;
}

TEST_F(GeoObjTest, AMoverIsNeverOfferedItsOwnSolidNorOneCarriedByIt) {
  TASK* a = mover(px(100), px(100));
  TASK* b = mover(px(100), px(100));
  GeoObj_set(a, &block_.map);  // 31
  GeoObj_set(b, &block_.map);  // 30
  frameStart();
  EXPECT_EQ(offered(asker_, px(104), px(120), 0, px(-16)), (std::vector<int>{31, 30}));
  EXPECT_EQ(offered(a, px(104), px(120), 0, px(-16)), std::vector<int>{30});
  // Solid 30 riding on solid 31: a's move skips both.
  Geo_Obj_Table[30].pos.parent = Pos_ref(&Geo_Obj_Table[31].pos);
  EXPECT_TRUE(offered(a, px(104), px(120), 0, px(-16)).empty());
  EXPECT_EQ(offered(b, px(104), px(120), 0, px(-16)), std::vector<int>{31});
  EXPECT_TRUE(offered(nullptr, px(104), px(120), 0, px(-16)).empty());
}

TEST_F(GeoObjTest, TheMasksCoverWhereTheSolidWasAndWhereItWent) {
  TASK* a = mover(px(0), px(100));
  GeoObj_set(a, &block_.map);
  frameStart();
  Pos_init(a->posLink, &Map_frame, 200, 100);
  GeoObj_set(a, &block_.map);
  // This frame's set adds the new place to the marks of the frame's start.
  EXPECT_FALSE(offered(asker_, px(4), px(104), 0, 0).empty());
  EXPECT_FALSE(offered(asker_, px(204), px(104), 0, 0).empty());
  frameStart();  // rebuilt from the last frame's sweep: 0 to 200
  EXPECT_FALSE(offered(asker_, px(100), px(104), 0, 0).empty());
  GeoObj_set(a, &block_.map);  // at rest at 200 now, set each frame as owners do
  frameStart();
  EXPECT_TRUE(offered(asker_, px(4), px(104), 0, 0).empty());
}

}  // namespace

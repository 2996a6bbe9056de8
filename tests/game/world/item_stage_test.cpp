// Items on the stage's roads: an event table that spawns Item_Task (enemy id
// 0xC8) with an apple and a coin, collected by stub players with their
// scores; and the item a re-entering player drops at the route point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/world/item.h"
#include "game/world/spawn_check.h"
#include "game/world/spawn_work.h"
#include "tests/game/world/item_fixture.h"
#include "tools/mkdisc/lib/eset.h"

namespace {

using world_test::art;
using world_test::ItemTest;
using world_test::kLevel;
using world_test::kOnGround;
using world_test::scoreOf;

// The live items, newest first.
std::vector<TASK*> items() {
  std::vector<TASK*> found;
  for (TASK* t = Object_Parent.next; t->depth > 0; t = t->next)
    if (t->step != Task_idle && t->objectId == kItemEnemyId) found.push_back(t);
  return found;
}

class ItemStageTest : public ItemTest {
 protected:
  void SetUp() override {
    scripts_[2][36] = "wait 2 wait 2 end";  // the pop before a form
    ItemTest::SetUp();
    setLayer(0, art({kLevel}), 0, 0);  // the ground's top at y 8
  }
  // The event table, checked and started as the stage flow does.
  void startTable(const std::string& text) {
    bytes_ = mkdisc::writeEset(text, "items.txt");
    SpawnFault fault{};
    ASSERT_TRUE(Spawn_table_fault(bytes_.data(), static_cast<uint32_t>(bytes_.size()), &fault)) << fault.rule;
    buffer_.assign(kEsetBufferSize, 0);
    std::copy(bytes_.begin(), bytes_.end(), buffer_.begin());
    Spawn_script_set(buffer_.data(), 0);
  }
  std::vector<uint8_t> bytes_, buffer_;
};

TEST_F(ItemStageTest, AnEventTablesApplesAndCoinsFallRestAndAreCollectedWithTheirScores) {
  // Kind, lifetime, flags, appear mode, start type: an apple thrown with the
  // bounce, a coin after its pop animation.
  startTable(
      "wait 0\n"
      "spawn id=0xC8 x=100 y=60 params=52,0,0,0,0\n"
      "spawn id=0xC8 x=200 y=60 params=27,0,0,1,0\n"
      "frames 0\n");
  for (int f = 0; f < 200; ++f) frame();
  const std::vector<TASK*> live = items();
  ASSERT_EQ(live.size(), 2u);
  TASK* coin = live[0];
  TASK* apple = live[1];
  EXPECT_EQ(Item_work(coin)->kind, 27);
  EXPECT_EQ(coin->bankNumber, 3) << "the pop has handed over to the coin's form";
  const uint16_t appleKind = Item_work(apple)->kind;
  EXPECT_TRUE(appleKind == 52 || appleKind == 82) << appleKind;
  for (TASK* t : live) {
    EXPECT_TRUE(t->drawFlags & kOnGround);
    EXPECT_EQ(t->posLink->absY, world_test::px(8));
  }
  EXPECT_EQ(scoreOf(0), 0u) << "no player, no pickup";

  // Player 1 walks up to the apple, then to the coin.
  playerAt(0, static_cast<int16_t>(apple->posLink->absX >> 16), 8);
  frame();
  frame();
  EXPECT_EQ(scoreOf(0), 100u);
  EXPECT_EQ(items().size(), 1u);
  playerAt(0, static_cast<int16_t>(coin->posLink->absX >> 16), 8);
  frame();
  frame();
  EXPECT_EQ(scoreOf(0), 110u);
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(stubs_.popups, 2);
}

TEST_F(ItemStageTest, AReenteringPlayerDropsTheRowsItemAtTheRoutePoint) {
  stages_["Item_Kind_List"] = "31\n";  // item index 0: a medal
  TearDown();
  SetUp();
  struct Case {
    uint16_t scrollFlags;
    uint32_t behaviour;
  };
  for (const Case c : {Case{0, kItemFallMove}, Case{0x1000, kItemStatic}, Case{0x80, kItemFloat}}) {
    SCOPED_TRACE(c.scrollFlags);
    Scroll_state.scrollFlags = c.scrollFlags;
    // The built-in table's row: item index 0 at (96, 256) by the camera; the
    // move and kind come from the current point, the built-in (0, 0) one.
    Route_points_set(0);
    Route_point_init(nullptr);
    Pos_init(Player_Tasks[0].posLink, &Map_frame, 50, 50);
    Route_item_drop(&Player_Tasks[0], 0);
    TASK* drop = Object_Parent.next;
    ASSERT_STREQ(drop->name, "KZ3_Item_Task");
    EXPECT_EQ(drop->posLink->absX >> 16, 96 + Camera_ix());
    EXPECT_EQ(drop->posLink->absY >> 16, 256 + Camera_iy());
    frame();
    ITEM_WORK* w = Item_work(drop);
    EXPECT_EQ(w->kind, 31);
    EXPECT_EQ(w->lifetime, 900);
    EXPECT_EQ(w->behaviour, c.behaviour);
    EXPECT_EQ(drop->bankNumber, 2) << "the pop comes first";
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(drop->bankNumber, 3) << "then the medal's form";
    Task_kill(drop);
  }
  Scroll_state.scrollFlags = 0;
}

}  // namespace

// The debug spawners: stepping through the list while a button is held, the
// spawn's place and parameters, the flag that switches it off, and the two
// targets' selections and drops.
#include "game/world/debug_spawn.h"

#include <gtest/gtest.h>

#include <string>

#include "game/common/wrap.h"
#include "game/core/input.h"
#include "game/core/shared.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/item.h"
#include "game/world/spawn.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::ItemTest;

class SpawnerTest : public ItemTest {
 protected:
  void SetUp() override {
    // Item_Task's enemy id, 0xC8, has kind class 7.
    enemyKinds_ = "{00*200 07 00*34}\n";
    ItemTest::SetUp();
    Debug_flags = 0x40000;
    for (PORT_INPUT& p : Port_input) p = PORT_INPUT{};
    spawner_ = Task_make(&System_Task, world_test::noStep, 0, "AnimeTestTask");
    AnimeTestTask(spawner_);
  }
  void TearDown() override {
    Debug_flags = 0;
    ItemTest::TearDown();
  }
  // One frame of player 2's pad with these held bits.
  void press(uint32_t held) {
    Port_input[1].pressed = held & ~Port_input[1].held;
    Port_input[1].held = held;
    Debug_enemy_step(spawner_);
  }
  TASK* spawner_ = nullptr;
};

TEST_F(SpawnerTest, AHeldButtonStepsOnceThenEverySecondFrameThenEveryFrame) {
  std::vector<int> steps;
  for (int f = 1; f <= 100; ++f) {
    const int16_t before = Debug_spawner.row;
    press(0x20);
    if (Debug_spawner.row != before) steps.push_back(f);
  }
  std::vector<int> want{1};
  for (int f = 17; f <= 89; f += 2) want.push_back(f);
  for (int f = 91; f <= 100; ++f) want.push_back(f);
  EXPECT_EQ(steps, want);
  press(0);
  // Back from row 0 wraps to the last row.
  Debug_spawner.row = 0;
  press(0x10);
  EXPECT_EQ(Debug_spawner.row, kDebugEnemyRows - 1);
  EXPECT_TRUE(world_test::logged("AnimeTestTask: 149 DPlayer_demo03_Task"));
}

TEST_F(SpawnerTest, WithTheFlagClearNothingHappens) {
  Debug_flags = 0;
  const uint16_t before = Task_free_count;
  for (int f = 0; f < 30; ++f) press(0x20 | 0x40);
  EXPECT_EQ(Debug_spawner.row, 0);
  EXPECT_EQ(Debug_spawner.forwardHeld, 0);
  EXPECT_EQ(Task_free_count, before);
}

TEST_F(SpawnerTest, ASpawnStandsInFrontOfPlayerOneWithTheRowsParameters) {
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 200, 50);
  Pos_update(&Player_Tasks[0]);
  struct Case {
    int16_t row;
    bool mirrored;
    int16_t x;
    std::vector<int16_t> params;
  };
  const Case cases[] = {
      {23, false, 328, {1, 0, 0, -1, 0, 0, 0, 0}},
      {1, true, 72, {22, 0, 0, 0, 5, 1, 0}},
      {34, false, 328, {0, 3, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {18, false, 328, {0, 0, 0, 0}},  // no parameters: as the maker left it
  };
  for (const Case& c : cases) {
    Player_Tasks[0].drawFlags = c.mirrored ? 1 : 0;
    Debug_spawner.row = c.row;
    press(0x40);
    press(0);
    TASK* t = Object_Parent.next;
    EXPECT_STREQ(t->name, "tblP->EnemyTask") << c.row;
    Pos_update(t);
    EXPECT_EQ(Int16of(t->posLink->absX), c.x) << c.row;
    EXPECT_EQ(Int16of(t->posLink->absY), 50) << c.row;
    const int16_t* w = reinterpret_cast<const int16_t*>(t->work);
    for (size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(w[i], c.params[i]) << c.row << " word " << i;
    // Item_Task is enemy id 0xC8: the spawn takes it as its kind, and its
    // kind class from the enemy-kind table; other rows' tasks have no id.
    if (c.row == 1) {
      EXPECT_EQ(t->objectId, 0xC8);
      EXPECT_EQ(t->kindClass, 7);
      EXPECT_EQ(Enemy_task_of(0xC8), Item_Task);
    } else {
      EXPECT_EQ(t->kindClass, 0) << c.row;
    }
    Task_kill(t);
  }
  EXPECT_EQ(kz6test::timesLogged("Tk01_Task not built"), 1);
}

TEST_F(SpawnerTest, TheItemTargetDropsItsSelectedItemWhenHit) {
  TASK* target = Task_make(&Object_Parent, ItemTest_Task, 0, "ItemTest_Task");
  Obj_set_pos(target, 150, 80);
  frame();
  EXPECT_TRUE(world_test::logged("ItemTest_Task: 0 DB"));
  Port_input[1].repeat = 0x80;
  frame();
  EXPECT_TRUE(world_test::logged("ItemTest_Task: 78 SP_CAT"));
  Port_input[1].repeat = 0x100;
  frame();
  frame();
  Port_input[1].repeat = 0;
  target->hitStrength = 1;
  frame();
  EXPECT_EQ(target->hitStrength, 0);
  TASK* item = Object_Parent.next;
  ASSERT_STREQ(item->name, "Item_Task");
  EXPECT_EQ(reinterpret_cast<const ITEM_CREATE*>(item->work)->kind, 1);  // row 1, HG, not started yet
}

TEST_F(SpawnerTest, TheBurstTargetPlaysItsSelectedEffect) {
  TASK* target = Task_make(&Object_Parent, RushTestTask, 0, "RushTestTask");
  Obj_set_pos(target, 150, 80);
  frame();
  Port_input[1].repeat = 0x80;
  frame();
  Port_input[1].repeat = 0;
  target->hitStrength = 1;
  frame();
  const Rush_Row* row = Rush_row_get(Rush_row_of_task(target));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->function.one, Effect_Name_Table[179].function);
  int pieces = 0;
  for (int f = 0; f < 12; ++f) {
    frame();
    for (TASK* r : core_test::ringFromHead()) pieces += r->name && std::string(r->name) == "(vfunc)rushP->make_task";
  }
  EXPECT_GT(pieces, 0);
  EXPECT_TRUE(world_test::logged("RushTestTask: 179 EFECT_CHAKUSUI"));
}

}  // namespace

// Item forms on fixture ground: the apple that settles on its first frames
// or rolls to rest, the egg that hatches into a chick that grows into a hen,
// the hen's eggs by generation, and the chick that follows its first toucher.
#include "game/world/item_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/random.h"
#include "game/world/item.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::art;
using world_test::ItemTest;
using world_test::kLevel;
using world_test::kOnGround;
using world_test::scoreOf;

TEST_F(ItemTest, AnAppleSettlingOnItsFirstFramesBecomesKind82ElseItRollsToRest) {
  setLayer(0, art({kLevel}), 0, 0);
  int changed = 0, rested = 0;
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    Rand_init(static_cast<uint16_t>(run + 1));
    TASK* t = item(52, 0, 100, 40);  // thrown with the bounce
    const TaskRef ref = Task_ref(t);
    bool done = false;
    for (int f = 0; f < 500 && !done; ++f) {
      frame();
      ASSERT_TRUE(Task_from(ref)) << f;
      ITEM_WORK* w = Item_work(t);
      if (w->kind == 82) {
        // It stopped where it settled, on one of frames 0-3.
        EXPECT_LE(w->value1, 3);
        EXPECT_TRUE(t->drawFlags & kOnGround);
        EXPECT_EQ(t->posLink->vx, 0);
        ++changed;
        done = true;
      } else if (w->behaviour == kItemFallMove) {
        // At rest: on its end frame 0, as an apple still.
        EXPECT_EQ(w->kind, 52);
        EXPECT_EQ(w->value1, 0);
        EXPECT_TRUE(t->drawFlags & kOnGround);
        ++rested;
        done = true;
      }
    }
    EXPECT_TRUE(done);
    Task_kill(t);
  }
  EXPECT_GT(changed, 0);
  EXPECT_GT(rested, 0);
}

TEST_F(ItemTest, AnEggHatchesIntoAChickThatGrowsIntoAHen) {
  scripts_[3][122] = "wait 2 end";  // the egg's hatching
  scripts_[3][127] = "wait 2 end";  // the chick's growing up
  TearDown();
  SetUp();
  setLayer(0, art({kLevel}), 0, 0);
  TASK* t = item(62, 0, 100, 40);
  const TaskRef ref = Task_ref(t);
  int chickAt = -1, henAt = -1;
  for (int f = 1; f <= 2000 && henAt < 0; ++f) {
    frame();
    ASSERT_TRUE(Task_from(ref)) << f;
    const ITEM_WORK* w = Item_work(t);
    if (chickAt < 0 && w->kind == 64) {
      chickAt = f;
      EXPECT_EQ(w->lifetime, 0xFFFF - 1) << "a chick lives until it grows";
      EXPECT_FALSE(t->drawFlags2 & 8);
    } else if (chickAt > 0 && w->kind == 61) {
      henAt = f;
      EXPECT_EQ(w->lifetime, 600 - 1);
    }
    if (chickAt < 0) {
      EXPECT_EQ(w->kind, 62);
    }
  }
  ASSERT_GT(chickAt, 0);
  ASSERT_GT(henAt, 0);
  // The chick's counter of 600 runs out in its 601st step, whose grow
  // animation (one frame) ends at once.
  EXPECT_EQ(henAt - chickAt, 600);
  EXPECT_EQ(Item_work(t)->generation, 0);
}

TEST_F(ItemTest, HensOfGenerationTwoLayOnlyBadEggs) {
  TASK* hen = item(61, 1);
  frame();
  struct Case {
    uint8_t generation;
    bool anyGood;
  };
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{5, false}}) {
    SCOPED_TRACE(c.generation);
    Item_work(hen)->generation = c.generation;
    int good = 0, bad = 0;
    for (int i = 0; i < 100; ++i) {
      Item_work(hen)->value0 = 3;
      hen->posLink->vx = 0x1000;
      const uint8_t none[1] = {0};
      Anim_call(hen, 43, none, 0, 1);
      TASK* egg = Object_Parent.next;
      ASSERT_STREQ(egg->name, "Item_Task");
      const uint16_t kind = reinterpret_cast<const ITEM_CREATE*>(egg->work)->kind;
      ASSERT_TRUE(kind == 62 || kind == 63) << kind;
      (kind == 62 ? good : bad)++;
      EXPECT_EQ(Item_work(egg)->generation, c.generation + 1);
      // Thrown ahead by (3 * 128 + 512) px/256 on top of the hen's speed; the
      // hen's count goes down for the next egg.
      EXPECT_EQ(egg->posLink->vx, 0x1000 + 896 * 256);
      EXPECT_EQ(Item_work(hen)->value0, 2);
      EXPECT_EQ(Game_Work.animeVars[0], 2);
      Task_kill(egg);
    }
    if (c.anyGood) {
      EXPECT_GT(good, 25);
      EXPECT_GT(bad, 25);
    } else {
      EXPECT_EQ(good, 0);
    }
  }
}

TEST_F(ItemTest, AChickFollowsItsFirstToucherUntilThatPlayerLeavesPlay) {
  setLayer(0, art({kLevel}), 0, 0);
  TASK* chick = item(64, 0, 100, 8);
  for (int f = 0; f < 3; ++f) frame();
  ASSERT_EQ(Item_work(chick)->kind, 64);
  playerAt(0, 100, 8);
  for (int f = 0; f < 6; ++f) frame();
  EXPECT_EQ(Item_work(chick)->followed, Task_ref(&Player_Tasks[0]));
  // No score, no pop-up: a chick is not a prize.
  EXPECT_EQ(scoreOf(0), 0u);
  EXPECT_EQ(stubs_.popups, 0);
  // Player 2 comes too: the chick stays with player 1.
  playerAt(1, 100, 8);
  for (int f = 0; f < 3; ++f) frame();
  EXPECT_EQ(Item_work(chick)->followed, Task_ref(&Player_Tasks[0]));
  // Player 1 leaves play: the chick is free, and player 2 is there to take it.
  Players_in_play_mask &= static_cast<uint8_t>(~1);
  frame();
  frame();
  EXPECT_EQ(Item_work(chick)->followed, Task_ref(&Player_Tasks[1]));
  EXPECT_EQ(scoreOf(1), 0u);
}

}  // namespace

// Items: start types, lifetime and blink, the pickup test, grants, chain and
// pop-ups with stub player services, the bounce, and a few forms.
#include "game/world/item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/world/item_forms.h"
#include "game/world/item_links.h"
#include "game/world/obj_service.h"
#include "glue/kit_sound.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::art;
using world_test::logged;
using world_test::px;
using world_test::setLayer;
using world_test::WorldTest;

using world_test::ItemTest;
using world_test::kLevel;
using world_test::scoreOf;

TEST_F(ItemTest, LifetimeRunsOutThenBlinksThirtySixFrames) {
  struct Case {
    uint16_t lifetime;
    int blinkFrame, endFrame;
  };
  for (const Case c : {Case{0, 600, 636}, Case{1, 1, 37}, Case{50, 50, 86}}) {
    TASK* t = item(31, 1, 100, 100, c.lifetime);  // a static medal
    const TaskRef ref = Task_ref(t);
    int blink = -1, end = -1;
    for (int f = 1; f <= 700 && end < 0; ++f) {
      frame();
      TASK* live = Task_from(ref);
      if (!live)
        end = f;
      else if (blink < 0 && (live->drawFlags2 & 8))
        blink = f;
    }
    EXPECT_EQ(blink, c.blinkFrame) << c.lifetime;
    EXPECT_EQ(end, c.endFrame) << c.lifetime;
  }
}

TEST_F(ItemTest, TheStageEndStartsTheBlinkOnceAndAFloatingItemNeverBlinks) {
  TASK* still = item(31, 1);
  TASK* floating = item(31, 3);
  const TaskRef s = Task_ref(still), fl = Task_ref(floating);
  for (int f = 0; f < 10; ++f) frame();
  Stage_end_set();
  frame();
  ASSERT_TRUE(Task_from(s));
  EXPECT_TRUE(Task_from(s)->drawFlags2 & 8);
  EXPECT_EQ(Item_work(Task_from(s))->lifetime, 36);
  // The latch holds: the blink runs its course once.
  for (int f = 0; f < 35; ++f) frame();
  EXPECT_TRUE(Task_from(s));
  frame();
  EXPECT_FALSE(Task_from(s));
  ASSERT_TRUE(Task_from(fl));
  EXPECT_FALSE(Task_from(fl)->drawFlags2 & 8);
  EXPECT_EQ(Item_work(Task_from(fl))->lifetime, 0);
}

TEST_F(ItemTest, AFreshItemWaitsFiveFramesARestartedOneNone) {
  playerAt(0, 100, 96);
  TASK* t = item(31, 1);
  const TaskRef ref = Task_ref(t);
  int taken = -1;
  for (int f = 1; f <= 10 && taken < 0; ++f) {
    frame();
    if (!Task_from(ref)) taken = f;
  }
  // Five services count the delay down; the sixth finds the player (its
  // previous position is the one of the frame before).
  EXPECT_EQ(taken, 6);
  EXPECT_EQ(scoreOf(0), 500u);

  TASK* r = item(31, 1, 300, 100);
  frame();
  Item_restart(r, 47, 0);  // a jewel, at once takeable
  EXPECT_EQ(Item_work(r)->pickupDelay, 0);
  EXPECT_EQ(Item_work(r)->creator, -1);
}

TEST_F(ItemTest, BothPlayersTouchingTheNearerTakesItATieIsAboutEven) {
  int wins[3] = {};
  for (int run = 0; run < 1000; ++run) {
    Rand_init(static_cast<uint16_t>(run + 1));
    TASK* t = item(31, 1);
    frame();
    t->posLink->prevX = t->posLink->absX;
    t->posLink->prevY = t->posLink->absY;
    Item_Pickup_Box[0] = {92, 90, 16, 32};
    Item_Pickup_Box[1] = {108, 90, 16, 32};  // |92 − 100| = |108 − 100|
    ++wins[Item_touch(t)];
    Task_kill(t);
  }
  EXPECT_EQ(wins[0], 0);
  EXPECT_GT(wins[1], 430);
  EXPECT_GT(wins[2], 430);

  TASK* t = item(31, 1);
  frame();
  t->posLink->prevX = t->posLink->absX;
  t->posLink->prevY = t->posLink->absY;
  Item_Pickup_Box[0] = {90, 90, 16, 32};
  Item_Pickup_Box[1] = {99, 90, 16, 32};
  EXPECT_EQ(Item_touch(t), 2);
  Item_Pickup_Box[1].x = -0x8000;
  EXPECT_EQ(Item_touch(t), 1);
}

TEST_F(ItemTest, APointItemIsTakenInsideTheBoxButNotOnItsLeftOrBottomEdge) {
  TASK* t = item(31, 1, 100, 100);
  frame();
  t->posLink->prevX = t->posLink->absX;
  t->posLink->prevY = t->posLink->absY;
  struct Case {
    HIT_BOX box;
    uint8_t touched;
  };
  for (const Case c : {Case{{90, 90, 20, 20}, 1}, Case{{100, 90, 20, 20}, 0}, Case{{80, 90, 20, 20}, 1},
                       Case{{90, 100, 20, 20}, 0}, Case{{90, 80, 20, 20}, 1}, Case{{79, 90, 20, 20}, 0}})
    EXPECT_EQ(Item_point_touch(t, &c.box), c.touched) << c.box.x << "," << c.box.y;
}

TEST_F(ItemTest, GrantsFallBackToTheScoreAndCoinsChain) {
  // A weapon the player cannot take: 1000 instead.
  Item_grant(0, 1);
  EXPECT_EQ(scoreOf(0), 1000u);
  stubs_.weapon = true;
  Item_grant(0, 1);
  EXPECT_EQ(scoreOf(0), 1000u);
  // Bombs given: the caption, no score.
  stubs_.bombs = true;
  Item_grant(1, 18);
  EXPECT_EQ(stubs_.texts, std::vector<std::string>{"BOMB"});
  EXPECT_EQ(scoreOf(1), 0u);
  // Coins back to back, the timer running.
  uint32_t last = 0;
  std::vector<uint32_t> steps;
  for (int i = 0; i < 12; ++i) {
    Item_grant(1, 27);
    steps.push_back(scoreOf(1) - last);
    last = scoreOf(1);
    Item_frame();
  }
  EXPECT_EQ(steps, (std::vector<uint32_t>{10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 6400, 6400}));
  for (int i = 0; i < 15; ++i) Item_frame();
  Item_grant(1, 27);
  EXPECT_EQ(scoreOf(1) - last, 10u);
  // A refused pop-up still scores and still sounds 36; CHICK scores nothing,
  // makes no pop-up and no sound.
  static std::vector<std::string> heard;
  heard.clear();
  KitSound sound;
  sound.startSfxByName = [](const char* name) {
    heard.push_back(name);
    return 1;
  };
  sound.hasSample = [](const char*) { return true; };
  setKitSound(sound);
  Sound_state_reset();
  Snd_init();
  stubs_.popup = false;
  const int popups = stubs_.popups;
  Item_grant(0, 31);
  EXPECT_EQ(scoreOf(0), 1500u);
  EXPECT_EQ(stubs_.popups, popups + 1);
  EXPECT_EQ(heard, std::vector<std::string>{kSoundFileTable[kFirstEffectEntry + 36]});
  Snd_vsync();
  Item_grant(0, 64);
  EXPECT_EQ(scoreOf(0), 1500u);
  EXPECT_EQ(stubs_.popups, popups + 1);
  EXPECT_EQ(heard.size(), 1u);
  resetKitSound();
  Sound_state_reset();
}

TEST_F(ItemTest, WithoutPlayerServicesNothingIsPickedUpAndEachLogsOnce) {
  Player_services_reset();
  playerAt(0, 100, 96);
  TASK* t = item(31, 1);
  const TaskRef ref = Task_ref(t);
  for (int f = 0; f < 10; ++f) frame();
  EXPECT_TRUE(Task_from(ref));
  EXPECT_EQ(Item_Pickup_Box[0].x, -0x8000);
  Item_grant(0, 1);
  Item_grant(0, 1);
  EXPECT_EQ(scoreOf(0), 2000u);
  EXPECT_EQ(kz6test::timesLogged("Player_give_weapon not built"), 1);
  EXPECT_EQ(kz6test::timesLogged("Player_body_get not built"), 1);
}

TEST_F(ItemTest, InPlayModeOneTheHandgunAndItsBigBrotherBecomeTenBombs) {
  gCoreHooks.Play_mode = [] { return uint32_t{1}; };
  TASK* a = item(1, 1);
  TASK* b = item(12, 1);
  TASK* c = item(2, 1);
  ITEM_CREATE k{};
  k.kind = 1;
  TASK* d = Task_make(&Object_Parent, KZ3_Item_Task, 64, "KZ3_Item_Task");
  *reinterpret_cast<ITEM_CREATE*>(d->work) = k;
  Obj_set_pos(d, 100, 100);
  frame();
  EXPECT_EQ(Item_work(a)->kind, 23);
  EXPECT_EQ(Item_work(b)->kind, 23);
  EXPECT_EQ(Item_work(c)->kind, 2);
  EXPECT_EQ(Item_work(d)->kind, 1);  // the re-entry drop keeps its kind
}

TEST_F(ItemTest, AnUnknownStartTypeEndsTheTaskAndLogsOnce) {
  const uint16_t before = Task_free_count;
  item(31, 6);
  item(31, 9);
  frame();
  EXPECT_EQ(Task_free_count, before);
  // The item made last runs first (a new child goes right behind its parent).
  EXPECT_EQ(kz6test::timesLogged("Item_Task: unknown start type"), 1);
  EXPECT_TRUE(logged("Item_Task: unknown start type 9"));
  // Kind 0 and kinds past 91 end at once too.
  item(0, 1);
  item(200, 1);
  frame();
  EXPECT_EQ(Task_free_count, before);
}

TEST_F(ItemTest, ABounceOnLevelGroundReflectsScalesAndCuts) {
  setLayer(0, art({kLevel}), 0, 0);
  struct Case {
    int32_t vx, vy;
    uint16_t kind;  // its form's factor
    int32_t wantX, wantY;
  };
  // A president (form 29: bounce class 0, factor 64, gravity −0xC000) lands
  // from just above the ground: (vx, −(vy + g)) × 64 / 256, a component of
  // at most 0xBFFF cut, then friction takes vx / 8.
  const Case cases[] = {
      {0x40000, -0x40000, 28, 0x10000 - 0x2000, 0x13000},
      {0x80000, -0x80000, 28, 0x20000 - 0x4000, 0x23000},
      {0x20000, -0x20000, 28, 0, 0},  // (0x8000, 0xB000): both cut
  };
  for (const Case& c : cases) {
    TASK* t = item(c.kind, 0, 100, 10);
    frame();
    Pos_init(t->posLink, &Map_frame, 100, 9);
    t->posLink->vx = c.vx;
    t->posLink->vy = c.vy;
    t->drawFlags &= static_cast<uint8_t>(~0x80);
    Pos_update(t);
    Item_bounce(t);
    EXPECT_EQ(t->posLink->vx, c.wantX) << c.vx << "," << c.vy;
    EXPECT_EQ(t->posLink->vy, c.wantY) << c.vx << "," << c.vy;
    EXPECT_TRUE(t->drawFlags & 0x80);
    Task_kill(t);
  }
}

TEST_F(ItemTest, ARouletteBoxChangesEverySixteenFrames) {
  TASK* t = item(25, 1);
  std::vector<int> changes;
  uint16_t kind = 0;
  frame();
  for (int f = 2; f <= 50; ++f) {
    frame();
    ITEM_WORK* w = Item_work(t);
    EXPECT_GE(w->kind, 1);
    EXPECT_LE(w->kind, 10);
    if (w->roulette % 128 == 0 && f > 2) changes.push_back(f);
    kind = w->kind;
  }
  (void)kind;
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[1] - changes[0], 16);
  EXPECT_EQ(t->objectId, 194);
  EXPECT_TRUE(Item_work(t)->itemFlags & kItemNoZoom);
}

TEST_F(ItemTest, AFloatingRouletteBoxDriftsOnThroughItsChanges) {
  TASK* t = item(25, 3, 200, 150);
  frame();
  int32_t last = t->posLink->absX;
  for (int f = 0; f < 40; ++f) {
    frame();
    EXPECT_LE(std::abs(t->posLink->absX - last), 0x50000) << f;
    last = t->posLink->absX;
  }
}

TEST_F(ItemTest, ATakenWeaponBoxShowsPaletteBTwoFramesAndLeavesAPuff) {
  stubs_.weapon = true;
  TASK* t = item(2, 1);
  const TaskRef ref = Task_ref(t);
  for (int f = 0; f < 5; ++f) frame();
  const uint8_t a = t->slotList[0], b = t->slotList[1];
  EXPECT_EQ(t->palSlot, a);
  playerAt(0, 100, 96);
  frame();  // taken
  ASSERT_TRUE(Task_from(ref));
  EXPECT_EQ(t->palSlot, b);
  bool puff = false;
  for (TASK* r : core_test::ringFromHead()) puff |= r->name && std::string(r->name) == "Erase_Efct_Task";
  EXPECT_TRUE(puff);
  frame();
  EXPECT_TRUE(Task_from(ref));
  frame();
  EXPECT_FALSE(Task_from(ref));
}

TEST_F(ItemTest, ACanChangesOnlyAfter120FramesOnTheGround) {
  scripts_[3][131] = "wait 2 end";  // the can's second animation
  TearDown();
  SetUp();
  setLayer(0, art({kLevel}), 0, 0);
  TASK* floating = item(65, 3, 100, 60);
  TASK* can = item(65, 2, 100, 8);
  const TaskRef f = Task_ref(floating);
  for (int i = 0; i < 119; ++i) frame();
  EXPECT_EQ(Item_work(can)->kind, 65);
  for (int i = 0; i < 6; ++i) frame();
  EXPECT_EQ(Item_work(can)->kind, 86);
  ASSERT_TRUE(Task_from(f));
  EXPECT_EQ(Item_work(Task_from(f))->kind, 65);
}

// Row 41 on a two-piece script: each piece of ten bytes sets variable 2 to
// its number and shows one frame; the loop end after the pieces goes back to
// piece 0, never to the call.
TEST_F(ItemTest, RandomBranchCallGoesOnInARandomPieceAndLoopsOverThePieces) {
  const std::string pad = " nop nop nop nop nop ";
  // lo 0, hi 0: a speed of 0 leaves the animation's own (256).
  scripts_[3][171] = "call 41 0 0 0 2 set8 2 1 wait 2" + pad + "set8 2 2 wait 2" + pad + "next";
  // lo 100, hi 0x0100: a speed from 100 to 255; no pieces, so on past the call.
  scripts_[3][170] = "call 41 100 0 1 0 set8 2 7 hold";
  TearDown();
  SetUp();
  int chosen[2] = {0, 0};
  for (int run = 0; run < 200; ++run) {
    TASK* t = item(81, 1);  // a plain form playing animation 171
    frame();
    const int32_t first = Game_Work.animeVars[2];
    ASSERT_TRUE(first == 1 || first == 2) << first;
    ++chosen[first - 1];
    EXPECT_EQ(t->animeLink->speed, 256);
    EXPECT_EQ(t->animeLink->loopStart, Obj_anime_script(Obj_anime_table(3), 171) + 2 + 10);
    std::vector<int32_t> seen{first};
    for (int f = 0; f < 5; ++f) {
      frame();
      seen.push_back(Game_Work.animeVars[2]);
    }
    const std::vector<int32_t> fromPiece0{1, 2, 1, 2, 1, 2}, fromPiece1{2, 1, 2, 1, 2, 1};
    EXPECT_EQ(seen, first == 1 ? fromPiece0 : fromPiece1);
    Task_kill(t);
  }
  // Rand_range (2) over 200 seeded draws: near half each.
  EXPECT_GT(chosen[0], 70);
  EXPECT_GT(chosen[1], 70);

  int lowest = 256, highest = 0;
  for (int run = 0; run < 200; ++run) {
    ITEM_CREATE c{};
    c.kind = 26;  // KEY, form 25: animation 170 when it is static
    c.startType = 1;
    TASK* t = Item_make(c);
    Game_Work.animeVars[2] = 0;
    frame();
    EXPECT_EQ(Game_Work.animeVars[2], 7);
    lowest = std::min<int>(lowest, t->animeLink->speed);
    highest = std::max<int>(highest, t->animeLink->speed);
    Task_kill(t);
  }
  EXPECT_EQ(lowest >= 100 && highest <= 255 && highest - lowest > 100, true) << lowest << " " << highest;
}

TEST_F(ItemTest, GroundSpeedCallFollowsTheMirror) {
  TASK* t = item(45, 1);
  frame();
  const uint8_t ops[2] = {0x00, 0x01};
  t->drawFlags |= 1;
  Anim_call(t, 45, ops, 2, 1);
  EXPECT_EQ(t->groundSpeed, 0x10000);
  t->drawFlags &= static_cast<uint8_t>(~1);
  Anim_call(t, 45, ops, 2, 1);
  EXPECT_EQ(t->groundSpeed, -0x10000);
}

}  // namespace

// The fleeing soldier: its entries, its run and turns, the pushes on its spot,
// its exit off screen and its way back into the common states.
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

using Tk01FleeTest = Tk01Test;

TEST_F(Tk01FleeTest, TheEntriesStartWithTheirAnimationsAndNeverAct) {
  struct Case {
    TaskFn entry;
    uint32_t anim;
    int16_t speed;
  };
  const Case cases[] = {
      {Tk01_Run_Away, 42, 128},         {Tk01_Run_Away_Plain, 0, 128}, {Tk01_Run_Away_Pause, 14, 256},
      {Tk01_Run_Away_Pause_B, 14, 256}, {Tk01_Run_Away_Rise, 15, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    TASK* t = spawn(c.entry, 100, 8, {0, 0, 77, 0, 0, 0, 0});
    Obj_set(t, kSoldierBank);
    frame();
    EXPECT_EQ(t->anime.number, c.anim);
    EXPECT_EQ(t->anime.speed, c.speed);
    EXPECT_EQ(w(t)->act_wait, 0xffff - 1);  // counted once by the frame end's sensing
    EXPECT_EQ(w(t)->ladder_mode, 2);
    EXPECT_EQ(w(t)->patience, 88);  // 90, counted by the set-up's and the frame end's sensing
    if (c.anim == 42 || c.anim == 0) {
      // 4 to 5 px a frame, positive when mirrored (x below 160 faces +x).
      EXPECT_GE(t->groundSpeed, px(4));
      EXPECT_LT(t->groundSpeed, px(5));
    }
    Task_kill(t);
  }
}

TEST_F(Tk01FleeTest, WithBothPlayersOnOneSideItRunsAwayAndEnds16PixelsOffScreen) {
  playerAt(0, 60, 8);
  playerAt(1, 90, 8);
  TASK* t = spawn(Tk01_Run_Away, 200, 8);
  Obj_set(t, kSoldierBank);
  t->drawFlags = 0;  // set up facing the players: it turns once its spot falls behind
  const TaskRef ref = Task_ref(t);
  int16_t lastX = 0;
  int frames = 0;
  bool turned = false;
  for (; frames < 200 && Task_from(ref); ++frames) {
    frame();
    if (!Task_from(ref)) break;
    lastX = Int16of(t->posLink->absX);
    if (t->groundSpeed > 0) turned = true;
  }
  EXPECT_TRUE(turned);
  EXPECT_FALSE(Task_from(ref));
  // Off screen by its box (x - 8 beyond the right edge, with the test's 16 px
  // margin): its last frame alive is at most at 344.
  EXPECT_GT(lastX, 344 - 6);
  EXPECT_LE(lastX, 344);
}

TEST_F(Tk01FleeTest, WithNoPlayerThePushesComeFromTheCentre) {
  // The point (160, 128) for both: a soldier right of it is pushed right.
  TASK* t = spawn(Tk01_Run_Away, 220, 8);
  Obj_set(t, kSoldierBank);
  frame();
  int32_t v = 0;
  for (int f = 0; f < 6; ++f) {
    frame();
    v = w(t)->spot_v;
  }
  EXPECT_GT(v, 0);
  EXPECT_GT(t->groundSpeed, 0);
}

TEST_F(Tk01FleeTest, AJumpOverAStepLandsInTheCommonStates) {
  setLayer(0, art({row(26, 27).c_str(), row(0, 39).c_str()}), 0, 0);
  TASK* t = spawn(Tk01_Run_Away, 150, 16);
  Obj_set(t, kSoldierBank);
  const std::vector<uint32_t> seen = anims(t, 60);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 42u);
  EXPECT_TRUE(has(seen, 36));                                 // the common jump
  EXPECT_TRUE(has(seen, 31));                                 // its landing
  EXPECT_TRUE(has(seen, 2) || has(seen, 0) || has(seen, 1));  // then stand, advance or stop
}

TEST_F(Tk01FleeTest, StartingInTheAirHighUpItIsThrownUpFirst) {
  setLayer(0, art({row(-1, -1).c_str()}), 0, 0);
  for (int16_t y : {200, 60}) {
    SCOPED_TRACE(y);
    TASK* t = spawn(Tk01_Run_Away, 200, y, {0, 0, 0, 0, 7, 0, 0});
    Obj_set(t, kSoldierBank);
    frame();  // the run sees no ground: the flee air is next
    frame();
    EXPECT_EQ(t->anime.number, 36u);
    if (y > 119) {
      EXPECT_GT(t->posLink->vy, px(7));  // 8.625 less one frame's drift
    } else {
      EXPECT_LT(t->posLink->vy, px(1));
    }
    Task_kill(t);
  }
}

}  // namespace
}  // namespace tk01_test

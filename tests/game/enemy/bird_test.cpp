// The birds (ids 0xb8-0xbb) under a camera at (1000, 0): the take-off
// angles away from the player's side; 0xb9 looks only when an animation
// ends, 0xba every frame; 0xb9's stage-progress mark; the flying bird's
// steady crossing, gliding at once when it starts high; 0xbb off at a hit.
#include "game/enemy_vehicle/bird.h"

#include <algorithm>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

// Positions below are map coordinates, so kCamX + 150 puts a bird 150 pixels right of the camera's
// x.
constexpr int16_t kCamX = 1000;

class BirdTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  // Views the task's work area as a bird's; use it only on tasks spawned as birds.
  static BIRD_WORK* bw(TASK* t) { return Task_work<BIRD_WORK>(t); }
};

TEST_F(BirdTest, ABirdTakesOffUpAndAwayFromThePlayersSide) {
  // Eight seeds on two sides make sixteen take-offs. The angle varies with the seed, so a range is
  // checked, not a value.
  for (uint16_t s = 1; s <= 8; ++s)
    for (const bool playerRight : {true, false}) {
      SCOPED_TRACE(std::to_string(s) + (playerRight ? " right" : " left"));
      seed(s);
      // The bird stands at 150, so the player is 40 pixels to its right or left.
      playerAt(0, static_cast<int16_t>(kCamX + (playerRight ? 190 : 110)), 8);
      TASK* t = spawnId(0xba, kCamX + 150, 8, {0});
      ASSERT_TRUE(until(t, "Bird_take_off", 4));
      // One more frame in the take-off state before the angle and facing are read.
      step();
      const uint8_t angle = static_cast<uint8_t>(bw(t)->angle);
      // Both ranges span 32 values, the leftward one 64 above the rightward: 16 + 64 = 80, 47 + 64
      // = 111.
      if (playerRight) {
        EXPECT_GE(angle, 80);
        EXPECT_LE(angle, 111);
        EXPECT_FALSE(t->drawFlags & 1) << "facing -x";
      } else {
        EXPECT_GE(angle, 16);
        EXPECT_LE(angle, 47);
        EXPECT_TRUE(t->drawFlags & 1);
      }
      run(2);
      EXPECT_GT(t->posLink->vy, 0) << "upwards";
      killAll();
      run(1);
    }
}

TEST_F(BirdTest, TheFirstPerchedBirdLooksWhenAnAnimationEndsTheThirdEveryFrame) {
  struct Row {
    uint16_t id;
    bool atOnce;
  };
  for (const Row& r : {Row{0xb9, false}, Row{0xba, true}}) {
    SCOPED_TRACE(r.id);
    playerOut(0);
    TASK* t = spawnId(r.id, kCamX + 150, 8, {0, 0});
    run(2);
    EXPECT_NE(state(t), "Bird_take_off") << "nobody near";
    playerAt(0, kCamX + 200, 8);
    int frames = 0;
    // Counts frames from the player's arrival. The limit of 40 ends the loop for a bird that never
    // leaves, and the assertion after it then fails.
    while (frames < 40 && state(t) != "Bird_take_off") {
      step();
      ++frames;
    }
    ASSERT_EQ(state(t), "Bird_take_off");
    if (r.atOnce)
      EXPECT_EQ(frames, 1);
    else
      EXPECT_GT(frames, 1) << "not until its perch or hop ends";
    killAll();
    run(1);
  }
  // With nobody near, 0xb9 idles on.
  playerAt(0, kCamX + 300, 8);
  // The player is now 150 pixels away, against 50 in the rows above.
  TASK* t = spawnId(0xb9, kCamX + 150, 8, {0, 0});
  for (int f = 0; f < 200; ++f) {
    step();
    ASSERT_NE(state(t), "Bird_take_off") << f;
  }
}

TEST_F(BirdTest, APerchedBirdWithAMarkTakesOffOnceTheStageHasComeThatFar) {
  playerAt(0, kCamX + 160, 8);
  Game_Work.stageProgress = Px(100);
  // The second word, 6, counts from the progress at the spawn: 100 is already past 6 yet the bird
  // stays, and it leaves at 100 + 6 = 106.
  TASK* t = spawnId(0xb9, kCamX + 150, 8, {1, 6});
  for (int f = 0; f < 60; ++f) {
    step();
    ASSERT_NE(state(t), "Bird_take_off") << "a player beside it changes nothing";
  }
  Game_Work.stageProgress = Px(106);
  ASSERT_TRUE(until(t, "Bird_take_off", 40));
  step();
  EXPECT_TRUE(t->drawFlags & 1) << "side 0: up and to the right";
}

TEST_F(BirdTest, AFlyingBirdCrossesAtItsSpeedAndGlidesAtOnceWhenItStartsHigh) {
  playerOut(0);
  // The first word picks the direction, 1 for +x and 0 for -x. The second is the speed, scaled by
  // 256: 200 becomes a vx of 51200.
  TASK* low = spawnId(0xb8, kCamX + 40, 120, {1, 200});
  TASK* high = spawnId(0xb8, kCamX + 40, 220, {0, 200});
  step();
  EXPECT_EQ(state(high), "Bird_glide");
  EXPECT_EQ(state(low), "Bird_climb");
  bool up = false, down = false;
  for (int f = 0; f < 60; ++f) {
    // Taken before the step, so each frame's vy is compared with the one before it.
    const int32_t vy = low->posLink->vy;
    step();
    EXPECT_EQ(low->posLink->vx, 200 * 256) << f;
    up |= low->posLink->vy > vy;
    down |= low->posLink->vy < vy;
  }
  EXPECT_TRUE(up && down) << "it bobs, climbing and gliding by turns";
  EXPECT_LT(high->posLink->vx, 0) << "facing -x, it flies that way";
}

TEST_F(BirdTest, TheShootableBirdTakesOffTheFrameAfterAHitAwayFromIt) {
  playerOut(0);
  TASK* t = spawnId(0xbb, kCamX + 150, 8, {1});
  run(2);
  EXPECT_EQ(t->drawLayer, 2) << "drawn behind the scenery";
  TASK* a = attacker(kCamX + 180, 8, {-8, 0, 16, 16}, 7, 1, 2, 1000);
  a->attackFlags = 1;
  ASSERT_TRUE(until(t, "Bird_take_off", 4));
  // Read after the hit has landed, so this is what remains of its points: still over 24576.
  EXPECT_GT(t->hitPoints, 0x6000) << "it cannot be killed in practice";
}

}  // namespace
}  // namespace enemy_test

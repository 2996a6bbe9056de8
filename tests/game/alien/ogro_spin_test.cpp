// The Ogro curled, under a camera at (1000, -100) with the floor 108 px up
// the view: the ricochet of a mode-4 Ogro with three bounces in a room
// closed by a wall on its right and the view's top (the top reverses the
// rise only, the wall the run only, the third bounce bursts it, and it
// speeds up only before its first bounce); a corner, which sends it straight
// back; the kill bonus of a ball in flight but for entry kinds 4 and 5; the
// roll that spins down to a rotation of 193-255 before it lands; and a
// bounce count of 0, which wraps: the pounce bounces on and the ricochet
// flies on until killed.
#include "game/alien/ogro.h"
#include "game/core/geo_helpers.h"
#include "tests/game/alien/alien_fixture.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000, kCamY = -100;

class OgroSpinTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, kCamY);
    listRand(std::vector<uint16_t>(24, 1));
    watch([] { listRand(std::vector<uint16_t>(24, 1)); });
  }
  static OGRO_WORK* ow(TASK* t) { return Task_work<OGRO_WORK>(t); }
  // A left-facing Ogro at screen x 200 of mode m, entry kind e, `bounces`
  // in word 6 and a launch angle of 16 at 7 px a frame, its target 40 px
  // ahead.
  TASK* ogro(int16_t m, int16_t e, int16_t bounces, int16_t variant = 0) {
    playerAt(0, kCamX + 160, 8);
    return spawnId(0x79, kCamX + 200, 8, {1, m, e, 0, variant, 0, bounces, 16 << 8, 1792, 64, 100, 32, 0});
  }
  // A wall from the floor up at x 1,264-1,280 (screen x 264).
  static void wallOnTheRight() {
    world_test::setLayerCells(0, 0, 0, 400, 48,
                              [](int c, int r) -> uint16_t { return r == 0 || (c >= 158 && c < 160) ? 5 : 0; });
  }
  bool toFlight(TASK* t) { return until(t, "Ogro_flight", 300); }
};

TEST_F(OgroSpinTest, InAClosedRoomTheTopReversesTheRiseTheWallTheRunAndTheThirdBounceBurstsIt) {
  wallOnTheRight();
  TASK* t = ogro(4, 0, 3);
  ASSERT_TRUE(toFlight(t));
  const int32_t lx = ow(t)->distance, ly = ow(t)->settling;
  ASSERT_GT(lx, 0);
  ASSERT_GT(ly, 0);
  // Before the first bounce it gathers speed by a sixteenth a frame.
  EXPECT_EQ(t->posLink->vx, lx >> 4);
  step();
  EXPECT_EQ(t->posLink->vx, 2 * (lx >> 4));
  struct Bounce {
    int32_t vx, vy;
  };
  std::vector<Bounce> bounces;
  std::vector<int32_t> afterPause;
  bool wasPause = false;
  for (int f = 0; f < 200 && state(t) != "Ogro_death"; ++f) {
    step();
    if (state(t) == "Ogro_pause" && !wasPause) bounces.push_back({ow(t)->distance, ow(t)->settling});
    if (wasPause && state(t) == "Ogro_flight") {
      step();
      afterPause.push_back(t->posLink->vx);
    }
    wasPause = state(t) == "Ogro_pause";
  }
  ASSERT_EQ(bounces.size(), 2u);
  EXPECT_EQ(bounces[0].vx, lx) << "the top: the run kept";
  EXPECT_EQ(bounces[0].vy, -ly) << "the rise reversed";
  EXPECT_EQ(bounces[1].vx, -lx) << "the wall: the run reversed";
  EXPECT_EQ(bounces[1].vy, -ly);
  ASSERT_EQ(afterPause.size(), 2u);
  EXPECT_EQ(afterPause[0], lx) << "full speed at once after a bounce";
  EXPECT_EQ(madeCount("Ogro_Rotate_Bounce_Effect_Task"), 2);
  ASSERT_EQ(state(t), "Ogro_death");
  EXPECT_TRUE(ow(t)->deathKind & 0x04);
  step();
  EXPECT_EQ(state(t), "Ogro_burst");
  run(4);
  EXPECT_EQ(madeCount("Ogro_Death_Parts_Task"), 6);
}

TEST_F(OgroSpinTest, ACornerSendsTheBallStraightBack) {
  // At 45 degrees into the view's top right corner.
  playerAt(0, kCamX + 160, 8);
  TASK* t = spawnId(0x79, kCamX + 200, 8, {1, 4, 0, 0, 0, 0, 3, 32 << 8, 1792, 64, 100, 32, 0});
  ASSERT_TRUE(toFlight(t));
  // Put at full speed near the corner, heading into it.
  int32_t lx = 0, ly = 0;
  Polar_vel(Px(7), 32, &lx, &ly);
  OGRO_WORK* w = ow(t);
  w->launchAngle = 32 << 8;
  w->distance = lx;
  w->settling = ly;
  w->flags |= 0x08;
  Pos_init(t->posLink, &Map_frame, kCamX + 300, kCamY + 228);
  step();
  ASSERT_EQ(state(t), "Ogro_pause");
  EXPECT_EQ(static_cast<uint16_t>(w->launchAngle), (32 + 128) << 8);
  EXPECT_EQ(w->distance, -lx);
  EXPECT_EQ(w->settling, -ly);
}

TEST_F(OgroSpinTest, KillingABallInFlightPaysBonusOneButNotForOgrosThrownIn) {
  for (int16_t entry : {0, 4, 5}) {
    SCOPED_TRACE(entry);
    TASK* t = ogro(4, 0, 9);
    ASSERT_TRUE(toFlight(t));
    ow(t)->entry = entry;
    TASK* a = killAt(t, 1, 2);
    run(3);
    const std::vector<enemy::EnemyEvent> awards = events(enemy::EnemyEvent::kAward);
    if (entry == 0) {
      ASSERT_EQ(awards.size(), 1u);
      EXPECT_EQ(awards[0].a, 2) << "to player 2, who hit it";
      EXPECT_EQ(awards[0].b, 1);
    } else {
      EXPECT_TRUE(awards.empty());
    }
    EXPECT_TRUE(ow(t)->deathKind & 0x08);
    Task_kill(a);
    for (TASK* k : live("Ogro_Task")) Task_kill(k);
    run(1);
    enemy::Enemy_record_start();
  }
}

TEST_F(OgroSpinTest, TheRollSpinsDownOnTheSpotUntilItsRotationIsPast192ThenLands) {
  TASK* t = ogro(4, 1, 3);
  ASSERT_TRUE(until(t, "Ogro_spin_down_roll", 100));
  int stillFrames = 0;
  while (state(t) == "Ogro_spin_down_roll") {
    step();
    if (t->groundSpeed == 0 && state(t) == "Ogro_spin_down_roll") ++stillFrames;
  }
  EXPECT_EQ(state(t), "Ogro_land");
  EXPECT_GE(t->animeLink->rotation, 193);
  EXPECT_GE(stillFrames, 1) << "it turned on once stopped";
}

TEST_F(OgroSpinTest, ABounceCountOfZeroWrapsThePounceBouncesOnAndTheRicochetFliesUntilKilled) {
  TASK* t = ogro(1, 0, 0, 0);
  int bounces = 0;
  std::string last;
  for (int f = 0; f < 600 && alive(Task_ref(t)); ++f) {
    // The view goes with it, its target ahead of it.
    camera(static_cast<int16_t>(mx(t) - 160), kCamY);
    playerAt(0, static_cast<int16_t>(mx(t) - 40), 8);
    step();
    if (state(t) != last && state(t) == "Ogro_bounce") ++bounces;
    last = state(t);
    ASSERT_NE(last, "Ogro_tumble") << "after " << bounces << " bounces";
  }
  EXPECT_GE(bounces, 10);
  for (TASK* k : live("Ogro_Task")) Task_kill(k);
  camera(kCamX, kCamY);
  run(1);
  TASK* r = ogro(4, 0, 0);
  ASSERT_TRUE(toFlight(r));
  int ricochets = 0;
  for (int f = 0; f < 600; ++f) {
    step();
    ASSERT_NE(state(r), "Ogro_death") << "after " << ricochets << " bounces";
    if (state(r) == "Ogro_pause" && last != "Ogro_pause") ++ricochets;
    last = state(r);
  }
  EXPECT_GE(ricochets, 10);
  killAt(r);
  ASSERT_TRUE(until(r, "Ogro_death", 5));
  step();
  EXPECT_EQ(state(r), "Ogro_burst");
}

}  // namespace
}  // namespace alien_test

// The fan-driven missile carrier (id 0x34) under a camera at (1000, 0):
// routes 0-7 as a table of release points and last headings (the rightward
// ones flying their legs); a carrier left of player 1 ends undrawn; a
// hanging missile ends after its carrier; a running missile bursts on its
// first hit while a flying one takes damage; a killed carrier falls with its
// speed.
#include "game/enemy_vehicle/tk33.h"

#include <algorithm>

#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class CarrierTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TK33_WORK* uw(TASK* t) { return Task_work<TK33_WORK>(t); }
  // Words: route, speed index, burst at once (1, 2 random), runner, short
  // ground sense.
  static TASK* carrier(int16_t sx, int16_t y, std::initializer_list<int16_t> words) {
    return spawnId(0x34, static_cast<int16_t>(kCamX + sx), y, words);
  }
};

TEST_F(CarrierTest, EachRouteLetsItsMissileGoAtItsPointAndLeavesOnItsLastHeading) {
  struct Leg {
    uint8_t heading;
    int16_t x, limit;
    bool over;
  };
  // A heading within a quarter turn of +x flies right (to the limit and past
  // it); any other flies left (below it).
  const Leg legs[] = {{0, 79, 80, false},    {0, 80, 80, true},      {224, 159, 160, false}, {224, 160, 160, true},
                      {32, 176, 176, true},  {128, 224, 224, false}, {128, 223, 224, true},  {160, 223, 224, true},
                      {192, 100, 224, true}, {64, 300, 224, false}};
  for (const Leg& l : legs) EXPECT_EQ(Tk33_leg_over(l.heading, l.x, l.limit), l.over) << int{l.heading} << " " << l.x;

  struct Row {
    int16_t route;
    int16_t from;    // screen x
    int16_t lo, hi;  // where the missile goes
    uint8_t last;    // the last heading
  };
  const Row rows[] = {{0, 340, 216, 224, 96}, {1, 340, 216, 224, 112}, {2, 340, 216, 224, 96}, {3, 340, 216, 224, 128},
                      {4, -20, 160, 168, 32}, {5, -20, 144, 152, 32},  {6, -20, 144, 152, 32}, {7, -20, 144, 152, 32}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.route);
    playerOut(0);
    TASK* t = carrier(r.from, 160, {r.route, 0, 0, 0, 0});
    const TaskRef ref = Task_ref(t);
    step();
    ASSERT_GE(runUntil([&] { return !alive(ref) || uw(t)->attached == 0; }, 400), 0);
    ASSERT_TRUE(alive(ref));
    const int16_t at = sx(t);
    EXPECT_GE(at, r.lo);
    EXPECT_LT(at, r.hi);
    run(40);
    if (alive(ref)) {
      EXPECT_EQ(uw(t)->heading, r.last);
    }
    killAll();
    run(2);
  }
}

TEST_F(CarrierTest, ACarrierLeftOfPlayerOneEndsUndrawnWhilePlayerTwoDoesNotCount) {
  playerOut(0);
  playerAt(1, kCamX + 250, 8);
  TASK* kept = carrier(200, 160, {0, 0, 0, 0, 0});
  step();
  EXPECT_TRUE(alive(Task_ref(kept))) << "player 2 to its right ends nothing";
  killAll();
  run(2);
  made_.clear();
  seen_.clear();
  playerAt(0, kCamX + 250, 8);
  TASK* t = carrier(200, 160, {0, 0, 0, 0, 0});
  const TaskRef r = Task_ref(t);
  step();
  EXPECT_FALSE(alive(r));
  EXPECT_EQ(madeCount("Tk33_Fan_Task") + madeCount("Missile_Task"), 0) << "nothing made, nothing drawn";
}

TEST_F(CarrierTest, AHangingMissileEndsAfterItsCarrierAndAReleasedOneLivesOn) {
  playerOut(0);
  for (const bool leaves : {false, true}) {
    SCOPED_TRACE(leaves);
    TASK* t = carrier(340, 160, {3, 0, 0, 0, 0});
    step();
    const std::vector<TASK*> m = live("Missile_Task");
    ASSERT_EQ(m.size(), 1u);
    const TaskRef mr = Task_ref(m[0]);
    if (leaves) {
      // Gone off the view: it leaves the next frame with its message, which
      // ends the fan the frame after; the hanging missile sees it gone.
      t->posLink->x = Px(kCamX - 200);
      run(2);
      EXPECT_FALSE(alive(Task_ref(t)));
      step();
      EXPECT_TRUE(live("Tk33_Fan_Task").empty());
    } else {
      Task_kill(t);
      step();
    }
    EXPECT_FALSE(alive(mr));
    killAll();
    run(2);
  }
  TASK* t = carrier(340, 160, {3, 0, 0, 0, 0});
  step();
  ASSERT_TRUE(runUntil([&] { return uw(t)->attached == 0; }, 400) >= 0);
  run(20);
  Task_kill(t);
  run(2);
  EXPECT_EQ(live("Missile_Task").size(), 1u) << "once let go it flies alone";
}

TEST_F(CarrierTest, ARunningMissileBurstsOnItsFirstHitAFlyingOneTakesDamage) {
  playerOut(0);
  for (const bool runner : {true, false}) {
    SCOPED_TRACE(runner);
    // Let go at this height the runner first senses the ground less than 24
    // px below, so it comes down onto it (it aims 24 px under where it senses
    // it; sensed 24-32 px above the ground it runs on at that height).
    TASK* t = carrier(340, 124, {3, 0, 0, static_cast<int16_t>(runner), 0});
    step();
    ASSERT_TRUE(runUntil([&] { return uw(t)->attached == 0; }, 400) >= 0);
    const std::vector<TASK*> m = live("Missile_Task");
    ASSERT_EQ(m.size(), 1u);
    TASK* missile = m[0];
    const std::string road = runner ? "Tk33_missile_running" : "Tk33_missile_cruise";
    ASSERT_TRUE(until(missile, road, 200)) << state(missile);
    const int16_t hp = missile->hitPoints;
    ASSERT_GT(hp, 1);
    TASK* a =
        attacker(Int16of(missile->posLink->absX), Int16of(missile->posLink->absY), {-16, -16, 32, 40}, 7, 1, 2, 1000);
    const TaskRef r = Task_ref(missile);
    for (int f = 0; f < 4 && alive(r); ++f) {
      a->posLink->x = missile->posLink->absX;
      a->posLink->y = missile->posLink->absY;
      step();
    }
    EXPECT_EQ(Task_work<Attacker>(a)->hits, 1u);
    if (runner) {
      EXPECT_FALSE(alive(r)) << "one point of damage, and it bursts";
    } else {
      ASSERT_TRUE(alive(r));
      EXPECT_EQ(missile->hitPoints, hp - 1);
    }
    killAll();
    run(2);
  }
}

TEST_F(CarrierTest, AKilledCarrierFallsWithItsRouteSpeedAndNoVerticalSpeed) {
  playerOut(0);
  TASK* t = carrier(300, 160, {3, 2, 0, 0, 0});
  run(5);
  attacker(Int16of(t->posLink->absX), Int16of(t->posLink->absY), {-8, -8, 16, 16}, 1, 9999, 2, 1);
  ASSERT_TRUE(until(t, "Tk33_falling", 10));
  // Speed index 2: 4 px a frame, to the left; the first fall frame has
  // added its gravity once.
  EXPECT_EQ(t->posLink->vx, -0x40000);
  EXPECT_EQ(t->posLink->vy, -0x2000);
  const TaskRef r = Task_ref(t);
  ASSERT_GE(runUntil([&] { return !alive(r); }, 200), 0);
  EXPECT_EQ(madeCount("EFECT_BOMB5X7"), 1) << "it burst where it came down";
}

}  // namespace
}  // namespace enemy_test

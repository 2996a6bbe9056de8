// The player jet as scenario rows: boarding and the take-off, flying,
// hovering and being held up near the ground, landing and the rider's jump
// out, the immune frames, the dive and its blast, the downwash and the
// pilot's grenade hand.
#include "game/vehicle/hary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/shared.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/world/obj_service.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::px;

constexpr uint16_t kUp = 1, kDown = 2, kRight = 8, kJump = 0x20, kBomb = 0x40, kAttack = 0x80;

const ATTACK_DEF kShot{{-40, 0, 80, 80}, 13, 28, 1, 1, nullptr};
void shooterStep(TASK* t) {
  Pos_update(t);
  Hit_attack(t, &kShot);
}

class HaryTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    install({{1, {{13, "wait 16 end"}}}, {24, {{195, "wait 20 end"}}}});
    // The ridden jet keeps 16 pixels above the view's foot: the view shows
    // the floor from below.
    Camera_y = -px(40);
  }
  // Player 1 boards a parked jet at x 100 and it takes off: the jet flying.
  TASK* flyingJet() {
    fresh(0, 0);
    p(0)->drawFlags2 = 0;
    w(0)->invuln_timer = 0;
    TASK* t = Task_make(&Object_Parent, Hary_Task, 0, "Hary_Task");
    Pos_init(t->posLink, &Map_frame, 100, 8);
    Pos_update(t);
    t->work[0] = 1;
    frame();
    falling(0, 110, 40);
    for (int f = 0; f < 40 && stepOf(t) != "Hary_flying"; ++f) frame();
    EXPECT_EQ(stepOf(t), "Hary_flying");
    return t;
  }
};

TEST_F(HaryTest, BoardingOpensTheHatchAndTakesOffIntoFlight) {
  fresh(0, 0);
  p(0)->drawFlags2 = 0;
  TASK* t = Task_make(&Object_Parent, Hary_Task, 0, "Hary_Task");
  Pos_init(t->posLink, &Map_frame, 100, 8);
  Pos_update(t);
  t->work[0] = 1;
  frame();
  EXPECT_EQ(stepOf(t), "Hary_parked");
  falling(0, 110, 40);
  std::vector<std::string> seen = run(t, 0, 30);
  seen.resize(3);
  EXPECT_EQ(seen, std::vector<std::string>({"Hary_boarding", "Hary_take_off", "Hary_flying"}));
  EXPECT_TRUE(seated());
  EXPECT_GT(Int16of(t->posLink->absY), 30) << "up in the air";
  EXPECT_GE(Hary_work(t)->stateCode, kJetFlying);
}

TEST_F(HaryTest, LevelForTwoFramesItHoversAndNearTheGroundItIsHeldUp) {
  TASK* t = flyingJet();
  // Still rising from the take-off: level sprites for two frames then hover.
  std::vector<std::string> seen = run(t, 0, 40);
  EXPECT_EQ(seen.back(), "Hary_hovering");
  // Down to the ground; told nothing more, it is held up at 2 px a frame and
  // does not hover until it is 8 pixels up.
  run(t, kDown, 60);
  int16_t last = Int16of(t->posLink->absY);
  for (int f = 0; f < 30; ++f) {
    frame();
    const int16_t y = Int16of(t->posLink->absY);
    if (last - 8 < 8) {
      EXPECT_NE(stepOf(t), "Hary_hovering") << f;
      EXPECT_GE(y, last) << f;
    }
    last = y;
  }
  EXPECT_GE(last - 8, 8);
}

TEST_F(HaryTest, DownOnTheGroundLandsItAndJumpLetsTheRiderOut) {
  TASK* t = flyingJet();
  const std::vector<std::string> seen = run(t, kDown, 80);
  EXPECT_EQ(seen.back(), "Hary_landing");
  EXPECT_TRUE(t->drawFlags & 0x80);
  EXPECT_EQ(Hary_work(t)->stateCode, kJetLanded);
  frame(kDown | kJump);
  EXPECT_EQ(stepOf(t), "Hary_parked");
  frame();
  frame();
  EXPECT_FALSE(seated());
  EXPECT_EQ(step(), "Player_hop") << "exit pose 1: the high hop";
}

TEST_F(HaryTest, HitsTakeNothingForThirtyFramesAfterBoardingAndSixtyTwoAfterAHit) {
  TASK* t = flyingJet();
  // The boarding's 30 frames are partly spent by the take-off.
  while (Hary_work(t)->hitFlash > 0) frame();
  TASK* s = Task_make(&Object_Parent, shooterStep, 0, "shooter");
  Obj_copy_pos(t, s, 0, 0);
  frame();
  frame();
  frame();
  EXPECT_EQ(t->hitPoints, 32) << "one hit of 16";
  EXPECT_GE(Hary_work(t)->hitFlash, 58);
  for (int f = 0; f < 50; ++f) {
    Obj_copy_pos(t, s, 0, 0);
    frame();
  }
  EXPECT_EQ(t->hitPoints, 32) << "immune while it flashes";
  Task_kill(s);
}

TEST_F(HaryTest, TheDiveThrowsThePilotOutFliesTowardPlusXAndBlastsAt221) {
  TASK* t = flyingJet();
  run(t, 0x4, 10);  // flying toward -x first
  EXPECT_LT(t->posLink->vx, 0);
  const TaskRef ref = Task_ref(t);
  frame(kAttack);
  EXPECT_EQ(stepOf(t), "Hary_dive");
  int16_t lastX = Int16of(t->posLink->absX);
  int frames = 0;
  while (Vehicle_linked(ref) && frames < 100) {
    frame();
    if (Vehicle_linked(ref)) {
      EXPECT_GE(Int16of(t->posLink->absX), lastX) << "always toward +x";
      lastX = Int16of(t->posLink->absX);
    }
    ++frames;
  }
  EXPECT_EQ(Vehicle_linked(ref), nullptr) << "blown up";
  EXPECT_GE(lastX - Int16of(Camera_x), 221 - 16);
  EXPECT_EQ(step(), "Player_eject") << "exit pose 4: out with the parachute";
  EXPECT_EQ(alive("EXP_TASK"), 1);
}

TEST_F(HaryTest, OneDownwashAtATimeUnderTheLowJet) {
  TASK* t = flyingJet();
  int most = 0, made = 0;
  for (int f = 0; f < 60; ++f) {
    frame(f < 30 ? kDown : 0);
    most = std::max(most, alive("STORM_EFCT_TASK"));
    if (alive("STORM_EFCT_TASK")) ++made;
  }
  EXPECT_EQ(most, 1);
  EXPECT_GT(made, 0);
  (void)t;
}

TEST_F(HaryTest, LandedThePilotThrowsAGrenadeAndNoSecondWhileTheHandPlays) {
  TASK* t = flyingJet();
  run(t, kDown, 80);
  ASSERT_EQ(stepOf(t), "Hary_landing");
  const uint8_t bombs = w(0)->bombs;
  frame(kDown | kBomb);
  frame(kDown);
  EXPECT_EQ(alive("GRENADE_HAND_TASK"), 1);
  EXPECT_EQ(Hary_work(t)->cooldown, 255);
  EXPECT_EQ(w(0)->bombs, bombs - 1);
  frame(kDown | kBomb);
  frame(kDown);
  EXPECT_EQ(alive("GRENADE_HAND_TASK"), 1) << "no second hand";
  EXPECT_EQ(w(0)->bombs, bombs - 1);
  run(t, kDown, 12);
  EXPECT_EQ(alive("GRENADE_HAND_TASK"), 0);
  EXPECT_EQ(Hary_work(t)->cooldown, 0) << "the hand's end clears the cooldown";
}

TEST_F(HaryTest, FlyingTheBombButtonFiresMissiles) {
  TASK* t = flyingJet();
  const int16_t before = Pchr_ride_record(0)->bombs;
  frame(kBomb);
  frame();
  EXPECT_EQ(alive("MISSILE_TASK"), 1);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, before - 1);
  EXPECT_EQ(Hary_work(t)->cooldown, 31);
  (void)kUp;
  (void)kRight;
}

}  // namespace

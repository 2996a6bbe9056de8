// The upper body on fixture scripts: firing until the arm rests, the knife in
// reach, the sweeps of the held weapons, and the end of an action in the air.
#include "game/player/player_upper.h"

#include <gtest/gtest.h>

#include "game/player/player_states.h"
#include "game/player/player_weapons.h"
#include "tests/game/player/upper_fixture.h"

namespace {

using namespace player;
using player_test::motionOf;

class UpperBody : public player_test::UpperTest {
 protected:
  void SetUp() override {
    UpperTest::SetUp();
    Player_shot_task_set(0, player_test::shotStays);
    Player_shot_task_set(5, player_test::shotStays);
    Player_shot_task_set(19, player_test::shotStays);
    frame(0);  // the upper body takes its stand aim
  }
  // Frames of no input while the upper body acts, and the frame after its
  // end, in which the idle aim takes over (at most `most`).
  static void untilIdle(int most = 12) {
    for (int k = 0; k < most && (routine() == UpperRoutine::Action || routine() == UpperRoutine::Player_substate); ++k)
      frame(0);
  }
};

TEST_F(UpperBody, TheIdleAimFollowsTheLegs) {
  EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
  EXPECT_EQ(upperMotion(), motionOf(kRowStandAim));
  EXPECT_TRUE(w(0)->flags_a & kSubstate);
  frame(kRight);
  EXPECT_EQ(routine(), UpperRoutine::Walk_aim);
  EXPECT_EQ(upperMotion(), motionOf(kRowWalkAim));
  frame(kJump | kRight);
  EXPECT_EQ(routine(), UpperRoutine::Air_aim);
  EXPECT_EQ(upperMotion(), motionOf(kRowAirAimFwd));
  // A crouch (class 0) leaves the upper body idle with nothing to play.
  start(0);
  frame(0);
  frame(kDown);
  EXPECT_EQ(routine(), UpperRoutine::Player_upper_default);
}

TEST_F(UpperBody, InConditionZeroTheShotAfterTheLimitRestsTheArm) {
  // Characters 2 and 3 rest after their seventh shot, the others after their
  // twelfth; the rest clears the counter.
  for (const uint8_t character : {2, 3, 0, 5}) {
    SCOPED_TRACE(static_cast<int>(character));
    start(character);
    frame(0);
    const int limit = Upper_shot_limit(character);
    for (int shot = 1; shot <= limit + 1; ++shot) {
      frame(kFire);
      EXPECT_EQ(routine(), UpperRoutine::Action);
      EXPECT_EQ(upperMotion(), motionOf(65));
      untilIdle();
      if (shot <= limit) {
        ASSERT_EQ(routine(), UpperRoutine::Stand_aim) << shot;
        EXPECT_EQ(w(0)->shot_count, shot);
      }
    }
    EXPECT_EQ(routine(), UpperRoutine::Rest);
    EXPECT_EQ(upperMotion(), kMotionArmRest);
    EXPECT_EQ(w(0)->shot_count, 0);
    for (int k = 0; k < 4; ++k) frame(0);
    EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
  }
  // Condition 1 (a weapon of class 1) keeps firing.
  start(2);
  arm(5, 100);
  w(0)->condition = w(0)->next_condition = 1;
  frame(0);
  for (int shot = 0; shot < 8; ++shot) {
    frame(kFire);
    for (int k = 0; k < 12 && routine() != UpperRoutine::Stand_aim; ++k) frame(0);
  }
  EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
  EXPECT_EQ(w(0)->shot_count, 8);
}

TEST_F(UpperBody, AnEnemyInReachTakesTheKnifeExceptWithWeaponNineteen) {
  // The modifier counts as an enemy in reach; the knife rows alternate 51,
  // 50; weapon 19's own fire row is the knife row 50 and does not alternate.
  struct Case {
    uint8_t weapon;
    uint16_t held;
    uint32_t rows[3];
  } cases[] = {
      {0, kModifier, {51, 50, 51}},
      {19, kModifier, {50, 50, 50}},
      {0, 0, {65, 65, 65}},
      {2, kModifier, {51, 50, 51}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.weapon));
    start(0);
    arm(c.weapon, 10);
    frame(0);
    for (uint32_t row : c.rows) {
      frame(kFire | c.held);
      EXPECT_EQ(upperMotion(), motionOf(row));
      EXPECT_EQ(w(0)->upper_state, 0);
      untilIdle();
      frame(0);
    }
  }
}

TEST_F(UpperBody, HeldWeaponsSweepTheAimWithUpAndDown) {
  arm(5, 100);
  frame(kFire);
  EXPECT_EQ(routine(), UpperRoutine::Sweep);
  EXPECT_EQ(upperMotion(), motionOf(66));
  // Up sweeps up; a fire pressed meanwhile fires on, aimed up, at the row's
  // end; releasing up sweeps back to level.
  frame(kUp);
  EXPECT_EQ(routine(), UpperRoutine::Sweep_row);
  EXPECT_EQ(upperMotion(), motionOf(83));
  EXPECT_EQ(w(0)->upper_state, 1);
  frame(kUp | kFire);
  for (int k = 0; k < 4 && upperMotion() == motionOf(83); ++k) frame(kUp);
  EXPECT_EQ(upperMotion(), motionOf(72));
  EXPECT_EQ(routine(), UpperRoutine::Sweep);
  frame(0);
  EXPECT_EQ(upperMotion(), motionOf(85));
  EXPECT_EQ(w(0)->upper_state, 0);
  // In the air (where down does not crouch) down sweeps down, and back.
  start(0);
  arm(5, 100);
  frame(0);
  frame(kJump);
  frame(kFire);
  ASSERT_EQ(routine(), UpperRoutine::Sweep);
  frame(kDown);
  EXPECT_EQ(upperMotion(), motionOf(84));
  EXPECT_EQ(w(0)->upper_state, -1);
  frame(kDown | kFire);
  for (int k = 0; k < 4 && upperMotion() == motionOf(84); ++k) frame(kDown);
  EXPECT_EQ(upperMotion(), motionOf(78));
  frame(0);
  EXPECT_EQ(upperMotion(), motionOf(86));
  EXPECT_EQ(w(0)->upper_state, 0);
  // The beam weapons sweep through their own rows.
  start(0);
  arm(6, 100);
  frame(0);
  frame(kFire);
  EXPECT_EQ(routine(), UpperRoutine::Beam);
  EXPECT_EQ(upperMotion(), motionOf(69));
  frame(kUp);
  EXPECT_EQ(upperMotion(), motionOf(87));
}

TEST_F(UpperBody, AnEmptyWeaponOrASwitchEndsASweepAtOnce) {
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    start(0);
    arm(5, 100);
    frame(0);
    frame(kFire);
    ASSERT_EQ(routine(), UpperRoutine::Sweep);
    if (empty) w(0)->ammo = 0;
    frame(empty ? 0 : kWeaponSwitch);
    EXPECT_EQ(routine(), UpperRoutine::Player_substate);
    EXPECT_EQ(upperMotion(), motionOf(66));  // not stepped on
    frame(0);
    EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
    EXPECT_EQ(upperMotion(), motionOf(kRowStandAim));
  }
}

TEST_F(UpperBody, AnActionInTheAirEndsInTheStandingAim) {
  // Class 3 (a vertical jump) and 4 (a forward jump) become 1 at the end.
  for (const uint16_t jump : {uint16_t{kJump}, uint16_t{kJump | kRight}}) {
    SCOPED_TRACE(jump);
    start(0);
    frame(0);
    frame(jump);
    ASSERT_EQ(routine(), UpperRoutine::Air_aim);
    const uint8_t legs = w(0)->body_class;
    frame(kFire);
    EXPECT_EQ(routine(), UpperRoutine::Action);
    EXPECT_EQ(w(0)->body_class, legs);
    untilIdle();
    EXPECT_FALSE(p(0)->drawFlags & kGrounded);
    EXPECT_EQ(w(0)->body_class, 1);
    EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
    EXPECT_EQ(upperMotion(), motionOf(kRowStandAim));
  }
}

TEST_F(UpperBody, ThrowAndAimChanges) {
  // Grenade throws through row 52 and cuts short like fire; up and down
  // change the aim through their rows, back to the level aim at the end.
  frame(kGrenade);
  EXPECT_EQ(routine(), UpperRoutine::Action);
  EXPECT_EQ(upperMotion(), motionOf(kRowThrow));
  EXPECT_EQ(w(0)->turn_mode, 2);
  for (int k = 0; k < 5; ++k) frame(0);
  EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
  frame(kUp);
  EXPECT_EQ(upperMotion(), motionOf(kRowAimUp));
  EXPECT_EQ(w(0)->upper_state, 1);
  for (int k = 0; k < 4; ++k) frame(kUp);
  EXPECT_EQ(upperMotion(), motionOf(kRowHoldUp));
  frame(0);
  EXPECT_EQ(upperMotion(), motionOf(kRowUpToLevel));
  EXPECT_EQ(w(0)->upper_state, 0);
}

TEST_F(UpperBody, TheSwitchPoseClearsTheShotCounter) {
  w(0)->shot_count = 5;
  w(0)->upper_routine = UpperRoutine::Player_switch_pose;
  frame(0);
  EXPECT_EQ(routine(), UpperRoutine::Switch_pose);
  EXPECT_EQ(upperMotion(), kMotionSwitchPose);
  EXPECT_EQ(w(0)->shot_count, 0);
  for (int k = 0; k < 4; ++k) frame(0);
  EXPECT_EQ(routine(), UpperRoutine::Stand_aim);
}

}  // namespace

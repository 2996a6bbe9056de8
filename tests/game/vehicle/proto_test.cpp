// The walker as scenario rows: a player boards it, the rider's pad walks,
// turns, jumps and fires it frame by frame, and, abandoned, it charges until
// something ends the charge.
#include "game/vehicle/proto.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_entry_kinds.h"
#include "game/vehicle/ride.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

constexpr uint16_t kRight = 0x8, kLeft = 0x4, kDown = 0x2, kFire = 0x10, kJump = 0x20, kBomb = 0x40;
constexpr uint16_t kAttack = 0x80;

// Bank 73's scripts: standing poses hold the gun at (12, 40), crouched ones
// at 20 (the low stance); the turn, the crouches, the stand-ups, the jump's
// crouch and the landings end after 4 frames (speed 512); the cannon pose
// fires at once.
std::map<int, std::string> walkerScripts() {
  const std::string up = "set8 0 12 set8 1 40 ";
  const std::string low = "set8 0 12 set8 1 20 ";
  return {
      {1, up + "hold"},
      {2, up + "hold"},
      {3, up + "hold"},
      {4, up + "wait 16 end"},
      {5, low + "wait 16 end"},
      {6, up + "hold"},
      {7, up + "hold"},
      {8, up + "wait 16 end"},
      {10, low + "wait 16 end"},
      {11, low + "hold"},
      {12, up + "wait 16 end"},
      {13, up + "wait 16 end"},
      {14, up + "call 28 wait 16 end"},
      {17, "wait 16 end"},
      {18, "wait 16 end"},
  };
}

// Something of the enemies' side that registers its damage box every frame.
const HIT_DEF kTargetBody{6, 4, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
void targetStep(TASK* t) {
  Pos_update(t);
  t->hitDef = &kTargetBody;
  Hit_regist(t);
}

class ProtoTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::map<int, std::map<int, std::string>> extra = {{73, walkerScripts()}};
    for (int bank = 45; bank <= 50; ++bank) extra[bank] = {};
    install(extra);
    Scroll_state.extentLowX = Scroll_state.extentLowY = 0;
    Scroll_state.extentHighX = 2000;
    Scroll_state.extentHighY = 1000;
  }
  void TearDown() override {
    Saved_ride[0] = Saved_ride[1] = RIDE_STATUS{};
    VehicleTest::TearDown();
  }
  // Player 1 boards a walker at x and stands it up, idle.
  TASK* boarded(int16_t x0 = 200) {
    TASK* t = placed(Proto_Task, x0, "Proto_Task", kProtoId);
    frame();
    falling(0, x0, 40);
    for (int f = 0; f < 20 && stepOf(t) != "Proto_crouched"; ++f) frame();
    EXPECT_EQ(stepOf(t), "Proto_crouched");
    EXPECT_TRUE(seated());
    run(t, 0, 8);
    EXPECT_EQ(stepOf(t), "Proto_idle");
    return t;
  }
};

TEST_F(ProtoTest, AgainstItsFacingItWalksBackwardsFiringElseItTurnsItsBody) {
  TASK* t = boarded();
  EXPECT_EQ(run(t, kRight, 4), (std::vector<std::string>{"Proto_walk"}));
  EXPECT_EQ(t->posLink->vx, px(3));
  run(t, 0, 2);
  // Fire held: backwards, the facing kept.
  EXPECT_EQ(run(t, kLeft | kFire, 4), (std::vector<std::string>{"Proto_walk_back"}));
  EXPECT_EQ(t->posLink->vx, -px(3));
  EXPECT_EQ(Proto_work(t)->pose, 2);
  EXPECT_FALSE(t->drawFlags & 1);
}

TEST_F(ProtoTest, TheBodyTurnHidesTheGunThenAsksItUpOrDownByItsHalf) {
  struct Case {
    uint16_t gunAngle;  // before the turn
    int8_t asked;
    const char* drawn;
  } cases[] = {{40, 4, "up"}, {200, 12, "down"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    SetUp();
    TASK* t = boarded();
    run(t, 0, 2);
    Pchr_ride_record(0)->gunAngle = c.gunAngle;
    frame(kLeft);
    EXPECT_EQ(stepOf(t), "Proto_turn");
    EXPECT_EQ(alive("VALCAN_TURN_DRAW_TASK"), 1);
    frame(kLeft);
    EXPECT_EQ(Proto_work(t)->head.gun.mode, kGunHidden);
    for (int f = 0; f < 8 && stepOf(t) == "Proto_turn"; ++f) frame();
    EXPECT_NE(stepOf(t), "Proto_turn");
    EXPECT_TRUE(t->drawFlags & 1) << "it faces left";
    EXPECT_EQ(Proto_work(t)->turnLow, c.gunAngle > 128 ? 1 : 0);
    // The gun takes the request in its next step.
    EXPECT_TRUE(Proto_work(t)->head.gun.angle == c.asked || Proto_work(t)->head.gun.angle == -1);
    frame();
    EXPECT_EQ(alive("VALCAN_TURN_DRAW_TASK"), 0);
    TearDown();
  }
  SetUp();
}

TEST_F(ProtoTest, AStandingJumpCrouchesFirstAMovingOneTakesOffAtOnceBothLandWhereTheyLeft) {
  struct Case {
    const char* name;
    uint16_t held;
    std::vector<std::string> first;
  } cases[] = {
      {"standing", 0, {"Proto_jump_crouch"}},
      {"walking", kRight, {"Proto_jump"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded();
    if (c.held) run(t, c.held, 3);
    frame(static_cast<uint16_t>(c.held | kJump));
    EXPECT_EQ(std::vector<std::string>{stepOf(t)}, c.first);
    if (c.first[0] == "Proto_jump_crouch") {
      EXPECT_EQ(Proto_work(t)->pose, 4);
    }
    const std::vector<std::string> seen = run(t, c.held, 120);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Proto_jump"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Proto_landing"), seen.end());
    // The 11 px the body rides higher in the air are given back on landing.
    EXPECT_EQ(t->posLink->y, px(8));
    TearDown();
  }
  SetUp();
}

TEST_F(ProtoTest, TheCannonPlaysItsPoseOnTheGroundFiresAtOnceInTheAirAndHardShellsForKind5) {
  struct Case {
    const char* name;
    bool air;
    uint8_t bombKind;
    const char* shell;
  } cases[] = {
      {"on the ground", false, 4, "PTNK_SHELL_TASK"},
      {"in the air", true, 4, "PTNK_SHELL_TASK"},
      {"hard shells", false, 5, "PTNK_HARD_SHELL_TASK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded();
    Pchr_ride_record(0)->bombKind = c.bombKind;
    if (c.air) {
      run(t, kRight, 2);
      frame(kRight | kJump);
      run(t, kRight, 3);
      ASSERT_EQ(stepOf(t), "Proto_jump");
    }
    const int16_t bombs = Pchr_ride_record(0)->bombs;
    frame(static_cast<uint16_t>((c.air ? kRight : 0) | kBomb));
    EXPECT_EQ(stepOf(t), c.air ? "Proto_jump" : "Proto_cannon");
    if (!c.air) {
      EXPECT_EQ(Proto_work(t)->pose, 14);
    }
    frame(c.air ? kRight : 0);
    EXPECT_EQ(alive(c.shell), 1);
    EXPECT_EQ(Pchr_ride_record(0)->bombs, bombs - 1);
    EXPECT_GE(Proto_work(t)->cooldown, 24 - 2);
    EXPECT_LE(Proto_work(t)->cooldown, 24);
    TearDown();
  }
  SetUp();
}

TEST_F(ProtoTest, TheChargeBlowsUpAtAWallATargetOrOffScreen) {
  struct Case {
    const char* name;
    bool wall, target;
    int16_t cameraX;
  } cases[] = {
      {"a wall", true, false, 100},
      {"a target", false, true, 100},
      {"off screen", false, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.wall) {
      std::string wall, floor;
      for (int c2 = 0; c2 < 60; ++c2) {
        wall += c2 >= 36 && c2 < 38 ? "## " : ".. ";
        floor += "## ";
      }
      const char* w = wall.c_str();
      world_test::setLayer(0, art({w, w, w, w, w, w, w, w, w, w, floor.c_str()}), 0, 0);
    }
    TASK* t = boarded();
    Camera_x = px(c.cameraX);
    if (c.target) placed(targetStep, 260, "target", 0);
    frame(kAttack);
    EXPECT_EQ(stepOf(t), "Proto_charge");
    EXPECT_FALSE(seated());
    int x = 0;
    for (int f = 0; f < 100 && live(t); ++f) {
      x = Int16of(t->posLink->absX);
      frame();
    }
    EXPECT_FALSE(live(t));
    EXPECT_EQ(alive("PPRT_EXP_TASK"), 1);
    // Where it blew up: at the wall, at the target, past the screen's edge.
    const int until = c.wall ? 288 : c.target ? 260 : 100 + 320;
    EXPECT_LE(x, until);
    EXPECT_GE(x, until - 48);
    TearDown();
  }
  SetUp();
}

}  // namespace

namespace {

// A player entering the area on a walker: it seats him at once with his
// saved bombs and stands idle; a rider it cannot seat leaves no walker.
TEST_F(ProtoTest, TheRiddenFormSeatsItsPlayerAtOnceWithHisBombsOrEnds) {
  struct Case {
    const char* name;
    bool riderDead;
  } cases[] = {{"seated", false}, {"the rider dead", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    RIDE_STATUS s{};
    s.kind = kProtoRideKind;
    s.bombs = 7;
    s.bombKind = 5;
    // What the player kept from the last area.
    Saved_ride[0] = s;
    if (c.riderDead) p(0)->drawFlags2 |= 0x80;
    Pos_init(p(0)->posLink, &Map_frame, 200, 8);
    Pos_update(p(0));
    ASSERT_EQ(player::Player_entry_vehicle(p(0), kProtoRideKind), 255);
    TASK* t = Object_Parent.next;
    while (t && t->step != Proto_ride_Task) t = t->next;
    ASSERT_NE(t, nullptr);
    if (!c.riderDead) player::Player_entry_seat(p(0));
    frame();
    if (c.riderDead) {
      EXPECT_FALSE(live(t));
    } else {
      // Made in the air by the entry, it lands first.
      for (int f = 0; f < 10 && stepOf(t) != "Proto_idle"; ++f) frame();
      EXPECT_EQ(stepOf(t), "Proto_idle");
      EXPECT_TRUE(seated());
      EXPECT_EQ(Proto_work(t)->head.bombs, 7);
      EXPECT_EQ(Proto_work(t)->head.bombKind, 5);
      EXPECT_EQ(Pchr_ride_record(0)->kind, kProtoRideKind);
      EXPECT_EQ(t->objectId, kProtoId);
    }
    TearDown();
  }
  SetUp();
}

}  // namespace

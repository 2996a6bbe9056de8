// The riding donkey and its cannon cart as scenario rows: a player boards
// the donkey, the rider's pad drives it frame by frame, and the donkey backs
// into the cart, fires its cannon, lets it loose and charges off alone.
#include "game/vehicle/ass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/rover.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using kz6test::timesLogged;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

constexpr uint16_t kRight = 0x8, kLeft = 0x4, kDown = 0x2, kJump = 0x20, kBomb = 0x40, kAttack = 0x80;

// Bank 74's scripts: the donkey stands with its gun at (10, 30) and its
// hitch point 20 px behind it; crouched poses lower the gun to 10 (the low
// stance); the parking, the standing up and the landing end after 4 frames,
// the turn after 20.
// The cart's cannon sits at (4, 30), its pole's pivot 26 px ahead; the
// firing animation shoots at once and ends after 4 frames.
std::map<int, std::string> donkeyScripts() {
  const std::string up = "set8 0 10 set8 1 30 set8 6 -20 set8 7 16 ";
  const std::string low = "set8 0 10 set8 1 10 set8 6 -20 set8 7 16 ";
  const std::string cart = "set8 4 4 set8 5 30 set8 6 26 set8 7 16 ";
  std::map<int, std::string> s = {
      {1, up + "hold"},           {2, up + "wait 40 end"}, {3, up + "hold"},         {27, up + "wait 8 end"},
      {4, low + "wait 8 end"},    {5, low + "hold"},       {28, low + "wait 8 end"}, {29, up + "hold"},
      {8, cart + "hold"},         {9, cart + "hold"},      {10, cart + "hold"},      {11, cart + "wait 8 end"},
      {20, "call 33 wait 8 end"}, {23, "wait 8 end"},      {24, "wait 8 end"},
  };
  return s;
}

// An enemy's shot over the donkey, every frame while it lives.
const ATTACK_DEF kShot{{-40, 0, 80, 60}, 13, 28, 1, 1, nullptr};
void shooterStep(TASK* t) {
  Pos_update(t);
  Hit_attack(t, &kShot);
}

class AssTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::map<int, std::map<int, std::string>> extra = {{74, donkeyScripts()}};
    for (int bank = 51; bank <= 56; ++bank) extra[bank] = {};
    install(extra);
    Scroll_state.extentLowX = Scroll_state.extentLowY = 0;
    Scroll_state.extentHighX = 480;
    Scroll_state.extentHighY = 1000;
    Ass_reset_reports();
  }
  // Player 1 (the character) boards a donkey at x; it crouches, then stands.
  TASK* boarded(int16_t x0 = 200, uint8_t character = 0) {
    fresh(0, character);
    p(0)->drawFlags2 = 0;
    w(0)->invuln_timer = 0;
    TASK* t = placed(Ass_Task, x0, "Ass_Task", 0x07);
    frame();
    falling(0, x0, 40);
    for (int f = 0; f < 20 && stepOf(t) != "Ass_crouched"; ++f) frame();
    EXPECT_EQ(stepOf(t), "Ass_crouched");
    EXPECT_TRUE(seated());
    return t;
  }
  // The grenade button pressed every other frame.
  void tapBomb(int frames, uint16_t held = 0) {
    for (int f = 0; f < frames; ++f) frame(static_cast<uint16_t>(held | (f % 2 ? 0 : kBomb)));
  }
  static void end(TASK* t) {
    Task_kill_children(t);
    Task_kill(t);
  }
  // A donkey hitched to a cart behind it, idle.
  TASK* hitched(TASK** cart) {
    *cart = placed(Rover_Task, 100, "Rover_Task", kRoverId);
    TASK* ass = boarded(170);
    run(ass, 0, 8);
    EXPECT_EQ(stepOf(ass), "Ass_idle");
    // Backing into the cart before its turn is over.
    for (int f = 0; f < 20 && stepOf(ass) != "Ass_hitching"; ++f) frame(kLeft);
    EXPECT_EQ(stepOf(ass), "Ass_hitching");
    EXPECT_FALSE(ass->drawFlags & 1);
    run(ass, 0, 30);
    EXPECT_EQ(stepOf(ass), "Ass_idle");
    EXPECT_TRUE(Ass_work(ass)->flags & kHitched);
    return ass;
  }
};

TEST_F(AssTest, ARiderFallingInBoardsCrouchedStandsUpAndHopsOffWithDownAndJump) {
  TASK* t = boarded();
  EXPECT_EQ(Pchr_ride_record(0)->kind, kAssRideKind);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, 10);
  // Down held keeps it crouched; released, it stands up and idles.
  EXPECT_EQ(run(t, kDown, 6), (std::vector<std::string>{"Ass_crouched"}));
  EXPECT_EQ(run(t, 0, 8), (std::vector<std::string>{"Ass_standing_up", "Ass_idle"}));
  run(t, kDown, 4);
  ASSERT_EQ(stepOf(t), "Ass_crouched");
  EXPECT_EQ(Ass_work(t)->low, 1);
  // Down and jump together: the rider hops off, the donkey parks and takes
  // him again as he falls back in.
  run(t, kDown | kJump, 2);
  EXPECT_EQ(stepOf(t), "Ass_parked");
  EXPECT_FALSE(seated());
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_EQ(stepOf(t), "Ass_parked");
  falling(0, 200, 40);
  for (int f = 0; f < 20 && !seated(); ++f) frame();
  EXPECT_TRUE(seated());
  EXPECT_EQ(stepOf(t), "Ass_crouched");
}

TEST_F(AssTest, AHitThrowsTheRiderOffOnlyAfterTheBoardingProtection) {
  struct Case {
    const char* name;
    int after;        // frames from boarding to the shot
    int16_t riderHp;  // the rider's task's hit points
    bool thrown;
    uint8_t exitPose;
  } cases[] = {
      {"within the 30 frames", 10, 1, false, 0},
      {"later, a rider with hit points", 40, 1, true, 7},
      {"later, a rider without", 40, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded(200, 4);
    run(t, kDown, c.after);
    p(0)->hitPoints = c.riderHp;
    TASK* shooter = placed(shooterStep, 200, "shooter", 0);
    for (int f = 0; f < 4; ++f) frame(kDown);
    end(shooter);
    EXPECT_EQ(stepOf(t) == "Ass_parked", c.thrown);
    if (c.thrown) {
      EXPECT_EQ(Pchr_ride_record(0)->exitPose, c.exitPose);
    }
    EXPECT_EQ(t->hitPoints, 0);
    TearDown();
  }
  SetUp();
}

TEST_F(AssTest, DrivingBacksTheOtherWayAndAJumpLandsIdle) {
  TASK* t = boarded();
  run(t, 0, 8);
  run(t, kRight, 4);
  EXPECT_EQ(t->posLink->vx, px(2));
  EXPECT_EQ(Ass_work(t)->pose, 1);
  // Pressed left, it backs: the turning pose, its facing kept.
  run(t, kLeft, 4);
  EXPECT_EQ(t->posLink->vx, -px(2));
  EXPECT_EQ(Ass_work(t)->pose, 2);
  EXPECT_FALSE(t->drawFlags & 1);
  // The turn's end: it faces left and drives on forward.
  run(t, kLeft, 20);
  EXPECT_TRUE(t->drawFlags & 1);
  EXPECT_EQ(Ass_work(t)->pose, 1);
  EXPECT_EQ(t->posLink->vx, -px(2));
  const std::vector<std::string> seen = run(t, kJump, 80);
  EXPECT_EQ(seen, (std::vector<std::string>{"Ass_jump", "Ass_landing", "Ass_idle"}));
}

TEST_F(AssTest, AbandonedItChargesTurningAtEachWallUntilOutOfTheStage) {
  // Walls at x 96-112 and 320-336; the stage ends at 480.
  std::string wall, floor;
  for (int c = 0; c < 60; ++c) {
    wall += (c >= 12 && c < 14) || (c >= 40 && c < 42) ? "## " : ".. ";
    floor += "## ";
  }
  const char* w = wall.c_str();
  world_test::setLayer(0, art({w, w, w, w, w, w, w, w, w, w, floor.c_str()}), 0, 0);
  TASK* t = boarded(200);
  run(t, 0, 8);
  run(t, kAttack, 1);
  EXPECT_EQ(stepOf(t), "Ass_runaway");
  EXPECT_FALSE(seated());
  int turns = 0;
  for (int f = 0; f < 200; ++f) {
    const uint8_t facing = t->drawFlags & 1;
    frame();
    if ((t->drawFlags & 1) != facing) ++turns;
  }
  EXPECT_GE(turns, 3);
  EXPECT_TRUE(live(t));
  // Without the far wall it runs out and ends.
  floor.clear();
  for (int c = 0; c < 60; ++c) floor += "## ";
  const char* f0 = floor.c_str();
  world_test::setLayer(0, art({f0}), 0, 0);
  for (int f = 0; f < 300 && live(t); ++f) frame();
  EXPECT_FALSE(live(t));
}

TEST_F(AssTest, HitchedTheGrenadeButtonFiresTheCartsCannonEvery24FramesWhileBombsLast) {
  TASK* cart = nullptr;
  hitched(&cart);
  Pchr_ride_record(0)->bombs = 3;
  int shots = 0;
  for (int f = 0; f < 120; ++f) {
    const int before = alive("CANN_FIRE_TASK");
    frame(f % 2 ? 0 : kBomb);
    if (alive("CANN_FIRE_TASK") > before) ++shots;
    if (f == 30) {
      EXPECT_EQ(shots, 2);
    }
  }
  EXPECT_EQ(shots, 3);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, 0);
  EXPECT_EQ(alive("GRENADE_HAND_TASK"), 0);
}

TEST_F(AssTest, TheCannonFiresHardShellsForBombKind5) {
  struct Case {
    uint8_t kind;
    const char* shell;
  } cases[] = {{4, "PTNK_SHELL_TASK"}, {5, "PTNK_HARD_SHELL_TASK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    SetUp();
    TASK* cart = nullptr;
    hitched(&cart);
    Pchr_ride_record(0)->bombKind = c.kind;
    frame(kBomb);
    frame();
    frame();
    EXPECT_EQ(alive(c.shell), 1);
    TearDown();
  }
  SetUp();
}

// The mend: an ended cart leaves the donkey unhitched, so its shot does not
// stay pending and the rider's grenades fly again.
TEST_F(AssTest, AnEndedCartUnhitchesTheDonkeyOnceAndItsRiderThrowsAgain) {
  TASK* cart = nullptr;
  TASK* t = hitched(&cart);
  end(cart);
  frame();
  EXPECT_FALSE(Ass_work(t)->flags & (kHitched | kShotPending));
  EXPECT_EQ(timesLogged("Ass_Task: its Rover has ended, unhitched"), 1);
  tapBomb(4);
  EXPECT_EQ(alive("GRENADE_HAND_TASK"), 1);
  EXPECT_EQ(timesLogged("Ass_Task: its Rover has ended, unhitched"), 1);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, 10);
}

// A hitched cart's speed is its pole's pull plus its own, less an eighth,
// then half a pixel toward 0; its pose follows; pulled upward by more than
// 1.0 while the donkey jumps, it jumps too.
TEST_F(AssTest, TheHitchedCartSlowsByAnEighthAndHalfAPixelAndJumpsWhenPulledUp) {
  struct Case {
    const char* name;
    int32_t vx, pullX, pullY;
    bool assJumps;
    int32_t speed;  // after the frame
    uint8_t pose;
    const char* step;
  } cases[] = {
      {"rolling right", px(3), 0, 0, false, 0x22000, 1, "Rover_hitched"},
      {"rolling left", -px(3), 0, 0, false, -0x22000, 2, "Rover_hitched"},
      {"pulled on", px(1), px(2), 0, false, 0x22000, 1, "Rover_hitched"},
      {"coming to rest", 0x8000, 0, 0, false, 0, 0, "Rover_hitched"},
      {"pulled up 1.0 as the donkey jumps", 0, 0, px(1), true, 0, 0, "Rover_hitched"},
      {"pulled up more", 0, 0, px(1) + 0x8000, true, 0, 3, "Rover_jumping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* cart = nullptr;
    TASK* ass = hitched(&cart);
    ROVER_WORK* r = Rover_work(cart);
    // The donkey out of the pole's reach: the pole pulls as set.
    Pos_init(ass->posLink, &Map_frame, 400, 8);
    Pos_update(ass);
    if (c.assJumps) Ass_work(ass)->pose = 3;
    cart->posLink->vx = c.vx;
    r->pullX = c.pullX;
    r->pullY = c.pullY;
    cart->step(cart);
    EXPECT_EQ(cart->posLink->vx, c.speed);
    EXPECT_EQ(r->pose, c.pose);
    EXPECT_EQ(stepOf(cart), c.step);
    TearDown();
  }
  SetUp();
}

TEST_F(AssTest, FacingLeftLetsTheCartLooseItSpeedsUpAndWrecksAtTheNextWall) {
  std::string wall, floor;
  for (int c = 0; c < 60; ++c) {
    wall += c >= 50 && c < 52 ? "## " : ".. ";
    floor += "## ";
  }
  const char* w = wall.c_str();
  world_test::setLayer(0, art({w, w, w, w, w, w, w, w, w, w, floor.c_str()}), 0, 0);
  TASK* cart = nullptr;
  TASK* t = hitched(&cart);
  // Pressed left, the donkey backs, then turns to face left.
  for (int f = 0; f < 40 && !(t->drawFlags & 1); ++f) frame(kLeft);
  ASSERT_TRUE(t->drawFlags & 1);
  frame();
  EXPECT_EQ(stepOf(cart), "Rover_runaway");
  // Half a pixel faster each frame until it runs at 3.0 or more.
  std::vector<int32_t> speeds;
  for (int f = 0; f < 16; ++f) {
    frame();
    speeds.push_back(cart->posLink->vx);
  }
  for (size_t i = 1; i < speeds.size(); ++i)
    EXPECT_EQ(speeds[i] - speeds[i - 1], speeds[i - 1] < px(3) ? 0x8000 : 0) << i;
  EXPECT_GE(speeds.back(), px(3));
  EXPECT_LT(speeds.back(), px(3) + 0x8000);
  for (int f = 0; f < 200 && live(cart); ++f) frame();
  EXPECT_FALSE(live(cart));
  frame();
  EXPECT_EQ(alive("ROVER_EXP_TASK"), 1);
  EXPECT_EQ(alive("Item_Task"), 32);
}

}  // namespace

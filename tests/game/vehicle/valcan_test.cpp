// The vulcan gun on a stand-in vehicle with a rider: the pad's directions,
// the turn, the bursts and their spread, the locked aim with its captions,
// and the sparks where the muzzle meets a wall.
#include "game/vehicle/valcan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/vehicle/ptank.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

// The low four bits are the directions and kFire lies above them. The fixture's frame() repeats
// held directions as pressed, but reports a button as pressed only in the frame it goes down.
constexpr uint16_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kFire = 0x10;
constexpr uint16_t kMount = 64;  // the block's place in the stand-in's work

// Angles are 16-bit with 0x10000 as the full turn: 0 is right, 0x2000 up and right, 0x8000 left.
// Opposite directions cancel and give no target. Mode 1 mirrors left and right, mode 2 up and
// down, mode 3 both: up-left is 0x6000 in mode 0, 0x2000 mirrored, and 0xE000 once flipped too.
// The kind 1 rows stay within 0x2000 of straight ahead.
TEST(ValcanTarget, ThePadModesAndTheForwardGunChooseTheAngles) {
  struct Case {
    uint8_t kind, mode;
    uint16_t held;
    bool turns;
    uint16_t angle;
  } cases[] = {
      {0, 0, kLeft, true, 0x8000},
      {0, 0, kUp | kRight, true, 0x2000},
      {0, 0, kDown | kLeft, true, 0xA000},
      {0, 0, 0, false, 0},
      {0, 0, kLeft | kRight, false, 0},
      {0, 0, kUp | kDown, false, 0},
      {0, 1, kLeft, true, 0},
      {0, 1, kRight, true, 0x8000},
      {0, 2, kUp, true, 0xC000},
      {0, 3, kUp | kLeft, true, 0xE000},
      {1, 0, kLeft, true, 0},
      {1, 0, kUp, true, 0x2000},
      {1, 0, kDown | kLeft, true, 0xE000},
      {1, 0, kUp | kLeft, true, 0x2000},
  };
  for (const Case& c : cases) {
    uint16_t a = 0;
    EXPECT_EQ(Valcan_target(c.kind, c.mode, c.held, &a), c.turns) << int(c.kind) << " " << int(c.mode) << " " << c.held;
    // Where no turn is expected, the row's angle is a filler and goes unchecked.
    if (c.turns) {
      EXPECT_EQ(a, c.angle) << int(c.kind) << " " << int(c.mode) << " " << c.held;
    }
  }
}

class ValcanTest : public VehicleTest {
 protected:
  // The stand-in vehicle at (100, 8) with player 1 (the character) seated on
  // it and a gun of the kind on its block (pad mode 0, ride kind 1).
  TASK* gunOn(uint8_t kind, uint8_t character = 0, uint8_t rideKind = 1) {
    fresh(0, character);
    p(0)->drawFlags2 = 0;
    w(0)->invuln_timer = 0;
    vehicle = vehicleAt(100, 8);
    // The rider has to be in the seat before the gun is made; two frames are enough for that, as
    // the check below confirms.
    falling(0, 100, 30);
    frame();
    frame();
    EXPECT_TRUE(seated());
    TASK* gun = Valcan_make(vehicle, kMount, kind, 0, rideKind);
    block()->y = 20;
    frame();  // the gun's start
    return gun;
  }
  // The same offset that Valcan_make is given, so a write here reaches the gun's own block. The
  // vehicle must be set first.
  GUN_MOUNT* block() { return reinterpret_cast<GUN_MOUNT*>(vehicle->work + kMount); }
  static VALCAN_WORK* vw(TASK* gun) { return Task_work<VALCAN_WORK>(gun); }
  // The directions of the bullets made in a frame.
  static std::vector<int> shots() {
    // Each bullet is reported once, so the result covers one frame only if this is called after
    // every frame. Directions are in 256ths of a turn, the scale of an angle's high byte.
    std::vector<int> d;
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step != Task_idle && c->name && std::string(c->name) == "VAL_BULLET_TASK_TBL" && !seen(c)) {
        d.push_back(c->work[0]);
        seenRefs().push_back(Task_ref(c));
      }
    return d;
  }
  // The list is static and outlives a test, so SetUp has to empty it.
  static std::vector<TaskRef>& seenRefs() {
    static std::vector<TaskRef> refs;
    return refs;
  }
  static bool seen(const TASK* c) {
    for (TaskRef r : seenRefs())
      if (r == Task_ref(c)) return true;
    return false;
  }
  void SetUp() override {
    VehicleTest::SetUp();
    seenRefs().clear();
  }
  TASK* vehicle = nullptr;
};

TEST_F(ValcanTest, TheTurnStartsAtEightUnitsAndBuildsTowardFortyTwo) {
  TASK* gun = gunOn(15);
  ASSERT_EQ(vw(gun)->angle, 0);
  std::vector<int> steps;
  uint16_t before = vw(gun)->angle;
  for (int f = 0; f < 12 && vw(gun)->angle != 0x8000; ++f) {
    frame(kLeft);
    // The signed cast keeps a step across zero small: from 0 to 0xF800 reads as -0x800, not
    // 0xF800.
    steps.push_back(static_cast<int16_t>(vw(gun)->angle - before));
    before = vw(gun)->angle;
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(std::abs(steps[0]), 0x800) << "8 angle units first";
  EXPECT_LT(std::abs(steps[1]), 0x800) << "then a dip";
  // 0x2A00 is 42 units of 0x100, the cap on one frame's turn.
  for (int s : steps) EXPECT_LE(std::abs(s), 0x2A00);
  EXPECT_EQ(vw(gun)->angle, 0x8000) << "it lands on the target";
  frame(kLeft);
  EXPECT_EQ(Pchr_ride_gun_angle_get(0), 0x80) << "the seat knows where it points";
}

TEST_F(ValcanTest, APressFiresFiveShotsTwoFramesApartSpreadingMinusTwoZeroPlusTwo) {
  TASK* gun = gunOn(0);
  const uint8_t a = static_cast<uint8_t>(vw(gun)->angle >> 8);
  std::vector<std::pair<int, int>> fired;  // frame, direction
  for (int f = 0; f < 16; ++f) {
    // Fire is down in the first frame only, so the later shots come from the burst itself. Five
    // shots two frames apart span eight frames, which leaves room in the 16 for a sixth to show.
    frame(f == 0 ? kFire : 0);
    for (int d : shots()) fired.push_back({f, d});
  }
  ASSERT_EQ(fired.size(), 5u);
  for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i].first - fired[i - 1].first, 2) << i;
  // The first at the angle, then the stream spreads -2, 0, +2.
  EXPECT_EQ(fired[0].second, a);
  // The cast wraps below zero: with the angle at 0, two less is 254.
  EXPECT_EQ(fired[1].second, static_cast<uint8_t>(a - 2));
  EXPECT_EQ(fired[2].second, a);
  EXPECT_EQ(fired[3].second, static_cast<uint8_t>(a + 2));
  EXPECT_EQ(fired[4].second, static_cast<uint8_t>(a - 2));
}

TEST_F(ValcanTest, OnALeftFacingVehicleLeftAimsAheadAndTheShotsGoThere) {
  fresh(0, 0);
  p(0)->drawFlags2 = 0;
  vehicle = vehicleAt(100, 8);
  // The vehicle is mirrored before the rider lands, which is why gunOn is not used here.
  vehicle->drawFlags |= 1;
  falling(0, 100, 30);
  frame();
  frame();
  ASSERT_TRUE(seated());
  TASK* gun = Valcan_make(vehicle, kMount, 15, 1, 1);
  block()->y = 20;
  frame();
  for (int f = 0; f < 4; ++f) frame(kLeft);
  EXPECT_EQ(vw(gun)->angle, 0) << "pad mode 1: left is the gun's own forward";
  frame(kLeft | kFire);
  const std::vector<int> d = shots();
  ASSERT_EQ(d.size(), 1u);
  // The gun's angle is 0 relative to the mirrored vehicle, but the bullet's direction is in the
  // world, where -x is 128.
  EXPECT_NEAR(d[0], 128, 2) << "toward -x, spread or not";
  frame(kLeft);
  EXPECT_EQ(Pchr_ride_gun_angle_get(0), 128);
}

TEST_F(ValcanTest, AFixingRiderHoldingFireLocksTheAimAfterEightFramesAndTheCaptionsComeOncePer90) {
  // The walker's rider may fix whatever his character.
  TASK* gun = gunOn(15, 0, 21);
  int count = 0;
  for (int f = 0; f < 10; ++f) {
    frame(kFire);
    count += static_cast<int>(shots().size());
  }
  // Held on: the aim stays though the pad says up, and the shots go on.
  for (int f = 0; f < 20; ++f) {
    // Up alone would turn the gun away from 0, so an unchanged angle shows the lock holds.
    frame(kFire | kUp);
    count += static_cast<int>(shots().size());
  }
  EXPECT_GT(count, 10) << "more than a burst";
  EXPECT_EQ(vw(gun)->angle, 0) << "the aim stayed locked";
  // A press while a burst runs: the captions, once.
  const auto captions = [] {
    int n = 0;
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step != Task_idle && c->name && std::string(c->name) == "FONT_VIEW_TASK2") ++n;
    return n;
  };
  const int before = captions();
  // A frame with the pad released makes the next kFire a new press; held on, it would not count as
  // one.
  frame(0);
  frame(kFire);
  EXPECT_EQ(captions(), before + 2) << "VULCAN and FIX";
  frame(0);
  frame(kFire);
  EXPECT_EQ(captions(), before + 2) << "not again within 90 frames";
}

TEST_F(ValcanTest, AMuzzleInAWallSparksAtMostEveryEightFrames) {
  std::string wall;
  // Cells are 8 wide, so the wall covers x 112 to 128, just ahead of the vehicle at 100, and
  // stands on the floor row.
  for (int c = 0; c < 60; ++c) wall += c >= 14 && c < 16 ? "## " : ".. ";
  std::string floor;
  for (int c = 0; c < 60; ++c) floor += "## ";
  world_test::setLayer(0, art({wall.c_str(), wall.c_str(), wall.c_str(), wall.c_str(), wall.c_str(), floor.c_str()}), 0,
                       0);
  TASK* gun = gunOn(15, 0, 21);
  const auto sparks = [gun] {
    int n = 0;
    // Tasks deeper than the gun that follow it in the ring are its descendants; the walk stops at
    // the first that is not.
    for (TASK* c = gun->next; c && c->depth > gun->depth; c = c->next)
      if (c->step != Task_idle && c->name && std::string(c->name) == "GEO_REF_FIRE_TASK") ++n;
    return n;
  };
  // Starting last at -100 makes the first gap at least 100, so the first spark cannot lower
  // closest.
  int made = 0, last = -100, closest = 100;
  int before = 0;
  for (int f = 0; f < 40; ++f) {
    frame(kFire);
    shots();
    const int now = sparks();
    if (now > before) {
      ++made;
      if (f - last < closest) closest = f - last;
      last = f;
    }
    before = now;
  }
  // Two sparks are needed before closest holds a real gap.
  EXPECT_GE(made, 2);
  EXPECT_GE(closest, 8);
}

}  // namespace

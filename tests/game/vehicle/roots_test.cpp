// The giant robot: its arms' reach on seeded targets, the shock ring's
// sweep and growth, a ridden hand's hit, and the stage form's sequence.
#include "game/vehicle/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/core/hooks.h"
#include "game/core/pad.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_entry_kinds.h"
#include "game/vehicle/ride.h"
#include "game/world/obj_service.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::px;

constexpr uint16_t kBomb = 0x40;

double len(int32_t dx, int32_t dy) { return std::hypot(dx / 65536.0, dy / 65536.0); }

TEST(RootsArm, AnyTargetLeavesTheHandAtTheArmsEndWithinItsAngles) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % 600) - 300;
  };
  for (int k = 0; k < 200; ++k) {
    RootsArm a{px(1000), px(500), px(1000), px(500), px(1000 + next()), px(500 + next()), 32, 0, 0, 0};
    SCOPED_TRACE(std::to_string(a.tx >> 16) + "," + std::to_string(a.ty >> 16));
    // The elbow settles over a few frames, as it does in play.
    for (int f = 0; f < 8; ++f) Roots_arm_reach(&a);
    EXPECT_GE(a.upper, 136);
    EXPECT_LE(a.upper, 231);
    const uint8_t bend = static_cast<uint8_t>(a.fore - a.upper);
    EXPECT_GE(bend, 16);
    EXPECT_LE(bend, 95);
    EXPECT_NEAR(len(a.ex - a.sx, a.ey - a.sy), 65, 1.5);
    EXPECT_NEAR(len(a.hx - a.ex, a.hy - a.ey), 57, 1.5);
  }
}

// The sweep of one frame: the lower half of the ellipse, at most 32 pairs,
// stopping before a point under a pixel from the middle line; at r = 24 the
// quotient once divided by 0 and, read signed, ran on to x0 = 440 px.
TEST(RootsRing, TheSweepTracesTheLowerHalfAndEndsAtEveryRadius) {
  struct Seen {
    std::vector<std::pair<int32_t, int32_t>> points;
  };
  for (int32_t r : {px(24), px(27), 0x1E6000, px(100), px(400), px(3000)}) {
    SCOPED_TRACE(r >> 16);
    Seen seen;
    const int pairs = Roots_ring_sweep(
        r, [](int32_t x, int32_t y, void* c) { static_cast<Seen*>(c)->points.emplace_back(x, y); }, &seen);
    EXPECT_GE(pairs, 1);
    EXPECT_LE(pairs, 32);
    ASSERT_EQ(seen.points.size(), static_cast<size_t>(2 * pairs));
    for (size_t i = 0; i < seen.points.size(); i += 2) {
      const auto [x, y] = seen.points[i];
      EXPECT_EQ(seen.points[i + 1].first, -x);
      // Below the middle line, the tilt of x0 / 8 apart.
      const int32_t y0 = y - x / 8;
      EXPECT_LE(y0, -px(1));
      EXPECT_GE(y0, -r);
      EXPECT_LE(x, px(8 + 16 * 31));
    }
  }
}

// Bank 75's scripts: the bomb's first animation lasts 20 frames.
class RootsTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::map<int, std::map<int, std::string>> extra = {{75, {{16, "wait 40 end"}, {17, "hold"}}}};
    for (int bank = 63; bank <= 68; ++bank) extra[bank] = {};
    install(extra);
    Scroll_state.extentLowX = Scroll_state.extentLowY = 0;
    Scroll_state.extentHighX = 4000;
    Scroll_state.extentHighY = 1000;
    savedMask_ = gCoreHooks.Player_playing_mask;
    gCoreHooks.Player_playing_mask = [] { return gPlaying; };
    gPlaying = 1;
  }
  void TearDown() override {
    gCoreHooks.Player_playing_mask = savedMask_;
    Saved_ride[0] = Saved_ride[1] = RIDE_STATUS{};
    for (int n = 0; n < 2; ++n) Pad_override_routine[n] = nullptr;
    VehicleTest::TearDown();
  }
  // Player 1 enters the area in the robot's first hand.
  TASK* entered() {
    EXPECT_EQ(player::Player_entry_vehicle(p(0), kRootsRideKind), 255);
    TASK* body = nullptr;
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step == Roots_ride_Task) body = c;
    player::Player_entry_seat(p(0));
    frame();
    frame();
    return body;
  }
  static TASK* hand(int k) {
    for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
      if (c->step != Task_idle && c->name && std::string(c->name) == "PROT_HAND_TASK" && Roots_hand_work(c)->index == k)
        return c;
    return nullptr;
  }
  static inline uint8_t gPlaying = 1;
  uint8_t (*savedMask_)() = nullptr;
};

// An enemy's shot over the robot's first hand, every frame while it lives.
const ATTACK_DEF kShot{{-100, -100, 200, 200}, 13, 28, 1, 1, nullptr};
void shooterStep(TASK* t) {
  TASK* h = nullptr;
  for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
    if (c->name && std::string(c->name) == "PROT_HAND_TASK" && Roots_hand_work(c)->index == 0) h = c;
  if (h) Obj_copy_pos(h, t, 40, -20);
  Pos_update(t);
  Hit_attack(t, &kShot);
}

TEST_F(RootsTest, AHitOnARiddenHandKillsItsRiderOnlyAfterItsProtection) {
  struct Case {
    int after;
    bool killed;
  } cases[] = {{5, false}, {40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    SetUp();
    entered();
    TASK* h = hand(0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(seated());
    EXPECT_EQ(Pchr_ride_record(0)->kind, kRootsRideKind);
    run(h, 0, c.after);
    placed(shooterStep, 0, "shooter", 0);
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(!seated(), c.killed);
    if (c.killed) {
      EXPECT_EQ(Pchr_ride_record(0)->exitPose, 0);
    }
    TearDown();
  }
  SetUp();
}

TEST_F(RootsTest, TheRingGrowsByAnEighthOfItsRadiusEachFrame) {
  entered();
  TASK* h = hand(0);
  frame(kBomb);
  TASK* b = nullptr;
  for (TASK* c = Object_Parent.next; c && c != &Player_Tasks[0]; c = c->next)
    if (c->step == PROT_BOMB_TASK) b = c;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, 4);
  std::vector<int32_t> radii;
  for (int f = 0; f < 12 && live(b); ++f) {
    frame();
    radii.push_back(Task_work<PROT_BOMB_WORK>(b)->r);
  }
  // Still for its delay, then by r / 8 a frame.
  ASSERT_GE(radii.size(), 9u);
  EXPECT_EQ(radii[3], px(24));
  for (size_t i = 5; i < radii.size(); ++i) EXPECT_EQ(radii[i], radii[i - 1] + (radii[i - 1] >> 3)) << i;
  (void)h;
}

TEST_F(RootsTest, TheStageFormWaitsForAKilledPlayerWalksThemInAndTakesOffPast1807) {
  TASK* t = placed(Roots_Task, 0, "Roots_Task", kRootsId);
  p(0)->drawFlags2 |= 0x80;
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_EQ(Roots_work(t)->sequence, 0);
  EXPECT_EQ(Int16of(t->posLink->absX), 1280);
  p(0)->drawFlags2 &= static_cast<uint8_t>(~0x80);
  frame();
  EXPECT_EQ(Roots_work(t)->sequence, 1);
  EXPECT_NE(Pad_override_routine[0], nullptr);
  EXPECT_NE(Pad_override_routine[1], nullptr);
  // The walk: right below 1880, left above 1896.
  Pos_init(p(0)->posLink, &Map_frame, 1700, 8);
  EXPECT_EQ(Pad_override_routine[0](p(0)), 0x8);
  Pos_init(p(0)->posLink, &Map_frame, 1900, 8);
  EXPECT_EQ(Pad_override_routine[0](p(0)), 0x4);
  Pos_init(p(0)->posLink, &Map_frame, 1890, 8);
  EXPECT_EQ(Pad_override_routine[0](p(0)), 0);
  Game_Work.stageProgress = px(1807);
  frame();
  EXPECT_EQ(Roots_work(t)->sequence, 1);
  Game_Work.stageProgress = px(1808);
  frame();
  EXPECT_EQ(Roots_work(t)->sequence, 2);
  const int16_t x = Int16of(t->posLink->absX);
  frame();
  EXPECT_EQ(Int16of(t->posLink->absX), x + 8);
  Area_to_enter = 0xFF;
  for (int f = 0; f < 200 && Roots_work(t)->sequence < 4; ++f) frame();
  EXPECT_EQ(Roots_work(t)->sequence, 4);
  EXPECT_EQ(Area_to_enter, 1);
  EXPECT_GT(Int16of(t->posLink->absX), 2304);
}

}  // namespace

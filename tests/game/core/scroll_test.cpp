// Tests of the camera's follow and scroll.
#include "game/core/scroll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/core/core_fixture.h"
#include "tests/game/core/layers_fixture.h"

namespace {

using layers_test::installStage;
using layers_test::kRoutes;

constexpr int32_t kPx = 65536;

class ScrollTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layers_test::resetLayers();
  }

  // Stage data with the two routes, a level one of 1,024 pixels whose second
  // half lies 100 pixels higher (route 3), and a script that sets route 1
  // from (0, 96).
  void install(const std::string& scripts = "0 0 96 1 0xFFFF\n") {
    const std::string routes = std::string(kRoutes) + "1024 0 5 0 0  512 5 100 0\n";
    ASSERT_EQ(installStage({{"Route_Table", routes}, {"Scroll_Script_Table", scripts}}), "");
  }

  // The camera at a progress of a route, following nothing, every stop open.
  void cameraOn(uint16_t route, int32_t progress) {
    Route_set(route, 0, 0);
    Camera_reset();
    Route_place_camera(progress);
    Scroll_state.scriptStop = Scroll_state.backLimit = Route_end_get();
    Scroll_state.externalForwardStop = Scroll_state.externalBackStop = kNoStop;
    Scroll_state.overrideCentreX = Scroll_state.overrideCentreY = kNoCentre;
    Scroll_state.scriptCentreX = 160;
    Scroll_state.scriptCentreY = 120;
  }

  static void follow(int16_t sx, int16_t sy) {
    Camera_follow_add(static_cast<int16_t>(Camera_ix() + sx), static_cast<int16_t>(Camera_iy() + sy), 0xFFFF);
  }
};

TEST_F(ScrollTest, TheXFollowEasesAndKeepsToSixPixels) {
  Scroll_state.centreX = 160;
  Scroll_state.deadZoneX = 8;
  Scroll_state.maxSpeedX = kCameraMaxSpeed;
  // 20 pixels right of centre with a dead zone of 8: 12 pixels wanted, 1.5
  // pixels a frame, half the way there each frame.
  const int32_t expected[] = {kPx * 3 / 4, kPx * 9 / 8};
  for (int32_t v : expected) {
    Scroll_state.followLowX = Scroll_state.followHighX = 180;
    EXPECT_EQ(Camera_follow_x(), v);
  }
  for (int side : {1, -1}) {
    Scroll_state.velocityX = 0;
    for (int frame = 0; frame < 40; ++frame) {
      Scroll_state.followLowX = Scroll_state.followHighX = static_cast<int16_t>(side > 0 ? 310 : 10);
      Scroll_state.centreX = static_cast<int16_t>(side > 0 ? 0 : 300);
      const int32_t v = Camera_follow_x();
      EXPECT_LE(std::abs(v), kCameraMaxSpeed);
    }
    EXPECT_NEAR(Scroll_state.velocityX, side * kCameraMaxSpeed, 2);
  }
}

TEST_F(ScrollTest, TheYFollowHasNoEasingAndNoPointsWantNoMove) {
  Scroll_state.centreY = 120;
  Scroll_state.maxSpeedX = Scroll_state.maxSpeedY = kCameraMaxSpeed;
  Scroll_state.followLowY = Scroll_state.followHighY = 136;
  EXPECT_EQ(Camera_follow_y(), 2 * kPx);
  // The y margins are 40 pixels: a point 60 up may take the view up 20, one
  // 190 up takes it down 10, whatever the centre asks.
  Scroll_state.centreY = 0;
  Scroll_state.followLowY = Scroll_state.followHighY = 60;
  EXPECT_EQ(Camera_follow_y(), 20 * kPx / 8);
  Scroll_state.centreY = 300;
  Scroll_state.followLowY = Scroll_state.followHighY = 190;
  EXPECT_EQ(Camera_follow_y(), -10 * kPx / 8);
  // Without follow points: y stops at once, x halves towards 0.
  Scroll_state.followLowX = Scroll_state.followLowY = 0x7FFF;
  Scroll_state.followHighX = Scroll_state.followHighY = -0x8000;
  EXPECT_EQ(Camera_follow_y(), 0);
  Scroll_state.velocityX = 2 * kPx;
  EXPECT_EQ(Camera_follow_x(), kPx);
  EXPECT_EQ(Camera_follow_x(), kPx / 2);
}

TEST_F(ScrollTest, FollowPointsWithinTheMarginsRefuseTheEasedMove) {
  install();
  struct Case {
    const char* what;
    int16_t point;     // the follow point's screen x
    int32_t velocity;  // before the step; halves to the move
    bool moves;
  } cases[] = {
      {"left, the rightmost point 2 inside the margin", 278, -4 * kPx, false},
      {"left, the rightmost point 1 pixel further in", 277, -4 * kPx, true},
      {"right, the leftmost point within 44", 43, 4 * kPx, false},
      {"right, the leftmost point at 44", 44, 4 * kPx, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cameraOn(2, 300 * kPx);
    Scroll_state.follow = 1;
    Scroll_state.backLimit = 0;
    // A centre that asks for no move: the eased velocity alone moves, 2
    // pixels this frame.
    Scroll_state.scriptCentreX = c.point;
    Scroll_state.velocityX = c.velocity;
    follow(c.point, 0);
    Scroll_limits_compose();
    const int32_t before = Camera_x;
    Camera_step();
    EXPECT_EQ(Camera_x - before, c.moves ? (c.velocity < 0 ? -2 : 2) * kPx : 0);
    if (!c.moves) {
      EXPECT_EQ(Scroll_state.velocityX, 0);
    }
  }
}

TEST_F(ScrollTest, AutoScrollAdvancesTwoPixelsToTheStopAndNoFurther) {
  install();
  cameraOn(1, 0);
  Scroll_state.waitSpeed = 512;
  Scroll_state.scriptStop = 301;
  int16_t last = 0;
  for (int frame = 0; frame < 200; ++frame) {
    Scroll_frame();
    const int16_t now = Stage_progress();
    EXPECT_EQ(now, std::min(last + 2, 301));
    last = now;
  }
  EXPECT_EQ(Route_progress_of(Camera_x, Camera_y), 301 * kPx);
}

TEST_F(ScrollTest, ByDefaultTheCameraNeverScrollsBack) {
  install();
  cameraOn(1, 500 * kPx);
  Scroll_state.follow = 3;
  for (int frame = 0; frame < 30; ++frame) {
    follow(-200, 120);
    Scroll_frame();
  }
  EXPECT_EQ(Camera_x, 500 * kPx);
  // With the back stop open the same follow takes it back.
  Scroll_state.backLimit = 0;
  for (int frame = 0; frame < 30; ++frame) {
    follow(-200, 120);
    Scroll_frame();
  }
  EXPECT_LT(Camera_x, 500 * kPx);
}

TEST_F(ScrollTest, ATargetPastASegmentWhoseStripTheMoveMissesStopsOneUnitShort) {
  install();
  // Route 3's second segment lies 100 pixels higher: a level move misses it.
  cameraOn(3, 500 * kPx);
  Scroll_state.targetX = Camera_x + 20 * kPx;
  Scroll_state.targetY = Camera_y;
  int32_t c, t;
  Route_progress_pair(&c, &t);
  EXPECT_EQ(c, 500 * kPx);
  EXPECT_EQ(t, 512 * kPx - 1);
  EXPECT_EQ(Scroll_state.segment, 0);
  // Route 2 goes on level: the same move passes into the next progress.
  cameraOn(2, 500 * kPx);
  Scroll_state.targetX = Camera_x + 20 * kPx;
  Scroll_state.targetY = Camera_y;
  Route_progress_pair(&c, &t);
  EXPECT_EQ(t, 520 * kPx);
}

TEST_F(ScrollTest, ThePreRollWalksTheRouteToTheStartAndCutsItAtTheEnd) {
  install();
  // Route 1 from (0, 96): up 32 by 768, down 80 by 2256, then a step of 32
  // up and down at x 2736.
  struct Case {
    int16_t start;
    int16_t progress;
    int32_t x, y;
  } cases[] = {
      {1000, 1000, 1000 * kPx, 128 * kPx},
      {2750, 2750, 2736 * kPx, 62 * kPx},
      {3000, 3000, 2936 * kPx, 48 * kPx},
      {5000, 4241, 4177 * kPx - 1, 112 * kPx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Scroll_init(0, c.start, layers_test::scrollScript(0));
    EXPECT_EQ(Stage_progress(), c.progress);
    EXPECT_EQ(Camera_x, c.x);
    EXPECT_EQ(Camera_y, c.y);
    EXPECT_EQ(Route_end_get(), 4240);
  }
}

TEST_F(ScrollTest, ProgressNeverFallsWhileTheCameraGoesBackAndForth) {
  install();
  Scroll_init(0, 0, layers_test::scrollScript(0));
  Scroll_state.follow = 3;
  bool wentBack = false;
  int32_t previous = Camera_x;
  for (int frame = 0; frame < 2000; ++frame) {
    Scroll_state.backLimit = 0;
    const int16_t before = Stage_progress();
    // A player running 250 pixels either way of a slowly moving point.
    const double x = 200 + frame * 0.8 + 250 * std::sin(frame / 40.0);
    Camera_follow_add(static_cast<int16_t>(x), static_cast<int16_t>(Camera_iy() + 120), 0xFFFF);
    Scroll_frame();
    ASSERT_GE(Stage_progress(), before) << frame;
    wentBack = wentBack || Camera_x < previous;
    previous = Camera_x;
  }
  EXPECT_TRUE(wentBack);
  EXPECT_GT(Stage_progress(), 1000);
}

TEST_F(ScrollTest, TheShakeDiesDownAlternating) {
  Quake_reset();
  Quake_big();
  const int16_t big[] = {-7, 7, -7, 6, -6, 5, -5, 5, -4, 4};
  for (int16_t v : big) {
    Quake_step();
    EXPECT_EQ(Shake_offset, v);
  }
  Quake_reset();
  Quake_small();
  const int16_t small[] = {-4, 4, -3, 3};
  for (int16_t v : small) {
    Quake_step();
    EXPECT_EQ(Shake_offset, v);
  }
  // A new small shake keeps the sign the amplitude has now.
  const bool negative = Scroll_state.shakeAmplitude < 0;
  Quake_small();
  EXPECT_EQ(Scroll_state.shakeAmplitude, (negative ? -4 : 4) * kPx);
  Scroll_speed_set(-1, -1);
  EXPECT_EQ(Scroll_state.maxSpeedX, 6 * kPx);
  EXPECT_EQ(Scroll_state.maxSpeedY, 6 * kPx);
}

}  // namespace

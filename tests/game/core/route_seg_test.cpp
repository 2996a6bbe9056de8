// Tests of the scroll route's segments.
#include "game/core/route_seg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/core/layers_fixture.h"

namespace {

// The slope of each shape as a fraction, and its family.
struct ShapeInfo {
  bool horizontal;
  int direction;  // +1 right or up, -1 left or down
  double slope;   // cross-axis change per pixel of progress
};

ShapeInfo info(int shape) {
  static const double kH[11] = {2, 1, 0.5, 0.25, 0.125, 0, -0.125, -0.25, -0.5, -1, -2};
  static const double kV[7] = {1, 0.5, 0.25, 0, -0.25, -0.5, -1};
  if (shape < 22) return {true, shape < 11 ? 1 : -1, kH[shape % 11]};
  return {false, shape < 29 ? 1 : -1, kV[(shape - 22) % 7]};
}

ROUTE_SEG seg(int shape, uint16_t start, uint16_t next) {
  return ROUTE_SEG{start, static_cast<int16_t>(shape), 0, 0, 0, next};
}

class RouteSegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layers_test::resetLayers();
    Scroll_state.baseX = 300;
    Scroll_state.baseY = -40;
  }
};

TEST_F(RouteSegTest, EveryShapeMovesAndProjectsAlongItsSlope) {
  const int32_t bx = 300 << 16, by = -40 * 65536;
  for (int shape = 0; shape < kRouteShapeCount; ++shape) {
    SCOPED_TRACE(shape);
    const ShapeInfo s = info(shape);
    const ROUTE_SEG r = seg(shape, 1000, 1064);
    EXPECT_EQ(Route_seg_horizontal(r), s.horizontal ? 255 : 0);
    // The whole segment: 64 pixels along, the slope's share across.
    int16_t dx, dy;
    Route_seg_delta(r, &dx, &dy);
    const int16_t main = static_cast<int16_t>(64 * s.direction), cross = static_cast<int16_t>(std::floor(64 * s.slope));
    EXPECT_EQ(s.horizontal ? dx : dy, main);
    EXPECT_EQ(s.horizontal ? dy : dx, cross);
    // The base point is the start; a point past it projects back onto its
    // progress.
    EXPECT_EQ(Route_seg_pos(r, bx, by), 1000 << 16);
    int32_t x, y;
    Route_seg_point(r, &x, &y, 1000 << 16);
    EXPECT_EQ(x, bx);
    EXPECT_EQ(y, by);
    const int32_t d = 37 << 16 | 0x8000;  // 37.5 pixels in
    Route_seg_point(r, &x, &y, (1000 << 16) + d);
    const int32_t along = s.direction * d, across = static_cast<int32_t>(std::floor(s.slope * d));
    EXPECT_EQ(x - bx, s.horizontal ? along : across);
    EXPECT_EQ(y - by, s.horizontal ? across : along);
    EXPECT_EQ(Route_seg_pos(r, x, y), (1000 << 16) + d);
    // The camera on the route line always passes the strip test; a move
    // wholly to one side of the strip never does, a move across it does.
    int32_t ax = x, ay = y, cx = x, cy = y;
    EXPECT_EQ(Route_seg_cross(r, &ax, &ay, &cx, &cy), 255);
    const int32_t side = 10 << 16;
    for (int sign : {1, -1}) {
      ax = x, ay = y, cx = bx, cy = by;
      (s.horizontal ? ay : ax) += sign * side;
      (s.horizontal ? cy : cx) += sign * side;
      EXPECT_EQ(Route_seg_cross(r, &ax, &ay, &cx, &cy), 0) << sign;
    }
    ax = x, ay = y, cx = bx, cy = by;
    (s.horizontal ? ay : ax) += side;
    (s.horizontal ? cy : cx) -= side;
    EXPECT_EQ(Route_seg_cross(r, &ax, &ay, &cx, &cy), 255);
  }
}

TEST_F(RouteSegTest, TheStagesCases) {
  struct Case {
    int shape;
    uint16_t start, next;
    int16_t dx, dy;
  } cases[] = {
      {5, 0, 512, 512, 0},  {3, 3344, 3600, 256, 64}, {25, 0, 32, 0, 32},
      {32, 0, 32, 0, -32},  {6, 0, 7, 7, -1},  // (-7) >> 3 is -1, not 0
      {11, 0, 10, -10, 20}, {21, 0, 10, -10, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    int16_t dx, dy;
    Route_seg_delta(seg(c.shape, c.start, c.next), &dx, &dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
  int32_t x, y;
  Route_seg_point(seg(1, 100, 200), &x, &y, 116 << 16);
  EXPECT_EQ(x, (300 + 16) << 16);
  EXPECT_EQ(y, (-40 + 16) * 65536);
  // Shape 5 with band 0: both ends above the strip from base y - 1 to base
  // y + 1, or one end below it.
  Scroll_state.baseY = 50;
  int32_t ax = 0, ay = 53 << 16, bx = 90 << 16, by = 59 << 16;
  EXPECT_EQ(Route_seg_cross(seg(5, 0, 512), &ax, &ay, &bx, &by), 0);
  ax = 0, ay = 53 << 16, bx = 90 << 16, by = 45 << 16;
  EXPECT_EQ(Route_seg_cross(seg(5, 0, 512), &ax, &ay, &bx, &by), 255);
  // The widened strip's edge counts as inside.
  ax = 0, ay = 51 << 16, bx = 90 << 16, by = 51 << 16;
  EXPECT_EQ(Route_seg_cross(seg(5, 0, 512), &ax, &ay, &bx, &by), 255);
}

}  // namespace

// The tank body's ground following on terrain drawn as cell art: at rest,
// up and down slopes, over a gap, on a moving floor, and in the air.
#include "game/vehicle/tank_work.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/scroll.h"
#include "game/world/geo_obj.h"
#include "game/world/obj_move.h"
#include "tests/game/world/world_fixture.h"

namespace {

using namespace vehicle;
using world_test::art;
using world_test::px;

// Columns of terrain: the ground's top cell row (counted up from 0) and the
// code of the cell on it (93 solid, a slope, or 88 none).
struct Column {
  int rows;        // solid cells
  uint8_t top;     // the cell above them (88: none)
  uint8_t second;  // and the one above that (88: none)
};

world_test::Art terrain(const std::vector<Column>& columns, int height) {
  world_test::Art a;
  a.rows.assign(static_cast<size_t>(height), std::vector<uint8_t>(columns.size(), 88));
  for (size_t c = 0; c < columns.size(); ++c) {
    for (int r = 0; r < columns[c].rows; ++r) a.rows[height - 1 - r][c] = 93;
    if (columns[c].rows < height) a.rows[height - 1 - columns[c].rows][c] = columns[c].top;
    if (columns[c].rows + 1 < height) a.rows[height - 2 - columns[c].rows][c] = columns[c].second;
  }
  return a;
}

void flat(std::vector<Column>& c, int n, int rows) {
  for (int i = 0; i < n; ++i) c.push_back({rows, 88, 88});
}

// The test ground, a hill: flat at 16; a 1:2 slope up to 48 (columns 20-27);
// flat; a 2:1 slope up to 96 (columns 38-40); flat; the same down again.
std::vector<Column> hill() {
  std::vector<Column> c;
  flat(c, 20, 2);
  for (int r = 2; r < 6; ++r) {
    c.push_back({r, 64, 88});
    c.push_back({r, 68, 88});
  }
  flat(c, 10, 6);
  for (int r = 6; r < 12; r += 2) c.push_back({r, 52, 56});
  flat(c, 10, 12);
  for (int r = 10; r >= 6; r -= 2) c.push_back({r, 53, 57});
  flat(c, 10, 6);
  for (int r = 5; r >= 2; --r) {
    c.push_back({r, 69, 88});
    c.push_back({r, 65, 88});
  }
  flat(c, 20, 2);
  return c;
}

class TankWorkTest : public world_test::WorldTest {
 protected:
  // A body standing at (x, y) with its companion.
  TASK* body(int16_t x, int16_t y) {
    TASK* t = mover(px(x), px(y), "tank");
    Pos_update(t);
    Obj_map_check(t);
    work = Tank_work_start(t);
    return t;
  }
  // One frame: the tilt step on the ground, the plain one with gravity in
  // the air.
  int step(TASK* t) {
    frameStart();
    if (t->drawFlags & 0x80) return static_cast<int16_t>(Tank_work_step_tilt(t, work)) >> 8;
    t->posLink->vx = t->groundSpeed;
    t->posLink->vy = Sub32(t->posLink->vy, kGravity);
    return static_cast<int16_t>(Tank_work_step(t, work)) >> 8;
  }
  TANK_WORK& tw() { return *Tank_work_of(work); }
  TASK* work = nullptr;
};

TEST_F(TankWorkTest, ABodyAtRestOnFlatGroundStaysLevelAndStill) {
  world_test::setLayer(0, terrain(hill(), 16), 0, 0);
  TASK* t = body(60, 16);
  for (int f = 0; f < 40; ++f) {
    EXPECT_EQ(step(t), 0) << f;
    EXPECT_EQ(tw().angVel, kTankAtRest) << f;
  }
  EXPECT_EQ(t->posLink->absX, px(60));
  EXPECT_EQ(t->posLink->absY, px(16));
  EXPECT_TRUE(t->drawFlags & 0x80);
  EXPECT_EQ(tw().grace, 0);
}

TEST_F(TankWorkTest, DrivingOverSlopesTiltsWithThemAndNeverPast45Degrees) {
  world_test::setLayer(0, terrain(hill(), 16), 0, 0);
  struct Case {
    const char* name;
    int16_t x, y;
    int32_t speed;
    int frames;
    int16_t untilX;       // the widest tilt is looked for before the body passes x
    int lowest, highest;  // the extreme tilt reached
    int16_t endY;
  } cases[] = {
      {"up the 1:2 slope", 120, 16, 0x2A000, 60, 230, 17, 21, 48},
      {"up the 2:1 slope", 260, 48, 0x2A000, 60, 340, 32, 32, 96},
      {"down the 1:2 slope, backwards", 250, 48, -0x2A000, 60, 140, 17, 21, 16},
      {"up the falling 2:1 slope toward -x", 480, 48, -0x2A000, 60, 400, -32, -32, 96},
      {"down the falling 1:2 slope", 480, 48, 0x2A000, 70, 590, -21, -17, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TASK* t = body(c.x, c.y);
    t->groundSpeed = c.speed;
    int widest = 0;
    for (int f = 0; f < c.frames; ++f) {
      const int a = step(t);
      ASSERT_LE(a, kTankTiltMax) << f;
      ASSERT_GE(a, -kTankTiltMax) << f;
      const int16_t x = Int16of(t->posLink->absX);
      if ((c.speed > 0 ? x < c.untilX : x > c.untilX) && std::abs(a) > std::abs(widest)) widest = a;
    }
    EXPECT_GE(widest, c.lowest);
    EXPECT_LE(widest, c.highest);
    EXPECT_EQ(Int16of(t->posLink->absY), c.endY);
    EXPECT_TRUE(t->drawFlags & 0x80) << "still on the ground";
    Task_kill(work);
    Task_kill(t);
  }
}

TEST_F(TankWorkTest, ItsPointsBearItOverAGapAndTheGraceHoldsItFourFramesPastAnEdge) {
  struct Case {
    const char* name;
    int gap;  // cells of the gap; 0: the ground ends
    int mostGrace;
    bool falls;
  } cases[] = {
      {"a one-cell gap, both points standing", 1, 0, false},
      {"the ground's end", 0, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Column> g;
    flat(g, 20, 4);
    for (int i = 0; i < (c.gap ? c.gap : 20); ++i) g.push_back({0, 88, 88});
    if (c.gap) flat(g, 20, 4);
    world_test::setLayer(0, terrain(g, 10), 0, 0);
    TASK* t = body(130, 32);
    t->groundSpeed = 0x2A000;
    int most = 0, previous = 0;
    bool fell = false;
    for (int f = 0; f < 30 && !fell; ++f) {
      ASSERT_EQ(step(t), 0) << f;
      // The grace counts one frame at a time; standing on its points the
      // body keeps level.
      const int grace = tw().grace;
      EXPECT_TRUE(grace == 0 || grace == previous + 1 || (grace == previous && grace == kTankGraceMax)) << f;
      if (grace > most) most = grace;
      previous = grace;
      fell = !(t->drawFlags & 0x80);
      if (!fell && grace == 0) {
        EXPECT_EQ(Int16of(t->posLink->absY), 32) << f;
      }
    }
    EXPECT_EQ(most, c.mostGrace);
    EXPECT_EQ(fell, c.falls);
    Task_kill(work);
    Task_kill(t);
  }
}

TEST_F(TankWorkTest, ABodyOnAMovingFloorRidesAlong) {
  world_test::setLayer(0, terrain(std::vector<Column>(40, Column{1, 88, 88}), 12), 0, 0);
  world_test::Solid deck;
  world_test::makeSolid(deck, art({"## ## ## ## ## ## ## ## ## ##"}), -5, -1);
  TASK* floor = mover(px(100), px(48), "floor");
  Pos_update(floor);
  GeoObj_set(floor, &deck.map);
  TASK* t = body(100, 48);
  for (int f = 0; f < 30; ++f) {
    frameStart();
    floor->posLink->vx = px(1);
    Pos_move(floor);
    GeoObj_set(floor, &deck.map);
    Tank_work_step_tilt(t, work);
  }
  EXPECT_EQ(Int16of(t->posLink->absX), 130);
  EXPECT_EQ(Int16of(t->posLink->absY), 48);
  EXPECT_EQ(Pos_from(t->posLink->parent), &Geo_Obj_Table[floor->geoSlot].pos) << "linked to the floor";
  EXPECT_EQ(static_cast<int16_t>(tw().angle), 0);
}

TEST_F(TankWorkTest, WithoutTheTiltFlagTheGroundSpeedDoesNotMoveTheBody) {
  world_test::setLayer(0, terrain(std::vector<Column>(40, Column{1, 88, 88}), 12), 0, 0);
  TASK* t = body(100, 60);
  t->groundSpeed = px(5);
  t->posLink->vx = px(1);
  t->posLink->vy = px(2);
  frameStart();
  Tank_work_step(t, work);
  EXPECT_EQ(t->posLink->absX, px(101));
  EXPECT_EQ(t->posLink->absY, px(62));
  EXPECT_EQ(t->posLink->vx, px(1));
  EXPECT_EQ(t->posLink->vy, px(2));
  // Landing on one point tips the body toward the side that has no hold.
  Tank_work_rest(work);
  EXPECT_EQ(tw().angVel, kTankAtRest);
}

TEST_F(TankWorkTest, TheCompanionEndsInTheFrameAfterItsVehicle) {
  TASK* t = body(100, 60);
  ASSERT_NE(work, &DummyTask);
  EXPECT_EQ(tw().mx, px(100));
  EXPECT_EQ(tw().py, px(60));
  EXPECT_EQ(tw().angVel, kTankAtRest);
  Task_kill(t);
  frameStart();
  runPass();
  EXPECT_EQ(work->step, Task_idle);
}

}  // namespace

// The ride table, the blast grid and the division helpers.
#include "game/world/ride.h"

#include <gtest/gtest.h>

#include <climits>

#include "game/core/shared.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::px;
using world_test::WorldTest;

class RideTest : public WorldTest {
 protected:
  // An owner standing still at (100, 50) with a box from -8 to 8 and 0 to 8.
  TASK* owner(uint16_t kind, int16_t split = 4) {
    box_ = RIDE_BOX{kind, split, {-8, 0, 16, 8}};
    TASK* o = mover(px(100), px(50), "owner");
    EXPECT_EQ(Ride_regist(o, &box_), 0);
    return o;
  }
  // The registers hold the move from (x, y) to (x + dx, y + dy) in frame.
  static uint8_t check(int32_t x, int32_t y, int32_t dx, int32_t dy, TASK_POS* frame = nullptr) {
    Map_regs.x = x;
    Map_regs.y = y;
    Map_regs.dx = dx;
    Map_regs.dy = dy;
    Map_regs.frame = frame;
    return Ride_check(mover(0, 0, "rider"));
  }
  RIDE_BOX box_{};
};

TEST_F(RideTest, MoversMeetTheBoxesByKindAndSide) {
  struct Case {
    const char* name;
    uint16_t kind;
    int32_t x, y, dx, dy;
    uint8_t result;
    int32_t dxAfter, dyAfter;
    uint16_t pushed;  // the owner's push bits
  } cases[] = {
      {"a fall onto a platform ends on its top", 2, px(100), px(62), 0, px(-8), 0x80, 0, px(-4), 0},
      {"a fall wholly beside it is untouched", 2, px(110), px(62), 0, px(-8), 0, 0, px(-8), 0},
      {"a rise from below stops a unit under its bottom", 2, px(100), px(46), 0, px(8), 0x80, 0, px(4) - 1, 0},
      {"a move that stays below it is untouched", 2, px(100), px(40), 0, px(4), 0, 0, px(4), 0},
      {"a platform's side stops a move from the left", 2, px(88), px(52), px(6), 0, 0x80, px(4) - 1, 0, 0x2000},
      {"a side block from the left: L - 1", 0, px(88), px(52), px(6), 0, 0x80, px(4) - 1, 0, 0x2000},
      {"a side block from the right: R", 0, px(112), px(52), px(-6), 0, 0x80, px(-4), 0, 0x4000},
      {"falling onto a side block passes its top", 0, px(100), px(62), 0, px(-8), 0, 0, px(-8), 0x4000},
      {"a bumper left of its split", 1, px(95), px(62), 0, px(-8), 0x20, 0, px(-8), 0},
      {"a bumper right of its split", 1, px(105), px(62), 0, px(-8), 0x40, 0, px(-8), 0},
      {"started inside, left of the middle, moving in: held", 0, px(94), px(52), px(1), 0, 0x80, 0, 0, 0x2000},
      {"started inside, right of the middle, moving out: free", 0, px(97), px(52), px(1), 0, 0, px(1), 0, 0x4000},
  };
  for (const Case& c : cases) {
    Ride_table_reset();
    TASK* o = owner(c.kind);
    EXPECT_EQ(check(c.x, c.y, c.dx, c.dy), c.result) << c.name;
    EXPECT_EQ(Map_regs.x, c.x) << c.name;
    EXPECT_EQ(Map_regs.dx, c.dxAfter) << c.name;
    EXPECT_EQ(Map_regs.dy, c.dyAfter) << c.name;
    EXPECT_EQ(o->rideSlot & 0x6000, c.pushed) << c.name;
    Task_kill(o);
  }
}

TEST_F(RideTest, PushBitsStopTheOwnersOwnMoveIntoThePusher) {
  TASK* o = owner(0);
  check(px(88), px(52), px(6), 0);
  ASSERT_EQ(o->rideSlot, 0x2000);
  o->posLink->vx = px(-1);
  EXPECT_EQ(Ride_pushed(o), 1);
  o->posLink->vx = px(1);
  EXPECT_EQ(Ride_pushed(o), 0);
  // Moving left into the mover that pushes from the left: cancelled.
  Map_regs.dx = px(-2);
  Ride_push_stop(o);
  EXPECT_EQ(Map_regs.dx, 0);
  EXPECT_EQ(o->rideSlot, 0);
  Map_regs.dx = px(-2);
  Ride_push_stop(o);
  EXPECT_EQ(Map_regs.dx, px(-2));
  // From the right: a move of 0 or more is cancelled.
  o->rideSlot |= 0x4000;
  Map_regs.dx = 0;
  Ride_push_stop(o);
  EXPECT_EQ(o->rideSlot, 0);
  TASK* loose = mover(0, 0);
  Map_regs.dx = px(3);
  Ride_push_stop(loose);
  EXPECT_EQ(Map_regs.dx, px(3));
  EXPECT_EQ(Ride_pushed(loose), 0);
}

TEST_F(RideTest, BoxesFollowTheirOwnersAndTheMoversFloor) {
  TASK* o = owner(2);
  // Mirrored, a box from 0 to 16 lies from -16 to 0.
  o->drawFlags |= 1;
  box_.box = {0, 0, 16, 8};
  EXPECT_EQ(check(px(90), px(62), 0, px(-8)), 0x80);  // -16 to 0 when mirrored
  EXPECT_EQ(check(px(104), px(62), 0, px(-8)), 0);
  // The owner rose 4 pixels this frame: a mover above it at the start lands.
  Pos_stamp_toggle();
  Pos_init(o->posLink, &Map_frame, 100, 54);
  o->pos.prevY = px(50);
  EXPECT_EQ(check(px(92), px(60), 0, px(-4)), 0x80);
  EXPECT_EQ(Map_regs.dy, px(2));
  // A mover on a floor that moved 10 to the right: from and to in map terms.
  TASK_POS floor{};
  Pos_init(&floor, nullptr, 0, 0);
  floor.absX = px(10);
  EXPECT_EQ(check(px(80), px(70), 0, px(-14), &floor), 0x80);
  EXPECT_EQ(Map_regs.dy, px(-8));
  EXPECT_EQ(check(px(95), px(70), 0, px(-14), &floor), 0);
  // Stopped time and a killed mover meet nothing.
  Stage_flags = 0;  // the stage time stands
  EXPECT_EQ(check(px(92), px(60), 0, px(-4)), 0);
  Stage_flags = kStageTime;
  TASK* dead = mover(0, 0);
  dead->drawFlags2 |= 0x80;
  Map_regs = MAP_REGS{};
  Map_regs.x = px(92);
  Map_regs.y = px(60);
  Map_regs.dy = px(-4);
  EXPECT_EQ(Ride_check(dead), 0);
}

TEST_F(RideTest, RegistrationTakesTheFirstFreeSlot) {
  RIDE_BOX a{2, 0, {0, 0, 8, 8}}, b{0, 0, {0, 0, 4, 4}};
  TASK* t1 = mover(0, 0);
  TASK* t2 = mover(0, 0);
  EXPECT_EQ(Ride_regist(t1, &a), 0);
  EXPECT_EQ(Ride_regist(t2, &a), 1);
  EXPECT_EQ(Ride_regist(t1, &b), 0);  // replaced in place
  EXPECT_EQ(Ride_Table[0].box, &b);
  EXPECT_EQ(Ride_regist(t1, nullptr), 0xFFFF);
  EXPECT_EQ(Ride_Table[0].box, nullptr);
  EXPECT_EQ(Ride_regist(t1, nullptr), 0xFFFF);
  TASK* t3 = mover(0, 0);
  EXPECT_EQ(Ride_regist(t3, &a), 0);
  // A killed owner leaves a stale slot that the next registration takes.
  Task_kill(t2);
  TASK* t4 = mover(0, 0);
  EXPECT_EQ(Ride_regist(t4, &a), 1);
  // A slot whose owner's ride slot names another is free too.
  t3->rideSlot = 0xFFFF;
  TASK* t5 = mover(0, 0);
  EXPECT_EQ(Ride_regist(t5, &a), 0);
}

TEST_F(RideTest, TheDebugViewDrawsTheLiveBoxes) {
  TASK* o = owner(2);
  Camera_x = px(90);
  Ride_table_frame();
  EXPECT_TRUE(world_test::queuedBoxes().empty());
  Debug_flags = 0x4000;
  Ride_table_frame();
  Debug_flags = 0;
  const std::vector<world_test::QueuedBox> boxes = world_test::queuedBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const world_test::QueuedBox& b = boxes[0];
  EXPECT_EQ(b.x, 2);
  EXPECT_EQ(b.y, 50);
  EXPECT_EQ(b.w, 16);
  EXPECT_EQ(b.h, 8);
  EXPECT_EQ(b.colour, 0xFF00FF00u);
  Task_kill(o);
}

TEST_F(RideTest, TheBlastGridMarksSpreadsAndDecays) {
  TASK* t = mover(px(32), 0);
  Blast_mark(t);
  EXPECT_EQ(Blast_get(32, 0), 255);
  EXPECT_EQ(Blast_Grid[0], 256);
  EXPECT_EQ(Blast_get(64, 0), 192);   // right
  EXPECT_EQ(Blast_get(32, 32), 192);  // above
  EXPECT_EQ(Blast_get(64, 32), 128);  // diagonal
  EXPECT_EQ(Blast_get(31, 0), 0);     // left of the grid
  uint32_t sum = 0;
  for (uint16_t c : Blast_Grid) sum += c;
  EXPECT_EQ(sum, 256u + 192 + 192 + 128);
  // The far corner keeps its spread inside the grid too.
  Ride_table_reset();
  Pos_init(t->posLink, &Map_frame, 543, 255);
  Blast_mark(t);
  sum = 0;
  for (uint16_t c : Blast_Grid) sum += c;
  EXPECT_EQ(sum, 256u + 192 + 192 + 128);
  // Outside: nothing.
  Ride_table_reset();
  for (const auto& [x, y] : {std::pair{544, 0}, std::pair{31, 10}, std::pair{100, 256}, std::pair{100, -1}}) {
    Pos_init(t->posLink, &Map_frame, static_cast<int16_t>(x), static_cast<int16_t>(y));
    Blast_mark(t);
  }
  for (uint16_t c : Blast_Grid) EXPECT_EQ(c, 0);
  // Decay: two columns a frame, so every cell halves once in 8 frames.
  Pos_init(t->posLink, &Map_frame, 32 + 5 * 32, 0);
  Blast_mark(t);
  EXPECT_EQ(Blast_get(32 + 5 * 32, 0), 255);
  for (int f = 0; f < 8; ++f) Ride_table_frame();
  EXPECT_EQ(Blast_get(32 + 5 * 32, 0), 128);
  for (int f = 0; f < 8; ++f) Ride_table_frame();
  EXPECT_EQ(Blast_get(32 + 5 * 32, 0), 64);
  // The camera moves the grid with the screen.
  Ride_table_reset();
  Camera_x = px(1000);
  Pos_init(t->posLink, &Map_frame, 1032, 0);
  Blast_mark(t);
  EXPECT_EQ(Blast_get(32, 0), 255);
}

TEST(RideMath, BallisticsAndDivisions) {
  struct Case {
    int32_t x, y;
    int16_t g, n;
    int32_t vx, vy;
  } cases[] = {
      {100, 50, -0x5000, 10, 0xA0000, (50 * 65536 + 1024000) / 10},
      {100, 50, -0x5000, 0, 100 * 65536 / 2, (50 * 65536 + 40960) / 2},
      {100, 50, -0x5000, 1, 100 * 65536 / 2, (50 * 65536 + 40960) / 2},
      {-30, 0, 0x1000, 3, -30 * 65536 / 3, -9 * 0x1000 / 2 / 3},
  };
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y;
    EXPECT_EQ(Ballistic_vel(&x, &y, c.g, c.n), c.vy) << c.n;
    EXPECT_EQ(x, c.vx) << c.n;
    EXPECT_EQ(y, c.vy) << c.n;
  }
  EXPECT_EQ(Div_int(-7, 2), -3);
  EXPECT_EQ(Div_int(7, 0), 7);
  EXPECT_EQ(Div_int(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(Div_int(9, -1), -9);
  EXPECT_EQ(Div_uint(7, 0), 7u);
  EXPECT_EQ(Div_uint(0xFFFFFFFEu, 2), 0x7FFFFFFFu);
}

}  // namespace

// Tests of the position records.
#include "game/core/position.h"

#include <gtest/gtest.h>

#include "game/core/game_work.h"
#include "tests/game/core/core_fixture.h"

namespace {

using core_test::CoreTest;
using core_test::fatalOf;
using core_test::noStep;

constexpr int32_t kHalf = 0x8000;
// Whole pixels as 16.16 fixed point. Multiplying also works for negative n, where a left shift is
// undefined before C++20; n must stay within -32768 to 32767.
constexpr int32_t px(int32_t n) { return n * 65536; }

TEST_F(CoreTest, ChildCarriesTheFractionOfItsParent) {
  struct Case {
    int32_t parentX, childX, absX;
    uint8_t carry;
  } cases[] = {
      {px(16) + kHalf, kHalf, px(17), 1},  // 16.5 + 0.5: the fractions overflow
      {px(16), kHalf, px(16) + kHalf, 0},
      {px(-3) + kHalf, kHalf, px(-2), 1},
  };
  // In the last case -3 plus a half is -2.5, whose low 16 bits are still 0x8000, as the fraction
  // counts up from -3. Adding 0x8000 overflows them, giving -2 and a carry.
  for (const Case& c : cases) {
    TASK* parent = Task_make(&Object_Parent, noStep, 0, "parent");
    TASK* child = Task_make(parent, noStep, 0, "child");
    // The parent is placed first because the child's absolute position is worked out from it
    // during the child's own init.
    Pos_init_fixed(parent->posLink, nullptr, c.parentX, 0);
    Pos_init_fixed(child->posLink, parent->posLink, c.childX, 0);
    EXPECT_EQ(child->pos.absX, c.absX) << c.parentX;
    EXPECT_EQ(child->pos.carry, c.carry) << c.parentX;
    // A grandchild takes on the carry of the chain above it.
    TASK* grandchild = Task_make(child, noStep, 0, "grandchild");
    // A whole-pixel offset adds no fraction, so a carry seen here can only come from above.
    Pos_init(grandchild->posLink, child->posLink, 1, 0);
    EXPECT_EQ(grandchild->pos.carry, c.carry);
  }
}

TEST_F(CoreTest, PreviousPositionIsTheLastOfThePreviousFrame) {
  TASK_POS pos{};
  Pos_init(&pos, nullptr, 10, 20);
  EXPECT_EQ(pos.prevX, px(10));  // the first calculation: previous = current
  pos.vx = px(1);
  Pos_move_pos(&pos);
  Pos_move_pos(&pos);  // twice in one frame
  EXPECT_EQ(pos.absX, px(12));
  EXPECT_EQ(pos.prevX, px(10));
  // Starts a new frame for the records: the next move first keeps the 12 reached so far as the
  // previous position.
  Pos_stamp_toggle();
  Pos_move_pos(&pos);
  EXPECT_EQ(pos.prevX, px(12));
  EXPECT_EQ(pos.absX, px(13));
}

TEST_F(CoreTest, ParentReferencesFollowTheirRecords) {
  TASK* parent = Task_make(&Object_Parent, noStep, 0, "parent");
  Pos_init(parent->posLink, nullptr, 100, 0);
  TASK_POS pos{};
  Pos_init(&pos, parent->posLink, 5, 0);
  EXPECT_EQ(Pos_from(pos.parent), &parent->pos);
  EXPECT_EQ(pos.absX, px(105));
  // The parent goes: the record stands alone from then on.
  Task_kill(parent);
  EXPECT_EQ(Pos_from(pos.parent), nullptr);
  // The new calculation drops the parent's 100 and leaves the record's own offset of 5.
  Pos_calc(&pos);
  EXPECT_EQ(pos.absX, px(5));

  // Static, so that the registered address stays valid after the test ends.
  static TASK_POS frame{};
  Pos_init(&frame, nullptr, 1000, 0);
  const PosRef ref = Pos_register_static(&frame);
  EXPECT_EQ(Pos_register_static(&frame), ref);
  Pos_init(&pos, &frame, 1, 0);
  EXPECT_EQ(pos.parent, ref);
  EXPECT_EQ(pos.absX, px(1001));
  TASK_POS stray{};
  EXPECT_NE(fatalOf([&] { Pos_init(&pos, &stray, 0, 0); }).find("neither a task's position nor registered"),
            std::string::npos);
}

TEST_F(CoreTest, RelativeMoveTakesTheFloorsMotion) {
  TASK_POS floor{};
  Pos_init(&floor, nullptr, 50, 0);
  Pos_stamp_toggle();
  floor.vx = px(3);
  Pos_move_pos(&floor);  // moved 3 this frame
  int32_t x = px(1), y = 0, dx = px(2), dy = 0;
  Pos_relative(&floor, nullptr, &x, &y, &dx, &dy);
  // The start counts from the floor's previous position, 50 + 1, and the floor's 3 joins the move,
  // 2 + 3. The end, 56, is thus the floor's new 53 plus the 3 reached on it.
  EXPECT_EQ(x, px(51));
  EXPECT_EQ(dx, px(5));
  int32_t sx = px(1), sy = 0, sdx = px(2), sdy = 0;
  // With the same record on both sides there is nothing to convert.
  Pos_relative(&floor, &floor, &sx, &sy, &sdx, &sdy);
  EXPECT_EQ(sx, px(1));
  EXPECT_EQ(sdx, px(2));
}

}  // namespace

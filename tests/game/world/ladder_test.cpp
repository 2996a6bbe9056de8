// Ladders: published by their child tasks one frame, read the next.
#include "game/world/ladder.h"

#include <gtest/gtest.h>

#include "tests/game/world/world_fixture.h"

namespace {

using world_test::px;
using world_test::WorldTest;

class LadderTest : public WorldTest {
 protected:
  // A carrier at (x, y) with a ladder of height pixels at its position.
  TASK* carrier(int16_t x, int16_t y, uint16_t height) {
    TASK* c = mover(px(x), px(y), "carrier");
    Ladder_make(c, 0, 0, height);
    return c;
  }
  static void frame() {
    frameStart();
    runPass();
  }
};

TEST_F(LadderTest, ALadderIsSeenTheFrameAfterItRegisters) {
  TASK* c = carrier(100, 0, 40);
  TASK* t = mover(px(95), px(16));
  uint8_t half = 0;
  frameStart();
  runPass();  // registers now
  EXPECT_EQ(Ladder_near_test(t, &half), -1);
  EXPECT_EQ(Ladder_list_registering()->count, 1);
  frame();
  const int16_t number = Ladder_near_test(t, &half);
  EXPECT_GE(number, 1);
  EXPECT_EQ(half, 1);
  const LADDER& e = Ladder_list_reading()->entries[0];
  EXPECT_EQ(e.x, px(100));
  EXPECT_EQ(e.height, 40);
  // Out of reach at the ladder's full height.
  Pos_init(t->posLink, &Map_frame, 95, 40);
  EXPECT_EQ(Ladder_near_test(t, &half), -1);
  // The parent's death ends the ladder.
  c->drawFlags2 |= 0x80;
  frame();
  frame();
  Pos_init(t->posLink, &Map_frame, 95, 16);
  EXPECT_EQ(Ladder_near_test(t, &half), -1);
}

TEST_F(LadderTest, CrossingLeaningLinesAndHalves) {
  TASK* c = carrier(100, 0, 40);
  frame();
  frame();
  struct Case {
    const char* name;
    int32_t x, y, vx;
    bool crosses;
    uint8_t half;
  } cases[] = {
      {"x 97 at 2 a frame crosses the line at 98", px(97), px(16), px(2), true, 1},
      {"at half a pixel a frame it does not", px(97), px(16), px(1) / 2, false, 0},
      {"crossing leftward", px(99), px(16), px(-2), true, 1},
      {"10 above the base: the lower half", px(99), px(10), px(-2), true, 1},
      {"20 above: the upper half", px(98) + 0x8000, px(20), px(-2), true, 2},
      {"below the base", px(97), px(-1), px(2), false, 0},
  };
  uint8_t half = 0;
  for (const Case& k : cases) {
    TASK* t = mover(k.x, k.y);
    t->pos.vx = k.vx;
    half = 0;
    const int16_t number = Ladder_cross_test(t, &half);
    EXPECT_EQ(number >= 0, k.crosses) << k.name;
    if (k.crosses) {
      EXPECT_EQ(half, k.half) << k.name;
    }
  }
  // Crossing is judged on the map: an object off the map frame moving as
  // the map moves stands still on it.
  Map_frame.prevX = px(-2);
  TASK* t = mover(0, 0);
  Pos_init_fixed(t->posLink, nullptr, px(97), px(16));
  t->pos.vx = px(2);
  EXPECT_EQ(Ladder_cross_test(t, &half), -1);
  Map_frame.prevX = 0;
  EXPECT_GE(Ladder_cross_test(t, &half), 0);
  Task_kill(c);
}

TEST_F(LadderTest, AttachingAnswersThePixelsToTheTop) {
  carrier(100, 0, 40);
  frame();
  frame();
  const uint8_t number = Ladder_list_reading()->entries[0].number;
  struct Case {
    int16_t y;
    uint16_t answer;
  } cases[] = {{32, 8}, {0, 40}, {40, 0}, {-5, 0xFFFF}, {50, 0xFFF6}};
  for (const Case& c : cases) {
    TASK* t = mover(px(95), px(c.y));
    EXPECT_EQ(Ladder_attach(t, number), c.answer) << c.y;
    EXPECT_EQ(t->pos.absX, px(100)) << c.y;  // brought to the base's x
    EXPECT_EQ(t->pos.parent, Pos_ref(&Map_frame));
  }
  TASK* t = mover(px(95), px(10));
  EXPECT_EQ(Ladder_attach(t, static_cast<uint8_t>(number + 1)), 0xFFFF);
  EXPECT_EQ(t->pos.absX, px(95));
}

TEST_F(LadderTest, TheNinthLadderOfAFrameIsNotPublished) {
  for (int n = 0; n < 9; ++n) carrier(static_cast<int16_t>(20 * n), 0, 30);
  frame();
  EXPECT_EQ(Ladder_list_registering()->count, 8);
  // The ladders number themselves in the order they start.
  frame();
  const LADDER_LIST* list = Ladder_list_reading();
  for (int i = 1; i < 8; ++i) EXPECT_EQ(uint8_t(list->entries[i].number - list->entries[i - 1].number), 1);
  // The nearest of several wins; a tie goes to the first listed: at height
  // 8 the ladders at 20 and 40 lean to 19 and 39, 10 pixels either side of
  // 29. (The newest carrier runs first, so the list runs from x 160 down.)
  int at20 = -1, at40 = -1;
  for (int i = 0; i < list->count; ++i) {
    if (list->entries[i].x == px(20)) at20 = i;
    if (list->entries[i].x == px(40)) at40 = i;
  }
  ASSERT_TRUE(at20 >= 0 && at40 >= 0);
  TASK* t = mover(px(29), px(8));
  uint8_t half = 0;
  EXPECT_EQ(Ladder_near_test(t, &half), list->entries[std::min(at20, at40)].number);
  Pos_init(t->posLink, &Map_frame, 28, 8);
  EXPECT_EQ(Ladder_near_test(t, &half), list->entries[at20].number);
  Ladder_reset();
  EXPECT_EQ(Ladder_near_test(t, &half), -1);
}

}  // namespace

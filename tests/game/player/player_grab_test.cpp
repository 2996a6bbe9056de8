// The grab record's handshake with a holder that moves the player to its own
// position plus an offset: one call only, a stronger holder's takeover, the
// lockout after a release, the holders' box test and touch choice.
#include "game/player/player_grab.h"

#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/player/player_work.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;
using world_test::px;

const HIT_DEF kBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};

class GrabTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (int n = 0; n < 2; ++n) {
      fresh(n);
      p(n)->drawFlags2 = 0;
      p(n)->hitDef = &kBody;
    }
    Player_grab_reset();
    a_ = holder(100, 40);
    b_ = holder(200, 40);
  }
  static TASK* holder(int16_t x, int16_t y) {
    TASK* t = mover(px(x), px(y), "holder");
    Pos_update(t);
    return t;
  }
  static uint8_t hold(TASK* h, uint8_t priority, uint8_t kind = 1, uint8_t param = 0) {
    return Player_grab(h, 0, 10, 4, 1, kind, param, priority);
  }
  static int x(int n = 0) { return Int16of(p(n)->posLink->absX); }
  static int y(int n = 0) { return Int16of(p(n)->posLink->absY); }
  static void place(int n, int16_t px0, int16_t py0) {
    Pos_init(p(n)->posLink, &Map_frame, px0, py0);
    Pos_update(p(n));
  }
  TASK* a_ = nullptr;
  TASK* b_ = nullptr;
};

TEST_F(GrabTest, TheStageStartLetsTheFirstCallMoveAndAMissingCallEndsTheHold) {
  // After the reset the record stands asserted: the first call moves.
  EXPECT_EQ(hold(a_, 1), 255);
  EXPECT_EQ(x(), 110);
  EXPECT_EQ(y(), 44);
  EXPECT_TRUE(p(0)->drawFlags & kMirrored);
  EXPECT_EQ(Player_grab_poll(0), 255);
  EXPECT_EQ(Player_grab_poll(0), 0);  // no call since the last poll
  const PLAYER_GRAB& g = *Player_grab_record(0);
  EXPECT_EQ(g.state, 0);
  EXPECT_EQ(g.holder, kNoHolder);
  uint8_t kind = 9;
  EXPECT_EQ(Player_grab_get(0, &kind), 0);
  EXPECT_EQ(kind, 9);
}

TEST_F(GrabTest, AHolderThatCallsOnceNeverMovesThePlayer) {
  Player_grab_poll(0);  // the reset's assertion without a holder runs out
  ASSERT_EQ(Player_grab_record(0)->state, 0);
  place(0, 60, 50);
  EXPECT_EQ(hold(a_, 1), 255);
  EXPECT_EQ(x(), 60);
  EXPECT_EQ(Player_grab_poll(0), 255);
  EXPECT_EQ(Player_grab_poll(0), 0);
  EXPECT_EQ(x(), 60);
  EXPECT_EQ(Player_grab_record(0)->state, 0);
}

TEST_F(GrabTest, AStrongerHolderTakesOverAndTheWeakerIsRefused) {
  Player_grab_poll(0);
  ASSERT_EQ(hold(a_, 1), 255);
  ASSERT_EQ(Player_grab_poll(0), 255);
  ASSERT_EQ(hold(a_, 1), 255);  // held: this call moves
  EXPECT_EQ(x(), 110);
  ASSERT_EQ(Player_grab_poll(0), 255);
  EXPECT_EQ(hold(b_, 2), 255);  // the takeover moves at once
  EXPECT_EQ(x(), 210);
  ASSERT_EQ(Player_grab_poll(0), 255);
  EXPECT_EQ(hold(a_, 1), 0);
  EXPECT_EQ(hold(b_, 2), 255);
  EXPECT_EQ(x(), 210);
  EXPECT_EQ(Player_grab_record(0)->holder, Task_identity(b_));
  // An equal priority is refused too.
  ASSERT_EQ(Player_grab_poll(0), 255);
  TASK* c = holder(250, 40);
  EXPECT_EQ(hold(c, 2), 0);
}

TEST_F(GrabTest, AReleasedPlayerRefusesEveryHolderUntilItsNextPoll) {
  Player_grab_poll(0);
  hold(a_, 1);
  Player_grab_poll(0);
  Player_grab_release(0);
  EXPECT_EQ(hold(a_, 1), 0);
  EXPECT_EQ(hold(b_, 255), 0);  // 255 is not below the release's 255
  EXPECT_EQ(Player_grab_free(0, 255), 0);
  EXPECT_EQ(Player_grab_poll(0), 0);
  EXPECT_EQ(Player_grab_record(0)->state, 1);
  EXPECT_EQ(hold(b_, 1), 255);
  EXPECT_EQ(Player_grab_poll(0), 255);
}

TEST_F(GrabTest, TheKindIsTakenAndKindThreeBringsItsDamageType) {
  hold(a_, 1, 3, 17);
  uint8_t kind = 0;
  EXPECT_EQ(Player_grab_get(0, &kind), 255);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(Player_grab_kind_take(p(0), 0), 3);
  EXPECT_EQ(p(0)->hitStrength, 17);
  p(0)->hitStrength = 0;
  hold(a_, 1, 2, 17);
  EXPECT_EQ(Player_grab_kind_take(p(0), 0), 2);
  EXPECT_EQ(p(0)->hitStrength, 0);
}

TEST_F(GrabTest, TheBoxTestIncludesItsNearEdgeAndStopsAtItsFarOne) {
  Player_grab_poll(0);
  const HIT_BOX box{-20, 0, 40, 16};
  struct Case {
    int16_t dx, dy;
    int want;
  } cases[] = {{-20, 0, 1}, {19, 15, 1}, {20, 0, -1}, {-21, 0, -1}, {0, 16, -1}, {0, -1, -1}};
  for (const Case& c : cases) {
    place(0, static_cast<int16_t>(100 + c.dx), static_cast<int16_t>(40 + c.dy));
    EXPECT_EQ(Player_box_grab_test(a_, 0, &box, 1), c.want) << c.dx << "," << c.dy;
  }
  // Held by an equal holder: -1 on foot, 0 in a vehicle.
  place(0, 100, 40);
  hold(b_, 1);
  Player_grab_poll(0);
  EXPECT_EQ(Player_box_grab_test(a_, 0, &box, 2), 1);
  EXPECT_EQ(Player_box_grab_test(a_, 0, &box, 1), -1);
  gCoreHooks.Pchr_ride_status_get = [](int, RIDE_STATUS* s) { s->kind = 1; };
  EXPECT_EQ(Player_box_grab_test(a_, 0, &box, 1), 0);
  // A player whose task has gone is outside every box.
  Task_static_kill(p(1));
  EXPECT_EQ(Player_box_grab_test(a_, 1, &box, 1), -1);
}

TEST_F(GrabTest, TheTouchPicksTheNearerSeizablePlayerAndPlayerOneOnATie) {
  Player_grab_poll(0);
  Player_grab_poll(1);
  const HIT_BOX box{-40, 0, 80, 40};
  struct Case {
    const char* name;
    int16_t x1, x2;
    uint8_t flags2;  // player 2's second flags
    int want;
  } cases[] = {
      {"equal distance", 90, 110, 0, 0},
      {"player 2 nearer", 80, 105, 0, 1},
      {"player 1 nearer", 102, 120, 0, 0},
      {"player 2 killed", 80, 105, kKilled, 0},
      {"player 2 protected", 80, 105, kProtected, 0},
      {"player 1 out of reach", 20, 105, 0, 1},
      {"nobody", 20, 250, 0, -1},
  };
  for (const Case& c : cases) {
    place(0, c.x1, 40);
    place(1, c.x2, 40);
    p(1)->drawFlags2 = c.flags2;
    EXPECT_EQ(Player_grab_touch(a_, &box, 1), c.want) << c.name;
  }
  // A player held at an equal priority is not seizable; without a body
  // neither.
  place(0, 100, 40);
  place(1, 100, 40);
  p(1)->drawFlags2 = 0;
  Player_grab(b_, 0, 0, 0, 0, 1, 0, 2);
  EXPECT_EQ(Player_grab_touch(a_, &box, 2), 1);
  p(1)->hitDef = nullptr;
  EXPECT_EQ(Player_grab_touch(a_, &box, 2), -1);
}

TEST_F(GrabTest, IdentitiesDifferByRecordAndGenerationAndAreNeverTheEmptyValues) {
  const uint16_t first = Task_identity(a_);
  EXPECT_NE(first, Task_identity(b_));
  EXPECT_NE(first, 0);
  EXPECT_NE(first, kNoHolder);
  EXPECT_EQ(first & 0x3FF, Task_ref_slot(Task_ref(a_)) + 1);
  // The same record made again answers another identity.
  Task_kill(a_);
  TASK* again = holder(100, 40);
  ASSERT_EQ(again, a_);
  EXPECT_NE(Task_identity(again), first);
  EXPECT_NE(Task_identity(&Player_Tasks[1]), Task_identity(&Player_Tasks[0]));
}

}  // namespace

// A player and the stub vehicle and holder in the ring: boarding in the
// frame of the offer, riding on the seat, leaving by each exit pose, being
// seized and let go by each hold kind, the ejection and the hops, and form 3
// back to flight.
#include <gtest/gtest.h>

#include "game/player/player_pad.h"
#include "game/player/player_seat.h"
#include "game/player/player_work.h"
#include "tests/game/vehicle/seat_fixture.h"

namespace {

using namespace player;
using seat_test::px;
using seat_test::SeatTest;
using seat_test::STUB_HOLDER_WORK;
using seat_test::STUB_VEHICLE_WORK;

int gFlights = 0;
void flightStub(TASK* task) {
  ++gFlights;
  task->step = [](TASK*) {};
}
int gDescents = 0;
void descentStub(TASK* task) {
  ++gDescents;
  task->step = [](TASK*) {};
}

class SeatStatesTest : public SeatTest {
 protected:
  void SetUp() override {
    SeatTest::SetUp();
    gFlights = gDescents = 0;
  }
  static STUB_VEHICLE_WORK* vw(TASK* v) { return Task_work<STUB_VEHICLE_WORK>(v); }
  // Player 1 falls into the vehicle at (100, 8) and is seated.
  TASK* board() {
    TASK* v = vehicleAt(100, 8);
    falling(0, 100, 30);
    frame();
    EXPECT_TRUE(seated());
    EXPECT_EQ(vw(v)->rider, 0);
    frame();
    EXPECT_EQ(step(), "Player_ride");
    return v;
  }
};

TEST_F(SeatStatesTest, APlayerFallingIntoTheBoxSitsOnTheSeatUntilTheOffersStop) {
  TASK* v = board();
  EXPECT_EQ(x(), 100);
  EXPECT_EQ(y(), 28);  // the seat 20 px above the vehicle
  EXPECT_EQ(p(0)->hitDef, nullptr) << "no damage box while seated";
  EXPECT_EQ(w(0)->invuln_timer, 7) << "the ride's 8 frames, one counted";
  frame();
  EXPECT_EQ(step(), "Player_ride");
  EXPECT_EQ(y(), 28);
  // The vehicle stops offering: the next frame the player hops out high.
  vw(v)->stopped = 1;
  frame();
  EXPECT_FALSE(seated());
  EXPECT_EQ(step(), "Player_hop");
  EXPECT_GT(p(0)->posLink->vy, px(10));
  // The hop holds the seat off: the vehicle, offering again, waits.
  vw(v)->stopped = 0;
  for (int k = 0; k < 3; ++k) {
    frame();
    EXPECT_FALSE(seated()) << k;
  }
}

TEST_F(SeatStatesTest, StandingOrRisingInsideTheBoxDoesNotBoard) {
  TASK* v = vehicleAt(100, 8);
  Pos_init(p(0)->posLink, &Map_frame, 100, 8);
  Player_stand(p(0));
  frame();
  frame();
  EXPECT_FALSE(seated()) << "standing";
  p(0)->posLink->vy = px(6);
  p(0)->drawFlags &= static_cast<uint8_t>(~kGrounded);
  Player_jump_up(p(0));
  frame();
  EXPECT_FALSE(seated()) << "rising";
  EXPECT_EQ(vw(v)->rider, -1);
}

TEST_F(SeatStatesTest, EachExitPoseLeadsToItsState) {
  struct Case {
    uint8_t pose, param;
    bool overridden;
    const char* step;
    int8_t vyDirection;  // the first frame's vertical speed: 1 up, -1 down, 0 none checked
  } cases[] = {
      {0, 0, false, "Player_death", 0},     {0, 9, false, "Player_death", 0}, {0, 0, true, "Player_hop", 1},
      {1, 0, false, "Player_hop", 1},       {2, 0, false, "Player_fall", 0},  {3, 0, false, "Player_stand", 0},
      {4, 0, false, "Player_eject", 1},     {5, 0, false, "Player_hop", 1},   {6, 0, false, "Player_vanish", 0},
      {7, 0, false, "Player_knockback", 0}, {8, 0, false, "Player_hop", 1},
  };
  int32_t highHop = 0, lowHop = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pose " << int(c.pose) << " param " << int(c.param));
    SetUp();
    TASK* v = board();
    if (c.overridden) Pad_override_idle(0);
    // Standing needs the ground: that vehicle lets its rider out at its feet.
    if (c.pose == 3) {
      vw(v)->seatY = -4;
      frame();  // the renewal writes the new offset
    }
    w(0)->state_b7 = w(0)->state_b8 = w(0)->state_b9 = 5;
    vw(v)->exitPose = c.pose;
    vw(v)->exitParam = c.param;
    vw(v)->eject = 255;
    frame();
    EXPECT_FALSE(seated());
    const std::string s = step();
    EXPECT_EQ(s.substr(0, std::string(c.step).size()), c.step);
    if (c.vyDirection > 0) {
      EXPECT_GT(p(0)->posLink->vy, 0);
    }
    if (c.pose == 0 && !c.overridden) {
      EXPECT_TRUE(p(0)->drawFlags2 & kKilled);
      EXPECT_EQ(p(0)->hitStrength, c.param ? c.param : kExitDefaultDamage);
    }
    if (c.pose == 1) highHop = p(0)->posLink->vy;
    if (c.pose == 5) lowHop = p(0)->posLink->vy;
    if (c.pose == 7) {
      EXPECT_EQ(w(0)->state_b7 | w(0)->state_b8 | w(0)->state_b9, 0);
      EXPECT_EQ(p(0)->hitPoints, 0);
    }
    if (c.pose == 6) {
      // Sixty frames of nothing (the exit's own the first), then the task
      // ends.
      for (int k = 0; k < 59; ++k) frame();
      EXPECT_TRUE(Task_alive(p(0)));
      frame();
      EXPECT_FALSE(Task_alive(p(0)));
    }
    TearDown();
  }
  EXPECT_GT(highHop, lowHop);
  SetUp();
}

TEST_F(SeatStatesTest, EachHoldKindLeftByTheHolderHasItsWayOut) {
  struct Case {
    uint8_t kind, param;
    const char* step;  // the state after the hold ends; empty: the task ended
  } cases[] = {
      {0, 0, "Player_stand"}, {1, 0, "Player_seized"}, {2, 0, "Player_seized"},
      {3, 0, "Player_fall"},  {3, 12, "Player_death"}, {4, 0, ""},
      {5, 0, "Player_"},      {6, 0, "Player_stand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " param " << int(c.param));
    SetUp();
    TASK* h = holderAt(120, 40, 1, c.kind, c.param);
    Pos_init(p(0)->posLink, &Map_frame, 60, 8);
    Player_stand(p(0));
    // The stand's own update took the stage start's assertion: the holder's
    // first call records the hold without moving, its second moves.
    frame();
    EXPECT_TRUE(seized());
    EXPECT_EQ(x(), 60);
    frame();
    EXPECT_EQ(step(), "Player_seized");
    EXPECT_EQ(x(), 120);
    EXPECT_EQ(y(), 50);
    EXPECT_EQ(p(0)->hitDef, nullptr);
    Task_work<STUB_HOLDER_WORK>(h)->released = 1;
    frame();
    EXPECT_FALSE(seized());
    if (!*c.step) {
      EXPECT_FALSE(Task_alive(p(0)));
    } else {
      const std::string s = step();
      EXPECT_EQ(s.substr(0, std::string(c.step).size()), c.step);
    }
    if (c.kind == 3) {
      EXPECT_EQ((p(0)->drawFlags2 & kKilled) != 0, c.param != 0);
    }
    if (c.kind == 5) {
      EXPECT_NE(w(0)->character, 0) << "another character";
    }
    TearDown();
  }
  SetUp();
}

TEST_F(SeatStatesTest, TheEjectionLiftsThePlayerOnTheEjectBankThenTheParachute) {
  gSeatLinks.Player_eject_descent = descentStub;
  w(0)->character = 2;
  TASK* v = board();
  vw(v)->exitPose = kExitEject;
  vw(v)->eject = 255;
  frame();
  EXPECT_EQ(p(0)->bankNumber, 41);
  EXPECT_EQ(p(0)->basePriority, 0x87F4);
  // The lift falls toward -24 px and the speed follows it by 1/16 each
  // frame; the ejection ends at -4 px a frame.
  int32_t lift = 0x100000, vy = 0xC0000;
  int frames = 0;
  do {
    lift += (-(24 << 16) - lift) >> 4;
    vy += (lift - vy) >> 4;
    ++frames;
  } while (vy > -(4 << 16));
  // The exit's frame made the first step.
  for (int k = 2; k < frames; ++k) frame();
  EXPECT_EQ(gDescents, 0);
  EXPECT_GT(p(0)->posLink->vy, -(4 << 16));
  frame();
  EXPECT_EQ(gDescents, 1);
  EXPECT_EQ(w(0)->invuln_timer, 90);
  EXPECT_EQ(p(0)->basePriority, kDrawPriority);
  EXPECT_NE(p(0)->bankNumber, 41);
}

TEST_F(SeatStatesTest, InFormThreeHopsAndEjectionsGoBackToFlight) {
  gSeatLinks.Player_fly_reenter = flightStub;
  for (uint8_t pose : {kExitHopHigh, kExitHopLow, kExitEject}) {
    SCOPED_TRACE(int(pose));
    gFlights = 0;
    SetUp();
    gSeatLinks.Player_fly_reenter = flightStub;
    TASK* v = board();
    w(0)->form = 3;
    vw(v)->exitPose = pose;
    vw(v)->eject = 255;
    for (int k = 0; k < 40 && gFlights == 0; ++k) frame();
    EXPECT_EQ(gFlights, 1);
    TearDown();
  }
  SetUp();
}

TEST_F(SeatStatesTest, AStageClearTakesTheRiderOutWithALowHop) {
  board();
  Play_active_off();
  frame();
  EXPECT_FALSE(seated());
  EXPECT_EQ(step(), "Player_hop");
  EXPECT_LT(p(0)->posLink->vy, 0x7A000);
  EXPECT_GT(p(0)->posLink->vy, 0);
}

}  // namespace

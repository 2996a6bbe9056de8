// The entries by route-point kind: the states each goes through to its
// first ground state, seat or flight, player 2's delays, the walk-ins'
// ends, the set pieces' entry points and the kept vehicle.
#include <gtest/gtest.h>

#include <set>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/player/player_effects.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "tests/game/player/entry_fixture.h"

namespace {

using namespace player;
using player_test::EntryFixture;

// A vehicle stand-in that does nothing, and the seated state's.
void vehicleStub(TASK*) {}
void rideStub(TASK*) {}
void seizedStub(TASK*) {}
void hopStub(TASK*) {}

class EntryKinds : public EntryFixture {
 protected:
  // Runs player n's entry until its first ground state, seat or flight: the
  // distinct steps in order, each with the frame it began in ("step@frame").
  static std::string run(int n, uint16_t kind, int16_t y = 60, uint16_t input = 0, int limit = 240) {
    enter(n, kind, 100, y);
    std::string path;
    std::string last;
    static const std::set<std::string> kEnds = {"Player_stand", "Player_pose", "Player_crouch_idle"};
    for (int f = 0;; ++f) {
      const std::string s = (w(n)->flags_a & kSeated) ? "seat" : step(n);
      if (s != last) {
        path += (path.empty() ? "" : " ") + s + "@" + std::to_string(f);
        last = s;
      }
      const bool flying = s.rfind("Player_fly_", 0) == 0 && s != "Player_fly_in";
      if (kEnds.count(s) || flying || s == "seat" || f == limit) return path;
      frame(n, input);
    }
  }
};

TEST_F(EntryKinds, EachKindReachesItsFirstGroundStateSeatOrFlight) {
  struct Case {
    uint16_t kind;
    int player;
    uint8_t kept;  // the kept vehicle kind
    uint16_t flags;
    int16_t y;
    const char* steps;
  } cases[] = {
      {1, 0, 0, 0, 60, "Player_parachute@0 Player_pose@58"},
      {1, 0, 0, 0x40, 60, "Player_fly_level@0"},
      {3, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      // The sky's condition has no entry row: the fly-in from 32 px left of the
      // screen at 5 px a frame, to x 100 over the floor, where it touches down.
      {3, 0, 0, 0x40, 8, "Player_fly_in@0 Player_fly_touch@26"},
      {7, 0, 0, 0, 60, "Player_stand@0"},
      {7, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {8, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {14, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {15, 1, 0, 0, 60, "Player_entry_delay@0 Player_stand@15"},
      {9, 0, 0, 0, 60, "Player_stand@0"},
      {11, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      {12, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {13, 0, 0, 0, 60, "Player_stand@0"},
      {16, 0, 0, 0, 60, "Player_stand@0"},
      {18, 0, 0, 0, 60, "Player_fall@0 Player_pose@39"},
      {18, 0, 9, 0, 60, "Player_entry_delay@0 Player_fall@6 Player_pose@45"},
      {18, 1, 9, 0, 60, "Player_entry_delay@0 Player_fall@10 Player_pose@49"},
      {19, 0, 0, 0, 60, "Player_stand@0"},
      {25, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {29, 0, 0, 0, 60, "Player_stand@0"},
      {30, 0, 0, 0, 60, "Player_drop_in@0 Player_drop_steer@9 Player_pose@12"},
      {31, 0, 0, 0, 8, "Player_entry_row@0 Player_pose@4"},
      {32, 0, 0, 0, 60, "Player_fall@0 Player_pose@13"},
      {32, 0, 0, 0x40, 60, "Player_fly_level@0"},
      {33, 0, 0, 0, 60, "Player_fall@0 Player_stand@32"},
      {36, 0, 0, 0, 8, "Player_entry_row@0 Player_stand@3"},
      {37, 0, 0, 0, 60, "Player_stand@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " player " << c.player + 1 << " kept " << int{c.kept});
    Scroll_state.scrollFlags = c.flags;
    Ride_status_save_kind(c.player, c.kept);
    Pad_override_clear(0);
    Pad_override_clear(1);
    const std::string path = run(c.player, c.kind, c.y);
    EXPECT_EQ(path, c.steps);
    Ride_status_save_kind(c.player, 0);
  }
}

TEST_F(EntryKinds, WalkInsStartAtTheirEdgeAndEndAtTheRoutePoint) {
  struct Case {
    uint16_t kind;
    int player;
    int16_t startX;           // after the entry; the walk ends at the route x 100
    int16_t lowest, highest;  // where the override lets go
  } cases[] = {
      {7, 0, 0, 100, 103},     // from the left edge, walking right
      {14, 0, 0, 100, 103},    // the same, then the vehicle check
      {8, 0, 320, 97, 100},    // from the right edge: a turn, then left
      {15, 0, 100, 100, 100},  // in place: at the target at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Pad_override_clear(c.player);
    enter(c.player, c.kind);
    EXPECT_EQ(x(c.player), c.startX);
    EXPECT_EQ(w(c.player)->walk_target, 100);
    EXPECT_EQ(Pad_override_get(c.player), Pad_walk_in_x);
    int f = 0;
    for (; f < 200 && Pad_override_active(c.player); ++f) frame(c.player);
    EXPECT_LT(f, 200) << "the walk-in never let go";
    EXPECT_GE(x(c.player), c.lowest);
    EXPECT_LE(x(c.player), c.highest);
    EXPECT_EQ(y(c.player), 8);  // ground-ready: on the floor
  }
  // The vertical ones: above the top edge or below the bottom, steering
  // towards the route y (a stretch that does not drop them).
  Scroll_state.scrollFlags = 0x80;
  struct Vertical {
    uint16_t kind;
    int16_t startY;
    uint16_t word;
  } verticals[] = {{9, 256, kDown}, {16, 256, kDown}, {33, 264, kDown}, {10, -32, kUp}, {17, -32, kUp}};
  for (const Vertical& v : verticals) {
    SCOPED_TRACE(v.kind);
    Pad_override_clear(0);
    enter(0, v.kind);
    EXPECT_NEAR(y(0), v.startY, 1);  // less the stand's first step in the air
    EXPECT_EQ(w(0)->walk_target, 60);
    ASSERT_EQ(Pad_override_get(0), Pad_walk_in_y);
    EXPECT_EQ(Pad_walk_in_y(p(0)), v.word);
  }
}

class EntryVehicles : public EntryKinds {
 protected:
  void SetUp() override {
    EntryKinds::SetUp();
    gEntryLinks.Player_ride = rideStub;
    for (const uint8_t kind : {1, 4, 24, 25}) ASSERT_TRUE(Player_entry_register(kEntryFirst, kind, vehicleStub));
    for (const uint8_t kind : {4, 24}) ASSERT_TRUE(Player_entry_register(kEntryAlt, kind, vehicleStub));
  }
  // The vehicles made under the free-object parent.
  static std::vector<TASK*> vehicles() {
    std::vector<TASK*> v;
    for (TASK* t = Object_Parent.next; t != &Object_Parent && t->depth > Object_Parent.depth; t = t->next)
      if (t->step == vehicleStub) v.push_back(t);
    return v;
  }
};

TEST_F(EntryVehicles, KeptAndSetPieceVehiclesAreMadeAndSeatTheirPlayer) {
  struct Case {
    uint16_t kind;
    int player;
    uint8_t kept, partnerKept;
    uint16_t flags;
    bool seated, made;
    int16_t y;  // where the player is when seated or standing
  } cases[] = {
      {12, 0, 1, 0, 0, true, true, 60},     // held, the kept tank
      {13, 0, 1, 0, 0, true, true, 8},      // the vehicle check drops to the ground first
      {13, 0, 24, 0, 0, true, true, 60},    // but not for a kind entered where it is
      {14, 1, 24, 0, 0, false, false, 60},  // player 2 still waits its 15 frames
      {19, 0, 4, 0, 0, true, true, 60},       {33, 0, 0, 0, 0x80, true, true, 264},
      {35, 0, 0, 0, 0, true, true, 60},       {35, 1, 0, 25, 0, true, false, 60},  // player 1's robot carries both
      {37, 0, 4, 0, 0, true, true, 60},       {18, 0, 4, 0, 0, true, true, 60},    // the second table
      {32, 0, 4, 0, 0, true, true, 59},                                            // held, after one step of the stand
      {13, 0, 9, 0, 0, false, false, 8},                                           // no such vehicle: ground-ready held
      {13, 0, 24, 0, 0x08, false, false, 59},  // only kind 9 in such a stretch, not dropped
      {18, 0, 1, 0, 0, false, false, 60},      // kind 1 is not in the second table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " player " << c.player + 1 << " kept " << int{c.kept});
    for (TASK* v : vehicles()) Task_kill(v);
    Scroll_state.scrollFlags = c.flags;
    Ride_status_save_kind(c.player, c.kept);
    Ride_status_save_kind(c.player ^ 1, c.partnerKept);
    Pad_override_clear(0);
    Pad_override_clear(1);
    enter(c.player, c.kind);
    EXPECT_EQ((w(c.player)->flags_a & kSeated) != 0, c.seated);
    EXPECT_EQ(p(c.player)->step == rideStub, c.seated);
    const std::vector<TASK*> made = vehicles();
    ASSERT_EQ(made.size(), c.made ? 1u : 0u);
    if (c.made) {
      EXPECT_STREQ(made[0]->name, "entry");
      EXPECT_EQ(made[0]->work[0], c.player);
      EXPECT_EQ(made[0]->posLink->absX, p(c.player)->posLink->absX);
      EXPECT_EQ(made[0]->posLink->absY, p(c.player)->posLink->absY);
    }
    if (c.kind != 18) {
      EXPECT_EQ(y(c.player), c.y);
    }
    Ride_status_save_kind(0, 0);
    Ride_status_save_kind(1, 0);
  }
  // The tables take only their own kinds.
  EXPECT_FALSE(Player_entry_register(kEntryAlt, 1, vehicleStub));
  EXPECT_FALSE(Player_entry_register(kEntryFirst, 26, vehicleStub));
  EXPECT_FALSE(Player_entry_register(2, 4, vehicleStub));
  EXPECT_EQ(Player_entry(p(0), 200, kEntryFirst), 0);
}

TEST_F(EntryVehicles, AShortPoolGivesTheEntrysFallBackNotAnEmptySeat) {
  exhaustPool();
  struct Case {
    uint16_t kind;
    uint8_t kept;
    const char* steps;
  } cases[] = {
      {33, 0, "Player_fall@0 Player_stand@32"},
      {34, 0, "Player_stand@0"},
      {35, 0, "Player_stand@0"},
      {13, 24, "Player_stand@0"},
      {37, 4, "Player_stand@0"},
      // No parachute: the plain fall.
      {1, 0, "Player_fall@0 Player_pose@13"},
      {30, 0, "Player_fall@0 Player_pose@13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Ride_status_save_kind(0, c.kept);
    Pad_override_clear(0);
    EXPECT_EQ(run(0, c.kind), c.steps);
    EXPECT_EQ(w(0)->flags_a & kSeated, 0);
    if (c.kind != 37) {
      EXPECT_EQ(w(0)->state_b1, 255);
    }
    EXPECT_FALSE(hasChild(0, P_PARACHUTE_TASK));
  }
  EXPECT_EQ(Player_entry_vehicle(p(0), 24), 0);
}

// Seated at once, so that the position is where the entry put the player.
TEST_F(EntryVehicles, SetPiecesEntryPointsPlaceThePlayer) {
  struct Case {
    uint16_t kind;
    int player;
    bool own, partner;  // which pairs are set
    int16_t x, y;
  } cases[] = {
      {31, 0, true, false, 40, 30},   {35, 0, true, false, 40, 30},
      {36, 0, true, false, 40, 30},   {34, 1, false, true, 40, 30},  // the partner's pair
      {34, 1, true, true, 200, 20},                                  // the own one first
      {35, 1, false, true, 100, 60},                                 // only kind 34 tries the partner's
      {31, 0, false, false, 100, 60},                                // a zero pair: where the route put it
  };
  // Held in the air where placed.
  Scroll_state.scrollFlags = 0x80;
  Stage_flags = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " player " << c.player + 1);
    Player_entry_points_clear();
    const int32_t own[2][2] = {{Px(40), Px(30)}, {Px(200), Px(20)}};
    if (c.own) Player_entry_point_set(c.player, own[c.player][0], own[c.player][1]);
    if (c.partner) Player_entry_point_set(c.player ^ 1, own[c.player ^ 1][0], own[c.player ^ 1][1]);
    Pad_override_clear(c.player);
    enter(c.player, c.kind);
    EXPECT_EQ(x(c.player), c.x);
    EXPECT_EQ(y(c.player), c.y);
  }
  // Cleared with the stage's players.
  Player_entry_point_set(0, Px(40), Px(30));
  gCoreHooks.Player_reset_both();
  enter(0, 31);
  EXPECT_EQ(x(0), 100);
}

TEST_F(EntryKinds, WithoutTheirVehicleKindsThirtySevenOnAreSeizedAndKindThirtyTwoHops) {
  gEntryLinks.Player_seized = seizedStub;
  gEntryLinks.Player_hop_high = hopStub;
  for (uint16_t kind : {37, 38, 39}) {
    enter(0, kind);
    EXPECT_EQ(p(0)->step, seizedStub);
    EXPECT_EQ(w(0)->shot_count, 255);
  }
  enter(0, 32);
  EXPECT_EQ(p(0)->step, hopStub);
  EXPECT_EQ(w(0)->flags_a & kBlink, kBlink);
  EXPECT_EQ(w(0)->state_b1, 255);
}

TEST_F(EntryKinds, KindTwentyNineStopsPlayAndCallsTheRoutesRoutine) {
  static TASK* called;
  called = nullptr;
  Scroll_state.routeHook = [](TASK* task, SCROLL_STATE*) { called = task; };
  Players_allowed = 3;
  Stage_flags |= kStageTime;
  enter(0, 29);
  Scroll_state.routeHook = nullptr;
  EXPECT_EQ(called, p(0));
  EXPECT_EQ(Stage_flags & kStageTime, 0);
  EXPECT_EQ(Players_allowed, 0);
  EXPECT_EQ(w(0)->flags_b & kLocked, kLocked);
  EXPECT_EQ(y(0), 8);  // then ground-ready
  EXPECT_EQ(step(0), "Player_stand");
}

}  // namespace

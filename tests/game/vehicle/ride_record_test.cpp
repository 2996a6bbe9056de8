// The seat record on its own: the entry box with its far-edge crossing, the
// choice between two players (in absolute pixels, also when the vehicle
// stands on a moving floor), the offer and acceptance with their timing, and
// the status and refills.
#include <gtest/gtest.h>

#include <set>

#include "game/core/anim_call.h"
#include "game/core/frame.h"
#include "game/vehicle/ass.h"
#include "game/vehicle/mole.h"
#include "game/vehicle/proto.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/roots.h"
#include "game/vehicle/rover.h"
#include "game/vehicle/vehicle_hooks.h"
#include "game/world/debug_spawn.h"
#include "game/world/item_links.h"
#include "game/world/spawn.h"
#include "tests/game/vehicle/seat_fixture.h"

namespace {

using namespace vehicle;
using seat_test::px;
using seat_test::SeatTest;

class RideRecordTest : public SeatTest {
 protected:
  // Player n at absolute (x, y) now and (px0, py0) a frame ago, falling.
  static void at(int n, int16_t x0, int16_t y0, int16_t xp, int16_t yp) {
    TASK_POS& p = *Player_task_get(n)->posLink;
    Pos_init(&p, &Map_frame, x0, y0);
    Pos_update(Player_task_get(n));
    p.absX = px(x0);
    p.absY = px(y0);
    p.prevX = px(xp);
    p.prevY = px(yp);
    p.vy = -px(1);
    Player_task_get(n)->drawFlags &= static_cast<uint8_t>(~player::kGrounded);
  }
};

TEST_F(RideRecordTest, TheEntryBoxTakesItsInsideAndAFarEdgeCrossedWithinAFrame) {
  TASK* v = vehicleAt(100, 8);
  const HIT_BOX box{-16, 0, 32, 48};
  struct Case {
    const char* name;
    int16_t x, y, xp, yp;
    bool mirrored;
    uint8_t want;
  } cases[] = {
      {"inside", 100, 20, 100, 24, false, 255},
      {"the near x edge", 84, 20, 84, 24, false, 255},
      {"the last x column", 115, 20, 115, 24, false, 255},
      {"the far x edge", 116, 20, 116, 24, false, 0},
      {"fell through the top within a frame", 100, 4, 100, 60, false, 255},
      {"above the box", 100, 60, 100, 64, false, 0},
      {"ran through the far x edge", 120, 20, 80, 20, false, 255},
      // Mirrored, the box reaches from x + 16 leftwards.
      {"the mirrored box's near edge", 116, 20, 116, 24, true, 255},
      {"the mirrored box's far edge", 84, 20, 84, 24, true, 0},
  };
  for (const Case& c : cases) {
    v->drawFlags = c.mirrored ? 1 : 0;
    at(0, c.x, c.y, c.xp, c.yp);
    EXPECT_EQ(Pchr_ride_touch(v, 0, &box), c.want) << c.name;
  }
  // Standing or rising inside the box: no contact.
  v->drawFlags = 0;
  at(0, 100, 20, 100, 24);
  p(0)->drawFlags |= player::kGrounded;
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 0) << "standing";
  at(0, 100, 20, 100, 16);
  p(0)->posLink->vy = px(2);
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 0) << "rising";
  // Bit 0 of the number picks the player.
  at(1, 100, 20, 100, 24);
  EXPECT_EQ(Pchr_ride_touch(v, 3, &box), 255);
}

TEST_F(RideRecordTest, TheNearerPlayerInAbsolutePixelsGetsTheSeatAlsoOnAMovingFloor) {
  // A vehicle standing on a platform 1000 px to the right: its local x is
  // 20, its absolute x 1020. Local x would choose player 1.
  TASK* floor = mover(px(1000), px(0), "platform");
  Pos_update(floor);
  TASK* v = vehicleAt(0, 0);
  Pos_init(v->posLink, floor->posLink, 20, 8);
  Pos_update(v);
  ASSERT_EQ(Int16of(v->posLink->absX), 1020);
  const HIT_BOX box{-40, 0, 80, 48};
  at(0, 1000, 20, 1000, 24);
  at(1, 1030, 20, 1030, 24);
  int n = -1;
  EXPECT_EQ(Pchr_ride_pick(v, &box, &n), 255);
  EXPECT_EQ(n, 1);
  at(0, 1025, 20, 1025, 24);
  EXPECT_EQ(Pchr_ride_pick(v, &box, &n), 255);
  EXPECT_EQ(n, 0);
  // One player only: that one; at equal distance the random number decides.
  at(1, 1100, 20, 1100, 24);
  EXPECT_EQ(Pchr_ride_pick(v, &box, &n), 255);
  EXPECT_EQ(n, 0);
  std::set<int> chosen;
  at(0, 1010, 20, 1010, 24);
  at(1, 1030, 20, 1030, 24);
  for (int k = 0; k < 16; ++k) {
    ASSERT_EQ(Pchr_ride_pick(v, &box, &n), 255);
    chosen.insert(n);
  }
  EXPECT_EQ(chosen, (std::set<int>{0, 1}));
  at(0, 900, 20, 900, 24);
  at(1, 900, 20, 900, 24);
  EXPECT_EQ(Pchr_ride_pick(v, &box, &n), 0);
}

TEST_F(RideRecordTest, AnOfferIsAcceptedInItsOwnFrameAndARiderGoneWaitsTwoChecks) {
  TASK* v = vehicleAt(100, 8);
  TASK* other = vehicleAt(200, 8);
  const HIT_BOX box{-16, 0, 32, 48};
  at(0, 100, 20, 100, 24);
  uint8_t character = 9;
  Frame_counter = 5;
  ASSERT_EQ(Pchr_ride_seat(v, 0, 3, 20, &character), 255);
  EXPECT_EQ(character, 0);
  EXPECT_EQ(Pchr_ride_record(0)->state, -1);
  // Children of the vehicle find their rider while the offer stands.
  TASK* gun = Task_make(v, seat_test::Stub_holder, 0, "gun");
  int n = -1;
  EXPECT_EQ(Pchr_ride_find_parent(gun, &n), 255);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Pchr_ride_seat(other, 0, 0, 0, &character), 0) << "a second vehicle";
  EXPECT_EQ(Pchr_ride_check(0), 255);
  uint8_t kind = 9;
  EXPECT_EQ(Pchr_ride_kind_of(v, &kind), 0);
  EXPECT_EQ(Pchr_ride_kind_of(other, &kind), -1);
  EXPECT_EQ(kind, 0);
  // An offer of an earlier frame is not accepted: the seat is dropped.
  ASSERT_EQ(Pchr_ride_seat(v, 0, 3, 20, &character), 255);
  Frame_counter = 6;
  EXPECT_EQ(Pchr_ride_check(0), 0);
  EXPECT_EQ(Pchr_ride_record(0)->holder, 0);
  EXPECT_EQ(Pchr_ride_record(0)->state, 1);
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 0);
  EXPECT_EQ(Pchr_ride_check(0), 0);
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 255) << "one check after a dropped offer";
  // The rider leaves: two checks before any vehicle takes it again.
  ASSERT_EQ(Pchr_ride_seat(v, 0, 3, 20, &character), 255);
  ASSERT_EQ(Pchr_ride_check(0), 255);
  Pchr_ride_leave(0);
  EXPECT_EQ(Pchr_ride_seat(v, 0, 3, 20, &character), 0);
  EXPECT_EQ(Pchr_ride_check(0), 0);
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 0);
  EXPECT_EQ(Pchr_ride_check(0), 0);
  EXPECT_EQ(Pchr_ride_touch(v, 0, &box), 255);
  // With play stopped an offer is never accepted.
  ASSERT_EQ(Pchr_ride_seat(v, 0, 3, 20, &character), 255);
  Play_active_off();
  EXPECT_EQ(Pchr_ride_check(0), 0);
  // A killed player is never offered a seat.
  p(1)->drawFlags2 = player::kKilled;
  EXPECT_EQ(Pchr_ride_seat(v, 1, 0, 0, &character), 0);
}

TEST_F(RideRecordTest, RepairsBombsAndShellsKeepTheirLimitsAndKinds) {
  TASK* v = vehicleAt(100, 8);
  uint8_t character = 0;
  ASSERT_EQ(Pchr_ride_seat(v, 0, 0, 20, &character), 255);
  RIDE_STATUS s{1, 120, 4, 40, 0, 0, 0};
  Pchr_ride_status_init(0, &s);
  EXPECT_EQ(s.bombs, 99) << "capped in the caller's status too";
  EXPECT_EQ(s.shells, -1);
  int16_t hp = 0, max = 0;
  // Repair 20 at 40 of 48: 8 pending, the vehicle shows 48 after its step.
  v->hitPoints = 40;
  EXPECT_EQ(Pchr_ride_hp_add(0, 20, &hp, &max), 255);
  EXPECT_EQ(hp, 40);
  EXPECT_EQ(max, 48);
  EXPECT_EQ(Pchr_ride_record(0)->pendingHp, 8);
  Pchr_ride_hp_sync(v, 0);
  EXPECT_EQ(v->hitPoints, 48);
  EXPECT_EQ(Pchr_ride_record(0)->hp, 48);
  EXPECT_EQ(Pchr_ride_hp_add(0, 5, &hp, &max), 0) << "full";
  EXPECT_EQ(Pchr_ride_hp_add(0, 0, &hp, &max), 255) << "a query";
  EXPECT_EQ(Pchr_ride_record(0)->refill & 1, 1);
  // Bombs: the current kind at 99 refuses, another accepted kind takes over.
  struct BombCase {
    uint8_t kind;
    int16_t count;
    uint8_t want, kindAfter;
    int16_t added, bombs;
  } bombs[] = {
      {4, 5, 0, 4, 0, 99}, {5, 5, 255, 5, 0, 99}, {6, 5, 0, 6, 0, 99}, {0, 5, 0, 0, 0, 99}, {16, 1, 0, 16, 0, 99},
  };
  for (const BombCase& c : bombs) {
    uint8_t k = c.kind;
    int16_t added = -7;
    EXPECT_EQ(Pchr_ride_bomb_add(0, &k, c.count, &added), c.want) << int(c.kind);
    EXPECT_EQ(k, c.kindAfter) << int(c.kind);
    EXPECT_EQ(added, c.added) << int(c.kind);
    EXPECT_EQ(Pchr_ride_record(0)->bombs, c.bombs) << int(c.kind);
  }
  Pchr_ride_record(0)->bombs = 97;
  Pchr_ride_bomb_flag_set(0, 1);
  uint8_t k = 0;
  int16_t added = 0;
  EXPECT_EQ(Pchr_ride_bomb_add(0, &k, 5, &added), 255) << "the rider's grenades with own bombs";
  EXPECT_EQ(added, 2);
  EXPECT_EQ(Pchr_ride_bomb_use(0), 255);
  EXPECT_EQ(Pchr_ride_record(0)->bombs, 98);
  // Shells: kind 1 takes none; kind 5 (shell kinds 0, 2-6, 12) starts from 0.
  Pchr_ride_record(0)->kind = 5;
  struct ShellCase {
    uint8_t kind;
    int16_t count;
    uint8_t want, kindOut;
    int16_t added, shells;
  } shells[] = {
      {1, 10, 0, 0, 0, -1}, {2, 10, 255, 2, 10, 10}, {2, 995, 255, 2, 989, 999},
      {3, 4, 255, 3, 4, 4}, {32, 1, 0, 0, 0, 4},     {0, 6, 255, 3, 6, 10},
  };
  for (const ShellCase& c : shells) {
    uint8_t sk = c.kind;
    int16_t got = -7;
    EXPECT_EQ(Pchr_ride_shell_add(0, &sk, c.count, &got), c.want) << int(c.kind);
    EXPECT_EQ(sk, c.kindOut) << int(c.kind);
    EXPECT_EQ(got, c.added) << int(c.kind);
    EXPECT_EQ(Pchr_ride_record(0)->shells, c.shells) << int(c.kind);
  }
  Pchr_ride_record(0)->shells = -1;
  uint8_t sk = 3;
  int16_t got = 0;
  EXPECT_EQ(Pchr_ride_shell_add(0, &sk, 10, &got), 255);
  EXPECT_EQ(got, -1) << "unlimited stays unlimited";
  EXPECT_EQ(Pchr_ride_record(0)->shells, -1);
  // A kind past the table accepts nothing and has no hit points.
  Pchr_ride_record(0)->kind = 30;
  sk = 0;
  EXPECT_EQ(Pchr_ride_shell_add(0, &sk, 1, &got), 0);
  EXPECT_EQ(Pchr_ride_hp_add(0, 1, &hp, &max), 0);
  EXPECT_EQ(max, 0);
  EXPECT_EQ(Pchr_ride_kind_none(30), 255);
  EXPECT_EQ(Pchr_ride_kind_none(1), 0);
  EXPECT_EQ(Pchr_ride_kind_none(21), 255);
}

TEST_F(RideRecordTest, EachVehicleKindTakesTheBombsShellsAndRepairsOfItsRow) {
  using Kinds = std::set<int>;
  struct Row {
    bool repairable;
    uint8_t bombKind;
    Kinds shells, bombs;
    int16_t maxHp, bombCount;
  } rows[kRideKinds] = {
      {false, 0, {}, {0, 4, 5}, 0, 0},                  // 0
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 1
      {false, 0, {}, {0}, 0, 0},                        // 2
      {true, 4, {}, {0, 4}, 48, 10},                    // 3
      {true, 6, {}, {0, 6}, 48, 10},                    // 4
      {true, 11, {0, 2, 3, 4, 5, 6, 12}, {0}, 48, 10},  // 5
      {false, 0, {}, {0}, 0, 0},                        // 6
      {false, 0, {}, {0, 12, 13}, 0, 0},                // 7
      {true, 7, {}, {0, 7}, 48, 10},                    // 8
      {true, 8, {}, {0, 8}, 48, 10},                    // 9
      {true, 9, {}, {0, 9}, 48, 10},                    // 10
      {true, 10, {0, 2, 3, 4, 5, 6}, {0, 10}, 48, 10},  // 11
      {false, 0, {}, {0}, 0, 0},                        // 12
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 13
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 14
      {false, 0, {}, {0}, 0, 0},                        // 15
      {false, 4, {}, {0, 4, 5}, 0, 10},                 // 16
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 17
      {true, 14, {}, {0, 14}, 48, 10},                  // 18
      {true, 6, {}, {0, 6}, 48, 10},                    // 19
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 20
      {true, 4, {}, {0, 4, 5}, 0, 10},                  // 21
      {true, 4, {}, {0, 4, 5}, 48, 10},                 // 22
      {true, 4, {}, {0, 4, 5}, 0, 10},                  // 23
      {true, 16, {}, {0}, 48, 5},                       // 24
      {true, 17, {}, {0}, 0, 5},                        // 25
  };
  TASK* v = vehicleAt(100, 8);
  uint8_t character = 0;
  ASSERT_EQ(Pchr_ride_seat(v, 0, 0, 20, &character), 255);
  PCHR_RIDE& r = *Pchr_ride_record(0);
  for (uint8_t kind = 0; kind < kRideKinds; ++kind) {
    SCOPED_TRACE(testing::Message() << "kind " << int(kind));
    const Row& row = rows[kind];
    RIDE_STATUS d{};
    EXPECT_EQ(Pchr_ride_kind_status(kind, &d), kind);
    EXPECT_EQ(d.bombKind, row.bombKind);
    EXPECT_EQ(d.hp, row.maxHp);
    EXPECT_EQ(d.maxHp, row.maxHp);
    EXPECT_EQ(d.bombs, row.bombCount);
    EXPECT_EQ(d.shells, -1);
    EXPECT_EQ(d.shellKind, 0);
    r.kind = kind;
    Kinds shells, bombs;
    int16_t added = 0;
    for (int k = 0; k < 32; ++k) {
      uint8_t in = static_cast<uint8_t>(k);
      if (Pchr_ride_shell_add(0, &in, 1, &added)) shells.insert(k);
    }
    Pchr_ride_bomb_flag_set(0, 1);  // the rider's grenades count only with own bombs
    for (int k = 0; k < 16; ++k) {
      r.bombs = 0;
      uint8_t in = static_cast<uint8_t>(k);
      if (Pchr_ride_bomb_add(0, &in, 1, &added)) bombs.insert(k);
    }
    EXPECT_EQ(shells, row.shells);
    EXPECT_EQ(bombs, row.bombs);
    int16_t hp = 0, max = 0;
    r.hp = 0;
    EXPECT_EQ(Pchr_ride_hp_add(0, 0, &hp, &max) == 255, row.repairable);
    EXPECT_EQ(max, row.maxHp);
  }
}

TEST_F(RideRecordTest, TheStatusShowsTheVehicleOnlyWhileItsRiderLives) {
  TASK* v = vehicleAt(100, 8);
  uint8_t character = 0;
  ASSERT_EQ(Pchr_ride_seat(v, 1, 0, 20, &character), 255);
  RIDE_STATUS s{4, 7, 6, 30, 0, 0, 0};
  Pchr_ride_status_init(1, &s);
  RIDE_STATUS got{};
  hook::Pchr_ride_status_get(1, &got);
  EXPECT_EQ(got.kind, 4);
  EXPECT_EQ(got.bombs, 7);
  EXPECT_EQ(got.bombKind, 6);
  EXPECT_EQ(got.hp, 30);
  EXPECT_EQ(got.maxHp, 48);
  EXPECT_EQ(got.shells, -1);
  // The body enemies aim at, and its box.
  const HIT_BOX body{-20, 0, 40, 30};
  HIT_BOX box{};
  EXPECT_EQ(Pchr_ride_body_get(1, &box), nullptr);
  Pchr_ride_body_set(v, 1, &body);
  EXPECT_EQ(Pchr_ride_body_get(1, &box), v);
  EXPECT_EQ(box.w, 40);
  // The items pick up with it, not with the rider.
  TASK* picker = nullptr;
  box = HIT_BOX{};
  EXPECT_TRUE(player::Player_body_get(1, &picker, &box));
  EXPECT_EQ(picker, v);
  EXPECT_EQ(box.w, 40);
  Task_static_kill(p(1));
  hook::Pchr_ride_status_get(1, &got);
  EXPECT_EQ(got.kind, 0);
  EXPECT_EQ(got.shells, -1);
  EXPECT_EQ(got.maxHp, 0);
  // A vehicle that has gone leaves no body behind.
  Task_kill(v);
  EXPECT_EQ(Pchr_ride_body_get(1, &box), nullptr);
  player::Player_body_get(1, &picker, &box);
  EXPECT_EQ(picker, p(1));
  // The kinds' defaults: the tank's 48 hit points and 10 bombs of kind 4.
  RIDE_STATUS d{};
  hook::Pchr_ride_kind_status(1, &d);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.hp, 48);
  EXPECT_EQ(d.maxHp, 48);
  EXPECT_EQ(d.bombs, 10);
  EXPECT_EQ(d.bombKind, 4);
  EXPECT_EQ(d.shells, -1);
}

}  // namespace

namespace {

// The machines reach the game by their rows: the event tables' ids, the
// debug list's rows, the animation calls.
TEST(RideRegistrations, EveryMachineIsOnItsRows) {
  vehicle::Vehicle_hooks_install();
  struct Row {
    uint16_t id;
    int debugRow;
    TaskFn task;
  } rows[] = {
      {0x06, 15, vehicle::Proto_Task}, {0x07, 16, vehicle::Ass_Task},   {0x08, 17, vehicle::Rover_Task},
      {0x09, 11, vehicle::Mole_Task},  {0x0a, 13, vehicle::Roots_Task}, {0xe2, 12, vehicle::Mole_Crane_Task},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(Enemy_task_of(r.id), r.task);
    EXPECT_EQ(Debug_enemy_task(r.debugRow), r.task);
  }
  Anim_call_table_init();
  for (uint32_t call : {28u, 33u, 34u}) EXPECT_TRUE(Anim_call_built(call)) << call;
}

}  // namespace

// The seat tests' world: the players' test world on a floor (block tops at
// y 8) with the seat record's slots filled, play active, and the stub
// vehicle and holder (seat_stubs.h).
#pragma once
#include <string>

#include "game/common/wrap.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/stage.h"
#include "game/player/player_grab.h"
#include "game/player/player_seat.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/vehicle_hooks.h"
#include "game/world/obj_move.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/vehicle/seat_stubs.h"

namespace seat_test {

using world_test::px;

class SeatTest : public player_test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    vehicle::Vehicle_hooks_install();
    Pal_init();
    std::vector<int> banks;
    for (int b = 27; b < 45; ++b) banks.push_back(b);
    banksLoaded(banks);
    floorLayer();
    vehicle::Pchr_ride_reset_all();
    player::Player_grab_reset();
    player::gSeatLinks = player::SeatLinks{};
    Stage_flags = 0;
    Play_start();
    for (int n = 0; n < 2; ++n) {
      fresh(n);
      p(n)->drawFlags2 = 0;
      w(n)->invuln_timer = 0;
    }
  }
  void TearDown() override {
    for (int b = 27; b < 45; ++b) Obj_bank_row_clear(b);
    Stage_flags = 0;
    PlayerTest::TearDown();
  }
  static TASK* vehicleAt(int16_t x, int16_t y, HIT_BOX entry = {-16, 0, 32, 48}) {
    TASK* t = mover(px(x), px(y), "stub vehicle");
    t->step = Stub_vehicle;
    auto* w = Task_work<STUB_VEHICLE_WORK>(t);
    *w = STUB_VEHICLE_WORK{entry, 0, 20, 1, 0, 0, 0, 1, 0, 0, -1, 1, 0};
    Pos_update(t);
    return t;
  }
  static TASK* holderAt(int16_t x, int16_t y, uint8_t priority, uint8_t kind, uint8_t param = 0) {
    TASK* t = mover(px(x), px(y), "stub holder");
    t->step = Stub_holder;
    *Task_work<STUB_HOLDER_WORK>(t) = STUB_HOLDER_WORK{priority, kind, param, 0, 0, 10, 0, 0, 0, 0};
    Pos_update(t);
    return t;
  }
  // Player n in the air at (x, y), falling.
  static void falling(int n, int16_t x, int16_t y) {
    Pos_init(p(n)->posLink, &Map_frame, x, y);
    Pos_update(p(n));
    p(n)->drawFlags &= static_cast<uint8_t>(~player::kGrounded);
    p(n)->posLink->vy = -px(1);
    player::Player_fall(p(n));
  }
  // One frame of the ring: the vehicles and holders, then the players.
  static void frame() {
    world_test::WorldTest::frameStart();
    runPass();
  }
  static std::string step(int n = 0) { return player::Player_step_ran(n); }
  static int x(int n = 0) { return Int16of(p(n)->posLink->absX); }
  static int y(int n = 0) { return Int16of(p(n)->posLink->absY); }
  static bool seated(int n = 0) { return (w(n)->flags_a & player::kSeated) != 0; }
  static bool seized(int n = 0) { return (w(n)->flags_a & player::kSeized) != 0; }
};

}  // namespace seat_test

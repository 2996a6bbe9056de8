// Player 1 (and 2) above a floor at y 0-8 with fixture scripts: every motion
// row r plays motion r + 1 in conditions 0-4, which holds its pose, but the
// entry row 0, the rise and sink of flight (208, 210) and the way back into
// flight (row 102) play 4 frames. Banks 27 and 33 (ground and sky) have
// them; banks 1 (parachute, gun flame) and 24 (the wading) hold.
#pragma once
#include <string>
#include <vector>

#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_entry_kinds.h"
#include "game/player/player_flight.h"
#include "game/player/player_start.h"
#include "game/world/obj_move.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace player_test {

using namespace player;

enum EntryAnim : int { kEntryHold, kEntryFour };

class EntryFixture : public PlayerTest {
 protected:
  static constexpr int kBanks[] = {1, 24, 27, 33};

  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    kz6test::ProgDataFixture f;
    for (const int bank : kBanks) f.scripts[bank] = {"hold", "wait 8 end", "hold", "hold"};
    f.motionRows.clear();
    for (int r = 0; r < 111; ++r) {
      const std::string m = std::to_string(r + 1);
      f.motionRows += m + " " + m + " " + m + " " + m + " " + m + " 0 0 0 0 0\n";
    }
    std::string map = " -";
    for (int m = 1; m <= 211; ++m) {
      const bool four = m == 1 || m == 103 || m == kMotionFlySink || m == kMotionFlyRise;
      map += four ? " 1" : " 0";
    }
    for (int c = 0; c < 6; ++c) f.motionMaps += std::to_string(c) + map + "\n";
    ASSERT_EQ(f.install(), "");
    banksLoaded({std::begin(kBanks), std::end(kBanks)});
    floorLayer();
    Stage_flags = kStageRunning;
    Scroll_state.scrollFlags = 0;
    gEntryLinks = EntryLinks{};
    Player_entry_unregister_all();
    Player_entry_points_clear();
    // A kept vehicle's status is its kind alone.
    gCoreHooks.Pchr_ride_kind_status = [](uint8_t kind, RIDE_STATUS* s) {
      *s = RIDE_STATUS{};
      s->kind = kind;
    };
    Ride_status_save_kind(0, 0);
    Ride_status_save_kind(1, 0);
  }
  void TearDown() override {
    for (const int bank : kBanks) Obj_bank_row_clear(bank);
    gEntryLinks = EntryLinks{};
    Player_entry_unregister_all();
    Stage_flags = 0;
    Scroll_state.scrollFlags = 0;
    Prog_data().clear();
    PlayerTest::TearDown();
  }

  // Player n from scratch at (x, y), started by the route-point kind.
  static void enter(int n, uint16_t kind, int16_t x = 100, int16_t y = 60) {
    fresh(n, 0);
    Pos_init(p(n)->posLink, &Map_frame, x, y);
    Player_start_reset(p(n));
    Player_start_enter(p(n), kind);
  }
  // One frame of player n under the pad word (held and newly pressed), as
  // the stage task builds the pads: an override's word instead, and nothing
  // in a frame the last one blanked.
  static void frame(int n, uint16_t input = 0) {
    world_test::WorldTest::frameStart();
    PLAYER_PAD& pad = Player_pad[n & 1];
    const uint16_t enable = pad.enable;
    const bool overridden = Pad_override_active(n) != 0;
    Player_pad_update();
    if (!overridden) pad.pressed = pad.held = enable & input;
    p(n)->step(p(n));
  }
  static int16_t x(int n) { return Int16of(p(n)->posLink->absX); }
  static int16_t y(int n) { return Int16of(p(n)->posLink->absY); }
  static std::string step(int n) { return Player_step_ran(n); }
  // The tasks under the player, newest first.
  static std::vector<TASK*> children(int n) {
    std::vector<TASK*> v;
    for (TASK* t = p(n)->next; t != p(n) && t->depth > p(n)->depth; t = t->next) v.push_back(t);
    return v;
  }
  static bool hasChild(int n, TaskFn fn) {
    for (TASK* t : children(n))
      if (t->step == fn) return true;
    return false;
  }
  // Takes every free task record; the pool then gives the dummy.
  static void exhaustPool() {
    while (Task_make(&Object_Parent, stand, 0, "filler") != &DummyTask) {
    }
  }
};

}  // namespace player_test

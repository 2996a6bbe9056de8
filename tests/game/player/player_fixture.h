// The players' test world: the world's test world with both player tasks
// restarted (alive, idle step) on the map frame, ports 0 and 1.
#pragma once
#include <string>
#include <vector>

#include "game/core/objbank.h"
#include "game/core/pad.h"
#include "game/data/objdata.h"
#include "game/player/player_hooks.h"
#include "game/player/player_pad.h"
#include "game/player/player_trace.h"
#include "game/player/player_work.h"
#include "game/world/obj_move.h"
#include "tests/game/world/world_fixture.h"

namespace player_test {

inline void stand(TASK*) {}

class PlayerTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    player::Player_hooks_install();
    Player_pad_clear();
    player::Pad_override_slots_clear();
    player::Player_trace_pass();  // no steps or sounds of an earlier test
    for (int n = 0; n < 2; ++n) {
      TASK* t = Player_task_get(n);
      Task_restart(t, stand);
      player::Player_work(t)->port = static_cast<uint8_t>(n);
      Pos_init(t->posLink, &Map_frame, 100, 50);
    }
  }
  static TASK* p(int n) { return Player_task_get(n); }
  // A player in play from scratch (the restart clears the work area): the
  // character's new-game record, its step the test's.
  static void fresh(int n, uint8_t character = 0) {
    TASK* t = p(n);
    Task_restart(t, stand);
    player::Player_work(t)->port = static_cast<uint8_t>(n);
    player::Player_work(t)->character = character;
    player::Player_reset(t);
    t->step = stand;
  }
  static player::PLAYER_WORK* w(int n) { return player::Player_work(p(n)); }
  // Player 1 from scratch as the character, drawn from the bank, at x 100 on
  // a floor whose top is y 8, with the default upper body.
  static void onFloor(uint8_t character, uint16_t bank) {
    fresh(0, character);
    TASK* t = p(0);
    t->bankNumber = bank;
    t->animTable = Obj_Bank_Table[bank].animTable;
    player::Player_work(t)->upper_routine = player::UpperRoutine::Player_substate;
    Pos_init(t->posLink, &Map_frame, 100, 8);
    Map_opt_player(t);
    Obj_map_check(t);
  }
  // Banks whose scripts the fixture's program data holds, given as loaded.
  static void banksLoaded(const std::vector<int>& banks) {
    static const uint8_t kLoaded[1] = {1};
    for (const int bank : banks) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint32_t>(bank));
    }
  }
  // Level blocks along row 0 of layer 0, their tops at y 8.
  void floorLayer() {
    floorText_.clear();
    for (int c = 0; c < 60; ++c) floorText_ += "## ";
    world_test::setLayer(0, world_test::art({floorText_.c_str()}), 0, 0);
  }

 private:
  std::string floorText_;
};

}  // namespace player_test

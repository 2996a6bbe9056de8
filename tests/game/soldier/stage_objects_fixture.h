// The stage objects' test world: the soldiers' test world with the sign
// banks (21, 128), the crates' (6) and the items' (2, 3) with short scripts
// of their own and the carrier's animations in the prisoners' bank, player 1
// in play on a running stage whose scroll may advance.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/soldier/soldier_hooks.h"
#include "game/soldier/stage_control.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/tk01_fixture.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace stage_objects_test {

using namespace soldier;

using tk01_test::kBreakFrames;
using tk01_test::kNodFrames;
using tk01_test::kReactFrames;
using tk01_test::kSignFrames;

class StageObjectsTest : public tk01_test::Tk01Test {
 protected:
  StageObjectsTest() {
    for (int bank : {6, 21, 128}) extraBanks_[bank] = tk01_test::stageObjectBank(bank);
    // The items' banks: every animation holds.
    for (int bank : {2, 3}) extraBanks_[bank] = std::vector<std::string>(172, "hold");
    for (const auto& [n, text] : tk01_test::carrierScripts()) otherScripts_[kPrisonerBank][n] = text;
  }
  void SetUp() override {
    Tk01Test::SetUp();
    Route_points_set(0);
    playerAt(0, 100, 8);
    Stage_flags = kStageRunning | kStageEntry;
    if (!Task_alive(&Object_Parent)) Object_Parent.step = world_test::noStep;
    Scroll_state.forwardStop = kNoStop;
    Scroll_state.extentLowX = Scroll_state.extentLowY = -1000;
    Scroll_state.extentHighX = Scroll_state.extentHighY = 1000;
    Game_Work.stageProgress = 0;
  }
  void TearDown() override {
    Stage_flags = 0;
    Players_in_play_mask = 0;
    Tk01Test::TearDown();
  }

  // The object of the enemy id at map (x, y) with its spawn words, not yet run.
  static TASK* spawn(uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    return spawnById(id, x, y, words);
  }
  // Frames until the sign starts a showing (its passes set), at most
  // `limit`; -1 when it did not.
  static int framesToShow(int limit) {
    for (int f = 1; f <= limit; ++f) {
      const uint8_t before = sign() ? Task_work<GO_MARK_WORK>(sign())->passes : 0;
      frame();
      if (before == 0 && sign() && Task_work<GO_MARK_WORK>(sign())->passes) return f;
    }
    return -1;
  }
  // Frames the showing lasts.
  static int showFrames() {
    int f = 0;
    while (sign() && Task_work<GO_MARK_WORK>(sign())->passes && f < 1000) {
      frame();
      ++f;
    }
    return f;
  }
  static TASK* sign() {
    for (TASK* t = Object_Parent.next; t != &Object_Parent && t != &Player_Tasks[0]; t = t->next)
      if (t->step != Task_idle && t->name && std::string(t->name) == "GO_MARK_TASK") return t;
    return nullptr;
  }
};

}  // namespace stage_objects_test

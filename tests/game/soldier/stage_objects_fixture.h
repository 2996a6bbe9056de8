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

constexpr int kSignFrames = 10;  // each of the sign's animations plays this long
constexpr int kNodFrames = 4;
constexpr int kBreakFrames = 6;
constexpr int kReactFrames = 5;

class StageObjectsTest : public tk01_test::Tk01Test {
 protected:
  StageObjectsTest() {
    extraBanks_[21] = std::vector<std::string>(15, "wait " + std::to_string(2 * kSignFrames) + " end");
    // The signs: idle animations hold, nods play for kNodFrames.
    std::vector<std::string> signs(21, "wait " + std::to_string(2 * kNodFrames) + " end");
    for (int n = 12; n <= 20; ++n) signs[n] = "hold";
    extraBanks_[128] = signs;
    // The crates: standing holds, breaking gives the item after a frame.
    std::vector<std::string> crates(6, "hold");
    crates[4] = crates[5] = "wait 2 call 93 wait " + std::to_string(2 * kBreakFrames) + " end";
    extraBanks_[6] = crates;
    // The items' banks: every animation holds.
    for (int bank : {2, 3}) extraBanks_[bank] = std::vector<std::string>(172, "hold");
    // The carrier, in the prisoners' bank: a stride of 1 pixel a frame, her
    // short reactions.
    otherScripts_[kPrisonerBank][43] = "loop 0 set32 5 -65536 call 53 wait 2 next";
    for (int n : {60, 61, 62}) otherScripts_[kPrisonerBank][n] = "wait " + std::to_string(2 * kReactFrames) + " end";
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

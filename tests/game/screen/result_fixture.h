// What the in-game result screens' tests share: a fresh task world with the
// core's hooks emptied, the palettes and bank 21 ready, the program data with
// the banners' letter lists a test gives, and passes of the ring.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/frame.h"
#include "game/core/input.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace result_test {

inline const uint8_t kLoaded[1] = {1};

class ResultTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Pal_init();
    Obj_bank_row_clear(21);
    Obj_Bank_Table[21].textureData = kLoaded;
    Play_phase = 2;
    Scene_kind = 99;
    Camera_x = Camera_y = 0;
    install();
  }
  void TearDown() override {
    Obj_bank_row_clear(21);
    Prog_data().clear();
    Play_phase = 0;
    Scene_kind = 0;
    CoreTest::TearDown();
  }
  // The program data with these result tables (the fixture's by default).
  static void install(const std::string& banners = kz6test::bannerTablesText(),
                      const std::string& names = kz6test::prisonerTablesText(),
                      const std::string& rankTexts = kz6test::rankTextsText()) {
    kz6test::ProgDataFixture f;
    f.results = banners + names + rankTexts;
    ASSERT_EQ(f.install(), "");
  }
  // A fresh ring, as the core fixture's set-up leaves it.
  static void freshRing() {
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
  }
  // Takes every free record but `keep`.
  static void fillPool(int keep = 0) {
    while (Task_free_count > keep) Task_make(&Object_Parent, core_test::noStep, 0, "filler");
  }
  static std::vector<TASK*> childrenOf(const TASK* parent) {
    std::vector<TASK*> out;
    for (TASK* t = parent->next; t != &Head && t->depth > parent->depth; t = t->next)
      if (t->parent == parent) out.push_back(t);
    return out;
  }
};

}  // namespace result_test

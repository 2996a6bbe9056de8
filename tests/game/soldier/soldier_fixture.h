// What the soldier tests share: the world's test world with the soldiers'
// hooks and animation calls, a floor along the bottom of the view, banks 24,
// 25 and 40 whose animations all hold (a test may give some a script of its
// own) and the gore setting shown or hidden.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/data/objdata.h"
#include "game/soldier/hei_body.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_hooks.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace soldier_test {

using world_test::px;

inline const uint8_t kLoaded[1] = {1};
inline constexpr int kOtherBank = 40;
inline constexpr int kBanks[] = {24, 25, kOtherBank};
// A row of solid cells 0-8 pixels high across the view.
inline const char* const kFloor =
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## "
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##";
inline constexpr int16_t kFloorTop = 8;

inline void noStep(TASK*) {}

class SoldierTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    soldier::Soldier_hooks_install();
    Anim_call_table_init();
    Pal_init();
    Hit_reset();
    gore(true);
    world_test::setLayer(0, world_test::art({kFloor}), 0, 0);
    install();
  }
  void TearDown() override {
    for (int b : kBanks) Obj_bank_row_clear(b);
    Prog_data().clear();
    Main_data[12] = 0;
    WorldTest::TearDown();
  }
  // Scripts by bank and animation number in place of the holds.
  void install(const std::map<int, std::map<int, std::string>>& scripts = {}) {
    kz6test::ProgDataFixture f;
    for (int bank : kBanks) {
      std::vector<std::string> s(160, "hold");
      const auto it = scripts.find(bank);
      if (it != scripts.end())
        for (const auto& [n, text] : it->second) s[n] = text;
      f.scripts[bank] = s;
    }
    ASSERT_EQ(f.install(), "");
    for (int bank : kBanks) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
    }
  }
  static void gore(bool shown) { Main_data[12] = shown ? 1 : 0; }

  // A live soldier of the other bank at (x, y) whole pixels, on the ground
  // when it stands on the floor, its step the test's.
  static TASK* soldierAt(int16_t x, int16_t y, TaskFn step = noStep) {
    TASK* t = Task_make(&Object_Parent, step, 0, "soldier");
    Pos_init(t->posLink, &Map_frame, x, y);
    Obj_set(t, kOtherBank);
    t->kindClass = 1;
    t->spawnGroup = 3;
    Obj_map_check(t);
    return t;
  }
  static uint16_t paletteOf(const TASK* t) { return Pal_node(t->palSlot).palette; }
  static int childrenNamed(const TASK* parent, const char* name) {
    int n = 0;
    for (TASK* c = parent->next; c->depth > parent->depth; c = c->next)
      if (c->parent == parent && std::string(c->name) == name) ++n;
    return n;
  }
  static bool alive(TASK* t, TaskRef ref) { return Task_from(ref) == t; }
  // One frame: the terrain's services, the hit pages, one pass of the ring.
  static void frame() {
    frameStart();
    Hit_frame();
    runPass();
  }
};

}  // namespace soldier_test

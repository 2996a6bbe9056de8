// What the shot tests share: the players' test world with the shots' banks
// (1, 7-9, 11, 14, 24) holding every animation (a test may give some a
// script of its own), the hit pages reset, and a stage frame that flips them.
// Shots are made under the free-object parent as the shot routine makes them.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/score.h"
#include "game/core/scroll.h"
#include "game/data/objdata.h"
#include "game/player/player_bullet.h"
#include "game/player/player_rocket.h"
#include "game/player/player_water.h"
#include "game/player/player_weapons.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace shot_test {

using world_test::px;

constexpr int kBanks[] = {1, 7, 8, 9, 11, 14, 24};

// A target: registers its damage boxes every frame.
inline void targetStep(TASK* t) { Hit_regist(t); }

class ShotTest : public player_test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Anim_call_table_init();
    Pal_init();
    Hit_page_toggle = 0;
    Hit_reset();
    Game_Work.frameStamp = 1;
    for (int n = 0; n < 2; ++n) Score_clear(n);
    player::Water_flags_reset();
    Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;  // no water until a test pours some
    world_test::clearLayer(0);
    world_test::clearLayer(1);
    installBanks();
    player::Player_sounds_heard().clear();
  }
  void TearDown() override {
    for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
    Prog_data().clear();
    PlayerTest::TearDown();
  }
  void installBanks() {
    kz6test::ProgDataFixture f;
    for (int bank : banks_) {
      std::vector<std::string> s(200, "hold");
      for (const auto& [n, text] : scripts_[bank]) s[n] = text;
      f.scripts[bank] = s;
    }
    ASSERT_EQ(f.install(), "");
    banksLoaded(banks_);
  }

  // A shot as the shot routine makes it: its parameters, its owner's attack
  // flags (player 1's unless told) and its place; it first runs in the next
  // frame. With `held` it holds one more of its owner's live-shot slots.
  static TASK* shot(TaskFn fn, uint8_t direction, int16_t x, int16_t y, uint8_t weapon = 0, uint8_t owner = 0,
                    uint8_t flags = 1, bool held = false) {
    TASK* t = Task_make(&Object_Parent, fn, 16, "shot_func");
    if (held) {
      ++player::Player_work(Player_task_get(owner))->live_shots;
      player::Shot_slot_hold(t, owner);
    }
    player::Pshot_set(t, direction, owner, weapon);
    t->attackFlags = flags;
    Obj_set_pos(t, x, y);
    return t;
  }

 public:
  // A target of the key with its hit points at (x, y), box -8, 0, 16, 16
  // unless told.
  TASK* target(uint16_t key, int16_t x, int16_t y, int16_t hp = 100, HIT_BOX box = {-8, 0, 16, 16}) {
    defs_.push_back(HIT_DEF{key, 2, nullptr, 0, 0, box, nullptr});
    TASK* t = Task_make(&Object_Parent, targetStep, 0, "target");
    Obj_set_pos(t, x, y);
    t->hitDef = &defs_.back();
    t->hitPoints = hp;
    return t;
  }

 protected:
  // One stage frame: the terrain's services, the hit pages' flip, the ring.
  static void frame() {
    frameStart();
    Hit_frame();
    runPass();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // The live tasks of the step (the hit effects), or of the name.
  static int count(TaskFn step) {
    int n = 0;
    for (TASK* t = Head.next; t != &Head; t = t->next)
      if (t->step == step) ++n;
    return n;
  }
  static std::vector<TASK*> named(const char* name) {
    std::vector<TASK*> v;
    for (TASK* t = Head.next; t != &Head; t = t->next)
      if (t->step != Task_idle && std::string(t->name) == name) v.push_back(t);
    return v;
  }
  // A fresh ring, player 1 fresh and both layers empty: the next case of a
  // table starts from nothing.
  static void restartWorld() {
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
    fresh(0);
    world_test::clearLayer(0);
    world_test::clearLayer(1);
  }
  // Frames until the task has ended (at most n); -1 when it lives on. A task
  // that ends with children stays as their idle placeholder.
  static int untilGone(TASK* t, int n) {
    const TaskRef ref = Task_ref(t);
    for (int i = 1; i <= n; ++i) {
      frame();
      if (!Task_from(ref) || t->step == Task_idle) return i;
    }
    return -1;
  }
  static int countNamed(const char* name) { return static_cast<int>(named(name).size()); }
  static const std::vector<int16_t>& heard() { return player::Player_sounds_heard(); }

  // The banks installed; a test may add its own before SetUp.
  std::vector<int> banks_{std::begin(kBanks), std::end(kBanks)};
  std::map<int, std::map<int, std::string>> scripts_;
  std::deque<HIT_DEF> defs_;
};

}  // namespace shot_test

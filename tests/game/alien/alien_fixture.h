// The alien families' test world: the enemy families' world with the alien
// folder installed and the aliens' banks (alien_banks.h) and damage-box sets
// loaded; rooms drawn from text art over its floor; the states a task runs
// through; the Ogro's, Ogroa's, Ogrob's and captive alien's work areas.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/alien/alien_common.h"
#include "game/alien/alien_hooks.h"
#include "game/alien/ogroa.h"
#include "game/core/anim_call.h"
#include "game/core/scroll.h"
#include "tests/game/alien/alien_banks.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace alien_test {

using enemy_test::EnemyTest;
using world_test::art;
using world_test::setLayer;

class AlienTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    alien::Alien_hooks_install();
    Anim_call_table_init();
    installAlienBanks();
    // A dry stretch whose scroll extents nothing reaches.
    Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;
    Scroll_state.extentLowX = Scroll_state.extentLowY = -0x7FFF;
    Scroll_state.extentHighX = Scroll_state.extentHighY = 0x7FFF;
  }
  void TearDown() override {
    for (const auto& [bank, scripts] : alienBanks()) Obj_bank_row_clear(bank);
    EnemyTest::TearDown();
  }

  // The banks, with some animations given other scripts.
  void installAlienBanks(const std::map<int, std::map<int, std::string>>& changed = {}) {
    kz6test::ProgDataFixture f;
    f.levels = enemy_test::demoSection("Level_Table");
    f.motionScripts = enemy_test::demoSection("Motion_Script_Table");
    f.scripts = enemy_test::enemyBanks();
    for (const auto& [bank, scripts] : alienBanks()) f.scripts[bank] = scripts;
    for (const auto& [bank, rows] : alienEffectScripts())
      for (const auto& [n, text] : rows) f.scripts[bank][n] = text;
    for (const auto& [bank, rows] : changed)
      for (const auto& [n, text] : rows) f.scripts[bank][n] = text;
    // The soldiers' bank and the items' banks hold.
    for (int b : {2, 3, 25, soldier_test::kOtherBank}) f.scripts[b] = std::vector<std::string>(160, "hold");
    f.hitSets = alienHitSets();
    f.hitDefs = alienHitRows();
    ASSERT_EQ(f.install(), "");
    for (const auto& [bank, scripts] : f.scripts) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = soldier_test::kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
      Obj_Bank_Table[bank].hitTable = Obj_hit_list(static_cast<uint32_t>(bank));
    }
  }

  // A room from text art (rows top first, "##" solid, ".." empty, a number
  // a shape) whose bottom-left cell is cell (col0, row0); it replaces the
  // floor.
  static void room(std::initializer_list<const char*> rows, int col0 = 0, int row0 = 0) {
    setLayer(0, art(rows), col0, row0);
  }

  // The states the task enters, each once per entry, over at most `frames`
  // frames or until it ends.
  std::vector<std::string> states(TASK* t, int frames) {
    const TaskRef r = Task_ref(t);
    std::vector<std::string> seen;
    for (int f = 0; f < frames && alive(r); ++f) {
      step();
      if (!alive(r)) break;
      const std::string s = state(t);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    }
    return seen;
  }
  // Runs until the task is in the state (true), at most `limit` frames.
  bool until(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  // The same, then one frame more: the state's entry has run.
  bool entered(TASK* t, const std::string& s, int limit) {
    if (!until(t, s, limit)) return false;
    step();
    return alive(Task_ref(t)) && state(t) == s;
  }
  static bool has(const std::vector<std::string>& seen, const std::string& s) {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
  // The wanted states appear in this order (others may come between).
  static bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& s : seen)
      if (at < wanted.size() && s == wanted[at]) ++at;
    return at == wanted.size();
  }
  static std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + " ";
    return s;
  }
  // A kill: a hit of the players' side that takes any hit points.
  TASK* killAt(TASK* t, uint16_t type = 1, uint8_t owners = 1) {
    return attacker(mx(t), my(t), {-64, -64, 128, 128}, type, 9999, 2, 1, owners);
  }
  // The task's whole-pixel map position.
  static int16_t mx(const TASK* t) { return Int16of(t->posLink->absX); }
  static int16_t my(const TASK* t) { return Int16of(t->posLink->absY); }
  static alien::OGROA_WORK* ogroa(TASK* t) { return Task_work<alien::OGROA_WORK>(t); }
};

}  // namespace alien_test

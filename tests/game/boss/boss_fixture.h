// The bosses' test world: the enemy families' world with the bosses' folder
// installed, bank 114 (the drilling machine) as boss_banks.h gives it, and
// the rock's cell shape as row 0 of Geo_Map_Table.
//
// The camera stands at (300, 0) over the floor: the body spawns at x 560,
// right of both charge limits; a player stand-in at x 400 is 160 px away.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/boss/boss01.h"
#include "game/boss/boss_hooks.h"
#include "game/boss/boss_kit.h"
#include "game/core/hooks.h"
#include "game/core/palette.h"
#include "game/world/geo_maps.h"
#include "tests/game/boss/boss_banks.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace boss_test {

using enemy_test::px;

constexpr int16_t kCamX = 300;
constexpr int16_t kBodyX = 560;
constexpr uint16_t kBank = boss::kBoss01Bank;

inline const char* kRockShapeRow = "-2 0 4 2 0 {5D 5D 5D 5D 5D 5D 5D 5D}\n";

class BossTest : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    boss::Boss_hooks_install();
    Anim_call_table_init();
    installBossBanks();
    boss::Boss_record_start();
    savedPlayMode_ = gCoreHooks.Play_mode;
    gCoreHooks.Play_mode = [] { return gPlayMode; };
    playMode(2);
    camera(kCamX, 0);
  }
  void TearDown() override {
    gCoreHooks.Play_mode = savedPlayMode_;
    boss::Boss_record_stop();
    Obj_bank_row_clear(kBank);
    EnemyTest::TearDown();
  }

  void installBossBanks() {
    kz6test::ProgDataFixture f;
    f.levels = levels_.empty() ? enemy_test::demoSection("Level_Table") : levels_;
    f.motionScripts = enemy_test::demoSection("Motion_Script_Table");
    f.geoMaps = kRockShapeRow;
    f.scripts = enemy_test::enemyBanks();
    // The soldiers' bank (the blade's falling soldier) and the items' banks.
    for (int b : {2, 3, 25, soldier_test::kOtherBank}) f.scripts[b] = std::vector<std::string>(160, "hold");
    f.scripts[kBank] = scripts_.empty() ? bank114() : scripts_;
    const std::vector<std::string> rows = bank114HitRows();
    for (size_t k = 0; k < rows.size(); ++k) {
      f.hitDefs += rows[k] + "\n";
      f.hitSets[kBank].push_back(static_cast<int>(k));
    }
    ASSERT_EQ(f.install(), "");
    hook::Geo_maps_restore();
    for (const auto& [bank, scripts] : f.scripts) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = soldier_test::kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
      Obj_Bank_Table[bank].hitTable = Obj_hit_list(static_cast<uint32_t>(bank));
    }
  }
  // Level rows of the test's own (the demo's otherwise); reinstalls.
  void withLevels(const std::string& rows) {
    levels_ = rows;
    installBossBanks();
  }
  void withScripts(const std::vector<std::string>& scripts) {
    scripts_ = scripts;
    installBossBanks();
  }

  static void playMode(uint32_t mode) { gPlayMode = mode; }

  // ---- the machine ----
  TASK* spawnBoss(int16_t x = kBodyX) { return spawnId(boss::kBoss01Id, x, 8, {}); }
  static boss::BOSS01_WORK* bw(TASK* t) { return boss::Boss01_work(t); }
  static TASK* part(TaskRef r) { return enemy::Enemy_linked(r); }

  // Runs until the body is in the state (true), at most `limit` frames.
  bool untilState(TASK* body, uint16_t state, int limit) {
    return runUntil([&] { return bw(body)->state == state && bw(body)->state_seen == state; }, limit) >= 0;
  }
  // The body's states entered, each once per entry, over `frames` frames or
  // until `count` entries are seen.
  std::vector<uint16_t> statesOf(TASK* body, int frames, size_t count) {
    std::vector<uint16_t> seen;
    const TaskRef r = Task_ref(body);
    for (int f = 0; f < frames && alive(r) && seen.size() < count; ++f) {
      step();
      const uint16_t s = bw(body)->state_seen;
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    }
    return seen;
  }
  // A player's shot at (x, y): the players' damage type and sides.
  TASK* shotAt(int16_t x, int16_t y, HIT_BOX box, uint16_t damage, uint16_t period) {
    return attacker(x, y, box, 6, damage, 6, period);
  }
  // Such a shot over the body, dealing `damage` every `period` frames.
  TASK* shooterAt(TASK* body, uint16_t damage, uint16_t period) {
    return shotAt(static_cast<int16_t>(Int16of(body->posLink->absX)), 40, {-8, -8, 16, 16}, damage, period);
  }
  static std::vector<boss::BossEvent> bossEvents(boss::BossEvent::Kind kind) {
    std::vector<boss::BossEvent> out;
    for (const boss::BossEvent& e : boss::Boss_recorded())
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  std::string levels_;
  std::vector<std::string> scripts_;
  uint32_t (*savedPlayMode_)() = nullptr;
  static inline uint32_t gPlayMode = 2;
};

}  // namespace boss_test

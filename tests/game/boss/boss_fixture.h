// The bosses' test world: the enemy families' world with the bosses' folder
// installed and bank 114 (the drilling machine) as a mkdisc fixture of short
// animations: the body's moves write variable 0 (-4 a step while charging,
// +3 while retreating), the parts' calls sit where the machine's art has them
// (the maker's 94, the cannon's 95, the arm sparks' 96 and 97, the shooter's
// 98 and 99), and three damage boxes (the body's, the missile car's, the
// landed rock's) come from its hit-box list; the rock's cell shape is row 0
// of Geo_Map_Table.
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
#include "tests/game/enemy/enemy_fixture.h"

namespace boss_test {

using enemy_test::px;

constexpr int16_t kCamX = 300;
constexpr int16_t kBodyX = 560;
constexpr uint16_t kBank = boss::kBoss01Bank;

// Bank 114's animations by number.
inline std::vector<std::string> bank114() {
  std::vector<std::string> s(126, "cell 4 0 0 0 wait 8 end");
  const std::string body = "hitbox 0 cell 4 0 0 0 ";
  s[1] = "loop 0 " + body + "wait 8 next";
  s[2] = body + "wait 8 end";
  s[3] = body + "set8 0 -4 wait 2 " + body + "set8 0 -4 wait 2 end";
  s[4] = body + "set8 0 -2 wait 4 end";
  s[6] = body + "set8 0 3 wait 2 " + body + "set8 0 3 wait 2 end";
  s[7] = body + "set8 0 2 wait 4 end";
  s[120] = "loop 0 cell 4 0 0 0 wait 8 next";
  // The drill: its closing is longer; the arm sequences' steps are short,
  // with the sparks where the arms come out.
  s[39] = "cell 4 0 0 0 wait 16 end";
  for (int a : {68, 70, 73, 74, 63, 64, 66, 49, 51, 54}) s[a] = "cell 4 0 0 0 wait 4 end";
  // The extended arm's loop outlasts the arm's way to the ceiling, so the
  // press sees the arming its report gave.
  s[71] = "call 97 cell 4 0 0 0 wait 48 end";
  s[65] = s[52] = "call 96 cell 4 0 0 0 wait 4 end";
  // The blade's launch, the maker with its one car, the car.
  for (int a : {24, 25, 26}) s[a] = "cell 4 0 0 0 wait 4 end";
  s[28] = "cell 4 0 0 0 wait 4 call 94 cell 4 0 0 0 wait 4 end";
  s[29] = "loop 0 hitbox 1 cell 4 0 0 0 wait 4 next";
  s[118] = "loop 0 cell 4 0 0 0 wait 8 next";
  // The cannon: one shell an animation.
  for (int a : {31, 34}) s[a] = "cell 4 0 0 0 wait 4 end";
  s[32] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[33] = "cell 4 0 0 0 wait 2 call 95 cell 4 0 0 0 wait 4 end";
  s[36] = "loop 0 cell 4 0 0 0 wait 4 next";
  // The shooter: a throw an animation; the rock, landed, registers.
  s[93] = s[94] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[95] = "cell 4 0 0 0 wait 2 call 98 call 99 cell 4 0 0 0 wait 4 end";
  s[99] = "loop 0 cell 4 0 0 0 wait 4 next";
  s[100] = "hitbox 2 cell 4 0 0 0 wait 4 end";
  s[101] = "loop 0 hitbox 2 cell 4 0 0 0 wait 4 next";
  for (int a = 88; a <= 91; ++a) s[a] = "loop 0 cell 4 0 0 0 wait 4 next";
  // The arms reach on at each end.
  for (int a : {77, 78, 79, 57, 58, 59, 60, 61, 72, 53, 84, 85, 86, 81, 82, 97}) s[a] = "cell 4 0 0 0 wait 4 end";
  return s;
}

// The body's, the car's and the landed rock's damage boxes, on side 2,
// which the players' shots strike and the machine's own attacks do not.
inline std::vector<std::string> bank114HitRows() {
  return {"2 4 0 0 -64 0 128 120", "2 4 0 0 -12 0 24 16", "2 4 0 0 -16 0 32 16"};
}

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

// A Level_Table text like the demo's with tables 55-67 replaced by one
// value each (for every difficulty and column).
inline std::string levelsWith(const std::map<uint32_t, int>& values) {
  const std::string demo = enemy_test::demoSection("Level_Table");
  // The tables in order: each starts at a line holding only its mode.
  std::vector<std::string> tables;
  std::string current;
  size_t at = 0;
  while (at < demo.size()) {
    const size_t end = demo.find('\n', at);
    const std::string line = demo.substr(at, end - at + 1);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    current += line;
    if (line.find("0xFFFF") != std::string::npos) {
      tables.push_back(current);
      current.clear();
    }
  }
  std::string out;
  for (size_t n = 0; n < tables.size(); ++n) {
    const auto it = values.find(static_cast<uint32_t>(n));
    if (it == values.end()) {
      out += tables[n];
      continue;
    }
    std::string row = "0 \\\n  0";
    for (int c = 0; c < 16; ++c) row += " " + std::to_string(it->second);
    out += row + " \\\n  0xFFFF\n";
  }
  return out;
}

}  // namespace boss_test

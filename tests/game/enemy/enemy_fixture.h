// The enemy families' test world: the soldiers' test world with the enemy
// layer and its folders installed; the demo disc's level tables and motion
// paths; banks 84 (the helicopters: the body's frames by variable 0, the
// rotor), 24 (the gun flash calling the bullet's row at its second frame, the
// spark, the shell), 22 (the bullet), 21 and 23, and the other families'
// banks and animations (vehicle_banks.h), as mkdisc fixtures whose other
// animations play a short frame and end; player stand-ins (a damage box
// of the players' side, moved by the test); a flat floor from 0 to 3,200 px
// whose top is at 8.
//
// Knobs: difficulty, the players in play, gore, the camera, a seeded or a
// listed random stream, pool pressure, a per-frame watchdog. Recorders: the
// tasks made (by name and frame), and the layer's sounds, awards, item words
// and attacks. A test attacker deals a set damage to what its box meets.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk254.h"
#include "game/later_enemy/later_enemy_hooks.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "game/world/spawn.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/foot_banks.h"
#include "tests/game/enemy/later_banks.h"
#include "tests/game/enemy/vehicle_banks.h"
#include "tests/game/soldier/soldier_fixture.h"
#include "tests/support/files.h"
#include "tests/support/progdata_fixture.h"

namespace enemy_test {

using world_test::px;

// The players' side: what the enemies' shots hit.
inline const HIT_DEF kPlayerBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
inline void standInStep(TASK* t) { Hit_regist(t); }

// A task that attacks with its box every `period` frames as the players'
// shots do (owner bits 0-1 from `owners`).
struct Attacker {
  ATTACK_DEF def;
  uint16_t period;
  uint16_t age;
  uint16_t hits;
};
inline void attackerStep(TASK* t) {
  Attacker* a = Task_work<Attacker>(t);
  Pos_update(t);
  if (a->age++ % (a->period ? a->period : 1) == 0 && Hit_attack(t, &a->def)) ++a->hits;
}

// A difficulty table as the design prints it: rows by key (the first key at
// or below the difficulty), eight one-player columns each, then the
// two-player rows where they differ; a percentage reads in 256ths; a random
// pick's columns name groups, whose values are listed by group number.
struct LevelRows {
  uint32_t id;
  std::vector<int> keys;
  std::vector<std::vector<int>> one, two;
  bool percent = false;
  std::vector<std::vector<int>> groups = {};
};
// "a b c..." repeating the last value up to eight columns.
inline std::vector<int> cols(std::initializer_list<int> v) {
  std::vector<int> out(v);
  while (out.size() < 8) out.push_back(out.back());
  return out;
}

class EnemyTest : public soldier_test::SoldierTest {
 protected:
  void SetUp() override {
    SoldierTest::SetUp();
    Enemy_task_table_reset();
    soldier::Soldier_hooks_install();
    enemy::Enemy_state_reset();
    soldier::Soldier_trace_reset();
    enemy::Enemy_hooks_install();
    enemy_vehicle::Enemy_vehicle_hooks_install();
    later_enemy::Later_enemy_hooks_install();
    enemy_vehicle::Tk254_reset_notes();
    later_enemy::Later_enemy_reset_notes();
    Anim_call_table_init();
    installBanks();
    for (int n = 0; n < 2; ++n) {
      Player_Tasks[n].step = Task_idle;
      Player_Tasks[n].hitDef = &kPlayerBody;
      Pos_init(Player_Tasks[n].posLink, &Map_frame, -1000, -1000);
      player::Pad_override_clear(n);
      player::Player_work(&Player_Tasks[n])->state_b1 = 1;
    }
    Players_in_play_mask = 0;
    // The floor: one row of solid cells, its top at 8, from 0 to 3,200 px.
    world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 5; });
    enemy::Enemy_record_start();
  }
  void TearDown() override {
    enemy::Enemy_record_stop();
    releasePool();
    for (const auto& [bank, scripts] : testBanks()) Obj_bank_row_clear(bank);
    Play_phase = 0;
    SoldierTest::TearDown();
  }

  // The helicopters' banks, the later enemies', the foot soldiers' and the
  // miners', with banks 25 and the soldiers' other bank holding what the
  // foot soldiers do not give. Bank 92 is both the Gatling soldier's and a support soldier
  // kind's: the Gatling soldier's own rows stand, the rest are the foot
  // soldiers'.
  static std::map<int, std::vector<std::string>> testBanks() {
    std::map<int, std::vector<std::string>> banks = enemyAndLaterBanks();
    for (int b : {25, soldier_test::kOtherBank}) banks[b] = std::vector<std::string>(200, "hold");
    const auto later = laterScripts();
    for (const auto& [bank, scripts] : footBanks()) {
      std::vector<std::string>& b = banks[bank];
      const auto own = later.find(bank);
      if (own == later.end()) {
        b = scripts;
        continue;
      }
      b.resize(std::max(b.size(), scripts.size()), "hold");
      for (size_t n = 0; n < scripts.size(); ++n)
        if (!own->second.count(static_cast<int>(n))) b[n] = scripts[n];
    }
    for (const auto& [bank, rows] : footPartScripts())
      for (const auto& [n, text] : rows) banks[bank][n] = text;
    // The miners', vehicle's and gunner's banks; the items' banks long
    // enough for every item they drop.
    for (int b : {79, 81, 105}) banks[b] = std::vector<std::string>(72, "cell 4 0 0 0 wait 8 end");
    for (int b : {2, 3}) banks[b].resize(std::max<size_t>(banks[b].size(), 100), "hold");
    for (const auto& [bank, rows] : minerScripts()) {
      std::vector<std::string>& b = banks[bank];
      for (const auto& [n, text] : rows) {
        if (b.size() <= static_cast<size_t>(n)) b.resize(static_cast<size_t>(n) + 1, "hold");
        b[static_cast<size_t>(n)] = text;
      }
    }
    return banks;
  }
  void installBanks() {
    kz6test::ProgDataFixture f;
    f.levels = demoSection("Level_Table");
    f.motionScripts = demoSection("Motion_Script_Table");
    f.scripts = testBanks();
    for (const auto& [bank, rows] : scriptChanges_)
      for (const auto& [n, text] : rows) f.scripts[bank][n] = text;
    // The foot soldiers' damage-box rows, then the miners' after them.
    f.hitDefs = footHitRows();
    for (const std::string& row : minerHitRows()) f.hitDefs += row + "\n";
    f.hitSets = footHitSets();
    for (const auto& [bank, sets] : minerHitSets(2)) {
      std::vector<int>& own = f.hitSets[bank];
      own.resize(std::max(own.size(), sets.size()));
      for (size_t n = 0; n < sets.size(); ++n)
        if (bank != 25 || n > 0) own[n] = sets[n];
    }
    ASSERT_EQ(f.install(), "");
    for (const auto& [bank, scripts] : f.scripts) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = soldier_test::kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
      Obj_Bank_Table[bank].hitTable = Obj_hit_list(static_cast<uint32_t>(bank));
    }
  }

  // ---- knobs ----
  // Difficulty d of a joined game (the demonstration's is 3).
  static void difficulty(uint8_t d) {
    Play_phase = 2;
    Main_data[10] = d;
  }
  // A player in play is a live stand-in (two of them read the level
  // tables' two-player columns).
  static void playerAt(int n, int16_t x, int16_t y) {
    Players_in_play_mask |= static_cast<uint8_t>(1 << n);
    Player_Tasks[n].step = standInStep;
    Pos_init(Player_Tasks[n].posLink, &Map_frame, x, y);
  }
  static void playerOut(int n) {
    Players_in_play_mask &= static_cast<uint8_t>(~(1 << n));
    Player_Tasks[n].step = Task_idle;
  }
  static void camera(int16_t x, int16_t y) {
    Camera_x = Px(x);
    Camera_y = Px(y);
  }
  static void seed(uint16_t n) {
    Game_Work.randSeed = n;
    Rand_init(1);
  }
  // The next Rand_get calls answer these (at most 24).
  static void listRand(const std::vector<uint16_t>& values) {
    ASSERT_LE(values.size(), 24u);
    for (size_t i = 0; i < values.size(); ++i)
      Game_Work.randTable[(Game_Work.randIndex + i) % kRandEntries] = values[i];
  }
  // Fillers take the pool until `free` records are left.
  void poolPressure(int free) {
    while (Task_free_count > free) {
      TASK* t = Task_make(&Stage_Task, soldier_test::noStep, 0, "filler");
      ASSERT_NE(t, &DummyTask);
      fillers_.push_back(Task_ref(t));
    }
  }
  void releasePool() {
    for (TaskRef r : fillers_)
      if (TASK* t = Task_from(r)) Task_kill(t);
    fillers_.clear();
  }
  void watch(std::function<void()> check) { watchdog_ = std::move(check); }
  // A watchdog that fails the frame the pool comes within 16 records of
  // running dry; `most` keeps the most records in use at once (from 0).
  void watchPool(int& most) {
    most = 0;
    watch([&most] {
      const int used = kTaskPoolSize - Task_free_count;
      most = std::max(most, used);
      ASSERT_LT(used, kTaskPoolSize - 16) << "the pool never runs dry";
    });
  }
  // The soaks' two players at frame f: walking toward each other and back
  // across the view from camX, each with its shots at its feet.
  static void walkPlayers(int f, int16_t camX, TASK* const shots[2]) {
    const int16_t walk = static_cast<int16_t>((f / 3) % 280);
    playerAt(0, static_cast<int16_t>(camX + 20 + walk), 8);
    playerAt(1, static_cast<int16_t>(camX + 300 - walk), 8);
    for (int n = 0; n < 2; ++n) {
      shots[n]->posLink->x = Player_Tasks[n].posLink->x;
      shots[n]->posLink->y = Px(8);
    }
  }
  // Every task under the free-object parent ends (between a test's rows).
  static void killAll() { Task_kill_children(&Object_Parent); }

  // ---- making ----
  // The object of an enemy id at map (x, y) with its spawn words, made as the
  // spawner makes it (through the registry), not yet run.
  static TASK* spawnId(uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    TASK* t = Task_make(&Object_Parent, Enemy_task_of(id), 0, "spawned");
    t->objectId = static_cast<int16_t>(id);
    Pos_init(t->posLink, &Map_frame, x, y);
    int i = 0;
    for (int16_t v : words) reinterpret_cast<int16_t*>(t->work)[i++] = v;
    return t;
  }
  // The test attacker at map (x, y): its box, damage type and damage, the
  // sides it hits, every `period` frames, credited to the owners (bits 0-1).
  static TASK* attacker(int16_t x, int16_t y, HIT_BOX box, uint16_t type, uint16_t damage, uint8_t sides,
                        uint16_t period, uint8_t owners = 1) {
    TASK* t = Task_make(&Object_Parent, attackerStep, 0, "attacker");
    Pos_init(t->posLink, &Map_frame, x, y);
    *Task_work<Attacker>(t) = Attacker{{box, type, 28, sides, damage, nullptr}, period, 0, 0};
    t->attackFlags = owners;
    return t;
  }

  // ---- running ----
  // One frame (terrain services, hit pages, the ring); the tasks made are
  // recorded, then the watchdog looks.
  void step() {
    frame();
    for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next) {
      if (t->step == Task_idle) continue;
      const TaskRef r = Task_ref(t);
      if (seen_.insert(r).second) made_.push_back({Frame_counter, t->name ? t->name : "", r});
    }
    if (watchdog_) watchdog_();
  }
  void run(int frames) {
    for (int f = 0; f < frames; ++f) step();
  }
  // Runs until the predicate holds (at most `limit` frames); the frames run.
  int runUntil(const std::function<bool()>& done, int limit) {
    for (int f = 0; f < limit; ++f) {
      if (done()) return f;
      step();
    }
    return done() ? limit : -1;
  }

  // Each table read through Level_value by task t at every difficulty, level
  // column and player count, against its rows; a random pick draws 200
  // times and must give its group's values, all of them.
  void expectLevelRows(TASK* t, const std::vector<LevelRows>& tables) {
    for (const LevelRows& table : tables) {
      for (int players = 1; players <= 2; ++players) {
        playerAt(0, 0, 0);
        if (players == 2)
          playerAt(1, 0, 0);
        else
          playerOut(1);
        for (uint8_t d = 0; d < 8; ++d) {
          difficulty(d);
          size_t row = 0;
          for (size_t i = 0; i < table.keys.size(); ++i)
            if (table.keys[i] <= d) row = i;
          const std::vector<int>& values = players == 2 && !table.two.empty() ? table.two[row] : table.one[row];
          for (uint8_t c = 0; c < 8; ++c) {
            t->levelColumn = c;
            const std::string why = "table " + std::to_string(table.id) + " difficulty " + std::to_string(d) +
                                    " column " + std::to_string(c) + " players " + std::to_string(players);
            if (table.groups.empty()) {
              EXPECT_EQ(Level_value(t, table.id), table.percent ? values[c] * 256 / 100 : values[c]) << why;
              continue;
            }
            const std::vector<int>& g = table.groups[static_cast<size_t>(values[c])];
            std::set<int> drawn;
            for (int n = 0; n < 200; ++n) drawn.insert(Level_value(t, table.id));
            EXPECT_EQ(drawn, std::set<int>(g.begin(), g.end())) << why;
          }
        }
      }
    }
  }

  // ---- recorders ----
  struct Made {
    uint32_t frame;
    std::string name;
    TaskRef ref;
  };
  const std::vector<Made>& made() const { return made_; }
  int madeCount(const std::string& name) const {
    int n = 0;
    for (const Made& m : made_) n += m.name == name;
    return n;
  }
  static std::vector<enemy::EnemyEvent> events(enemy::EnemyEvent::Kind kind) {
    std::vector<enemy::EnemyEvent> out;
    for (const enemy::EnemyEvent& e : enemy::Enemy_recorded())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  static std::vector<int> sounds() {
    std::vector<int> out;
    for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kSound)) out.push_back(e.a);
    return out;
  }
  static int geoSlotsUsed() {
    int n = 0;
    for (const GEO_OBJ& g : Geo_Obj_Table) n += g.map != nullptr;
    return n;
  }
  // The live tasks of a name.
  static std::vector<TASK*> live(const std::string& name) {
    std::vector<TASK*> out;
    for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
      if (t->step != Task_idle && t->name && name == t->name) out.push_back(t);
    return out;
  }
  static bool alive(TaskRef r) {
    TASK* t = Task_from(r);
    return t && t->step != Task_idle;
  }
  // The states the task enters, each once per entry, over at most `frames`
  // frames or until it ends or reaches `until`.
  std::vector<std::string> states(TASK* t, int frames, const std::string& until = "") {
    const TaskRef r = Task_ref(t);
    std::vector<std::string> seen;
    for (int f = 0; f < frames && alive(r); ++f) {
      step();
      if (!alive(r)) break;
      const std::string s = state(t);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      if (!until.empty() && s == until && std::count(seen.begin(), seen.end(), until) >= 2) break;
    }
    return seen;
  }
  static bool startsWith(const std::vector<std::string>& seen, const std::vector<std::string>& prefix) {
    return seen.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), seen.begin());
  }
  static std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + " ";
    return s;
  }
  // Runs until the task is in the state (true), at most `limit` frames.
  bool until(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  // The state the task last entered, "" for none.
  static std::string state(const TASK* t) {
    const char* s = enemy::Enemy_state_of(t);
    return s ? s : "";
  }
  // The states the task enters over at most `frames` frames, each once per
  // entry, until it ends.
  std::vector<std::string> entered(TASK* t, int frames) {
    const TaskRef r = Task_ref(t);
    std::vector<std::string> seen{state(t)};
    for (int f = 0; f < frames && alive(r); ++f) {
      step();
      if (alive(r) && state(t) != seen.back()) seen.push_back(state(t));
    }
    return seen;
  }
  // Runs until the task has stored the state (true), at most `limit` frames.
  bool reaches(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  static bool has(const std::vector<std::string>& seen, const std::string& s) {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
  static int16_t sx(const TASK* t) { return enemy::Screen_x(t); }
  static int16_t sy(const TASK* t) { return enemy::Screen_y(t); }

  // Scripts a test gives in place of the banks' own, before SetUp.
  std::map<int, std::map<int, std::string>> scriptChanges_;
  std::vector<TaskRef> fillers_;
  std::function<void()> watchdog_;
  std::set<TaskRef> seen_;
  std::vector<Made> made_;
};

}  // namespace enemy_test

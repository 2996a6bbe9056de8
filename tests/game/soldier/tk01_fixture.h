// The soldiers' test world: the world's test world with the soldiers'
// registrations, the demo disc's level tables, banks 22-25 and 69 as the
// soldiers' and prisoners' bank data holds them (a test may give an animation a script of its own),
// both players placed by the test, and a floor along row 0 (its top at y 8)
// unless a test draws its own terrain.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_pad.h"
#include "game/player/player_work.h"
#include "game/soldier/soldier_hooks.h"
#include "game/soldier/tk01_states.h"
#include "game/soldier/tk01_work.h"
#include "game/world/hits.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/soldier_banks.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/files.h"
#include "tests/support/progdata_fixture.h"

namespace tk01_test {

using world_test::art;
using world_test::px;
using world_test::setLayer;

inline const char* const kFloor =
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## "
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##";

// A row of 40 cells: solid from cell `from` to `to` (inclusive), else empty.
inline std::string row(int from, int to) {
  std::string r;
  for (int c = 0; c < 40; ++c) r += (c >= from && c <= to ? "## " : ".. ");
  return r;
}

// The demo disc's Level_Table rows, as its text holds them.
inline std::string demoLevelRows() {
  const std::string text = kz6test::readFile(std::string(KZ6_SOURCE_DIR) + "/tools/demodisc/progdata.txt");
  const size_t from = text.find("[Level_Table]\n");
  if (from == std::string::npos) return "";
  const size_t start = from + 14;
  return text.substr(start, text.find("\n[", start) + 1 - start);
}

class Tk01Test : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Core_hooks_reset();
    Enemy_task_table_reset();
    World_hooks_install();
    soldier::Soldier_hooks_install();
    Anim_call_table_init();
    Pal_init();
    Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;
    Players_in_play_mask = 0;
    kz6test::ProgDataFixture f;
    f.levels = demoLevelRows();
    // Bank 25 as the soldiers' bank data holds it, with its damage boxes.
    std::vector<std::string> s(217, "hold");
    for (const auto& [n, text] : soldierBank25()) s[n] = text;
    for (const std::string& row : soldierHitRows()) f.hitDefs += row + "\n";
    for (int k = 0; k < static_cast<int>(soldierHitRows().size()); ++k) f.hitSets[kBank].push_back(k);
    for (const std::string& row : prisonerHitRows()) {
      f.hitSets[kPrisonerBank].push_back(static_cast<int>(std::count(f.hitDefs.begin(), f.hitDefs.end(), '\n')));
      f.hitDefs += row + "\n";
    }
    for (const auto& [n, text] : scripts_) s[n] = text;
    f.scripts[kBank] = s;
    // The weapons' and the explosions' banks: every animation holds unless
    // the test gives it a script.
    for (int bank : {22, 23, 24, int{kPrisonerBank}}) {
      std::vector<std::string> other(200, "hold");
      for (const auto& [n, text] : soldierBank(bank)) other[n] = text;
      for (const auto& [n, text] : otherScripts_[bank]) other[n] = text;
      f.scripts[bank] = other;
    }
    for (const auto& [bank, scripts] : extraBanks_) f.scripts[bank] = scripts;
    for (const std::string& row : extraHitRows_) f.hitDefs += row + "\n";
    for (const auto& [bank, sets] : extraHitSets_) f.hitSets[bank] = sets;
    ASSERT_EQ(f.install(), "");
    for (const auto& [bank, scripts] : extraBanks_) loadBank(bank);
    for (int bank : {22, 23, 24, int{kBank}, int{kPrisonerBank}}) loadBank(bank);
    for (int n = 0; n < 2; ++n) {
      Player_Tasks[n].step = world_test::noStep;
      Pos_init(Player_Tasks[n].posLink, &Map_frame, -1000, -1000);
    }
    for (int n = 0; n < 2; ++n) {
      player::Pad_override_clear(n);
      player::Player_work(&Player_Tasks[n])->state_b1 = 1;
    }
    setLayer(0, art({kFloor}), 0, 0);
  }
  void TearDown() override {
    for (const auto& [bank, scripts] : extraBanks_) Obj_bank_row_clear(bank);
    for (int bank : {22, 23, 24, int{kBank}, int{kPrisonerBank}}) Obj_bank_row_clear(bank);
    Prog_data().clear();
    WorldTest::TearDown();
  }

  static void playerAt(int n, int16_t x, int16_t y) {
    Players_in_play_mask |= static_cast<uint8_t>(1 << n);
    Pos_init(Player_Tasks[n].posLink, &Map_frame, x, y);
  }
  // A soldier task at (x, y) with the seven spawn words, not yet run.
  static TASK* spawn(TaskFn kind, int16_t x, int16_t y, std::initializer_list<int16_t> words = {1, 0, 0, -1, 0, 0, 0}) {
    TASK* t = Task_make(&Object_Parent, kind, 0, "soldier");
    t->objectId = soldier::kSoldierEnemyId;
    Pos_init(t->posLink, &Map_frame, x, y);
    int i = 0;
    for (int16_t v : words) reinterpret_cast<int16_t*>(t->work)[i++] = v;
    return t;
  }
  // The object of an enemy id at map (x, y) with its spawn words, made as the
  // spawner makes it (through the registry), not yet run.
  static TASK* spawnById(uint16_t id, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    TASK* t = Task_make(&Object_Parent, Enemy_task_of(id), 0, "spawned");
    t->objectId = static_cast<int16_t>(id);
    Pos_init(t->posLink, &Map_frame, x, y);
    int i = 0;
    for (int16_t v : words) reinterpret_cast<int16_t*>(t->work)[i++] = v;
    return t;
  }
  static soldier::TK01_WORK* w(TASK* t) { return soldier::Tk01_work(t); }
  // One stage frame: the terrain's services, then the ring.
  static void frame() {
    frameStart();
    runPass();
  }
  // Stage frames with the hit pages turning, so that attacks land.
  static void hitFrames(int n) {
    for (int f = 0; f < n; ++f) {
      frameStart();
      Hit_frame();
      runPass();
    }
  }
  // The players gone, the view moves on 8 px a frame for n frames, then
  // comes back: whatever was left behind has ended.
  static void viewLeaves(int n) {
    Players_in_play_mask = 0;
    for (int f = 0; f < n; ++f) {
      Camera_x = Add32(Camera_x, Px(8));
      hitFrames(1);
    }
    Camera_x = 0;
  }

  // Runs up to `frames` frames; the animations the soldier shows, each once
  // per change, and whether it is still alive at the end.
  static std::vector<uint32_t> anims(TASK* t, int frames, bool* alive = nullptr) {
    const TaskRef ref = Task_ref(t);
    std::vector<uint32_t> seen;
    for (int f = 0; f < frames && Task_from(ref); ++f) {
      frame();
      if (!Task_from(ref)) break;
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
    }
    if (alive) *alive = Task_from(ref) != nullptr;
    return seen;
  }
  static void loadBank(int bank) {
    Obj_bank_row_clear(bank);
    Obj_Bank_Table[bank].textureData = kLoaded;
    Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint32_t>(bank));
    Obj_Bank_Table[bank].hitTable = Obj_hit_list(static_cast<uint32_t>(bank));
  }
  static bool has(const std::vector<uint32_t>& v, uint32_t n) { return std::find(v.begin(), v.end(), n) != v.end(); }

  static constexpr uint16_t kBank = soldier::kSoldierBank;
  static constexpr uint16_t kPrisonerBank = 69;
  static inline const uint8_t kLoaded[1] = {1};
  std::map<int, std::string> scripts_;
  std::map<int, std::map<int, std::string>> otherScripts_;
  // Banks besides the soldiers' that a test fixture installs, by animation.
  std::map<int, std::vector<std::string>> extraBanks_;
  // Damage boxes of those banks: rows after the soldiers' (whose count
  // soldierHitRows() gives), and each bank's list of rows.
  std::vector<std::string> extraHitRows_;
  std::map<int, std::vector<int>> extraHitSets_;
};

}  // namespace tk01_test

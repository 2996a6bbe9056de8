// What the item and effect tests share: banks 2, 3, 23 and 24 with every
// animation holding (a test may give some a script of its own), stub player
// services that grant as a test says and count the pop-ups, and a stage
// frame that builds the pickup boxes.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/world/item.h"
#include "game/world/item_links.h"
#include "game/world/obj_service.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace world_test {

using kz6test::logged;

inline const uint8_t kLoaded[1] = {1};
// The draw-flags bit of an object standing on the ground.
inline constexpr uint8_t kOnGround = 0x80;
inline const char* const kLevel =
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## "
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##";

// The score's low eight digits as a number.
inline uint32_t scoreOf(int n) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 100 + (Game_Work.score[n][i] >> 4) * 10 + (Game_Work.score[n][i] & 15);
  return v;
}

struct Stubs {
  bool weapon = false, bombs = false, popup = true;
  std::vector<std::string> texts;
  int popups = 0;
  HIT_BOX body{-8, 0, 16, 32};
};
inline Stubs* gStubs;

class ItemTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Anim_call_table_init();
    Pal_init();
    // No water in the stretch, as Scroll_init leaves it, and scroll extents
    // no item reaches.
    Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;
    Scroll_state.extentLowX = Scroll_state.extentLowY = -0x7FFF;
    Scroll_state.extentHighX = Scroll_state.extentHighY = 0x7FFF;
    Stage_flags = 0;  // no stage has ended
    Player_services_reset();
    Items_reset_reports();
    for (auto& c : Item_chain) c = ITEM_CHAIN{};
    for (auto& s : Game_Work.score)
      for (uint8_t& b : s) b = 0;
    gStubs = &stubs_;
    // Banks 2 and 3: every animation holds, except those a test names.
    kz6test::ProgDataFixture f;
    f.enemyKinds = enemyKinds_;
    f.stages = stages_;
    for (int bank : {2, 3, 23, 24}) {
      std::vector<std::string> s(172, "hold");
      for (const auto& [n, text] : scripts_[bank]) s[n] = text;
      f.scripts[bank] = s;
    }
    ASSERT_EQ(f.install(), "");
    for (int bank : {2, 3, 23, 24}) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
    }
    for (int n = 0; n < 2; ++n) {
      Player_Tasks[n].step = world_test::noStep;
      Pos_init(Player_Tasks[n].posLink, &Map_frame, -1000, -1000);
    }
    gPlayerServices.Player_body_get = [](int n, TASK** body, HIT_BOX* box) {
      *body = &Player_Tasks[n];
      *box = gStubs->body;
      return true;
    };
    gPlayerServices.Player_give_weapon = [](int, int) -> uint8_t { return gStubs->weapon; };
    gPlayerServices.Player_bomb_give = [](int, int) -> uint8_t { return gStubs->bombs; };
    gPlayerServices.Popup_score = [](int, const uint32_t*, int16_t* index) {
      *index = 1;
      ++gStubs->popups;
      return gStubs->popup ? Task_make(&Object_Parent, world_test::noStep, 0, "popup") : &DummyTask;
    };
    gCoreHooks.Popup_text = [](const char* text, int, int16_t*) {
      gStubs->texts.push_back(text);
      return &DummyTask;
    };
  }
  void TearDown() override {
    for (int b = 0; b < kObjBankRows; ++b) Obj_bank_row_clear(b);
    Prog_data().clear();
    WorldTest::TearDown();
  }

  static TASK* item(uint16_t kind, uint16_t startType, int16_t x = 100, int16_t y = 100, uint16_t lifetime = 0) {
    ITEM_CREATE c{};
    c.kind = kind;
    c.startType = startType;
    c.lifetime = lifetime;
    TASK* t = Item_make(c);
    Obj_set_pos(t, x, y);
    return t;
  }
  static void playerAt(int n, int16_t x, int16_t y) {
    Players_in_play_mask |= static_cast<uint8_t>(1 << n);
    Pos_init(Player_Tasks[n].posLink, &Map_frame, x, y);
  }
  // One stage frame: the terrain's services, the items' pickup boxes, the ring.
  static void frame() {
    frameStart();
    Item_frame();
    runPass();
  }

  Stubs stubs_;
  std::map<int, std::map<int, std::string>> scripts_;
  std::string enemyKinds_ = "{00*235}\n";      // the Enemy_Kind_Table row
  std::map<std::string, std::string> stages_;  // stage tables' rows by table
};

}  // namespace world_test

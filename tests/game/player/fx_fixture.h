// What the water, pop-up and small-effect tests share: the players' test world
// with the banks those tasks bind (every animation holds unless a test gives
// it a script), the animation-call table, fresh palettes, no water until a
// test pours some, and the effect sounds that were started.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/sound.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_popup.h"
#include "game/player/player_water.h"
#include "glue/kit_sound.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace player_test {

inline const uint8_t kFxLoaded[1] = {1};
inline std::vector<std::string>* gHeard;

class FxTest : public PlayerTest {
 protected:
  static constexpr int kBanks[] = {1, 3, 16, 21, 24, 27, 30};

  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    player::Water_flags_reset();
    player::Popup_counter_clear();
    dry();
    Stage_flags = 0;
    gHeard = &heard_;
  }
  void TearDown() override {
    for (int b : kBanks) Obj_bank_row_clear(b);
    Prog_data().clear();
    resetKitSound();
    Sound_state_reset();
    PlayerTest::TearDown();
  }
  // The program data with the banks' scripts (scripts_ by bank, then
  // animation), the call table and the sound capture.
  void install() {
    kz6test::ProgDataFixture f;
    for (int bank : kBanks) {
      std::vector<std::string> s(320, "hold");
      for (const auto& [n, text] : scripts_[bank]) s[n] = text;
      f.scripts[bank] = s;
    }
    ASSERT_EQ(f.install(), "");
    for (int bank : kBanks) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = kFxLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
    }
    Anim_call_table_init();
    KitSound sound;
    sound.startSfxByName = [](const char* name) {
      gHeard->push_back(name);
      return 1;
    };
    sound.hasSample = [](const char*) { return true; };
    setKitSound(sound);
    Sound_state_reset();
    Snd_init();
  }
  // Whether sound n was started since the last look.
  bool heard(int n) {
    Snd_vsync();
    bool found = false;
    for (const std::string& s : heard_) found |= s == kSoundFileTable[kFirstEffectEntry + n];
    heard_.clear();
    return found;
  }
  static void dry() { Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF; }
  static void pour() {
    Scroll_state.waterSplash = 600;
    Scroll_state.waterColumn = 601;
  }
  static void frame() {
    frameStart();
    runPass();
  }
  static TASK* at(int16_t x, int16_t y, TaskFn fn = world_test::noStep, const char* name = "object") {
    TASK* t = Task_make(&Object_Parent, fn, 0, name);
    Pos_init(t->posLink, &Map_frame, x, y);
    return t;
  }
  // The live tasks of the ring with the name.
  static std::vector<TASK*> named(const std::string& name) {
    std::vector<TASK*> v;
    for (TASK* t = Head.next; t != &Head; t = t->next)
      if (t->name && name == t->name && Task_alive(t)) v.push_back(t);
    return v;
  }
  static uint16_t paletteOf(const TASK* t) { return Pal_node(t->palSlot).palette; }

  std::map<int, std::map<int, std::string>> scripts_;
  std::vector<std::string> heard_;
};

}  // namespace player_test

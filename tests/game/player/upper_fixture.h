// Player 1 standing on a floor with fixture scripts for the upper body: the
// idle aims hold, aim changes and rests play 4 frames, each fire row makes one
// shot in its first frame and reaches its cut point in its 3rd and its end in
// its 5th, the knife rows hit in their first frame and the throw row throws.
// The idle fidget (row 48) exists for no condition, so the aims stay put.
#pragma once
#include <string>

#include "game/core/anim_call.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/data/objdata.h"
#include "game/player/player_shot.h"
#include "game/player/player_states.h"
#include "game/player/player_upper.h"
#include "game/world/obj_move.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/upper_scripts.h"
#include "tests/support/progdata_fixture.h"

namespace player_test {

using namespace player;

// Shot tasks that stay until killed.
inline void shotStays(TASK*) {}

class UpperTest : public PlayerTest {
 protected:
  static constexpr int kBank = 27, kBank23 = 23, kBank24 = 24;

  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    kz6test::ProgDataFixture f;
    f.scripts[kBank] = kUpperScripts;
    for (const int bank : {kBank23, kBank24}) f.scripts[bank] = upperEffectScripts();
    f.motionRows = upperMotionRows();
    f.motionMaps = upperMotionMaps();
    ASSERT_EQ(f.install(), "");
    banksLoaded({kBank, kBank23, kBank24});
    floorLayer();
    Anim_call_table_init();
    start(0);
  }
  void TearDown() override {
    for (const int bank : {kBank, kBank23, kBank24}) Obj_bank_row_clear(bank);
    Prog_data().clear();
    PlayerTest::TearDown();
  }

  // Player 1 from scratch as the character, standing at x 100 on the floor
  // with the default upper body.
  static void start(uint8_t character) {
    onFloor(character, kBank);
    pad(0);
    Player_stand(p(0));
  }
  static void arm(uint8_t weapon, int16_t ammo) {
    PLAYER_WORK* pw = w(0);
    pw->weapon = weapon;
    pw->ammo = ammo;
    pw->shot_limit = Pwpn_Table[weapon].liveLimit;
  }
  // One frame of player 1 under the input word (held and newly pressed).
  static void frame(uint16_t input) {
    world_test::WorldTest::frameStart();
    Player_pad[0].pressed = Player_pad[0].held = input;
    TASK* t = p(0);
    t->step(t);
  }
  // The input a direct call reads.
  static void pad(uint16_t input) {
    Player_pad[0].pressed = Player_pad[0].held = input;
    w(0)->flags_b &= static_cast<uint8_t>(~kPadRead);
  }
  static uint32_t upperMotion() { return w(0)->upper_anim.number; }
  static UpperRoutine routine() { return w(0)->upper_routine; }
  // The tasks under the free-object parent, newest first.
  static std::vector<TASK*> objects() {
    std::vector<TASK*> v;
    for (TASK* t = Object_Parent.next; t != &Object_Parent && t->depth > Object_Parent.depth; t = t->next)
      v.push_back(t);
    return v;
  }

  static inline const uint8_t kLoaded[1] = {1};
};

}  // namespace player_test

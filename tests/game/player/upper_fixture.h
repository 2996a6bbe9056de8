// Player 1 standing on a floor with fixture scripts for the upper body: the
// idle aims hold, aim changes and rests play 4 frames, each fire row makes one
// shot in its first frame and reaches its cut point in its 3rd and its end in
// its 5th, the knife rows hit in their first frame and the throw row throws.
// The idle fidget (row 48) exists for no condition, so the aims stay put.
#pragma once
#include <set>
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
#include "tests/support/progdata_fixture.h"

namespace player_test {

using namespace player;

// Animations of bank 27 (a wait of 2 is one frame at normal speed).
enum FixtureAnim : int { kHold, kFour, kLowerAction, kFire, kKnife, kThrow };
inline const std::vector<std::string> kUpperScripts = {
    "hold",
    "wait 8 end",
    "wait 4 set8 0 1 wait 8 end",
    "call 3 0 0 0 16 0 10 wait 4 set8 0 1 wait 4 end",
    "call 7 wait 8 end",
    "call 5 0 32 0 8 0 20 wait 8 end",
};

// Row r plays motion r + 1 in conditions 0-4.
constexpr uint16_t motionOf(uint32_t row) { return static_cast<uint16_t>(row + 1); }

inline int animOfRow(int row) {
  static const std::set<int> held = {6, 9, 39, 40, 41, 43, 44, 47, 49, 54, 55, 57, 60, 63, 64};
  static const std::set<int> lowerActions = {15, 16, 17, 18, 19, 20, 21, 29, 30, 37, 38};
  if (held.count(row)) return kHold;
  if (lowerActions.count(row)) return kLowerAction;
  if (row >= 65 && row <= 82) return kFire;
  if (row == 50 || row == 51) return kKnife;
  if (row == 52) return kThrow;
  return kFour;
}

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
    // The effect banks: every animation plays 4 frames.
    for (const int bank : {kBank23, kBank24}) f.scripts[bank] = std::vector<std::string>(143, "wait 8 end");
    f.motionRows.clear();
    // No strike or special rows: the body never strikes, so the upper body
    // knifes.
    static const std::set<int> absent = {11, 42, 45, 22, 23, 24, 25, 28, 31, 32, 33, 34, 35, 36, 48};
    for (int r = 0; r < 111; ++r) {
      const std::string m = absent.count(r) ? "0" : std::to_string(motionOf(r));
      f.motionRows += m + " " + m + " " + m + " " + m + " " + m + " 0 0 0 0 0\n";
    }
    std::string map = " -";
    for (int m = 1; m <= 112; ++m) map += " " + std::to_string(animOfRow(m - 1));
    for (int c = 0; c < 6; ++c) f.motionMaps += std::to_string(c) + map + "\n";
    ASSERT_EQ(f.install(), "");
    for (const int bank : {kBank, kBank23, kBank24}) {
      Obj_bank_row_clear(bank);
      Obj_Bank_Table[bank].textureData = kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(bank);
    }
    std::string floor;
    for (int c = 0; c < 60; ++c) floor += "## ";
    floorText_ = floor;
    world_test::setLayer(0, world_test::art({floorText_.c_str()}), 0, 0);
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
  std::string floorText_;
};

}  // namespace player_test

// The entry controllers: the life loop with the stand-in death, the lives
// setting, the continue offer and its answers, the ranking and game over,
// the character choice of two players with its faces, the clone's character
// and the swap after a capture.
#include "game/player/player_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/route_point.h"
#include "game/core/sprite.h"
#include "game/core/sys_work.h"
#include "game/core/system.h"
#include "game/core/textlayer.h"
#include "game/player/player_services.h"
#include "tests/game/player/player_fixture.h"
#include "tools/mkdisc/lib/objbank.h"

namespace {

using namespace player;
using player_test::PlayerTest;

const uint8_t kLoaded[1] = {1};

class EntryTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    Obj_bank_row_clear(21);
    Obj_Bank_Table[21].textureData = kLoaded;
    gChoice[0] = gChoice[1] = 0;
    gCoreHooks.Pick_choice = [](int n) { return gChoice[n & 1]; };
    gRegistered = 0;
    gCoreHooks.Ranking_player_place = [](int, const uint8_t*, uint8_t) -> uint8_t { return gPlace; };
    gCoreHooks.Ranking_player_register = [](int n) { gRegistered |= 1 << n; };
    Main_data[8] = 3;
    Main_data[9] = 1;
    Granted_mask = 0;
    Joinable_mask = 0;
    Players_allowed = 0;
    Player_mode[0] = Player_mode[1] = 0;
    Route_points_set(0);  // as every area's reset does
  }
  void TearDown() override {
    Obj_bank_row_clear(21);
    PlayerTest::TearDown();
  }
  static void step(int n) { Entry_Tasks[n].step(&Entry_Tasks[n]); }
  // Player n joined from the select screen, its graphics loaded.
  static void joined(int n, uint8_t choice) {
    gChoice[n] = choice;
    Player_mode[n] = 1;
    step(n);
    ASSERT_EQ(Entry_ctrl(n)->state, kCtrlPlay);
    Entry_Tasks[n].message[0] = 1;
    step(n);
  }
  static void die(int n) { Task_restart(&Player_Tasks[n], Task_idle); }
  static inline uint8_t gChoice[2];
  static inline uint8_t gPlace = 255;
  static inline int gRegistered = 0;
};

TEST_F(EntryTest, EachDeathRejoinsUntilTheLivesRunOutIntoTheContinue) {
  Player_entry_start();
  joined(0, 4);  // choice 4: character 2
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  EXPECT_EQ(c->character, 2);
  EXPECT_EQ(c->lives, 2);
  EXPECT_TRUE(Task_alive(&Player_Tasks[0]));
  EXPECT_EQ(Player_Tasks[0].step, Player_control_Task);
  EXPECT_EQ(w(0)->character, 2);
  EXPECT_EQ(Player_playing_mask(), 1);
  step(0);  // alive: nothing changes
  EXPECT_EQ(c->lives, 2);
  for (int lives : {1, 0}) {
    die(0);
    step(0);
    EXPECT_EQ(c->lives, lives);
    EXPECT_TRUE(Task_alive(&Player_Tasks[0]));
  }
  die(0);
  step(0);
  EXPECT_EQ(c->state, kCtrlContinue);
  EXPECT_EQ(Player_mode[0], 2);
  EXPECT_EQ(Characters_taken() & 0x02, 0);  // character 2 (position 1) free again
  // Taken: the choice again, the continue counted.
  Player_mode_set(0, 1);
  step(0);
  EXPECT_EQ(c->state, kCtrlChoose);
  uint16_t continues = 0, prisoners = 0;
  Prisoner_count_get(0, &continues, &prisoners);
  EXPECT_EQ(continues, 1);
  EXPECT_EQ(Game_Work.continueDigit[0], 1);
  EXPECT_EQ(Game_Work.continueDigit[1], 0);
  // The digit stops at 9 and keeps the byte's high bits.
  Game_Work.continueDigit[0] = 0x28;
  for (int k = 0; k < 2; ++k) {
    Player_ctrl_out(&Entry_Tasks[0]);
    ASSERT_EQ(c->state, kCtrlContinue);
    Player_mode_set(0, 1);
    step(0);
  }
  EXPECT_EQ(Game_Work.continueDigit[0], 0x29);
  Player_entry_start();  // a new game counts from 0
  EXPECT_EQ(Game_Work.continueDigit[0], 0);
}

TEST_F(EntryTest, TheContinueCountsItsSecondsDownInTallDigits) {
  Player_entry_start();
  Hud_show();
  Main_data[8] = 1;
  joined(0, 1);
  die(0);
  step(0);
  ASSERT_EQ(Entry_ctrl(0)->state, kCtrlContinue);
  step(0);
  const uint16_t twenty = Fix_cells[67];  // below the caption cell 66
  EXPECT_EQ(Entry_ctrl(0)->secondsShown, 20);
  Task_work<SYS_WORK>(&System_Task)->entryTimer[0] = 0x0880;
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->secondsShown, 8);
  EXPECT_NE(Fix_cells[67], twenty);
}

TEST_F(EntryTest, TheChoiceShowsItsFacesWhileItLasts) {
  auto faces = [] {
    int n = 0;
    for (TASK* t = Entry_Tasks[0].next; t->parent == &Entry_Tasks[0]; t = t->next)
      n += std::strcmp(t->name, "SELECT_SPRITE_TASK") == 0;
    return n;
  };
  // Bank 0 with the six characters' faces and blinks.
  mkdisc::CompositionCell one;
  one.parts = {mkdisc::CompositionPart{0, 0, 1, 1, {3}}};
  const std::vector<uint8_t> composition = mkdisc::writeComposition(std::vector<mkdisc::CompositionCell>(12, one));
  Obj_bank_row_clear(0);
  Obj_Bank_Table[0].textureData = kLoaded;
  Obj_Bank_Table[0].spriteData = composition.data();
  Obj_Bank_Table[0].spriteSize = static_cast<uint32_t>(composition.size());
  Player_entry_start();
  Hud_show();
  Player_mode[0] = 1;
  Countdown_release();
  Task_work<SYS_WORK>(&System_Task)->countdownPreset = 0x09FF;
  Players_allowed = 1;
  step(0);
  step(0);
  ASSERT_EQ(Entry_ctrl(0)->state, kCtrlChoose);
  EXPECT_EQ(faces(), 2);
  Sprite_list_reset();
  runPass();
  EXPECT_EQ(faces(), 2);
  // Six faces along y 208 from x 48, the current choice (character 0 at
  // position 0) in its own palette.
  ASSERT_EQ(Sprite_entry_count(), 6);
  std::map<int, uint8_t> palettes;  // by position
  for (uint16_t k = 1; k <= 6; ++k) {
    const SPRITE_ENTRY& e = Sprite_entry(k);
    EXPECT_FLOAT_EQ(e.v[0].y, 2.0f * 208) << k;
    palettes[(static_cast<int>(e.v[0].x) / 2 - 48) / 16] = e.palette;
  }
  ASSERT_EQ(palettes.size(), 6u);
  EXPECT_EQ(palettes.begin()->first, 0);
  EXPECT_EQ(palettes.rbegin()->first, 5);
  EXPECT_NE(palettes[0], palettes[1]);
  EXPECT_EQ(palettes[1], palettes[5]);
  // Held: no faces.
  Countdown_hold();
  Sprite_list_reset();
  runPass();
  EXPECT_EQ(Sprite_entry_count(), 0);
  Countdown_release();
  Player_pad[0].held = 0;
  step(0);
  Player_pad[0].held = kFire;
  step(0);
  ASSERT_EQ(Entry_ctrl(0)->state, kCtrlPlay);
  runPass();
  EXPECT_EQ(faces(), 0);
  Obj_bank_row_clear(0);
}

TEST_F(EntryTest, TheSwapMovesThePlayerOnAndGivesTheCloneItsCharacter) {
  Player_entry_start();
  // Player 1 as character 0: backwards (even) from position 0 to 5.
  Entry_ctrl(0)->character = Character_pick_free(0);
  EXPECT_EQ(Character_swap(0), 5);
  EXPECT_EQ(Entry_ctrl(0)->character, 5);
  EXPECT_EQ(w(0)->character, 5);
  uint8_t second = 0;
  EXPECT_EQ(Clone_character_get(&second), 0);
  EXPECT_EQ(Characters_taken(), 0x21);
  // Again: the clone's 0 is released, 5 goes to the clone, forwards (odd)
  // from position 5 wraps to 0.
  EXPECT_EQ(Character_swap(0), 0);
  EXPECT_EQ(Clone_character_get(&second), 5);
  EXPECT_EQ(Characters_taken(), 0x21);
  // Player 2 as character 1 (position 2): its own slot; the walk starts at
  // position 1, which holds character 2.
  Entry_ctrl(1)->character = Character_pick_free(1);
  EXPECT_EQ(Character_swap(1), 2);
  EXPECT_EQ(Clone_character_get(&second), 5);
  EXPECT_EQ(second, 1);
  // The released slot frees a place: backwards (even) from position 1 to
  // the character 1 the slot gave back.
  for (uint8_t k : {3, 4}) Character_pick_free(k);
  ASSERT_EQ(Characters_taken(), 0x3F);
  EXPECT_EQ(Character_swap(1), 1);
  Clone_character_get(&second);
  EXPECT_EQ(second, 2);
  // All six taken and an empty slot: the character stays, the slot takes it.
  Player_entry_start();
  for (uint8_t k = 0; k < 6; ++k) Character_pick_free(k);
  Entry_ctrl(1)->character = 4;
  EXPECT_EQ(Character_swap(1), 4);
  EXPECT_EQ(Entry_ctrl(1)->character, 4);
  Clone_character_get(&second);
  EXPECT_EQ(second, 4);
}

TEST_F(EntryTest, TheLivesSettingCountsZeroAsOneAndANegativeCountStays) {
  Main_data[8] = 0;
  Player_entry_start();
  joined(0, 1);
  EXPECT_EQ(Entry_ctrl(0)->lives, 0);
  die(0);
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlContinue);

  Main_data[8] = 0xFF;  // unlimited
  Player_mode[0] = 0;
  Player_entry_start();
  joined(0, 1);
  for (int k = 0; k < 200; ++k) {
    die(0);
    step(0);
  }
  EXPECT_EQ(Entry_ctrl(0)->lives, -1);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlPlay);
}

TEST_F(EntryTest, ADeclinedContinueRegistersTheScoreAndShowsGameOver) {
  for (uint8_t place : {uint8_t{2}, uint8_t{255}}) {
    SCOPED_TRACE(place);
    gPlace = place;
    gRegistered = 0;
    Player_mode[0] = 0;
    Player_entry_start();
    Main_data[8] = 1;
    joined(0, 1);
    die(0);
    step(0);
    ASSERT_EQ(Entry_ctrl(0)->state, kCtrlContinue);
    Player_mode_set(0, 3);  // the offer ran out
    step(0);
    EXPECT_EQ(Entry_ctrl(0)->state, kCtrlOver);
    EXPECT_EQ(Entry_ctrl(0)->timer, kGameOverFrames);
    EXPECT_EQ(gRegistered, 1);  // at once, ranked or not
    EXPECT_EQ(Player_entry_idle(), 255);
    // A new start (mode 0 again) waits once more.
    Player_mode_set(0, 0);
    step(0);
    EXPECT_EQ(Entry_ctrl(0)->state, kCtrlWait);
    EXPECT_EQ(Entry_ctrl(0)->character, 0);
  }
  // Without continues the last life goes straight to the ranking.
  Main_data[9] = 0;
  Player_mode[0] = 0;
  Player_entry_start();
  joined(0, 1);
  die(0);
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlOver);
  Main_data[9] = 1;
  Player_mode[0] = 0;
  Player_entry_start();
  Continue_disable();
  joined(0, 1);
  die(0);
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlOver);
}

// A ranked score waits for its name entry (a child at the caption cell + 64)
// until the entry reports; then the children go and the score is registered.
TEST_F(EntryTest, ARankedScoreWaitsForItsNameEntryBeforeItIsRegistered) {
  static int gColumn;
  static TASK* gEntry;
  gCoreHooks.Rank_name_entry_make = [](TASK* parent, int, int16_t column) {
    gColumn = column;
    gEntry = Task_make(parent, core_test::noStep, 0, "RANK_NAME_INPUT_TASK");
    return gEntry;
  };
  gPlace = 4;
  gRegistered = 0;
  Main_data[8] = 1;
  Main_data[9] = 0;
  Player_entry_start();
  joined(0, 1);
  die(0);
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlRank);
  EXPECT_EQ(gColumn, Entry_ctrl(0)->captionCell + 64);
  for (int k = 0; k < 3; ++k) step(0);
  EXPECT_EQ(gRegistered, 0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlRank);
  Entry_Tasks[0].message[0] = 255;  // the entry's report
  step(0);
  EXPECT_EQ(gRegistered, 1);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlOver);
  EXPECT_FALSE(Task_alive(gEntry));
  gCoreHooks.Rank_name_entry_make = nullptr;
  Main_data[9] = 1;
  gPlace = 255;
}

TEST_F(EntryTest, TwoPlayersTakeDifferentCharactersAndAFullSetSkipsTheChoice) {
  Player_entry_start();
  // The select screen's slot: player 1 chose 1 (character 0), player 2 also.
  Character_pick_choice(0, 0);
  Character_pick_choice(1, 0);
  EXPECT_EQ(Entry_ctrl(0)->character, 0);
  EXPECT_EQ(Entry_ctrl(1)->character, 2);  // the next free one in choice order
  EXPECT_EQ(Character_pick_free(5), 5);
  EXPECT_EQ(Character_step(5, +1), 1);  // past 0 and 2, taken
  EXPECT_EQ(Character_step(1, -1), 5);
  for (uint8_t c : {1, 3, 4}) Character_pick_free(c);
  EXPECT_EQ(Characters_taken(), 0x3F);
  // All six taken: a choosing player goes straight to its load.
  Player_ctrl_choose(&Entry_Tasks[0]);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlPlay);
  EXPECT_EQ(Select_character(3), 3);
  EXPECT_EQ(Select_character(4), 2);
  EXPECT_EQ(Select_character(7), -1);
}

TEST_F(EntryTest, TheTimedChoiceStepsWithThePadAndConfirms) {
  Player_entry_start();
  Player_mode[0] = 1;  // never joinable in mode 1
  Countdown_release();
  Task_work<SYS_WORK>(&System_Task)->countdownPreset = 0x09FF;
  step(0);  // not joined on the select screen: waiting, then mode 1
  step(0);
  ASSERT_EQ(Entry_ctrl(0)->state, kCtrlChoose);
  EXPECT_EQ(Entry_ctrl(0)->character, 0);
  // Joining closed: the choice is held, the pad does nothing.
  Player_pad[0].held = kRight;
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->character, 0);
  Players_allowed = 1;
  step(0);  // the timed choice begins
  Player_pad[0].held = 0;
  step(0);
  Player_pad[0].held = kRight;
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->character, 2);  // position 1
  step(0);                                 // still held: no second step
  EXPECT_EQ(Entry_ctrl(0)->character, 2);
  Player_pad[0].held = kFire;
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlPlay);
  // A countdown run out takes the current character.
  Player_ctrl_choose(&Entry_Tasks[0]);
  ASSERT_EQ(Entry_ctrl(0)->state, kCtrlChoose);
  Task_work<SYS_WORK>(&System_Task)->countdown = 0;
  step(0);
  EXPECT_EQ(Entry_ctrl(0)->state, kCtrlPlay);
}

TEST_F(EntryTest, TheCloneCopiesByThePairingTable) {
  struct Case {
    int a, b;
    int clone;
  } cases[] = {{2, -1, 1}, {0, 3, 1}, {-1, -1, 3}, {1, 5, 2}};
  for (const Case& c : cases) {
    Player_entry_start();
    Player_mode[0] = c.a >= 0 ? 1 : 0;
    Player_mode[1] = c.b >= 0 ? 1 : 0;
    if (c.a >= 0) Entry_ctrl(0)->character = static_cast<uint8_t>(c.a);
    if (c.b >= 0) Entry_ctrl(1)->character = static_cast<uint8_t>(c.b);
    Clone_character_pick();
    uint8_t second = 0;
    EXPECT_EQ(Clone_character_get(&second), c.clone) << c.a << " " << c.b;
    EXPECT_EQ(second, 255);
  }
}

}  // namespace

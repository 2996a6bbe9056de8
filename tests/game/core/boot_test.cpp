// Tests of the arcade game's boot and its world of modes.
#include "game/core/boot.h"

#include <gtest/gtest.h>

#include "tests/game/core/core_fixture.h"
#include "tests/game/core/world_fixture.h"

namespace {

using world_test::DiscWorldTest;

// After a world is built only the static ring is left, and Head has run
// its first step (which runs its first frame at once).
void expectFreshWorld() {
  EXPECT_EQ(core_test::ringFromHead().size(), size_t{kStaticTasks});
  EXPECT_EQ(Task_free_count, kTaskPoolSize);
  EXPECT_STREQ(Head.name, "Head");
  EXPECT_EQ(Head.step, Frame_task);
  EXPECT_EQ(Frame_counter, 1);
  EXPECT_EQ(World_running, 1);
  EXPECT_EQ(Play_phase, 1);
}

TEST_F(DiscWorldTest, PowerOnReachesTheGameInTwoStepsWithTheKitsCredits) {
  world([] {
    Game_mode_init();
    EXPECT_EQ(Current_game_mode, kModePowerOn);
    Mode_step();
    EXPECT_EQ(Current_game_mode, kModeDeciding);
    Mode_step();
    EXPECT_EQ(Current_game_mode, kModeGame);
    EXPECT_EQ(World_running, 0);
    Task_make(&Object_Parent, core_test::noStep, 0, "left from before");
    Mode_step();
    expectFreshWorld();
    EXPECT_EQ(shell_test::countLogged("World_reset : mode 3"), 1);
    // The world's steps are tasks: one step, one record of the ring.
    Mode_step();
    EXPECT_EQ(Task_current(), System_Task.next);
  });
}

TEST_F(DiscWorldTest, WithoutCreditsTheAttractWorldIsBuiltAgainAndAgain) {
  world([] {
    while (sxaHasCredit(0)) sxaUseCredit();
    Game_mode_init();
    Mode_step();
    Mode_step();
    EXPECT_EQ(Current_game_mode, kModeAttract);
    Mode_step();
    expectFreshWorld();
    Task_make(&Object_Parent, core_test::noStep, 0, "attract object");
    Game_mode();  // the attract sequence ended
    EXPECT_EQ(Current_game_mode, kModeAttract);
    Mode_step();
    expectFreshWorld();
    // A finished game goes back to attract; a start request in attract asks
    // for a game world.
    Current_game_mode = kModeGame;
    Game_mode();
    EXPECT_EQ(Current_game_mode, kModeAttract);
    Play_phase = 1;
    Game_start_request();
    EXPECT_EQ(Current_game_mode, kModeGame);
    EXPECT_EQ(World_running, 0);
  });
}

TEST_F(DiscWorldTest, SystemStartTakesTheDefaultSettings) {
  world([] {
    EXPECT_EQ(System_init(), 0);
    EXPECT_EQ(Game_settings.lives, 3);
    EXPECT_EQ(Main_data[8], 3);
    EXPECT_EQ(Main_data[10], 3);
    EXPECT_EQ(Main_data[11], 2);
    EXPECT_EQ(Main_data[12], 1);
    const uint32_t masks[5] = {0x10, 0x20, 0x40, 0x80, 0x100};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Button_mask_A[i], masks[i]);
      EXPECT_EQ(Button_mask_B[i], masks[i]);
    }
    EXPECT_EQ(Button_words[2], 0x10u);
    EXPECT_EQ(Demo_sound_flag, 1);
    EXPECT_EQ(shell_test::countLogged("Ranking_load not built"), 1);
  });
}

TEST_F(DiscWorldTest, VerticalBlankCountsSaturateAndAreNotReentered) {
  world([] {
    Vsync_reset();
    for (int i = 0; i < 300; ++i) Game_vsync();
    EXPECT_EQ(Vsync_counter, 255);
    Vsync_reset();
    Vsync_guard = 0x80;  // inside the routine already
    Game_vsync();
    EXPECT_EQ(Vsync_counter, 0);
  });
}

TEST_F(DiscWorldTest, CreditWordsAndStatesFollowTheCoinRecord) {
  world([] {
    Cabinet_flag = 0;
    Credit_update();
    EXPECT_EQ(Credit_words[0], 0x15u);  // the kit's 15 credits in BCD
    EXPECT_EQ(Coin_info_state(), 5);
    gPlayerProfile.setCreditMode(1);  // free play
    Credit_update();
    EXPECT_EQ(Credit_words[0], 0x99u);
    EXPECT_EQ(Credit_words[1], 0x99u);
    EXPECT_EQ(Coin_info_state(), 6);
    EXPECT_EQ(Coin_player_state(), 6);
    EXPECT_EQ(Pchr_ride_active(0), 0);
  });
}

}  // namespace

// The HUD: the mission time's digits, sign and beeps, the playing side's
// cells redrawn only where they changed, and the captions.
#include "game/player/player_hud.h"

#include <gtest/gtest.h>

#include "game/core/shared.h"
#include "game/core/textlayer.h"
#include "game/data/hud_data.h"
#include "game/player/player_entry.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

class HudTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Player_entry_start();
    Fix_clear();
  }
  static uint16_t cell(int index) { return Fix_cells[index]; }
};

TEST_F(HudTest, TheTimeBeepsEvery32FramesBelowTenSecondsAndShowsTheSignAbove99) {
  Hud_time_draw(0x0500);  // hidden: nothing
  EXPECT_EQ(cell(kHudTimeTens), kFixEmpty);
  Hud_show();
  std::vector<int> beeps;
  for (int f = 0; f < 70; ++f) {
    Hud_time_draw(0x0900);
    if (Hud_beep_counter() == 31) beeps.push_back(f);
  }
  EXPECT_EQ(beeps, (std::vector<int>{0, 32, 64}));
  Hud_time_draw(0x1000);
  EXPECT_EQ(Hud_beep_counter(), 0);
  const uint16_t tens = cell(kHudTimeTens);
  Hud_time_draw(0x4200);
  EXPECT_NE(cell(kHudTimeTens), tens);  // 4 in place of 1
  Hud_time_draw(0xA000);
  EXPECT_EQ(cell(kHudTimeTens), kHudTimeSignTile);
  EXPECT_EQ(cell(kHudTimeTens + 32 * 3 + 1), kHudTimeSignTile + 3 + 16);
}

TEST_F(HudTest, ThePlayingSideRedrawsOnlyWhatChanged) {
  ENTRY_CTRL_WORK* c = Entry_ctrl(0);
  c->lives = 2;
  w(0)->ammo = -1;
  w(0)->bombs = 10;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);  // hidden
  Hud_show();
  Hud_play_draw(c);
  const int full = Hud_cells_written();
  EXPECT_GT(full, 12);
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 0);
  w(0)->ammo = 15;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 3);
  Game_Work.score[0][0] = 0x50;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 9);
  c->lives = -1;
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), 2);
  // Showing the HUD again redraws in full.
  Hud_show();
  Hud_play_draw(c);
  EXPECT_EQ(Hud_cells_written(), full);
}

}  // namespace

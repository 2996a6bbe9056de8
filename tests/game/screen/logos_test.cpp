// The short screens: how long each showing lasts, from set-up to the frame
// that leaves through Scene_next; the first publisher logo skipped; the game
// over screen's animations at a few frames; the second score rank's glint.
#include "game/screen/logos.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/screen/middleware_logo.h"
#include "game/screen/scene.h"
#include "game/screen/score_rank.h"
#include "game/screen/select.h"
#include "tests/game/screen/screen_fixture.h"

namespace {

class LogosTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Scene_init_list();
  }
  // Calls of one showing: until the screen is back at its set-up state.
  static int showing(int32_t step, int32_t (*screen)()) {
    Scene_step = step;
    int calls = 0;
    do ++calls;
    while (screen() != 0 && calls < 5000);
    return calls;
  }
};

TEST_F(LogosTest, EachShowingLastsItsFrames) {
  EXPECT_EQ(showing(9, Scene_publisher_logo), 1) << "the first publisher logo after power-on ends at once";
  EXPECT_EQ(Scene_step, 10);
  struct Case {
    const char* what;
    int32_t step;
    int32_t (*screen)();
    int calls;  // set-up, the running frames, the frame that finds them over, the leaving frame
  };
  for (const Case& c : {Case{"publisher logo", 9, Scene_publisher_logo, 1 + 420 + 1 + 1},
                        Case{"title", 10, Scene_title, 1 + 390 + 1 + 1}, Case{"rating", 9, Scene_rating, 1 + 300 + 1},
                        Case{"game over", 5, Scene_game_over, 1 + 320 + 1}})
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(showing(c.step, c.screen), c.calls) << c.what << " " << twice;
  Prog_data().clear();  // no blocks to reload into textures that are not loaded here
  EXPECT_EQ(showing(2, Scene_coin_check_title), 1 + 3600 + 1);
  EXPECT_EQ(Scene_step, 6);
}

// The sound middleware's logo runs its 420 frames whatever the input, and
// the leave-all step starts it again from its set-up.
TEST_F(LogosTest, TheMiddlewareLogoHasNoSkip) {
  for (PORT_INPUT& p : Port_input) p.held = p.pressed = p.repeat = 0xFFFFFFFFu;
  EXPECT_EQ(showing(10, Scene_adx_logo), 1 + 420 + 1 + 1);
  EXPECT_EQ(Scene_step, 11);
  Scene_step = 10;
  for (int i = 0; i < 100; ++i) Scene_adx_logo();
  Scene_reset_all();
  EXPECT_EQ(Scene_step, 9);
  EXPECT_EQ(showing(10, Scene_adx_logo), 1 + 420 + 1 + 1) << "a whole showing again";
  for (PORT_INPUT& p : Port_input) p = PORT_INPUT{};
}

TEST_F(LogosTest, TheGameOverAnimations) {
  Scene_step = 5;
  Scene_game_over();
  const MENU_SPRITE* l = Game_over_list;
  EXPECT_FLOAT_EQ(l[16].right, 640);
  EXPECT_FLOAT_EQ(l[17].bottom, 481);
  EXPECT_FLOAT_EQ(l[18].right, 640);
  EXPECT_FLOAT_EQ(l[19].u0, 1) << "entry 19 turned half a turn";
  EXPECT_FLOAT_EQ(l[10].right - l[10].left, 512);
  auto run = [](int n) {
    for (int i = 0; i < n; ++i) Scene_game_over();
  };
  run(30);
  EXPECT_EQ(l[6].color >> 24, 4u) << "the caption fade's first step: (61 - 60) x 4.25";
  run(60);
  EXPECT_EQ(l[6].color >> 24, 255u);
  run(150);  // frame 240 of the bands' wait
  EXPECT_EQ(l[18].color >> 24, 25u) << "the bands fade in: (11 - 10) x 25.5";
  run(19);
  EXPECT_FLOAT_EQ(l[18].top, static_cast<float>(7 * 34.285717)) << "the band closes to the line y 240";
  EXPECT_FLOAT_EQ(l[18].bottom, 480 - l[18].top);
  EXPECT_EQ(Game_over_timer(), 320 - 259);
}

TEST_F(LogosTest, TheSecondScoreRankGlintsOnceItsGraphIsOut) {
  Scene_step = 6;  // code 13
  Scene_score_rank(Play_mode, 1);
  for (int i = 0; i < 298; ++i) Scene_score_rank(Play_mode, 1);
  EXPECT_EQ(Score_rank.glintDone, 0);
  Scene_score_rank(Play_mode, 1);
  EXPECT_EQ(Score_rank.glintDone, 1) << "the pen reaches 448 after 300 frames, the set-up's included";
  const MENU_SPRITE& big = Score_rank_list[33];
  EXPECT_FLOAT_EQ(big.right - big.left, 64 * (1 - 1.0f)) << "grow factor 1 - (20 / 20)^2";
  for (int i = 0; i < 20; ++i) Scene_score_rank(Play_mode, 1);  // 19 more growing frames, then the hold
  EXPECT_FLOAT_EQ(big.right - big.left, 64);
  EXPECT_EQ(big.color, 153u << 16 | 153u << 8 | 76u) << "full colour, alpha 0";
  EXPECT_GT(big.angle, 0);
}

}  // namespace

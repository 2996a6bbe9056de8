// The sequencer's runs through the list, with stub screens that end on
// their first frame, its answers, its rules at the list's ends, the hand-overs,
// the reset of every screen and the debug menu.
#include "game/screen/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/background.h"
#include "game/screen/charsel.h"
#include "game/screen/logos.h"
#include "game/screen/scene_registry.h"
#include "game/screen/score_rank.h"
#include "game/screen/select.h"
#include "tests/game/screen/screen_fixture.h"
#include "tests/glue/fake_render.h"

namespace {

using screen_test::KitRecord;

// Collects the scene codes in the order they ran, which is how the tests see the path through
// Scene_list. endAtOnce adds the code of each stub screen and run() adds the demo's, while the
// hand-over codes 8 and 16 leave no entry. run() returns the whole vector, so a test clears it
// between runs.
std::vector<int32_t> gRan;
MENU_SPRITE gStubList[4];

// The code is noted first because Scene_next moves Scene_step, and Scene_current would then name
// another screen.
int32_t endAtOnce() {
  gRan.push_back(Scene_current());
  return Scene_next(1, gStubList);
}

// Swaps the sequencer's screens for stubs, so a test walks the real list and its rules without
// waiting for any screen to play out.
class SceneTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The hand-over makes the background's texture lists again.
    render.install();
    gRan.clear();
    // Every screen ends at once; the hand-overs are the sequencer's own.
    rows.clear();
    for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 14, 17, 18}) rows.push_back({code, {}, endAtOnce, {}});
    // Codes 8 and 16 are copied from the existing screens before the table is replaced on the next
    // line, so their real hand-overs still run.
    for (int32_t code : {8, 16}) rows.push_back(*Scene_screen(code));
    Scene_screens_replace(rows.data(), static_cast<int>(rows.size()));
    Scene_init_list();
  }
  void TearDown() override {
    // The stub table is taken out before the rows member behind it is destroyed.
    Scene_screens_replace(nullptr, 0);
    Bg_release();
    ScreenTest::TearDown();
  }
  glue_test::FakeRender render;
  // Runs from the step as the system task would until the step comes back
  // to `until` or limit frames pass: the demo ends at once.
  std::vector<int32_t> run(int32_t from, int32_t until, int limit = 20) {
    Scene_step = from;
    for (int i = 0; i < limit; ++i) {
      // Scene_exec may move the step, so the code that is about to run is read beforehand.
      const int32_t code = Scene_current();
      const int32_t demo = Scene_exec(0);
      if (code == kSceneDemo) {
        EXPECT_EQ(demo, 0) << "query 0 answers 0 while the demo runs";
        gRan.push_back(code);
        ++Scene_step;
      }
      // Tested only after a frame has run, so run(9, 9) makes a full lap instead of stopping at
      // once.
      if (Scene_step == until) break;
    }
    return gRan;
  }
  std::vector<SceneScreen> rows;
};

TEST_F(SceneTest, RunsThroughTheListAsTheScreensEnd) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(run(9, 9), (V{1, 2, 15, 6})) << "the attract loop; code 8 hands over to the demo";
  EXPECT_EQ(Scene_step, 9);

  gRan.clear();
  EXPECT_EQ(run(5, 9), (V{5, 13})) << "after a game, without credits";

  gRan.clear();
  Credit_words[0] = 0x01;
  Scene_step = 5;
  Scene_exec(0);
  EXPECT_EQ(gRan, V{5});
  EXPECT_EQ(Scene_step, 9) << "credits present: the second score rank is skipped in the same call";
  // The runs below expect code 13, which is skipped while credits are present.
  Credit_words[0] = 0;

  // Only play mode 2 shows code 7 between the completed-game screen 14 and the game over screen 5.
  for (const auto& [mode, codes] : {std::pair{1, V{14, 5, 13}}, std::pair{2, V{14, 7, 5, 13}}}) {
    gRan.clear();
    Play_mode = mode;
    EXPECT_EQ(run(18, 9), codes) << "after a completed game in play mode " << mode;
  }

  gRan.clear();
  Scene_step = 2;
  Scene_exec(2);
  EXPECT_EQ(Scene_step, 6) << "the coin-check title without a start";

  // Step 27 is the debug menu's entry. Holding code 4 there makes it run the character select,
  // which has to lead to step 1 just as it does from step 3.
  for (int32_t step : {3, 27}) {
    Scene_list[27] = 4;
    Scene_step = step;
    Scene_exec(3);
    EXPECT_EQ(Scene_step, 1) << "the character select from step " << step;
  }
  Scene_list[27] = 12;

  // Code 16 hands over to play before the answer: query 3 already says 0.
  Scene_step = 1;
  // Step 1 moves on to step 0, whose code is 99, within this call. The answer is worked out from
  // the new step, and query 3 gives 0 on code 99.
  EXPECT_EQ(Scene_exec(3), 0);
  EXPECT_EQ(Scene_step, 0);
  EXPECT_EQ(Scene_kind, kScenePlay);
}

TEST_F(SceneTest, QueriesAnswerByCodeOrByStep) {
  Scene_screens_replace(nullptr, 0);
  std::vector<SceneScreen> idle;
  // These rows have no function to run, so nothing moves the step and each answer depends on the
  // list alone.
  for (int32_t code : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 17, 18}) idle.push_back({code, {}, nullptr, {}});
  Scene_screens_replace(idle.data(), static_cast<int>(idle.size()));
  // Per query, one character per step 0-27: 1 for 255, 0 for 0.
  const char* const kAnswers[6] = {
      "1111111111110111111111111111",  // 0: 0 only on code 15 (step 12)
      "0000001000000100000001000000",  // 1: codes 6 and 13
      "0010000000000000000000000000",  // 2: code 11
      "0111111111111111111111111111",  // 3: 0 on code 99
      "0000011000000000001111000000",  // 4: steps 5, 6, 18-21
      "0000000100000000000000111100",  // 5: steps 7, 22-25
  };
  for (int q = 0; q < 6; ++q)
    for (int step = 0; step < kSceneListSize; ++step) {
      Scene_step = step;
      EXPECT_EQ(Scene_exec(static_cast<uint8_t>(q)), kAnswers[q][step] == '1' ? 255 : 0)
          << "query " << q << " at step " << step;
      EXPECT_EQ(Scene_step, step);
    }
  Scene_step = 12;
  EXPECT_EQ(Scene_exec(6), 0);
}

TEST_F(SceneTest, TheListIsFilledOnceAndEveryCallWaitsForReads) {
  // SetUp has already filled the list and a filled list is kept, so another variant takes effect
  // only after this reset.
  Scene_state_reset();
  Scene_list_variant = 1;
  Scene_init_list();
  EXPECT_EQ(Scene_list[7], 17);
  Scene_list_variant = 0;
  // Zeroing the counter shows that the second call still waits for reads although it leaves the
  // list as it is.
  adxfSyncReads = 0;
  Scene_init_list();
  EXPECT_EQ(Scene_list[7], 17) << "a second call with another variant byte changes nothing";
  EXPECT_EQ(adxfSyncReads, 1u);

  Scene_state_reset();
  Scene_list_variant = 7;
  Scene_init_list();
  EXPECT_EQ(Scene_list[9], 10) << "any other variant byte takes variant 2";
  EXPECT_EQ(Scene_list[16], 200);
}

TEST_F(SceneTest, NextHidesTheListUpToItsEndOrSixtyFourEntries) {
  std::vector<MENU_SPRITE> list(70);
  for (int i = 0; i < 70; ++i) list[i].state = i % 3 == 2 ? kMenuNotShown : i;
  // The end mark lies beyond entry 63, so here the limit of 64 stops the hiding. Entries 64 to 68
  // keep their states.
  list[69].state = kMenuEnd;
  Scene_step = 9;
  EXPECT_EQ(Scene_next(1, list.data()), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(list[i].state, i % 3 == 2 ? kMenuNotShown : kMenuHidden) << i;
  for (int i = 64; i < 69; ++i) EXPECT_EQ(list[i].state, i % 3 == 2 ? kMenuNotShown : i) << "past 64: " << i;
  EXPECT_EQ(Scene_step, 10);

  // A screen the debug menu started at the last step goes back to the attract loop.
  Scene_list[27] = 5;
  Scene_step = 27;
  // Step 27 is the last in the list, so there is no next step to take. A null list is accepted and
  // hides nothing.
  Scene_next(0, nullptr);
  EXPECT_EQ(Scene_step, 9);
}

TEST_F(SceneTest, HandOverToTheDemoReleasesTheFrontEndSet) {
  KitRecord::get().install();
  Scene_tex_flag = 1;
  Scene_step = 11;
  EXPECT_EQ(Scene_exec(0), 0) << "code 8 moves on to the demo, whose code answers 0";
  EXPECT_EQ(Scene_step, 12);
  EXPECT_EQ(Scene_tex_flag, 0);
  EXPECT_EQ(KitRecord::get().starting("background"), std::vector<std::string>{"background 00000000"});
}

TEST_F(SceneTest, TheBackgroundOfTheLogosTakesTheDrawColour) {
  EXPECT_EQ(Argb_background(0xFFC0C0C0u), 0xFFC0C0BFu);
  EXPECT_EQ(Argb_background(0xFFFFFFFFu), 0xFFFFFFFEu);
  Scene_screens_replace(nullptr, 0);
  // With no function to run, the row leaves only its listed operations, so the recorded background
  // call comes from kBackgroundDraw.
  std::vector<SceneScreen> row = {{1, {SceneOp::kFadeOff, SceneOp::kBackgroundDraw}, nullptr, {}}};
  Scene_screens_replace(row.data(), 1);
  KitRecord::get().install();
  Scene_step = 9;
  Scene_exec(0);
  EXPECT_EQ(KitRecord::get().starting("background"), std::vector<std::string>{"background ffc0c0bf"});
}

TEST_F(SceneTest, ResetAllLeavesEveryScreenAndStartsTheAttractLoop) {
  Scene_screens_replace(nullptr, 0);
  Scene_tex_flag = 1;  // no texture set to load here
  Scene_step = 5;
  // The first call sets the screen up with the timer at 320 and the second counts it down to 319.
  // A single call giving 320 after the reset therefore proves a new set-up.
  Scene_exec(4);
  Scene_exec(4);
  EXPECT_EQ(Game_over_timer(), 319);
  Play_mode = 2;
  Scene_reset_all();
  EXPECT_EQ(Scene_step, 9);
  EXPECT_EQ(Scene_kind, kScenePublisherLogo);
  EXPECT_EQ(Play_mode, 1) << "the score rank's leave switches the play mode";
  Scene_step = 5;
  Scene_exec(4);
  EXPECT_EQ(Game_over_timer(), 320) << "the game over screen starts from its set-up again";
}

TEST_F(SceneTest, TheDebugMenuWritesTheRowUnderItsCursor) {
  Scene_screens_replace(nullptr, 0);
  Scene_step = 27;
  // Both fields are written on every call, so a button from the frame before does not linger. In
  // repeat, 1 is up, 2 is down and 3 is both.
  auto frame = [](uint32_t pressed, uint32_t repeat) {
    Port_input[0].pressed = pressed;
    Port_input[0].repeat = repeat;
    Scene_exec(0);
  };
  frame(0x10, 0);
  EXPECT_EQ(Scene_list[27], 12) << "cursor 0 writes nothing";
  frame(0, 1);
  EXPECT_EQ(Scene_debug_cursor, 15) << "up from 0 wraps to 15";
  frame(0, 2);
  EXPECT_EQ(Scene_debug_cursor, 1) << "down from 15 wraps past 0 to 1";
  frame(0, 3);
  EXPECT_EQ(Scene_debug_cursor, 1) << "up then down in one frame";
  // Five steps down take the cursor from 1 to 6, and the button then copies that row's code, 11,
  // into the last step.
  for (int i = 0; i < 5; ++i) frame(0, 2);
  frame(0x10, 0);
  EXPECT_EQ(Scene_list[27], 11) << "row 6, the coin-check title";
}

}  // namespace

// Tests of the scroll script's waits and locks.
#include "game/core/scroll_script.h"

#include <gtest/gtest.h>

#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/route_point.h"
#include "tests/game/core/core_fixture.h"
#include "tests/game/core/layers_fixture.h"

namespace {

using layers_test::installStage;
using layers_test::kRoutes;
using layers_test::scrollScript;

class ScrollScriptTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    layers_test::resetLayers();
  }

  // The scripts (one a row) over the two routes; map 1 is 40 x 16 and layer
  // script 1 places it at (2, 16).
  void install(const std::string& scripts) {
    std::string art = "40 16";
    for (int r = 0; r < 32; ++r) art += std::string(" \"") + std::string(80, r < 16 ? '.' : '#') + "\"";
    ASSERT_EQ(installStage({{"Route_Table", kRoutes},
                            {"Collision_Map_Table", art},
                            {"Layer_Script_Table", "0 2 16  1 0 1 40 16 0  0xFFFF"},
                            {"Scroll_Script_Table", scripts}}),
              "");
  }

  static void progressTo(int16_t p) { Game_Work.stageProgress = p * 65536; }
};

TEST_F(ScrollScriptTest, AWaitForProgressZeroGoesOnAtOnce) {
  install("25 0  18 5  0xFFFF");
  Scroll_script_set(scrollScript(0));
  Scroll_script_run();
  EXPECT_EQ(Scroll_flags(), 5);
  EXPECT_EQ(Scroll_state.nextEvent, 0xFFFF);
}

TEST_F(ScrollScriptTest, AWaitRetriesUntilTheProgressAndTheEndNeverRunsAgain) {
  install("25 300  18 6  0xFFFF");
  Scroll_script_set(scrollScript(0));
  const uint8_t* wait = Scroll_script_run();
  EXPECT_EQ(wait, scrollScript(0));
  EXPECT_EQ(Scroll_state.nextEvent, 0);  // the retry runs again next frame
  progressTo(299);
  EXPECT_EQ(Scroll_script_run(), wait);
  progressTo(300);
  Scroll_script_run();
  EXPECT_EQ(Scroll_flags(), 6);
  Scroll_state.scrollFlags = 0;
  for (int16_t p : {300, 4000, 32767}) {
    progressTo(p);
    Scroll_script_run();
  }
  EXPECT_EQ(Scroll_flags(), 0);
}

TEST_F(ScrollScriptTest, ALockWithoutAStopStillWaitsForItsPlayers) {
  // A kind-1 lock (players on the ground in a box) with stop -1.
  install("11 -1 0 5 1 0 0 200 200  18 9  0xFFFF");
  Scroll_init(0, 0, scrollScript(0));
  for (int frame = 0; frame < 50; ++frame) Scroll_frame();
  EXPECT_EQ(Scroll_state.scriptStop, kNoStop);
  EXPECT_NE(Scroll_state.waitRecord, nullptr);
  EXPECT_EQ(Scroll_wait_step(), 0);  // nobody is in play: it holds
  EXPECT_EQ(Scroll_flags(), 0);
}

TEST_F(ScrollScriptTest, ALockAtSpeedZeroReleasesAtItsStopAndTheScriptGoesOnThatFrame) {
  install("0 0 0 2  11 100 0 2 0 0  18 3  0xFFFF");
  Scroll_init(0, 0, scrollScript(0));
  ASSERT_NE(Scroll_state.waitRecord, nullptr);  // the pre-roll runs the set-up once
  EXPECT_EQ(Scroll_state.scriptStop, 100);
  progressTo(99);
  Scroll_frame();
  EXPECT_NE(Scroll_state.waitRecord, nullptr);
  progressTo(100);
  Scroll_frame();
  EXPECT_EQ(Scroll_state.waitRecord, nullptr);
  EXPECT_EQ(Scroll_flags(), 3);
  EXPECT_EQ(Scroll_state.scriptStop, Route_end_get());
}

TEST_F(ScrollScriptTest, AKindZeroLockAutoScrollsToItsStop) {
  install("0 0 0 2  11 40 0 2 0 512  18 3  0xFFFF");
  Scroll_init(0, 0, scrollScript(0));
  // The set-up ran in the pre-roll: the lock moves the camera from the
  // first frame.
  for (int frame = 1; frame <= 20; ++frame) {
    Scroll_frame();
    EXPECT_EQ(Stage_progress(), 2 * frame);
  }
  Scroll_frame();  // at the stop: released, the script goes on
  EXPECT_EQ(Scroll_flags(), 3);
  Scroll_frame();
  EXPECT_EQ(Stage_progress(), 40);  // nobody to follow, nothing moves
}

TEST_F(ScrollScriptTest, ZoomsGoOnAtOnceToTheCurrentValuesAndStepOtherwise) {
  install("24 100 100 1 1  18 4  24 80 100 1 1  18 8  0xFFFF");
  Scroll_script_set(scrollScript(0));
  Scroll_script_run();
  EXPECT_EQ(Scroll_flags(), 4);
  int frames = 1;
  while (Scroll_flags() != 8 && frames < 100) {
    Scroll_script_run();
    ++frames;
  }
  EXPECT_EQ(frames, 21);  // 1.0 to 0.8 by 0.01
  EXPECT_FLOAT_EQ(View.requestedZoomX, 0.8f);
  EXPECT_FLOAT_EQ(View.requestedZoomY, 1.0f);
  EXPECT_LT(View.visibleLeft, 0);  // zoomed out: the view shows more
}

TEST_F(ScrollScriptTest, TheLayerLockOpcodeKeepsTheBitsItsHighByteKeeps) {
  install("8 0xFC01  0xFFFF");
  Scroll_script_set(scrollScript(0));
  Scroll_state.layerLocks = 0xF6;
  Scroll_script_run();
  EXPECT_EQ(Scroll_state.layerLocks, 0xF5);
}

TEST_F(ScrollScriptTest, SpawnRecordsGoToTheSpawnerAndTheScriptGoesOnAfterThem) {
  install("23 3 1 -16 40 0x55 2 7 -1  18 2  0xFFFF");
  static std::vector<uint8_t> seen;
  seen.clear();
  Scroll_script_set(scrollScript(0));
  Scroll_script_run();  // no spawner yet: said once, and the script goes on
  EXPECT_TRUE(core_test::logged("Spawn_record_run not built"));
  EXPECT_EQ(Scroll_flags(), 2);
  gCoreHooks.Spawn_record_run = [](const uint8_t* record) { seen.assign(record, record + record[1]); };
  Scroll_script_set(scrollScript(0));
  Scroll_script_run();
  EXPECT_EQ(seen, (std::vector<uint8_t>{8, 14, 3, 1, 0xF0, 0xFF, 40, 0, 0x55, 0, 7, 0, 0xFF, 0xFF}));
}

TEST_F(ScrollScriptTest, APositionAndMapLayerScriptPlacesItsMapOnce) {
  install("9 0 1  0xFFFF");
  Scroll_init(0, 0, scrollScript(0));
  Scroll_frame();
  SCROLL_LAYER* layer = Layer_get(0);
  LAYER_STATE* state = Layer_state_get(0);
  EXPECT_EQ(Layer_map_number(layer), 1);
  EXPECT_EQ(layer->originX, 2);
  EXPECT_EQ(layer->originY, 16);
  EXPECT_EQ(state->flags & 0x10, 0);  // set by the position, cleared by the map
  // From now on the script resumes after its map opcode: the map stays.
  state->x = 9;
  for (int frame = 0; frame < 5; ++frame) Scroll_frame();
  EXPECT_EQ(layer->originX, 2);
  EXPECT_EQ(Collision_layer_has_map(0), 255);
  EXPECT_EQ(Collision_layer_has_map(1), 0);
}

}  // namespace

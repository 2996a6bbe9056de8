// What the tests of the camera, the scroll scripts, the route points, the
// geometry helpers and the background share: program data made of the stage
// tables the test gives (the others empty), and the scroll and layer state
// back at its start.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/core/game_work.h"
#include "game/core/render.h"
#include "game/core/route.h"
#include "game/core/scroll.h"
#include "game/core/scroll_layer.h"
#include "game/core/scroll_script.h"
#include "game/data/progdata.h"
#include "game/data/script_data.h"
#include "tests/support/progdata_fixture.h"

namespace layers_test {

// Loads program data whose stage tables hold the rows given for them (table
// name -> its lines); the error when they are refused.
inline std::string installStage(const std::map<std::string, std::string>& rows) {
  kz6test::ProgDataFixture f;
  f.stages = rows;
  return f.install();
}

// Route 1 of the first stage and a level route of 1,056 pixels (route 2).
inline const char* kRoutes =
    "4241 0 5 0 0  512 4 0 0  768 5 0 0  1936 7 0 0  2256 5 0 0  2736 25 0 0  2768 32 0 0  2800 5 0 0 \\\n"
    "  3344 3 0 0  3600 5 0 0\n"
    "1057 0 5 0 0\n";

inline void resetLayers() {
  Scroll_state = SCROLL_STATE{};
  Scroll_state.route = 0;
  Scroll_state.segment = kNoSegment;
  Pos_clear(&Map_frame);
  for (int n = 0; n < kScrollLayers; ++n) Layer_reset(Layer_get(n));
  View.requestedZoomX = View.requestedZoomY = 1.0f;
  View.visibleLeft = 0;
  View.visibleRight = 320;
  View.visibleBottom = 0;
  View.visibleTop = 240;
  Game_Work.stageProgress = 0;
}

// The script row n's bytes.
inline const uint8_t* scrollScript(uint32_t n) { return Scroll_script(n).bytes; }

}  // namespace layers_test

// What the tests of the hits, the spawn script and the motion scripts share:
// the core's test world (fatal errors thrown, the log captured, empty hooks,
// a fresh ring whose Head does nothing) with the world's hooks installed and
// their state reset, and the program data these Parts read.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/data/progdata.h"
#include "game/world/hits.h"
#include "game/world/spawn.h"
#include "game/world/world_hooks.h"
#include "game/world/world_links.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/progdata.h"

namespace hits_test {

using core_test::logged;
using core_test::logLines;
using core_test::noStep;
using kz6test::fatalOf;

constexpr int32_t px(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) << 16); }

// Program data with the given tables' text and neutral ones for the rest.
inline std::string progText(const std::string& hitDefs = "", const std::string& kinds = "{00*235}",
                            const std::string& motions = "") {
  kz6test::ProgDataFixture f;
  f.hitDefs = hitDefs;
  f.enemyKinds = kinds + "\n";
  f.motionScripts = motions;
  return f.text();
}

// Loads program data into the program's copy; the load error, or "".
inline std::string installProgData(const std::string& text) {
  std::string error;
  if (!Prog_data().load(mkdisc::writeProgData(mkdisc::parseProgData(text, "fixture.txt")), error)) return error;
  return "";
}

class HitsWorldTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    World_hooks_install();
    World_links_reset();
    Enemy_task_table_reset();
    Debug_flags = 0;
    Debug_queues_clear();
    Camera_x = Camera_y = 0;
    Hit_page_toggle = 0;
    Hit_reset();
    for (PORT_INPUT& p : Port_input) p = PORT_INPUT{};
    Game_Work.frameStamp = 1;
  }
  void TearDown() override {
    Prog_data().clear();
    Debug_flags = 0;
    CoreTest::TearDown();
  }

  // A task on the map frame at (x, y) whole pixels, its previous position
  // the same.
  static TASK* object(int16_t x, int16_t y, const char* name = "object") {
    TASK* t = Task_make(&Object_Parent, noStep, 0, name);
    Pos_init(t->posLink, &Map_frame, x, y);
    return t;
  }
  // The queued debug boxes in game pixels: from (x, y) up to (x + w, y + h).
  struct QueuedBox {
    float x, y, w, h;
    uint32_t colour;
  };
  static std::vector<QueuedBox> queuedBoxes() {
    std::vector<QueuedBox> v;
    float k[8];
    uint32_t c;
    for (int i = 0; Debug_box_queued(i, k, &c); ++i)
      v.push_back({k[0] / 2, 240 - k[1] / 2, (k[2] - k[0]) / 2, (k[1] - k[5]) / 2, c});
    return v;
  }
  // The next frame as the root task and the stage frame see it.
  static void nextFrame() {
    Pos_stamp_toggle();
    Hit_frame();
  }
};

}  // namespace hits_test

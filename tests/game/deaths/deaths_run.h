// The runs of the game main on a stage disc with the soldiers in: the disc's
// common tables (a flat ground or a course, the fixed camera), the driver's
// frame services, and the fixture that writes the disc and plays the run.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/core/background.h"
#include "game/core/objbank.h"
#include "game/core/scroll.h"
#include "game/data/objdata.h"
#include "game/player/player_hooks.h"
#include "game/soldier/soldier_hooks.h"
#include "game/world/hits.h"
#include "game/world/world_hooks.h"
#include "glue/kit_sound.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/stage_disc.h"
#include "tests/support/files.h"

namespace deaths_run {

// The ground's top, 160 pixels up (the camera's bottom edge stands at 96).
constexpr int16_t kGroundTop = 160;

// Rows top first, 8 pixels a cell: empty above the ground's top, solid below.
inline std::vector<std::string> flatGround() {
  std::vector<std::string> rows;
  for (int r = 0; r < 40; ++r) rows.push_back(std::string(128, r < 20 ? '.' : '#'));
  return rows;
}

// The stage tables over the course, one layer and the scroll script's set-up
// block with no lock: the camera stays.
inline stage_disc::StageTables stageOver(const std::vector<std::string>& course) {
  stage_disc::StageTables s;
  s.collision = stage_disc::collisionMap(course);
  s.routes = layers_test::kRoutes;
  s.layerScripts = "0 0 20  1 0 1 64 20 0  0xFFFF";
  s.scrollScript =
      "0 0 96 1 \\\n  5 0 0 0 \\\n  5 1 0 0 \\\n  5 2 0 0 \\\n  13 0xFFFF \\\n  12 96 128 0 0 \\\n  15 -16 \\\n"
      "  9 0 1 \\\n  9 1 0 \\\n  9 2 0 \\\n  6 2 97 100 \\\n  7 0 1 \\\n  7 1 1 \\\n  7 2 1 \\\n  28 1024 \\\n"
      "  0xFFFF";
  return s;
}

// A driver's frame services: the first frame sets the area up, clears the
// hit pages and gives the banks as loaded; every later one scrolls, places
// the layers and flips the hit pages. 1 on the first frame.
inline bool driverFrame(int frame, std::initializer_list<int> banks) {
  static const uint8_t kLoaded[1] = {1};
  if (frame == 0) {
    stage_disc::areaSetUp();
    Hit_reset();
    for (int bank : banks) {
      Obj_Bank_Table[bank].textureData = kLoaded;
      Obj_Bank_Table[bank].animTable = Obj_anime_table(static_cast<uint16_t>(bank));
    }
    return true;
  }
  Scroll_frame();
  Bg_scroll_update();
  Hit_frame();
  return false;
}

// The session's test world with the world's, (if asked) the players' and the
// soldiers' hooks, a fresh folder for the disc, and the run of the game main
// on it.
class RunTest : public world_test::DiscWorldTest {
 protected:
  void startRun(const char* folder, bool players) {
    DiscWorldTest::SetUp();
    World_hooks_install();
    if (players) player::Player_hooks_install();
    soldier::Soldier_hooks_install();
    resetKitSound();
    dir = kz6test::freshTestDir(folder);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    Prog_data().clear();
    DiscWorldTest::TearDown();
  }
  void play(const std::string& tablesText, TaskFn driver) {
    for (uint16_t& cell : Fix_cells) cell = 0xFF;
    Fix_dirty = 1;
    disc = mkdisc::Disc{};
    stage_disc::writeDisc(dir, tablesText, disc);
    world([driver] { stage_disc::playGameMain(driver); });
  }
  std::filesystem::path dir;
};

}  // namespace deaths_run

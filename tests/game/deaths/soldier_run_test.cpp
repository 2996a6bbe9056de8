// A soldier dies in the running game: the game main boots on a stage disc
// (ground, a dry pit, a wall), and in the system task's place a driver sets
// up the area, makes a target soldier on the pit's edge and, a second later,
// a striker on it; the soldier dies through the common death check, its body
// flung into the pit and out of the view. The body's path is golden and the
// same in a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/objbank.h"
#include "game/core/scroll.h"
#include "game/core/scroll_script.h"
#include "game/core/shared.h"
#include "game/data/objdata.h"
#include "game/soldier/hei_body.h"
#include "game/soldier/soldier_death.h"
#include "game/soldier/soldier_hooks.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_hooks.h"
#include "glue/kit_sound.h"
#include "tests/game/core/layers_fixture.h"
#include "tests/game/core/stage_disc.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"

namespace {

constexpr int kFrames = 1200;
constexpr int kStrikeFrame = 60;
constexpr uint16_t kBank = 40;
using deaths_run::kGroundTop;
constexpr int16_t kPitLeft = 200, kTargetX = 272;

// Rows top first: the ground's top 160 pixels up (the camera's bottom edge
// stands at 96), a pit from x 200 to 263 open to the map's bottom, a wall 96
// pixels high from x 280 to 295.
std::vector<std::string> course() {
  std::vector<std::string> rows = deaths_run::flatGround();
  for (int r = 20; r < 40; ++r) rows[r].replace(kPitLeft / 8, 8, 8, '.');
  for (int r = 8; r < 20; ++r) rows[r].replace(35, 2, 2, '#');
  return rows;
}

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(course());
  for (int bank : {24, 25, int{kBank}}) s.scripts[bank] = std::vector<std::string>(160, "hold");
  return stage_disc::tables(s);
}

struct BodyRun {
  // One line a frame while the target lives: frame, x, y, animation, and
  // whether it stands on the ground.
  std::string path;
  int frames = 0, lastFrame = 0;
  int gone = -1;  // the first frame without the target
  int16_t goneX = 0;
  bool died = false;
};
BodyRun gRun;
TaskRef gTarget;

// The living target: its damage box registered every frame, then the death
// check, which turns a hit into its death.
const HIT_DEF kBox{0, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
void target(TASK* t) {
  Hit_regist(t);
  soldier::Hei_death_check(t);
}

// One fling (damage kind 5) on whatever stands in its box.
void striker(TASK* t) {
  static const ATTACK_DEF kStrike{{-8, 0, 16, 16}, 3, 5, 2, 1, nullptr};
  Hit_attack(t, &kStrike);
  Task_kill(t);
}

void driver(TASK*) {
  const int frame = gRun.frames++;
  if (deaths_run::driverFrame(frame, {24, 25, int{kBank}})) {
    TASK* t = Task_make(&Object_Parent, target, 0, "target");
    Pos_init(t->posLink, &Map_frame, kTargetX, kGroundTop);
    Obj_set(t, kBank);
    t->kindClass = 1;
    t->hitDef = &kBox;
    Obj_map_check(t);
    gTarget = Task_ref(t);
  }
  if (frame == kStrikeFrame) {
    TASK* s = Task_make(&Object_Parent, striker, 0, "striker");
    Pos_init(s->posLink, &Map_frame, kTargetX - 10, kGroundTop);
  }
  if (TASK* t = Task_from(gTarget)) {
    if (t->step != target) gRun.died = true;
    std::ostringstream line;
    line << frame << " " << (t->posLink->absX >> 16) << " " << (t->posLink->absY >> 16) << " " << t->animeLink->number
         << ((t->drawFlags & soldier::kOnGround) ? " ground" : "") << "\n";
    gRun.path += line.str();
    gRun.goneX = static_cast<int16_t>(t->posLink->absX >> 16);
  } else if (gRun.gone < 0) {
    gRun.gone = frame;
  }
  if (frame == gRun.lastFrame) throw stage_disc::DriverDone{};
}

class SoldierRunTest : public deaths_run::RunTest {
 protected:
  void SetUp() override { startRun("soldier-run", false); }
  BodyRun play(int frames) {
    gRun = BodyRun{};
    gRun.lastFrame = frames - 1;
    gTarget = TaskRef{};
    RunTest::play(tables(), driver);
    return gRun;
  }
};

TEST_F(SoldierRunTest, AStruckSoldierDiesAndItsBodyFallsIntoThePitAndOutOfTheView) {
  const BodyRun first = play(kFrames);
  EXPECT_EQ(first.frames, kFrames);
  EXPECT_TRUE(first.died);
  // The body ended over the pit, long before the run did, and stayed gone.
  EXPECT_GT(first.gone, kStrikeFrame);
  EXPECT_LT(first.gone, kFrames / 2);
  EXPECT_GE(first.goneX, kPitLeft);
  EXPECT_LT(first.goneX, kPitLeft + 64);
  kz6test::expectGoldenText("tests/game/deaths", "soldier_run_path.txt", first.path);
  // Everything back at its start, as for a test of its own; this run ends
  // 30 frames after the body did.
  TearDown();
  SetUp();
  const BodyRun second = play(first.gone + 30);
  EXPECT_EQ(second.gone, first.gone);
  EXPECT_EQ(second.path, first.path) << "a second run";
}

}  // namespace

// A line's bonus chain in the running game: the game main boots on a stage
// disc (flat ground, the fixed camera), and in the system task's place a
// driver sets up the area, makes a line of five helicopters (id 0x53) and,
// once the line is whole and looping, a shot of player 1's on its leader;
// the whole line bursts, one every six frames, each paying a larger award
// and scattering its bombs. What the driver sees of it, frame by frame, is
// golden and the same in a second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk254.h"
#include "game/later_enemy/later_enemy_hooks.h"
#include "game/world/hits.h"
#include "game/world/spawn.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/support/golden.h"

namespace {

using namespace enemy_vehicle;

constexpr int kShotFrame = 260;
constexpr int kFrames = kShotFrame + 45;

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(deaths_run::flatGround());
  s.scripts = enemy_test::enemyBanks();
  s.levels = enemy_test::demoSection("Level_Table");
  s.motionScripts = enemy_test::demoSection("Motion_Script_Table");
  return stage_disc::tables(s);
}

struct ChainRun {
  std::string log;
  int frames = 0, lastFrame = 0;
  int awards = 0, bombs = 0;
  size_t seen = 0;  // the layer's recorded calls already logged
};
ChainRun gRun;
TaskRef gLine;

// The line's helicopters, newest first: slot, state, whole-pixel position.
std::string helis() {
  std::string out;
  char text[96];
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next) {
    if (t->step == Task_idle || !t->name) continue;
    const std::string name = t->name;
    if (name == "Tk254c_Heri_Task") {
      const char* state = enemy::Enemy_state_of(t);
      std::snprintf(text, sizeof text, " %u:%s@%d,%d", Task_work<TK254_WORK>(t)->slot, state ? state + 7 : "-",
                    t->posLink->absX >> 16, t->posLink->absY >> 16);
      out += text;
    } else if (name == "Tobichiri_Bomb_Ctrl_Task") {
      ++gRun.bombs;
    }
  }
  return out;
}

void shooter(TASK* t) {
  static const ATTACK_DEF kShot{{-2, -2, 4, 4}, 1, 28, 2, 9999, nullptr};
  Hit_attack(t, &kShot);
  Task_kill(t);
}

void driver(TASK*) {
  const int frame = gRun.frames++;
  if (deaths_run::driverFrame(frame, {21, 22, 23, 24, 84})) {
    enemy::Enemy_record_start();
    TASK* t = Task_make(&Object_Parent, Enemy_task_of(0x53), 0, "spawned");
    t->objectId = 0x53;
    Pos_init(t->posLink, &Map_frame, Camera_ix() + 340, Camera_iy() + 128);
    const int16_t words[4] = {128, 1, 5, 0};
    for (int i = 0; i < 4; ++i) reinterpret_cast<int16_t*>(t->work)[i] = words[i];
    gLine = Task_ref(t);
  }
  if (frame == kShotFrame) {
    for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
      if (t->step != Task_idle && t->name && std::string(t->name) == "Tk254c_Heri_Task" &&
          Task_work<TK254_WORK>(t)->slot == 0) {
        TASK* s = Task_make(&Object_Parent, shooter, 0, "shooter");
        Pos_init(s->posLink, &Map_frame, Int16of(t->posLink->absX), Int16of(t->posLink->absY));
        s->attackFlags = 1;
      }
  }
  if (frame >= kShotFrame - 2) {
    gRun.bombs = 0;
    std::ostringstream line;
    line << frame << helis();
    if (gRun.bombs) line << " bombs " << gRun.bombs;
    // The awards of the frame before (the objects run after the driver).
    const std::vector<enemy::EnemyEvent>& calls = enemy::Enemy_recorded();
    for (; gRun.seen < calls.size(); ++gRun.seen)
      if (calls[gRun.seen].kind == enemy::EnemyEvent::kAward) {
        line << " award " << calls[gRun.seen].a << ":" << calls[gRun.seen].b;
        ++gRun.awards;
      }
    gRun.log += line.str() + "\n";
  }
  if (frame == gRun.lastFrame) throw stage_disc::DriverDone{};
}

class BonusRunTest : public deaths_run::RunTest {
 protected:
  void SetUp() override {
    startRun("bonus-run", false);
    enemy::Enemy_state_reset();
    enemy::Enemy_hooks_install();
    Enemy_vehicle_hooks_install();
    later_enemy::Later_enemy_hooks_install();
  }
  void TearDown() override {
    enemy::Enemy_record_stop();
    RunTest::TearDown();
  }
  ChainRun play() {
    gRun = ChainRun{};
    gRun.lastFrame = kFrames - 1;
    gLine = TaskRef{};
    RunTest::play(tables(), driver);
    return gRun;
  }
};

TEST_F(BonusRunTest, ShootingTheLeaderOfAWholeLineBurstsItAllForAwardsOneToFive) {
  const ChainRun first = play();
  EXPECT_EQ(first.frames, kFrames);
  EXPECT_EQ(first.awards, 5);
  EXPECT_NE(first.log.find("award 1:5"), std::string::npos);
  kz6test::expectGoldenText("tests/game/enemyrun", "bonus_chain.txt", first.log);
  TearDown();
  SetUp();
  const ChainRun second = play();
  EXPECT_EQ(second.log, first.log) << "a second run";
}

}  // namespace

// What the train makes, in the running game: the game main boots on a stage
// disc (flat ground, the fixed camera), and in the system task's place a
// driver stands in for the train. It makes an armed vehicle C 128 px above
// itself and, a moment later, three dead gunners thrown from its cars, each
// as the train makes them (under the free-object parent, the maker's
// spawn words, damage type and kill, a hit direction each); then its shot
// destroys the vehicle. What the driver sees of them, frame by frame, is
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
#include "game/later_enemy/tk21.h"
#include "game/later_enemy/tk213.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"
#include "game/world/spawn.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/later_banks.h"
#include "tests/support/golden.h"

namespace {

using namespace later_enemy;

constexpr int kVehicleFrame = 20, kGunnersFrame = 40, kShotFrame = 160;
constexpr int kFrames = 260;

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(deaths_run::flatGround());
  s.scripts = enemy_test::enemyBanks();
  for (int b : {79, 81}) s.scripts[b] = std::vector<std::string>(72, "cell 4 0 0 0 wait 8 end");
  s.scripts[25] = std::vector<std::string>(164, "hold");
  // Bank 25 has no damage-box sets on this disc: the soldier's scripts
  // select none.
  for (const auto& [bank, rows] : enemy_test::minerScripts())
    if (s.scripts.count(bank))
      for (const auto& [n, text] : rows)
        s.scripts[bank][n] = bank == 25 && text.rfind("hitbox 1 ", 0) == 0 ? text.substr(9) : text;
  s.levels = enemy_test::demoSection("Level_Table");
  s.motionScripts = enemy_test::demoSection("Motion_Script_Table");
  return stage_disc::tables(s);
}

struct TrainRun {
  std::string log;
  int frames = 0, lastFrame = 0;
};
TrainRun gRun;
TaskRef gTrain;

void trainStep(TASK* t) { Pos_update(t); }

// The train's cars: its own task, standing in the view.
TASK* train() {
  TASK* t = Task_from(gTrain);
  if (t) return t;
  t = Task_make(&Object_Parent, trainStep, 0, "train");
  Pos_init(t->posLink, &Map_frame, static_cast<int16_t>(Camera_ix() + 200), 100);
  t->levelColumn = 2;
  reinterpret_cast<int16_t*>(t->work)[4] = 4;  // the item its vehicle drops
  gTrain = Task_ref(t);
  return t;
}

void makeVehicle() {
  TASK* tr = train();
  TASK* v = Task_make_child(&Object_Parent, Tk21c_Task, 16, "Tk21c_Task");
  if (v == &DummyTask) return;
  // Made under the free-object parent, it takes its maker's level column.
  v->levelColumn = tr->levelColumn;
  Obj_copy_pos(tr, v, 0, 128);
  int16_t* w = reinterpret_cast<int16_t*>(v->work);
  const int16_t* own = reinterpret_cast<const int16_t*>(tr->work);
  w[0] = w[1] = w[3] = 0;
  w[2] = 2;
  w[4] = own[4];
  w[5] = own[5];
}

void makeGunner(int16_t dx, uint8_t direction) {
  TASK* tr = train();
  TASK* g = Task_make_child(&Object_Parent, Tk213_Death_Fall_Task, 16, "Tk213_Death_Fall_Task");
  if (g == &DummyTask) return;
  g->levelColumn = tr->levelColumn;
  Obj_copy_pos(tr, g, dx, 40);
  const int16_t words[6] = {1, 160, 0, 0, 0, 0};
  for (int k = 0; k < 6; ++k) reinterpret_cast<int16_t*>(g->work)[k] = words[k];
  g->hitStrength = 7;
  g->drawFlags2 |= 0x80;
  g->hitDirection = direction;
}

void shooter(TASK* t) {
  static const ATTACK_DEF kShot{{-64, -8, 128, 96}, 1, 28, 2, 9999, nullptr};
  Hit_attack(t, &kShot);
  Task_kill(t);
}

// The tasks of the run, in ring order: name, state, whole-pixel position.
std::string seen() {
  std::string out;
  char text[128];
  int feelers = 0;
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next) {
    if (t->step == Task_idle || !t->name) continue;
    const std::string name = t->name;
    if (name == "T213_Feelers_Task") {
      ++feelers;
      continue;
    }
    if (name.rfind("Tk21", 0) != 0 && name.rfind("Tk213", 0) != 0 && name != "Tk01_Task") continue;
    // The soldier out of the wreck is a common soldier now, on states of its
    // own.
    const char* state = t->objectId == 0x0c ? "fleeing" : enemy::Enemy_state_of(t);
    std::snprintf(text, sizeof text, " %s:%s@%d,%d", name.c_str(), state ? state : "-", t->posLink->absX >> 16,
                  t->posLink->absY >> 16);
    out += text;
  }
  if (feelers) out += " feelers " + std::to_string(feelers);
  return out;
}

void driver(TASK*) {
  const int frame = gRun.frames++;
  deaths_run::driverFrame(frame, {21, 22, 23, 24, 25, 79, 81});
  if (frame == kVehicleFrame) makeVehicle();
  if (frame == kGunnersFrame) {
    makeGunner(-40, 4);
    makeGunner(0, 8);
    makeGunner(40, 12);
  }
  if (frame == kShotFrame)
    for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
      if (t->step != Task_idle && t->name && std::string(t->name) == "Tk21c_Task") {
        TASK* s = Task_make(&Object_Parent, shooter, 0, "shooter");
        Pos_init(s->posLink, &Map_frame, Int16of(t->posLink->absX), Int16of(t->posLink->absY));
        s->attackFlags = 1;
      }
  if (frame >= kVehicleFrame) gRun.log += std::to_string(frame) + seen() + "\n";
  if (frame == gRun.lastFrame) throw stage_disc::DriverDone{};
}

class TrainRunTest : public deaths_run::RunTest {
 protected:
  void SetUp() override {
    startRun("train-run", false);
    enemy::Enemy_state_reset();
    enemy::Enemy_hooks_install();
    enemy_vehicle::Enemy_vehicle_hooks_install();
    later_enemy::Later_enemy_hooks_install();
  }
  TrainRun play() {
    gRun = TrainRun{};
    gRun.lastFrame = kFrames - 1;
    gTrain = TaskRef{};
    RunTest::play(tables(), driver);
    return gRun;
  }
};

TEST_F(TrainRunTest, TheTrainsVehicleAndDeadGunnersPlayTheirPartsTheSameTwice) {
  const TrainRun first = play();
  EXPECT_EQ(first.frames, kFrames);
  EXPECT_NE(first.log.find("Tk21c_Task:Tk21_drive"), std::string::npos) << "the vehicle drives off the train";
  EXPECT_NE(first.log.find("Tk213_Death_Fall_Task:Tk213_flung"), std::string::npos);
  EXPECT_NE(first.log.find("feelers"), std::string::npos) << "flung in the air, they shed feelers";
  EXPECT_NE(first.log.find("Tk21_Hei_Task:fleeing"), std::string::npos) << "shot, the vehicle lets its soldier out";
  EXPECT_NE(first.log.find("Tk21c_Task:Tk21_burst"), std::string::npos);
  kz6test::expectGoldenText("tests/game/enemyrun", "train_parts.txt", first.log);
  TearDown();
  SetUp();
  const TrainRun second = play();
  EXPECT_EQ(second.log, first.log) << "a second run";
}

}  // namespace

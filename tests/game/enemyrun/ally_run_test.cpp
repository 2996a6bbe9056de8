// The last boss's allies in the running game: the game main boots on a stage
// disc (a one-way floor the allies jump up through, the fixed camera), and in
// the system task's place a driver sets up the area, puts a player in play
// and an enemy (class 6 of the enemy side, 100 hit points) at the view's top
// centre, and makes the allies as the boss's reinforcement makes them
// (reserve 32 under a maker of level column 1, placed on the map, their
// words). The bazooka soldier jumps in, volleys at the top centre and, hit
// by the enemy side, drops his bazooka and dies; the shield soldier guards,
// bashes an enemy soldier who comes in front of him and dies when his shield
// breaks. What the driver sees, frame by frame, is golden and the same in a
// second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/stage.h"
#include "game/enemy/enemy_helpers.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk254.h"
#include "game/later_enemy/later_enemy_hooks.h"
#include "game/later_enemy/ouen_baz.h"
#include "game/later_enemy/ouen_shi.h"
#include "game/world/hits.h"
#include "game/world/obj_service.h"
#include "tests/game/deaths/deaths_run.h"
#include "tests/game/enemy/enemy_banks.h"
#include "tests/game/enemy/foot_banks.h"
#include "tests/support/golden.h"

namespace {

using namespace later_enemy;

// The one-way floor's top 128 px up: 32 above the camera's bottom edge (96),
// so an ally starting 32 px below the view rises through it and lands.
constexpr int16_t kFloor = 128;
constexpr int16_t kCamX = 0;

std::vector<std::string> course() {
  std::vector<std::string> rows;
  for (int r = 0; r < 40; ++r) rows.push_back(std::string(128, r == 24 ? '=' : r == 39 ? '#' : '.'));
  return rows;
}

std::string tables() {
  stage_disc::StageTables s = deaths_run::stageOver(course());
  s.scripts = enemy_test::enemyBanks();
  s.scripts[25] = std::vector<std::string>(200, "hold");
  for (const auto& [bank, scripts] : enemy_test::footBanks()) s.scripts[bank] = scripts;
  for (const auto& [bank, rows] : enemy_test::footPartScripts())
    for (const auto& [n, text] : rows) s.scripts[bank][n] = text;
  s.hitSets = enemy_test::footHitSets();
  s.hitDefs = enemy_test::footHitRows();
  s.levels = enemy_test::demoSection("Level_Table");
  return stage_disc::tables(s);
}

const HIT_DEF kPlayerBody{6, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
const HIT_DEF kEnemyBody{6, 2, nullptr, 0, 0, {-16, 0, 32, 32}, nullptr};
void playerStep(TASK* t) { Hit_regist(t); }
void enemyStep(TASK* t) {
  if (Hit_regist(t)) t->hitStrength = 0;
}
// An enemy's attack at its place, once.
struct Blow {
  uint16_t type, damage;
};
void blowStep(TASK* t) {
  const Blow* b = Task_work<Blow>(t);
  const ATTACK_DEF attack{{-6, -6, 12, 12}, b->type, 28, 1, b->damage, nullptr};
  Hit_attack(t, &attack);
  Task_kill(t);
}

struct AllyRun {
  std::string log;
  int frames = 0, lastFrame = 0;
  std::function<void(int)> script;  // the run's own events by frame
};
AllyRun gRun;
TaskRef gAlly, gEnemy;

TASK* makeEnemy(int16_t x, int16_t y) {
  TASK* e = Task_make(&Object_Parent, enemyStep, 0, "enemy");
  Pos_init(e->posLink, &Map_frame, x, y);
  e->hitDef = &kEnemyBody;
  e->hitPoints = 100;
  e->objectId = 0x0c;
  return e;
}
// As the reinforcement makes them: under the maker, reserve 32, on the map.
void makerStep(TASK*) {}
TASK* reinforce(TaskFn task, const char* name, int16_t x, std::initializer_list<int16_t> words) {
  TASK* maker = Task_make(&Object_Parent, makerStep, 0, "reinforcement");
  maker->levelColumn = 1;
  TASK* t = Task_make(maker, task, 32, name);
  Obj_set_pos(t, x, 1728);
  int i = 0;
  for (int16_t v : words) reinterpret_cast<int16_t*>(t->work)[i++] = v;
  return t;
}
void blow(int16_t x, int16_t y, uint16_t type, uint16_t damage) {
  TASK* b = Task_make(&Object_Parent, blowStep, 0, "blow");
  Pos_init(b->posLink, &Map_frame, x, y);
  *Task_work<Blow>(b) = Blow{type, damage};
}

int count(const char* name) {
  int n = 0;
  for (TASK* t = Object_Parent.next; t && t != &Player_Tasks[0]; t = t->next)
    n += t->step != Task_idle && t->name && std::string(t->name) == name;
  return n;
}

void driver(TASK*) {
  const int frame = gRun.frames++;
  if (deaths_run::driverFrame(frame, {1, 22, 23, 24, 25, 77, 80})) {
    enemy::Enemy_record_start();
    Players_in_play_mask = 1;
    Player_Tasks[0].step = playerStep;
    Player_Tasks[0].hitDef = &kPlayerBody;
    Pos_init(Player_Tasks[0].posLink, &Map_frame, kCamX + 40, kFloor);
  }
  gRun.script(frame);
  TASK* a = Task_from(gAlly);
  std::ostringstream line;
  line << frame;
  if (a && a->step != Task_idle) {
    const char* state = enemy::Enemy_state_of(a);
    line << " " << (state ? state : "-") << " @" << (a->posLink->absX >> 16) << "," << (a->posLink->absY >> 16)
         << " anim " << a->animeLink->number << " f" << (a->drawFlags & 1);
  } else {
    line << " gone";
  }
  if (TASK* e = Task_from(gEnemy)) line << " enemy " << e->hitPoints;
  for (const char* part :
       {"OuenBaz_Canon_Task", "OuenBaz_Drop_Bzkr_Task", "OuenShi_Shield_Task", "OuenShi_Gun_U_Task", "EFECT_BOMB3X4"})
    if (const int n = count(part)) line << " " << part << " " << n;
  gRun.log += line.str() + "\n";
  if (frame == gRun.lastFrame) throw stage_disc::DriverDone{};
}

class AllyRunTest : public deaths_run::RunTest {
 protected:
  void SetUp() override {
    startRun("ally-run", false);
    enemy::Enemy_state_reset();
    enemy::Enemy_hooks_install();
    enemy_vehicle::Enemy_vehicle_hooks_install();
    later_enemy::Later_enemy_hooks_install();
  }
  void TearDown() override {
    enemy::Enemy_record_stop();
    Players_in_play_mask = 0;
    Player_Tasks[0].step = Task_idle;
    RunTest::TearDown();
  }
  std::string play(int frames, std::function<void(int)> script) {
    gRun = AllyRun{};
    gRun.lastFrame = frames - 1;
    gRun.script = std::move(script);
    gAlly = gEnemy = TaskRef{};
    RunTest::play(tables(), driver);
    EXPECT_EQ(gRun.frames, frames);
    return gRun.log;
  }
};

TEST_F(AllyRunTest, TheBazookaAllyJumpsInVolleysAtTheTopCentreAndDropsHisBazookaWhenKilled) {
  auto script = [](int frame) {
    if (frame == 1) gEnemy = Task_ref(makeEnemy(kCamX + 160, 300));
    if (frame == 10) gAlly = Task_ref(reinforce(OuenBaz_Up_Task, "OuenBaz_Up_Task", kCamX + 160, {1, 1}));
    if (frame == 260)
      if (TASK* a = Task_from(gAlly)) blow(static_cast<int16_t>(a->posLink->absX >> 16), kFloor + 16, 9, 5);
  };
  const std::string first = play(330, script);
  EXPECT_NE(first.find("OuenBaz_jump_in"), std::string::npos);
  EXPECT_NE(first.find("OuenBaz_shot"), std::string::npos);
  EXPECT_NE(first.find("OuenBaz_Drop_Bzkr_Task"), std::string::npos);
  EXPECT_EQ(first.find("enemy 100\n", first.rfind("OuenBaz_shot")), std::string::npos) << "the enemy was hurt";
  kz6test::expectGoldenText("tests/game/enemyrun", "ally_bazooka.txt", first);
  TearDown();
  SetUp();
  EXPECT_EQ(play(330, script), first) << "a second run";
}

TEST_F(AllyRunTest, TheShieldAllyGuardsBashesAnEnemyAndDiesWithHisShield) {
  auto script = [](int frame) {
    if (frame == 10) gAlly = Task_ref(reinforce(OuenShi_Up_Task, "OuenShi_Up_Task", kCamX + 200, {0, 0, 0}));
    // An enemy soldier walks up in front of him.
    if (frame == 120) gEnemy = Task_ref(makeEnemy(kCamX + 170, kFloor));
    if (frame == 200)
      if (TASK* e = Task_from(gEnemy)) Task_kill(e);
    // The enemy side breaks his shield.
    if (frame >= 220 && frame < 240 && frame % 4 == 0) blow(kCamX + 180, kFloor + 20, 9, 100);
  };
  const std::string first = play(330, script);
  EXPECT_NE(first.find("OuenShi_guard"), std::string::npos);
  EXPECT_NE(first.find("OuenShi_bash_swing"), std::string::npos);
  EXPECT_NE(first.find("OuenShi_death"), std::string::npos);
  kz6test::expectGoldenText("tests/game/enemyrun", "ally_shield.txt", first);
  TearDown();
  SetUp();
  EXPECT_EQ(play(330, script), first) << "a second run";
}

}  // namespace

// Tests of the spawn script's controller and records.
#include "game/world/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/core/hooks.h"
#include "game/core/random.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/data/enemy_kind.h"
#include "game/world/boss_stand_in.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/ladder.h"
#include "game/world/world_hooks.h"
#include "tests/game/world/spawn_fixture.h"

namespace {

using hits_test::px;
using hits_test::SpawnTest;
using Ids = std::vector<uint16_t>;

using hits_test::fatalOf;
using hits_test::logLines;

TEST_F(SpawnTest, ControllerEventsWaitOnProgressAndFramesAndSetTheScroll) {
  table(
      "opening\n"
      "  autoscroll\n"
      "main\n"
      "  wait 0\n"
      "  stop 300\n"
      "  backstop 50\n"
      "  count_up\n"
      "  center x=10 y=20 dx=3 dy=4\n"
      "  frames 2\n"
      "  spawn id=0x0B\n"
      "  wait 100\n"
      "  lock 200 back=40\n"
      "  spawn id=0x0C\n"
      "  end\n");
  start();
  EXPECT_EQ(frame(), Ids{});  // the wait loads its counter
  EXPECT_EQ(controller()->counter, 1);
  EXPECT_EQ(frame(), Ids{});
  EXPECT_EQ(frame(), Ids{0x0B});  // two frames later; then it waits on progress 100
  EXPECT_EQ(controller()->counter, 2);
  Game_Work.stageProgress = (150) << 16;
  EXPECT_EQ(frame(), Ids{});  // the lock waits on 200
  Game_Work.stageProgress = (200) << 16;
  EXPECT_EQ(frame(), Ids{0x0C});  // the lock clears the counter, the spawn counts 1
  EXPECT_EQ(controller()->counter, 1);
  // The camera's stops as the lock left them, the floor off again, the centre.
  const SCROLL_STATE& s = Scroll_state;
  EXPECT_EQ(s.externalBackStop, 160);
  EXPECT_EQ(s.externalForwardStop, 200);
  EXPECT_EQ(s.autoFloor, 0);
  EXPECT_EQ(s.overrideCentreX, 10);
  EXPECT_EQ(s.overrideCentreY, 20);
  EXPECT_EQ(s.overrideDeadZoneY, 4);
  EXPECT_EQ(controller()->resume, 2u);  // the end byte: the opening again in the next frame
  frame();
  EXPECT_EQ(s.autoFloor, 512);  // count_up again
}

TEST_F(SpawnTest, ASpawnRecordPlacesTheObjectAndFillsItsWork) {
  table(
      "wait 0\n"
      "spawn group=1 flags=0x07 x=16 y=0 id=0x0B params=1,0,0,-1\n"
      "spawn group=12 flags=0x08 x=-30 y=40 id=0x40\n"
      "frames 0\n");
  Map_frame.x = px(500);
  Pos_calc(&Map_frame);
  Camera_x = px(1000);
  Camera_y = px(300);
  start();
  EXPECT_EQ(frame(), (Ids{0x0B, 0x40}));
  EXPECT_TRUE(hits_test::logged("(commonly known as ----"));
  const std::vector<TASK*> made = tasksNamed("*(eidP + eid)");
  ASSERT_EQ(made.size(), 2u);
  TASK* soldier = made[1];  // each new one goes first under the parent
  TASK* other = made[0];
  EXPECT_EQ(soldier->objectId, 0x0B);
  EXPECT_EQ(soldier->kindClass, 1);
  EXPECT_EQ(other->kindClass, 6);
  // Camera-relative on both axes: 16 right of the camera's left edge, at its
  // lower edge, on the map frame.
  EXPECT_EQ(soldier->posLink->x, px(1016));
  EXPECT_EQ(soldier->posLink->y, px(300));
  EXPECT_EQ(soldier->posLink->absX, px(1516));
  EXPECT_EQ(other->posLink->x, px(-30));
  EXPECT_EQ(other->posLink->y, px(40));
  EXPECT_EQ(soldier->levelColumn, 1);
  EXPECT_EQ(other->levelColumn, 2);
  EXPECT_EQ(Object_Parent.levelColumn, 2);
  int16_t params[4];
  std::memcpy(params, soldier->work, sizeof params);
  EXPECT_EQ(params[0], 1);
  EXPECT_EQ(params[3], -1);
  EXPECT_EQ(soldier->spawnGroup, 1);
  EXPECT_EQ(other->spawnGroup, 255);
  EXPECT_EQ(Spawn_group_count(1), 1);
  EXPECT_EQ(Spawn_group_count(12), 0);
  EXPECT_EQ(controller()->counter, 2);
}

TEST_F(SpawnTest, GroupsAreRecountedFromTheLiveTasksAndKeptBetween) {
  table("wait 0\nframes 0\n");
  start();
  frame();
  TASK* a = Task_make_child(&Object_Parent, hits_test::enemyTask, 0, "a");
  TASK* b = Task_make_child(&Object_Parent, hits_test::enemyTask, 0, "b");
  Spawn_group_set(a, 2);
  Spawn_group_copy(a, b);
  Spawn_group_copy(a, &DummyTask);
  EXPECT_EQ(Spawn_group_count(2), 2);
  EXPECT_EQ(Spawn_count_total(), 2);
  Spawn_group_set(b, 9);
  EXPECT_EQ(Spawn_group_count(2), 1);
  EXPECT_EQ(Spawn_count_total(), 1);  // group 9 is outside the total of groups 0-7
  EXPECT_EQ(Spawn_var(12), 1);
  Spawn_group_leave(a);
  EXPECT_EQ(Spawn_group_count(2), 0);
  EXPECT_EQ(Spawn_group_count(0x109), 1);  // the low byte of n
  Spawn_group_counts[5] = 7;               // stale: the next recount corrects it
  Task_kill(b);
  frame();
  EXPECT_EQ(Spawn_group_count(5), 0);
  EXPECT_EQ(Spawn_group_count(9), 0);
}

TEST_F(SpawnTest, ThePlayerVariables) {
  table("wait 0\nframes 0\n");
  start();
  frame();
  EXPECT_EQ(Spawn_var(13), 0);
  EXPECT_EQ(Spawn_var(14), 255);
  for (int v = 16; v < 22; ++v) EXPECT_EQ(Spawn_var(v), 0) << v;  // nobody present
  Players_in_play_mask = 3;
  Pos_init(Player_Tasks[0].posLink, &Map_frame, 100, 200);
  Pos_init(Player_Tasks[1].posLink, &Map_frame, 200, 20);
  gCoreHooks.Pchr_ride_status_get = [](int n, RIDE_STATUS* s) { s->kind = n == 1 ? 2 : 0; };
  frame();
  EXPECT_EQ(Spawn_var(13), 255);
  EXPECT_EQ(Spawn_var(14), 0);
  EXPECT_EQ(Spawn_var(15), 1);
  // x against 160: one below; y against 128: one below.
  EXPECT_EQ(Spawn_var(16), 0);
  EXPECT_EQ(Spawn_var(18), 255);
  EXPECT_EQ(Spawn_var(21), 255);
  // With the x margin at 300 both are below it; only player 2 is present now.
  Players_in_play_mask = 2;
  Spawn_margins_set(300, 10);
  EXPECT_EQ(Spawn_var(16), 255);
  EXPECT_EQ(Spawn_var(20), 255);  // y 20 is not below 10: neither
}

TEST_F(SpawnTest, ExpressionCodes) {
  struct Case {
    std::vector<uint8_t> codes;
    uint8_t value;
  } cases[] = {
      {{0x81, 0x02, 0x9A, 0xA0}, 255},  // group 1 (1 member) below 2
      {{0x81, 0x01, 0x9A, 0xA0}, 0},
      {{0x05, 0x05, 0x99, 0xA0}, 255},
      {{0x05, 0x04, 0x9B, 0xA0}, 0},
      {{0x05, 0x05, 0x9B, 0xA0}, 255},
      {{0x06, 0x05, 0x9C, 0xA0}, 255},
      {{0x05, 0x05, 0x9D, 0xA0}, 255},
      {{0x07, 0x00, 0x9E, 0xA0}, 0},
      {{0x07, 0x01, 0x9E, 0xA0}, 7},
      {{0x07, 0x00, 0x9F, 0xA0}, 7},
      {{0x07, 0x01, 0x9F, 0xA0}, 255},
      {{0x96, 0x7F, 0xA1, 0xA0}, 126},  // the sum wraps
      {{0x97, 0xA0}, 0},
      {{0x98, 0xA0}, 9},
      {{0x01, 0x02, 0xA0}, 2},
  };
  Spawn_group_counts[1] = 1;
  SPAWN_WORK w{};
  w.counter = 9;
  for (const Case& c : cases) {
    const uint8_t* end = nullptr;
    EXPECT_EQ(Spawn_expr(&w, c.codes.data(), &end), c.value);
    EXPECT_EQ(end, c.codes.data() + c.codes.size());
  }
  Spawn_group_counts[1] = 2;
  const uint8_t fewer[] = {0x81, 0x02, 0x9A, 0xA0};
  EXPECT_EQ(Spawn_expr(&w, fewer), 0);
}

TEST_F(SpawnTest, AnEndByteFirstRestartsEveryFrameAndSpawnsNothing) {
  table("end\n");
  start();
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(frame(), Ids{});
    EXPECT_EQ(controller()->resume, 2u);
  }
  // No table: the controller idles.
  Spawn_script_set(nullptr, 0);
  EXPECT_EQ(frame(), Ids{});
  EXPECT_EQ(controller()->resume, kNoResume);
  EXPECT_EQ(Object_Parent.step, Spawn_ctrl_step);
}

TEST_F(SpawnTest, AWaitOfThreeFramesGoesOnInTheFourth) {
  table("wait 0\nframes 3\nspawn id=1\nframes 0\n");
  start();
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(frame(), Ids{}) << f;
  EXPECT_EQ(frame(), Ids{1});
  for (int f = 0; f < 5; ++f) EXPECT_EQ(frame(), Ids{});  // a wait of 0 never ends
}

TEST_F(SpawnTest, UntilRetriesOrJumpsWhileFalseAndGoesOnAtOnceWhenTrue) {
  table(
      "wait 0\n"
      "again:\n"
      "spawn id=0x20\n"
      "until g3 1 >= jump=again\n"
      "until g4 1 >=\n"
      "spawn id=0x21\n"
      "frames 0\n");
  start();
  EXPECT_EQ(frame(), Ids{0x20});
  EXPECT_EQ(frame(), Ids{0x20});  // false: back to the spawn in the next frame
  TASK* member = Task_make_child(&Object_Parent, hits_test::enemyTask, 0, "member");
  member->spawnGroup = 3;
  EXPECT_EQ(frame(), Ids{0x20});  // true: on to the next until, which retries itself
  EXPECT_EQ(frame(), Ids{});
  member->spawnGroup = 4;
  EXPECT_EQ(frame(), Ids{0x21});  // true: the spawn in the same frame
}

TEST_F(SpawnTest, APickRunsOneOfItsEventsAndGoesOnAfterTheBlock) {
  table(
      "wait 0\n"
      "pick {\n"
      "  spawn id=0x20\n"
      "  spawn id=0x21\n"
      "  spawn id=0x22\n"
      "}\n"
      "spawn id=1\n"
      "frames 0\n");
  Ids seen;
  for (uint16_t seed = 1; seed <= 12; ++seed) {
    Rand_init(seed);
    start();
    const Ids ids = frame();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GE(ids[0], 0x20);
    EXPECT_LE(ids[0], 0x22);
    EXPECT_EQ(ids[1], 1);
    seen.push_back(ids[0]);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), 3);  // each is chosen sometimes
}

TEST_F(SpawnTest, IfGroupCenterAndMarginsInBlocks) {
  table(
      "wait 0\n"
      "if g0 0 == {\n"
      "  group {\n"
      "    spawn id=0x20\n"
      "    margins x=1 y=2\n"
      "    spawn id=0x21\n"
      "  }\n"
      "}\n"
      "if g0 1 == {\n"
      "  spawn id=0x22\n"
      "}\n"
      "frames 0\n");
  start();
  EXPECT_EQ(frame(), (Ids{0x20, 0x21}));
}

TEST_F(SpawnTest, TheCounterSaturatesUntilClearedAndCountsReinforcements) {
  std::string text = "wait 0\ngroup {\n";
  for (int i = 0; i < 300; ++i) text += "  count_up\n";
  text += "}\nuntil count true ==\ncount_clear\nuntil count 0 ==\nhoju {\n  frames 0\n}\nframes 0\n";
  table(text);
  start();
  frame();
  EXPECT_EQ(controller()->counter, 1);  // 255, cleared, then the reinforcement
  EXPECT_EQ(tasksNamed("Hoju_Task").size(), 1u);
}

TEST_F(SpawnTest, TheSeekStartsAtTheFirstChainEntryAtOrPastThePosition) {
  table(
      "opening\n"
      "  spawn id=1\n"
      "main\n"
      "  wait 0\n"
      "  spawn id=0x20\n"
      "  wait 200\n"
      "  spawn id=0x21\n"
      "  wait 400\n"
      "  spawn id=0x22\n"
      "  frames 0\n");
  struct Case {
    uint16_t position, progress;
    Ids first;
  } cases[] = {
      {0, 0, {1, 0x20}},         // from the start: the opening event too
      {1, 500, {0x21, 0x22}},    // the entry at 200
      {200, 500, {0x21, 0x22}},  // exactly at an entry
      {201, 500, {0x22}},        // the entry at 400
      {401, 500, {}},            // past every entry: the end entry
      {0xFFFF, 500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Game_Work.stageProgress = (c.progress) << 16;
    start(c.position);
    EXPECT_EQ(frame(), c.first);
  }
}

TEST_F(SpawnTest, ReinforcementsRunTheirSubScriptWhileTheirConditionHolds) {
  table(
      "wait 0\n"
      "hoju group=3 limit=300 a=\"g3 3 <\" b=\"g5 0 ==\" {\n"
      "  top:\n"
      "  spawn id=0x0C group=5 flags=0x03 x=8\n"
      "  frames 2\n"
      "  until false jump=top\n"
      "}\n"
      "frames 0\n");
  Camera_x = px(64);
  start();
  EXPECT_EQ(frame(), Ids{0x0C});  // made in the controller's step, run at once behind it
  const std::vector<TASK*> hoju = tasksNamed("Hoju_Task");
  ASSERT_EQ(hoju.size(), 1u);
  EXPECT_EQ(hoju[0]->spawnGroup, 3);
  EXPECT_TRUE(hits_test::logged("(commonly known as Hoju_Task"));
  EXPECT_EQ(tasksNamed("*(eidP + eid)")[0]->posLink->x, px(72));  // from the reinforcement's own position
  EXPECT_EQ(Spawn_work(hoju[0])->counter, 1);
  // Expression B turns false with the soldier alive in group 5: the task ends.
  EXPECT_EQ(frame(), Ids{});
  EXPECT_TRUE(tasksNamed("Hoju_Task").empty());
}

TEST_F(SpawnTest, ReinforcementsEndOnTheirLimitTheirConditionsTheirEndAndTheirParent) {
  struct Case {
    const char* what;
    const char* hoju;  // the reinforcement event
    void (*after)();   // what happens after the first frame
    int lived;         // frames at whose end it was alive
    bool tellsParent;
  } cases[] = {
      {"the position limit", "hoju limit=100 {\n  frames 0\n}\n", [] { Game_Work.stageProgress = (100) << 16; }, 1,
       false},
      {"expression A false", "hoju a=g6 {\n  frames 0\n}\n", [] {}, 0, false},
      {"expression B false", "hoju b=\"g7 0 ==\" {\n  frames 0\n}\n",
       [] { Task_make_child(&Object_Parent, hits_test::enemyTask, 0, "x")->spawnGroup = 7; }, 1, false},
      {"its end byte", "hoju {\n  frames 2\n}\n", [] {}, 2, true},
      {"a parent marked killed", "hoju {\n  frames 0\n}\n", [] { Object_Parent.drawFlags2 |= 0x80; }, 1, false},
      {"a parent no longer alive", "hoju {\n  frames 0\n}\n", [] { Task_static_kill(&Object_Parent); }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Task_init();
    Task_restart(&Head, hits_test::noStep);
    Game_Work.stageProgress = (0) << 16;
    table(std::string("wait 0\n") + c.hoju + "frames 0\n");
    start();
    int lived = 0;
    for (int f = 0; f < 6; ++f) {
      frame();
      if (f == 0) c.after();
      if (!tasksNamed("Hoju_Task").empty()) ++lived;
    }
    EXPECT_EQ(lived, c.lived);
    EXPECT_EQ((Object_Parent.message[0] & 0x80) != 0, c.tellsParent);
  }
}

TEST_F(SpawnTest, IdsWithoutTheirObjectSpawnAStandInThatSaysSoOnce) {
  table(
      "wait 0\n"
      "spawn id=0x33\n"
      "spawn id=0x33\n"
      "spawn id=0x02\n"
      "spawn id=0xE8\n"
      "frames 0\n");
  start();
  EXPECT_EQ(frame(), (Ids{0x33, 0x33, 0x02, 0xE8}));
  EXPECT_EQ(std::count(logLines().begin(), logLines().end(), "Enemy_Task_Table 0x33 not built\n"), 1);
  EXPECT_TRUE(tasksNamed("*(eidP + eid)").empty());  // all ended at once
  EXPECT_FALSE(hits_test::logged("Enemy_Task_Table 0x2 not built"));
  EXPECT_EQ(Enemy_id_of(hits_test::enemyTask), 0x01);
  EXPECT_EQ(Enemy_id_of(Spawn_nop_Task), 0x02);
  EXPECT_EQ(Enemy_id_of(Hoju_Task), kEnemyIds);
  EXPECT_EQ(Enemy_task_of(kEnemyIds), nullptr);
  EXPECT_NE(fatalOf([] { Enemy_task_register(kEnemyIds, hits_test::enemyTask); }), "");
}

// Until the bosses are built, each boss id clears the stage the frame it is
// made, and the stage flow's loop sees the stage's end.
TEST_F(SpawnTest, EachBossIdEndsItsStageAtOnce) {
  for (uint16_t id = kBossFirstEnemyId; id <= kBossLastEnemyId; ++id) {
    SCOPED_TRACE(id);
    Enemy_task_register(id, Boss_stand_in_Task);
    table("wait 0\nspawn id=0x0B\nframes 2\nspawn id=" + std::to_string(id) + "\nframes 0\n");
    Stage_flags = kStageActive;
    start();
    EXPECT_EQ(frame(), (Ids{0x0B}));
    frame();
    EXPECT_EQ(Stage_end(), 0);
    EXPECT_EQ(Play_active(), 255);
    EXPECT_EQ(frame(), (Ids{id}));
    EXPECT_EQ(Stage_end(), 255);
    EXPECT_EQ(Play_active(), 0);
    EXPECT_EQ(Task_alive(&Object_Parent), 0) << "the objects' parent ended";
    for (TASK* t : tasksNamed("*(eidP + eid)")) EXPECT_NE(t->objectId, id) << "the stand-in ended";
    Stage_flags = 0;
  }
}

TEST_F(SpawnTest, TheScrollScriptSpawnsThroughTheHookSlot) {
  table("wait 0\nframes 0\n");
  start();
  frame();
  const uint8_t record[] = {8, 12, 2, 0, 5, 0, 6, 0, 0x0D, 0, 0x34, 0x12};
  hook::Spawn_record_run(record);
  const std::vector<TASK*> made = tasksNamed("*(eidP + eid)");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->objectId, 0x0D);
  EXPECT_EQ(made[0]->spawnGroup, 2);
  EXPECT_EQ(made[0]->work[0], 0x34);
  EXPECT_EQ(controller()->counter, 1);
  // An id past the table makes nothing.
  const uint8_t far[] = {8, 10, 2, 0, 5, 0, 6, 0, 0xEB, 0};
  hook::Spawn_record_run(far);
  EXPECT_EQ(tasksNamed("*(eidP + eid)").size(), 1u);
}

}  // namespace

namespace {

// The stage flow's own objects of the event tables come with the world's
// registrations; the stage flow's calls of the world go to the world.
TEST(WorldHooks, TheStageFlowsEnemyIdsAndTheWorldsStageServicesAreRegistered) {
  Enemy_task_table_reset();
  Core_hooks_reset();
  World_hooks_install();
  EXPECT_EQ(Enemy_task_of(0xDB), Time_add_task);
  EXPECT_EQ(Enemy_task_of(0xDC), Bgm_fade_task);
  EXPECT_EQ(Enemy_task_of(0xDD), DEMO_NEXT_TASK);
  for (uint16_t id = kBossFirstEnemyId; id <= kBossLastEnemyId; ++id) EXPECT_EQ(Enemy_task_of(id), Boss_stand_in_Task);
  EXPECT_EQ(gCoreHooks.Hit_kill_all, Hit_kill_all);
  EXPECT_EQ(gCoreHooks.Ladder_frame, Ladder_frame);
  EXPECT_EQ(gCoreHooks.GeoObj_reset, GeoObj_reset);
  Enemy_task_table_reset();
  Core_hooks_reset();
}

}  // namespace

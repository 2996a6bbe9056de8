// Tests of the core's slots, empty and filled.
#include "game/core/hooks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/core/core_fixture.h"

namespace {

using core_test::CoreTest;
using core_test::logLines;

// Calls the hook:: wrappers first with their gCoreHooks slots empty, then with some slots filled
// by lambdas. The empty case is judged by return values, by out-parameters seeded with other
// values beforehand, and by the log; the filled case by values that depend on the arguments and by
// a call counter. The log is searched for whole entries, so a text must match to its final newline
// to count. The counts hold only if each test starts with a log free of earlier "not built" lines.
int countLines(const std::string& text) {
  return static_cast<int>(std::count(logLines().begin(), logLines().end(), text));
}

TEST_F(CoreTest, EmptySlotsGiveTheNeutralAnswerAndSayNotBuiltOnce) {
  // The position is away from the origin so that the default target point, 120 and -40, can be
  // told from the zeros x and y start with.
  TASK* victim = Task_make(&Object_Parent, core_test::noStep, 0, "victim");
  Pos_init(victim->posLink, nullptr, 120, -40);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(hook::Item_spray_make(victim, 0, 0, 0, 0), &DummyTask);
    EXPECT_EQ(hook::Popup_text("x16", 0, nullptr), &DummyTask);
    int32_t x = 0, y = 0;
    hook::Obj_target_point(victim, &x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, -40);
    EXPECT_EQ(hook::Player_gauge(1), 0);
    EXPECT_EQ(hook::Player_gauge_timer(0), 0);
    RIDE_STATUS status{};
    // Seeded with non-zero values: reading 0 afterwards proves that the empty slot's answer writes
    // these fields rather than leaving them alone.
    status.kind = 7, status.hp = 5;
    hook::Pchr_ride_status_get(0, &status);
    EXPECT_EQ(status.kind, 0);
    EXPECT_EQ(status.hp, 0);
    EXPECT_EQ(status.shells, -1);
    hook::GeoObj_release(victim);
    hook::Scene_reset_all();
    hook::Ranking_load();
    hook::Name_entry_clear();
    hook::MenuSprite_draw_frame();
    // The 9 must become 0 even though the call answers -1, so a caller that ignores the result
    // still reads a defined kind.
    uint8_t kind = 9;
    EXPECT_EQ(hook::Pchr_ride_kind_of(victim, &kind), -1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(hook::DigGeoEffect(), nullptr);
    EXPECT_EQ(hook::DigGeoEffect2(), nullptr);
    hook::Geo_maps_restore();
    hook::Player_gauge_add(0, 5);
    hook::Hit_reset();
    hook::Hit_frame();
    hook::Spawn_script_set(nullptr, 0);
    hook::Spawn_table_check(nullptr, 0, "eset_0101.bin");
    hook::Spawn_record_run(nullptr);
  }
  // After two rounds a count of 1 rules out both silence and a line per call. Item_spray_make is
  // logged under Item_Task, so a logged name can differ from the wrapper's.
  for (const char* name : {"Item_Task",
                           "Popup_text",
                           "Obj_target_point",
                           "Player_gauge",
                           "Player_gauge_timer",
                           "Pchr_ride_status_get",
                           "GeoObj_release",
                           "Scene_reset_all",
                           "Ranking_load",
                           "Name_entry_clear",
                           "MenuSprite_draw_frame",
                           "Pchr_ride_kind_of",
                           "DigGeoEffect",
                           "DigGeoEffect2",
                           "Geo_maps_restore",
                           "Player_gauge_add",
                           "Hit_reset",
                           "Hit_frame",
                           "Spawn_script_set",
                           "Spawn_table_check",
                           "Spawn_record_run"})
    EXPECT_EQ(countLines(std::string(name) + " not built\n"), 1) << name;
}

// What the system task and the stage flow ask of their neighbours: while a
// slot is empty the answer lets the flow run on (screens end, nobody plays,
// both players ready, nothing made) and the name is logged once.
TEST_F(CoreTest, EmptyFlowSlotsGiveTheirNeutralAnswersAndLogOnce) {
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(hook::Player_entry_idle(), 0);
    EXPECT_EQ(hook::Player_playing_mask(), 0);
    EXPECT_EQ(hook::Player_ready_check(1), 255);
    EXPECT_EQ(hook::Hud_word(), 0u);
    EXPECT_EQ(hook::Scene_exec(2), 0);
    EXPECT_FALSE(hook::Scene_exec_filled());
    EXPECT_EQ(hook::Play_mode(), 2u);
    EXPECT_EQ(hook::Pick_choice(0), 0);
    EXPECT_EQ(hook::STAGE_BONUS_TASK(), nullptr);
    EXPECT_EQ(hook::Player_control_Task(), nullptr);
    RIDE_STATUS status{};
    status.kind = 9;
    hook::Pchr_ride_kind_status(3, &status);
    EXPECT_EQ(status.kind, 0);
    hook::Hit_frame();
    hook::Spawn_script_set(nullptr, 0);
  }
  // Hit_frame and Spawn_script_set are also called in the test above; when both tests share a
  // process, a count of 1 here needs the logged-once state to start afresh for each test.
  for (const char* name : {"Player_entry_idle", "Player_playing_mask", "Player_ready_check", "Hud_word", "Scene_exec",
                           "Play_mode", "Pick_choice", "STAGE_BONUS_TASK", "Player_control_Task",
                           "Pchr_ride_kind_status", "Hit_frame", "Spawn_script_set"})
    EXPECT_EQ(countLines(std::string(name) + " not built\n"), 1) << name;
  // A task function slot left empty makes nothing.
  EXPECT_EQ(Task_make(&Object_Parent, hook::Demo01_Task(), 0, "Demo01_Task"), &DummyTask);
}

TEST_F(CoreTest, FilledSlotsAreCalled) {
  // Static, so the lambdas below can use it without a capture; it is zeroed by hand because a
  // static keeps its value if the test is repeated in one process.
  static int calls;
  calls = 0;
  // The result depends on n, which shows that the argument gets through: player 1 gives kind 1 + 3
  // = 4, and the gauge below gives 0x4001.
  gCoreHooks.Pchr_ride_status_get = [](int n, RIDE_STATUS* s) { s->kind = static_cast<uint8_t>(n + 3); };
  gCoreHooks.Player_gauge = [](int n) { return static_cast<uint16_t>(0x4000 + n); };
  gCoreHooks.Scene_reset_all = [] { ++calls; };
  gCoreHooks.Pchr_ride_kind_of = [](const TASK*, uint8_t* kind) {
    *kind = 24;
    return 0;
  };
  uint8_t kind = 0;
  EXPECT_EQ(hook::Pchr_ride_kind_of(&Stage_Task, &kind), 0);
  EXPECT_EQ(kind, 24);
  RIDE_STATUS status{};
  hook::Pchr_ride_status_get(1, &status);
  EXPECT_EQ(status.kind, 4);
  EXPECT_EQ(hook::Player_gauge(1), 0x4001);
  hook::Scene_reset_all();
  EXPECT_EQ(calls, 1);
  // A filled slot is called without the "not built" line.
  EXPECT_EQ(countLines("Scene_reset_all not built\n"), 0);
  // The system task's row runs the slot once the owner fills it.
  gCoreHooks.System_task = [](TASK*) { ++calls; };
  Task_init();
  Task_restart(&Head, core_test::noStep);
  runPass();
  // One call came from Scene_reset_all and one from the single pass, so the system task's slot ran
  // exactly once.
  EXPECT_EQ(calls, 2);
}

}  // namespace

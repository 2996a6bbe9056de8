// Tests of the stage flow's time, screen positions and demos.
#include "game/core/stage.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/overlay.h"
#include "game/core/textlayer.h"
#include "glue/kit_files.h"
#include "tests/game/core/stage_fixture.h"
#include "tests/game/core/world_fixture.h"

namespace {

using stage_test::areaOf;
using stage_test::gFakes;
using stage_test::StageTest;

bool called(const std::string& what) {
  return std::find(gFakes.calls.begin(), gFakes.calls.end(), what) != gFakes.calls.end();
}

TEST_F(StageTest, TimeTicksTwoSubCountsAFrameAndOneInTheLastAreas) {
  struct Case {
    uint16_t area, before, after;
  };
  const Case cases[] = {
      {0, 0x0001, 0x0000},  // the seconds were 00
      {0, 0x1000, 0x09FE},  // the sub-count wraps, 10 seconds become 09
      {0, 0x4580, 0x457E},
      {7, 0x4580, 0x457F},  // the last area of mission 2
      {23, 0x0000, 0x0000},
      // Half speed in the last area of each mission, and nowhere beside them.
      {3, 0x4580, 0x457F},
      {13, 0x4580, 0x457F},
      {17, 0x4580, 0x457F},
      {23, 0x4580, 0x457F},
      {22, 0x4580, 0x457E},
      {24, 0x4580, 0x457E},
  };
  Stage_flags = kStageTime;
  Player_mode[1] = 1;
  for (const Case& c : cases) {
    Game_Work.area = c.area;
    Stage_time = c.before;
    Time_tick();
    EXPECT_EQ(Stage_time, c.after) << std::hex << c.before << " in area " << std::dec << c.area;
  }
  // Nobody playing, or the time flag clear: the time stands.
  Stage_time = 0x3000;
  Player_mode[1] = 0;
  Time_tick();
  EXPECT_EQ(Stage_time, 0x3000);
  Player_mode[0] = 1;
  Stage_flags = 0;
  Time_tick();
  EXPECT_EQ(Stage_time, 0x3000);
  // The debug flags: unlimited time, or time zero at once.
  Stage_flags = kStageTime;
  Debug_flags = 1u << 20;
  Time_tick();
  EXPECT_EQ(Stage_time, 0x3000);
  Debug_flags = 1u << 21;
  Time_tick();
  EXPECT_EQ(Stage_time, 0);
}

// More time is never less: whole tens are added, saturated at 99 seconds,
// then capped at the preset.
TEST_F(StageTest, TimeAddSaturatesAtNinetyNineThenTakesThePreset) {
  struct Case {
    uint8_t credit;  // the time setting: presets 60, 70, 80, 90
    uint16_t before;
    uint16_t n;
    uint16_t after;
  };
  const Case cases[] = {
      {3, 0x4512, 30, 0x75FF},                            // 45 + 30
      {0, 0x4512, 30, 0x60FF},                            // the preset 60 is lower
      {3, 0x0512, 100, 0x90FF},                           // 99, then the preset 90
      {7, 0x0512, 110, 0x90FF}, {3, 0x0512, 9, 0x0512},   // no whole ten
      {3, 0x4512, 0, 0x4512},   {3, 0x5A00, 10, 0x70FF},  // a units digit above 9 is corrected first
  };
  for (const Case& c : cases) {
    Main_data[11] = c.credit;
    Stage_time = c.before;
    Time_add(c.n);
    EXPECT_EQ(Stage_time, c.after) << std::hex << c.before << " + " << std::dec << c.n;
  }
  Main_data[11] = 2;
  Time_reset();
  EXPECT_EQ(Stage_time, 0x80FF);
}

TEST_F(StageTest, ScreenPositionsTakeTheOtherPlayersWhenOneIsAbsent) {
  Camera_x = 100 << 16;
  Camera_y = 20 << 16;
  struct Case {
    bool p1, p2;
    int16_t x1, y1, x2, y2;
    uint16_t mask;
  };
  const Case cases[] = {
      {true, true, 50, 40, 200, 70, 0xFFFF},
      {false, true, 200, 70, 200, 70, 0x00FF},
      {true, false, 50, 40, 50, 40, 0xFF00},
      {false, false, 160, 128, 160, 128, 0},
  };
  for (const Case& c : cases) {
    for (int n = 0; n < 2; ++n) {
      if ((n == 0 ? c.p1 : c.p2))
        Task_restart(&Player_Tasks[n], core_test::noStep);
      else
        Task_static_kill(&Player_Tasks[n]);
      Player_Tasks[n].posLink = &Player_Tasks[n].pos;
      Pos_init(&Player_Tasks[n].pos, nullptr, n ? 300 : 150, n ? 90 : 60);
    }
    Players_in_play_update();
    int16_t x1, y1, x2, y2;
    uint16_t mask;
    Player_screen_pos(&x1, &y1, &x2, &y2, &mask);
    EXPECT_EQ((std::array<int, 5>{x1, y1, x2, y2, mask}), (std::array<int, 5>{c.x1, c.y1, c.x2, c.y2, c.mask}))
        << c.p1 << c.p2;
  }
  // A struck player is not in play.
  Task_restart(&Player_Tasks[0], core_test::noStep);
  Player_Tasks[0].drawFlags2 = 0x80;
  Players_in_play_update();
  EXPECT_EQ(Players_in_play(), 0);
  Camera_x = Camera_y = 0;
}

TEST_F(StageTest, DemoNextTaskActsInItsSecondFrameAndMovesAtLeastOneArea) {
  Task_restart(&Stage_Task, core_test::noStep);
  Stage_work()->areaNumber = 2;
  Game_Work.area = 16;
  Stage_flags = kStageTime | kStageEntryWithPlayers | kStageActive;
  TASK* next = Task_make(&Object_Parent, DEMO_NEXT_TASK, 0, "DEMO_NEXT_TASK");
  int16_t* params = Task_work<int16_t>(next);
  params[0] = 0;  // delay
  params[1] = 0;  // area step: at least one
  runPass();
  EXPECT_EQ(Area_to_enter, 0) << "the first frame only counts";
  EXPECT_TRUE(Task_alive(next));
  runPass();
  EXPECT_EQ(Area_to_enter, 3);
  EXPECT_EQ(Route_branch, 1);
  EXPECT_EQ(Stage_flags, kStageActive) << "play stopped";
  EXPECT_EQ(Wipe_center_x, 160);
  EXPECT_EQ(Wipe_center_y, 128);
  EXPECT_EQ(Task_free_count, kTaskPoolSize);
  // The other two tasks act at once.
  Stage_time = 0x2000;
  Main_data[11] = 3;
  Task_work<int16_t>(Task_make(&Object_Parent, Time_add_task, 0, "Time_add_task"))[0] = 25;
  Current_music = 4;
  Task_work<int16_t>(Task_make(&Object_Parent, Bgm_fade_task, 0, "Bgm_fade_task"))[0] = 2;
  runPass();
  EXPECT_EQ(Stage_time, 0x40FF);
  EXPECT_EQ(Current_music, 0xFFFF);
  EXPECT_EQ(Task_free_count, kTaskPoolSize);
  EXPECT_EQ(Stage_enemy_tasks[2].id, 0xDD);
  EXPECT_EQ(Stage_enemy_tasks[2].function, DEMO_NEXT_TASK);
}

TEST_F(StageTest, StageSelectionAndTheContinueDigits) {
  Stage_set(14);
  EXPECT_EQ(Stage_to_play, 0);
  Stage_set(13);
  EXPECT_EQ(Stage_to_play, 13);
  EXPECT_EQ(Area_to_enter, 0);
  stage(2, 0, {areaOf(0, 3, 1, 2, 0, "2-01:ONE"), areaOf(3, 3, 2, 2, 1, "2-02:TWO")});
  EXPECT_EQ(Stage_area_count(2), 2);
  EXPECT_STREQ(Stage_area_label(2, 1), "2-02:TWO");
  EXPECT_STREQ(Stage_area_label(2, 9), "2-02:TWO") << "past the list: the last";
  EXPECT_STREQ(Stage_area_label(3, 0), "0-01:TEST") << "a record the test left: the fixture's plain area";
  // The seconds are the entry timer's plain count (20 at its start), not
  // packed decimal.
  struct Case {
    uint8_t seconds;
    std::vector<std::pair<int, int>> digits;  // cell, x
  };
  const Case cases[] = {
      {20, {{199, -24}, {207, 24}}},
      {15, {{198, -16}, {202, 24}}},
      {10, {{198, -16}, {207, 24}}},
      {9, {{206, 0}}},
      {0, {{207, 0}}},
  };
  for (const Case& c : cases) {
    CONTINUE_DIGIT d[2];
    const int n = Continue_digits(c.seconds, d);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < n; ++i) got.push_back({d[i].cell, d[i].x});
    EXPECT_EQ(got, c.digits) << int(c.seconds);
  }
}

// ---- the road ----

class StageRoadTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    Current_game_mode = kModeGame;
    gFakes.playingMask = 1;
    Task_restart(&Player_Tasks[0], core_test::noStep);
  }
  static void startStage(int n, int areaNumber = 0) {
    Stage_set(n);
    Stage_next_set(areaNumber);
    Task_restart(&Stage_Task, Stage_task_start);
  }
  static bool playing() { return Stage_Task.step == Stage_play; }
};

TEST_F(StageRoadTest, AnAreaLoadsInOrderAndPlaysAfterItsReveal) {
  // Scroll script 0 puts the camera on a level route of 1,056 pixels.
  tables_ = {{"Route_Table", "1057 0 5 0 0"}, {"Scroll_Script_Table", "0 0 0 1  0xFFFF"}};
  STAGE_AREA a = areaOf(1, 0, 0, 3, 0);
  a.scrollScript = 0;
  a.startPosition = 100;
  stage(0, 0, {a});
  startStage(0);
  runPass();
  EXPECT_EQ(Stage_Task.step != Stage_setup, true);
  // Close kind 1: sixteen frames of fade before the set-up.
  EXPECT_EQ(framesUntil([] { return Area_to_enter == 255; }), 16);
  ASSERT_EQ(framesUntil(playing), 6) << "the set-up, the overwrite stream's frame and the load signals (player 1's "
                                        "bank already in: a frame for its row), the start, the reveal";
  // The overwrite images came before the page file, whose header the stage
  // load read; the scroll stands at the area's start on its script's route.
  const std::vector<std::string>& log = kz6test::logLines();
  const auto at = [&log](const std::string& line) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(line) == 0; }) - log.begin();
  };
  const auto end = static_cast<ptrdiff_t>(log.size());
  EXPECT_LT(at("ADXF_LoadPartitionNw : KZ6_MAPWRI.afs as id 1"), at("ADXF_LoadPartitionNw : KZ6_0101.afs as id 0"));
  EXPECT_LT(at("ADXF_LoadPartitionNw : KZ6_0101.afs as id 0"), at("gsFsOpen : KZ6_0101.afs"));
  EXPECT_LT(at("gsFsOpen : KZ6_0101.afs"), end);
  EXPECT_EQ(Stage_progress(), 100);
  EXPECT_EQ(Scroll_state.scriptStop, 1056);
  EXPECT_EQ(Camera_ix(), 100);
  EXPECT_EQ(Current_music, 3);
  EXPECT_TRUE(called("Go_mark_make"));
  EXPECT_TRUE(called("Spawn_script_set 100")) << "the spawn script starts where the area does";
  EXPECT_EQ(Area_started, 1);
  EXPECT_EQ(Stage_flags, kStageEntry | kStageActive | kStageEntryWithPlayers | kStageTime | kStageRunning);
  EXPECT_EQ(gFakes.hud, 255u);
  EXPECT_EQ(Stage_time, 0x80FF);
  EXPECT_EQ(Players_allowed, 3);
  EXPECT_EQ(adxfSyncReads, 0u);
}

// Close and reveal kinds 3-5 need their wipes; without them the transition
// completes at once, logged.
TEST_F(StageRoadTest, WipesThatCannotBeMadeCompleteAtOnce) {
  // The area's first point, at (30, 6) of the map frame.
  tables_ = {{"Route_Point_Table", "30 6 0 0 0 0"}};
  STAGE_AREA a = areaOf(3, 5, 0, 0, 0);
  a.routePoint = 0;
  stage(0, 0, {a});
  Map_frame.x = 40 << 16;
  Map_frame.y = 8 << 16;
  // No record is left for the wipes (nor the load tasks).
  Task_restart(&Entry_Tasks[0], core_test::noStep);
  while (Task_make(&Entry_Tasks[0], core_test::noStep, 0, "filler") != &DummyTask) {
  }
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  EXPECT_TRUE(kz6test::logged("WIPE_L_SET_TASK not made: the transition completes at once"));
  EXPECT_TRUE(kz6test::logged("ROUND_WIPE_IN_TASK not made"));
  EXPECT_EQ(Wipe_center_x, 70) << "the route point plus the map frame";
  EXPECT_EQ(Wipe_center_y, 14);
  Map_frame = TASK_POS{};
}

TEST_F(StageRoadTest, EndMarkersEndTheStageTask) {
  for (uint8_t reveal : {6, 7}) {
    stage(6, 1, {areaOf(0, 3, 0, 0, 0), areaOf(0, reveal, 0, 0, 0, "DEMO1 END")});
    startStage(6, 1);
    ASSERT_GE(framesUntil([] { return !Task_alive(&Stage_Task); }, 10), 0) << int(reveal);
    EXPECT_EQ(Fix_cells[5], reveal == 6 ? 0x7000 : 0xFF) << "the game's end clears the text after the close";
  }
}

TEST_F(StageRoadTest, AnAreaChangeWaitsForReadyPlayersAndThePendingMusicItsDelay) {
  stage(0, 0, {areaOf(0, 0, 0, 3, 0), areaOf(0, 0, 0, 4, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  Bgm_change(6, 4, 2);
  EXPECT_EQ(Current_music, 0xFFFF);
  frames(2);
  EXPECT_EQ(Pending_music, 6) << "two frames of delay";
  frames(1);
  EXPECT_EQ(Current_music, 6);
  EXPECT_EQ(Pending_music, 0);
  gFakes.ready = 0;
  Area_to_enter = 1;
  frames(3);
  EXPECT_TRUE(playing()) << "a player is not ready";
  gFakes.ready = 255;
  ASSERT_GE(framesUntil([] { return Stage_work()->areaNumber == 1 && playing(); }, 10), 0);
  EXPECT_EQ(Current_music, 4);
}

// Dug cells belong to the stage: its first area has the cell maps whole
// again, a later area keeps what was dug.
TEST_F(StageRoadTest, DugCellsComeBackAtAStagesFirstAreaOnly) {
  stage(0, 0, {areaOf(0, 0, 0, 0, 0), areaOf(0, 0, 0, 0, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  const auto restores = [] { return std::count(gFakes.calls.begin(), gFakes.calls.end(), "Geo_maps_restore"); };
  EXPECT_EQ(restores(), 1);
  Area_to_enter = 1;
  ASSERT_GE(framesUntil([] { return Stage_work()->areaNumber == 1 && playing(); }, 10), 0);
  EXPECT_EQ(restores(), 1) << "the second area";
}

TEST_F(StageRoadTest, AClearedStageGoesThroughBonusAndBannerToTheNextStage) {
  struct Case {
    uint8_t stage;
    uint32_t playMode;
    uint8_t nextStage, nextArea;
  };
  const Case cases[] = {{0, 2, 1, 0}, {3, 1, 4, 6}, {3, 2, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    for (int s : {0, 1, 3, 4}) {
      std::vector<STAGE_AREA> areas(8, areaOf(0, 0, 0, 0, 0));
      stage(s, 0, areas);
    }
    gFakes.playMode = c.playMode;
    static int bonusFrames;
    bonusFrames = 0;
    gCoreHooks.STAGE_BONUS_TASK = [](TASK* task) {
      if (++bonusFrames == 5) {
        task->parent->message[0] = 1;
        Task_exit(task);
      }
    };
    startStage(c.stage);
    ASSERT_GE(framesUntil(playing, 10), 0);
    Stage_end_set();
    frames(1);
    EXPECT_EQ(Stage_Task.step == Stage_play, false) << "the clear begins";
    EXPECT_EQ(Players_allowed, 0);
    const int frames = framesUntil([&] { return Stage_work()->stage == c.nextStage && playing(); }, 400);
    ASSERT_GE(frames, 0);
    EXPECT_EQ(bonusFrames, 5);
    EXPECT_GT(frames, 30 + 5 + 160 + 48);
    EXPECT_EQ(Stage_work()->areaNumber, c.nextArea);
    EXPECT_EQ(Stage_end(), 0);
  }
}

TEST_F(StageRoadTest, TimeOverStrikesThePlayersAndPlayGoesOnOnceTheyRecover) {
  stage(0, 0, {areaOf(0, 0, 0, 0, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  static int strikes;
  strikes = 0;
  gCoreHooks.Player_time_up_both = [] {
    ++strikes;
    Player_Tasks[0].drawFlags2 |= 0x80;
  };
  Stage_time = 0;
  frames(1);
  EXPECT_EQ(strikes, 1);
  frames(120);
  EXPECT_FALSE(playing()) << "a struck player holds it";
  Player_Tasks[0].drawFlags2 = 0;
  frames(1);
  EXPECT_TRUE(playing());
  EXPECT_EQ(Stage_time, 0x80FF);
}

TEST_F(StageRoadTest, TimeOverWaitsItsNinetyFrames) {
  stage(0, 0, {areaOf(0, 0, 0, 0, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  Stage_time = 0;
  frames(1);
  EXPECT_EQ(framesUntil(playing, 200), 91);
}

TEST_F(StageRoadTest, NobodyLeftAndIdleEntriesEndTheGame) {
  stage(0, 0, {areaOf(0, 0, 0, 0, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  frames(10);
  EXPECT_TRUE(Task_alive(&Stage_Task)) << "the entry controllers are not idle";
  gFakes.entryIdle = 255;
  const int frames = framesUntil([] { return !Task_alive(&Stage_Task); }, 100);
  EXPECT_EQ(frames, 1 + 32 + 32);
  EXPECT_EQ(adxfSyncReads, 1u);
  EXPECT_EQ(gFakes.hud, 0u);
}

// While an entry timer runs and nobody plays, the stage task draws the
// continue countdown and beeps each new second.
TEST_F(StageRoadTest, TheContinueCountdownFollowsTheEntryTimer) {
  stage(0, 0, {areaOf(0, 0, 0, 0, 0)});
  startStage(0);
  ASSERT_GE(framesUntil(playing, 10), 0);
  Sys_work()->entrySide = 0;
  Sys_work()->entryTimer[0] = 0x0F20;  // 15 seconds left
  frames(1);
  EXPECT_EQ(Stage_work()->continueSeconds, 15);
  EXPECT_EQ(Stage_Task.zoomByteX, 255) << "the caption's zoom after the digits";
  Player_mode[0] = 1;
  frames(1);
  EXPECT_EQ(Stage_work()->continueSeconds, 255);
}

}  // namespace

namespace {

using world_test::DiscWorldTest;

// The area's event table comes from its file into the stage's buffer, only
// when its number changes; number 0 keeps the last one; a table too large for
// the buffer stops the game.
TEST_F(DiscWorldTest, EventTablesLoadOnlyWhenTheirNumberChanges) {
  std::vector<uint8_t> table(100);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i + 1);
  disc.addFile("eset_0101.bin", table);
  disc.addFile("eset_0102.bin", std::vector<uint8_t>(8193, 7));
  world([&] {
    Task_init();
    Stage_state_reset();
    Bg_stream_state = Obj_stream_state = kStreamIdle;
    static std::vector<const uint8_t*> tables;
    tables.clear();
    gCoreHooks.Spawn_script_set = [](const uint8_t* t, uint16_t) { tables.push_back(t); };
    static uint32_t checked;
    checked = 0;
    gCoreHooks.Spawn_table_check = [](const uint8_t*, uint32_t size, const char*) { checked = size; };
    auto start = [](uint16_t number) {
      Stage_work()->area = areaOf(0, 0, number, 0, 0);
      Stage_start(&Stage_Task);
    };
    Eset_buffer[200] = 0x55;  // left from before: cleared by the load
    start(1);
    EXPECT_EQ(Loaded_eset, 1);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), Eset_buffer));
    EXPECT_EQ(Eset_buffer[200], 0);
    EXPECT_EQ(checked, table.size()) << "the check walks the table's own bytes";
    start(0);
    start(1);
    EXPECT_EQ(shell_test::countLogged("gsFsOpen : eset_0101.bin"), 1) << "read once";
    EXPECT_EQ(tables, (std::vector<const uint8_t*>{Eset_buffer, Eset_buffer, Eset_buffer}));
    EXPECT_EQ(GdFree(), 0) << "the load's buffer went back";

    struct Stopped {};
    Error_screen_frame_hook = [] { throw Stopped{}; };
    EXPECT_THROW(start(2), Stopped);
    Error_screen_frame_hook = nullptr;
    EXPECT_EQ(shell_test::countLogged("ETBL BUFFER OVER"), 1);
    GdFree();
  });
}

}  // namespace

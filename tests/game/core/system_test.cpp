// Tests of the system task: countdowns, captions, entry timers and the attract road.
#include "game/core/system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/input.h"
#include "glue/shell_state.h"
#include "tests/game/core/stage_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

using stage_test::gFakes;
using stage_test::StageTest;

// The system task's own record, started by the frame as in a world.
void startSystem(uint8_t mode) {
  Current_game_mode = mode;
  Task_restart(&System_Task, Sys_start);
}

TEST_F(StageTest, TheCountdownTakesAPackedSecondEveryThirtyTwoFrames) {
  struct Case {
    uint16_t start;
    int frames;
    uint16_t after;
  };
  const Case cases[] = {
      {0x0100, 1, 0x00F8},   // one second: the sub-count wraps at once
      {0x0100, 32, 0},       // and the countdown stops when it wraps again
      {0x1000, 1, 0x09F8},   // ten seconds become nine
      {0x0010, 2, 0x0000},   // below one second: stopped at the wrap
      {0x3050, 10, 0x3000},  // the sub-count alone
  };
  for (const Case& c : cases) {
    Task_restart(&System_Task, Sys_frame);
    Sys_work()->countdown = c.start;
    frames(c.frames);
    EXPECT_EQ(Countdown_get(), c.after) << std::hex << c.start << " after " << std::dec << c.frames;
  }
  Sys_work()->countdown = 0x0500;
  Countdown_hold();
  frames(40);
  EXPECT_EQ(Countdown_get(), 0x0500) << "held";
  EXPECT_EQ(Countdown_held(), 255);
  Countdown_release();
  Sys_work()->countdownPreset = 0x09FF;
  Countdown_restart();
  EXPECT_EQ(Countdown_get(), 0x09FF);
}

TEST_F(StageTest, CaptionsBlinkFiftySevenFramesInEightyFiveAndRestartWithNewCredits) {
  Task_restart(&System_Task, Sys_frame);
  int visible = 0;
  for (int i = 0; i < 85 * 3; ++i) {
    runPass();
    if (Blink_visible()) ++visible;
  }
  EXPECT_EQ(visible, 57 * 3);
  // Playing scenes blink twice as fast.
  Scene_kind = 99;
  const uint8_t phase = Sys_work()->blinkPhase;
  runPass();
  EXPECT_EQ(static_cast<uint8_t>(Sys_work()->blinkPhase - phase), 6);
  // A new credit shows the captions at once.
  Sys_work()->blinkPhase = 200;
  Sys_work()->creditValue = static_cast<uint16_t>(Credit_bytes_get() + 1);
  runPass();
  EXPECT_EQ(Sys_work()->blinkPhase, 6);
}

TEST_F(StageTest, EntryTimersRunWhileTheHudShowsAndHandTheSideOver) {
  Task_restart(&System_Task, Sys_frame);
  Entry_timer_clear();
  Players_allowed = 3;
  Entry_timer_start(1);
  EXPECT_EQ(Sys_work()->entrySide, 1);
  EXPECT_EQ(Entry_timer_get(255), 5375);
  Sys_work()->entryTimer[1] = 100;
  Entry_timer_start(1);  // timer 2 running: the side stays, the timer restarts
  EXPECT_EQ(Sys_work()->entrySide, 1);
  EXPECT_EQ(Sys_work()->entryTimer[1], 5375);
  runPass();
  EXPECT_EQ(Sys_work()->entryTimer[1], 5375) << "no HUD, no count";
  gFakes.hud = 255;
  runPass();
  EXPECT_EQ(Sys_work()->entryTimer[1], 5367);
  // With player 1's timer running too, the side goes to player 1 when timer 2
  // runs out.
  Sys_work()->entryTimer[0] = 5375;
  Sys_work()->entryTimer[1] = 8;
  runPass();
  EXPECT_EQ(Sys_work()->entrySide, 0);
  EXPECT_EQ(Entry_timer_get(255), 5375 - 8);
  // Starting a stopped timer makes its player the side.
  Sys_work()->entryTimer[0] = 0;
  Entry_timer_start(0);
  EXPECT_EQ(Sys_work()->entrySide, 0);
  Sys_work()->entryTimer[0] = 5375 - 16;
  Entry_timer_skip(255);
  EXPECT_EQ(Entry_timer_get(0), (5375 - 16) & 0xFF00);
  // A player not allowed keeps its timer.
  Players_allowed = 2;
  runPass();
  EXPECT_EQ(Entry_timer_get(0), (5375 - 16) & 0xFF00);
  Sys_work()->entryTimer[0] = 0;
  runPass();
  EXPECT_EQ(Sys_work()->entrySide, 255) << "both at 0";
}

TEST_F(StageTest, WorldClearLeavesHeadAndTheSystemTask) {
  for (TASK* t : {&Entry_Tasks[0], &Stage_Task, &Object_Parent, &Player_Tasks[1]}) {
    Task_restart(t, core_test::noStep);
    Task_make(t, core_test::noStep, 0, "child");
  }
  Task_make(&System_Task, core_test::noStep, 0, "system's child");
  World_clear(&System_Task);
  EXPECT_EQ(core_test::ringFromHead().size(), size_t{kStaticTasks});
  EXPECT_EQ(Task_free_count, kTaskPoolSize);
  for (TASK* t : {&Entry_Tasks[0], &Stage_Task, &Object_Parent, &Player_Tasks[1]}) EXPECT_FALSE(Task_alive(t));
  EXPECT_TRUE(Task_alive(&System_Task));
  EXPECT_EQ(core_test::ringFault(), "");
}

// The attract road against a scripted sequencer: the title runs, the demo
// stage plays until its input ends, the next scene runs, the title again.
TEST_F(StageTest, TheAttractRoadAlternatesTitleDemoAndScenes) {
  ASSERT_EQ(kz6test::ProgDataFixture{}.install(), "") << "the demo streams";
  stage(7, 1, {stage_test::areaOf(0, 0, 0, 0, 10), stage_test::areaOf(3, 6, 0, 0, 0, "DEMO2 END")});
  std::vector<std::pair<int, int>> asked;  // (query, step)
  int titleFrames = 0;
  scenes([&](uint8_t q) {
    if (asked.empty() || asked.back() != std::make_pair(int(q), int(Scene_step))) asked.push_back({q, Scene_step});
    if (q == 0) return ++titleFrames % 5 ? 255 : 0;
    return 0;
  });
  startSystem(kModeAttract);
  EXPECT_EQ(framesUntil([&] { return Task_alive(&Stage_Task) != 0; }), 5) << "five title frames";
  EXPECT_EQ(Stage_to_play, 7) << "play mode 2: the second demo";
  EXPECT_EQ(Demo_state, 1);
  frames(30);
  EXPECT_EQ(Scene_step, 9) << "the demo plays on";
  EXPECT_EQ(Stage_Task.step, Stage_play);
  Demo_state = 2;  // its input has run out
  frames(1);
  EXPECT_EQ(Scene_step, 10);
  EXPECT_FALSE(Task_alive(&Stage_Task));
  frames(1);
  EXPECT_EQ(Scene_step, 9);
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], std::make_pair(0, 9));
  EXPECT_EQ(asked[1], std::make_pair(1, 10));
  EXPECT_EQ(asked[2], std::make_pair(0, 9));
}

// The game road: title (START), select, the first stage's load, play, the
// closing scenes and the mode machine.
TEST_F(StageTest, TheGameRoadLoadsDuringSelectPlaysAndHandsBackAfterTheScenes) {
  stage(0, 0, {stage_test::areaOf(0, 0, 0, 2, 0)});
  int selectFrames = 0;
  scenes([&](uint8_t q) -> int32_t {
    switch (q) {
      case 2: return 255;  // the title waits for START
      case 3: return ++selectFrames < 4 ? 255 : 0;
      default: return 0;
    }
  });
  gCoreHooks.Pick_choice = [](int n) { return static_cast<uint8_t>(n == 0 ? 3 : 0); };
  gCoreHooks.Character_pick_free = [](int n, uint8_t start) {
    gFakes.calls.push_back("pick " + std::to_string(n) + " " + std::to_string(start));
  };
  startSystem(kModeGame);
  frames(3);
  EXPECT_EQ(Scene_step, 2);
  EXPECT_EQ(System_Task.step, Sys_game_scene);
  Play_phase = 2;
  frames(1);
  EXPECT_EQ(Scene_step, 3);
  ASSERT_GE(framesUntil([] { return Task_alive(&Stage_Task) != 0; }), 0);
  EXPECT_EQ(std::count(gFakes.calls.begin(), gFakes.calls.end(), "pick 0 2"), 1) << "choice 3: character index 2";
  EXPECT_EQ(std::count_if(gFakes.calls.begin(), gFakes.calls.end(), [](auto& c) { return c.starts_with("pick"); }), 1);
  EXPECT_EQ(Sys_work()->countdownPreset, 0x09FF);
  EXPECT_EQ(Sys_work()->countdownHold, -1);
  // Nobody plays, so the stage task never ends by itself: end it.
  frames(5);
  Task_static_kill(&Stage_Task);
  frames(1);
  EXPECT_EQ(Scene_step, 5);
  EXPECT_EQ(Current_game_mode, kModeAttract);
  EXPECT_EQ(Play_phase, 1);
  ASSERT_GE(framesUntil([] { return World_running == 0; }), 0) << "the after-play load ends in Game_mode";
}

TEST_F(StageTest, WithoutTheScreensTheSystemTaskKeepsTheirSceneCode) {
  stage(0, 0, {stage_test::areaOf(0, 0, 0, 0, 0)});
  Sys_test_stage_request(0, 0);
  startSystem(kModeGame);
  frames(3);
  EXPECT_TRUE(Task_alive(&Stage_Task));
  EXPECT_EQ(Scene_kind, 99);
  EXPECT_EQ(Play_phase, 2);
  EXPECT_EQ(kz6test::timesLogged("Sys_test_stage : stage 0 area 0"), 1);
  Task_static_kill(&Stage_Task);
  frames(1);
  EXPECT_EQ(Scene_kind, 5);
  EXPECT_EQ(Load_done, -1) << "the after-play load runs";
}

// The title the test stage skips is where the game's input begins and player 1
// starts: the stage run reads the pads and has player 1 in from its first frame.
TEST_F(StageTest, TheTestStageReadsThePadsWithPlayerOneIn) {
  stage(0, 0, {stage_test::areaOf(0, 0, 0, 0, 0)});
  inputSyncBypass = 1;
  Sys_test_stage_request(0, 0);
  startSystem(kModeGame);
  frames(3);
  Start_requests_close();
  EXPECT_EQ(inputSyncBypass, 0);
  EXPECT_EQ(Player_mode[0], 1);
  EXPECT_EQ(Player_mode[1], 0);
  EXPECT_EQ(kz6test::timesLogged("Play_mode_set not built"), 0) << "no play mode asked for, none set";
  Task_static_kill(&Stage_Task);
}

// The last stage's end goes on to the all-over screen with no mode change on
// the way, so its tally still finds the players' mode bytes while it runs.
TEST_F(StageTest, TheLastStagesEndGoesToTheAllOverScreenKeepingThePlayersModes) {
  stage(0, 0, {stage_test::areaOf(0, 0, 0, 0, 0)});
  Sys_test_stage_request(0, 0);
  startSystem(kModeGame);
  frames(3);
  Start_requests_close();
  ASSERT_EQ(Player_mode[0], 1);
  // The closing scenes (the all-over screen and its tally) run on.
  scenes([](uint8_t q) -> int32_t { return q == 4 ? 255 : 0; });
  Final_demo_flag = 1;
  Task_static_kill(&Stage_Task);
  frames(5);
  EXPECT_EQ(Scene_step, 18);
  EXPECT_EQ(Final_demo_flag, 0);
  EXPECT_EQ(System_Task.step, Sys_over_scene);
  EXPECT_EQ(Current_game_mode, kModeGame) << "no mode change";
  EXPECT_EQ(Player_mode[0], 1);
}

// The mode change before the test stage has switched the play mode over; a
// requested mode stands in for the mode select the run skips.
TEST_F(StageTest, TheTestStageTakesTheRequestedPlayMode) {
  stage(0, 0, {stage_test::areaOf(0, 0, 0, 0, 0)});
  gFakes.playMode = 1;
  gCoreHooks.Play_mode_set = [](uint32_t mode) { gFakes.playMode = mode; };
  Sys_test_stage_request(0, 0, 2);
  startSystem(kModeGame);
  frames(3);
  EXPECT_TRUE(Task_alive(&Stage_Task));
  EXPECT_EQ(gFakes.playMode, 2u);
  Task_static_kill(&Stage_Task);
}

}  // namespace

namespace {

// With the screens' slots empty the attract road is title, demo stage 7
// until its input ends, title again; nothing it makes is left behind.
TEST_F(StageTest, TheAttractRoadWithoutScreensLeavesNoTaskBehind) {
  demos_ = kLongDemos;
  stage(7, 1, {stage_test::areaOf(3, 3, 0, 0, 10), stage_test::areaOf(3, 6, 0, 0, 0, "DEMO2 END")});
  const AttractRun r = attractRoad(20000);
  // Each demo plays about 1,300 frames of its area.
  ASSERT_GE(r.freeAtTitle.size(), 10u);
  for (size_t i = 0; i < r.freeAtTitle.size(); ++i)
    EXPECT_EQ(r.freeAtTitle[i], r.freeAtTitle.front()) << "return " << i;
  EXPECT_GT(r.playFrames, 10 * 1250) << "the demo stage plays its input";
  EXPECT_EQ(Game_Work.area, 10) << "stage 7's first area";
}

}  // namespace

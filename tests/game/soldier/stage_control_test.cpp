// The stage control objects: the setting objects' writes as the camera, the
// scroll, the route points and the spawn groups give them back; the GO sign's
// rules; the exits.
#include "game/soldier/stage_control.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "game/common/le.h"
#include "game/common/wrap.h"
#include "game/core/background.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/route_point.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/objdata.h"
#include "game/player/player_grab.h"
#include "game/player/player_pad.h"
#include "game/soldier/soldier_hooks.h"
#include "game/world/debug_spawn.h"
#include "game/world/spawn.h"
#include "game/world/world_links.h"
#include "tests/game/soldier/stage_objects_fixture.h"
#include "tests/support/logtap.h"

namespace {

using namespace soldier;

using stage_objects_test::kNodFrames;
using stage_objects_test::kSignFrames;
using StageControlTest = stage_objects_test::StageObjectsTest;

TEST_F(StageControlTest, EachSettingObjectsWritesReadBackThroughTheCore) {
  struct Case {
    const char* what;
    uint16_t id;
    std::initializer_list<int16_t> words;
    std::vector<int32_t> expect;
    std::vector<int32_t> (*read)();
  };
  const Case cases[] = {
      {"follow centre",
       0xd4,
       {200, 90, 12, 6},
       {200, 90, 12, 6},
       [] {
         const SCROLL_STATE& s = Scroll_state;
         return std::vector<int32_t>{s.scriptCentreX, s.scriptCentreY, s.scriptDeadZoneX, s.scriptDeadZoneY};
       }},
      {"route offset", 0xd5, {-24}, {-24}, [] { return std::vector<int32_t>{Scroll_state.band}; }},
      {"scroll stop",
       0xd6,
       {500, 120, 1, 10, 20, 30, 40, 0, 0, 0, 7},
       {380, 500, 500, 1, 7},
       [] {
         const SCROLL_STOP_RELEASE& r = Scroll_stop_release;
         return std::vector<int32_t>{Scroll_state.externalBackStop, Scroll_state.externalForwardStop, r.chainThreshold,
                                     r.record[0], r.record[8]};
       }},
      {"scroll stop, none",
       0xd6,
       {-3, 16},
       {0x7fff - 16, 0x7fff, 0x7fff, 0, 0},
       [] {
         const SCROLL_STOP_RELEASE& r = Scroll_stop_release;
         return std::vector<int32_t>{Scroll_state.externalBackStop, Scroll_state.externalForwardStop, r.chainThreshold,
                                     r.record[0], r.record[8]};
       }},
      {"camera speeds",
       0xd7,
       {512, -1},
       {0x20000, kCameraMaxSpeed},
       [] {
         return std::vector<int32_t>{Scroll_state.maxSpeedX, Scroll_state.maxSpeedY};
       }},
      {"pit line", 0xe3, {-32}, {-32 + 40}, [] { return std::vector<int32_t>{Pit_line_get()}; }},
      {"arrival point",
       0xd2,
       {0, 0, 2, 40, 50, 2, 8, -4, 12},
       {2, 40, 50, 2, 8, -4, 12},
       [] {
         const uint8_t* row = Route_point_row();
         const RoutePoint p = Route_point_read(row + 6);
         return std::vector<int32_t>{Le_u16(row + 4), p.x, p.y, p.flags, p.moveX, p.moveY, p.kind};
       }},
      {"spawn counts",
       0xd3,
       {},
       {0, 0, 0},
       [] {
         return std::vector<int32_t>{Spawn_group_count(0), Spawn_group_count(11), Spawn_count_total()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera_y = 40 << 16;
    TASK* a = Task_make(&Object_Parent, world_test::noStep, 0, "grouped");
    TASK* b = Task_make(&Object_Parent, world_test::noStep, 0, "grouped");
    Spawn_group_set(a, 0);
    Spawn_group_set(b, 11);
    Scroll_stop_set(kNoStop, kNoStop);
    TASK* t = spawn(c.id, 0, 0, c.words);
    const TaskRef ref = Task_ref(t);
    frame();
    EXPECT_EQ(Task_from(ref), nullptr) << "a setting object lives one step";
    EXPECT_EQ(c.read(), c.expect);
    Task_kill(a);
    Task_kill(b);
  }
}

TEST_F(StageControlTest, TheArrivalPointStaysInForceHoweverFarTheStageGoesOn) {
  frame();
  TASK* t = spawn(0xd2, 0, 0, {0, 0, 0, 70, 30, 0, 0, 0, 11});
  (void)t;
  frame();
  Game_Work.stageProgress = 0x7fff << 16;
  EXPECT_EQ(Route_point_read(Route_point_row() + 6).x, 70);
}

TEST_F(StageControlTest, TheRouteOffsetFollowsThePlayersMidpointUntilItsMark) {
  struct Case {
    int16_t offset, line, mark;
    int16_t player1, player2;  // map x; player 2 absent when 0
    int32_t progress;
    int16_t band;
    bool alive;
  };
  const Case cases[] = {
      {-16, 200, 300, 150, 0, 0, -16, true},        // left of the line: the negative offset
      {-16, 200, 300, 250, 0, 0, 0, true},          // right of it: nothing
      {16, 200, 300, 250, 0, 0, 16, true},          // a positive offset wants the right side
      {16, 200, 300, 150, 261, 0, 16, true},        // the midpoint 205 lies right of 200
      {16, 200, 300, 150, 249, 0, 0, true},         // 199 does not
      {16, 200, 300, 250, 0, 300 << 16, 0, false},  // the mark reached: it ends first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player1 * 1000 + c.player2);
    Scroll_state.band = 0;
    Game_Work.stageProgress = c.progress;
    Players_in_play_mask = c.player2 ? 3 : 1;
    Pos_init(Player_Tasks[0].posLink, &Map_frame, c.player1, 8);
    Pos_init(Player_Tasks[1].posLink, &Map_frame, c.player2, 8);
    Pos_calc(Player_Tasks[0].posLink);
    Pos_calc(Player_Tasks[1].posLink);
    TASK* t = spawn(0xe1, 0, 0, {c.offset, c.line, c.mark});
    const TaskRef ref = Task_ref(t);
    frame();
    EXPECT_EQ(Scroll_state.band, c.band);
    EXPECT_EQ(Task_from(ref) != nullptr, c.alive);
    if (Task_from(ref)) Task_kill(t);
  }
}

// ---- the GO sign ----

TEST_F(StageControlTest, TheSignShows150FramesAfterTheScrollLastMovedWithNoEnemyLeft) {
  hook::Go_mark_make(&Object_Parent);
  EXPECT_EQ(framesToShow(400), 152);  // one frame to start watching, 150 to count, then it shows
  TASK* t = sign();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->anime.number, 2u);  // part A kind 1
  EXPECT_EQ(Int16of(t->posLink->absX), 264);
  EXPECT_EQ(Int16of(t->posLink->absY), 160);
  // Two plays, then watching again from 75.
  EXPECT_EQ(1 + showFrames(), 2 * kSignFrames);  // the showing frame and the rest
  EXPECT_EQ(Go_mark_param.countdown, 75);
  EXPECT_EQ(framesToShow(200), 76);
}

TEST_F(StageControlTest, MovingOnOrLiveEnemiesKeepTheSignAway) {
  hook::Go_mark_make(&Object_Parent);
  for (int f = 0; f < 100; ++f) frame();
  Game_Work.stageProgress += 1 << 16;
  EXPECT_EQ(framesToShow(400), 152);  // counted again from the move
  // Enemies of groups 0-7 alive: never, however long the players wait.
  Task_kill_children(&Object_Parent);
  hook::Go_mark_make(&Object_Parent);
  TASK* enemy = Task_make(&Object_Parent, world_test::noStep, 0, "enemy");
  Spawn_group_set(enemy, 7);
  EXPECT_EQ(framesToShow(1000), -1);
  Spawn_group_leave(enemy);
  EXPECT_EQ(framesToShow(400), 151);
}

TEST_F(StageControlTest, AtAStopTheSignWaitsAndShowsWhenTheScrollMayMoveAgain) {
  hook::Go_mark_make(&Object_Parent);
  frame();
  Scroll_state.forwardStop = 0;  // the progress stands at the stop
  EXPECT_EQ(framesToShow(300), -1);
  Scroll_state.forwardStop = kNoStop;
  EXPECT_EQ(framesToShow(1), 1);
}

TEST_F(StageControlTest, TheSignSettingChoosesThePartKindPlaceAndAnEarlyShowing) {
  struct Case {
    int16_t part, kind, now;
    int16_t x, y;  // the setting's screen point
    int shownAfter;
    uint32_t animA, animB;
    int16_t xB, yB;
  };
  const Case cases[] = {
      {1, 5, 1, 100, 60, 1, 2, 6, 100, 60},      // part B at the setting, shown on the next frame
      {1, 12, 0, 400, 60, 151, 2, 14, 264, 60},  // right of the view: x 264
      {1, 13, 1, 100, 240, 1, 2, 0, 100, 160},   // kind 13 is none; y 240 is not inside
      {0, 9, 1, 0, 100, 1, 11, 0, 264, 160},     // part A, x 0 is not inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Task_kill_children(&Object_Parent);
    hook::Go_mark_make(&Object_Parent);
    frame();
    spawn(0xd1, c.x, c.y, {c.part, c.kind, c.now});
    EXPECT_EQ(framesToShow(300), c.shownAfter);
    TASK* t = sign();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->anime.number, c.animA);
    EXPECT_EQ(Task_work<GO_MARK_WORK>(t)->partB.number, c.animB);
    // The task stands at part B after each frame.
    EXPECT_EQ(Int16of(t->posLink->absX), c.xB);
    EXPECT_EQ(Int16of(t->posLink->absY), c.yB);
  }
}

// ---- the signs and the fade ----

TEST_F(StageControlTest, ASignNodsOnceAtAPlayerAndGoesWithItsMarkOrTheStageLimits) {
  struct Case {
    uint16_t id;
    int16_t kind;
    uint32_t idle, nod;
  };
  EXPECT_EQ(Debug_enemy_task(39), Wood_Yajirusi_Task);
  const Case cases[] = {{0xcb, 3, 15, 5}, {0xcb, 0x13, 15, 5}, {0xcb, 12, 12, 2}, {0xcc, 3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Task_kill_children(&Object_Parent);
    Pos_init(Player_Tasks[0].posLink, &Map_frame, 300, 8);
    Pos_calc(Player_Tasks[0].posLink);
    TASK* t = spawn(c.id, 100, 8, {c.kind, 1, 50});
    frame();
    EXPECT_EQ(t->anime.number, c.idle);
    // The player steps into the box: one nod, then idle again for good.
    Pos_init(Player_Tasks[0].posLink, &Map_frame, 110, 8);
    Pos_calc(Player_Tasks[0].posLink);
    std::vector<uint32_t> seen;
    for (int f = 0; f < 3 * kNodFrames; ++f) {
      frame();
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      Pos_init(Player_Tasks[0].posLink, &Map_frame, 300, 8);
      Pos_calc(Player_Tasks[0].posLink);
    }
    if (c.id == 0xcb) {
      EXPECT_EQ(seen, (std::vector<uint32_t>{c.nod, c.idle}));
    }
    // Its child goes with it once the progress passes its mark.
    TASK* child = Task_make(t, world_test::noStep, 0, "child");
    const TaskRef ref = Task_ref(t), childRef = Task_ref(child);
    Game_Work.stageProgress = 50 << 16;
    frame();
    EXPECT_NE(Task_from(ref), nullptr);
    Game_Work.stageProgress = 51 << 16;
    frame();
    EXPECT_EQ(Task_from(ref), nullptr);
    EXPECT_EQ(Task_from(childRef), nullptr);
    Game_Work.stageProgress = 0;
  }
  // Left behind the stage's extents, even standing still.
  Scroll_state.extentLowX = 400;
  Scroll_state.extentHighX = 800;
  Scroll_state.extentLowY = -100;
  Scroll_state.extentHighY = 400;
  TASK* t = spawn(0xcb, 360, 8, {0, 0, 0});
  const TaskRef ref = Task_ref(t);
  frame();
  EXPECT_EQ(Task_from(ref), nullptr);
}

TEST_F(StageControlTest, AColourFadeWritesItsByteEachFrameAndEndsAtTheEndValue) {
  struct Case {
    int16_t duration, target, mode;
    int layer, factor;       // the factor written, -1 none
    std::vector<int> bytes;  // after each frame; the task ends with the last
  };
  const Case cases[] = {
      {4, 1, 1, 1, 3, {0, 63, 127, 191, 255}},
      {4, 6, 0, 2, 2, {255, 192, 128, 64, 0}},
      {0, 8, 1, 0, 1, {255}},  // no division by the zero duration
      {0, 8, 0, 0, 1, {0}},
      {2, 3, 1, 3, -1, {255, 255, 255}},  // layer 3 draws nothing: its frames pass untouched
      {3, 12, 1, 0, -1, {255}},           // past the targets: it ends at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration * 100 + c.target);
    for (BG_LAYER& l : Bg_layers)
      for (uint8_t& f : l.factor) f = 255;
    TASK* t = spawn(0xe0, 0, 0, {c.duration, c.target, c.mode});
    const TaskRef ref = Task_ref(t);
    for (size_t f = 0; f < c.bytes.size(); ++f) {
      SCOPED_TRACE(f);
      ASSERT_NE(Task_from(ref), nullptr);
      frame();
      const int layer = c.factor < 0 ? 0 : c.layer;
      const int factor = c.factor < 0 ? 1 : c.factor;
      EXPECT_EQ(Bg_layers[layer].factor[factor], c.bytes[f]);
    }
    EXPECT_EQ(Task_from(ref), nullptr);
    for (const BG_LAYER& l : Bg_layers) EXPECT_EQ(l.factor[0], 255);  // the alpha's scale stays
  }
}

// ---- the exits ----

class ExitTest : public StageControlTest {
 protected:
  void SetUp() override {
    StageControlTest::SetUp();
    restart();
  }
  // Both players in play at x 100 and 40, free, on a running stage.
  static void restart() {
    Task_kill_children(&Object_Parent);
    player::Player_grab_reset();
    for (int n = 0; n < 2; ++n) player::Pad_override_clear(n);
    World_links().xClamp = World_links().yClamp = 0;
    playerAt(0, 100, 8);
    playerAt(1, 40, 8);
    Pos_calc(Player_Tasks[0].posLink);
    Pos_calc(Player_Tasks[1].posLink);
    Stage_flags |= kStageActive | kStageTime;
    Area_to_enter = 255;
    Stage_work()->areaNumber = 4;
    Camera_x = 50 << 16;
    Camera_y = -40 << 16;
  }
  void TearDown() override {
    Camera_x = Camera_y = 0;
    World_links().xClamp = World_links().yClamp = 0;
    StageControlTest::TearDown();
  }
  static void moveTo(int n, int16_t x, int16_t y) {
    Pos_init(Player_Tasks[n].posLink, &Map_frame, x, y);
    Pos_calc(Player_Tasks[n].posLink);
  }
  static bool held(int n) {
    uint8_t kind = 99;
    return player::Player_grab_get(n, &kind) == 255 && kind == 0;
  }
  static bool fired() { return Area_to_enter != 255; }
  static EXIT_WORK* exitWork(TASK* t) { return Task_work<EXIT_WORK>(t); }
};

TEST_F(ExitTest, AnExitZoneFiresOnATouchAndHoldsTheTouchingPlayerOnItsPoint) {
  EXPECT_EQ(Enemy_task_of(0xcd), Exit_zone_Task);
  TASK* t = spawn(0xcd, 200, 8, {3, -8, -8, 16, 32, 0, 0});
  for (int f = 0; f < 5; ++f) frame();
  EXPECT_FALSE(fired());
  EXPECT_EQ(Play_time_stopped(), 0);
  moveTo(0, 205, 8);
  frame();
  EXPECT_EQ(Area_to_enter, 2);  // word 0 is the area plus one
  EXPECT_EQ(Wipe_center_x, 150);
  EXPECT_EQ(Wipe_center_y, 48);
  EXPECT_EQ(Play_time_stopped(), 255);
  EXPECT_NE(Play_active(), 0) << "word 5 is 0";
  // Held on the exit without input, even when something moves it off; the
  // player who never touched is neither held nor stopped.
  for (int f = 0; f < 3; ++f) {
    moveTo(0, 260, 8);
    frame();
    EXPECT_EQ(Int16of(Player_Tasks[0].posLink->absX), 200);
    EXPECT_TRUE(held(0));
    EXPECT_EQ(player::Pad_override_get(0), player::Pad_idle);
  }
  EXPECT_FALSE(held(1));
  EXPECT_FALSE(player::Pad_override_active(1));
  EXPECT_EQ(Int16of(Player_Tasks[1].posLink->absX), 40);
  EXPECT_EQ(exitWork(t)->touched, 1);
}

TEST_F(ExitTest, AWalkOutReleasesItsClampAndWalksThePlayersToTheObjectUntilItsCountdownRunsOut) {
  struct Case {
    const char* what;
    uint16_t id;
    int16_t allWalk, activeOff;
    int toucher;      // the player stepping into the box first, -1 none
    uint8_t walking;  // the players walked (the others stand idle)
    bool climb;       // y clamp and a vertical walk
  };
  const Case cases[] = {
      {"immediate", 0xce, 0, 1, -1, 3, false},
      {"on touch, everybody", 0xcf, 0, 0, 1, 3, false},
      {"on touch, the toucher alone", 0xcf, 1, 0, 1, 2, false},
      {"climb-out", 0xe5, 0, 0, -1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    EXPECT_EQ(Enemy_task_of(c.id), (c.id == 0xce   ? Exit_walk_Task
                                    : c.id == 0xcf ? Exit_walk_touch_Task
                                                   : Exit_climb_Task));
    // Its box (x 300-350) far from both players and from the narrowed one.
    TASK* t = spawn(c.id, 400, 100, {6, -100, -100, 50, 200, c.activeOff, c.allWalk});
    if (c.toucher >= 0) {
      for (int f = 0; f < 3; ++f) frame();
      EXPECT_EQ(Play_time_stopped(), 0) << "nothing before the touch";
      EXPECT_EQ(World_links().xClamp, 0);
      moveTo(c.toucher, 320, 8);
    }
    frame();
    EXPECT_EQ(Play_time_stopped(), 255);
    EXPECT_EQ(Play_active() == 0, c.activeOff != 0);
    EXPECT_EQ(World_links().xClamp, c.climb ? 0 : 255);
    EXPECT_EQ(World_links().yClamp, c.climb ? 255 : 0);
    const EXIT_WORK* w = exitWork(t);
    EXPECT_EQ(w->walking, c.walking);
    if (c.id == 0xcf) {
      EXPECT_EQ((std::vector<int16_t>{w->box[0], w->box[2]}), (std::vector<int16_t>{-16, 32}));
    }
    const PadOverride walk = c.climb ? player::Pad_walk_y : player::Pad_walk_x;
    for (int n = 0; n < 2; ++n) {
      SCOPED_TRACE(n);
      const bool walks = c.walking & (1 << n);
      EXPECT_EQ(player::Pad_override_get(n), walks ? walk : player::Pad_idle);
      if (walks) {
        EXPECT_EQ(player::Pad_override_slots[n].target, c.climb ? 100 : 400);
      }
    }
    // 60 frames counted after the start, the exit fires on the next.
    int frames = 1;
    while (!fired() && frames < 200) {
      frame();
      ++frames;
    }
    EXPECT_EQ(frames, 61);
    EXPECT_EQ(Area_to_enter, 5);
    EXPECT_EQ(Wipe_center_x, 350);
    EXPECT_EQ(Wipe_center_y, 140);
    EXPECT_FALSE(held(0) || held(1)) << "nobody reached the exit";
    hook::Stage_clamps_clear();
    EXPECT_EQ(World_links().xClamp | World_links().yClamp, 0);
  }
}

TEST_F(ExitTest, AWalkingPlayerWhoReachesTheNarrowedBoxIsHeldAndTheExitFiresAtOnce) {
  TASK* t = spawn(0xcf, 200, 8, {2, -100, -8, 200, 32, 0, 1});
  frame();  // player 1 at 100 touches the wide box
  EXPECT_FALSE(fired());
  EXPECT_EQ(player::Pad_override_get(0), player::Pad_walk_x);
  // Still 16 pixels short of the narrowed box: walking, not held.
  moveTo(0, 180, 8);
  frame();
  EXPECT_FALSE(fired());
  EXPECT_FALSE(held(0));
  moveTo(0, 190, 8);
  frame();
  EXPECT_EQ(Area_to_enter, 1);
  EXPECT_TRUE(held(0));
  EXPECT_EQ(player::Pad_override_get(0), player::Pad_idle);
  EXPECT_GT(exitWork(t)->countdown, 0);
}

TEST_F(ExitTest, AnExitToArea0GoesOnToTheFollowingAreaAndSaysSoOnce) {
  const int before = kz6test::timesLogged("goes on to the following area");
  spawn(0xcd, 100, 8, {0, -8, -8, 16, 32, 0, 0});
  spawn(0xce, 400, 100, {0, 0, 0, 0, 0, 0, 0});
  frame();
  EXPECT_EQ(Area_to_enter, 5) << "area 4's next, not 255";
  for (int f = 0; f < 70; ++f) frame();
  EXPECT_EQ(Area_to_enter, 5);
  EXPECT_EQ(kz6test::timesLogged("goes on to the following area") - before, 1);
}

}  // namespace

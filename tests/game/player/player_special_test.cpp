// The special shots and the script explosions: every way a shot ends gives
// its live slot back once; the flame's chain keeps its order; the runner
// dashes at once only when launched running forward, and a downward one never
// walks; the bomb bursts on its fourth landing, and one dropping straight onto
// a slope bounces on; a vertical shell fired down is flipped and flies at
// 12 px; an explosion tests its attack once, and one whose script names no
// attack does none and is logged once.
#include "game/player/player_special.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/common/wrap.h"
#include "game/core/random.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::px;
using shot_test::ShotTest;
using world_test::art;
using world_test::setLayer;

class Special : public ShotTest {
 protected:
  void SetUp() override {
    banks_.insert(banks_.end(), {12, 13, 15, 17, 23});
    // The runner's walk, its end and every explosion play a few frames.
    scripts_[13][5] = "wait 6 end";
    scripts_[13][10] = "wait 4 end";
    scripts_[12][5] = scripts_[12][6] = scripts_[12][8] = scripts_[12][9] = "wait 120 wait 120 end";
    scripts_[23][2] = scripts_[23][18] = scripts_[23][20] = scripts_[23][22] = scripts_[23][44] = "wait 6 end";
    ShotTest::SetUp();
    fresh(0);
  }
  static void floorAt(int row) {
    std::vector<const char*> rows(1, "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##");
    setLayer(0, art(rows), 10, row);
  }
};

TEST_F(Special, EveryEndGivesTheLiveSlotBackOnce) {
  struct Case {
    const char* path;
    std::function<TASK*(Special*)> make;
    uint32_t lastAnimation;  // 0: not checked
    const char* leaves;      // what it leaves behind, or null
  };
  const Case cases[] = {
      {"runner off screen", [](Special*) { return shot(Pshot_runner, 0, 330, 120, 13, 0, 1, true); }, 3, nullptr},
      {"runner strikes",
       [](Special* s) {
         s->target(3, 170, 100, 1000, {-16, 0, 32, 64});
         frame();
         return shot(Pshot_runner, 0, 150, 120, 13, 0, 1, true);
       },
       10, nullptr},
      {"runner fired down lands",
       [](Special*) {
         floorAt(10);
         return shot(Pshot_runner, 192, 160, 120, 13, 0, 1, true);
       },
       10, nullptr},
      {"runner dashes into a wall",
       [](Special*) {
         floorAt(10);
         setLayer(1, art({"##", "##", "##", "##"}), 30, 11);
         return shot(Pshot_runner, 0, 180, 90, 13, 0, 1, true);
       },
       10, nullptr},
      {"flame burns out", [](Special*) { return shot(Pshot_flame, 0, 100, 120, 4, 0, 1, true); }, 0, nullptr},
      {"flame off screen", [](Special*) { return shot(Pshot_flame_alt, 64, 160, 236, 9, 0, 1, true); }, 0, nullptr},
      {"bomb's fourth landing",
       [](Special*) {
         floorAt(10);
         return shot(Pshot_bounder, 0, 100, 120, 14, 0, 1, true);
       },
       0, "BOMB_NML_TASK"},
      {"bomb meets a wall",
       [](Special*) {
         setLayer(1, art({"##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##"}), 22, 5);
         return shot(Pshot_bounder, 0, 170, 120, 14, 0, 1, true);
       },
       0, "BOMB_NML_TASK"},
      {"bomb strikes",
       [](Special* s) {
         s->target(3, 175, 90, 1000, {-16, 0, 32, 64});
         frame();
         return shot(Pshot_bounder, 0, 170, 120, 14, 0, 1, true);
       },
       0, "BOMB_NML_TASK"},
      {"bomb falls out of sight", [](Special*) { return shot(Pshot_bounder, 0, 160, 120, 14, 0, 1, true); }, 0,
       nullptr},
      {"shell strikes",
       [](Special* s) {
         s->target(3, 200, 110, 1000);
         frame();
         return shot(Pshot_shell, 0, 160, 120, 15, 0, 1, true);
       },
       0, "HARD_SHELL_BOMB_TASK"},
      {"shell meets the floor",
       [](Special*) {
         floorAt(10);
         return shot(Pshot_shell, 192, 160, 150, 15, 0, 1, true);
       },
       0, "HARD_SHELL_BOMB_TASK"},
      {"shell off screen", [](Special*) { return shot(Pshot_shell, 0, 300, 120, 15, 0, 1, true); }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w(0)->live_shots = 2;  // and the one it holds
    TASK* t = c.make(this);
    const TaskRef ref = Task_ref(t);
    uint32_t last = 0;
    int i = 0;
    for (; i < 200 && Task_from(ref) && t->step != Task_idle; ++i) {
      last = t->anime.number;
      frame();
    }
    EXPECT_LT(i, 200);
    if (c.lastAnimation) {
      EXPECT_EQ(last, c.lastAnimation);
    }
    if (c.leaves) {
      EXPECT_EQ(countNamed(c.leaves), 1);
    }
    EXPECT_EQ(w(0)->live_shots, 2);
    frames(40);
    EXPECT_EQ(w(0)->live_shots, 2);
    restartWorld();
  }
}

TEST_F(Special, TheFlameChainFollowsInOrder) {
  TASK* head = shot(Pshot_flame, 0, 60, 120, 4);
  std::vector<TASK*> made;  // oldest first
  std::vector<TaskRef> seen;
  for (int i = 0; i < 8; ++i) {
    frame();
    TASK* newest = head->next;
    if (newest->depth > head->depth && (seen.empty() || Task_ref(newest) != seen.back())) {
      made.push_back(newest);
      seen.push_back(Task_ref(newest));
    }
  }
  // Segments on 5 of every 8 frames, the first of its own kind.
  ASSERT_EQ(made.size(), 5u);
  EXPECT_STREQ(made[0]->name, "FIRE_1ST_TASK");
  for (size_t k = 1; k < made.size(); ++k) EXPECT_STREQ(made[k]->name, "FIRE_TASK");
  // Each follows the one made just after it; the newest follows the head.
  EXPECT_EQ(Task_prev(made.back()), head);
  for (size_t k = 0; k + 1 < made.size(); ++k) EXPECT_EQ(Task_prev(made[k]), made[k + 1]) << k;
  // The head finishes as an idle parent and ends with its last segment.
  EXPECT_GT(untilGone(head, 120), 8);
  for (const TaskRef r : seen) EXPECT_EQ(Task_from(r), nullptr);
}

TEST_F(Special, AFlameOnTheGroundKeepsItsRiseAndIsSteeredLevel) {
  floorAt(10);  // its top at y 88
  TASK* f = shot(Pshot_flame, 192, 160, 100, 4);
  frame();
  FLAME_WORK* fw = Task_work<FLAME_WORK>(f);
  EXPECT_EQ(fw->angle, 192 << 8);
  int i = 0;
  for (; i < 10 && !(f->drawFlags & kGrounded); ++i) frame();
  ASSERT_LT(i, 10);
  EXPECT_EQ(fw->angle, 0);
  EXPECT_GT(f->posLink->vx, 0);
  // The landing did not stop it: it goes on moving up or down, never held.
  EXPECT_NE(f->posLink->vy, 0);
}

TEST_F(Special, TheRunnerDashesAtOnceOnlyWhenLaunchedRunningForward) {
  struct Case {
    const char* what;
    uint8_t direction;
    int32_t launch;   // the owner's motion given at the launch
    uint32_t landed;  // its animation the frame after landing
  } cases[] = {
      {"from standing it walks first", 0, 0, 5},
      {"running forward it dashes", 0, px(2), 6},
      {"running backward it walks", 0, -px(2), 5},
      {"fired down it only drops", 192, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    floorAt(10);
    TASK* t = shot(Pshot_runner, c.direction, 100, 120, 13);
    t->posLink->vx = c.launch;
    bool walked = false;
    int i = 0;
    for (; i < 60 && !(t->drawFlags & kGrounded); ++i) frame();
    ASSERT_LT(i, 60);
    frame();
    EXPECT_EQ(t->anime.number, c.landed);
    for (int k = 0; k < 12 && Task_alive(t); ++k) {
      walked |= t->anime.number == 5;
      frame();
    }
    if (c.landed == 5) {
      EXPECT_TRUE(walked);
      EXPECT_EQ(t->anime.number, 6u);  // the dash once the walk ends
    }
    restartWorld();
  }
}

TEST_F(Special, TheBombBurstsOnItsFourthLanding) {
  floorAt(10);
  TASK* b = shot(Pshot_bounder, 0, 100, 120, 14);
  int landings = 0;
  bool down = false;
  const TaskRef ref = Task_ref(b);
  for (int i = 0; i < 300 && Task_from(ref) && b->step != Task_idle; ++i) {
    frame();
    const bool now = Task_from(ref) && (b->drawFlags & kGrounded);
    landings += now && !down;
    down = now;
  }
  EXPECT_EQ(landings, 4);
  EXPECT_EQ(countNamed("BOMB_NML_TASK"), 1);
}

TEST_F(Special, ASlopeBounceKeepsItsSizeUpTo3PxDownTheSlope) {
  struct Case {
    int32_t saved;
    uint8_t surface;
    int32_t want;
  } cases[] = {
      {px(1), 40, px(1)},   {-px(1), 40, px(1)}, {px(5), 40, px(3)},    {px(2), 96, -px(2)},
      {-px(7), 96, -px(3)}, {0, 96, 0},          {0x4000, 96, -0x4000},
  };
  for (const Case& c : cases) EXPECT_EQ(Bounder_slope_vx(c.saved, c.surface), c.want) << c.saved << " " << +c.surface;

  // A bomb dropping straight onto a slope rising to the right (surface 96):
  // it bounces on, its speed never past 3 px, and bursts on its fourth landing.
  setLayer(0, art({".. .. .. .. .. 60 .. .. ..", "## ## ## ## ## ## ## ## ##"}), 16, 0);
  TASK* b = shot(Pshot_bounder, 192, 172, 40, 14);
  frame();
  BOUNDER_WORK* bw = Task_work<BOUNDER_WORK>(b);
  bw->bounces = 1;  // past the first bounce, whose speed is its own
  b->posLink->vx = 0x4000;
  b->posLink->vy = 0;
  const TaskRef ref = Task_ref(b);
  bool onSlope = false;
  for (int i = 0; i < 200 && Task_from(ref) && b->step != Task_idle; ++i) {
    frame();
    if (!Task_from(ref) || b->step == Task_idle) break;
    onSlope |= bw->surface == 96;
    EXPECT_LE(Abs32(b->posLink->vx), px(3));
  }
  EXPECT_TRUE(onSlope);
  EXPECT_FALSE(Task_from(ref) && b->step != Task_idle) << "still bouncing";
  EXPECT_EQ(countNamed("BOMB_NML_TASK"), 1);
}

TEST_F(Special, AVerticalShellFiredDownIsFlippedAndFliesAt12Px) {
  TASK* s = shot(Pshot_shell, 192, 160, 200, 15);
  frames(6);
  EXPECT_TRUE(s->drawFlags & 0x02);
  EXPECT_EQ(s->anime.number, 3u);
  EXPECT_LT(s->posLink->vy, -px(12) + px(1));
  EXPECT_EQ(s->posLink->vx, 0);
}

TEST_F(Special, AScriptExplosionTestsItsAttackOnce) {
  struct Case {
    const char* what;
    bool proc;
    uint8_t attack;
    int16_t damage;
  } cases[] = {
      {"bomb, index 0", false, 0, 10},      {"bomb, index 3", false, 3, 36},      {"bomb, index 6", false, 6, 12},
      {"proc bomb, select 0", true, 0, 30}, {"proc bomb, select 2", true, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Key 4: a body the explosions' damage type reaches.
    TASK* v = target(4, 150, 96, 1000, {-16, 0, 32, 32});
    TASK* maker = Task_make(&Object_Parent, core_test::noStep, 0, "maker");
    Obj_set_pos(maker, 140, 100);
    maker->drawFlags |= kMirrored;  // x mirrored: the explosion lands at 150
    maker->attackFlags = 1;
    frame();
    TASK* e = c.proc ? Anim_proc_bomb(maker, -10, 0, 0, c.attack) : Anim_bomb(maker, -10, 0, 1, c.attack);
    EXPECT_EQ(Int16of(e->posLink->absX), 150);
    EXPECT_EQ(untilGone(e, 20) > 0, true);
    EXPECT_EQ(1000 - v->hitPoints, c.damage);
    Task_kill(v);
    Task_kill(maker);
  }
}

TEST_F(Special, AScriptNamingNoAttackExplodesWithoutOneLoggedOncePerBank) {
  TASK* v = target(4, 150, 96, 1000, {-16, 0, 32, 32});
  TASK* maker = Task_make(&Object_Parent, core_test::noStep, 0, "maker");
  Obj_set_pos(maker, 150, 100);
  Obj_set(maker, 23);
  frame();
  TASK* a = Anim_bomb(maker, 0, 0, 0, 7);
  TASK* b = Anim_bomb(maker, 0, 0, 0, 255);
  TASK* c = Anim_proc_bomb(maker, 0, 0, 0, 3);
  for (TASK* e : {a, b, c}) EXPECT_NE(e, &DummyTask);
  frames(10);
  EXPECT_EQ(v->hitPoints, 1000);
  EXPECT_EQ(kz6test::timesLogged("Anim_bomb - bank 23"), 1);
  EXPECT_EQ(kz6test::timesLogged("Anim_proc_bomb - bank 23"), 1);
}

}  // namespace

// Rockets, blasts, the muzzle flash and the smoke trail: every way a shot
// ends tells its player once; a rocket straight down is mirrored and falls
// faster; a horizontal one drops and levels out; the homing rocket bursts by
// its sixtieth frame; a blast repeats its attack while its script asks.
#include "game/player/player_rocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "game/common/wrap.h"
#include "game/core/random.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::px;
using shot_test::ShotTest;

ROCKET_WORK* rw(TASK* t) { return Task_work<ROCKET_WORK>(t); }

class Rocket : public ShotTest {
 protected:
  void SetUp() override {
    // The bursts and blasts play a few frames and end.
    scripts_[9][16] = scripts_[9][17] = "wait 8 end";
    scripts_[14][7] = "wait 8 end";
    scripts_[11][2] = scripts_[11][6] = "wait 12 end";
    ShotTest::SetUp();
    fresh(0);
  }
};

TEST_F(Rocket, EveryEndReleasesTheLiveShotOnce) {
  struct Case {
    const char* path;
    std::function<TASK*(Rocket*)> make;
  };
  const Case cases[] = {
      {"rocket off screen", [](Rocket*) { return shot(Pshot_rocket, 0, 300, 120, 3, 0, 1, true); }},
      {"strong rocket hits",
       [](Rocket* r) {
         r->target(3, 190, 110, 1000);
         frame();
         return shot(Pshot_rocket_strong, 0, 170, 120, 8, 0, 1, true);
       }},
      {"rocket meets the floor",
       [](Rocket*) {
         world_test::setLayer(0, world_test::art({"## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##"}),
                              0, 0);
         return shot(Pshot_rocket, 192, 100, 60, 3, 0, 1, true);
       }},
      {"homing rocket off screen", [](Rocket*) { return shot(Pshot_homing, 0, 316, 120, 12, 0, 1, true); }},
      {"homing rocket hits",
       [](Rocket* r) {
         r->target(3, 200, 110, 1000, {-16, 0, 32, 32});
         frame();
         return shot(Pshot_homing, 0, 180, 120, 12, 0, 1, true);
       }},
      {"homing rocket's life",
       [](Rocket* r) {
         // A target of key 0 draws it round without a contact hit.
         r->target(0, 160, 100, 30000, {-4, 0, 8, 8});
         frame();
         return shot(Pshot_homing, 64, 160, 140, 12, 0, 1, true);
       }},
      {"blast", [](Rocket*) { return shot(Pshot_blast, 0, 160, 120, 2, 0, 1, true); }},
      {"large blast", [](Rocket*) { return shot(Pshot_blast_large, 64, 160, 120, 7, 0, 1, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w(0)->live_shots = 2;  // and the one it holds
    TASK* t = c.make(this);
    EXPECT_GT(untilGone(t, 80), 0);
    EXPECT_EQ(w(0)->live_shots, 2);
    // Nothing of it is left to report again.
    frames(20);
    EXPECT_EQ(w(0)->live_shots, 2);
    restartWorld();
  }
}

TEST_F(Rocket, StraightDownIsMirroredAndFallsFaster) {
  TASK* t = shot(Pshot_rocket, 192, 160, 200, 3);
  frame();
  EXPECT_TRUE(t->drawFlags & 0x02);
  EXPECT_EQ(t->anime.number, 8u);
  const int32_t y1 = t->posLink->y;
  frame();
  const int32_t y2 = t->posLink->y;
  frame();
  const int32_t y3 = t->posLink->y;
  EXPECT_LT(y2, y1);
  EXPECT_LT(y3 - y2, y2 - y1);  // accelerating downward

  // Fired toward -x by a left-facing player: it flies toward -x.
  TASK* l = shot(Pshot_rocket, 128, 200, 120, 3);
  l->drawFlags |= 0x01;
  frames(3);
  EXPECT_LT(l->posLink->vx, -px(1) / 2);
  EXPECT_FALSE(l->drawFlags & 0x02);
  EXPECT_EQ(l->anime.number, 12u);
}

TEST_F(Rocket, AHorizontalRocketDropsThenLevelsOut) {
  TASK* t = shot(Pshot_rocket, 0, 20, 120, 3);
  frame();
  EXPECT_EQ(rw(t)->drop, -px(2) + ((px(2) >> 2) + px(2)) / 2);  // one step of the spring
  frames(2);
  EXPECT_LT(t->posLink->y, px(120) - px(2));
  frames(25);
  int32_t y = t->posLink->y;
  frame();
  EXPECT_LT(std::abs(t->posLink->y - y), px(1) / 4);
}

TEST_F(Rocket, AHomingRocketBurstsByItsSixtiethFrame) {
  // The frame of its burst, or of its end off screen; -1 beyond 60.
  auto ending = [](TASK* t) {
    const TaskRef ref = Task_ref(t);
    for (int i = 1; i <= 60; ++i) {
      frame();
      if (!Task_from(ref) || t->step == Task_idle || (t->drawFlags2 & kKilled)) return i;
    }
    return -1;
  };
  // Held by a target of key 0 (drawn round it, never a contact hit), it
  // lives out its life: the burst comes on frame 59.
  TASK* keeper = target(0, 160, 100, 30000, {-4, 0, 8, 8});
  frame();
  TASK* t = shot(Pshot_homing, 64, 160, 140, 12);
  EXPECT_EQ(ending(t), 59);
  EXPECT_EQ(t->anime.number, 7u);
  EXPECT_EQ(t->bankNumber, 14);
  Task_kill(keeper);
  // Without a target it wanders and ends no later.
  for (uint16_t seed : {1, 5, 9}) {
    SCOPED_TRACE(seed);
    Rand_init(seed);
    TASK* u = shot(Pshot_homing_plain, 0, 160, 120, 12);
    const int end = ending(u);
    EXPECT_GT(end, 0);
    EXPECT_LE(end, 59);
  }
}

TEST_F(Rocket, ABlastRepeatsItsAttackWhileItsScriptAsks) {
  struct Case {
    const char* script;
    bool repeats;
  } cases[] = {{"wait 12 end", false}, {"set8 15 1 wait 6 set8 15 0 wait 6 end", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    scripts_[11][2] = c.script;
    installBanks();
    TASK* v = target(3, 200, 110, 30000, {-8, 0, 16, 20});
    frame();
    TASK* b = shot(Pshot_blast, 0, 160, 120, 2);
    untilGone(b, 20);
    const int hits = (30000 - v->hitPoints) / 200;
    if (c.repeats) {
      EXPECT_GT(hits, 1);
    } else {
      EXPECT_EQ(hits, 1);
    }
    Task_kill(v);
  }
}

TEST_F(Rocket, ABlastsAttackFollowsItsDirection) {
  struct Case {
    uint8_t direction;
    int16_t above, below;  // damage to a target above and one below
    bool flipped;
  } cases[] = {{64, 200, 0, false}, {192, 0, 200, true}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.direction});
    TASK* up = target(3, 160, 170, 1000);
    TASK* down = target(3, 160, 60, 1000);
    frame();
    TASK* b = shot(Pshot_blast, c.direction, 160, 120, 2);
    frame();
    EXPECT_EQ(1000 - up->hitPoints, c.above);
    EXPECT_EQ(1000 - down->hitPoints, c.below);
    EXPECT_EQ((b->drawFlags & 2) != 0, c.flipped);
    EXPECT_EQ(b->animeLink->rotation, c.direction ? 64 : 0);
    Task_kill(b);
    Task_kill(up);
    Task_kill(down);
  }
}

TEST_F(Rocket, TheMuzzleFlashComesWithItsWeaponsAndFacesThePlayer) {
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 50);
  pl->drawFlags |= 0x01;  // facing left
  for (uint8_t weapon = 0; weapon < 20; ++weapon) {
    SCOPED_TRACE(int{weapon});
    const int before = countNamed("Pwpn_Fire_Task");
    Pwpn_Fire_start(pl, weapon, 64, 10, 20);
    const bool flash = weapon == 3 || weapon == 8 || (weapon >= 12 && weapon <= 15);
    EXPECT_EQ(countNamed("Pwpn_Fire_Task") - before, flash ? 1 : 0);
  }
  TASK* f = Object_Parent.next;  // the newest
  ASSERT_STREQ(f->name, "Pwpn_Fire_Task");
  EXPECT_EQ(Int16of(f->posLink->absX), 90);
  EXPECT_EQ(Int16of(f->posLink->absY), 70);
  EXPECT_EQ(Task_work<FIRE_WORK>(f)->direction, static_cast<uint8_t>(-64 - 128));
  frame();
  EXPECT_EQ(f->bankNumber, 24);
  EXPECT_EQ(f->anime.number, 190u);  // vertical
  EXPECT_TRUE(f->drawFlags & 0x01);
}

TEST_F(Rocket, TheSmokeTrailOutlivesItsRocketUntilItsSegmentsFade) {
  TASK* r = shot(Pshot_rocket, 0, 260, 120, 3);
  frame();
  TASK* s = r->next;
  ASSERT_STREQ(s->name, "P_ROCKET_SMOKE_TASK");
  EXPECT_EQ(Task_work<SMOKE_TRAIL_WORK>(s)->distance, 4);
  const TaskRef ref = Task_ref(s);
  // 4 px behind the rocket's heading.
  EXPECT_EQ(Int16of(s->posLink->absX), Int16of(r->posLink->absX) - 4);
  const int gone = untilGone(r, 30);
  ASSERT_GT(gone, 0);
  EXPECT_NE(Task_from(ref), nullptr);
  const int fade = untilGone(s, 30);
  EXPECT_GT(fade, 0);
  EXPECT_LE(fade, 18);
}

}  // namespace

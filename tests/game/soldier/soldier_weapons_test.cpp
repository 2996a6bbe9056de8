// The soldiers' projectiles: the grenade's aim and flight, the mine's fuse,
// the rolling bomb's stop and blast, the hovering rocket's height, knock and
// water; and their launch from the soldiers' animations.
#include "game/soldier/soldier_weapons.h"

#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/frame.h"
#include "game/core/sound.h"
#include "game/world/ride.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

class WeaponsTest : public Tk01Test {
 protected:
  // A projectile made by the launch row from a soldier-like task at (x, y).
  static TASK* launch(uint32_t row, int16_t x, int16_t y, bool mirrored) {
    TASK* s = spawn(world_test::noStep, x, y, {0, 0, 0, 0, 0, 0, 0});
    s->drawFlags = mirrored ? kMirrored : 0;
    Pos_calc(s->posLink);
    TASK* t = Hei_weapon_launch(s, row);
    Task_kill(s);
    return t;
  }
  static int32_t launchVy(int32_t a) { return static_cast<int32_t>((int64_t{a} * 0x36666) >> 5); }
};

TEST_F(WeaponsTest, TheGrenadesArcAndStepFollowThePlayersPlace) {
  struct Case {
    const char* name;
    bool player;
    int16_t px, py;  // the player; the grenade starts 32 px above (200, 8)
    int16_t cameraY;
    int32_t a, b;
  };
  const Case cases[] = {
      {"no player in the aim box", false, 0, 0, 0, 64, 32},
      {"far at the same height", true, 60, 40, 0, 80, 96},
      {"near", true, 190, 40, 0, 80, 32},
      {"far above", true, 0, 180, 0, 112, 96},
      {"thrown high on the screen", true, 60, 40, -210, 64, 96},  // 250 above the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Players_in_play_mask = 0;
    if (c.player) playerAt(0, c.px, c.py);
    Camera_y = Px(c.cameraY);
    TASK* t = launch(69, 200, 8, false);
    frame();  // the set-up, then its first flight frame
    const int32_t vy0 = launchVy(c.a), vx0 = -Shl32(c.b, 11);
    EXPECT_EQ(t->posLink->vx, vx0 - (vx0 >> 5));
    EXPECT_EQ(t->posLink->vy, vy0 + ((Px(-12) - vy0) >> 5));
    Task_kill(t);
    Camera_y = 0;
  }
}

TEST_F(WeaponsTest, AStyle2GrenadeFliesAwayAndThePaletteCycles) {
  playerAt(0, 60, 40);
  TASK* t = launch(71, 200, 8, false);  // the thrower faces the player, on its left
  frame();
  EXPECT_GT(t->posLink->vx, 0);
  EXPECT_EQ(Task_work<GRENADE_WORK>(t)->style, 2);
  ASSERT_EQ(t->slotsHeld, 3);
  for (int f = 0; f < 4; ++f) {
    frame();
    static const int kShown[4] = {0, 1, 2, 1};
    EXPECT_EQ(t->palSlot, t->slotList[kShown[Frame_counter & 3]]) << Frame_counter;
  }
}

TEST_F(WeaponsTest, AGrenadeExplodesTheFrameAfterItTouchesTheGround) {
  TASK* t = launch(69, 200, 8, false);
  const TaskRef ref = Task_ref(t);
  int touched = -1, ended = -1;
  for (int f = 0; f < 120 && ended < 0; ++f) {
    frame();
    if (!Task_from(ref) || t->step == Task_idle) {  // a placeholder holding its explosion
      ended = f;
    } else if (touched < 0 && (t->drawFlags & 0x20)) {
      touched = f;
    }
  }
  ASSERT_GE(touched, 0);
  EXPECT_EQ(ended, touched + 1);
  // The explosion lives on under the free-object parent's subtree.
  bool blast = false;
  for (TASK* e = Object_Parent.next; e != &Player_Tasks[0]; e = e->next)
    if (e->name && std::string(e->name) == "EFECT_TKTMBOMB") blast = true;
  EXPECT_TRUE(blast);
}

class MineTest : public WeaponsTest {
 protected:
  MineTest() { otherScripts_[22][81] = "wait 2 end"; }
};

TEST_F(MineTest, AMineArmsOnLandingAndBlowsAfterItsFuse) {
  TASK* t = launch(72, 200, 8, true);
  frame();
  EXPECT_EQ(Int16of(t->posLink->absX), 200 + 24 + 1);  // 24 forward, then a drop frame at 1.5 px
  int armed = -1, primed = -1;
  for (int f = 0; f < 300 && primed < 0; ++f) {
    frame();
    MINE_WORK* w = Task_work<MINE_WORK>(t);
    if (armed < 0 && w->state == 1) armed = f;
    if (w->state == 2) primed = f;
  }
  ASSERT_GE(armed, 0);
  // The fuse of 120 counts on every frame the animation has ended, the arming
  // frame's first; the 121st count takes it below 0.
  EXPECT_EQ(primed - armed, 120);
  EXPECT_EQ(t->anime.number, 82u);
}

TEST_F(WeaponsTest, ABombExplodesOnlyWhenBothSpeedsAreSlowAndMarksWhileSlow) {
  TASK* t = launch(73, 100, 8, true);
  t->levelColumn = 0;
  int slowAt = -1, explodedAt = -1;
  bool markedWhileSlow = false;
  for (int f = 0; f < 300 && explodedAt < 0; ++f) {
    for (uint16_t& v : Blast_Grid) v = 0;
    frame();
    if (t->bankNumber == 23) {
      explodedAt = f;
      break;
    }
    const int32_t roll = Task_work<BOMB_WORK>(t)->roll;
    if (slowAt < 0 && roll >= -0x8000 && roll < 0x8000) slowAt = f;
    if (slowAt >= 0) {
      bool any = false;
      for (uint16_t v : Blast_Grid) any = any || v;
      markedWhileSlow = any;
      EXPECT_TRUE(any) << f;
    }
    if (slowAt < 0) {
      EXPECT_FALSE(t->posLink->vx < 0x8000 && t->posLink->vx >= -0x8000 && roll < 0x8000) << f;
    }
  }
  ASSERT_GE(slowAt, 0);
  EXPECT_TRUE(markedWhileSlow);
  ASSERT_GE(explodedAt, slowAt);
  EXPECT_GT(Int16of(t->posLink->absX), 100);  // it rolled forward first
}

TEST_F(WeaponsTest, TheRocketSettles24PixelsAboveTheGround) {
  TASK* t = launch(74, 300, 8, false);
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_NEAR(Int16of(t->posLink->absY) - 8, 24, 2);
  EXPECT_EQ(Task_work<ROCKET_WORK>(t)->pitch, 1);
  EXPECT_EQ(t->groundSpeed, -Px(6));
}

TEST_F(WeaponsTest, AShotRocketIsKnockedUpAndFliesOn) {
  TASK* t = launch(74, 300, 8, false);
  for (int f = 0; f < 10; ++f) frame();
  const int32_t vy = t->posLink->vy;
  t->hitStrength = 28;  // a player's shot landed
  frame();
  EXPECT_EQ(t->hitStrength, 0);
  EXPECT_GT(t->posLink->vy, vy + Px(3));
  frame();
  EXPECT_LT(t->posLink->vx, 0);  // it speeds up again towards its cruise
  EXPECT_GT(t->posLink->vx, -Px(1));
}

TEST_F(WeaponsTest, ARocketOverWaterTurnsIntoAnExplosion) {
  gSoldierWater.Water_blast_1 = [](TASK*) -> uint8_t { return 255; };
  TASK* t = launch(74, 300, 8, false);
  frame();
  EXPECT_EQ(t->bankNumber, 23);
  EXPECT_EQ(t->drawPriority, static_cast<int16_t>(0xe0ed));
  gSoldierWater.Water_blast_1 = nullptr;
}

class ThrowTest : public Tk01Test {
 protected:
  ThrowTest() { scripts_[9] = "wait 24 call 69 wait 16 end"; }
};

TEST_F(ThrowTest, TheGrenadeLeavesTheHand12FramesIntoTheThrow) {
  playerAt(0, 60, 8);
  TASK* t = spawn(Tk01_Task, 220, 8, {0, 0, 0, -1, 7, 0, 0});
  frame();
  t->step = Tk01_grenade;
  const uint16_t before = Task_free_count;
  int thrown = -1;
  for (int f = 1; f <= 20 && thrown < 0; ++f) {
    frame();
    if (Task_free_count < before) thrown = f;
  }
  // 24 units at two a frame: the call runs as the throw's 13th frame begins.
  EXPECT_EQ(thrown, 13);
}

}  // namespace
}  // namespace tk01_test

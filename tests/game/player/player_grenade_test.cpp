// Grenades: however a hand grenade, fire bomb or sky rocket ends, it gives
// its live count back once; two in flight refuse a third throw; a fire bomb
// at a ledge makes fewer patches; a rocket steers for 450 frames and then
// flies straight.
#include "game/player/player_grenade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "game/common/wrap.h"
#include "game/core/render.h"
#include "game/player/player_shot.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::px;
using shot_test::ShotTest;

class Grenade : public ShotTest {
 protected:
  void SetUp() override {
    banks_.insert(banks_.end(), {18, 19, 20, 23});
    scripts_[23][44] = scripts_[23][22] = "wait 8 end";  // the bursts
    ShotTest::SetUp();
    fresh(0);
  }

 public:
  // Player 1 at (x, y) throws its grenade of the form and kind at the angle
  // from 8 px in front of it; the grenade made.
  TASK* throwFrom(int16_t x, int16_t y, uint8_t form, uint8_t kind, uint8_t angle, bool left = false) {
    Obj_set_pos(p(0), x, y);
    if (left) p(0)->drawFlags |= kMirrored;
    w(0)->form = form;
    w(0)->bomb_kind = kind;
    Player_throw_make(p(0), angle, 8, 0);
    return Object_Parent.next;
  }

 protected:
  // A grenade as its maker leaves it, at (x, y).
  static TASK* grenadeAt(TaskFn fn, int16_t x, int16_t y, uint8_t angle) {
    TASK* g = Task_make_child(&Object_Parent, fn, 16, "grenade_func");
    Grenade_set(g, angle, 0, 0, 0, 0);
    g->attackFlags = 1;
    Obj_set_pos(g, x, y);
    return g;
  }
  static void floorAt(int row, int col0 = 0, int columns = 44) {
    std::vector<std::string> cells(static_cast<size_t>(columns), "##");
    std::string line;
    for (const std::string& c : cells) line += c + " ";
    world_test::setLayer(0, world_test::art({line.c_str()}), col0, row);
  }
};

TEST_F(Grenade, EveryEndGivesTheLiveCountBackOnce) {
  struct Case {
    const char* path;
    std::function<TASK*(Grenade*)> make;
    int16_t sound;  // of the way it ends (91 burst, 101 fire, 64 rocket burst)
    int heard;
  };
  const Case cases[] = {
      {"hand grenade on a body",
       [](Grenade* g) {
         g->target(3, 140, 60, 1000, {-16, 0, 32, 64});
         frame();
         return g->throwFrom(100, 60, 0, 1, 32);
       },
       91, 1},
      {"hand grenade's second landing",
       [](Grenade* g) {
         floorAt(4);
         return g->throwFrom(100, 40, 0, 1, 64);
       },
       91, 1},
      {"hand grenade off screen", [](Grenade* g) { return g->throwFrom(300, 100, 0, 1, 16); }, 91, 0},
      // Up from a ledge, back onto it, then off its edge onto the floor
      // below, which lies on the screen's bottom edge: the second landing
      // and the end off screen come in one frame, before the burst shows.
      {"hand grenade lands off screen",
       [](Grenade* g) {
         world_test::setLayer(0,
                              world_test::art({"## ## ## ## ## ## .. .. .. .. .. .. .. .. .. .. .. .. .. ..",
                                               "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##"}),
                              0, 0);
         Camera_y = px(7) + 0x8000;
         return g->throwFrom(30, 16, 0, 1, 64);
       },
       91, 0},
      {"fire bomb on a body",
       [](Grenade* g) {
         g->target(3, 140, 60, 1000, {-16, 0, 32, 64});
         frame();
         return g->throwFrom(100, 60, 0, 2, 32);
       },
       101, 0},
      {"fire bomb's spread",
       [](Grenade* g) {
         floorAt(4);
         return g->throwFrom(100, 40, 0, 2, 32);
       },
       101, 1},
      {"fire bomb off screen", [](Grenade* g) { return g->throwFrom(300, 100, 0, 2, 16); }, 91, 0},
      {"rocket on a body",
       [](Grenade* g) {
         g->target(3, 160, 60, 1000, {-16, 0, 32, 64});
         frame();
         return g->throwFrom(100, 80, 3, 1, 0);
       },
       64, 1},
      {"rocket on the terrain",
       [](Grenade* g) {
         floorAt(4);
         return g->throwFrom(100, 60, 3, 2, 192);
       },
       64, 1},
      {"rocket off screen", [](Grenade* g) { return g->throwFrom(280, 120, 3, 3, 0); }, 64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w(0)->live_grenades = 1;  // one more in flight, so a second report would show
    const uint8_t bombs = w(0)->bombs;
    TASK* t = c.make(this);
    EXPECT_EQ(w(0)->bombs, bombs - 1);
    // It first runs in the next frame.
    const TaskRef ref = Task_ref(t);
    int most = 0, ran = 0;
    while (Task_from(ref) == t && t->step != Task_idle && ran < 120) {
      frame(), ++ran;
      most = std::max<int>(most, w(0)->live_grenades);
    }
    EXPECT_LT(ran, 120);
    EXPECT_EQ(most, 2);
    EXPECT_EQ(w(0)->live_grenades, 1);
    frames(30);
    EXPECT_EQ(w(0)->live_grenades, 1);
    EXPECT_EQ(std::count(heard().begin(), heard().end(), c.sound), c.heard);
    player::Player_sounds_heard().clear();
    Camera_y = 0;
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
    fresh(0);
    world_test::clearLayer(0);
  }
}

TEST_F(Grenade, TwoInFlightRefuseAThirdThrow) {
  floorAt(4);
  PLAYER_PAD* pad = player::Pad_player_get(0);
  auto grenadeAsked = [&] {
    w(0)->flags_b &= static_cast<uint8_t>(~kPadRead);
    pad->pressed = kGrenade;
    return (Player_input(p(0)) & kGrenade) != 0;
  };
  TASK* first = throwFrom(100, 40, 0, 1, 64);
  frame();
  EXPECT_TRUE(grenadeAsked());
  throwFrom(100, 40, 0, 2, 32);
  frame();
  EXPECT_FALSE(grenadeAsked());
  // The fire bomb's fire ends its count while the hand grenade still flies.
  int frames = 0;
  while (w(0)->live_grenades == 2 && frames < 60) frame(), ++frames;
  EXPECT_EQ(w(0)->live_grenades, 1);
  EXPECT_TRUE(Task_alive(first));
  EXPECT_TRUE(grenadeAsked());
  // A throw where the table has no grenade (form 1) uses one up and makes
  // nothing.
  const uint8_t bombs = w(0)->bombs;
  const TASK* before = Object_Parent.next;
  throwFrom(100, 40, 1, 1, 32);
  EXPECT_EQ(w(0)->bombs, bombs - 1);
  EXPECT_EQ(Object_Parent.next, before);
}

TEST_F(Grenade, ARiderThrowsOutOfItsVehicle) {
  // The vehicle throws for its rider: 32 ahead (96 facing left), character 2
  // aiming by its pad.
  struct Case {
    uint8_t character, bombs;
    uint16_t pressed;
    bool left, airborne;
    uint8_t angle, aimed;
  } cases[] = {
      {0, 3, 0, false, false, 32, 0},
      {0, 3, kUp, true, false, 96, 0},
      {2, 3, kRight, false, false, 16, 1},
      {2, 3, kRight | kUp, false, false, 32, 1},
      {2, 3, kRight | kDown, false, true, 224, 1},
      {2, 3, kLeft, true, false, 80, 1},
      {2, 3, kLeft | kDown, true, true, 208, 1},
      {2, 3, kUp, true, false, 64, 1},
      {2, 3, kDown, false, true, 192, 1},
      {2, 3, kDown, false, false, 32, 0},
  };
  TASK* vehicle = Task_make(&Object_Parent, core_test::noStep, 0, "vehicle");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.character} << " " << c.pressed << " " << c.left);
    w(0)->character = c.character;
    w(0)->bombs = c.bombs;
    w(0)->form = 0;
    w(0)->bomb_kind = 1;
    Obj_set_pos(vehicle, 160, 100);
    vehicle->drawFlags = static_cast<uint8_t>((c.left ? kMirrored : 0) | (c.airborne ? 0 : kGrounded));
    vehicle->attackFlags = 2;
    player::Pad_player_get(0)->pressed = c.pressed;
    TASK* g = Player_grenade_throw(vehicle, 0, 10, 20);
    ASSERT_NE(g, &DummyTask);
    EXPECT_EQ(w(0)->bombs, c.bombs - 1);
    const GRENADE_SETUP* s = Task_work<GRENADE_SETUP>(g);
    EXPECT_EQ(s->angle, c.angle << 8);
    EXPECT_EQ(s->aimed, c.aimed);
    EXPECT_EQ(g->attackFlags, 2);  // the vehicle's
    EXPECT_EQ(Int16of(g->posLink->absX), c.left ? 150 : 170);
    Task_kill(g);
  }
  // None left: nothing; under the debug flag the count never falls.
  w(0)->bombs = 0;
  EXPECT_EQ(Player_grenade_throw(vehicle, 0, 10, 20), &DummyTask);
  Debug_flags = 0x400;
  EXPECT_NE(Player_grenade_throw(vehicle, 0, 10, 20), &DummyTask);
  EXPECT_EQ(w(0)->bombs, 0);
  Debug_flags = 0;
}

TEST_F(Grenade, AFireBombAtALedgeMakesFewerPatches) {
  struct Case {
    int edgeColumns;  // of floor right of the landing column
    int patches;
  } cases[] = {{20, 9}, {5, 7}, {1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edgeColumns);
    // The bomb falls straight onto x 160; the floor's right edge lies
    // 8 × columns px further on.
    floorAt(4, 0, 20 + c.edgeColumns);
    TASK* bomb = grenadeAt(Pgrenade_fire, 160, 60, 192);
    frames(20);
    EXPECT_EQ(countNamed("FIRE_EFCT_TASK"), c.patches);
    EXPECT_TRUE(!Task_alive(bomb) || bomb->step == Task_idle);
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
    fresh(0);
  }
}

TEST_F(Grenade, ARocketSteersFor450FramesThenFliesStraight) {
  // A wide view keeps it in play all the while.
  View.visibleLeft = View.visibleBottom = -30000;
  View.visibleRight = View.visibleTop = 30000;
  struct Case {
    uint16_t homingLeft;  // when a target appears in reach (it counts from the frame after)
    bool turns;
  } cases[] = {{2, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.homingLeft);
    TASK* r = grenadeAt(Pgrenade_rocket, -20000, 0, 0);
    auto rw = [r] { return Task_work<GRENADE_ROCKET_WORK>(r); };
    int flown = 0;
    while (rw()->homing != c.homingLeft) frame(), ++flown;
    EXPECT_EQ(flown, 450 - c.homingLeft);
    // Straight on so far, at speed: nothing was in reach.
    EXPECT_EQ(rw()->setup.angle, 0);
    EXPECT_GT(r->groundSpeed, 0x180000 - 8);
    // Ahead of it by two frames and 100 px above, inside its square, with
    // the camera over them.
    Camera_x = Sub32(r->posLink->absX, px(160));
    target(3, static_cast<int16_t>(Int16of(r->posLink->absX) + 48), 100, 30000);
    frames(2);
    EXPECT_EQ(rw()->homing, 0);
    EXPECT_EQ(rw()->setup.angle != 0, c.turns);
    frames(5);
    EXPECT_EQ(rw()->setup.angle != 0, c.turns);
    Task_init();
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
    fresh(0);
  }
}

TEST_F(Grenade, ALevelBounceTurnsTheFallUpAndTheSpinPullsItsRebound) {
  // On a level floor the rebound keeps the fall's size upwards and its
  // horizontal speed is the average of the old one and 2048 x the spin from
  // before the landing; the landing drags the spin half way to the roll
  // (64 at 2 px a frame), then it decays by 1/32. Air drag follows.
  floorAt(0);
  TASK* g = grenadeAt(Pgrenade_hand, 160, 10, 0);
  frame();
  HAND_GRENADE_WORK* hw = Task_work<HAND_GRENADE_WORK>(g);
  Obj_set_pos(g, 160, 10);
  g->posLink->vx = 0x20000;
  g->posLink->vy = -0x40000;
  hw->spin = 100;
  frame();
  ASSERT_TRUE(g->drawFlags & kGrounded);
  TASK* expected = grenadeAt(core_test::noStep, 0, 0, 0);
  expected->posLink->vx = 0x20000 + ((2048 * 100 - 0x20000) >> 1);
  expected->posLink->vy = 0x40000;
  Air_drag(expected);
  EXPECT_EQ(g->posLink->vx, expected->posLink->vx);
  EXPECT_EQ(g->posLink->vy, expected->posLink->vy);
  EXPECT_EQ(hw->spin, 80);  // 100 + (64 - 100) / 2, less 1/32
  EXPECT_EQ(hw->bounces, 0);
}

TEST_F(Grenade, AirDragEasesTowardsAFall) {
  TASK* t = grenadeAt(Pgrenade_hand, 0, 0, 0);
  struct Case {
    int32_t vx, vy, vx2, vy2;
  } cases[] = {
      {px(16), 0, px(15), -0xFAC7},  // 1/16 of each gap, shifted
      {1, -0xFAC68, 0, -0xFAC68},    // the last unit: it reaches 0
      {-1, -0x100000, 0, -0x100000 + 0x539},
      {-px(16), -0x100000, -px(15), -0x100000 + 0x539},
  };
  for (const Case& c : cases) {
    t->posLink->vx = c.vx;
    t->posLink->vy = c.vy;
    Air_drag(t);
    EXPECT_EQ(t->posLink->vx, c.vx2) << c.vx;
    EXPECT_EQ(t->posLink->vy, c.vy2) << c.vy;
  }
}

}  // namespace

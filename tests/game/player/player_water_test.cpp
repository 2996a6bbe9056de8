// Water: the surface search by tests and depth, the one-shot splashes, the
// wading ring's sizes by depth, its states as its object wades, stops, moves
// and leaves, the hold and detach flags, and the stretch without water.
#include "game/player/player_water.h"

#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/player/player_start.h"
#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "tests/game/player/fx_fixture.h"

namespace {

using namespace player;
using player_test::FxTest;
using world_test::px;

constexpr uint16_t kWater = 0x400;  // an empty cell of class 4

class WaterTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    scripts_[24][246] = scripts_[24][249] = "loop 0 wait 2 next";
    for (int a : {251, 253, 255, 257, 132, 133, 131, 135, 252, 254, 256, 258}) scripts_[24][a] = "wait 4 end";
    install();
    // Columns 0-19: ground in row 0, water in rows 1-4 of columns 2-9 (the
    // surface at y 40), a shallow pool in row 1 of columns 12-15 (surface 16).
    world_test::setLayerCells(0, 0, 0, 20, 8, [](int c, int r) -> uint16_t {
      if (r == 0) return 93 - 88;
      if (c >= 2 && c <= 9 && r <= 4) return kWater;
      if (c >= 12 && c <= 15 && r == 1) return kWater;
      return 0;
    });
    pour();
  }
  static int ringsOf(TASK* object) {
    int n = 0;
    for (TASK* t : named("DOG_WATER_TASK")) n += t->parent == object;
    return n;
  }
};

TEST_F(WaterTest, TheSurfaceIsTheTopOfTheWaterAboveThePoint) {
  struct Case {
    int16_t x, y;
    int tests;
    bool found;
  };
  const Case cases[] = {
      {40, 39, 2, true},   // in the top cell
      {40, 40, 2, true},   // on the surface: 1 px below is water
      {40, 41, 2, false},  // just above it
      {40, 33, 2, true},   // 7 px under
      {40, 20, 2, true},   // deep: walks up cell by cell
      {40, -5, 2, false},  // below the ground: the water starts 13 px up
      {40, -5, 8, true},   // ... within eight tests
      {90, 30, 8, false},  // beside the pool
  };
  for (const Case& c : cases) {
    int32_t sx = -1, sy = -1;
    EXPECT_EQ(Water_surface_scan(nullptr, px(c.x), px(c.y), c.tests, &sx, &sy), c.found) << c.y << " " << c.tests;
    if (c.found) {
      EXPECT_EQ(sx, px(c.x)) << c.y;
      EXPECT_EQ(sy, px(40)) << c.y;
    }
  }
  // The answer is in the world whatever frame the point was given in.
  TASK_POS frame{};
  Pos_init(&frame, nullptr, 30, 10);
  int32_t sx = 0, sy = 0;
  ASSERT_TRUE(Water_surface_scan(&frame, px(10), px(20), 2, &sx, &sy));
  EXPECT_EQ(sx, px(40));
  EXPECT_EQ(sy, px(40));
}

TEST_F(WaterTest, TheSurfaceBelowAnswersOnlyInAStretchWithWater) {
  TASK* t = at(40, 12);
  int32_t x = 7, y = 7;
  EXPECT_EQ(Water_surface_below(t, &x, &y), 255);
  EXPECT_EQ(x, px(40));
  EXPECT_EQ(y, px(40));
  // The renderer's slot answers the same and leaves the registers alone.
  Map_regs.distance = 1234;
  x = y = 0;
  EXPECT_EQ(hook::Water_surface_below(t, &x, &y), 255);
  EXPECT_EQ(y, px(40));
  EXPECT_EQ(Map_regs.distance, 1234);
  dry();
  x = y = 7;
  EXPECT_EQ(Water_surface_below(t, &x, &y), 0);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
}

TEST_F(WaterTest, ASplashStandsOnTheSurfaceAboveThePointAndPlaysOnce) {
  struct Case {
    int16_t y;
    uint16_t kind;
    bool made;
    uint32_t animation;
    int16_t speed;
  };
  const Case cases[] = {
      {34, 0, true, 132, 272}, {30, 1, true, 133, 268}, {39, 2, true, 131, 264},
      {41, 0, false, 0, 0},    {50, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    TASK* bullet = at(43, c.y);
    Pos_update(bullet);
    const uint8_t r = c.kind == 0 ? Water_blast_0(bullet) : c.kind == 1 ? Water_blast_1(bullet) : Water_blast_2(bullet);
    EXPECT_EQ(r, c.made ? 255 : 0) << c.y;
    frame();
    const auto splashes = named("EXP_WATER_TASK");
    ASSERT_EQ(splashes.size(), c.made ? 1u : 0u) << c.y;
    if (c.made) {
      TASK* s = splashes[0];
      EXPECT_EQ(s->posLink->absX, px(43));
      EXPECT_EQ(s->posLink->absY, px(40));
      EXPECT_EQ(s->posLink->parent, kNoPos);
      EXPECT_EQ(s->parent, &Object_Parent);
      EXPECT_EQ(s->bankNumber, 24);
      EXPECT_EQ(s->anime.number, c.animation);
      EXPECT_EQ(s->anime.speed, c.speed);
      EXPECT_EQ(paletteOf(s), 601);  // the second water palette
      EXPECT_EQ(s->basePriority, 0xFFF1);
      int frames = 1;
      while (Task_alive(s) && frames < 10) frame(), ++frames;
      EXPECT_FALSE(Task_alive(s));
      EXPECT_EQ(frames, 2) << "four units at a little above normal speed";
    }
    Task_kill(bullet);
  }
  // Without water nothing is made, and a splash made anyway ends at once.
  dry();
  EXPECT_EQ(Water_blast_0(at(43, 34)), 0);
  TASK* s = Task_make(&Object_Parent, EXP_WATER_TASK, 0, "EXP_WATER_TASK");
  TASK* o = Task_make(&Object_Parent, OUT_WATER_TASK, 0, "OUT_WATER_TASK");
  frame();
  EXPECT_FALSE(Task_alive(s));
  EXPECT_FALSE(Task_alive(o));
}

TEST_F(WaterTest, RingsShrinkInWaterShallowerThanEightPixels) {
  struct Case {
    int32_t depth;  // 16.16 below the surface at 16
    bool grounded;
    uint8_t zoom;
  };
  const Case cases[] = {
      {1, true, 129},             // the shallowest ring
      {px(1), true, 144},         // (1 - 8) x 16 = -112
      {px(4), true, 192},         //
      {px(7), true, 240},         //
      {px(8) - 4096, true, 255},  // -1
      {px(8) - 2048, true, 255},  // truncated to 0: as deep as 8 px
      {px(8), true, 255},         // 8 px and deeper: full size
      {px(4), false, 255},        // not standing
  };
  for (const Case& c : cases) {
    TASK* object = at(110, 0);
    Pos_init_fixed(object->posLink, &Map_frame, px(110), px(16) - c.depth);
    if (c.grounded) object->drawFlags |= 0x80;
    TASK* ring = Water_wade(object, 0);
    frame();
    ASSERT_TRUE(Task_alive(ring));
    EXPECT_EQ(ring->zoomByteX, c.zoom) << c.depth;
    EXPECT_EQ(ring->posLink->absY, px(16));
    Task_kill(ring);
    Task_kill(object);
  }
}

TEST_F(WaterTest, ARingStandsMovesLeavesAndComesBackWithTheWadingSound) {
  TASK* object = at(40, 30);
  Water_wade(object, 3);
  frame();
  ASSERT_EQ(named("DOG_WATER_TASK").size(), 1u);
  TASK* ring = named("DOG_WATER_TASK")[0];
  EXPECT_EQ(ring->anime.number, 249u);  // standing, at once in water
  EXPECT_EQ(paletteOf(ring), 600);      // the first water palette
  EXPECT_FALSE(heard(158));
  object->posLink->vx = -px(2);
  frame();
  EXPECT_EQ(ring->anime.number, 250u);
  EXPECT_TRUE(ring->drawFlags & 1) << "faces the way the object moves";
  EXPECT_GE(ring->anime.speed, 64);
  EXPECT_LE(ring->anime.speed, 191);
  object->posLink->vx = px(2);
  frame();
  EXPECT_EQ(ring->anime.number, 250u) << "still moving";
  object->posLink->vx = 0;
  frame();
  EXPECT_EQ(ring->anime.number, 249u);
  // Out of the water: the leaving animation to its end, then not drawn.
  Pos_init(object->posLink, &Map_frame, 40, 60);
  frame();
  frame();
  EXPECT_EQ(ring->anime.number, 257u);
  for (int f = 0; f < 4; ++f) frame();
  const uint32_t left = ring->anime.number;
  frame();
  EXPECT_EQ(ring->anime.number, left);
  // Back in deep water: the deep entry in the second palette, the sound,
  // then standing at the entry's end.
  Pos_init(object->posLink, &Map_frame, 40, 30);
  frame();
  frame();
  EXPECT_EQ(ring->anime.number, 135u);
  EXPECT_EQ(paletteOf(ring), 601);
  EXPECT_TRUE(heard(158));
  for (int f = 0; f < 4; ++f) frame();
  EXPECT_EQ(ring->anime.number, 249u);
  // In the shallow pool the entry is the one with ground close below.
  Pos_init(object->posLink, &Map_frame, 110, 60);
  for (int f = 0; f < 8; ++f) frame();
  Pos_init(object->posLink, &Map_frame, 110, 12);
  frame();
  frame();
  EXPECT_EQ(ring->anime.number, 258u);
  EXPECT_EQ(paletteOf(ring), 600);
  // Its object gone, the ring ends.
  Task_kill(object);
  frame();
  EXPECT_FALSE(Task_alive(ring));
}

TEST_F(WaterTest, HoldSkipsOneRingsFrameAndDetachDropsTheFirstRingThatRuns) {
  TASK* a = at(30, 30);
  TASK* b = at(50, 30);
  Water_wade(a, 0);
  Water_wade(b, 0);
  frame();
  ASSERT_EQ(ringsOf(a), 1);
  ASSERT_EQ(ringsOf(b), 1);
  TASK* ringA = a->next;
  TASK* ringB = b->next;
  EXPECT_EQ(Water_wade_hold(), -1);
  const DataOffset atA = ringA->anime.position, atB = ringB->anime.position;
  const int16_t timerA = ringA->anime.timer, timerB = ringB->anime.timer;
  frame();
  // The first ring in the ring order skips; the next animates.
  const bool aSkipped = ringA->anime.position == atA && ringA->anime.timer == timerA;
  const bool bSkipped = ringB->anime.position == atB && ringB->anime.timer == timerB;
  EXPECT_NE(aSkipped, bSkipped);
  // Detached, the first ring to run drops out of the water; the other stays,
  // and the dropped one comes back once the flag is gone.
  Water_wade_detach();
  frame();
  EXPECT_NE(ringA->step, ringB->step);
  for (int f = 0; f < 6; ++f) frame();
  EXPECT_EQ(ringA->step, ringB->step);
}

TEST_F(WaterTest, WithoutWaterNoRingIsMadeAndAPlayerStartsWithOneInWater) {
  TASK* object = at(40, 30);
  dry();
  Water_wade_0(object);
  Water_wade_1(object);
  Water_wade_2(object);
  Water_wade_3(object);
  frame();
  EXPECT_EQ(ringsOf(object), 0);
  pour();
  Water_wade_3(object);
  frame();
  EXPECT_EQ(ringsOf(object), 1);
  // A player's start in a stretch with water: a size-2 ring follows it.
  fresh(0);
  Pos_init(p(0)->posLink, &Map_frame, 40, 30);
  Player_start_enter(p(0), 0);
  EXPECT_EQ(ringsOf(p(0)), 0) << "hidden at once";
  Player_start_enter(p(0), 5);
  ASSERT_EQ(ringsOf(p(0)), 1);
  for (TASK* t : named("DOG_WATER_TASK")) {
    if (t->parent != p(0)) continue;
    EXPECT_EQ(Task_work<WATER_WORK>(t)->kind, 2);
  }
}

TEST_F(WaterTest, APlayersWadingSoundIsOneOfItsOwnRequests) {
  // An object's ring asks for the sound as the core's request alone; a
  // player's lists it with the player's sounds, which its trace writes.
  struct Case {
    bool player;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    TASK* object = c.player ? p(0) : at(40, 60);
    if (c.player) fresh(0);
    Pos_init(object->posLink, &Map_frame, 40, 60);
    Water_wade(object, 2);
    frame();
    Player_sounds_heard().clear();
    Pos_init(object->posLink, &Map_frame, 40, 30);
    frame();
    frame();
    EXPECT_TRUE(heard(158));
    EXPECT_EQ(Player_sounds_heard(), c.player ? std::vector<int16_t>{158} : std::vector<int16_t>{});
    if (!c.player) Task_kill(object);
  }
}

}  // namespace
